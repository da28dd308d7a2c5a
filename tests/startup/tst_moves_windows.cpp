/*
 * Tests the windows that move a patient or the database: the transfer dialog, the discharge dialog
 * and its cost parsing, and the backup and restore menu actions. Each test builds a fresh
 * TestProgram and fills the global AppState or the main database. It then queues the answers to
 * the message boxes, file choosers and modal dialogs the code will raise, before the call that
 * raises them. Finally it checks the texts shown and the rows stored, and ends with
 * WB_VERIFY_DIALOGS on the program.
 */
#include <QComboBox>
#include <QDateTimeEdit>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include "startup/app_state.h"
#include "startup/backup_restore.h"
#include "startup/discharge_dialog.h"
#include "startup/patient_transfer_dialog.h"
#include "tests/support/test_program.h"

using wbtest::TestProgram;

class TstMovesWindows : public QObject {
  Q_OBJECT
 private Q_SLOTS:
  // The patient belongs to 内科 under 王. Of three departments, only 外科 has a user.
  void transferDialog() {
    TestProgram p;
    p.addDepartment("内科");
    p.addDepartment("外科");
    p.addDepartment("儿科");
    p.addUser("赵医生", "1", "外科");
    AppState& s = app();
    s.currentDepartment = "内科";
    s.currentUserName = "王";
    s.patientName = "张三";
    s.patientSex = "男";
    s.patientAge = "30岁";
    s.patientDiagnosis = "肺炎";
    s.patientAttendingDoctor = "王";
    s.patientInpatientNo = "100";
    p.mainDb().exec(
        "INSERT INTO 在院病人 (编号, 姓名, 住院号, 科室, 主管医生) VALUES (1, '张三', '100', "
        "'内科', '王')");

    const MovingPatient loaded{1, "张三", "100"};
    // Built with false, the dialog shows only the refusal text and lists no department.
    PatientTransferDialog refused(false, loaded);
    QCOMPARE(refused.confirmationText(), QString("病人转科失败，请确保打开在院病人。"));
    QCOMPARE(refused.departmentBox()->count(), 0);

    PatientTransferDialog d(true, loaded);
    QVERIFY(
        d.confirmationText().startsWith("转科患者信息确认\n\n姓名：张三\n性别：男    年龄：30岁"));
    // The closing line joins the current department and doctor from AppState with two spaces.
    QVERIFY(d.confirmationText().endsWith("当前主管医生：内科  王"));
    {
      // In the program's face, with glyphs that reach the top and the bottom
      // of their line, the five lines of text stay apart.
      s.patientName = "褚赵钱孙";
      // The full-width brackets and the four-character name test glyphs that fill their line.
      s.patientDiagnosis = "颅脑外伤（左侧）";
      PatientTransferDialog shown(true, loaded);
      shown.setFont(QFont("宋体", 9));
      shown.show();
      QVERIFY(QTest::qWaitForWindowExposed(&shown));
      // One band of ink per line: five separate bands mean no two lines' glyphs touch.
      QCOMPARE(wbtest::inkBands(shown.confirmation()).size(), 5);
      // Restored so the later messages still name 张三 and 肺炎.
      s.patientName = "张三";
      s.patientDiagnosis = "肺炎";
    }
    // 儿科 (er) sorts before 外科 (wai). Nothing is preselected, so the user must choose.
    QCOMPARE(d.departmentBox()->count(), 2);                    // never the own department
    QCOMPARE(d.departmentBox()->itemText(0), QString("儿科"));  // pinyin order
    QCOMPARE(d.departmentBox()->currentIndex(), -1);
    d.departmentBox()->setCurrentIndex(0);  // 儿科 has no users
    QCOMPARE(d.doctorBox()->count(), 0);
    // The answer is queued before the click, because the click raises the message box during the
    // call.
    p.dialogs().confirmOk();
    d.confirmButton()->click();
    QCOMPARE(p.dialogs().texts().last(), QString("请正确输入主管医生与转入科室。"));
    QVERIFY(!d.transferred());
    // Choosing the department chooses no doctor: 确定 alone hands the
    // patient to nobody.
    d.departmentBox()->setCurrentIndex(1);
    QCOMPARE(d.doctorBox()->count(), 1);
    QCOMPARE(d.doctorBox()->currentIndex(), -1);
    p.dialogs().confirmOk();
    d.confirmButton()->click();
    QCOMPARE(p.dialogs().texts().last(), QString("请正确输入主管医生与转入科室。"));
    // The refused click wrote nothing: the row still reads 内科 and 王.
    QCOMPARE(p.mainDb().scalar("SELECT 科室 || 主管医生 FROM 在院病人").toString(),
             QString("内科王"));
    d.doctorBox()->setCurrentIndex(0);
    p.dialogs().confirmOk();
    d.confirmButton()->click();
    // Only with both a department and a doctor chosen is 外科赵医生 written.
    QCOMPARE(p.dialogs().texts().last(), QString("患者张三（住院号100）病人转科成功"));
    QVERIFY(d.transferred());
    QCOMPARE(p.mainDb().scalar("SELECT 科室 || 主管医生 FROM 在院病人").toString(),
             QString("外科赵医生"));
    WB_VERIFY_DIALOGS(p);
  }

  void dischargeDialog() {
    TestProgram p;
    DischargeDetails d;
    p.dialogs().modal("DischargeDialog",
                      [](QDialog* w) { w->findChild<QPushButton*>("取消按钮")->click(); });
    // Cancel makes AskDischargeDetails return false.
    QVERIFY(!AskDischargeDetails(QDateTime(), &d));
    p.dialogs().modal("DischargeDialog", [](QDialog* w) {
      // The date box opens on the program's fixed current time.
      QCOMPARE(w->findChild<QDateTimeEdit*>("出院日期框")->dateTime().date(),
               TestProgram::fixedNow().date());
      w->findChild<QLineEdit*>("费用框")->setText("1200.5");
      w->findChild<QPushButton*>("确定按钮")->click();
    });
    QVERIFY(AskDischargeDetails(QDateTime(), &d));
    QCOMPARE(d.cost, QString("1200.5"));
    // The returned time holds minutes, not seconds.
    QCOMPARE(d.when, QDateTime(QDate(2013, 3, 5), QTime(8, 7)));
    // A discharge before the admission is refused in the dialog, which stays
    // open for another date; the same minute is accepted.
    const QDateTime admitted(QDate(2013, 3, 5), QTime(8, 7, 40));
    p.dialogs().modal("DischargeDialog", [&](QDialog* w) {
      auto* date = w->findChild<QDateTimeEdit*>("出院日期框");
      // One minute before admission, 08:06:40, is refused, and the message shows the admission to
      // the second.
      date->setDateTime(admitted.addSecs(-60));
      p.dialogs().confirmOk();
      w->findChild<QPushButton*>("确定按钮")->click();
      // The refusal must not accept the dialog. It may still be open or not yet accepted.
      QVERIFY(w->isVisible() || w->result() != QDialog::Accepted);
      QCOMPARE(p.dialogs().texts().last(),
               QString("出院日期不能早于入院日期（2013年3月5日8时7分40秒），请重新填写！"));
      date->setDateTime(admitted);
      w->findChild<QPushButton*>("确定按钮")->click();
    });
    QVERIFY(AskDischargeDetails(admitted, &d));
    // Accepted at 08:07:40, the discharge comes back as 08:07:00, cut to the minute.
    QCOMPARE(d.when, QDateTime(QDate(2013, 3, 5), QTime(8, 7)));
    WB_VERIFY_DIALOGS(p);
  }

  // The total cost is read as a bill writes it; anything else is refused
  // naming the field, and the typed text stays for the correction.
  void dischargeCostTyped_data() {
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("cost");  // as the discharge gets it; null: refused
    // A default QString is null, while "" is empty but not null. isNull marks refused rows, and
    // the empty row is accepted.
    const QString refused;
    QTest::newRow("grouped") << "1,234.50"
                             << "1234.5";
    QTest::newRow("full width") << "１２３４．５"
                                << "1234.5";
    QTest::newRow("blanks around") << " 88 "
                                   << "88";
    QTest::newRow("empty keeps the stored cost") << ""
                                                 << "";
    // "12,5" has no three digits after its comma, so it is refused, not read as 12.5.
    QTest::newRow("decimal comma") << "12,5" << refused;
    QTest::newRow("words") << "一千元" << refused;
    QTest::newRow("negative") << "-5" << refused;
    QTest::newRow("three decimals") << "1.234" << refused;
    QTest::newRow("exponent") << "1e3" << refused;
    QTest::newRow("too large") << "1000000000" << refused;
  }
  void dischargeCostTyped() {
    QFETCH(QString, typed);
    QFETCH(QString, cost);
    TestProgram p;
    DischargeDetails d;
    p.dialogs().modal("DischargeDialog", [&](QDialog* w) {
      auto* box = w->findChild<QLineEdit*>("费用框");
      box->setText(typed);
      // On refusal the message names the field, the box keeps the text, and Cancel then closes the
      // dialog.
      if (cost.isNull()) {
        p.dialogs().confirmOk();
        w->findChild<QPushButton*>("确定按钮")->click();
        QVERIFY(p.dialogs().texts().last().startsWith("“总费用”"));
        QCOMPARE(box->text(), typed);
        w->findChild<QPushButton*>("取消按钮")->click();
      } else {
        w->findChild<QPushButton*>("确定按钮")->click();
      }
    });
    // AskDischargeDetails returns true exactly for the accepted rows.
    QCOMPARE(AskDischargeDetails(QDateTime(), &d), !cost.isNull());
    if (!cost.isNull()) QCOMPARE(d.cost, cost);
    WB_VERIFY_DIALOGS(p);
  }

  void backupRemembersThePath() {
    TestProgram p;
    const QString target = p.folder() + "/out/第一次";
    QDir().mkpath(p.folder() + "/out");
    p.dialogs().expect("save", [](wbtest::Request& r) {
      // An empty answer cancels the save chooser. A chooser that opens anywhere but
      // DefaultBackupFolder gets a wrong path back.
      return QVariant(r.text == DefaultBackupFolder() ? QString() : QString("wrong start"));
    });
    OnHelpMenuDataBackupSelected();  // cancelled: nothing written
    // The cancelled backup stored no backup address.
    QCOMPARE(p.mainDb().scalar("SELECT 备份地址 FROM 备份").toString(), QString(""));
    p.dialogs().chooseFile("save", target);
    p.dialogs().confirmOk();
    OnHelpMenuDataBackupSelected();
    QCOMPARE(p.dialogs().texts().last(), QString("数据库备份成功！"));
    // ".mdb" is appended to the chosen name, and the full path is remembered.
    QVERIFY(QFile::exists(target + ".mdb"));
    QCOMPARE(p.mainDb().scalar("SELECT 备份地址 FROM 备份").toString(), target + ".mdb");
    // The next dialog starts at the remembered file; ".MDB" still gets ".mdb".
    p.dialogs().expect("save", [&](wbtest::Request& r) {
      // The second chooser must open at the remembered file. Answering ".MDB" shows that the
      // extension check matches case.
      return QVariant(r.text == target + ".mdb" ? target + ".MDB" : QString());
    });
    p.dialogs().confirmOk();
    OnHelpMenuDataBackupSelected();
    QVERIFY(QFile::exists(target + ".MDB.mdb"));
    // The live file itself is never a backup target.
    p.dialogs().chooseFile("save", p.mainPath());
    p.dialogs().confirmOk();
    OnHelpMenuDataBackupSelected();
    QCOMPARE(p.dialogs().texts().last(), QString("数据库备份失败！"));
    WB_VERIFY_DIALOGS(p);
  }

  void restoreReplacesTheDatabase() {
    TestProgram p;
    // The backup holds only 旧. Adding 新 afterwards lets a row count of 1 or 2 tell whether a
    // restore happened.
    p.mainDb().exec("INSERT INTO 在院病人 (编号, 姓名) VALUES (1, '旧')");
    const QString saved = p.folder() + "/saved.mdb";
    p.dialogs().chooseFile("save", saved);
    p.dialogs().confirmOk();
    OnHelpMenuDataBackupSelected();
    p.mainDb().exec("INSERT INTO 在院病人 (编号, 姓名) VALUES (2, '新')");
    int asked = 0, refreshed = 0;
    // The hooks count the save questions and the refreshes after a restore.
    backupRestoreHooks().askSaveQuestion = [&] {
      ++asked;
      return true;
    };
    backupRestoreHooks().afterRestore = [&] { ++refreshed; };
    // Set so the test can see a restore clear it to three empty strings.
    app().openRecord = QStringList{"在院病历", "5", "病程记录"};

    // Cancel at the question, or Enter alone on it: nothing changes.
    for (const bool enter : {false, true}) {
      p.dialogs().chooseFile("open", saved);
      if (enter) p.dialogs().pressEnter("message");
      else p.dialogs().message(QMessageBox::Cancel);
      OnHelpMenuDataRestoreSelected();
      QCOMPARE(p.mainDb().scalar("SELECT count(*) FROM 在院病人").toInt(), 2);
      // The last box asked is the program-titled question, answered with Cancel or with Enter
      // alone.
      QCOMPARE(p.dialogs().asked().last().name, QString("青禾电子病历"));
    }

    // A file that is not a database of ours is refused.
    QFile text(p.folder() + "/text.mdb");
    QVERIFY(text.open(QIODevice::WriteOnly));
    // A few text bytes, which are not a database of the program.
    text.write("hello");
    text.close();
    p.dialogs().chooseFile("open", text.fileName());
    p.dialogs().message(QMessageBox::Ok);
    p.dialogs().confirmOk();
    OnHelpMenuDataRestoreSelected();
    QCOMPARE(p.dialogs().texts().last(),
             QString("数据库还原失败！\n\n所选文件不是本程序的数据库。"));
    QCOMPARE(refreshed, 0);

    p.dialogs().chooseFile("open", saved);
    p.dialogs().message(QMessageBox::Ok);
    p.dialogs().confirmOk();
    OnHelpMenuDataRestoreSelected();
    QCOMPARE(p.dialogs().texts().last(), QString("数据库还原成功！"));
    // Four attempts ran (two cancelled, one refused, one restored). The save question comes before
    // every one of them.
    QCOMPARE(asked, 4);
    // Only the successful restore triggers the refresh.
    QCOMPARE(refreshed, 1);
    QCOMPARE(app().openRecord, QStringList({"", "", ""}));
    wb::Database db;
    // A new connection reads the replaced file, which holds only 旧.
    QVERIFY(db.open(p.mainPath()));
    QCOMPARE(db.scalar("SELECT group_concat(姓名) FROM 在院病人").toString(), QString("旧"));
    // Cleared because the hooks capture asked and refreshed, locals that end with this test.
    backupRestoreHooks() = {};
    WB_VERIFY_DIALOGS(p);
  }
};

QTEST_MAIN(TstMovesWindows)
#include "tst_moves_windows.moc"
