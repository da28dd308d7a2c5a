#include "platform/db/database.h"

#include "platform/db/collation.h"
#include "platform/db/journal.h"
#include "platform/db/native_handle.h"

#include <QAtomicInteger>
#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QSet>
#include <QSqlDriver>
#include <QSqlError>
#include <QSqlRecord>
#include <QTimer>
#include <QUrl>

#include <sys/stat.h>

#include <sqlite3.h>

namespace wb {

namespace {
QAtomicInteger<quint64> unitCounter;

// Every live unit, so that a file about to be replaced can be let go by all.
QSet<Database*>& liveUnits() {
  static QSet<Database*> units;
  return units;
}

QString samePathKey(const QString& path) {
  const QFileInfo fi(path);
  const QString canonical = fi.canonicalFilePath();
  return canonical.isEmpty() ? fi.absoluteFilePath() : canonical;
}

QVariant column(const QSqlQuery& q, const QSqlRecord& columns, const QString& name) {
  const int i = columns.indexOf(name);
  return i < 0 ? QVariant() : q.value(i);
}

Database::Schema& programSchema() {
  static Database::Schema schema;
  return schema;
}

// Device and inode: a file put in place under the same name is another file.
struct Identity {
  dev_t device = 0;
  ino_t inode = 0;
  bool operator==(const Identity&) const = default;
};

Identity identityOf(const QString& path) {
  struct stat st;
  if (::stat(QFile::encodeName(path).constData(), &st) != 0) return {};
  return {st.st_dev, st.st_ino};
}

// What the program knows of each file it has opened: the file itself (a file
// put in place under the same name is another file), whether its upgrade was
// tried, and whether the user was told that it is newer.
//
// While the program works on a file it holds one more connection on it (the
// keeper) and lets go of it when the event loop is idle again. SQLite folds the
// write-ahead log back into the file, with full syncs, whenever the last
// connection closes, and the next open makes a new log: without the keeper
// every unit's close inside an action paid that. Letting go at idle folds the
// log after the user has seen the result, and between actions no connection is
// open and no log is left beside the file.
struct KnownFile {
  Identity file, wal, shm;
  // Opened with SQLite's own calls: it runs no statement through Qt, and a Qt
  // connection costs more to make than the whole read it keeps cheap.
  sqlite3* keeper = nullptr;  // null while no keeper is held
  bool upgradeTried = false;
  bool newerTold = false;
};

QHash<QString, KnownFile>& knownFiles() {
  static QHash<QString, KnownFile> files;
  return files;
}

// Folds the log into the file (never waiting for a reader: a routine may still
// be reading) and closes the keeper.
void release(KnownFile& file) {
  if (!file.keeper) return;
  sqlite3_busy_timeout(file.keeper, 0);
  sqlite3_exec(file.keeper, "PRAGMA wal_checkpoint(TRUNCATE)", nullptr, nullptr, nullptr);
  sqlite3_close_v2(file.keeper);
  file.keeper = nullptr;
}

void releaseAll() {
  for (KnownFile& file : knownFiles()) release(file);
}

// Forgets a file that is about to be replaced or was replaced: its next open
// is a first open again.
void forget(const QString& key) {
  const auto it = knownFiles().constFind(key);
  if (it == knownFiles().constEnd()) return;
  sqlite3* keeper = it->keeper;
  knownFiles().erase(it);
  sqlite3_close_v2(keeper);
}

// A file that is no longer the one under its name (replaced from outside the
// program) is forgotten before any connection opens the name, and the log and
// its index that belonged to it are removed: SQLite does not fold the log of a
// file that was moved away, and a new file must never meet the old one's log.
void forgetReplaced(const QString& key, const QString& path) {
  const auto it = knownFiles().constFind(key);
  if (it == knownFiles().constEnd() || identityOf(path) == it->file) return;
  const KnownFile old = *it;
  forget(key);
  for (const auto& [suffix, identity] :
       {std::pair{QStringLiteral("-wal"), old.wal}, std::pair{QStringLiteral("-shm"), old.shm}})
    if (identity.inode != 0 && identityOf(path + suffix) == identity) QFile::remove(path + suffix);
}

KnownFile& knownFile(const QString& key, const QString& path) {
  const auto it = knownFiles().find(key);
  if (it != knownFiles().end()) return *it;
  KnownFile file;
  file.file = identityOf(path);
  return *knownFiles().insert(key, file);
}

// Holds the file open until the event loop is idle again (not without one:
// then there is no idle time to let go in).
void keepUntilIdle(KnownFile& file, const QString& path, const QString& uri) {
  QCoreApplication* app = QCoreApplication::instance();
  if (!app || file.keeper) return;
  sqlite3* keeper = nullptr;
  // A first read opens the log and its index; the connection holds them while
  // idle. The header's version is read without parsing the schema, which the
  // keeper never needs: it runs no statement on the tables. Setting the sync
  // level would parse it; the keeper only folds the log, and a fold syncs the
  // log and the file at every level but OFF, so only a library built with OFF
  // as its default needs it.
  static const bool syncOffByDefault = sqlite3_compileoption_used("DEFAULT_SYNCHRONOUS=0") ||
                                       sqlite3_compileoption_used("DEFAULT_WAL_SYNCHRONOUS=0");
  if (sqlite3_open_v2(uri.toUtf8().constData(), &keeper, SQLITE_OPEN_READWRITE | SQLITE_OPEN_URI,
                      nullptr) != SQLITE_OK ||
      sqlite3_busy_timeout(keeper, 5000) != SQLITE_OK ||
      sqlite3_exec(keeper, "PRAGMA user_version", nullptr, nullptr, nullptr) != SQLITE_OK ||
      (syncOffByDefault &&
       sqlite3_exec(keeper, "PRAGMA synchronous=FULL", nullptr, nullptr, nullptr) != SQLITE_OK)) {
    sqlite3_close_v2(keeper);
    return;
  }
  file.keeper = keeper;
  file.wal = identityOf(path + QStringLiteral("-wal"));
  file.shm = identityOf(path + QStringLiteral("-shm"));
  static bool pending = false;
  if (!pending) {
    pending = true;
    QTimer::singleShot(0, app, [] {
      pending = false;
      releaseAll();
    });
  }
  // The program's end is idle time too.
  qRemovePostRoutine(releaseAll);
  qAddPostRoutine(releaseAll);
}
}  // namespace

bool Query::next() {
  if (!ok_) return false;
  if (q_.next()) return true;
  // The end of the rows and a step the database refused both end the loop;
  // only the second makes the query fail, so a check never reads it as "none".
  if (q_.lastError().isValid()) {
    ok_ = false;
    error_ = q_.lastError().text();
  }
  return false;
}

QVariant Query::value(const QString& name) const { return column(q_, columns_, name); }

QVariant Query::value(int position) const {
  if (position < 1 || position > columns_.count()) return {};
  return q_.value(position - 1);
}

QString Query::text(const QString& name) const {
  const QVariant v = value(name);
  return v.isNull() ? QString("") : v.toString();
}

QString Query::text(int position) const {
  const QVariant v = value(position);
  return v.isNull() ? QString("") : v.toString();
}

bool Query::boolean(const QString& name) const {
  const QVariant v = value(name);
  if (v.isNull()) return false;
  if (v.typeId() == QMetaType::QString) {
    const QString s = v.toString().trimmed();
    if (s.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0) return true;
    bool ok = false;
    const double d = s.toDouble(&ok);
    return ok && d != 0;
  }
  return v.toDouble() != 0;
}

qint64 Query::integer(const QString& name) const { return value(name).toLongLong(); }

QByteArray Query::bytes(const QString& name) const { return value(name).toByteArray(); }

int Query::columnCount() const { return columns_.count(); }

QString Query::columnName(int position) const { return columns_.fieldName(position - 1); }

Database::Database() : name_(QStringLiteral("wbunit-%1").arg(++unitCounter)) {
  liveUnits().insert(this);
}

Database::~Database() {
  liveUnits().remove(this);
  close();
  db_ = QSqlDatabase();
  QSqlDatabase::removeDatabase(name_);
}

bool Database::open(const QString& path) {
  close();
  path_ = path;
  const QFileInfo fi(path);
  if (!fi.exists() || !fi.isFile()) {
    lastError_ = QStringLiteral("database file not found: %1").arg(path);
    return false;
  }
  key_ = samePathKey(path);
  forgetReplaced(key_, path);
  if (!QSqlDatabase::contains(name_))
    db_ = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name_);
  // mode=rw: a file that vanished after the check above is not created again.
  const QString uri = QUrl::fromLocalFile(fi.absoluteFilePath()).toString(QUrl::FullyEncoded) +
                      QStringLiteral("?mode=rw");
  db_.setDatabaseName(uri);
  db_.setConnectOptions(QStringLiteral("QSQLITE_OPEN_URI;QSQLITE_BUSY_TIMEOUT=5000"));
  if (!db_.open()) {
    lastError_ = db_.lastError().text();
    return false;
  }
  QSqlQuery q(db_);
  // The first statement that reads the file tells a damaged or foreign file apart.
  QString journalError;
  if (!registerCollations(db_) || !q.exec(QStringLiteral("SELECT count(*) FROM sqlite_master")) ||
      !setJournalMode(q, fi.absolutePath(), &journalError) ||
      !q.exec(QStringLiteral("PRAGMA synchronous=FULL"))) {
    lastError_ = journalError.isEmpty() ? q.lastError().text() : journalError;
    q = QSqlQuery();
    db_.close();
    return false;
  }
  q = QSqlQuery();
  adoptFile();
  return true;
}

void Database::setSchema(const Schema& schema) { programSchema() = schema; }

void Database::adoptFile() {
  newer_ = false;
  KnownFile& kept = knownFile(key_, path_);
  keepUntilIdle(kept, path_, db_.databaseName());
  const Schema& schema = programSchema();
  if (schema.version <= 0) return;
  const int version = scalar(QStringLiteral("PRAGMA user_version")).toInt();
  if (version > schema.version) {
    // Written by a newer program: what this one would write might break it.
    newer_ = true;
    QSqlQuery(db_).exec(QStringLiteral("PRAGMA query_only=1"));
    if (!kept.newerTold) {
      kept.newerTold = true;
      if (schema.newerFile) schema.newerFile(path_);
    }
  } else if (version < schema.version && !kept.upgradeTried && schema.upgrade) {
    kept.upgradeTried = true;
    if (schema.upgrading) schema.upgrading(true);
    const bool upgraded = transaction([&] {
      // Another copy of the program may have upgraded the file meanwhile.
      const int now = scalar(QStringLiteral("PRAGMA user_version")).toInt();
      if (now >= schema.version) return now == schema.version;
      return schema.upgrade(*this, now) &&
             exec(QStringLiteral("PRAGMA user_version=%1").arg(schema.version));
    });
    if (schema.upgrading) schema.upgrading(false);
    // A file that cannot be written now (read-only, busy) still opens, only slower.
    if (!upgraded)
      qWarning("%s stays at schema version %d: %s", qPrintable(path_), version,
               qPrintable(lastError_));
    lastError_.clear();
  }
}

void Database::setProgressHandler(const std::function<void()>& tick) {
  progress_ = tick;
  sqlite3* connection = nativeHandle(db_);
  if (!connection) return;
  if (!progress_) {
    sqlite3_progress_handler(connection, 0, nullptr, nullptr);
    return;
  }
  sqlite3_progress_handler(
      connection, kProgressSteps,
      [](void* unit) {
        static_cast<Database*>(unit)->progress_();
        return 0;
      },
      this);
}

void Database::close() {
  if (db_.isValid() && db_.isOpen()) {
    if (depth_ > 0) {
      QSqlQuery(db_).exec(QStringLiteral("ROLLBACK"));
      depth_ = 0;
    }
    db_.close();
  }
  progress_ = nullptr;  // it went with the connection
}

bool Database::isOpen() const { return db_.isValid() && db_.isOpen(); }

static bool prepareAndRun(QSqlQuery& q, const QString& sql, const QVariantList& values,
                          QString* error) {
  if (!q.prepare(sql)) {
    *error = q.lastError().text();
    return false;
  }
  for (int i = 0; i < values.size(); ++i) q.bindValue(i, values.at(i));
  if (!q.exec()) {
    *error = q.lastError().text();
    return false;
  }
  return true;
}

bool Database::exec(const QString& sql, const QVariantList& values, int* rowsAffected) {
  if (rowsAffected) *rowsAffected = 0;
  if (!isOpen()) {
    lastError_ = QStringLiteral("database not open");
    failedInside_ = depth_ > 0;
    return false;
  }
  QSqlQuery q(db_);
  if (!prepareAndRun(q, sql, values, &lastError_)) {
    if (depth_ > 0) failedInside_ = true;
    return false;
  }
  if (rowsAffected) *rowsAffected = q.numRowsAffected();
  return true;
}

Query Database::query(const QString& sql, const QVariantList& values) {
  Query r;
  if (!isOpen()) {
    r.error_ = lastError_ = QStringLiteral("database not open");
    return r;
  }
  r.q_ = QSqlQuery(db_);
  r.q_.setForwardOnly(true);
  r.ok_ = prepareAndRun(r.q_, sql, values, &r.error_);
  if (!r.ok_) lastError_ = r.error_;
  else r.columns_ = r.q_.record();
  return r;
}

QVariant Database::scalar(const QString& sql, const QVariantList& values) {
  Query q = query(sql, values);
  if (!q.next()) return {};
  return q.value(1);
}

bool Database::optional(const std::function<bool()>& work) {
  if (depth_ == 0) return work();
  const bool failedBefore = failedInside_;
  if (!exec(QStringLiteral("SAVEPOINT wb_optional"))) {
    failedInside_ = failedBefore;
    return false;
  }
  const bool ok = work() && !failedInside_;
  if (!ok) exec(QStringLiteral("ROLLBACK TO wb_optional"));
  exec(QStringLiteral("RELEASE wb_optional"));
  failedInside_ = failedBefore;
  return ok;
}

bool Database::readIntegers(const QString& sql, const QVariantList& values,
                            std::vector<qint64>* out) {
  if (!isOpen()) {
    lastError_ = QStringLiteral("database not open");
    return false;
  }
  // Qt's driver makes a value object of every column of every row; this walks
  // the rows on the same connection with SQLite's own calls.
  sqlite3* connection = nativeHandle(db_);
  if (!connection) {
    lastError_ = QStringLiteral("no SQLite connection");
    return false;
  }
  sqlite3_stmt* statement = nullptr;
  const QByteArray text = sql.toUtf8();
  int rc = sqlite3_prepare_v2(connection, text.constData(), static_cast<int>(text.size()),
                              &statement, nullptr);
  for (int i = 0; rc == SQLITE_OK && i < values.size(); ++i) {
    const QVariant& v = values.at(i);
    switch (v.isNull() ? QMetaType::UnknownType : v.typeId()) {
      case QMetaType::UnknownType:
        rc = sqlite3_bind_null(statement, i + 1);
        break;
      case QMetaType::Bool:
      case QMetaType::Int:
      case QMetaType::UInt:
      case QMetaType::LongLong:
      case QMetaType::ULongLong:
        rc = sqlite3_bind_int64(statement, i + 1, v.toLongLong());
        break;
      case QMetaType::Double:
        rc = sqlite3_bind_double(statement, i + 1, v.toDouble());
        break;
      case QMetaType::QByteArray: {
        const QByteArray bytes = v.toByteArray();
        rc = sqlite3_bind_blob64(statement, i + 1, bytes.constData(),
                                 static_cast<sqlite3_uint64>(bytes.size()), SQLITE_TRANSIENT);
        break;
      }
      default: {
        const QByteArray utf8 = v.toString().toUtf8();
        rc = sqlite3_bind_text64(statement, i + 1, utf8.constData(),
                                 static_cast<sqlite3_uint64>(utf8.size()), SQLITE_TRANSIENT,
                                 SQLITE_UTF8);
        break;
      }
    }
  }
  while (rc == SQLITE_OK || rc == SQLITE_ROW) {
    rc = sqlite3_step(statement);
    if (rc == SQLITE_ROW) out->push_back(sqlite3_column_int64(statement, 0));
  }
  const bool ok = rc == SQLITE_DONE;
  if (!ok) lastError_ = QString::fromUtf8(sqlite3_errmsg(connection));
  sqlite3_finalize(statement);
  return ok;
}

bool Database::transaction(const std::function<bool()>& work) {
  if (!isOpen()) {
    lastError_ = QStringLiteral("database not open");
    return false;
  }
  if (depth_ > 0) {
    ++depth_;
    const bool ok = work();
    --depth_;
    if (!ok) failedInside_ = true;
    return ok;
  }
  QSqlQuery q(db_);
  if (!q.exec(QStringLiteral("BEGIN IMMEDIATE"))) {
    lastError_ = q.lastError().text();
    return false;
  }
  depth_ = 1;
  failedInside_ = false;
  bool ok = work();
  depth_ = 0;
  if (ok && !failedInside_ && q.exec(QStringLiteral("COMMIT"))) return true;
  if (ok && lastError_.isEmpty()) lastError_ = q.lastError().text();
  QSqlQuery(db_).exec(QStringLiteral("ROLLBACK"));
  failedInside_ = false;
  return false;
}

qint64 Database::nextNumber(const QString& sequence) {
  qint64 number = 0;
  const bool ok = transaction([&] {
    int changed = 0;
    if (!exec(QStringLiteral("UPDATE 编号序列 SET 当前=当前+1 WHERE 名称=?"), {sequence}, &changed))
      return false;
    if (changed == 0 &&
        !exec(QStringLiteral("INSERT INTO 编号序列 (名称, 当前) VALUES (?, 1)"), {sequence}))
      return false;
    number =
        scalar(QStringLiteral("SELECT 当前 FROM 编号序列 WHERE 名称=?"), {sequence}).toLongLong();
    return number > 0;
  });
  return ok ? number : 0;
}

}  // namespace wb

namespace wb {
int Database::closeAllOn(const QString& path) {
  const QString key = samePathKey(path);
  int n = 0;
  for (Database* unit : std::as_const(liveUnits())) {
    if (unit->isOpen() && samePathKey(unit->path()) == key) {
      unit->close();
      ++n;
    }
  }
  forget(key);
  return n;
}
}  // namespace wb

namespace wb {
Database::LargeWrite::LargeWrite(Database& db) : db_(db) {
  secureDelete_ = db_.scalar(QStringLiteral("PRAGMA secure_delete"));
  autoCheckpoint_ = db_.scalar(QStringLiteral("PRAGMA wal_autocheckpoint"));
  QSqlQuery q(db_.handle());
  q.exec(QStringLiteral("PRAGMA secure_delete=FAST"));
  q.exec(QStringLiteral("PRAGMA wal_autocheckpoint=0"));
}

Database::LargeWrite::~LargeWrite() {
  if (!db_.isOpen()) return;
  QSqlQuery q(db_.handle());
  if (secureDelete_.isValid())
    q.exec(QStringLiteral("PRAGMA secure_delete=%1").arg(secureDelete_.toInt()));
  if (autoCheckpoint_.isValid())
    q.exec(QStringLiteral("PRAGMA wal_autocheckpoint=%1").arg(autoCheckpoint_.toInt()));
  // The log is folded when the keeper is let go, once the event loop is idle.
  keepUntilIdle(knownFile(db_.key_, db_.path()), db_.path(), db_.handle().databaseName());
}
}  // namespace wb
