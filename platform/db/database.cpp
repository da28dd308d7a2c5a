#include "platform/db/database.h"

#include "platform/db/collation.h"
#include "platform/db/journal.h"

#include <QAtomicInteger>
#include <QCoreApplication>
#include <QTimer>
#include <QFileInfo>
#include <QSet>
#include <QSqlError>
#include <QSqlRecord>
#include <QUrl>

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
}  // namespace

bool Query::next() { return ok_ && q_.next(); }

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
  return true;
}

void Database::close() {
  if (db_.isValid() && db_.isOpen()) {
    if (depth_ > 0) {
      QSqlQuery(db_).exec(QStringLiteral("ROLLBACK"));
      depth_ = 0;
    }
    db_.close();
  }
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
  // Fold the log into the file once the event loop is idle again.
  const QString path = db_.path();
  if (QCoreApplication::instance())
    QTimer::singleShot(0, QCoreApplication::instance(), [path] {
      Database d;
      if (d.open(path))
        QSqlQuery(d.handle()).exec(QStringLiteral("PRAGMA wal_checkpoint(PASSIVE)"));
    });
}
}  // namespace wb
