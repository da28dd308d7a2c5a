#include "platform/db/backup.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QThread>
#include <QUuid>

#include <QRegularExpression>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <optional>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <sqlite3.h>

#include "platform/db/collation.h"
#include "platform/db/database.h"
#include "platform/db/file_state.h"
#include "platform/db/journal.h"
#include "platform/db/sqlite_connection.h"

namespace wb {

namespace {

const char* const kJournals[] = {"-wal", "-shm", "-journal"};

// What SQLite's answer says of a file: no database at all, a damaged one, or
// `otherwise`.
Refusal refusalFor(const QSqlError& error, Refusal otherwise) {
  switch (error.nativeErrorCode().toInt() & 0xff) {
    case SQLITE_NOTADB:
      return Refusal::NotADatabase;
    case SQLITE_CORRUPT:
      return Refusal::Damaged;
    default:
      return otherwise;
  }
}

void refuse(Refusal* why, Refusal reason) {
  if (why) *why = reason;
}

std::function<void()>& sourceCheckedHook() {
  static std::function<void()> hook;
  return hook;
}

std::function<void()>& liveHeldHook() {
  static std::function<void()> hook;
  return hook;
}

QByteArray encoded(const QString& path) { return QFile::encodeName(path); }

QString uriOf(const QString& path, const char* mode) {
  return sqliteUri(QFileInfo(path).absoluteFilePath(), mode);
}

bool stat(const QString& path, struct stat* st) {
  return ::stat(encoded(path).constData(), st) == 0;
}

// A private read-only connection to `path` for the duration of one call. The
// file may come from outside: what its schema holds is never trusted to run,
// and a damaged page is told as soon as it is read.
class ReadOnly {
 public:
  explicit ReadOnly(const QString& path)
      : name_(QStringLiteral("wbcopy-") + QUuid::createUuid().toString(QUuid::Id128)) {
    db_ = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name_);
    db_.setDatabaseName(uriOf(path, "ro"));
    db_.setConnectOptions(
        QStringLiteral("QSQLITE_OPEN_URI;QSQLITE_BUSY_TIMEOUT=%1").arg(kBusyWaitMs));
    ok_ = isPlainFileWithPlainJournals(path) && db_.open() && registerCollations(db_);
    if (ok_) {
      QSqlQuery q(db_);
      ok_ = q.exec(QStringLiteral("PRAGMA trusted_schema=OFF")) &&
            q.exec(QStringLiteral("PRAGMA cell_size_check=ON"));
    }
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

bool sameFile(const struct stat& a, const struct stat& b) {
  return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

bool syncFolderOf(const QString& path) {
  const int fd = ::open(encoded(QFileInfo(path).absolutePath()).constData(),
                        O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return false;
  const bool ok = ::fsync(fd) == 0;
  ::close(fd);
  return ok;
}

// A temporary copy beside its target, owner-only from its first byte. Its file
// stays locked while this object lives, so that another run (another copy of
// the program on this computer or, over a shared folder, on another one) never
// takes it for a left-over; the lock ends with the process that holds it, so a
// copy of a killed run is free to go.
class TempCopy {
 public:
  explicit TempCopy(const QString& target) : path_(tempBeside(target)) {
    fd_ = ::open(encoded(path_).constData(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC,
                 0600);
    if (fd_ < 0) return;
    struct stat mine {
    }, named{};
    // Still the file made here: a sweep between the two calls took none of it.
    if (::fchmod(fd_, 0600) != 0 || ::flock(fd_, LOCK_EX | LOCK_NB) != 0 ||
        ::fstat(fd_, &mine) != 0 || ::lstat(encoded(path_).constData(), &named) != 0 ||
        !sameFile(mine, named)) {
      ::close(fd_);
      fd_ = -1;
    }
  }
  ~TempCopy() {
    if (fd_ < 0) return;
    QFile::remove(path_);
    for (const char* journal : kJournals) QFile::remove(path_ + QLatin1String(journal));
    ::close(fd_);
  }
  TempCopy(const TempCopy&) = delete;
  TempCopy& operator=(const TempCopy&) = delete;

  bool ok() const { return fd_ >= 0 || committed_; }
  const QString& path() const { return path_; }
  int fd() const { return fd_; }

  // SQLite writes the copy without syncing it: it is written through to the
  // disk here before it takes the place of `target`, and the rename after, so
  // that a power cut leaves either the old file or the whole new one.
  bool commitOver(const QString& target, QString* error) {
    if (::fsync(fd_) != 0) {
      *error = QStringLiteral("cannot write %1 to the disk").arg(path_);
      return false;
    }
    // rename(2) replaces the target in one step (a link there as a name, never
    // what it leads to); QFile::rename refuses an existing target.
    if (::rename(encoded(path_).constData(), encoded(target).constData()) != 0) {
      *error = QStringLiteral("cannot move the copy to %1").arg(target);
      return false;
    }
    committed_ = true;
    // The copy is the live file from here on, and the program's connections
    // will hold SQLite's locks on it: a descriptor of ours closed later would
    // drop them all, so it goes now, before any connection opens the file.
    ::close(fd_);
    fd_ = -1;
    syncFolderOf(target);
    return true;
  }

 private:
  QString path_;
  int fd_ = -1;
  bool committed_ = false;
};

// VACUUM INTO writes a new, compact, consistent file into `temp`, which it
// wants missing or empty: TempCopy made it empty and owner-only, so that the
// copy is never readable by others, not even while it is written.
bool vacuumInto(const QString& source, const TempCopy& temp, QString* error,
                Refusal* why = nullptr) {
  if (!temp.ok()) {
    *error = QStringLiteral("cannot create %1").arg(temp.path());
    refuse(why, Refusal::NotWritten);
    return false;
  }
  ReadOnly src(source);
  if (!src.ok()) {
    *error = QStringLiteral("cannot open %1").arg(source);
    refuse(why, Refusal::NotADatabase);
    return false;
  }
  QSqlQuery q(src.db());
  q.prepare(QStringLiteral("VACUUM INTO ?"));
  q.addBindValue(temp.path());
  if (!q.exec()) {
    *error = q.lastError().text();
    refuse(why, refusalFor(q.lastError(), Refusal::NotWritten));
    return false;
  }
  return true;
}

// True when something lies beside the database name `path` that SQLite would
// take for the journal of a file put in place under that name: a write-ahead
// log (even an empty one puts the file in write-ahead mode), a rollback
// journal whose header is not zeroed (SQLite ignores an empty or zeroed one),
// or anything of those names that is not a plain file.
bool journalBeside(const QString& path) {
  struct stat st {};
  if (::lstat(encoded(path + QStringLiteral("-wal")).constData(), &st) == 0) return true;
  const QByteArray journal = encoded(path + QStringLiteral("-journal"));
  if (::lstat(journal.constData(), &st) != 0) return false;
  if (!S_ISREG(st.st_mode)) return true;
  const int fd = ::open(journal.constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
  char first = 0;
  const ssize_t read = fd >= 0 ? ::read(fd, &first, 1) : -1;
  if (fd >= 0) ::close(fd);
  return read < 0 || first != 0;
}

// Takes the database file at `path` for a connection of its own, through
// SQLite's locks alone, so that SQLite decides what becomes of its journals: a
// rollback journal left by an interrupted write is played back, and a
// write-ahead log is folded into the file and removed with its index by SQLite
// as their last holder (the file leaves write-ahead mode for that); then an
// exclusive transaction that writes nothing keeps every other connection out
// until the connection closes. Closed, the connection has written no journal
// and holds no log, so it touches nothing beside a file that has been put in
// place under the same name meanwhile.
// Null when SQLite refuses: `busy` tells another connection that holds the file
// (reads or writes it, or holds its log) for longer than the wait from a file
// that SQLite cannot use at all.
std::unique_ptr<SqliteConnection> holdAlone(const QString& path, bool* busy) {
  auto c = std::make_unique<SqliteConnection>(uriOf(path, "rw"), kBusyWaitMs);
  QElapsedTimer waited;
  waited.start();
  for (;;) {
    if (!c->value(QStringLiteral("BEGIN EXCLUSIVE"))) break;
    const std::optional<QString> mode = c->value(QStringLiteral("PRAGMA journal_mode"));
    if (!mode) break;
    if (!isWalMode(*mode)) return c;
    c->value(QStringLiteral("ROLLBACK"));
    // SQLite lets only the last holder of the log leave write-ahead mode, and
    // asks no busy wait of it: tried again until the wait is over.
    const std::optional<QString> now = c->value(QStringLiteral("PRAGMA journal_mode=DELETE"));
    if (now == QStringLiteral("delete") && !waited.hasExpired(kBusyWaitMs)) continue;
    if (!now && !c->busy()) break;
    if (waited.hasExpired(kBusyWaitMs)) {
      *busy = true;
      return nullptr;
    }
    QThread::msleep(20);
  }
  *busy = c->busy();
  return nullptr;
}

// Gives the database file at `path` the application id `mark`.
bool markFile(const QString& path, int mark, QString* error) {
  SqliteConnection c(uriOf(path, "rw"), 0);
  if (c.value(QStringLiteral("PRAGMA application_id=%1").arg(mark)) &&
      c.value(QStringLiteral("PRAGMA application_id")) == QString::number(mark))
    return true;
  *error = c.error();
  return false;
}

}  // namespace

bool copyDatabase(const QString& source, const QString& target, const QStringList& ownFiles,
                  QString* error) {
  const QString own = databaseFileNamed(target, QStringList(ownFiles) << source);
  if (!own.isEmpty()) {
    *error = QStringLiteral("the copy would replace the program's own file %1").arg(own);
    return false;
  }
  // What stands at the name is replaced as a name; only a file (or a link,
  // which is not followed) is something a backup may take the place of.
  struct stat st {};
  if (QFileInfo(target).isDir() || (::lstat(encoded(target).constData(), &st) == 0 &&
                                    !S_ISREG(st.st_mode) && !S_ISLNK(st.st_mode))) {
    *error = QStringLiteral("%1 is not a file").arg(target);
    return false;
  }
  removeLeftOverCopies(QFileInfo(target).absolutePath());
  TempCopy temp(target);
  return vacuumInto(source, temp, error) && temp.commitOver(target, error);
}

namespace {

bool readSchema(QSqlDatabase& db, QVector<SchemaObject>* objects, QString* error,
                Refusal* why = nullptr) {
  QSqlQuery q(db);
  if (!q.exec(
          QStringLiteral("SELECT type, name, tbl_name, sql FROM sqlite_master ORDER BY rowid"))) {
    *error = q.lastError().text();
    refuse(why, refusalFor(q.lastError(), Refusal::NotADatabase));
    return false;
  }
  objects->clear();
  while (q.next())
    objects->append({q.value(0).toString(), q.value(1).toString(), q.value(2).toString(),
                     q.value(3).toString()});
  return true;
}

bool sameName(const QString& a, const QString& b) {
  return a.compare(b, Qt::CaseInsensitive) == 0;  // as SQLite compares names
}

bool isAllowed(const SchemaObject& o, const QVector<SchemaObject>& allowed) {
  for (const SchemaObject& a : allowed)
    if (a.type == o.type && sameName(a.name, o.name) && sameName(a.table, o.table) &&
        a.sql == o.sql)
      return true;
  // SQLite's own bookkeeping, as SQLite itself defines it: AUTOINCREMENT
  // counters, ANALYZE statistics and the indexes behind the UNIQUE constraints
  // of an allowed table.
  if (o.type == QLatin1String("table")) {
    static const char* const own[][2] = {
        {"sqlite_sequence", "CREATE TABLE sqlite_sequence(name,seq)"},
        {"sqlite_stat1", "CREATE TABLE sqlite_stat1(tbl,idx,stat)"},
        {"sqlite_stat4", "CREATE TABLE sqlite_stat4(tbl,idx,neq,nlt,ndlt,sample)"}};
    for (const auto& table : own)
      if (sameName(o.name, QLatin1String(table[0])) && sameName(o.table, o.name))
        return o.sql == QLatin1String(table[1]);
    return false;
  }
  if (o.type == QLatin1String("index") && o.sql.isEmpty() &&
      o.name.startsWith(QLatin1String("sqlite_autoindex_"), Qt::CaseInsensitive)) {
    for (const SchemaObject& a : allowed)
      if (a.type == QLatin1String("table") && sameName(a.name, o.table)) return true;
  }
  return false;
}

// The schema part of the rules, read from sqlite_master and the file's header
// alone: nothing of the file's own definitions is run.
bool checkSchema(QSqlDatabase& db, const QString& path, const DatabaseRules& rules, QString* error,
                 Refusal* why) {
  QVector<SchemaObject> objects;
  if (!readSchema(db, &objects, error, why)) return false;
  for (const QString& t : rules.tables) {
    const bool present = std::any_of(objects.cbegin(), objects.cend(), [&](const SchemaObject& o) {
      return (o.type == QLatin1String("table") || o.type == QLatin1String("view")) &&
             sameName(o.name, t);
    });
    if (!present) {
      *error = QStringLiteral("%1 lacks %2").arg(path, t);
      refuse(why, Refusal::NotADatabase);
      return false;
    }
  }
  // A file of ours by its tables, but of a version that this program does not
  // know (a newer one would carry objects of its own): the version says why.
  if (rules.version > 0) {
    QSqlQuery q(db);
    if (!q.exec(QStringLiteral("PRAGMA user_version")) || !q.next()) {
      *error = q.lastError().text();
      refuse(why, refusalFor(q.lastError(), Refusal::NotADatabase));
      return false;
    }
    const int version = q.value(0).toInt();
    if (version > rules.version || version < 0) {
      *error = QStringLiteral("%1 has the schema version %2").arg(path).arg(version);
      refuse(why, version < 0 ? Refusal::InvalidVersion : Refusal::NewerVersion);
      return false;
    }
  }
  for (const SchemaObject& o : objects) {
    if (!isAllowed(o, rules.allowed)) {
      *error = QStringLiteral("%1 carries a %2 of its own: %3").arg(path, o.type, o.name);
      refuse(why, Refusal::ForeignObjects);
      return false;
    }
  }
  return true;
}

bool checkSchema(const QString& path, const DatabaseRules& rules, QString* error, Refusal* why) {
  ReadOnly db(path);
  if (!db.ok()) {
    *error = QStringLiteral("cannot open %1").arg(path);
    refuse(why, Refusal::NotADatabase);
    return false;
  }
  return checkSchema(db.db(), path, rules, error, why);
}

}  // namespace

bool readSchema(const QString& path, QVector<SchemaObject>* objects, QString* error) {
  ReadOnly db(path);
  if (!db.ok()) {
    *error = QStringLiteral("cannot open %1").arg(path);
    return false;
  }
  return readSchema(db.db(), objects, error);
}

bool checkDatabase(const QString& path, const DatabaseRules& rules, QString* error, Refusal* why) {
  ReadOnly db(path);
  if (!db.ok()) {
    *error = QStringLiteral("cannot open %1").arg(path);
    refuse(why, Refusal::NotADatabase);
    return false;
  }
  // The schema first: the integrity check reads every index, and an index of
  // the file's own would run its expressions.
  if (!checkSchema(db.db(), path, rules, error, why)) return false;
  QSqlQuery q(db.db());
  if (!q.exec(QStringLiteral("PRAGMA integrity_check")) || !q.next() ||
      q.value(0).toString() != QLatin1String("ok")) {
    *error = QStringLiteral("%1 is not a sound database").arg(path);
    refuse(why, Refusal::Damaged);
    return false;
  }
  q = QSqlQuery();
  if (rules.usable && !rules.usable(db.db())) {
    *error = QStringLiteral("%1 holds nothing the program can work with").arg(path);
    refuse(why, Refusal::Unusable);
    return false;
  }
  return true;
}

void setRestoreSourceCheckedHook(const std::function<void()>& hook) { sourceCheckedHook() = hook; }

void setRestoreLiveHeldHook(const std::function<void()>& hook) { liveHeldHook() = hook; }

bool restoreDatabase(const QString& source, const QString& liveName, const DatabaseRules& rules,
                     QString* error, Refusal* why) {
  refuse(why, Refusal::None);
  if (samePath(source, liveName)) {
    *error = QStringLiteral("the database cannot be restored from itself");
    refuse(why, Refusal::LiveFile);
    return false;
  }
  // The copy rebuilds the file's indexes, which would run an indexed expression
  // of its own: the schema is judged before SQLite copies anything.
  if (!checkSchema(source, rules, error, why)) return false;
  if (sourceCheckedHook()) sourceCheckedHook()();
  // The program's database is the file itself, also where its name is a link to it.
  const QString canonical = QFileInfo(liveName).canonicalFilePath();
  const QString live = canonical.isEmpty() ? liveName : canonical;
  // SQLite would wait for ever on a journal that is a pipe.
  if (!nonPlainJournal(live).isEmpty()) {
    *error = QStringLiteral("%1 is not a plain file").arg(nonPlainJournal(live));
    refuse(why, Refusal::InUse);
    return false;
  }
  removeLeftOverCopies(QFileInfo(live).absolutePath());
  TempCopy temp(live);
  // Checked again as copied: the source may have changed meanwhile.
  if (!vacuumInto(source, temp, error, why) || !checkDatabase(temp.path(), rules, error, why))
    return false;
  struct stat st {};
  const bool replacing = stat(live, &st);
  if (replacing) ::fchmod(temp.fd(), st.st_mode & 07777);
  Database::closeAllOn(liveName);
  Database::closeAllOn(live);
  // The old file stays held until the copy has taken its name: no other
  // connection commits to it, or opens its log, in between.
  std::unique_ptr<SqliteConnection> held;
  bool busy = false;
  if (replacing) held = holdAlone(live, &busy);
  // While another program holds the old file, its changes (still in its log,
  // or in the journal of its write) stay with it. A journal that is no one's
  // the hold has played into the old file (SQLite settles it before it grants
  // the first lock, and the held file is out of write-ahead mode); one beside
  // a file that SQLite cannot use (gone, or no database) would be played into
  // the copy instead, so it stays, and the old file with it. The journal is
  // looked into only then: while the hold has the file, a descriptor of ours
  // on its journal must not be opened and closed.
  if (busy || (!held && journalBeside(live))) {
    *error = QStringLiteral("%1 is in use by another program").arg(live);
    refuse(why, Refusal::InUse);
    return false;
  }
  // The journal mode goes with the file: a file that any computer has opened
  // over the network keeps its mark, whatever copy it is restored from.
  const int mark =
      held ? held->value(QStringLiteral("PRAGMA application_id")).value_or(QString()).toInt() : 0;
  if (mark == kOpenedOverNetworkMark && !markFile(temp.path(), mark, error)) {
    refuse(why, Refusal::NotWritten);
    return false;
  }
  if (liveHeldHook()) liveHeldHook()();
  if (!temp.commitOver(live, error)) {
    refuse(why, Refusal::NotWritten);
    return false;
  }
  return true;
}

bool makeOwnerOnlyFolder(const QString& path) {
  const QByteArray name = encoded(path);
  if (::mkdir(name.constData(), 0700) == 0) return true;
  struct stat st {};
  if (::lstat(name.constData(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != ::geteuid())
    return false;
  return (st.st_mode & 077) == 0 || ::chmod(name.constData(), st.st_mode & 07700) == 0;
}

int removeLeftOverCopies(const QString& folder) {
  if (folder.isEmpty()) return 0;
  const QDir dir(folder);
  const QStringList names = dir.entryList(QDir::Files | QDir::Hidden | QDir::System);
  int removed = 0;
  // The copies first: one whose lock is free belongs to a run that has ended.
  for (const QString& name : names) {
    const QRegularExpressionMatch match = leftOverName().match(name);
    if (!match.hasMatch() || match.hasCaptured(1)) continue;
    const QByteArray path = encoded(dir.filePath(name));
    // Only a file itself: a link of that name is not followed.
    const int fd = ::open(path.constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) continue;
    struct stat held {
    }, named{};
    const bool gone = ::fstat(fd, &held) == 0 && S_ISREG(held.st_mode) &&
                      ::flock(fd, LOCK_EX | LOCK_NB) == 0 &&
                      ::lstat(path.constData(), &named) == 0 && sameFile(held, named) &&
                      ::unlink(path.constData()) == 0;
    ::close(fd);
    if (gone) ++removed;
  }
  // Then the journals of copies that are gone.
  for (const QString& name : names) {
    const QRegularExpressionMatch match = leftOverName().match(name);
    if (!match.hasMatch() || !match.hasCaptured(1)) continue;
    const QByteArray path = encoded(dir.filePath(name));
    struct stat st {};
    if (::lstat(encoded(dir.filePath(name.chopped(match.capturedLength(1)))).constData(), &st) ==
            0 ||
        ::lstat(path.constData(), &st) != 0 || !S_ISREG(st.st_mode))
      continue;
    if (::unlink(path.constData()) == 0) ++removed;
  }
  return removed;
}

}  // namespace wb
