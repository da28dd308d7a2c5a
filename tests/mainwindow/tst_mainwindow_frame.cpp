/*
 * Checks the main window with Qt Test: opening after login, the caption and the separator width
 * that follows its byte count, the clock, embedding windows in the content, settings and menu
 * frames, maximise and restore, the popup and tray menus, the exit routes, the patient-state
 * buttons, swapping a unit, the help pages, and the patient tree's colouring and row copying. Most
 * tests build a TestProgram, set hooks() callbacks to record what the window asks for, and drive
 * it by clicks or by calling its slots. cleanup() deletes the window and resets hooks() after
 * every test function, so no test inherits another's window or hook.
 */
#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPainter>
#include <QPushButton>
#include <QRadioButton>
#include <QSystemTrayIcon>
#include <QScreen>
#include <QSignalSpy>
#include <QStyledItemDelegate>
#include <QTest>
#include <QToolButton>
#include <QTreeWidget>

#include "platform/text/text.h"
#include "platform/ui/dialogs.h"
#include "platform/ui/frame_hosting.h"
#include "platform/ui/tree_colours.h"
#include "startup/app_state.h"
#include "startup/hooks.h"
#include "startup/login_window.h"
#include "startup/main_menu_bar_window.h"
#include "startup/main_window.h"
#include "tests/support/test_program.h"

using wbtest::TestProgram;

namespace {

// Carries out queued deferred deletions now, without running an event loop, so a QPointer to a
// replaced window can be checked for null straight after.
void flushDeletes() { QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete); }

void closeMainWindow() {
  // Deleting null is a no-op, so this is harmless when a test left no main window; the flush then
  // runs any deletions queued meanwhile.
  delete mainWindow();
  flushDeletes();
}

// Sum of the absolute channel differences, ignoring alpha: black against white gives 255 × 3 =
// 765, so the tests' limit of 60 allows only small shading differences such as antialiased text
// edges.
int distance(const QColor& a, const QColor& b) {
  return qAbs(a.red() - b.red()) + qAbs(a.green() - b.green()) + qAbs(a.blue() - b.blue());
}

// The item's background (sampled at its right end, where no text stands) and
// the pixel that differs most from it (a pixel of the text).
struct ItemColours {
  QColor background, text;
};
// Grabs the viewport as actually painted, so the colours come from real drawing rather than from
// item data.
ItemColours sample(QTreeWidget& tree, QTreeWidgetItem* item) {
  const QImage image = tree.viewport()->grab().toImage();
  const QRect r = tree.visualItemRect(item);
  ItemColours c;
  // Three pixels in from the right edge on the middle row, where the short texts never reach.
  c.background = image.pixelColor(r.right() - 3, r.center().y());
  // Starting below zero makes the first pixel win even at distance 0, so a row with no text yields
  // its background as the text colour.
  int best = -1;
  // Every row of the item, but columns only up to 6 pixels short of the right edge, keeping clear
  // of the background sample point.
  for (int y = r.top(); y <= r.bottom(); ++y)
    for (int x = r.left(); x < r.right() - 6; ++x) {
      const QColor p = image.pixelColor(x, y);
      const int d = distance(p, c.background);
      if (d > best) {
        best = d;
        c.text = p;
      }
    }
  return c;
}

// The program's colouring drawn straight by the style every time, never
// copied: what a row copied from its first drawing must look like.
class StraightColours : public wb::TreeColourDelegate {
 public:
  using wb::TreeColourDelegate::TreeColourDelegate;
  // Fills the row with the background brush that initStyleOption sets, then hands the untouched
  // option to QStyledItemDelegate::paint, skipping TreeColourDelegate's own paint so every row is
  // drawn afresh each time.
  void paint(QPainter* painter, const QStyleOptionViewItem& option,
             const QModelIndex& index) const override {
    QStyleOptionViewItem item = option;
    initStyleOption(&item, index);
    painter->fillRect(item.rect, item.backgroundBrush);
    QStyledItemDelegate::paint(painter, option, index);
  }
};

// Object names, in child order and comma-joined, of the frame's direct widget children that
// wb::isWindowLoaded still counts; a window unloaded but not yet deleted does not appear.
QString visibleUnitsIn(QWidget* frame) {
  QStringList names;
  for (QObject* o : frame->children())
    if (auto* w = qobject_cast<QWidget*>(o); w && wb::isWindowLoaded(w)) names << w->objectName();
  return names.join(QLatin1Char(','));
}

}  // namespace

class TstMainWindowFrame : public QObject {
  Q_OBJECT
 private Q_SLOTS:
  // Runs after each test function and after each data row.
  void cleanup() {
    closeMainWindow();
    hooks() = Hooks();
  }

  void opensAfterLoginWithTitleMenuBarAndClock() {
    TestProgram p;
    p.addDepartment("外科", "√");
    p.addUser("张三", "1", "外科", {false, false, false, false, false, false, false, true});
    p.mainDb().exec("UPDATE 备份 SET 医院名称=?", {"人民医院"});
    int listed = 0;
    // Counts fetches of the in-hospital list; opening the window must fetch it exactly once.
    hooks().listInHospitalPatients = [&] { ++listed; };
    QPointer<LoginWindow> login = new LoginWindow;
    login->show();
    // Set up before the login so it would catch a lastWindowClosed emitted while the login window
    // goes away.
    QSignalSpy lastWindowClosed(qApp, &QGuiApplication::lastWindowClosed);
    login->passwordBox()->setText("1");
    QTest::mouseClick(login->okButton(), Qt::LeftButton);
    MainWindow* w = mainWindow();
    QVERIFY(w && w->isVisible());
    QVERIFY(login->isHidden());
    // The login window is hidden at once but deleted only through a deferred deletion.
    flushDeletes();
    QVERIFY(login.isNull());
    QVERIFY(mainWindow() == w);  // the program goes on without the login window
    // No last-window signal: the main window was already showing when the login window went away.
    QCOMPARE(lastWindowClosed.count(), 0);

    const QString caption = "人民医院 电子病历书写系统    外科";
    QCOMPARE(w->titleLabel()->text(), caption);
    QCOMPARE(w->windowTitle(), caption);
    // Worked: 人民医院 is 8 bytes, 外科 4, plus the 21 fixed bytes gives 33; 33 × 10.5 = 346.5, cut to
    // 346.
    QCOMPARE(w->unit("间隔线框")->width(), 346);  // 33 bytes × 10.5, the fraction cut
    QCOMPARE(w->unitAs<QLabel>("用户标签")->text(), QString("当前用户：张三"));
    QCOMPARE(w->unitAs<QLabel>("医生标签")->text(), QString());
    QVERIFY(w->inHospitalButton()->isChecked());
    QCOMPARE(listed, 1);
    // The home toolbar shows; the settings and format-template toolbars stay hidden.
    QVERIFY(!w->unit("主页工具条")->isHidden());
    QVERIFY(w->unit("系统设置工具条")->isHidden());
    QVERIFY(w->unit("格式模板工具条")->isHidden());
    // The patient tree becomes the one tree the colour delegate paints.
    QCOMPARE(wb::customDrawTree(), static_cast<QAbstractItemView*>(w->patientTree()));

    MainMenuBarWindow* bar = w->menuBar();
    QVERIFY(bar);
    QCOMPARE(bar->parentWidget(), static_cast<QWidget*>(w->menuFrame()));
    // The bar sits one pixel left of and one pixel below the menu frame's origin and is one pixel
    // wider than the frame; the frame's record holds just the bar.
    QCOMPARE(bar->geometry(), QRect(-1, 1, w->menuFrame()->width() + 1, w->menuFrame()->height()));
    QCOMPARE(app().menuFrameChildren.size(), 1);

    // The clock starts empty and shows the time at each tick.
    QCOMPARE(w->clockLabel()->text(), QString());
    QVERIFY(w->clockTimer()->isActive());
    QVERIFY(w->clockTimer()->interval() <= 1000);
    // Calling the tick slot directly shows the test program's clock without waiting for the timer:
    // hour unpadded, minutes and seconds two digits, joined by "︰".
    w->OnMainWindowTimer1Tick();
    QCOMPARE(w->clockLabel()->text(), QString("8︰07︰09"));
    WB_VERIFY_DIALOGS(p);
  }

  // Width is caption bytes × 10.5 with the fraction cut, each Chinese character counting two
  // bytes: "A医院" + "外科" is 1 + 4 + 4 = 9, plus 21 gives 30 → 315; "AB医院" gives 31 → 325.5 → 325;
  // empty names give 21 → 220.5 → 220; "<b>A</b>" is 8 bytes, 29 → 304.5 → 304.
  void separatorRuleFollowsCaptionBytes_data() {
    QTest::addColumn<QString>("hospital");
    QTest::addColumn<QString>("department");
    QTest::addColumn<int>("width");
    // 21 bytes of fixed text between the two names.
    QTest::newRow("30 bytes") << "A医院"
                              << "外科" << 315;
    QTest::newRow("31 bytes, half cut") << "AB医院"
                                        << "外科" << 325;
    QTest::newRow("empty names") << ""
                                 << "" << 220;
    QTest::newRow("markup shown as typed") << "<b>A</b>"
                                           << "" << 304;
  }
  void separatorRuleFollowsCaptionBytes() {
    QFETCH(QString, hospital);
    QFETCH(QString, department);
    QFETCH(int, width);
    TestProgram p;
    app().hospitalName = hospital;
    app().currentDepartment = department;
    // The names are set in app() before the window is built, since nothing else feeds them to it.
    auto* w = new MainWindow;
    QCOMPARE(w->unit("间隔线框")->width(), width);
    // Plain text, so markup in a name is shown as typed and counted byte by byte.
    QCOMPARE(w->titleLabel()->textFormat(), Qt::PlainText);
    QCOMPARE(w->titleLabel()->text(), hospital + " 电子病历书写系统    " + department);
  }

  void clockText_data() {
    QTest::addColumn<QTime>("time");
    QTest::addColumn<QString>("text");
    QTest::newRow("hour unpadded") << QTime(9, 5, 7) << "9︰05︰07";
    QTest::newRow("midnight") << QTime(0, 0, 0) << "0︰00︰00";
    QTest::newRow("evening") << QTime(23, 59, 10) << "23︰59︰10";
  }
  void clockText() {
    QFETCH(QTime, time);
    QFETCH(QString, text);
    TestProgram p;
    auto* w = new MainWindow;
    // Fixed after the window exists; the tick reads the clock when it is called.
    wb::clock::setFixed(QDateTime(QDate(2013, 3, 5), time));
    w->OnMainWindowTimer1Tick();
    QCOMPARE(w->clockLabel()->text(), text);
  }

  void embeddingReplacesTheWindowAtOnce() {
    TestProgram p;
    auto* w = new MainWindow;
    w->show();
    QPointer<QWidget> a = new QWidget;
    a->setObjectName("ChartA");
    // The embedded window fills the content frame from (0, 0) and is found by its object name
    // through wb::loadedWindow.
    EmbedInContentFrame(a);
    QCOMPARE(a->parentWidget(), static_cast<QWidget*>(w->contentFrame()));
    QCOMPARE(a->geometry(), QRect(QPoint(0, 0), w->contentFrame()->size()));
    QCOMPARE(wb::loadedWindow("ChartA"), a.data());

    QPointer<QWidget> b = new QWidget;
    b->setObjectName("ChartB");
    EmbedInContentFrame(b);
    // Gone before the event loop runs.
    QVERIFY(!wb::isWindowLoaded(a));
    QVERIFY(wb::loadedWindow("ChartA") == nullptr);
    QVERIFY(a->isHidden());
    // The frame's record now holds only the new window and its name.
    QCOMPARE(app().contentFrameChildren.size(), 1);
    QCOMPARE(app().contentFrameChildren.first().window.data(), b.data());
    QCOMPARE(app().contentFrameChildren.first().windowName, QString("ChartB"));
    QCOMPARE(visibleUnitsIn(w->contentFrame()), QString("ChartB"));
    flushDeletes();
    QVERIFY(a.isNull());
    QVERIFY(wb::isWindowLoaded(b));

    // The same window placed again stays.
    EmbedInContentFrame(b);
    QVERIFY(wb::isWindowLoaded(b));
    // Placing the same window again adds no second entry.
    QCOMPARE(app().contentFrameChildren.size(), 1);

    // Closing the content frame's window: gone at once, the list empty.
    CloseContentFrameWindow();
    QVERIFY(!wb::isWindowLoaded(b));
    QVERIFY(app().contentFrameChildren.isEmpty());
    CloseContentFrameWindow();  // nothing there: nothing happens

    // The settings frame at (0, 0), the menu frame at (-1, 1).
    QPointer<QWidget> s = new QWidget;
    EmbedInSettingsFrame(s);
    QCOMPARE(s->geometry(), QRect(QPoint(0, 0), w->settingsFrame()->size()));
    QPointer<QWidget> m = new QWidget;
    m->setObjectName("FormatTemplateMenuWindow");
    EmbedInMenuFrame(m);
    // The menu frame takes the window at (−1, 1) with the frame's exact size, whereas the bar
    // built at opening was one pixel wider.
    QCOMPARE(m->pos(), QPoint(-1, 1));
    QCOMPARE(m->size(), w->menuFrame()->size());
    QVERIFY(w->menuBar() == nullptr);  // the menu bar went with it
    QCOMPARE(app().menuFrameChildren.size(), 1);

    // Loading the menu bar again removes the format-template menu at once.
    MainMenuBarWindow* bar = LoadMainMenuBarWindow();
    QVERIFY(!wb::isWindowLoaded(m));
    QCOMPARE(w->menuBar(), bar);
    QCOMPARE(visibleUnitsIn(w->menuFrame()), QString("MainMenuBarWindow"));
    flushDeletes();
    QVERIFY(m.isNull());
  }

  // A window whose own routine puts its successor in its place survives
  // until that routine has returned.
  void windowReplacedFromItsOwnRoutine() {
    TestProgram p;
    auto* w = new MainWindow;
    QPointer<QWidget> first = new QWidget;
    auto* button = new QPushButton(first);
    QPointer<QWidget> second;
    bool ranToEnd = false;
    // The connection's context is `first`, so the slot is dropped if `first` is deleted; the
    // lambda holds `button` by value and the rest by reference.
    QObject::connect(button, &QPushButton::clicked, first, [&, button] {
      second = new QWidget;
      EmbedInMenuFrame(second);
      // Still here: the routine may go on using its own window.
      button->setText("done");
      ranToEnd = true;
    });
    EmbedInMenuFrame(first);
    // click() runs the slot synchronously, so the replacement happens inside first's own call
    // stack.
    button->click();
    QVERIFY(ranToEnd);
    // Unloaded already, yet alive until the flush below deletes it.
    QVERIFY(!wb::isWindowLoaded(first));
    flushDeletes();
    QVERIFY(first.isNull());
    QCOMPARE(second->parentWidget(), static_cast<QWidget*>(w->menuFrame()));
  }

  void maximiseAndRestoreStick() {
    TestProgram p;
    auto* w = new MainWindow;
    w->show();
    QVERIFY(QTest::qWaitForWindowExposed(w));
    // The window opens maximised to the screen's work area; QTRY_COMPARE waits for the geometry to
    // settle.
    const QRect area = w->screen()->availableGeometry();
    QTRY_COMPARE(w->geometry(), area);
    QVERIFY(w->isMaximisedLayout());
    QCOMPARE(w->unit("最大按钮")->property("pictures").toString(), QString("restore"));
    QVERIFY(!w->dragAnywhere());
    // The layout ran for the work area.
    QCOMPARE(w->unit("关闭按钮")->pos(), QPoint(area.width() - 47, 1));

    QTest::mouseClick(w->unitAs<QToolButton>("最大按钮"), Qt::LeftButton);
    // Restoring centres a 1000 × 700 window in the work area: for a 1920 × 1040 area at (0, 0)
    // that is (460, 170).
    const QRect restored(area.x() + (area.width() - 1000) / 2, area.y() + (area.height() - 700) / 2,
                         1000, 700);
    QTRY_COMPARE(w->geometry(), restored);
    QCOMPARE(w->unit("最大按钮")->property("pictures").toString(), QString("maximise"));
    QVERIFY(w->dragAnywhere());
    // Further size changes keep the restored size.
    QTest::qWait(50);
    QCoreApplication::processEvents();
    QCOMPARE(w->size(), QSize(1000, 700));
    // 953 = 1000 − 47, the same rule as when maximised.
    QCOMPARE(w->unit("关闭按钮")->pos(), QPoint(953, 1));
    // 802 × 580 is 1000 − 198 by 700 − 120, the layout's rule for the record frame.
    QCOMPARE(w->unit("病历外形框")->size(), QSize(802, 580));

    // The tray's double click maximises again, and restores again.
    w->OnMainWindowTrayEvent(2);
    // Tray event kind 2 toggled the size like the maximise button, back to the work area.
    QTRY_COMPARE(w->geometry(), area);
    QVERIFY(!w->dragAnywhere());
    // The tray's 最大化 entry toggles too, back to the restored size.
    w->popupMenu("托盘菜单")->findChild<QAction*>("最大化")->trigger();
    QTRY_COMPARE(w->size(), QSize(1000, 700));
    w->OnMainWindowTrayEvent(1);  // other kinds do nothing
    QCOMPARE(w->size(), QSize(1000, 700));

    QTest::mouseClick(w->unitAs<QToolButton>("最小按钮"), Qt::LeftButton);
    QTRY_VERIFY(w->windowState() & Qt::WindowMinimized);
  }

  void popupMenusAndTray() {
    TestProgram p;
    auto* w = new MainWindow;
    // Each named popup menu is built with the window, none of them shown.
    for (const char* name :
         {"助手菜单", "列表菜单", "托盘菜单", "选择夹菜单1", "选择夹菜单2", "病历菜单", "新增"}) {
      QVERIFY2(w->popupMenu(name), name);
      QVERIFY(!w->popupMenu(name)->isVisible());
    }
    QStringList tray;
    for (QAction* a : w->popupMenu("托盘菜单")->actions()) tray << a->text();
    QCOMPARE(tray, QStringList({"最大化", "关  闭"}));
    // Offscreen there is no notification area: the program runs without the icon.
    if (!QSystemTrayIcon::isSystemTrayAvailable()) QVERIFY(w->trayIcon() == nullptr);
  }

  // Every route out asks the save question first, then the window goes.
  void exitRoutesAskTheSaveQuestion_data() {
    QTest::addColumn<QString>("route");
    QTest::newRow("close button") << "关闭按钮";
    QTest::newRow("exit button") << "退出按钮";
    QTest::newRow("file menu") << "退出系统";
    QTest::newRow("tray menu") << "关  闭";
  }
  void exitRoutesAskTheSaveQuestion() {
    QFETCH(QString, route);
    TestProgram p;
    int asked = 0;
    hooks().mayLeaveRecord = [&] {
      // QVERIFY expands to a return statement, so it is wrapped in a void lambda while the hook
      // still returns bool; it proves the question comes while the window is still visible.
      [&] { QVERIFY(mainWindow() && mainWindow()->isVisible()); }();
      ++asked;
      return true;
    };
    QPointer<MainWindow> w = new MainWindow;
    w->show();
    // The file-menu entry, the tray entry, or one of the two toolbuttons found by its object name.
    if (route == "退出系统") w->menuBar()->item(" 文件 ", "退出系统")->trigger();
    else if (route == "关  闭") w->popupMenu("托盘菜单")->findChild<QAction*>("关  闭")->trigger();
    else QTest::mouseClick(w->unitAs<QToolButton>(route), Qt::LeftButton);
    QCOMPARE(asked, 1);
    // After a yes the window hides and stops its clock, then is deleted later.
    QVERIFY(w->isHidden());
    QVERIFY(!w->clockTimer()->isActive());
    flushDeletes();
    QVERIFY(w.isNull());
  }

  void closeWaitsWhileAModalWindowIsOpen() {
    TestProgram p;
    int asked = 0;
    // Always agrees, but counts each question.
    hooks().mayLeaveRecord = [&] { return ++asked > 0; };
    QPointer<MainWindow> w = new MainWindow;
    w->show();
    {
      // Scoped so this stack dialog, a child of w, is destroyed before w is deleted; otherwise w
      // would delete an object living on the stack.
      QDialog modal(w);
      modal.setWindowModality(Qt::ApplicationModal);
      modal.show();
      QVERIFY(QApplication::activeModalWidget() == &modal);
      // With an application-modal window open, both close paths return without asking or closing.
      w->CloseMainWindow();
      w->OnTrayPopupCloseSelected();
      flushDeletes();
      QVERIFY(!w.isNull());
      QVERIFY(w->isVisible());
      QCOMPARE(asked, 0);
      modal.hide();
    }
    w->CloseMainWindow();
    QCOMPARE(asked, 1);
    flushDeletes();
    QVERIFY(w.isNull());
  }

  void statusButtonsListTheirState() {
    TestProgram p;
    QStringList calls;
    // Hooks set before construction, so the listing done on opening is recorded too.
    hooks().listInHospitalPatients = [&] { calls << "在院"; };
    hooks().listPendingPatients = [&] { calls << "待结"; };
    hooks().listDischargedPatients = [&] { calls << "出院"; };
    auto* w = new MainWindow;
    w->show();
    QTest::mouseClick(w->pendingButton(), Qt::LeftButton);
    QTest::mouseClick(w->dischargedButton(), Qt::LeftButton);
    QTest::mouseClick(w->dischargedButton(), Qt::LeftButton);  // stays chosen
    QVERIFY(w->dischargedButton()->isChecked());
    // The first 在院 comes from opening; clicking the chosen button again lists again.
    QCOMPARE(calls, QStringList({"在院", "待结", "出院", "出院"}));
    QVERIFY(!w->inHospitalButton()->isChecked() && !w->pendingButton()->isChecked());
    // The program may leave no state chosen.
    w->dischargedButton()->setChecked(false);
    QVERIFY(!w->inHospitalButton()->isChecked() && !w->pendingButton()->isChecked() &&
            !w->dischargedButton()->isChecked());
  }

  // The word-processing unit takes the place of its stand-in and is laid out from then on.
  void replaceUnitKeepsPlaceAndLayout() {
    TestProgram p;
    auto* w = new MainWindow;
    w->show();
    QWidget* placeholder = w->unit("办公组件1");
    QWidget* frame = placeholder->parentWidget();
    const QRect place = placeholder->geometry();
    QPointer<QWidget> old = placeholder;
    auto* editor = new QLineEdit;
    // The old widget is deleted at once, not deferred, and the new one takes its name, parent and
    // geometry.
    QVERIFY(w->replaceUnit("办公组件1", editor));
    QVERIFY(old.isNull());
    QCOMPARE(w->unit("办公组件1"), static_cast<QWidget*>(editor));
    QCOMPARE(editor->objectName(), QString("办公组件1"));
    QCOMPARE(editor->parentWidget(), frame);
    QCOMPARE(editor->geometry(), place);
    w->ToggleMainWindowSize();
    // After the toggle the window is 1000 × 700, so the unit follows the layout: width 1000 − 200
    // = 800, height 700 − 155 = 545.
    QTRY_COMPARE(editor->geometry(), QRect(1, 34, 800, 545));
    // An unknown name returns false; the widget is parented to w so it is still freed.
    QVERIFY(!w->replaceUnit("没有这个", new QWidget(w)));
  }

  void helpAndDownloadPages() {
    TestProgram p;
    auto* w = new MainWindow;
    QString opened;
    // Each expect answers the next "url" request; returning true reports the page as shown.
    p.dialogs().expect("url", [&](wbtest::Request& r) {
      opened = r.text;
      return QVariant(true);
    });
    w->menuBar()->item(" 帮助 ", "使用说明")->trigger();
    QCOMPARE(opened,
             QUrl::fromLocalFile(p.folder() + "/青禾电子病历书写帮助/index.html").toString());
    // Nothing could show it: the message names the guide's file.
    p.dialogs().expect("url", [](wbtest::Request&) { return QVariant(false); });
    // The failure message is answered with OK.
    p.dialogs().confirmOk();
    w->menuBar()->item(" 帮助 ", "使用说明")->trigger();
    QVERIFY2(p.dialogs().texts().last().contains(p.folder() + "/青禾电子病历书写帮助/index.html"),
             qPrintable(p.dialogs().texts().last()));
    p.dialogs().expect("url", [&](wbtest::Request& r) {
      opened = r.text;
      return QVariant(true);
    });
    // The download submenu's first and second actions open the two download addresses in that
    // order.
    w->menuBar()->menu(" 帮助 ")->findChild<QMenu*>("系统下载")->actions().at(0)->trigger();
    QCOMPARE(opened, DownloadSite::Address1);
    p.dialogs().expect("url", [&](wbtest::Request& r) {
      opened = r.text;
      return QVariant(true);
    });
    w->menuBar()->menu(" 帮助 ")->findChild<QMenu*>("系统下载")->actions().at(1)->trigger();
    QCOMPARE(opened, DownloadSite::Address2);
    WB_VERIFY_DIALOGS(p);
  }

  void treeColours() {
    // Both trees get the same delegate and the same current row; only the one named by
    // setCustomDrawTree must be coloured.
    QTreeWidget tree, other;
    for (QTreeWidget* t : {&tree, &other}) {
      t->setHeaderHidden(true);
      t->resize(200, 120);
      for (const char* text : {"12床 王一", "3床  李二", "5床  赵三"})
        new QTreeWidgetItem(t, {QString::fromUtf8(text)});
      wb::installTreeColours(t);
      t->setCurrentItem(t->topLevelItem(1));
    }
    wb::setCustomDrawTree(&tree);
    ItemColours c = sample(tree, tree.topLevelItem(1));
    // The background must match exactly; the text only closely, since antialiasing blends its
    // edges.
    QCOMPARE(c.background, wb::kCurrentItemBackground);
    QVERIFY2(distance(c.text, wb::kCurrentItemText) < 60, qPrintable(c.text.name()));
    for (int i : {0, 2}) {
      c = sample(tree, tree.topLevelItem(i));
      QCOMPARE(c.background, wb::kOtherItemBackground);
      QVERIFY2(distance(c.text, wb::kOtherItemText) < 60, qPrintable(c.text.name()));
    }
    // Another tree is not coloured, even with the same delegate.
    QVERIFY(sample(other, other.topLevelItem(1)).background != wb::kCurrentItemBackground);

    // No current item: every item navy on white.
    tree.setCurrentIndex(QModelIndex());
    for (int i : {0, 1, 2}) {
      c = sample(tree, tree.topLevelItem(i));
      QCOMPARE(c.background, wb::kOtherItemBackground);
      QVERIFY2(distance(c.text, wb::kOtherItemText) < 60, qPrintable(c.text.name()));
    }

    // The colouring follows the target at once.
    wb::setCustomDrawTree(&other);
    QCOMPARE(sample(other, other.topLevelItem(1)).background, wb::kCurrentItemBackground);
    tree.setCurrentItem(tree.topLevelItem(0));
    QVERIFY(sample(tree, tree.topLevelItem(0)).background != wb::kCurrentItemBackground);
    // Clears the global target so later tests start uncoloured.
    wb::setCustomDrawTree(nullptr);
  }

  // Rows are copied from their first drawing: every copy holds the very
  // pixels the style draws for the row as it is now (current or not, with its
  // picture, its text cut short or changed), the first time and the next.
  void treeRowsCopiedAsDrawn() {
    QTreeWidget coloured, straight;
    QPixmap picture(16, 16);
    picture.fill(QColor(214, 92, 140));
    for (QTreeWidget* t : {&coloured, &straight}) {
      t->setHeaderHidden(true);
      // Each row gets a flat-coloured icon, and in a 160-wide view the third row's long text is
      // cut short.
      t->resize(160, 120);
      for (const char* text : {"12床 王一", "3床  李二", "5床  赵三长长长长长长长长长长长长的名字"})
        (new QTreeWidgetItem(t, {QString::fromUtf8(text)}))->setIcon(0, QIcon(picture));
      t->show();
    }
    wb::installTreeColours(&coloured);
    straight.setItemDelegate(new StraightColours(&straight));
    // One tree is coloured at a time: each is grabbed while it is the one.
    const auto grab = [](QTreeWidget& t) {
      // Only the chosen tree is coloured, so the target is set before each grab.
      wb::setCustomDrawTree(&t);
      return t.viewport()->grab().toImage();
    };
    const auto same = [&](const char* what) { QVERIFY2(grab(coloured) == grab(straight), what); };
    // Going 1, 0, 1 returns rows to states drawn before, and each choice is grabbed twice so both
    // the first drawing and the copied one are compared.
    for (int current : {1, 0, 1}) {
      coloured.setCurrentItem(coloured.topLevelItem(current));
      straight.setCurrentItem(straight.topLevelItem(current));
      same("a choice");
      same("drawn again");
    }
    // After the text change the old copy of that row must not be reused.
    for (QTreeWidget* t : {&coloured, &straight}) t->topLevelItem(0)->setText(0, "12床 王一一");
    same("a changed text");
    wb::setCustomDrawTree(nullptr);
  }

  // Raising frames that already stand in that order changes nothing (raise()
  // would move each again and have it painted whole); otherwise it is raise()
  // on each in turn.
  void raisingInOrder() {
    QWidget parent;
    auto* a = new QWidget(&parent);
    auto* b = new QWidget(&parent);
    auto* c = new QWidget(&parent);
    parent.show();
    int moves = 0;
    // Counts ZOrderChange events on a, b and c without stopping them.
    struct Count : QObject {
      int* moves;
      bool eventFilter(QObject*, QEvent* e) override {
        if (e->type() == QEvent::ZOrderChange) ++*moves;
        return false;
      }
    } count;
    count.moves = &moves;
    for (QWidget* w : {a, b, c}) w->installEventFilter(&count);
    // children() follows the stacking order that raise() changes, so this lists the widgets bottom
    // to top.
    const auto order = [&] {
      QList<QWidget*> widgets;
      for (QObject* o : parent.children())
        if (o->isWidgetType()) widgets << static_cast<QWidget*>(o);
      return widgets;
    };
    // From a, b, c: a and then b go to the top, leaving c at the bottom.
    wb::raiseInOrder({a, b});
    QCOMPARE(order(), (QList<QWidget*>{c, a, b}));
    QVERIFY(moves > 0);
    moves = 0;
    wb::raiseInOrder({a, b});
    QCOMPARE(order(), (QList<QWidget*>{c, a, b}));
    // Already in order: no widget was moved.
    QCOMPARE(moves, 0);
    // The reversed request does reorder them.
    wb::raiseInOrder({b, a});
    QCOMPARE(order(), (QList<QWidget*>{c, b, a}));
  }
};

QTEST_MAIN(TstMainWindowFrame)
#include "tst_mainwindow_frame.moc"
