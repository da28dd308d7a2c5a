#include "platform/db/file_state.h"

#include <QFile>
#include <QFileInfo>

#include <memory>
#include <optional>

#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/db/sqlite_connection.h"

namespace wb {

namespace {

const char* const kJournals[] = {"-wal", "-shm", "-journal"};

bool statOf(const QString& path, struct stat* st) {
  return ::stat(QFile::encodeName(path).constData(), st) == 0;
}

// The real path of `path`: links resolved, also when only its folder exists.
QString fullPath(const QString& path) {
  const QFileInfo fi(path);
  const QString canonical = fi.canonicalFilePath();
  if (!canonical.isEmpty()) return canonical;
  const QString dir = QFileInfo(fi.absolutePath()).canonicalFilePath();
  return (dir.isEmpty() ? fi.absolutePath() : dir) + QLatin1Char('/') + fi.fileName();
}

bool writable(const QString& path, const struct stat& st) {
  if ((st.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0) return false;
  return ::access(QFile::encodeName(path).constData(), W_OK) == 0;
}

// A look at a database file of the program's that may be damaged or come
// from outside: nothing its schema holds runs, and nothing is written. It is
// opened for writing where it may be (a read-only connection would leave an
// empty log and index beside a file in write-ahead mode, which only a
// connection that may write removes as it closes), as SQLite opens a file
// that cannot be written: for reading.
const char* const kLookSetup = "PRAGMA trusted_schema=OFF; PRAGMA query_only=1";

QString lookUri(const QString& absolutePath) { return sqliteUri(absolutePath, "rw"); }

FileTrouble troubleOf(int code) {
  switch (code & 0xff) {
    case SQLITE_BUSY:
    case SQLITE_LOCKED:
      return FileTrouble::InUse;
    case SQLITE_CORRUPT:
    case SQLITE_NOTADB:
      return FileTrouble::Damaged;
    default:
      return FileTrouble::Unreadable;
  }
}

}  // namespace

FileTrouble databaseFileTrouble(const QString& path, int waitMs, bool checkPages) {
  const QFileInfo fi(path);
  struct stat st {};
  if (!statOf(fi.absoluteFilePath(), &st) || !S_ISREG(st.st_mode)) return FileTrouble::Missing;
  if (!nonPlainJournal(fi.absoluteFilePath()).isEmpty()) return FileTrouble::NotPlain;
  SqliteConnection c(lookUri(fi.absoluteFilePath()), waitMs, kLookSetup);
  const std::optional<QString> answer =
      c.value(checkPages ? QStringLiteral("PRAGMA quick_check(1)")
                         : QStringLiteral("SELECT count(*) FROM sqlite_master"));
  if (!answer) return troubleOf(c.errorCode());
  return checkPages && *answer != QLatin1String("ok") ? FileTrouble::Damaged : FileTrouble::None;
}

QStringList unwritableDatabaseFiles(const QString& path) {
  const QFileInfo fi(path);
  QStringList names;
  struct stat st {};
  // The journals lie beside the real file, wherever the links to it lie.
  const QString canonical = fi.canonicalFilePath();
  const QString file = canonical.isEmpty() ? fi.absoluteFilePath() : canonical;
  if (statOf(file, &st) && !writable(file, st)) names << file;
  for (const char* journal : kJournals) {
    const QString name = file + QLatin1String(journal);
    if (statOf(name, &st) && !writable(name, st)) names << name;
  }
  const QString folder = QFileInfo(file).absolutePath();
  if (statOf(folder, &st) && !writable(folder, st)) names << folder;
  return names;
}

bool isPlainFileWithPlainJournals(const QString& path) {
  struct stat st {};
  return statOf(path, &st) && S_ISREG(st.st_mode) && nonPlainJournal(path).isEmpty();
}

QString nonPlainJournal(const QString& path) {
  QStringList names{path};
  const QString canonical = QFileInfo(path).canonicalFilePath();
  if (!canonical.isEmpty() && canonical != path) names << canonical;
  struct stat st {};
  for (const QString& name : names) {
    for (const char* journal : kJournals) {
      const QString journalName = name + QLatin1String(journal);
      if (statOf(journalName, &st) && !S_ISREG(st.st_mode)) return journalName;
    }
  }
  return {};
}

namespace {
// A look at the file that waits for no lock.
std::unique_ptr<SqliteConnection> lookAt(const QString& path) {
  const QString absolute = QFileInfo(path).absoluteFilePath();
  if (!isPlainFileWithPlainJournals(absolute)) return nullptr;
  return std::make_unique<SqliteConnection>(lookUri(absolute), 0, kLookSetup);
}
}  // namespace

bool readDatabaseOutline(const QString& path, int* version, QStringList* tables) {
  const std::unique_ptr<SqliteConnection> c = lookAt(path);
  if (!c) return false;
  const std::optional<QString> names =
      c->value(QStringLiteral("SELECT group_concat(name, char(10)) FROM sqlite_master "
                              "WHERE type IN ('table', 'view')"));
  const std::optional<QString> stored =
      names ? c->value(QStringLiteral("PRAGMA user_version")) : std::nullopt;
  if (!stored) return false;
  *version = stored->toInt();
  *tables = names->split(QLatin1Char('\n'), Qt::SkipEmptyParts);
  return true;
}

std::optional<QString> readDatabaseValueNow(const QString& path, const QString& sql, bool* inUse) {
  if (inUse) *inUse = false;
  const std::unique_ptr<SqliteConnection> c = lookAt(path);
  if (!c) return std::nullopt;
  const std::optional<QString> value = c->value(sql);
  if (!value && inUse) *inUse = troubleOf(c->errorCode()) == FileTrouble::InUse;
  return value;
}

bool samePath(const QString& a, const QString& b) {
  if (fullPath(a) == fullPath(b)) return true;
  // Another name of the same file (a hard link, or a spelling the file system folds).
  struct stat sa {
  }, sb{};
  return statOf(a, &sa) && statOf(b, &sb) && sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
}

QString databaseFileNamed(const QString& path, const QStringList& files) {
  for (const QString& file : files) {
    if (samePath(path, file)) return file;
    for (const char* journal : kJournals)
      if (samePath(path, file + QLatin1String(journal))) return file + QLatin1String(journal);
  }
  return {};
}

}  // namespace wb
