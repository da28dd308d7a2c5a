#pragma once
// Which journal a database file gets. SQLite's write-ahead log keeps its index
// in memory shared by the processes of one machine; on a file system served
// over the network (NFS, SMB/CIFS and the like) other computers cannot see
// that memory, so files there use the rollback journal, which relies only on
// the file server's byte-range locks.

#include <QString>

#include <optional>

class QSqlQuery;

namespace wb {

// True when `folder` lies on a network file system, told by the file system's type.
bool isOnNetworkFileSystem(const QString& folder);

// Sets the journal of the connection of `query` for a file in `folder`: the
// write-ahead log on a local disk, the rollback journal on a network file
// system. False (with `error`) when a file on a network file system cannot
// leave write-ahead mode.
bool setJournalMode(QSqlQuery& query, const QString& folder, QString* error);

// For tests: answer `network` for every folder instead of asking the file
// system; std::nullopt asks it again.
void setNetworkFileSystemOverride(std::optional<bool> network);

}  // namespace wb
