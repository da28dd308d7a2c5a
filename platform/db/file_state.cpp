#include "platform/db/file_state.h"

#include <QFile>
#include <QFileInfo>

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
  // SQLite waits for ever on a journal that is not a plain file.
  for (const char* journal : kJournals)
    if (statOf(fi.absoluteFilePath() + QLatin1String(journal), &st) && !S_ISREG(st.st_mode))
      return FileTrouble::Unreadable;
  sqlite3* db = nullptr;
  const QByteArray uri = sqliteUri(fi.absoluteFilePath(), "ro").toUtf8();
  FileTrouble trouble = FileTrouble::None;
  if (sqlite3_open_v2(uri.constData(), &db, SQLITE_OPEN_READONLY | SQLITE_OPEN_URI, nullptr) !=
      SQLITE_OK) {
    trouble = troubleOf(db ? sqlite3_extended_errcode(db) : SQLITE_CANTOPEN);
  } else {
    sqlite3_busy_timeout(db, waitMs);
    // A file from outside: nothing its schema holds runs here.
    sqlite3_exec(db, "PRAGMA trusted_schema=OFF", nullptr, nullptr, nullptr);
    const char* sql = checkPages ? "PRAGMA quick_check(1)" : "SELECT count(*) FROM sqlite_master";
    sqlite3_stmt* statement = nullptr;
    int rc = sqlite3_prepare_v2(db, sql, -1, &statement, nullptr);
    if (rc == SQLITE_OK) rc = sqlite3_step(statement);
    if (rc == SQLITE_ROW && checkPages) {
      const auto* answer = reinterpret_cast<const char*>(sqlite3_column_text(statement, 0));
      if (!answer || qstrcmp(answer, "ok") != 0) trouble = FileTrouble::Damaged;
    } else if (rc != SQLITE_ROW && rc != SQLITE_DONE) {
      trouble = troubleOf(sqlite3_extended_errcode(db));
    }
    sqlite3_finalize(statement);
  }
  sqlite3_close_v2(db);
  return trouble;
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

}  // namespace wb
