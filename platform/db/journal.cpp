#include "platform/db/journal.h"

#include <QFile>
#include <QFileInfo>
#include <QSqlError>
#include <QSqlQuery>
#include <QVariant>
#include <QtEndian>

#include <cstring>
#include <optional>

#include <sys/vfs.h>

#include "platform/db/sqlite_connection.h"

namespace wb {

namespace {

std::function<bool(const QString&)>& networkOverride() {
  static std::function<bool(const QString&)> value;
  return value;
}

// File system types (statfs f_type) whose files other computers share: network
// and cluster file systems. FUSE is not among them: it also serves local
// disks (container roots, for one), and a FUSE network mount such as sshfs
// lacks the locks SQLite needs in any journal mode.
bool isNetworkType(unsigned long type) {
  switch (type) {
    case 0x6969:      // NFS
    case 0x517B:      // SMB
    case 0xFF534D42:  // CIFS
    case 0xFE534D42:  // SMB2
    case 0x564C:      // NCP
    case 0x73757245:  // Coda
    case 0x5346414F:  // AFS
    case 0x6B414653:  // kAFS
    case 0x01021997:  // 9P
    case 0x00C36400:  // Ceph
    case 0x0BD00BD0:  // Lustre
    case 0x7461636F:  // OCFS2
    case 0x01161970:  // GFS2
      return true;
    default:
      return false;
  }
}

// What the first bytes of a database file say, read without a lock: a hint
// that spares the locked look when nothing is to change, never the decision
// itself.
struct Header {
  bool read = false;
  bool wal = false;     // the two format numbers at byte 18 are 2 in write-ahead mode
  bool marked = false;  // the application id at byte 68
};

// Read through SQLite's own handle of the file (SqliteConnection::readStart).
// Opening a connection reads nothing yet, so this costs no more than opening
// the file did.
Header readHeader(const QString& uri) {
  Header header;
  unsigned char bytes[100] = {};
  const bool read = SqliteConnection(uri, 0).readStart(bytes, sizeof bytes);
  if (!read || std::memcmp(bytes, "SQLite format 3", 16) != 0) return header;
  header.read = true;
  header.wal = bytes[18] == 2 && bytes[19] == 2;
  header.marked = qFromBigEndian<qint32>(bytes + 68) == kOpenedOverNetworkMark;
  return header;
}

// A connection of its own that keeps every lock it takes until it closes
// (SQLite's exclusive locking mode): from its first read on no other
// connection writes the file, and from its first write on none reads it. A
// file in write-ahead mode is read with the log's index in this connection's
// own memory.
class LockedConnection : public SqliteConnection {
 public:
  LockedConnection(const QString& uri, int waitMs)
      : SqliteConnection(uri, waitMs, "PRAGMA locking_mode=EXCLUSIVE") {}
};

const QString kInUseInWalMode =
    QStringLiteral("the database is in use in write-ahead mode on a network folder");

// Whether the locked connection `c` reads a schema version above
// `newestWritable` (0: no limit): such a file is not the program's to change.
bool tooNew(LockedConnection& c, int newestWritable) {
  if (newestWritable <= 0) return false;
  const std::optional<QString> version = c.value(QStringLiteral("PRAGMA user_version"));
  return version && version->toInt() > newestWritable;
}

// A file in a network folder: out of write-ahead mode and marked, waiting as
// long as any connection waits for a lock. Only the change of mode is a must;
// a mark that cannot be written now (a read-only file, a long wait) is written
// by a later open. A newer program's file is not changed: it is only read,
// which it cannot be in write-ahead mode here.
bool shareOverNetwork(const QString& uri, int newestWritable, QString* error) {
  LockedConnection c(uri, kBusyWaitMs);
  // The first read takes the lock: a file that another connection holds in
  // write-ahead mode waits until it is let go.
  const std::optional<QString> mark = c.value(QStringLiteral("PRAGMA application_id"));
  const std::optional<QString> mode =
      mark ? c.value(QStringLiteral("PRAGMA journal_mode")) : std::nullopt;
  if (!mode) {
    *error = c.busy() ? kInUseInWalMode : c.error();
    return false;
  }
  if (tooNew(c, newestWritable)) {
    if (!isWalMode(*mode)) return true;
    *error = QStringLiteral("a newer program's file is in write-ahead mode on a network folder");
    return false;
  }
  if (isWalMode(*mode)) {
    const std::optional<QString> now = c.value(QStringLiteral("PRAGMA journal_mode=DELETE"));
    if (!now || isWalMode(*now)) {
      *error = kInUseInWalMode;
      return false;
    }
  }
  if (mark->toInt() != kOpenedOverNetworkMark)
    c.value(QStringLiteral("PRAGMA application_id=%1").arg(kOpenedOverNetworkMark));
  return true;
}

// A file on a local disk: the write-ahead log unless it carries the mark. No
// wait: while another connection reads or writes the file it keeps its mode,
// in which it works as well, until a later try.
void settleLocally(const QString& uri, int newestWritable) {
  LockedConnection c(uri, 0);
  const std::optional<QString> mark = c.value(QStringLiteral("PRAGMA application_id"));
  if (!mark || tooNew(c, newestWritable)) return;
  c.value(mark->toInt() == kOpenedOverNetworkMark ? QStringLiteral("PRAGMA journal_mode=DELETE")
                                                  : QStringLiteral("PRAGMA journal_mode=WAL"));
}

}  // namespace

bool isOnNetworkFileSystem(const QString& folder) {
  if (networkOverride()) return networkOverride()(folder);
  struct statfs fs {};
  if (::statfs(QFile::encodeName(folder).constData(), &fs) != 0) return false;
  return isNetworkType(static_cast<unsigned long>(fs.f_type));
}

bool prepareJournal(const QString& real, const QString& uri, int newestWritable, bool* network,
                    bool* settleOnWrite, QString* error) {
  *network = isOnNetworkFileSystem(QFileInfo(real).absolutePath());
  *settleOnWrite = false;
  const Header header = readHeader(uri);
  // Over the network, before anything reads the file: the other computers
  // that share it must find it marked and never in write-ahead mode.
  if (*network)
    return (header.read && !header.wal && header.marked) ||
           shareOverNetwork(uri, newestWritable, error);
  // Write-ahead mode without the mark, the rollback journal with it. A marked
  // file in write-ahead mode leaves it at once: it is shared over the network.
  // An unmarked file in the rollback journal is put in write-ahead mode only
  // by the program's first write to it.
  if (!header.read || header.wal != header.marked) return true;
  if (header.wal) settleLocally(uri, newestWritable);
  else *settleOnWrite = true;
  return true;
}

void settleJournal(const QString& uri) { settleLocally(uri, 0); }

bool checkJournal(QSqlQuery& query, QString* error) {
  if (!query.exec(QStringLiteral("PRAGMA journal_mode")) || !query.next()) {
    *error = query.lastError().text();
    return false;
  }
  // Put back into write-ahead mode since it was prepared, by a program that
  // does not know the mark: writing alongside it would corrupt the file.
  if (isWalMode(query.value(0).toString())) {
    *error = kInUseInWalMode;
    return false;
  }
  return true;
}

void setNetworkFileSystemOverride(std::function<bool(const QString& folder)> isNetwork) {
  networkOverride() = std::move(isNetwork);
}

}  // namespace wb
