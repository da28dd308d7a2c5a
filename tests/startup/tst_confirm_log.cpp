#include <QLabel>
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
      if (!cancel->isHidden() || ok->isHidden()) return QVariant(-1);
      ok->click();
      return QVariant(r.dialog->result());
    });
    QCOMPARE(ShowConfirmDialog("保存成功！", 0), 1);
    p.dialogs().confirmOk();
    QCOMPARE(ShowConfirmDialog("是否保存？", 1), 1);
    // Closed without a button: cancel, although the previous dialog said OK.
    p.dialogs().confirmClose();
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
    QCOMPARE(p.dialogs().texts(), QStringList({" 患者【张三】\n\n《首次病程记录》保存成功！",
                                               "病人信息修改失败\n请正确填写一般信息。"}));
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
    QCOMPARE(q.text("CZSJ"), QString("2013-03-05 08:07:09"));
    QCOMPARE(q.text("ZYH"), QString("2013'01"));
    QCOMPARE(q.text("ZYID"), QString("2013'01"));
    QCOMPARE(q.text("HZXM"), QString("张'三"));
    QCOMPARE(q.text("CZSX"), QString("登记患者 "));
    QCOMPARE(q.text("CZRY"), QString("O'Neil"));
    QCOMPARE(q.text("CZNR"), QString("登记患者：张'三"));
    QVERIFY(!q.value("BZ").isNull());
    QCOMPARE(q.text("BZ"), QString(""));
    QVERIFY(q.next());
    QVERIFY(q.value("ZYH").isNull());  // template and settings entries are system entries
    QCOMPARE(q.text("HZXM"), QString("首次病程记录"));
    QCOMPARE(q.text("BZ"), QString("外科"));
    QVERIFY(q.next());
    QVERIFY(q.value("HZXM").isNull());
    QCOMPARE(q.text("CZSX"), QString("系统设置"));
    QVERIFY(!q.next());
    WB_VERIFY_DIALOGS(p);
  }

  void initialGlobals() {
    InitGlobals();
    QCOMPARE(app().openRecord, QStringList({"", "", ""}));
    QCOMPARE(app().addMenuTemplateKeys.size(), 20);
    QCOMPARE(app().addMenuItems.size(), 20);
    QCOMPARE(app().templateToolbarFont.size, 9);
    QCOMPARE(app().templateToolbarFont.faceName, QString("宋体"));
    QVERIFY(!app().rightSystemAdmin);
    FreeGlobals();
    QVERIFY(!globalsInitialised());
  }
};

QTEST_MAIN(TstConfirmLog)
#include "tst_confirm_log.moc"
