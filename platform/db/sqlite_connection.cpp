#include "platform/db/sqlite_connection.h"

#include <QUrl>

#include <sqlite3.h>

namespace wb {

QString sqliteUri(const QString& absolutePath, const char* mode) {
  return QUrl::fromLocalFile(absolutePath).toString(QUrl::FullyEncoded) + QStringLiteral("?mode=") +
         QLatin1String(mode);
}

SqliteConnection::SqliteConnection(const QString& uri, int waitMs, const char* setup) {
  ok_ = sqlite3_open_v2(uri.toUtf8().constData(), &db_, SQLITE_OPEN_READWRITE | SQLITE_OPEN_URI,
                        nullptr) == SQLITE_OK &&
        sqlite3_busy_timeout(db_, waitMs) == SQLITE_OK &&
        (!setup || sqlite3_exec(db_, setup, nullptr, nullptr, nullptr) == SQLITE_OK);
}

SqliteConnection::~SqliteConnection() { sqlite3_close_v2(db_); }

std::optional<QString> SqliteConnection::value(const QString& sql) {
  if (!ok_) return std::nullopt;
  sqlite3_stmt* statement = nullptr;
  std::optional<QString> result;
  if (sqlite3_prepare_v2(db_, sql.toUtf8().constData(), -1, &statement, nullptr) == SQLITE_OK) {
    const int rc = sqlite3_step(statement);
    if (rc == SQLITE_ROW)
      result = QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(statement, 0)));
    else if (rc == SQLITE_DONE) result = QString();
  }
  sqlite3_finalize(statement);
  return result;
}

bool SqliteConnection::busy() const {
  return db_ && (sqlite3_extended_errcode(db_) & 0xff) == SQLITE_BUSY;
}

int SqliteConnection::errorCode() const {
  return db_ ? sqlite3_extended_errcode(db_) : SQLITE_NOMEM;
}

bool SqliteConnection::readStart(unsigned char* bytes, int size) {
  sqlite3_file* file = nullptr;
  return ok_ && sqlite3_file_control(db_, "main", SQLITE_FCNTL_FILE_POINTER, &file) == SQLITE_OK &&
         file && file->pMethods && file->pMethods->xRead(file, bytes, size, 0) == SQLITE_OK;
}

QString SqliteConnection::error() const {
  return db_ ? QString::fromUtf8(sqlite3_errmsg(db_)) : QStringLiteral("out of memory");
}

}  // namespace wb
