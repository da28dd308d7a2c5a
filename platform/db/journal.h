#pragma once
// Which journal a database file gets. SQLite's write-ahead log keeps its index
// in memory shared by the processes of one machine; on a file system served
// over the network (NFS, SMB/CIFS and the like) other computers cannot see
// that memory, so files there use the rollback journal, which relies only on
// the file server's byte-range locks.
//
// The journal is a property of the file, not of one computer. SQLite puts
// every connection into write-ahead mode when the file's header says so, and
// the program on the file server itself opens the shared file from its local
// disk: were it to choose the write-ahead log, every computer holding the file
// over the network would follow it there. So a file opened from a network
// folder once carries a mark (SQLite's application id) that travels with it,
// in its copies too, and every program that finds the mark keeps the rollback
// journal. Only a file without the mark (a fresh one, or one that no computer
// has opened over the network) gets the write-ahead log on a local disk.
//
// The journal mode of a file is changed only by a connection that holds the
// file locked for itself (SQLite's exclusive locking mode), so never under
// another connection's read or write; and a file in write-ahead mode that is
// reached over the network is read with the log's index in that connection's
// own memory, never in memory that programs on the file server share.

#include <QString>

#include <functional>

class QSqlQuery;

namespace wb {

// The application id of a file opened from a network folder once.
constexpr int kOpenedOverNetworkMark = 0x77624E54;

// How long a connection of the program waits for another one's lock.
constexpr int kBusyWaitMs = 5000;

// True when `folder` lies on a network file system, told by the file system's type.
bool isOnNetworkFileSystem(const QString& folder);

// Before a connection of the program opens the database file at `real` (its
// real location, links resolved on every part of the path, beside which its
// journal lies; `uri` names it for SQLite, without creating it): makes the
// journal what it must be before the file is read, and tells in
// `settleOnWrite` whether the change that its location calls for waits for
// the program's first write to it. `network` tells whether the file lies in
// a network folder.
// On a local disk the journal of a file is decided only for a file the
// program writes: a file that is only read (a newer one, a damaged one, one
// that is not the program's) is left byte for byte as it was. What changes
// before any read is a file shared over the network: out of write-ahead mode
// (its log's index cannot be shared) and marked, unless its schema version is
// above `newestWritable` (0: any), which is not changed at all (and refused
// in write-ahead mode). On a local disk, a marked file leaves write-ahead
// mode as it is opened.
// False (with `error`) when a file in a network folder cannot leave
// write-ahead mode because another connection holds it that way for longer
// than the busy wait.
bool prepareJournal(const QString& real, const QString& uri, int newestWritable, bool* network,
                    bool* settleOnWrite, QString* error);

// Before the program's first write to a file for which prepareJournal said
// so: write-ahead mode. A change that cannot be made at once (another
// connection uses the file) is left for a later write: the file works in
// either mode on a local disk.
void settleJournal(const QString& uri);

// Checked on the program's connection to a file in a network folder once it
// has read the file: such a connection never works in write-ahead mode.
bool checkJournal(QSqlQuery& query, QString* error);

// Whether `journalMode`, as PRAGMA journal_mode answers, is write-ahead mode.
inline bool isWalMode(const QString& journalMode) {
  return journalMode.compare(QLatin1String("wal"), Qt::CaseInsensitive) == 0;
}

// For tests: tells a network folder by `isNetwork` (given the real folder's
// path) instead of asking the file system; an empty function asks it again.
void setNetworkFileSystemOverride(std::function<bool(const QString& folder)> isNetwork);

}  // namespace wb
