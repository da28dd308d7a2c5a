/*
 * Runs a second copy of the test executable as a separate process that works on one SQLite file by
 * line commands read from its standard input, answering each with a line "ok" or "failed". On the
 * test's side, OtherProgram starts that process with the executable's own path, the argument and
 * the file path, and tell() sends one command and waits for its answer. runAsOtherProgram, which
 * main tries first, takes over only in that process and loops until its input closes. One named
 * connection lasts across commands ("open" makes it, "close" drops it), while "read", "has", "is"
 * and "sound" each make a fresh connection of their own.
 */
#include "tests/support/other_program.h"

#include <QCoreApplication>
#include <QFile>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTextStream>

#include <fcntl.h>

namespace wbtest {

namespace {

const char* const kArgument = "--other-program";
const QString kConnection = QStringLiteral("other-program");

// Works on the lasting connection without opening it, so before any "open" the prepare fails and
// false comes back. `changed` gets the rows affected; `first` gets the first column of the first
// row, or an empty string when there is none.
bool exec(const QString& sql, const QVariantList& values = {}, QString* first = nullptr,
          int* changed = nullptr) {
  QSqlQuery q(QSqlDatabase::database(kConnection, false));
  if (!q.prepare(sql)) return false;
  for (const QVariant& v : values) q.addBindValue(v);
  if (!q.exec()) return false;
  if (changed) *changed = q.numRowsAffected();
  if (first) *first = q.next() ? q.value(0).toString() : QString();
  return true;
}

// Doubles each double quote and wraps the whole name in them, so a name from a command line stays
// a single SQL identifier: a"b becomes "a""b".
QString quoted(const QString& name) {
  return QLatin1Char('"') + QString(name).replace(QLatin1Char('"'), QStringLiteral("\"\"")) +
         QLatin1Char('"');
}

// The state names are table prefixes, so moving from 在院 to 出院 copies 在院病人 into 出院病人. BEGIN
// IMMEDIATE takes the write lock before the reads. An unknown id gives an empty key, which rolls
// back.
bool movePatient(qint64 id, const QString& from, const QString& to) {
  const QStringList states{QStringLiteral("在院"), QStringLiteral("待结"), QStringLiteral("出院")};
  if (!states.contains(from) || !states.contains(to) || from == to) return false;
  QString key;
  if (!exec(QStringLiteral("BEGIN IMMEDIATE")) ||
      !exec(QStringLiteral("SELECT 姓名 || 住院号 FROM %1病人 WHERE 编号=?").arg(from), {id},
            &key) ||
      key.isEmpty()) {
    exec(QStringLiteral("ROLLBACK"));
    return false;
  }
  const bool ok =
      exec(QStringLiteral("INSERT INTO %1病人 SELECT * FROM %2病人 WHERE 编号=?").arg(to, from),
           {id}) &&
      exec(QStringLiteral("INSERT INTO %1病历 SELECT * FROM %2病历 WHERE 检索=?").arg(to, from),
           {key}) &&
      exec(QStringLiteral("DELETE FROM %1病人 WHERE 编号=?").arg(from), {id}) &&
      exec(QStringLiteral("DELETE FROM %1病历 WHERE 检索=?").arg(from), {key});
  // A failed step still makes this false, even when the ROLLBACK itself succeeds.
  return exec(ok ? QStringLiteral("COMMIT") : QStringLiteral("ROLLBACK")) && ok;
}

// The handle from database() is a temporary, gone before removeDatabase runs.
void closeConnection() {
  if (!QSqlDatabase::contains(kConnection)) return;
  QSqlDatabase::database(kConnection, false).close();
  QSqlDatabase::removeDatabase(kConnection);
}

// Whether another process holds a lock on `length` bytes of `file` from
// `start` that a write lock would meet. The file stays open for good: this
// process may hold SQLite's locks on it, which closing any descriptor of the
// file would drop.
bool lockedByAnother(const QString& file, off_t start, off_t length) {
  const int fd = ::open(QFile::encodeName(file).constData(), O_RDWR | O_CLOEXEC);
  // A file that cannot be opened counts as not locked.
  if (fd < 0) return false;
  struct flock lock {};
  lock.l_type = F_WRLCK;
  lock.l_whence = SEEK_SET;
  lock.l_start = start;
  lock.l_len = length;
  // F_GETLK sets l_type to F_UNLCK when nothing would block the lock. Locks this process holds
  // never count, so only another process can make this true.
  return ::fcntl(fd, F_GETLK, &lock) == 0 && lock.l_type != F_UNLCK;
}

// One look at the file as a plain program would make it (a shell reading a
// row): a connection of its own, whatever journal the file is in, closed again.
bool lookOnce(const QString& path, const QString& sql, QString* first,
              const QVariantList& values = {}) {
  // A name apart from kConnection, so the lasting connection stays open during the look.
  const QString name = QStringLiteral("other-program-look");
  bool ok = false;
  {
    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
    db.setDatabaseName(path);
    if (db.open()) {
      QSqlQuery q(db);
      ok = q.prepare(sql);
      for (const QVariant& v : values) q.addBindValue(v);
      // A statement that yields no row counts as a failure.
      ok = ok && q.exec() && q.next();
      if (ok) *first = q.value(0).toString();
    }
    db.close();
  }
  QSqlDatabase::removeDatabase(name);
  return ok;
}

}  // namespace

// The child sees the argument and the path, so its runAsOtherProgram serves commands instead of
// running the tests.
OtherProgram::OtherProgram(const QString& path) {
  process_.start(QCoreApplication::applicationFilePath(), {QString::fromLatin1(kArgument), path});
  process_.waitForStarted();
}

// Closing the input ends the child's read loop, which closes its connection and returns 0. The
// kill comes only when that wait gives up.
OtherProgram::~OtherProgram() {
  if (process_.state() == QProcess::NotRunning) return;
  process_.closeWriteChannel();
  if (!process_.waitForFinished()) process_.kill();
  process_.waitForFinished();
}

bool OtherProgram::started() const { return process_.state() == QProcess::Running; }

// Waits for a whole answer line, giving up after 10 seconds without any new data; true only for
// "ok".
bool OtherProgram::tell(const QString& line) {
  process_.write((line + QLatin1Char('\n')).toUtf8());
  while (!process_.canReadLine())
    if (!process_.waitForReadyRead(10000)) return false;
  return process_.readLine().trimmed() == "ok";
}

void OtherProgram::kill() {
  process_.kill();
  process_.waitForFinished();
}

int runAsOtherProgram(int argc, char** argv) {
  // -1 tells main this is not the other program's process, so it goes on with the next mode.
  if (argc != 3 || qstrcmp(argv[1], kArgument) != 0) return -1;
  QCoreApplication app(argc, argv);
  const QString path = QString::fromLocal8Bit(argv[2]);
  QTextStream in(stdin), out(stdout);
  for (QString line; in.readLineInto(&line);) {
    bool ok = true;
    // Any line starting with "open" reopens the file. Only the exact "open rollback" picks the
    // rollback journal; every other such line picks WAL.
    if (line.startsWith(QLatin1String("open"))) {
      closeConnection();
      QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), kConnection);
      db.setDatabaseName(path);
      ok = db.open() && exec(line == QLatin1String("open rollback")
                                 ? QStringLiteral("PRAGMA journal_mode=DELETE")
                                 : QStringLiteral("PRAGMA journal_mode=WAL"));
    } else if (line == QLatin1String("begin")) {
      // BEGIN alone locks nothing; the read makes the transaction hold the file from here on.
      ok = exec(QStringLiteral("BEGIN")) && exec(QStringLiteral("SELECT count(*) FROM 科室"));
    } else if (line == QLatin1String("hold")) {
      // Keeps the file locked for itself until "commit": no other program
      // reads it. A table both files have, so that either can be held.
      ok = exec(QStringLiteral("PRAGMA locking_mode=EXCLUSIVE")) &&
           exec(QStringLiteral("BEGIN EXCLUSIVE")) &&
           exec(QStringLiteral("UPDATE sqlite_sequence SET seq=seq WHERE 0"));
    } else if (line == QLatin1String("commit")) {
      ok = exec(QStringLiteral("COMMIT"));
    } else if (line == QLatin1String("fold")) {
      QString result;
      // Its first column is 1 when the fold could not finish.
      ok = exec(QStringLiteral("PRAGMA wal_checkpoint(TRUNCATE)"), {}, &result) &&
           result == QLatin1String("0");
    } else if (line.startsWith(QLatin1String("write "))) {
      // mid(6) skips "write " and stores the rest as the department name.
      ok = exec(QStringLiteral("INSERT INTO 科室 (科室) VALUES (?)"), {line.mid(6)});
    } else if (line == QLatin1String("read")) {
      QString count;
      ok = lookOnce(path, QStringLiteral("SELECT count(*) FROM 科室"), &count);
    } else if (line.startsWith(QLatin1String("has "))) {
      QString found;
      ok = lookOnce(path, QStringLiteral("SELECT count(*) FROM 科室 WHERE 科室=?"), &found,
                    {line.mid(4)}) &&
           found == QLatin1String("1");
    } else if (line.startsWith(QLatin1String("is "))) {
      // "is VALUE SQL": the test's own statement gives VALUE first.
      const QString expected = line.section(QLatin1Char(' '), 1, 1);
      QString first;
      // Section 2 onward keeps the rest of the line, spaces included, so the SQL may hold spaces
      // but VALUE may not.
      ok = lookOnce(path, line.section(QLatin1Char(' '), 2), &first) && first == expected;
    } else if (line == QLatin1String("sound")) {
      QString result;
      ok = lookOnce(path, QStringLiteral("PRAGMA integrity_check"), &result) &&
           result == QLatin1String("ok");
    } else if (line == QLatin1String("locked")) {
      // SQLite's lock bytes of the database file: pending, reserved and shared.
      ok = lockedByAnother(path, 0x40000000, 512);
    } else if (line == QLatin1String("locked shm")) {
      // The byte of the index that every connection using the log holds.
      ok = lockedByAnother(path + QStringLiteral("-shm"), 128, 1);
    } else if (line.startsWith(QLatin1String("document ")) ||
               line.startsWith(QLatin1String("text "))) {
      // "document TABLE COLUMN ID FILE" or "text …": exactly five words, so no field may hold a
      // space. text stores the file as a UTF-8 string, document as raw bytes, and it succeeds only
      // when exactly one row changed.
      const QStringList a = line.split(QLatin1Char(' '));
      QFile file(a.value(4));
      ok = a.size() == 5 && file.open(QIODevice::ReadOnly);
      if (ok) {
        const QByteArray bytes = file.readAll();
        const QVariant value =
            a.at(0) == QLatin1String("text") ? QVariant(QString::fromUtf8(bytes)) : QVariant(bytes);
        int changed = 0;
        ok = exec(QStringLiteral("UPDATE %1 SET %2=? WHERE 编号=?")
                      .arg(quoted(a.at(1)), quoted(a.at(2))),
                  {value, a.at(3).toLongLong()}, nullptr, &changed) &&
             changed == 1;
      }
    } else if (line.startsWith(QLatin1String("log\t"))) {
      const QStringList f = line.split(QLatin1Char('\t'));
      // A null string stands in for CZDX and BBZY when the line has 7 fields; the second field
      // fills both ZYH and ZYID.
      const QVariant none{QMetaType(QMetaType::QString)};
      ok = (f.size() == 7 || f.size() == 9) &&
           exec(QStringLiteral("INSERT INTO 操作日志 (CZSJ,ZYH,ZYID,HZXM,CZSX,CZRY,CZNR,CZDX,BBZY) "
                               "VALUES (?,?,?,?,?,?,?,?,?)"),
                {f.at(1), f.at(2), f.at(2), f.at(3), f.at(4), f.at(5), f.at(6),
                 f.size() == 9 ? QVariant(f.at(7)) : none,
                 f.size() == 9 ? QVariant(f.at(8)) : none});
    } else if (line.startsWith(QLatin1String("move "))) {
      // "move 编号 FROM TO": the patient row and its records, as a move by
      // another copy of the program writes them.
      const QStringList w = line.split(QLatin1Char(' '));
      ok = w.size() == 4 && movePatient(w[1].toLongLong(), w[2], w[3]);
    } else if (line.startsWith(QLatin1String("exec "))) {
      // All statements of the line run in one write transaction, so a failure in any of them
      // undoes all of them.
      ok = exec(QStringLiteral("BEGIN IMMEDIATE"));
      for (const QString& sql : line.mid(5).split(QLatin1Char(';'), Qt::SkipEmptyParts))
        ok = ok && exec(sql);
      ok = ok && exec(QStringLiteral("COMMIT"));
      if (!ok) exec(QStringLiteral("ROLLBACK"));
    } else if (line == QLatin1String("close")) {
      closeConnection();
    } else {
      // An unknown command is answered "failed", and the loop goes on.
      ok = false;
    }
    // endl flushes, so the waiting tell() sees each answer at once, one per command in order.
    out << (ok ? "ok" : "failed") << Qt::endl;
  }
  // Input has ended, so the lasting connection is dropped before the process returns 0.
  closeConnection();
  return 0;
}

}  // namespace wbtest
