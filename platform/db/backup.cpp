#include "platform/db/backup.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QUrl>
#include <QUuid>

#include <cstdio>

#include "platform/db/database.h"

namespace wb {

namespace {

QString fullPath(const QString& path) {
  const QFileInfo fi(path);
  const QString canonical = fi.canonicalFilePath();
  if (!canonical.isEmpty()) return canonical;
  const QString dir = QFileInfo(fi.absolutePath()).canonicalFilePath();
  return (dir.isEmpty() ? fi.absolutePath() : dir) + QLatin1Char('/') + fi.fileName();
}

// A private read-only connection to `path` for the duration of one call.
class ReadOnly {
 public:
  explicit ReadOnly(const QString& path)
      : name_(QStringLiteral("wbcopy-") + QUuid::createUuid().toString(QUuid::Id128)) {
    db_ = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name_);
    db_.setDatabaseName(
        QUrl::fromLocalFile(QFileInfo(path).absoluteFilePath()).toString(QUrl::FullyEncoded) +
        QStringLiteral("?mode=ro"));
    db_.setConnectOptions(QStringLiteral("QSQLITE_OPEN_URI;QSQLITE_BUSY_TIMEOUT=5000"));
    ok_ = QFileInfo(path).isFile() && db_.open();
  }
  ~ReadOnly() {
    db_.close();
    db_ = QSqlDatabase();
    QSqlDatabase::removeDatabase(name_);
  }
  bool ok() const { return ok_; }
  QSqlDatabase& db() { return db_; }

 private:
  QString name_;
  QSqlDatabase db_;
  bool ok_ = false;
};

QString tempBeside(const QString& target) {
  const QFileInfo fi(target);
  return fi.absolutePath() + QStringLiteral("/.") + fi.fileName() + QLatin1Char('.') +
         QUuid::createUuid().toString(QUuid::Id128) + QStringLiteral(".tmp");
}

// VACUUM INTO writes a new, compact, consistent file that must not exist yet.
bool vacuumInto(const QString& source, const QString& temp, QString* error) {
  ReadOnly src(source);
  if (!src.ok()) {
    *error = QStringLiteral("cannot open %1").arg(source);
    return false;
  }
  QSqlQuery q(src.db());
  if (!q.prepare(QStringLiteral("VACUUM INTO ?"))) {
    *error = q.lastError().text();
    return false;
  }
  q.addBindValue(temp);
  if (!q.exec()) {
    *error = q.lastError().text();
    QFile::remove(temp);
    return false;
  }
  return true;
}

bool replaceFile(const QString& temp, const QString& target, QString* error) {
  // rename(2) replaces the target in one step; QFile::rename refuses an existing target.
  if (::rename(QFile::encodeName(temp).constData(), QFile::encodeName(target).constData()) != 0) {
    *error = QStringLiteral("cannot move the copy to %1").arg(target);
    QFile::remove(temp);
    return false;
  }
  return true;
}

}  // namespace

bool samePath(const QString& a, const QString& b) { return fullPath(a) == fullPath(b); }

bool copyDatabase(const QString& source, const QString& target, QString* error) {
  if (samePath(source, target)) {
    *error = QStringLiteral("the copy would replace the database itself");
    return false;
  }
  if (QFileInfo(target).isDir()) {
    *error = QStringLiteral("%1 is a folder").arg(target);
    return false;
  }
  const QString temp = tempBeside(target);
  if (!vacuumInto(source, temp, error)) return false;
  return replaceFile(temp, target, error);
}

bool checkDatabase(const QString& path, const QStringList& tables, QString* error) {
  ReadOnly db(path);
  if (!db.ok()) {
    *error = QStringLiteral("cannot open %1").arg(path);
    return false;
  }
  QSqlQuery q(db.db());
  if (!q.exec(QStringLiteral("PRAGMA integrity_check")) || !q.next() ||
      q.value(0).toString() != QLatin1String("ok")) {
    *error = QStringLiteral("%1 is not a sound database").arg(path);
    return false;
  }
  for (const QString& t : tables) {
    QSqlQuery c(db.db());
    c.prepare(QStringLiteral(
        "SELECT count(*) FROM sqlite_master WHERE type IN ('table','view') AND name=?"));
    c.addBindValue(t);
    if (!c.exec() || !c.next() || c.value(0).toInt() != 1) {
      *error = QStringLiteral("%1 lacks the table %2").arg(path, t);
      return false;
    }
  }
  return true;
}

bool restoreDatabase(const QString& source, const QString& live, const QStringList& tables,
                     QString* error) {
  if (samePath(source, live)) {
    *error = QStringLiteral("the database cannot be restored from itself");
    return false;
  }
  const QString temp = tempBeside(live);
  if (!vacuumInto(source, temp, error)) return false;
  if (!checkDatabase(temp, tables, error)) {
    QFile::remove(temp);
    return false;
  }
  Database::closeAllOn(live);
  QFile::remove(live + QStringLiteral("-wal"));
  QFile::remove(live + QStringLiteral("-shm"));
  return replaceFile(temp, live, error);
}

}  // namespace wb
