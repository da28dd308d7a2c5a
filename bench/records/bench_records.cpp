// Speed of the record view on a large record, in the real main window (offscreen),
// each action from its start until the window's thread is idle again (see
// bench/fixture/timing.h):
//   (a) record tab change -> a 1 MB record shown (its first page painted: noted)
//                                                                      target < 100 ms
//   (b) SaveCurrentRecord of that record, its confirm answered          target < 100 ms
//   (c) OnAddMenuItemSelected on a starter template, with the fill     target < 200 ms
// (c) is timed three ways: from the general information (the editor holds a small
// record), and with the 1 MB record on show for 成人住院病历 and 出院记录; the add
// keeps the shown document for its rollback and drops its parts, so what is on
// show counts. The databases live in $TMPDIR: on a busy disk the commits' syncs
// set the max of (b) and (c); TMPDIR=/dev/shm takes the disk out.
// Usage: QT_QPA_PLATFORM=offscreen bench_records [runs]. Prints median and max
// of each figure against its target; always exits 0 (the figures are the result).
#include <QApplication>
#include <QElapsedTimer>
#include <QKeyEvent>
#include <QRadioButton>
#include <QTabBar>
#include <QTextCursor>
#include <QTextEdit>
#include <QTreeWidget>

#include <algorithm>
#include <cstdio>

#include "bench/fixture/timing.h"
#include "bench/fixture/ward_fixture.h"
#include "platform/document/document.h"
#include "records/record_add.h"
#include "records/record_view.h"
#include "startup/app_state.h"
#include "startup/hooks.h"
#include "startup/main_window.h"
#include "startup/start_program.h"
#include "tests/support/test_program.h"

namespace {

const QString kDoctor = QStringLiteral("王医生");

double msSince(const QElapsedTimer& t) { return t.nsecsElapsed() / 1e6; }

// Every run counts, the first (cold) one too; it is shown apart as it is often the
// max, and p90 tells a lone spike from a pattern.
void report(const char* what, QVector<double> v, double target) {
  const double first = v.first();
  std::sort(v.begin(), v.end());
  const double median = v.at(v.size() / 2);
  const QByteArray verdict =
      target > 0 ? QStringLiteral("target < %1 ms  %2")
                       .arg(target, 3, 'f', 0)
                       .arg(median < target ? QStringLiteral("met") : QStringLiteral("MISSED"), -6)
                       .toUtf8()
                 : QByteArray("(no target)          ");
  const double p90 = v.at((v.size() * 9) / 10);
  std::printf(
      "median %6.1f ms  p90 %6.1f ms  max %6.1f ms  min %6.1f ms  first %6.1f ms  (%d runs)  %s  "
      "%s\n",
      median, p90, v.last(), v.first(), first, static_cast<int>(v.size()), verdict.constData(),
      what);
}

qint64 addPatient(wb::Database& db, const QString& name, const QString& no, const QString& sex) {
  qint64 id = 0;
  db.transaction([&] {
    id = db.nextNumber(QStringLiteral("病人"));
    return db.exec(
        QStringLiteral(
            "INSERT INTO 在院病人 (编号,姓名,住院号,主管医生,科室,性别,年龄,床号,入院日期,出生日期,"
            "诊断,住址) VALUES (?,?,?,?,'内科',?,'56岁','12','2013年3月1日8时','1957年5月6日',"
            "'社区获得性肺炎','城关镇幸福路8号')"),
        {id, name, no, kDoctor, sex});
  });
  return id;
}

qint64 addRecord(wb::Database& db, const QString& key, const QString& caption,
                 const QByteArray& data) {
  qint64 id = 0;
  db.transaction([&] {
    id = db.nextNumber(QStringLiteral("病历"));
    return db.exec(
        QStringLiteral(
            "INSERT INTO 在院病历 (编号,检索,病历,顺序,病历次数,标题,数据) VALUES (?,?,?,5,?,?,?)"),
        {id, key, caption, key + caption, caption, data});
  });
  return id;
}

QTabBar* recordTabs() { return mainWindow()->unitAs<QTabBar>(QStringLiteral("病历选择夹")); }

void choosePatient(int row) {
  QTreeWidget* tree = mainWindow()->patientTree();
  tree->setCurrentItem(tree->topLevelItem(row));
  QCoreApplication::processEvents();
}

using wbtest::addMenuPosition;

// Drops the rows a timed add made and shows tab `show` (outside the timing).
void undoAdds(wbtest::TestProgram& p, const QString& patientKey, qint64 keepAbove, int show) {
  p.mainDb().exec(QStringLiteral("DELETE FROM 在院病历 WHERE 检索=? AND 编号>?"),
                  {patientKey, keepAbove});
  SelectRecordTab(0);
  ListRecordTabs();
  ShowRecordTab();
  if (show > 0) recordTabs()->setCurrentIndex(show);
  QCoreApplication::processEvents();
}

}  // namespace

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication application(argc, argv);
  const int runs = argc > 1 ? std::max(3, atoi(argv[1])) : 21;

  wbtest::TestProgram p;
  InstallProgramLook();
  wbtest::ScriptedDialogs& dialogs = p.dialogs();
  wb::Database& db = p.mainDb();
  QElapsedTimer setup;
  setup.start();
  const QByteArray big = wbfixture::longRecord(55, 4);
  {
    wb::Document check;
    if (!check.fromBytes(big)) qFatal("the large record does not read back");
    std::printf("record: %.2f MB of bytes, %d paragraphs, %d pictures (built in %.1f s)\n",
                big.size() / 1e6, check.body()->blockCount(),
                static_cast<int>(check.images().size()), setup.elapsed() / 1000.0);
  }
  addPatient(db, QStringLiteral("张三"), QStringLiteral("100"), QStringLiteral("男"));
  addPatient(db, QStringLiteral("李四"), QStringLiteral("101"), QStringLiteral("女"));
  const QString bigKey = QStringLiteral("张三100"), smallKey = QStringLiteral("李四101");
  const qint64 bigId = addRecord(db, bigKey, QStringLiteral("病程记录"), big);

  AppState& s = app();
  s.currentUserName = kDoctor;
  s.currentDepartment = QStringLiteral("内科");
  s.hospitalName = QStringLiteral("第一医院");
  hooks() = Hooks();
  InstallHooks();
  OpenMainWindow(nullptr);
  mainWindow()->unitAs<QTabBar>(QStringLiteral("患者选择夹"))->setCurrentIndex(1);
  mainWindow()->inHospitalButton()->click();
  QCoreApplication::processEvents();
  QTreeWidget* tree = mainWindow()->patientTree();
  if (tree->topLevelItemCount() != 2)
    qFatal("expected two patients in the list, got %d", tree->topLevelItemCount());
  choosePatient(0);
  const int bigRow = app().patientName == QStringLiteral("张三") ? 0 : 1;

  const int admission = addMenuPosition(QStringLiteral("成人住院病历"));
  const int discharge = addMenuPosition(QStringLiteral("出院记录"));
  if (admission <= 0 || discharge <= 0) qFatal("the starter templates are not on the 添加 menu");

  QVector<double> open, save, addAdmission, addDischarge, addAdmissionFromInfo;

  // (c) from the general information of a patient whose editor holds a small
  // record: the add alone.
  choosePatient(1 - bigRow);
  for (int i = 0; i < runs; ++i) {
    wbbench::settleUntilIdle();
    addAdmissionFromInfo << wbbench::timeUntilIdle([&] { OnAddMenuItemSelected(admission); }).ms;
    if (ShownRecordId() <= 0) qFatal("the add did not show a new record");
    undoAdds(p, smallKey, 0, 0);
  }

  choosePatient(bigRow);
  QTabBar* tabs = recordTabs();
  if (tabs->count() != 2) qFatal("expected the large record's tab, got %d tabs", tabs->count());
  QTextEdit* body = recordEditor()->textEdit();

  // (a) 一般信息 -> the large record: load, lay out, paint, until idle.
  int forced = 0;
  QVector<double> firstPaint;
  for (int i = 0; i < runs; ++i) {
    tabs->setCurrentIndex(0);
    wbbench::settleUntilIdle();
    const wbbench::Timed t =
        wbbench::timeUntilIdle([&] { tabs->setCurrentIndex(1); }, body->viewport());
    forced += t.forcedPaint;
    open << t.ms;
    firstPaint << t.toPaint;
    if (ShownRecordId() != bigId) qFatal("the large record was not shown");
  }

  // (b) one typed character, then the save with its success message.
  for (int i = 0; i < runs; ++i) {
    body->moveCursor(QTextCursor::End);
    QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, QStringLiteral("。"));
    QApplication::sendEvent(body, &press);
    QCoreApplication::processEvents();
    if (!recordEditor()->IsDocumentModified())
      qFatal("the typed character did not modify the record");
    dialogs.confirmOk();
    wbbench::settleUntilIdle();
    save << wbbench::timeUntilIdle([] { SaveCurrentRecord(); }).ms;
    if (!dialogs.texts().last().endsWith(QStringLiteral("保存成功！")))
      qFatal("the save did not succeed");
    QCoreApplication::processEvents();
  }

  // (c) with the large record on show: the add keeps it for a rollback.
  for (int i = 0; i < runs; ++i) {
    wbbench::settleUntilIdle();
    addAdmission << wbbench::timeUntilIdle([&] { OnAddMenuItemSelected(admission); }).ms;
    undoAdds(p, bigKey, bigId, 1);
    wbbench::settleUntilIdle();
    addDischarge << wbbench::timeUntilIdle([&] { OnAddMenuItemSelected(discharge); }).ms;
    undoAdds(p, bigKey, bigId, 1);
  }

  // For reading the figures: the codec alone on the same bytes, no window.
  QVector<double> decode, encode;
  for (int i = 0; i < runs; ++i) {
    wb::Document d;
    QElapsedTimer t;
    t.start();
    d.fromBytes(big);
    decode << msSince(t);
    t.restart();
    const QByteArray again = d.toBytes();
    encode << msSince(t);
    if (again.isEmpty()) qFatal("the codec wrote nothing");
  }

  std::printf("\n");
  std::printf("editor viewport %dx%d\n", body->viewport()->width(), body->viewport()->height());
  report("(a) tab change -> 1 MB record, until idle", open, 100);
  report("    of which to the first page painted", firstPaint, 0);
  if (forced) std::printf("    (%d of %d runs painted by hand: no paint came)\n", forced, runs);
  report("(b) SaveCurrentRecord of the 1 MB record, confirm answered", save, 100);
  report("(c) add 成人住院病历 + fill, from 一般信息 (small editor doc)", addAdmissionFromInfo,
         200);
  report("(c) add 成人住院病历 + fill, 1 MB record on show", addAdmission, 200);
  report("(c) add 出院记录 + fill, 1 MB record on show", addDischarge, 200);

  std::printf("for reference, the codec alone on the same record:\n");
  report("    Document::fromBytes", decode, 0);
  report("    Document::toBytes", encode, 0);

  if (!dialogs.failures().isEmpty() || dialogs.pending() != 0)
    std::printf("warning: dialog script: %s (pending %d)\n",
                qPrintable(dialogs.failures().join(QStringLiteral("; "))), dialogs.pending());
  delete mainWindow();
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  return 0;
}
