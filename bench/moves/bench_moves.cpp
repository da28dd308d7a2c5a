// Moving a patient with many large records, and copying a large database.
//   (a) MovePatientRows 在院 -> 待结 and back, 50 records of 1 MB each   < 200 ms a move
//   (b) wb::copyDatabase of a 500 MB main database                     < 10 s
// Usage: bench_moves [move runs] [copy runs]. Prints the figures; always exits 0.
// Disk use peaks near 1.1 GB (the 500 MB file, its copy, and the copy's
// temporary during the replace); every file is removed before the end.
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <random>

#include "platform/db/backup.h"
#include "platform/db/database.h"
#include "schema/schema.h"
#include "startup/app_state.h"
#include "startup/patient_moves.h"
#include "tests/support/test_program.h"

namespace {

const QString kDepartment = QStringLiteral("内科");
const QString kDoctor = QStringLiteral("王医生");
// A decimal megabyte, which matches the / 1e6 used when printing file sizes.
constexpr int kMegabyte = 1000 * 1000;

struct Stats {
  double median = 0, max = 0, min = 0;
};

// Takes the samples by value and sorts the copy. The median is the element at size/2; for 10 runs
// that is the sixth smallest. The list must hold at least one sample.
Stats stats(QVector<double> v) {
  std::sort(v.begin(), v.end());
  return {v.at(v.size() / 2), v.last(), v.first()};
}

// The median decides the verdict and the max refines it. With a target of 200, a median of 150 and
// a max of 220, the line reads "met (median; max over)".
void report(const char* what, const QVector<double>& v, double target, const char* unit) {
  const Stats s = stats(v);
  std::printf(
      "%-52s median %8.1f %s  max %8.1f %s  min %8.1f %s  (%d runs)  target < %.0f %s  %s\n", what,
      s.median, unit, s.max, unit, s.min, unit, static_cast<int>(v.size()), target, unit,
      s.median >= target ? "MISSED"
      : s.max < target   ? "met"
                         : "met (median; max over)");
}

double msSince(const QElapsedTimer& t) { return t.nsecsElapsed() / 1e6; }

// A document of incompressible bytes; `tag` makes each copy distinct.
QByteArray document(int bytes, quint64 tag) {
  // The random base is kept between calls and rebuilt only when a different size is asked for.
  // benchMove switches once, from 1 MB to 8192 bytes, and benchCopy switches back to 1 MB.
  static QByteArray base;
  if (base.size() != bytes) {
    // A fixed seed gives the same bytes in every run of the program.
    std::mt19937_64 rng(20130305);
    base.resize(bytes);
    // Fills 8 bytes per step. Both sizes used here (1,000,000 and 8192) are multiples of 8, so
    // every byte is written.
    for (int i = 0; i + 8 <= bytes; i += 8) {
      const quint64 r = rng();
      memcpy(base.data() + i, &r, 8);
    }
  }
  // Copies the shared base, then writes `tag` over the first 8 bytes. Calling data() detaches the
  // copy, so the cached base is unchanged and each record differs from the others.
  QByteArray d = base;
  memcpy(d.data(), &tag, sizeof tag);
  return d;
}

// Inserts a patient row whose clinical fields are fixed; only the id, name, number, department and
// doctor are bound. The table name is spliced in with arg() because SQL cannot bind table names.
// The result is returned so a caller inside a transaction can stop.
bool insertPatient(wb::Database& db, const QString& table, qint64 id, const QString& name,
                   const QString& no) {
  return db.exec(
      QStringLiteral(
          "INSERT INTO %1 (编号,姓名,姓名检索,性别,年龄,住院号,诊断,入院日期,日期部分,月部分,床号,"
          "科室,主管医生) VALUES (?,?,?,'男','56岁',?,'冠状动脉粥样硬化性心脏病',"
          "'2013年2月1日8时30分','2013-02-01 08:30:00','2月','12',?,?)")
          .arg(table),
      {id, name, QStringLiteral("X"), no, kDepartment, kDoctor});
}

// The 病历次数 column gets key + title, and 顺序 gets `order`. The same title string fills both 病历 and
// 标题.
bool insertRecord(wb::Database& db, const QString& table, qint64 id, const QString& key, int order,
                  const QByteArray& data) {
  const QString title = QStringLiteral("病程记录%1").arg(order);
  return db.exec(
      QStringLiteral(
          "INSERT INTO %1 (编号,检索,病历,顺序,病历次数,标题,数据) VALUES (?,?,?,?,?,?,?)")
          .arg(table),
      {id, key, title, order, key + title, title, data});
}

// (a) One patient with 50 documents of 1 MB among 2,000 others with small ones.
void benchMove(int runs) {
  wbtest::TestProgram program;
  program.addDepartment(kDepartment, QStringLiteral("√"));
  program.addUser(kDoctor, QStringLiteral("1"), kDepartment,
                  {true, true, true, true, true, true, true, true});
  // The current user and department are set to the doctor and department added above before any
  // move runs.
  app().currentUserName = kDoctor;
  app().currentDepartment = kDepartment;
  wb::Database& db = program.mainDb();
  const MovingPatient patient{1, QStringLiteral("张小明"), QStringLiteral("2013000001")};
  QElapsedTimer setup;
  setup.start();
  qint64 recordId = 0;
  // All setup rows are written in one transaction. A false from the lambda, whether from a failed
  // insert or a failed counter update, leads to the qFatal below.
  const bool ok = db.transaction([&] {
    if (!insertPatient(db, QStringLiteral("在院病人"), patient.id, patient.name,
                       patient.inpatientNo))
      return false;
    for (int r = 0; r < 50; ++r) {
      ++recordId;
      if (!insertRecord(db, QStringLiteral("在院病历"), recordId, patient.key(), r,
                        document(kMegabyte, recordId)))
        return false;
    }
    // Patients 2–2001 are split by parity: the 1000 odd ids go to 在院病人 and the 1000 even ids to
    // 待结病人. Each has 3 records of 8192 bytes, so record ids end at 50 + 2000 × 3 = 6050.
    for (int i = 2; i <= 2001; ++i) {
      const QString name = QStringLiteral("病人%1").arg(i), no = QString::number(2013000000 + i);
      if (!insertPatient(db, i % 2 ? QStringLiteral("在院病人") : QStringLiteral("待结病人"), i,
                         name, no))
        return false;
      for (int r = 0; r < 3; ++r) {
        ++recordId;
        if (!insertRecord(db, i % 2 ? QStringLiteral("在院病历") : QStringLiteral("待结病历"),
                          recordId, name + no, r, document(8192, recordId)))
          return false;
      }
    }
    // Sets the 编号序列 counters to the last ids written: 2001 for patients and recordId (6050) for
    // records.
    return db.exec(QStringLiteral("UPDATE 编号序列 SET 当前=2001 WHERE 名称='病人'")) &&
           db.exec(QStringLiteral("UPDATE 编号序列 SET 当前=? WHERE 名称='病历'"), {recordId});
  });
  if (!ok) qFatal("cannot fill the database: %s", qPrintable(db.lastError()));
  std::printf(
      "setup (a): 1 patient with 50 x 1 MB records among 2,000 with 3 x 8 KB, %.1f s, file %.0f "
      "MB\n",
      setup.elapsed() / 1000.0, QFileInfo(program.mainPath()).size() / 1e6);

  QVector<double> toPending, toWard;
  // After each move, counts the patient's records in the given table. If all 50 are not there the
  // bench stops, so a partial move never produces a figure.
  auto checkWhere = [&](const QString& records) {
    const int n = db.scalar(QStringLiteral("SELECT count(*) FROM %1 WHERE 检索=?").arg(records),
                            {patient.key()})
                      .toInt();
    if (n != 50) qFatal("%d of the 50 records are in %s", n, qPrintable(records));
  };
  // Each run moves the patient there and back, so every run starts from 在院 with the same rows.
  for (int i = 0; i < runs; ++i) {
    QElapsedTimer t;
    t.start();
    if (!MovePatientRows(db, PatientStatus::InHospital, PatientStatus::AwaitingSettlement, patient,
                         nullptr, kDepartment))
      qFatal("move to 待结 failed: %s", qPrintable(db.lastError()));
    toPending << msSince(t);
    checkWhere(QStringLiteral("待结病历"));
    t.restart();
    if (!MovePatientRows(db, PatientStatus::AwaitingSettlement, PatientStatus::InHospital, patient,
                         nullptr, kDepartment))
      qFatal("move to 在院 failed: %s", qPrintable(db.lastError()));
    toWard << msSince(t);
    checkWhere(QStringLiteral("在院病历"));
  }
  std::printf("\n");
  report("(a) MovePatientRows 在院 -> 待结 (50 x 1 MB)", toPending, 200, "ms");
  report("(a) MovePatientRows 待结 -> 在院 (50 x 1 MB)", toWard, 200, "ms");
  // Pools both directions; with 10 runs this gives 20 samples.
  QVector<double> both = toPending;
  both << toWard;
  report("(a) either direction", both, 200, "ms");

  // Where the time goes: the same moves on this connection with SQLite
  // settings the product does not use, each restored afterwards. Debian's
  // SQLite zeroes every freed page (secure_delete), and the commit's WAL
  // auto-checkpoint copies everything written back into the main file.
  const QVariant secureDelete = db.scalar(QStringLiteral("PRAGMA secure_delete"));
  // The current settings are read first so that each what-if can put them back afterwards.
  const QVariant autoCheckpoint = db.scalar(QStringLiteral("PRAGMA wal_autocheckpoint"));
  std::printf("    this connection: secure_delete=%s, wal_autocheckpoint=%s pages, page_size=%s\n",
              qPrintable(secureDelete.toString()), qPrintable(autoCheckpoint.toString()),
              qPrintable(db.scalar(QStringLiteral("PRAGMA page_size")).toString()));
  auto whatIf = [&](const char* label, const QStringList& pragmas, bool checkpointAfter) {
    for (const QString& p : pragmas) db.scalar(p);
    QVector<double> moves, checkpoints;
    for (int i = 0; i < runs; ++i) {
      for (const auto& [from, to] :
           {std::pair{PatientStatus::InHospital, PatientStatus::AwaitingSettlement},
            std::pair{PatientStatus::AwaitingSettlement, PatientStatus::InHospital}}) {
        QElapsedTimer t;
        t.start();
        if (!MovePatientRows(db, from, to, patient, nullptr, kDepartment)) qFatal("move failed");
        moves << msSince(t);
        if (checkpointAfter) {
          t.restart();
          db.scalar(QStringLiteral("PRAGMA wal_checkpoint(PASSIVE)"));
          checkpoints << msSince(t);
        }
      }
    }
    const Stats s = stats(moves);
    std::printf("    what-if %-44s median %6.1f ms  max %6.1f ms", label, s.median, s.max);
    if (checkpointAfter)
      std::printf("  (+ checkpoint later: median %.1f ms)", stats(checkpoints).median);
    std::printf("\n");
    // Restores the settings from the integer form of the values read before the experiments.
    db.scalar(QStringLiteral("PRAGMA secure_delete=%1").arg(secureDelete.toInt()));
    db.scalar(QStringLiteral("PRAGMA wal_autocheckpoint=%1").arg(autoCheckpoint.toInt()));
  };
  whatIf("secure_delete=FAST during the move", {QStringLiteral("PRAGMA secure_delete=FAST")},
         false);
  whatIf("checkpoint off the click", {QStringLiteral("PRAGMA wal_autocheckpoint=0")}, true);
  whatIf(
      "both",
      {QStringLiteral("PRAGMA secure_delete=FAST"), QStringLiteral("PRAGMA wal_autocheckpoint=0")},
      true);
  std::printf("\n");
}

// (b) A 500 MB main database: the schema's own file, grown by 1 MB documents.
void benchCopy(int runs) {
  // QTemporaryDir removes its folder when destroyed. The explicit removals below also run before
  // the report is printed.
  QTemporaryDir dir;
  if (!dir.isValid()) qFatal("no temporary folder");
  const QString source = dir.filePath(QStringLiteral("dzbl.mdb"));
  const QString target = dir.filePath(QStringLiteral("backup.mdb"));
  QString error;
  if (!wb::schema::createMainDatabase(source, &error))
    qFatal("cannot make the database: %s", qPrintable(error));
  QElapsedTimer setup;
  setup.start();
  {
    // This connection is closed at the end of the block, so no connection from this bench holds
    // the file open during the copies.
    wb::Database db;
    if (!db.open(source)) qFatal("cannot open the database: %s", qPrintable(db.lastError()));
    // Batches of 25 MB keep the write-ahead log small while the file grows.
    constexpr int kDocuments = 500, kBatch = 25, kPatients = 100;
    qint64 recordId = 0;
    for (int b = 0; b < kDocuments / kBatch; ++b) {
      const bool ok = db.transaction([&] {
        for (int i = 0; i < kBatch; ++i) {
          // Patients cycle through 1–100. For example, recordId 0 gives patient 1, which is
          // inserted. recordId 100 gives patient 1 again, which is not inserted; its record gets
          // id 101.
          const int p = static_cast<int>(recordId % kPatients) + 1;
          const QString name = QStringLiteral("病人%1").arg(p),
                        no = QString::number(2013000000 + p);
          if (recordId < kPatients && !insertPatient(db, QStringLiteral("出院病人"), p, name, no))
            return false;
          ++recordId;
          if (!insertRecord(db, QStringLiteral("出院病历"), recordId, name + no,
                            static_cast<int>(recordId), document(kMegabyte, recordId)))
            return false;
        }
        return true;
      });
      if (!ok) qFatal("cannot grow the database: %s", qPrintable(db.lastError()));
    }
    db.close();
  }
  // The size is taken after the connection is closed, so it is the size the copies see.
  const double sourceMb = QFileInfo(source).size() / 1e6;
  std::printf(
      "setup (b): database of %.0f MB (500 x 1 MB documents in 出院病历) written in %.1f s\n",
      sourceMb, setup.elapsed() / 1000.0);

  QVector<double> copies;
  for (int i = 0; i < runs; ++i) {
    // The first run replaces nothing; later runs replace the previous copy, as a repeated backup
    // does.
    QElapsedTimer t;
    t.start();
    if (!wb::copyDatabase(source, target, {}, &error)) qFatal("copy failed: %s", qPrintable(error));
    copies << t.nsecsElapsed() / 1e9;
    // Integer arithmetic on the file sizes: a 500 MB source requires a copy of at least 450 MB, or
    // the bench stops.
    if (QFileInfo(target).size() < QFileInfo(source).size() * 9 / 10)
      qFatal("the copy is too small");
  }
  // Once more with the source out of the page cache, as after a reboot (the
  // file's clean pages are dropped; the disk below may still cache them).
  double cold = -1;
  {
    // fsync writes back dirty pages first, so that POSIX_FADV_DONTNEED can drop them. A length of
    // 0 means the whole file. If any step fails, `cold` stays -1 and is not printed.
    const int fd = ::open(QFile::encodeName(source).constData(), O_RDONLY);
    if (fd >= 0 && ::fsync(fd) == 0 && ::posix_fadvise(fd, 0, 0, POSIX_FADV_DONTNEED) == 0) {
      QElapsedTimer t;
      t.start();
      if (!wb::copyDatabase(source, target, {}, &error))
        qFatal("copy failed: %s", qPrintable(error));
      cold = t.nsecsElapsed() / 1e9;
    }
    if (fd >= 0) ::close(fd);
  }
  // Lists every file in the folder, hidden ones included, before removal. This shows what the
  // copies left beside the source and target.
  QStringList leftovers;
  for (const QFileInfo& f : QDir(dir.path()).entryInfoList(QDir::Files | QDir::Hidden))
    leftovers << QStringLiteral("%1 (%2 bytes)").arg(f.fileName()).arg(f.size());
  QFile::remove(target);
  QFile::remove(source);
  dir.remove();
  report("(b) wb::copyDatabase of the 500 MB database", copies, 10, "s ");
  const Stats s = stats(copies);
  // Source megabytes divided by the median in seconds. For example, 500 MB in 2.5 s prints 200
  // MB/s.
  std::printf("    throughput at the median: %.0f MB/s\n", sourceMb / s.median);
  if (cold >= 0) std::printf("    source dropped from the page cache first: %.1f s\n", cold);
  std::printf("    files beside them afterwards: %s (all removed)\n",
              qPrintable(leftovers.join(QStringLiteral(", "))));
}

}  // namespace

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication application(argc, argv);
  // At least 3 move runs (default 10) and at least 1 copy run (default 3). Arguments that are not
  // numbers read as 0 and are raised to these minimums.
  const int moveRuns = argc > 1 ? std::max(3, atoi(argv[1])) : 10;
  const int copyRuns = argc > 2 ? std::max(1, atoi(argv[2])) : 3;
  benchMove(moveRuns);
  benchCopy(copyRuns);
  return 0;
}
