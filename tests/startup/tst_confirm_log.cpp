/*
 * Tests the confirm dialog that ShowConfirmDialog shows, its pure layout function
 * ConfirmDialogLayoutFor, FormatDateTime, the three operation-log writers and the init/free of the
 * globals. Each dialog test builds a TestProgram whose dialog stub answers every modal dialog,
 * either through a handler queued with expect or through a queued confirmOk, confirmClose or
 * confirmCancel. The stub also records texts and beeps, and each dialog test ends with
 * WB_VERIFY_DIALOGS on that program. The layout cases call ConfirmDialogLayoutFor with no window
 * at all. The log test reads its three rows back in ID order.
 */
#include <QLabel>
#include <QScrollArea>
#include <QScrollBar>
#include <QPushButton>
#include <QTest>

#include "startup/app_state.h"
#include "startup/confirm_dialog.h"
#include "tests/support/test_program.h"

using wbtest::TestProgram;

class TstConfirmLog : public QObject {
  Q_OBJECT
 private Q_SLOTS:
  void answers() {
    TestProgram p;
    // A notice shows only OK and answers 1.
    p.dialogs().expect("modal", [](wbtest::Request& r) {
      auto* cancel = r.dialog->findChild<QPushButton*>("取消按钮");
      auto* ok = r.dialog->findChild<QPushButton*>("确定按钮");
      // A wrong button set returns -1 instead of clicking, so the QCOMPARE against 1 fails rather
      // than the handler aborting.
      if (!cancel->isHidden() || ok->isHidden()) return QVariant(-1);
      ok->click();
      return QVariant(r.dialog->result());
    });
    QCOMPARE(ShowConfirmDialog("保存成功！", 0), 1);
    p.dialogs().confirmOk();
    QCOMPARE(ShowConfirmDialog("是否保存？", 1), 1);
    // Closed without a button: cancel, although the previous dialog said OK.
    p.dialogs().confirmClose();
    // After confirmClose the answer is 0, and app().confirmResult keeps that same 0.
    QCOMPARE(ShowConfirmDialog("是否保存？", 1), 0);
    QCOMPARE(app().confirmResult, 0);
    p.dialogs().confirmCancel();
    QCOMPARE(ShowConfirmDialog("是否删除？", 1), 0);
    // Every dialog beeps once.
    QCOMPARE(p.dialogs().beeps(), 4);
    WB_VERIFY_DIALOGS(p);
  }

  void lineBreaks() {
    TestProgram p;
    p.dialogs().confirmOk();
    ShowConfirmDialog(" 患者【张三】\r\n\r\n《首次病程记录》保存成功！", 0);
    p.dialogs().confirmOk();
    ShowConfirmDialog("病人信息修改失败\r请正确填写一般信息。", 0);
    // Both "\r\n" and a lone "\r" arrive as "\n", and the leading space is kept.
    QCOMPARE(p.dialogs().texts(), QStringList({" 患者【张三】\n\n《首次病程记录》保存成功！",
                                               "病人信息修改失败\n请正确填写一般信息。"}));
    WB_VERIFY_DIALOGS(p);
  }

  // The message area keeps its size for a text that fits; a longer text
  // lengthens it, a word that does not break widens it (buttons follow), up
  // to most of the screen; beyond that the text scrolls.
  void layoutFollowsTheText_data() {
    QTest::addColumn<QSize>("text");
    QTest::addColumn<QSize>("screen");
    QTest::addColumn<QSize>("window");
    QTest::addColumn<QRect>("message");
    QTest::addColumn<QRect>("ok");
    QTest::addColumn<bool>("scrolls");
    const QSize screen(1360, 768);
    // Worked example: a 248-wide text gives a 345-wide window (248 + 97) and OK at x 280 (24 + 248
    // + 8). The 96-high minimum message area gives a 166-high window (96 + 70), so 60 and 96 both
    // land on 166.
    QTest::newRow("fits") << QSize(248, 60) << screen << QSize(345, 166) << QRect(24, 48, 248, 96)
                          << QRect(280, 80, 48, 64) << false;
    QTest::newRow("exactly fits") << QSize(248, 96) << screen << QSize(345, 166)
                                  << QRect(24, 48, 248, 96) << QRect(280, 80, 48, 64) << false;
    // A 200-high text makes the window 270 high (200 + 70), with OK staying at x 280.
    QTest::newRow("longer") << QSize(248, 200) << screen << QSize(345, 270)
                            << QRect(24, 48, 248, 200) << QRect(280, 80, 48, 64) << false;
    QTest::newRow("a long path") << QSize(400, 80) << screen << QSize(497, 166)
                                 << QRect(24, 48, 400, 96) << QRect(432, 80, 48, 64) << false;
    // The height is capped: a 544-high message gives a 614-high window, about 0.8 of the 768
    // screen, and the rest scrolls.
    QTest::newRow("longer than the screen")
        << QSize(248, 2000) << screen << QSize(345, 614) << QRect(24, 48, 248, 544)
        << QRect(280, 80, 48, 64) << true;
    // The width is capped: a 1127-wide message gives a 1224-wide window (1127 + 97), 0.9 of the
    // 1360 screen, and OK moves to x 1159.
    QTest::newRow("wider than the screen")
        << QSize(3000, 40) << screen << QSize(1224, 166) << QRect(24, 48, 1127, 96)
        << QRect(1159, 80, 48, 64) << true;
    // A screen smaller than the default window never shrinks it below 345 × 166.
    QTest::newRow("a screen smaller than the window")
        << QSize(248, 60) << QSize(300, 150) << QSize(345, 166) << QRect(24, 48, 248, 96)
        << QRect(280, 80, 48, 64) << false;
  }
  void layoutFollowsTheText() {
    QFETCH(QSize, text);
    QFETCH(QSize, screen);
    QFETCH(QSize, window);
    QFETCH(QRect, message);
    QFETCH(QRect, ok);
    QFETCH(bool, scrolls);
    const ConfirmDialogLayout layout = ConfirmDialogLayoutFor(text, screen);
    QCOMPARE(layout.window, window);
    QCOMPARE(layout.message, message);
    QCOMPARE(layout.ok, ok);
    // Cancel always shares OK's column, 48 × 64, placed above it at y 8.
    QCOMPARE(layout.cancel, QRect(ok.x(), 8, 48, 64));
    QCOMPARE(layout.scrolls, scrolls);
  }

  // The window shows its whole text: the journal files and the folder named
  // as unwritable, and the sentence that closes the message, are all within
  // what the message area shows (or scrolls to); a short notice keeps 345 × 166.
  void wholeTextShows_data() {
    QTest::addColumn<QString>("text");
    const QString folder = "/home/ward/青禾电子病历书写系统/病区数据";
    QTest::newRow("notice") << "保存成功！";
    QTest::newRow("unwritable files and folder")
        << "数据库无法写入，没有做任何更改。\r\n以下文件或文件夹没有写入权限：\r\n" + folder +
               "/dzbl.mdb-wal\r\n" + folder + "/dzbl.mdb-shm\r\n" + folder +
               "\r\n请让管理员给它们写入权限后再保存。";
    QString many;
    for (int i = 1; i <= 80; ++i) many += QString("第%1行：病历已保存。\r\n").arg(i);
    QTest::newRow("longer than the screen") << many + "末行";
  }
  void wholeTextShows() {
    QFETCH(QString, text);
    TestProgram p;
    p.dialogs().expect("modal", [&](wbtest::Request& r) {
      QDialog* d = r.dialog;
      d->show();
      auto* label = d->findChild<QLabel*>("透明标签");
      // The label's width and a 1 << 20 high box give the height the word-wrapped text needs.
      const QRect needs = label->fontMetrics().boundingRect(
          QRect(0, 0, label->width(), 1 << 20), Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap,
          label->text());
      // The whole text fits the label, and what shows of the label is in the window.
      [&] {
        // The QVERIFY macros return void, so these checks run in an immediately called lambda; a
        // failure leaves only the lambda, and the OK click below still closes the dialog.
        QVERIFY2(needs.width() <= label->width() && needs.height() <= label->height(),
                 qPrintable(QString("%1x%2 in %3x%4")
                                .arg(needs.width())
                                .arg(needs.height())
                                .arg(label->width())
                                .arg(label->height())));
        QWidget* shown = label->parentWidget() == d ? label : label->parentWidget()->parentWidget();
        QVERIFY(d->rect().contains(QRect(shown->mapTo(d, QPoint(0, 0)), shown->size())));
        if (shown != label) {
          // Scrolled: the last line is reached at the end of the scroll.
          auto* area = qobject_cast<QScrollArea*>(shown);
          QVERIFY(area);
          area->verticalScrollBar()->setValue(area->verticalScrollBar()->maximum());
          // The bottom edge of the label is mapped into the viewport, and one pixel above it is
          // the last row of text.
          const QPoint end = label->mapTo(area->viewport(), QPoint(0, label->height()));
          QVERIFY(area->viewport()->rect().contains(end - QPoint(0, 1)));
        }
        if (text == "保存成功！") {
          QCOMPARE(d->size(), QSize(345, 166));
          QCOMPARE(label->geometry(), QRect(24, 48, 248, 96));
        }
        for (const char* name : {"确定按钮"}) {
          auto* b = d->findChild<QPushButton*>(name);
          QVERIFY(d->rect().contains(b->geometry()));
          // No button may overlap the message area, scrolled or not.
          QVERIFY(!b->geometry().intersects(QRect(shown->mapTo(d, QPoint(0, 0)), shown->size())));
        }
      }();
      d->findChild<QPushButton*>("确定按钮")->click();
      return QVariant(d->result());
    });
    QCOMPARE(ShowConfirmDialog(text, 0), 1);
    // The recorded text is compared in MessageLines form.
    QCOMPARE(p.dialogs().lastText(), MessageLines(text));
    WB_VERIFY_DIALOGS(p);
  }

  void formatDateTime_data() {
    QTest::addColumn<QDateTime>("value");
    QTest::addColumn<QString>("text");
    QTest::newRow("padded") << QDateTime(QDate(2013, 3, 5), QTime(8, 7, 9))
                            << "2013-03-05 08:07:09";
    QTest::newRow("midnight") << QDateTime(QDate(2013, 3, 5), QTime(0, 0, 0))
                              << "2013-03-05 00:00:00";
    QTest::newRow("year end") << QDateTime(QDate(2013, 12, 31), QTime(23, 59, 59))
                              << "2013-12-31 23:59:59";
    // The hour is shown in 24-hour form, and the leap day 2020-02-29 must not be rejected.
    QTest::newRow("afternoon") << QDateTime(QDate(2020, 2, 29), QTime(20, 7, 0))
                               << "2020-02-29 20:07:00";
  }
  void formatDateTime() {
    QFETCH(QDateTime, value);
    QFETCH(QString, text);
    QCOMPARE(FormatDateTime(value), text);
  }

  void logEntries() {
    TestProgram p;
    // An apostrophe in the user name checks that quotes reach the row as typed.
    app().currentUserName = "O'Neil";
    app().currentDepartment = "外科";
    wb::Database db;
    QVERIFY(db.open(p.mainPath()));
    // A quote in a value is stored as typed.
    QVERIFY(WritePatientLogEntry(db, "2013'01", "张'三", LogKind::PatientAdmitted,
                                 "登记患者：张'三", ""));
    QVERIFY(WriteTemplateLogEntry(db, "首次病程记录", LogKind::TemplateSaved,
                                  "保存模版：首次病程记录"));
    QVERIFY(WriteSettingsLogEntry(db, LogKind::Settings, "保存：科室"));
    wb::Query q = db.query("SELECT * FROM 操作日志 ORDER BY ID");
    QVERIFY(q.next());
    // The entry time is expected as 2013-03-05 08:07:09 in FormatDateTime's padded form, not the
    // wall clock.
    QCOMPARE(q.text("CZSJ"), QString("2013-03-05 08:07:09"));
    QCOMPARE(q.text("ZYH"), QString("2013'01"));
    // ZYID holds the same value as ZYH.
    QCOMPARE(q.text("ZYID"), QString("2013'01"));
    QCOMPARE(q.text("HZXM"), QString("张'三"));
    // The entry kind is stored with its trailing space and compared exactly.
    QCOMPARE(q.text("CZSX"), QString("登记患者 "));
    QCOMPARE(q.text("CZRY"), QString("O'Neil"));
    QCOMPARE(q.text("CZNR"), QString("登记患者：张'三"));
    // An empty remark is stored as an empty string, not NULL.
    QVERIFY(!q.value("BZ").isNull());
    QCOMPARE(q.text("BZ"), QString(""));
    QVERIFY(q.next());
    QVERIFY(q.value("ZYH").isNull());  // template and settings entries are system entries
    QCOMPARE(q.text("HZXM"), QString("首次病程记录"));
    // A template entry puts the current department in BZ and the template name in HZXM.
    QCOMPARE(q.text("BZ"), QString("外科"));
    QVERIFY(q.next());
    QVERIFY(q.value("HZXM").isNull());
    QCOMPARE(q.text("CZSX"), QString("系统设置"));
    QVERIFY(!q.next());
    WB_VERIFY_DIALOGS(p);
  }

  void initialGlobals() {
    InitGlobals();
    // Three empty open-record slots and 20 add-menu keys and items are expected after InitGlobals.
    QCOMPARE(app().openRecord, QStringList({"", "", ""}));
    QCOMPARE(app().addMenuTemplateKeys.size(), 20);
    QCOMPARE(app().addMenuItems.size(), 20);
    QCOMPARE(app().templateToolbarFont.size, 9);
    QCOMPARE(app().templateToolbarFont.faceName, QString("宋体"));
    QVERIFY(!app().rightSystemAdmin);
    FreeGlobals();
    // FreeGlobals must clear the initialised flag so that a later InitGlobals starts again.
    QVERIFY(!globalsInitialised());
  }
};

QTEST_MAIN(TstConfirmLog)
#include "tst_confirm_log.moc"
