#include "platform/db/journal.h"

#include <QFile>
#include <QSqlError>
#include <QSqlQuery>
#include <QVariant>

#include <sys/vfs.h>

namespace wb {

namespace {

std::optional<bool>& networkOverride() {
  static std::optional<bool> value;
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

}  // namespace

bool isOnNetworkFileSystem(const QString& folder) {
  if (networkOverride()) return *networkOverride();
  struct statfs fs {};
  if (::statfs(QFile::encodeName(folder).constData(), &fs) != 0) return false;
  return isNetworkType(static_cast<unsigned long>(fs.f_type));
}

bool setJournalMode(QSqlQuery& query, const QString& folder, QString* error) {
  if (!isOnNetworkFileSystem(folder)) {
    if (query.exec(QStringLiteral("PRAGMA journal_mode=WAL"))) return true;
    // A file the program may not write keeps its journal mode and is only read.
    if (query.lastError().nativeErrorCode() == QLatin1String("8")) return true;  // SQLITE_READONLY
    *error = query.lastError().text();
    return false;
  }
  if (!query.exec(QStringLiteral("PRAGMA journal_mode=DELETE")) || !query.next()) {
    *error = query.lastError().text();
    return false;
  }
  // SQLite keeps write-ahead mode while another connection uses the file that
  // way; writing alongside it over the network would corrupt the file.
  if (query.value(0).toString().compare(QLatin1String("wal"), Qt::CaseInsensitive) == 0) {
    *error = QStringLiteral("the database is in use in write-ahead mode on a network folder");
    return false;
  }
  return true;
}

void setNetworkFileSystemOverride(std::optional<bool> network) { networkOverride() = network; }

}  // namespace wb
