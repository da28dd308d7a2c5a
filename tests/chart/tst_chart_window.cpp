#include <QAction>
#include <QApplication>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPainter>
#include <QPrintDialog>
#include <QPrinter>
#include <QPushButton>
#include <QRegularExpression>
#include <QTabWidget>
#include <QTest>
#include <QTextEdit>
#include <QTimer>
#include <QWheelEvent>
#include <QTreeWidget>

#include "chart/chart_canvas.h"
#include "chart/chart_geometry.h"
#include "chart/temperature_chart_window.h"
#include "platform/document/document_editor.h"
#include "platform/text/text.h"
#include "records/record_view.h"
#include "startup/app_state.h"
#include "startup/hooks.h"
#include "startup/main_window.h"
#include "tests/support/test_program.h"

using chart::TemperatureChartWindow;
using wbtest::TestProgram;

namespace {

qint64 addPatient(wb::Database& db, const QString& name, const QString& no,
                  const QString& admitted) {
  qint64 id = 0;
  db.transaction([&] {
    id = db.nextNumber("病人");
    return db.exec(
        "INSERT INTO 在院病人 "
        "(编号,姓名,姓名检索,住院号,主管医生,诊断,科室,性别,年龄,床号,入院日期) "
        "VALUES (?,?,?,?,'王医生','肺炎','内科','女','30岁','12',?)",
        {id, name, wb::MakePinyinInitials(name), no, admitted});
  });
  return id;
}

void choose(int i) {
  QTreeWidget* tree = mainWindow()->patientTree();
  tree->setCurrentItem(tree->topLevelItem(i));
}

TemperatureChartWindow* chartWindow() { return temperatureChartWindow(); }
QPushButton* button(const char* name) {
  return chartWindow()->unitAs<QPushButton>(QString::fromUtf8(name));
}
QString labelText(const char* name) {
  return chartWindow()->unitAs<QLabel>(QString::fromUtf8(name))->text();
}
QString pageText() { return chartWindow()->unitAs<QLineEdit>("页码编辑框")->text(); }
QWidget* unitOf(const char* name) { return chartWindow()->unit(QString::fromUtf8(name)); }

QStringList patientLine() {
  QStringList t;
  for (const chart::DrawnText& d : chartWindow()->canvas()->drawnTexts())
    if (d.at == QPoint(30, 70)) t << d.text;
  return t;
}

// Shows the real print dialog and presses its print button (or cancels it),
// the job going to a PDF file as if the user had named one there.
class PdfPrintSeam : public wbtest::ScriptedDialogs {
 public:
  QString file;
  bool accept = true;
  int asked = 0;
  bool printDialog(QWidget* parent, QPrinter* printer) override {
    ++asked;
    QPrintDialog dialog(printer, parent);
    QTimer::singleShot(0, &dialog, [&] { accept ? dialog.accept() : dialog.reject(); });
    if (dialog.exec() != QDialog::Accepted) return false;
    printer->setOutputFormat(QPrinter::PdfFormat);
    printer->setOutputFileName(file);
    return true;
  }
};

// The page box of the first page of a PDF, in points.
QSizeF mediaBox(const QString& path) {
  QFile f(path);
  if (!f.open(QIODevice::ReadOnly)) return {};
  const QRegularExpression re(R"(/MediaBox\s*\[\s*0\s+0\s+([\d.]+)\s+([\d.]+)\s*\])");
  const QRegularExpressionMatch m = re.match(QString::fromLatin1(f.readAll()));
  return m.hasMatch() ? QSizeF(m.captured(1).toDouble(), m.captured(2).toDouble()) : QSizeF();
}

}  // namespace

class TstChartWindow : public QObject {
  Q_OBJECT

  std::unique_ptr<TestProgram> p;

  // 王医生 of 内科 with one patient admitted at `admitted`, chosen, then the chart opened.
  void openChart(const QString& admitted, bool withRight = true) {
    p = std::make_unique<TestProgram>();
    addPatient(p->mainDb(), "张三", "100", admitted);
    addPatient(p->mainDb(), "李四", "101", "2013-03-01 09:00:00");
    app().currentUserName = "王医生";
    app().currentDepartment = "内科";
    app().hospitalName = "人民医院";
    app().rightDrawTemperatureChart = withRight;
    hooks() = Hooks();
    InstallHooks();
    OpenMainWindow(nullptr);
    choose(0);
    // Through the list menu's own item, as the user chooses it.
    QAction* item = mainWindow()->popupMenu("列表菜单")->findChild<QAction*>("体 温 单");
    QVERIFY(item);
    item->trigger();
    QVERIFY(chartWindow());
  }

 private Q_SLOTS:
  void cleanup() {
    delete mainWindow();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    if (p) WB_VERIFY_DIALOGS(*p);
    p.reset();
  }

  void opensOnTheChartTabInTheContentFrame() {
    openChart("2013-03-05 07:00:00");  // admitted today
    TemperatureChartWindow* w = chartWindow();
    QCOMPARE(w->parentWidget(), mainWindow()->contentFrame());
    QCOMPARE(w->size(), mainWindow()->contentFrame()->contentsRect().size());
    QVERIFY(hooks().isTemperatureChartLoaded());
    QVERIFY(mainWindow()->unit("病历外形框")->isHidden());
    QCOMPARE(w->tabs()->currentIndex(), 3);
    QCOMPARE(w->tabs()->tabText(0), QString("体温\\脉搏"));
    QCOMPARE(labelText("透明标签10"), QString("共 1 页"));
    QCOMPARE(pageText(), QString("1"));
    QVERIFY(!button("按钮6")->isEnabled());
    QVERIFY(!button("按钮7")->isEnabled());
    QVERIFY(unitOf("信息标签")->isHidden());
    QCOMPARE(patientLine().size(), 1);
    QVERIFY(patientLine().first().startsWith("姓名:张三 "));
    // The instructions count the days after an operation as the page does,
    // a second operation starting again from 手术.
    const QString notes = w->unitAs<QTextEdit>("说明编辑框")->toPlainText();
    QVERIFY(notes.contains("连续写15天"));
    QVERIFY(notes.contains("重写“手术”") && !notes.contains("Ⅱ"));
    // Chosen again while open: the window keeps what it shows.
    w->unitAs<QLineEdit>("页码编辑框")->setText("2");
    OnPatientListPopupTemperatureChartSelected();
    QCOMPARE(chartWindow(), w);
    QCOMPARE(pageText(), QString("2"));
    // The records of the patient take the frame back and the chart is gone.
    CloseContentFrameWindow();
    QVERIFY(!hooks().isTemperatureChartLoaded());
  }

  void pageCount_data() {
    QTest::addColumn<QString>("admitted");
    QTest::addColumn<QString>("count");
    QTest::addColumn<bool>("next");
    QTest::newRow("6 days ago at the same hour") << "2013-02-27 08:07:09"
                                                 << "共 2 页" << true;
    QTest::newRow("5 days and 23 hours ago") << "2013-02-27 09:07:09"
                                             << "共 1 页" << false;
    QTest::newRow("admitted on a later day") << "2013-03-08 08:00:00"
                                             << "共 0 页" << false;
    // No day to count from: one empty page, never the weeks since the empty
    // date (1 January of the year 100).
    QTest::newRow("no admission date") << ""
                                       << "共 1 页" << false;
    QTest::newRow("an impossible admission date") << "2013-02-30 08:00:00"
                                                  << "共 1 页" << false;
  }
  void pageCount() {
    QFETCH(QString, admitted);
    QFETCH(QString, count);
    QFETCH(bool, next);
    openChart(admitted);
    QCOMPARE(labelText("透明标签10"), count);
    QCOMPARE(button("按钮6")->isEnabled(), next);
    // A page with days dates its first one; one without days dates nothing.
    QStringList dates;
    for (const chart::DrawnText& d : chartWindow()->canvas()->drawnTexts())
      if (d.at.y() == 88 && d.text != "日    期") dates << d.text;
    QCOMPARE(dates.isEmpty(), wb::isEmptyDate(wb::ToDateTime(admitted)));
  }

  void pagingAndTheOperationCounter() {
    openChart("2013-02-18 08:00:00");  // 15 days: three pages
    // An operation on day 3 of page 1, and a pulse on page 2; respiration
    // values in three slots of page 1.
    p->mainDb().exec(
        "INSERT INTO 体温单 (检索,日期,时刻,事项1,事项时间1,排序4) VALUES ('张三100','2013-02-20 "
        "00:00:00','下4','手术','十时',4)");
    p->mainDb().exec(
        "INSERT INTO 体温单 (检索,日期,时刻,脉搏,呼吸,血压,排序4) VALUES ('张三100','2013-02-26 "
        "00:00:00','上8','88','19','120/80',2)");
    for (const auto& [slot, number] :
         QList<QPair<QString, int>>{{"上4", 1}, {"上8", 2}, {"下4", 4}})
      p->mainDb().exec(
          "INSERT INTO 体温单 (检索,日期,时刻,呼吸,排序4) VALUES ('张三100','2013-02-19 "
          "00:00:00',?,'18',?)",
          {slot, number});
    chartWindow()->ShowTemperatureChartTab();
    const QImage firstPage = chartWindow()->canvas()->picture();
    QCOMPARE(labelText("透明标签10"), QString("共 3 页"));
    QCOMPARE(labelText("透明标签3"), QString("4"));
    button("按钮6")->click();
    QCOMPARE(pageText(), QString("2"));
    QCOMPARE(labelText("透明标签3"), QString("11"));
    QVERIFY(button("按钮6")->isEnabled() && button("按钮7")->isEnabled());
    // The chart's values of the last row drawn become the patient's.
    QCOMPARE(app().patientPulse, QString("88"));
    QCOMPARE(app().patientBloodPressure, QString("120/80"));
    button("按钮6")->click();
    QCOMPARE(pageText(), QString("3"));
    QVERIFY(!button("按钮6")->isEnabled());
    QVERIFY(button("按钮7")->isEnabled());
    button("按钮7")->click();
    button("按钮7")->click();
    QCOMPARE(pageText(), QString("1"));
    // The same page, drawn again after paging away and back.
    QVERIFY(chartWindow()->canvas()->picture() == firstPage);
    // Page 1's last row holds no pulse: the known value is not blanked (the
    // information form would write the blank back to the patient).
    QCOMPARE(app().patientPulse, QString("88"));
    QCOMPARE(app().patientBloodPressure, QString("120/80"));
    QVERIFY(!button("按钮7")->isEnabled());
    QVERIFY(button("按钮6")->isEnabled());
    QCOMPARE(labelText("透明标签3"), QString("4"));
    // A page typed into the box, then 下一页: the days after the operation
    // are those of the page reached, as by paging.
    chartWindow()->unitAs<QLineEdit>("页码编辑框")->setText("2");
    button("按钮6")->click();
    QStringList days;
    for (const chart::DrawnText& d : chartWindow()->canvas()->drawnTexts())
      if (d.at.y() == 128 && d.text != "手术日数") days << d.text;
    QCOMPARE(days, QStringList({"12", "13", "14", "15"}));
  }

  // The page buttons start from a typed page number but stay on the stay's
  // pages (three here), and the page drawn is the one the box then shows.
  void typedPageNumbers_data() {
    QTest::addColumn<QString>("typed");
    QTest::addColumn<bool>("forward");
    QTest::addColumn<int>("page");
    QTest::addColumn<QString>("firstDay");  // the page's first stay day
    QTest::newRow("0, back") << "0" << false << 1 << "1";
    QTest::newRow("0, forward") << "0" << true << 1 << "1";
    QTest::newRow("negative, back") << "-5" << false << 1 << "1";
    QTest::newRow("a word, forward") << "abc" << true << 1 << "1";
    QTest::newRow("the last, forward") << "3" << true << 3 << "15";
    QTest::newRow("far beyond, forward") << "2147483647" << true << 3 << "15";
    QTest::newRow("far beyond, back") << "99" << false << 3 << "15";
    QTest::newRow("full-width, forward") << "２" << true << 3 << "15";
    QTest::newRow("2, back") << "2" << false << 1 << "1";
  }
  void typedPageNumbers() {
    QFETCH(QString, typed);
    QFETCH(bool, forward);
    QFETCH(int, page);
    QFETCH(QString, firstDay);
    openChart("2013-02-18 08:00:00");
    button("按钮6")->click();  // page 2: both buttons enabled
    chartWindow()->unitAs<QLineEdit>("页码编辑框")->setText(typed);
    button(forward ? "按钮6" : "按钮7")->click();
    QCOMPARE(pageText(), QString::number(page));
    QCOMPARE(button("按钮6")->isEnabled(), page < 3);
    QCOMPARE(button("按钮7")->isEnabled(), page > 1);
    QStringList shown, days;
    for (const chart::DrawnText& d : chartWindow()->canvas()->drawnTexts()) {
      if (d.at.y() == 833) shown << d.text;
      if (d.at.y() == 108 && d.text != "住院日数") days << d.text;
    }
    QCOMPARE(shown, QStringList({QString("第 %1 页").arg(page)}));
    QCOMPARE(days.first(), firstDay);
    // Back and forth from there stays on the pages too.
    for (int i = 0; i < 4; ++i) button("按钮7")->click();
    QCOMPARE(pageText(), QString("1"));
    QVERIFY(!button("按钮7")->isEnabled());
    for (int i = 0; i < 4; ++i) button("按钮6")->click();
    QCOMPARE(pageText(), QString("3"));
    QVERIFY(!button("按钮6")->isEnabled());
  }

  void anotherPatientRestartsTheChart() {
    openChart("2013-02-18 08:00:00");
    button("按钮6")->click();
    p->mainDb().exec(
        "INSERT INTO 体温单 (检索,日期,时刻,事项1,排序4) VALUES ('张三100','2013-02-20 "
        "00:00:00','下4','手术',4)");
    // Another patient chosen while the chart is open: page 1 of that patient's chart.
    choose(1);
    QVERIFY(mainWindow()->unit("病历外形框")->isHidden());
    QCOMPARE(chartWindow()->tabs()->currentIndex(), 3);
    QCOMPARE(pageText(), QString("1"));
    QVERIFY(patientLine().first().startsWith("姓名:李四 "));
    // The first patient's operation is not carried over.
    for (const chart::DrawnText& d : chartWindow()->canvas()->drawnTexts())
      if (d.at.y() == 128) QCOMPARE(d.text, QString("手术日数"));
  }

  // With no patient chosen the chart shows nobody: one page with no date,
  // no day of stay and nobody's readings (not even a row filed under an
  // empty key), never a page count from the empty date.
  void nobodysChartIsOneEmptyPage() {
    p = std::make_unique<TestProgram>();
    addPatient(p->mainDb(), "张三", "100", "2013-03-01 09:00:00");
    p->mainDb().exec(
        "INSERT INTO 体温单 (检索,日期,时刻,体温1,体温类型,排序4) VALUES "
        "('','0100-01-01 00:00:00','上8','39','口温',2)");
    app().currentUserName = "王医生";
    app().currentDepartment = "内科";
    app().rightDrawTemperatureChart = true;
    hooks() = Hooks();
    InstallHooks();
    OpenMainWindow(nullptr);
    mainWindow()->popupMenu("列表菜单")->findChild<QAction*>("体 温 单")->trigger();
    QVERIFY(chartWindow());
    QCOMPARE(labelText("透明标签10"), QString("共 1 页"));
    QCOMPARE(pageText(), QString("1"));
    QVERIFY(!button("按钮6")->isEnabled());
    QVERIFY(!button("按钮7")->isEnabled());
    QStringList headerRows;
    for (const chart::DrawnText& d : chartWindow()->canvas()->drawnTexts())
      if (d.at.y() == 88 || d.at.y() == 108 || d.at.y() == 128) headerRows << d.text;
    QCOMPARE(headerRows, QStringList({"日    期", "住院日数", "手术日数"}));
    const QImage page = chartWindow()->canvas()->picture();
    for (int y = 166; y < 646; ++y)
      for (int x = 129; x < 590; ++x)
        QVERIFY2(page.pixel(x, y) != qRgb(0, 0, 255), qPrintable(QString("%1,%2").arg(x).arg(y)));
  }

  void aMissingDatabaseLeavesTheEmptyPage() {
    openChart("2013-03-01 09:00:00");
    p->mainDb().close();
    QVERIFY(QFile::remove(p->mainPath()));
    chartWindow()->ShowTemperatureChartTab();
    QStringList dates;
    for (const chart::DrawnText& d : chartWindow()->canvas()->drawnTexts())
      if (d.at.y() == 88) dates << d.text;
    QCOMPARE(dates, QStringList({"日    期"}));  // the frame only, no dates
    // The grids stay silent too.
    chartWindow()->tabs()->setCurrentIndex(0);
    button("浏览体温按钮")->click();
    QVERIFY(!button("修改体温按钮")->isEnabled());
  }

  void theSaveQuestionComesFirst() {
    p = std::make_unique<TestProgram>();
    addPatient(p->mainDb(), "张三", "100", "2013-03-01 09:00:00");
    app().currentUserName = "王医生";
    app().currentDepartment = "内科";
    hooks() = Hooks();
    InstallHooks();
    OpenMainWindow(nullptr);
    choose(0);
    p->mainDb().exec(
        "INSERT INTO 在院病历 (编号, 检索, 病历, 病历次数, 标题) VALUES (99, '张三100', "
        "'病程记录', '张三100病程记录', '100病程记录')");
    OnPatientListPopupRecordsSelected();
    mainWindow()->unitAs<QTabBar>("病历选择夹")->setCurrentIndex(1);
    recordEditor()->SetDocumentModified(true);
    p->dialogs().confirmCancel();
    OnPatientListPopupTemperatureChartSelected();
    QVERIFY(p->dialogs().texts().last().contains("是否保存"));
    QVERIFY(chartWindow());
    QVERIFY(mainWindow()->unit("病历外形框")->isHidden());
  }

  void rightsHideTheEditingButtons() {
    openChart("2013-03-01 09:00:00", false);
    for (int tab : {0, 1, 2, 4, 3}) {
      chartWindow()->tabs()->setCurrentIndex(tab);
      for (const char* what : {"体温", "数据", "事项"}) {
        for (const char* op : {"新增", "修改", "保存"})
          QVERIFY(button((QByteArray(op) + what + "按钮").constData())->isHidden());
        for (const char* op : {"浏览", "取消"})
          QVERIFY(!button((QByteArray(op) + what + "按钮").constData())->isHidden());
      }
    }
    QVERIFY(!button("按钮9")->isHidden());
    cleanup();
    openChart("2013-03-01 09:00:00", true);
    QVERIFY(!button("新增体温按钮")->isHidden());
  }

  void scrollBar() {
    openChart("2013-03-01 09:00:00");
    TemperatureChartWindow* w = chartWindow();
    // The designed size: a scroll frame and bar of 459 (the tab strip takes
    // 30 more than the designed page control), a thumb of 218 on a track of
    // 419 that travels 199 pixels while the page travels 463.
    w->resize(836, 527);
    QWidget* thumb = unitOf("移动条");
    QWidget* page = unitOf("阴影框");
    QWidget* bar = unitOf("体温滚动条");
    QCOMPARE(bar->height(), 459);
    QCOMPARE(thumb->height(), 218);
    QVERIFY(w->thumb().visible);
    QCOMPARE(thumb->y(), 20);
    // The chart area and its down button stay inside the tab page.
    const QPoint downBottom = button("下按钮")->mapTo(w->tabs()->widget(3), QPoint(0, 19));
    QVERIFY2(downBottom.y() < w->tabs()->widget(3)->height(),
             qPrintable(QString::number(downBottom.y())));
    // One step: 20 thumb pixels, 20 × 463 / 199 page pixels.
    button("下按钮")->click();
    QCOMPARE(thumb->y(), 41);
    QCOMPARE(page->y(), -27);
    button("上按钮")->click();
    button("上按钮")->click();
    QCOMPARE(thumb->y(), 21);
    QCOMPARE(page->y(), 20);
    w->OnMovingBarMouseWheel(-1);
    QCOMPARE(thumb->y(), 41);
    QCOMPARE(page->y(), -27);
    // A drag: 7 pixels down between two ticks.
    int mouseY = 300;
    TemperatureChartWindow::mouseScreenY() = [&] { return mouseY; };
    w->OnMovingBarLeftButtonDown();
    QVERIFY(w->thumbDragging());
    mouseY = 307;
    w->OnTemperatureChartWindowTimer1Tick();
    QCOMPARE(thumb->y(), 48);
    QCOMPARE(page->y(), -43);
    w->OnMiddlePieceLeftButtonUp();
    mouseY = 400;
    w->OnTemperatureChartWindowTimer1Tick();
    QCOMPARE(thumb->y(), 48);
    // To the bottom: the page's bottom 20 above the frame's bottom.
    for (int i = 0; i < 100; ++i) button("下按钮")->click();
    QCOMPARE(thumb->y(), 220);
    QCOMPARE(page->y(), -443);
    TemperatureChartWindow::mouseScreenY() = [] { return QCursor::pos().y(); };
    // The page buttons redraw without moving the page.
    const int before = page->y();
    w->ShowTemperatureChartTab();
    QCOMPARE(page->y(), before);
    // A window of another height scrolls from the start again, by steps
    // that move the page at every height.
    for (int height : {400, 700, 860, 900}) {
      w->resize(836, height);
      QCOMPARE(page->y(), 20);
      button("下按钮")->click();
      QVERIFY2(page->y() < 20, qPrintable(QString::number(height)));
    }
  }

  // Wheels that send parts of a notch (angle deltas of 15, 40, 60) scroll as
  // far in all as whole notches, over the thumb and over the page.
  void smallWheelStepsAddUp_data() {
    QTest::addColumn<QString>("unit");
    QTest::addColumn<int>("delta");
    QTest::addColumn<int>("steps");
    QTest::newRow("thumb, 8 × 15") << "移动条" << -15 << 8;
    QTest::newRow("grip, 3 × 40") << "中间体" << -40 << 3;
    QTest::newRow("page, 2 × 60") << "体温画板" << -60 << 2;
    QTest::newRow("thumb, one notch") << "移动条" << -120 << 1;
  }
  void smallWheelStepsAddUp() {
    QFETCH(QString, unit);
    QFETCH(int, delta);
    QFETCH(int, steps);
    openChart("2013-03-01 09:00:00");
    TemperatureChartWindow* w = chartWindow();
    w->resize(836, 527);
    QWidget* target = w->unit(unit);
    for (int i = 0; i < steps; ++i) {
      QWheelEvent wheel(QPointF(5, 5), QPointF(5, 5), QPoint(), QPoint(0, delta), Qt::NoButton,
                        Qt::NoModifier, Qt::NoScrollPhase, false);
      QApplication::sendEvent(target, &wheel);
    }
    // One notch towards the user: as one step of the down button.
    QCOMPARE(unitOf("移动条")->y(), 41);
    QCOMPARE(unitOf("阴影框")->y(), -27);
  }

  void printing_data() {
    QTest::addColumn<QString>("paper");
    QTest::addColumn<QSizeF>("sheetMm");
    QTest::newRow("B5") << "B5数据" << QSizeF(185.0, 267.0);
    QTest::newRow("A4") << "A4数据" << QSizeF(210.0, 297.0);
  }
  void printing() {
    QFETCH(QString, paper);
    QFETCH(QSizeF, sheetMm);
    openChart("2013-03-01 09:00:00");
    app().paperField = paper;
    PdfPrintSeam seam;
    seam.file = p->folder() + "/chart.pdf";
    wb::setDialogSeam(&seam);
    // Printed while a grid tab is shown: the page last drawn, on the sheet
    // of the paper format whatever paper the print dialog puts in its place.
    chartWindow()->tabs()->setCurrentIndex(0);
    button("按钮9")->click();
    QCOMPARE(seam.asked, 1);
    const QSizeF box = mediaBox(seam.file);
    QVERIFY2(qAbs(box.width() - sheetMm.width() / 25.4 * 72) < 1,
             qPrintable(QString::number(box.width())));
    QVERIFY2(qAbs(box.height() - sheetMm.height() / 25.4 * 72) < 1,
             qPrintable(QString::number(box.height())));
    // The page is drawn on the sheet, its texts as text: no screen picture
    // stretched over it.
    QFile pdf(seam.file);
    QVERIFY(pdf.open(QIODevice::ReadOnly));
    const QByteArray bytes = pdf.readAll();
    QVERIFY(bytes.contains("/FontFile"));
    QVERIFY(!bytes.contains("/Subtype /Image"));
    pdf.close();
    // A cancelled dialog prints nothing.
    QFile::remove(seam.file);
    seam.accept = false;
    button("按钮9")->click();
    QVERIFY(!QFile::exists(seam.file));
    // A paper format of neither kind asks nothing and prints nothing.
    app().paperField = "C5";
    button("按钮9")->click();
    QCOMPARE(seam.asked, 2);
    wb::setDialogSeam(&p->dialogs());
  }

  // The sheet painted at a printer's resolution: the page fills the
  // layout's picture place (its border where the stretched picture put it)
  // and its lines are as thin as the printer's dots allow, not the screen's
  // pixels enlarged.
  void printedPageSitsWhereTheLayoutSays_data() {
    QTest::addColumn<QString>("paper");
    QTest::addColumn<QSize>("paperSize");  // tenths of a millimetre
    QTest::addColumn<QRect>("picture");
    QTest::newRow("B5") << "B5数据" << QSize(1850, 2670) << QRect(10, 0, 1750, 2520);
    QTest::newRow("A4") << "A4数据" << QSize(2100, 2970) << QRect(10, 50, 2000, 2820);
  }
  void printedPageSitsWhereTheLayoutSays() {
    QFETCH(QString, paper);
    QFETCH(QSize, paperSize);
    QFETCH(QRect, picture);
    openChart("2013-03-01 09:00:00");
    const chart::PrintLayout layout = chart::printLayoutFor(paper);
    QCOMPARE(layout.sheet, paperSize);
    QCOMPARE(layout.picture, picture);
    QPrinter printer(QPrinter::HighResolution);
    TemperatureChartWindow::SetUpPrinter(printer, layout);
    QCOMPARE(printer.pageLayout().pageSize().size(QPageSize::Millimeter) * 10,
             QSizeF(layout.sheet));
    QVERIFY(printer.fullPage());
    const double dpi = 600;
    const double perTenth = dpi / 254;
    QImage sheet(qRound(layout.sheet.width() * perTenth), qRound(layout.sheet.height() * perTenth),
                 QImage::Format_RGB32);
    sheet.fill(Qt::white);
    QPainter painter(&sheet);
    TemperatureChartWindow::PaintChartSheet(painter, *chartWindow()->canvas(), layout, dpi);
    painter.end();
    const QRect& r = layout.picture;
    auto dotX = [&](double pageX) { return (r.x() + pageX * r.width() / 620.0) * perTenth; };
    auto dotY = [&](double pageY) { return (r.y() + pageY * r.height() / 868.0) * perTenth; };
    auto dark = [&](int x, int y) { return qGray(sheet.pixel(x, y)) < 128; };
    // Nothing outside the picture's place.
    for (int y = 0; y < sheet.height(); y += 7)
      for (int x = 0; x < sheet.width(); x += 7)
        if (x < dotX(0) - 1 || x > dotX(620) + 1 || y < dotY(0) - 1 || y > dotY(868) + 1)
          QVERIFY2(!dark(x, y), qPrintable(QString("%1,%2").arg(x).arg(y)));
    // The border's left line at page x 30 and a light line at page y 205.
    const int midY = qRound(dotY(400)), midX = qRound(dotX(300));
    QVERIFY(dark(qRound(dotX(30)), midY));
    QVERIFY(!dark(qRound(dotX(30)) - 8, midY) && !dark(qRound(dotX(30)) + 8, midY));
    QVERIFY(dark(midX, qRound(dotY(205))));
    // A light line (1 page pixel) is a few dots thick, not a blurred band.
    int thick = 0;
    for (int y = qRound(dotY(205)) - 10; y <= qRound(dotY(205)) + 10; ++y) thick += dark(midX, y);
    QVERIFY2(thick >= 1 && thick <= qCeil(r.height() * perTenth / 868.0) + 1,
             qPrintable(QString::number(thick)));
  }
};

QTEST_MAIN(TstChartWindow)
#include "tst_chart_window.moc"
