#include "platform/db/backup.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QUrl>
#include <QUuid>

#include <QRegularExpression>

#include <cstdio>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/db/collation.h"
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
    ok_ = QFileInfo(path).isFile() && db_.open() && registerCollations(db_);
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

// The naming of temporary copies: hidden, beside their target, never reused.
// removeLeftOverCopies() recognises exactly this form (and SQLite's journals of it).
QString tempBeside(const QString& target) {
  const QFileInfo fi(target);
  return fi.absolutePath() + QStringLiteral("/.") + fi.fileName() + QLatin1Char('.') +
         QUuid::createUuid().toString(QUuid::Id128) + QStringLiteral(".tmp");
}

const QRegularExpression& leftOverName() {
  static const QRegularExpression re(
      QStringLiteral("^\\..+\\.[0-9a-f]{32}\\.tmp(-journal|-wal|-shm)?$"));
  return re;
}

const char* const kJournals[] = {"-wal", "-shm", "-journal"};

void removeCopy(const QString& temp) {
  QFile::remove(temp);
  for (const char* journal : kJournals) QFile::remove(temp + QLatin1String(journal));
}

bool stat(const QString& path, struct stat* st) {
  return ::stat(QFile::encodeName(path).constData(), st) == 0;
}

// VACUUM INTO writes a new, compact, consistent file into `temp`, which it
// wants missing or empty: it is made empty here first, owner-only, so that the
// copy is never readable by others, not even while it is written.
bool vacuumInto(const QString& source, const QString& temp, QString* error) {
  ReadOnly src(source);
  if (!src.ok()) {
    *error = QStringLiteral("cannot open %1").arg(source);
    return false;
  }
  const int fd = ::open(QFile::encodeName(temp).constData(),
                        O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
  if (fd < 0) {
    *error = QStringLiteral("cannot create %1").arg(temp);
    return false;
  }
  ::close(fd);
  QSqlQuery q(src.db());
  q.prepare(QStringLiteral("VACUUM INTO ?"));
  q.addBindValue(temp);
  if (!q.exec()) {
    *error = q.lastError().text();
    removeCopy(temp);
    return false;
  }
  return true;
}

bool replaceFile(const QString& temp, const QString& target, QString* error) {
  // rename(2) replaces the target in one step; QFile::rename refuses an existing target.
  if (::rename(QFile::encodeName(temp).constData(), QFile::encodeName(target).constData()) != 0) {
    *error = QStringLiteral("cannot move the copy to %1").arg(target);
    removeCopy(temp);
    return false;
  }
  return true;
}

}  // namespace

bool samePath(const QString& a, const QString& b) {
  if (fullPath(a) == fullPath(b)) return true;
  // Another name of the same file (a hard link, or a spelling the file system folds).
  struct stat sa {
  }, sb{};
  return stat(a, &sa) && stat(b, &sb) && sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
}

bool copyDatabase(const QString& source, const QString& target, const QStringList& ownFiles,
                  QString* error) {
  const QStringList refused = QStringList(ownFiles) << source;
  for (const QString& own : refused) {
    QStringList names{own};
    for (const char* journal : kJournals) names << own + QLatin1String(journal);
    for (const QString& name : names) {
      if (samePath(target, name)) {
        *error = QStringLiteral("the copy would replace the program's own file %1").arg(name);
        return false;
      }
    }
  }
  if (QFileInfo(target).isDir()) {
    *error = QStringLiteral("%1 is a folder").arg(target);
    return false;
  }
  removeLeftOverCopies(QFileInfo(target).absolutePath());
  const QString temp = tempBeside(target);
  if (!vacuumInto(source, temp, error)) return false;
  return replaceFile(temp, target, error);
}

bool readSchema(const QString& path, QVector<SchemaObject>* objects, QString* error) {
  ReadOnly db(path);
  if (!db.ok()) {
    *error = QStringLiteral("cannot open %1").arg(path);
    return false;
  }
  QSqlQuery q(db.db());
  if (!q.exec(QStringLiteral("SELECT type, name, tbl_name FROM sqlite_master ORDER BY rowid"))) {
    *error = q.lastError().text();
    return false;
  }
  objects->clear();
  while (q.next())
    objects->append({q.value(0).toString(), q.value(1).toString(), q.value(2).toString()});
  return true;
}

namespace {

bool sameName(const QString& a, const QString& b) {
  return a.compare(b, Qt::CaseInsensitive) == 0;  // as SQLite compares names
}

bool isAllowed(const SchemaObject& o, const QVector<SchemaObject>& allowed) {
  for (const SchemaObject& a : allowed)
    if (a.type == o.type && sameName(a.name, o.name) && sameName(a.table, o.table)) return true;
  // SQLite's own bookkeeping: AUTOINCREMENT counters, ANALYZE statistics and the
  // indexes behind UNIQUE constraints of an allowed table.
  if (o.type == QLatin1String("table"))
    return sameName(o.name, QStringLiteral("sqlite_sequence")) ||
           sameName(o.name, QStringLiteral("sqlite_stat1")) ||
           sameName(o.name, QStringLiteral("sqlite_stat4"));
  if (o.type == QLatin1String("index") &&
      o.name.startsWith(QLatin1String("sqlite_autoindex_"), Qt::CaseInsensitive)) {
    for (const SchemaObject& a : allowed)
      if (a.type == QLatin1String("table") && sameName(a.name, o.table)) return true;
  }
  return false;
}

}  // namespace

bool checkDatabase(const QString& path, const DatabaseRules& rules, QString* error) {
  const QStringList& tables = rules.tables;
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
  QVector<SchemaObject> objects;
  if (!readSchema(path, &objects, error)) return false;
  for (const SchemaObject& o : objects) {
    if (!isAllowed(o, rules.allowed)) {
      *error = QStringLiteral("%1 carries a %2 of its own: %3").arg(path, o.type, o.name);
      return false;
    }
  }
  return true;
}

bool restoreDatabase(const QString& source, const QString& liveName, const DatabaseRules& rules,
                     QString* error) {
  if (samePath(source, liveName)) {
    *error = QStringLiteral("the database cannot be restored from itself");
    return false;
  }
  // The program's database is the file itself, also where its name is a link to it.
  const QString canonical = QFileInfo(liveName).canonicalFilePath();
  const QString live = canonical.isEmpty() ? liveName : canonical;
  removeLeftOverCopies(QFileInfo(live).absolutePath());
  const QString temp = tempBeside(live);
  if (!vacuumInto(source, temp, error)) return false;
  if (!checkDatabase(temp, rules, error)) {
    removeCopy(temp);
    return false;
  }
  struct stat st {};
  if (stat(live, &st)) ::chmod(QFile::encodeName(temp).constData(), st.st_mode & 07777);
  Database::closeAllOn(liveName);
  Database::closeAllOn(live);
  // A journal left beside the old file would be played into the new one.
  for (const char* journal : kJournals) QFile::remove(live + QLatin1String(journal));
  return replaceFile(temp, live, error);
}

bool makeOwnerOnlyFolder(const QString& path) {
  const QByteArray name = QFile::encodeName(path);
  if (::mkdir(name.constData(), 0700) == 0) return true;
  struct stat st {};
  if (::lstat(name.constData(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != ::geteuid())
    return false;
  return (st.st_mode & 077) == 0 || ::chmod(name.constData(), st.st_mode & 07700) == 0;
}

int removeLeftOverCopies(const QString& folder) {
  if (folder.isEmpty()) return 0;
  const QDir dir(folder);
  int removed = 0;
  for (const QString& name : dir.entryList(QDir::Files | QDir::Hidden | QDir::System)) {
    if (!leftOverName().match(name).hasMatch()) continue;
    const QString path = dir.filePath(name);
    struct stat st {};
    // Only a file itself: a link of that name is not followed.
    if (::lstat(QFile::encodeName(path).constData(), &st) != 0 || !S_ISREG(st.st_mode)) continue;
    if (::unlink(QFile::encodeName(path).constData()) == 0) ++removed;
  }
  return removed;
}

}  // namespace wb
