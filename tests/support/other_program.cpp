#include "tests/support/other_program.h"

#include <QCoreApplication>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTextStream>

namespace wbtest {

namespace {

const char* const kArgument = "--other-program";
const QString kConnection = QStringLiteral("other-program");

bool exec(const QString& sql, const QVariantList& values = {}, QString* first = nullptr) {
  QSqlQuery q(QSqlDatabase::database(kConnection, false));
  if (!q.prepare(sql)) return false;
  for (const QVariant& v : values) q.addBindValue(v);
  if (!q.exec()) return false;
  if (first) *first = q.next() ? q.value(0).toString() : QString();
  return true;
}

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
  return exec(ok ? QStringLiteral("COMMIT") : QStringLiteral("ROLLBACK")) && ok;
}

void closeConnection() {
  if (!QSqlDatabase::contains(kConnection)) return;
  QSqlDatabase::database(kConnection, false).close();
  QSqlDatabase::removeDatabase(kConnection);
}

}  // namespace

OtherProgram::OtherProgram(const QString& path) {
  process_.start(QCoreApplication::applicationFilePath(), {QString::fromLatin1(kArgument), path});
  process_.waitForStarted();
}

OtherProgram::~OtherProgram() {
  if (process_.state() == QProcess::NotRunning) return;
  process_.closeWriteChannel();
  if (!process_.waitForFinished()) process_.kill();
  process_.waitForFinished();
}

bool OtherProgram::started() const { return process_.state() == QProcess::Running; }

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
  if (argc != 3 || qstrcmp(argv[1], kArgument) != 0) return -1;
  QCoreApplication app(argc, argv);
  const QString path = QString::fromLocal8Bit(argv[2]);
  QTextStream in(stdin), out(stdout);
  for (QString line; in.readLineInto(&line);) {
    bool ok = true;
    if (line.startsWith(QLatin1String("open"))) {
      closeConnection();
      QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), kConnection);
      db.setDatabaseName(path);
      ok = db.open() && exec(line == QLatin1String("open rollback")
                                 ? QStringLiteral("PRAGMA journal_mode=DELETE")
                                 : QStringLiteral("PRAGMA journal_mode=WAL"));
    } else if (line == QLatin1String("begin")) {
      ok = exec(QStringLiteral("BEGIN")) && exec(QStringLiteral("SELECT count(*) FROM 科室"));
    } else if (line == QLatin1String("commit")) {
      ok = exec(QStringLiteral("COMMIT"));
    } else if (line == QLatin1String("fold")) {
      QString result;
      // Its first column is 1 when the fold could not finish.
      ok = exec(QStringLiteral("PRAGMA wal_checkpoint(TRUNCATE)"), {}, &result) &&
           result == QLatin1String("0");
    } else if (line.startsWith(QLatin1String("write "))) {
      ok = exec(QStringLiteral("INSERT INTO 科室 (科室) VALUES (?)"), {line.mid(6)});
    } else if (line.startsWith(QLatin1String("move "))) {
      // "move 编号 FROM TO": the patient row and its records, as a move by
      // another copy of the program writes them.
      const QStringList w = line.split(QLatin1Char(' '));
      ok = w.size() == 4 && movePatient(w[1].toLongLong(), w[2], w[3]);
    } else if (line.startsWith(QLatin1String("exec "))) {
      ok = exec(QStringLiteral("BEGIN IMMEDIATE"));
      for (const QString& sql : line.mid(5).split(QLatin1Char(';'), Qt::SkipEmptyParts))
        ok = ok && exec(sql);
      ok = ok && exec(QStringLiteral("COMMIT"));
      if (!ok) exec(QStringLiteral("ROLLBACK"));
    } else if (line == QLatin1String("close")) {
      closeConnection();
    } else {
      ok = false;
    }
    out << (ok ? "ok" : "failed") << Qt::endl;
  }
  closeConnection();
  return 0;
}

}  // namespace wbtest
