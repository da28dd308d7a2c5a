#include "platform/db/file_state.h"

#include <QFile>
#include <QFileInfo>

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
  if (!isPlainFileWithPlainJournals(fi.absoluteFilePath())) return FileTrouble::Unreadable;
  // A file from outside: nothing its schema holds runs here.
  SqliteConnection c(sqliteUri(fi.absoluteFilePath(), "ro"), waitMs, "PRAGMA trusted_schema=OFF");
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
  if (!statOf(path, &st) || !S_ISREG(st.st_mode)) return false;
  QStringList names{path};
  const QString canonical = QFileInfo(path).canonicalFilePath();
  if (!canonical.isEmpty() && canonical != path) names << canonical;
  for (const QString& name : names) {
    for (const char* journal : kJournals) {
      if (statOf(name + QLatin1String(journal), &st) && !S_ISREG(st.st_mode)) return false;
    }
  }
  return true;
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
