#include "platform/db/database.h"

#include "platform/db/collation.h"
#include "platform/db/file_state.h"
#include "platform/db/journal.h"
#include "platform/db/native_handle.h"
#include "platform/db/sql_functions.h"
#include "platform/db/sqlite_connection.h"
#include "platform/text/text.h"

#include <QAtomicInteger>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QPointer>
#include <QSet>
#include <QSqlDriver>
#include <QSqlError>
#include <QSqlRecord>
#include <QThread>

#include <algorithm>
#include <chrono>
#include <future>
#include <memory>
#include <mutex>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <sqlite3.h>

namespace wb {

namespace {
QAtomicInteger<quint64> unitCounter;

// A whole number that an older file or another tool stored as text (in a
// column of numeric affinity SQLite keeps text it cannot read, such as
// full-width digits) is read as typed text is; any other text reads as 0.
qint64 storedInteger(const QString& text) {
  bool exact = false;
  const qint64 n = text.toLongLong(&exact);
  if (exact) return n;
  double v = 0;
  if (!readPlainNumber(text, &v) || !(v > -9.2e18 && v < 9.2e18)) return 0;
  return static_cast<qint64>(v);
}

// Every live unit, so that a file about to be replaced can be let go by all.
QSet<Database*>& liveUnits() {
  static QSet<Database*> units;
  return units;
}

// The name SQLite opens a file by, made once per path: units open and close
// their files many times an action.
QString uriOf(const QString& absolutePath) {
  static QHash<QString, QString> uris;
  auto it = uris.constFind(absolutePath);
  if (it == uris.constEnd()) it = uris.insert(absolutePath, sqliteUri(absolutePath, "rw"));
  return *it;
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
// Two files can share these numbers only one after the other: a file's
// numbers pass to another one once it is deleted and nobody holds it open.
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
// every unit's close inside an action paid that. At idle the keeper is handed
// to a thread of its own, which folds the log and closes it, so the fold (many
// megabytes after a large record) never holds the window; between actions no
// connection is open and no log is left beside the file.
//
// Files are known by their real path (links resolved), beside which SQLite
// keeps their journals.
struct KnownFile {
  Identity file;
  // Opened with SQLite's own calls: it runs no statement through Qt, and a Qt
  // connection costs more to make than the whole read it keeps cheap.
  sqlite3* keeper = nullptr;  // null while no keeper is held
  // The log and its index, noted when the keeper opened them. The keeper holds
  // them open, so while it lives no other file can have these numbers.
  Identity wal, shm;
  bool upgradeTried = false;
  // The upgrade failed: no unit opens the file until it is tried again.
  bool upgradeFailed = false;
  bool upgradeInUse = false;  // it gave up waiting for another connection's lock
  QString upgradeError;
  bool newerTold = false;
};

QHash<QString, KnownFile>& knownFiles() {
  static QHash<QString, KnownFile> files;
  return files;
}

// Descriptors of a replaced file's log and index that the program opened
// itself. They are never closed while the program runs: SQLite's locks are
// POSIX locks, which belong to the process and the file, and closing any
// descriptor of a file drops every lock the process holds on it, those of
// SQLite's own connections included.
// The fold threads of two files may add to it at once.
void holdForGood(int fd) {
  static std::mutex guard;
  static std::vector<int> fds;
  const std::lock_guard<std::mutex> lock(guard);
  fds.push_back(fd);
}

// An open file whose identity is still `expected`; -1 otherwise. The name is
// looked at first, so that a file of other numbers (the log of the file now
// under the name, which this process may hold locked) is never opened here.
int openSame(const QString& path, int flags, Identity expected) {
  if (expected.inode == 0 || identityOf(path) != expected) return -1;
  const int fd = ::open(QFile::encodeName(path).constData(), flags | O_CLOEXEC | O_NOFOLLOW);
  if (fd < 0) return -1;
  // Kept even when another file took the name in between: closing it could
  // drop the locks of a connection to that one.
  holdForGood(fd);
  struct stat st {};
  return ::fstat(fd, &st) == 0 && Identity{st.st_dev, st.st_ino} == expected ? fd : -1;
}

// Lets go of `keeper`, a connection to a file that is no longer the one under
// its name (replaced from outside the program). SQLite folds nothing into a file
// that was moved away, nor removes anything beside it when it closes, so the
// log the keeper wrote stays beside the new file, whose first connection would
// take its pages for its own. That log and its index are removed only while
// they are provably the keeper's (held open here, so their numbers cannot
// have passed to other files) and no other program uses them: every
// connection in write-ahead mode holds a shared lock on one byte of the index
// for as long as it uses the log, and here that byte is locked for writing
// first. A log that another program may hold stays as it is. What is opened
// here stays open (and the byte locked) until the program ends: both files are
// out of every other program's reach by then, removed or replaced under their
// names, and a close would drop locks that this process's connections hold.
void dropReplaced(sqlite3* keeper, const QString& key, Identity wal, Identity shm) {
  const QString walPath = key + QStringLiteral("-wal");
  const QString shmPath = key + QStringLiteral("-shm");
  const int walFd = openSame(walPath, O_RDONLY, wal);
  const int shmFd = openSame(shmPath, O_RDWR, shm);
  sqlite3_close_v2(keeper);
  if (walFd < 0 || shmFd < 0) return;
  struct flock lock {};
  lock.l_type = F_WRLCK;
  lock.l_whence = SEEK_SET;
  lock.l_start = 128;  // the byte in SQLite's unix VFS
  lock.l_len = 1;
  if (::fcntl(shmFd, F_SETLK, &lock) == 0 && identityOf(walPath) == wal &&
      identityOf(shmPath) == shm) {
    ::unlink(QFile::encodeName(walPath).constData());
    ::unlink(QFile::encodeName(shmPath).constData());
  }
}

// Folds the log into the file and closes the keeper, in a thread of its own.
// It never waits for a reader (a routine may be reading) and holds off writers
// only while it empties a log that is already folded; a file replaced from
// outside the program meanwhile gets nothing of it.
void letGo(sqlite3* keeper, const QString& key, Identity file, Identity wal, Identity shm) {
  if (identityOf(key) != file) {
    dropReplaced(keeper, key, wal, shm);
    return;
  }
  sqlite3_busy_timeout(keeper, 0);
  sqlite3_wal_checkpoint_v2(keeper, nullptr, SQLITE_CHECKPOINT_PASSIVE, nullptr, nullptr);
  sqlite3_wal_checkpoint_v2(keeper, nullptr, SQLITE_CHECKPOINT_TRUNCATE, nullptr, nullptr);
  sqlite3_close_v2(keeper);
}

std::vector<std::future<void>>& lettingGo() {
  static std::vector<std::future<void>> work;
  return work;
}

void finishLettingGo() {
  for (std::future<void>& work : lettingGo()) work.wait();
  lettingGo().clear();
}

// Hands every keeper to a thread that lets go of it.
void releaseAll() {
  auto& work = lettingGo();
  work.erase(std::remove_if(work.begin(), work.end(),
                            [](const std::future<void>& w) {
                              return w.wait_for(std::chrono::seconds(0)) ==
                                     std::future_status::ready;
                            }),
             work.end());
  for (auto it = knownFiles().begin(); it != knownFiles().end(); ++it) {
    KnownFile& file = *it;
    if (!file.keeper) continue;
    work.push_back(std::async(std::launch::async, letGo, file.keeper, it.key(), file.file, file.wal,
                              file.shm));
    file.keeper = nullptr;
    file.wal = file.shm = {};
  }
}

// The program's end is idle time too, and the last chance to finish.
void releaseAllAtEnd() {
  releaseAll();
  finishLettingGo();
}

// Forgets a file: its next open is a first open again. Before the file is
// replaced, the keeper's close folds the log into it (SQLite's own locks
// decide whether it may); after, the keeper lets go of the old file without
// leaving its log to the new one.
void forget(const QString& key) {
  finishLettingGo();
  const auto it = knownFiles().constFind(key);
  if (it == knownFiles().constEnd()) return;
  const KnownFile old = *it;
  knownFiles().erase(it);
  if (!old.keeper) return;
  if (identityOf(key) == old.file) sqlite3_close_v2(old.keeper);
  else dropReplaced(old.keeper, key, old.wal, old.shm);
}

// A file that is no longer the one under its name (replaced from outside the
// program) is forgotten before any connection opens the name.
void forgetReplaced(const QString& key) {
  const auto it = knownFiles().constFind(key);
  if (it != knownFiles().constEnd() && identityOf(key) != it->file) forget(key);
}

KnownFile& knownFile(const QString& key) {
  const auto it = knownFiles().find(key);
  if (it != knownFiles().end()) return *it;
  KnownFile file;
  file.file = identityOf(key);
  return *knownFiles().insert(key, file);
}

// Lets go of every keeper once the events waiting when the work was done have
// been handled, the repaint of the window that showed it among them: the
// thread that folds the log starts after the window is painted, not before.
class IdleRelease : public QObject {
 public:
  using QObject::QObject;
  void post() {
    if (pending_) return;
    pending_ = true;
    QCoreApplication::postEvent(this, new QEvent(type()), Qt::LowEventPriority - 1);
  }

 protected:
  bool event(QEvent* e) override {
    if (e->type() != type()) return QObject::event(e);
    pending_ = false;
    releaseAll();
    return true;
  }

 private:
  static QEvent::Type type() {
    static const auto t = static_cast<QEvent::Type>(QEvent::registerEventType());
    return t;
  }
  bool pending_ = false;
};

// Holds the file open until the event loop is idle again (not without one:
// then there is no idle time to let go in).
void keepUntilIdle(KnownFile& file, const QString& key, const QString& uri) {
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
      sqlite3_busy_timeout(keeper, kBusyWaitMs) != SQLITE_OK ||
      sqlite3_exec(keeper, "PRAGMA user_version", nullptr, nullptr, nullptr) != SQLITE_OK ||
      (syncOffByDefault &&
       sqlite3_exec(keeper, "PRAGMA synchronous=FULL", nullptr, nullptr, nullptr) != SQLITE_OK)) {
    sqlite3_close_v2(keeper);
    return;
  }
  file.keeper = keeper;
  file.wal = identityOf(key + QStringLiteral("-wal"));
  file.shm = identityOf(key + QStringLiteral("-shm"));
  static QPointer<IdleRelease> release;
  if (!release) release = new IdleRelease(app);
  release->post();
  qRemovePostRoutine(releaseAllAtEnd);
  qAddPostRoutine(releaseAllAtEnd);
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

bool isYes(const QVariant& v) {
  if (v.isNull()) return false;
  if (v.typeId() == QMetaType::QString) {
    const QString s = v.toString().trimmed();
    if (s.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0) return true;
    double d = 0;
    const qsizetype n = wb::readNumber(s, &d);
    return n > 0 && n == s.size() && d != 0;
  }
  return v.toDouble() != 0;
}

bool Query::boolean(const QString& name) const { return isYes(value(name)); }

qint64 Query::integer(const QString& name) const {
  const QVariant v = value(name);
  return v.typeId() == QMetaType::QString ? storedInteger(v.toString()) : v.toLongLong();
}

QByteArray Query::bytes(const QString& name) const { return value(name).toByteArray(); }

int Query::columnCount() const { return columns_.count(); }

QString Query::columnName(int position) const { return columns_.fieldName(position - 1); }

Database::Database() : Database(true) {}

Database::Database(bool listed)
    : name_(QStringLiteral("wbunit-%1").arg(++unitCounter)), listed_(listed) {
  if (listed_) liveUnits().insert(this);
}

Database::~Database() {
  if (listed_) liveUnits().remove(this);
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
  // SQLite opens the journals it finds beside the file, and would wait for
  // ever on one that is a pipe.
  if (const QString odd = nonPlainJournal(fi.absoluteFilePath()); !odd.isEmpty()) {
    lastError_ = QStringLiteral("%1 is not a plain file").arg(odd);
    return false;
  }
  key_ = samePathKey(path);
  forgetReplaced(key_);
  // mode=rw: a file that vanished after the check above is not created again.
  const QString uri = uriOf(fi.absoluteFilePath());
  // The journal lies beside the real file, wherever the links to it lie.
  if (!prepareJournal(key_, uri, programSchema().version, &network_, &settleOnWrite_, &lastError_))
    return false;
  return openConnection(uri) && adoptFile();
}

bool Database::openConnection(const QString& uri) {
  if (!QSqlDatabase::contains(name_))
    db_ = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name_);
  db_.setDatabaseName(uri);
  db_.setConnectOptions(
      QStringLiteral("QSQLITE_OPEN_URI;QSQLITE_BUSY_TIMEOUT=%1").arg(kBusyWaitMs));
  if (!db_.open()) {
    lastError_ = db_.lastError().text();
    return false;
  }
  lastError_.clear();
  // A Qt query costs more to make than these few statements take.
  const auto run = [this](const QString& sql) { return readRows(sql, {}, [](const RowView&) {}); };
  // The first statement that reads the file tells a damaged or foreign file apart.
  bool ok = registerCollations(db_) && registerSqlFunctions(db_) &&
            run(QStringLiteral("SELECT count(*) FROM sqlite_master"));
  if (ok && network_) {
    QSqlQuery q(db_);
    ok = checkJournal(q, &lastError_);
  }
  ok = ok && run(QStringLiteral("PRAGMA synchronous=FULL"));
  if (!ok) {
    db_.close();
    return false;
  }
  return true;
}

void Database::setSchema(const Schema& schema) { programSchema() = schema; }

bool Database::adoptFile() {
  newer_ = false;
  keepUntilIdle(knownFile(key_), key_, db_.databaseName());
  const Schema& schema = programSchema();
  if (schema.version <= 0) return true;
  qint64 stored = 0;
  readRows(QStringLiteral("PRAGMA user_version"), {},
           [&](const RowView& r) { stored = r.integer(1); });
  const int version = int(stored);
  if (version > schema.version) {
    // Written by a newer program: what this one would write might break it.
    newer_ = true;
    QSqlQuery(db_).exec(QStringLiteral("PRAGMA query_only=1"));
    KnownFile& kept = knownFile(key_);
    if (!kept.newerTold) {
      kept.newerTold = true;
      if (schema.newerFile) schema.newerFile(path_);
    }
    return true;
  }
  if (version == schema.version || !schema.upgrade) return true;
  if (!knownFile(key_).upgradeTried) {
    knownFile(key_).upgradeTried = true;
    if (schema.upgrading) schema.upgrading(true);
    bool inUse = false;
    const bool upgraded = upgradeAside(schema, &inUse);
    if (schema.upgrading) schema.upgrading(false);
    // The window's events were handled meanwhile: what the program knows of
    // its files is looked up again.
    KnownFile& kept = knownFile(key_);
    // The log the upgrade wrote (as large as its indexes) is folded once the
    // program is idle again, in the keeper's thread: the one held since the
    // open may have been let go of while the window showed the upgrade.
    if (isOpen()) keepUntilIdle(kept, key_, db_.databaseName());
    if (!upgraded) {
      kept.upgradeFailed = true;
      kept.upgradeInUse = inUse;
      kept.upgradeError = lastError_.isEmpty() ? QStringLiteral("the upgrade failed") : lastError_;
      qWarning("%s stays at schema version %d: %s", qPrintable(path_), version,
               qPrintable(kept.upgradeError));
    }
  }
  const KnownFile& kept = knownFile(key_);
  if (!kept.upgradeFailed) {
    lastError_.clear();
    return true;
  }
  // Nobody works in a file that is not of the program's version.
  close();
  lastError_ = QStringLiteral("%1 cannot be brought up to schema version %2: %3")
                   .arg(path_)
                   .arg(schema.version)
                   .arg(kept.upgradeError);
  return false;
}

QString Database::failedUpgrade(const QString& path, bool* inUse) {
  if (inUse) *inUse = false;
  const auto it = knownFiles().constFind(samePathKey(path));
  if (it == knownFiles().constEnd() || !it->upgradeFailed) return {};
  if (inUse) *inUse = it->upgradeInUse;
  return it->upgradeError;
}

void Database::retryUpgrade(const QString& path) {
  const auto it = knownFiles().find(samePathKey(path));
  if (it == knownFiles().end()) return;
  it->upgradeTried = it->upgradeFailed = it->upgradeInUse = false;
  it->upgradeError.clear();
}

void Database::settleBeforeWrite() {
  if (!settleOnWrite_) return;
  settleOnWrite_ = false;
  if (newer_ || !isOpen()) return;
  settleJournal(db_.databaseName());
  // A keeper made before the change holds neither the log nor its index, and
  // has noted no numbers of them: made anew, it holds and notes them as they
  // are now.
  KnownFile& kept = knownFile(key_);
  if (kept.keeper) {
    sqlite3_close_v2(kept.keeper);
    kept.keeper = nullptr;
  }
  keepUntilIdle(kept, key_, db_.databaseName());
}

namespace {
// Waits for another connection's lock as the busy timeout would, and has the
// program told once the wait has lasted a moment.
struct LockWait {
  QElapsedTimer waited;
  std::function<void()> tell;
  bool told = false;
  static int handle(void* self, int tries) {
    auto* wait = static_cast<LockWait*>(self);
    if (tries == 0) wait->waited.start();
    if (!wait->told && wait->waited.elapsed() >= kTellWaitMs) {
      wait->told = true;
      if (wait->tell) wait->tell();
    }
    if (wait->waited.elapsed() >= kBusyWaitMs) return 0;
    QThread::msleep(5);
    return 1;
  }
  static constexpr int kTellWaitMs = 200;
};
}  // namespace

bool Database::upgradeAside(const Schema& schema, bool* inUse) {
  // What the thread needs is copied: the program's schema may be set anew
  // while this thread handles its events.
  const std::function<bool(Database&, int)> upgrade = schema.upgrade;
  const int target = schema.version;
  const QString uri = db_.databaseName();
  const bool network = network_;
  bool upgraded = false;
  QString error;
  int code = 0;
  // Told in the opening thread, which handles its events meanwhile.
  LockWait lockWait;
  if (schema.waiting)
    lockWait.tell = [waiting = schema.waiting, path = path_] {
      if (QCoreApplication* app = QCoreApplication::instance())
        QMetaObject::invokeMethod(
            app, [waiting, path] { waiting(path); }, Qt::QueuedConnection);
    };
  const std::unique_ptr<QThread> worker(QThread::create([&] {
    Database unit(false);
    unit.network_ = network;
    if (!unit.openConnection(uri)) {
      error = unit.lastError_;
      code = unit.lastCode_;
      return;
    }
    if (sqlite3* connection = nativeHandle(unit.db_))
      sqlite3_busy_handler(connection, &LockWait::handle, &lockWait);
    // The commit leaves the log as it is; the keeper folds it at idle. Nor
    // does it wait for the log to reach the disk: a power cut before the fold
    // (which syncs the log first) or another commit loses the upgrade whole,
    // as the log's checksums end at its last synced commit, and the next
    // start makes it again. The rollback journal keeps its syncs.
    QSqlQuery settings(unit.db_);
    if (settings.exec(QStringLiteral("PRAGMA journal_mode")) && settings.next() &&
        isWalMode(settings.value(0).toString())) {
      settings.exec(QStringLiteral("PRAGMA wal_autocheckpoint=0"));
      settings.exec(QStringLiteral("PRAGMA synchronous=NORMAL"));
    }
    settings = QSqlQuery();
    upgraded = unit.transaction([&] {
      // Another copy of the program may have upgraded the file meanwhile.
      const int now = unit.scalar(QStringLiteral("PRAGMA user_version")).toInt();
      if (now >= target) return now == target;
      return upgrade(unit, now) && unit.exec(QStringLiteral("PRAGMA user_version=%1").arg(target));
    });
    error = unit.lastError_;
    code = unit.lastCode_;
  }));
  // The thread that opened the file goes on handling its events (the window
  // that shows the upgrade is painted) but no user input, until the upgrade
  // has ended.
  const QCoreApplication* app = QCoreApplication::instance();
  if (app && QThread::currentThread() == app->thread()) {
    QEventLoop wait;
    QObject::connect(worker.get(), &QThread::finished, &wait, &QEventLoop::quit);
    worker->start();
    wait.exec(QEventLoop::ExcludeUserInputEvents);
  } else {
    worker->start();
  }
  worker->wait();
  lastError_ = error;
  *inUse = (code & 0xff) == SQLITE_BUSY || (code & 0xff) == SQLITE_LOCKED;
  return upgraded;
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
                          QString* error, int* code) {
  const auto failed = [&] {
    *error = q.lastError().text();
    *code = q.lastError().nativeErrorCode().toInt();
    return false;
  };
  if (!q.prepare(sql)) return failed();
  for (int i = 0; i < values.size(); ++i) q.bindValue(i, values.at(i));
  if (!q.exec()) return failed();
  return true;
}

// Whether the first statement of `sql` would change the file, as SQLite tells.
static bool writesTo(sqlite3* connection, const QString& sql) {
  if (!connection) return false;
  sqlite3_stmt* statement = nullptr;
  const QByteArray text = sql.toUtf8();
  const bool writes = sqlite3_prepare_v2(connection, text.constData(), int(text.size()), &statement,
                                         nullptr) == SQLITE_OK &&
                      statement && !sqlite3_stmt_readonly(statement);
  sqlite3_finalize(statement);
  return writes;
}

bool Database::exec(const QString& sql, const QVariantList& values, int* rowsAffected) {
  if (rowsAffected) *rowsAffected = 0;
  if (!isOpen()) {
    lastError_ = QStringLiteral("database not open");
    failedInside_ = depth_ > 0;
    return false;
  }
  if (settleOnWrite_ && depth_ == 0 && writesTo(nativeHandle(db_), sql)) settleBeforeWrite();
  QSqlQuery q(db_);
  if (!prepareAndRun(q, sql, values, &lastError_, &lastCode_)) {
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
  r.ok_ = prepareAndRun(r.q_, sql, values, &r.error_, &lastCode_);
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

QString RowView::text(int position) const {
  int size = 0;
  const char* utf8 = this->utf8(position, &size);
  return utf8 ? QString::fromUtf8(utf8, size) : QString("");
}

qint64 RowView::integer(int position) const {
  auto* st = static_cast<sqlite3_stmt*>(statement_);
  if (sqlite3_column_type(st, position - 1) == SQLITE_TEXT) return storedInteger(text(position));
  return sqlite3_column_int64(st, position - 1);
}

int RowView::columnCount() const {
  return sqlite3_column_count(static_cast<sqlite3_stmt*>(statement_));
}

const char* RowView::utf8(int position, int* size) const {
  auto* st = static_cast<sqlite3_stmt*>(statement_);
  const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(st, position - 1));
  *size = text ? sqlite3_column_bytes(st, position - 1) : 0;
  return text;
}

bool RowView::isReal(int position) const {
  return sqlite3_column_type(static_cast<sqlite3_stmt*>(statement_), position - 1) == SQLITE_FLOAT;
}

double RowView::real(int position) const {
  return sqlite3_column_double(static_cast<sqlite3_stmt*>(statement_), position - 1);
}

QVariant RowView::value(int position) const {
  // The values Qt's driver makes of each kind, so that a row read either way
  // compares and binds alike.
  auto* st = static_cast<sqlite3_stmt*>(statement_);
  const int i = position - 1;
  switch (sqlite3_column_type(st, i)) {
    case SQLITE_BLOB:
      return QByteArray(static_cast<const char*>(sqlite3_column_blob(st, i)),
                        sqlite3_column_bytes(st, i));
    case SQLITE_INTEGER:
      return qint64(sqlite3_column_int64(st, i));
    case SQLITE_FLOAT:
      return sqlite3_column_double(st, i);
    case SQLITE_NULL:
      return QVariant(QMetaType::fromType<QString>());
    default:
      return QString(static_cast<const QChar*>(sqlite3_column_text16(st, i)),
                     sqlite3_column_bytes16(st, i) / qsizetype(sizeof(QChar)));
  }
}

QString RowView::columnName(int position) const {
  return QString(static_cast<const QChar*>(
                     sqlite3_column_name16(static_cast<sqlite3_stmt*>(statement_), position - 1)))
      .remove(QLatin1Char('"'));
}

bool Database::readRows(const QString& sql, const QVariantList& values,
                        const std::function<void(const RowView&)>& row) {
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
  const RowView view(statement);
  while (rc == SQLITE_OK || rc == SQLITE_ROW) {
    rc = sqlite3_step(statement);
    if (rc == SQLITE_ROW) row(view);
  }
  const bool ok = rc == SQLITE_DONE;
  if (!ok) {
    lastError_ = QString::fromUtf8(sqlite3_errmsg(connection));
    lastCode_ = sqlite3_extended_errcode(connection);
  }
  sqlite3_finalize(statement);
  return ok;
}

bool Database::readIntegers(const QString& sql, const QVariantList& values,
                            std::vector<qint64>* out) {
  return readRows(sql, values, [out](const RowView& r) { out->push_back(r.integer(1)); });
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
  settleBeforeWrite();
  QSqlQuery q(db_);
  if (!q.exec(QStringLiteral("BEGIN IMMEDIATE"))) {
    lastError_ = q.lastError().text();
    lastCode_ = q.lastError().nativeErrorCode().toInt();
    return false;
  }
  depth_ = 1;
  failedInside_ = false;
  bool ok = work();
  depth_ = 0;
  if (ok && !failedInside_ && q.exec(QStringLiteral("COMMIT"))) return true;
  if (ok && lastError_.isEmpty()) lastError_ = q.lastError().text();
  if (ok && q.lastError().isValid()) lastCode_ = q.lastError().nativeErrorCode().toInt();
  QSqlQuery(db_).exec(QStringLiteral("ROLLBACK"));
  failedInside_ = false;
  return false;
}

std::future<bool> Database::readAside(std::function<bool(Database& reader)> read) {
  const bool wal = isWalMode(scalar(QStringLiteral("PRAGMA journal_mode")).toString());
  if (!wal || !isOpen()) {
    std::promise<bool> here;
    here.set_value(isOpen() && read(*this));
    return here.get_future();
  }
  return std::async(
      std::launch::async, [uri = db_.databaseName(), network = network_, read = std::move(read)] {
        Database reader(false);
        reader.network_ = network;
        if (!reader.openConnection(uri) || !reader.exec(QStringLiteral("PRAGMA query_only=1")) ||
            !reader.exec(QStringLiteral("BEGIN")))
          return false;
        const bool ok = read(reader);
        reader.exec(QStringLiteral("COMMIT"));
        return ok;
      });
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

void Database::waitForIdleWork() { finishLettingGo(); }

bool Database::isDatabaseFile(const QString& path, const QStringList& files) {
  // A link that leads nowhere yet is told by where it leads: a write through
  // it would make that file.
  QFileInfo fi(path);
  for (int links = 0; links < 40 && fi.isSymLink() && !fi.exists(); ++links)
    fi = QFileInfo(fi.symLinkTarget());
  QStringList names = knownFiles().keys();
  for (const QString& file : files) names << samePathKey(file);
  return !databaseFileNamed(fi.filePath(), names).isEmpty();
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
  keepUntilIdle(knownFile(db_.key_), db_.key_, db_.handle().databaseName());
}
}  // namespace wb
