/*
 * Drives the login window end to end against a per-test database that TestProgram builds. Each
 * slot fills departments and accounts, then builds a LoginWindow, which reads its lists when it is
 * constructed. It then presses 确定 or Enter and checks the global app() state, the main window, and
 * the dialogs that were answered in advance through p.dialogs(). The cleanup slot deletes any main
 * window after each test, and pressOk relies on that because it only checks whether one exists.
 * Data-driven slots cover the password digest, the default department, refused logins, and damaged
 * or held database files; for a held file, main lets this same executable run as a second process.
 */
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTest>
#include <QTreeWidget>

#include "platform/ui/grid_unit.h"
#include "schema/schema.h"
#include "admin/system_settings_window.h"
#include "admin/user_rights_window.h"
#include "startup/app_state.h"
#include "startup/hooks.h"
#include "startup/login_window.h"
#include "startup/main_window.h"
#include "tests/support/other_program.h"
#include "tests/support/test_program.h"

using wbtest::TestProgram;

namespace {
// Logs in through the real window and reports whether the main window opened.
bool pressOk(LoginWindow& w) {
  // The result only means that some main window exists, so a window left over from an earlier step
  // would read as success. Calling cleanup and closeMainWindow between steps prevents that.
  QTest::mouseClick(w.okButton(), Qt::LeftButton);
  return mainWindow() != nullptr;
}
void closeMainWindow() {
  // Deleting a null pointer does nothing, so this may run when no login succeeded. Flushing
  // DeferredDelete afterwards destroys objects queued with deleteLater, such as a login window
  // that closed itself, before the next step looks.
  delete mainWindow();
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}
// Expected rights in the order the tests build them, from rightSystemAdmin to
// rightStatisticsQuery. The four true entries are what normalRoadTakesTheAccountsRights expects
// from the four flag columns it sets to 1, with the administrator flag first and false.
const QList<bool> kAllButAdmin{false, true, true, false, true, false, false, true};
}  // namespace

class TstLogin : public QObject {
  Q_OBJECT
 private Q_SLOTS:
  // QtTest runs this after every test function, so no main window survives into the next one.
  void cleanup() { closeMainWindow(); }

  // Blanks are trimmed from both ends before digesting, whether they are ASCII spaces or
  // full-width U+3000. So 123 with surrounding blanks gives the slice of 123, and a password of
  // blanks only gives the slice of the empty password. The expected slices are compared as exact
  // text.
  void passwordDigestSlice_data() {
    QTest::addColumn<QString>("password");
    QTest::addColumn<QString>("slice");
    QTest::newRow("empty") << ""
                           << "cd98f00b";
    QTest::newRow("ascii") << "123"
                           << "962ac590";
    QTest::newRow("ascii blanks") << "  123 "
                                  << "962ac590";
    QTest::newRow("full-width blanks") << QString::fromUtf8("\u3000123\u3000 ") << "962ac590";
    QTest::newRow("only blanks") << QString::fromUtf8(" \u3000 ") << "cd98f00b";
    QTest::newRow("chinese") << "密码"
                             << "e30f0c96";
    QTest::newRow("mixed") << "abc王"
                           << "11a51c43";
  }
  void passwordDigestSlice() {
    QFETCH(QString, password);
    QFETCH(QString, slice);
    QCOMPARE(PasswordDigestSlice(password), slice);
  }

  // Each list gives the mark column of 内科, 外科 and 儿科, in that order. Only a mark that equals √
  // after trimming counts, and the last marked row in table order wins. With none marked, or only
  // other text such as v, there is no current text.
  void defaultDepartment_data() {
    QTest::addColumn<QStringList>("marks");
    QTest::addColumn<QString>("chosen");
    QTest::newRow("none marked") << QStringList{"", "", ""} << "";
    QTest::newRow("one") << QStringList{"", "√", ""} << "外科";
    QTest::newRow("last marked wins") << QStringList{"√", "", "√"} << "儿科";
    QTest::newRow("trimmed") << QStringList{"", "", QString::fromUtf8(" √\u3000")} << "儿科";
    QTest::newRow("other text") << QStringList{"v", "", ""} << "";
  }
  void defaultDepartment() {
    QFETCH(QStringList, marks);
    QFETCH(QString, chosen);
    TestProgram p;
    const QStringList names{"内科", "外科", "儿科"};
    for (int i = 0; i < 3; ++i) p.addDepartment(names[i], marks[i]);
    // The only account belongs to 外科, so the user box has one entry exactly when 外科 is the chosen
    // department.
    p.addUser("李医生", "1", "外科");
    LoginWindow w;
    // Listed in pinyin order; the default is the last marked row of the table.
    QStringList listed;
    for (int i = 0; i < w.departmentBox()->count(); ++i) listed << w.departmentBox()->itemText(i);
    QCOMPARE(listed, QStringList({"儿科", "内科", "外科"}));
    QCOMPARE(w.departmentBox()->currentText(), chosen);
    // Only the chosen department's users are listed. The hint stays hidden:
    // an account exists, so the empty login would not be let in.
    const bool surgery = chosen == "外科";
    QCOMPARE(w.userBox()->count(), surgery ? 1 : 0);
    QVERIFY(w.firstRunHint()->isHidden());
    // Choosing another department relists its users.
    w.departmentBox()->setCurrentIndex(w.departmentBox()->findText("外科"));
    QCOMPARE(w.userBox()->count(), 1);
    QVERIFY(w.firstRunHint()->isHidden());
    // The user box is not editable, so only a listed account can be chosen.
    QVERIFY(!w.userBox()->isEditable());
    WB_VERIFY_DIALOGS(p);
  }

  // With no row in 用户 the hint is shown and any password is let in. The session gets an empty user
  // name, the marked department and every right, and the hospital name is read from the 备份 table.
  void firstRunOnFreshDatabase() {
    TestProgram p;
    p.mainDb().exec("UPDATE 备份 SET 医院名称='第一医院'");
    p.addDepartment("内科", "√");
    LoginWindow w;
    QVERIFY(!w.firstRunHint()->isHidden());
    QCOMPARE(w.firstRunHint()->text(),
             QString("     初始用户名、密码均为空  \n请进入程序后及时注册你自己的用户"));
    // The typed password is ignored on this road, so an arbitrary one still opens the main window.
    w.passwordBox()->setText("whatever");
    QVERIFY(pressOk(w));
    const AppState& s = app();
    QCOMPARE(s.currentUserName, QString(""));
    QCOMPARE(s.currentDepartment, QString("内科"));
    QCOMPARE(s.hospitalName, QString("第一医院"));
    QVERIFY(s.rightSystemAdmin && s.rightWriteOthersRecords && s.rightReviseOthersRecords &&
            s.rightReadDischargedRecords && s.rightDrawTemperatureChart && s.rightPrescribeOrders &&
            s.rightMaintainOrderItems && s.rightStatisticsQuery);
    WB_VERIFY_DIALOGS(p);
  }

  void departmentWithoutUsersDoesNotGrantRights() {
    TestProgram p;
    p.addDepartment("内科", "√");
    p.addDepartment("外科");
    // Every right is set for an account of the unmarked department, to show that none of them
    // reaches a login made in the chosen department, which has no account.
    p.addUser("李医生", "1", "外科", {true, true, true, true, true, true, true, true});
    LoginWindow w;
    w.show();
    QCOMPARE(w.userBox()->count(), 0);  // the chosen department lists nobody
    QVERIFY(w.firstRunHint()->isHidden());
    // The refusal shows one message box; its Ok answer is queued before the click so the test does
    // not wait on it.
    p.dialogs().message(QMessageBox::Ok);
    QVERIFY(!pressOk(w));
    QCOMPARE(p.dialogs().asked().last().text, QString("用户名或密码输入错误。"));
    QVERIFY(!app().rightSystemAdmin);
    // A refused login leaves the window open for another try.
    QVERIFY(w.isVisible());
    WB_VERIFY_DIALOGS(p);
  }

  // Accounts whose department has no row in 科室 (removed, or never there)
  // are still listed under their department and can log in.
  void departmentsOnlyAccountsName() {
    // Two accounts name a department with no row in 科室, one has an empty department and one has
    // NULL. The box is expected to hold 内科 from 科室, then 旧科, then a single empty entry that
    // gathers both the empty and the NULL accounts.
    TestProgram p;
    p.addDepartment("内科", "√");
    p.addUser("王医生", "1", "内科");
    p.addUser("李医生", "2", "旧科");
    p.addUser("周医生", "3", "旧科");
    // Raw inserts let 科室 hold an empty string and NULL, which addUser is not asked to write.
    p.mainDb().exec("INSERT INTO 用户 (用户, 密码, 科室) VALUES ('赵医生', ?, '')",
                    {PasswordDigestSlice("4")});
    p.mainDb().exec("INSERT INTO 用户 (用户, 密码, 科室) VALUES ('钱医生', ?, NULL)",
                    {PasswordDigestSlice("5")});
    LoginWindow w;
    QCOMPARE(w.departmentBox()->count(), 3);
    QCOMPARE(w.departmentBox()->itemText(1), QStringLiteral("旧科"));
    QCOMPARE(w.departmentBox()->itemText(2), QStringLiteral(""));
    // The marked department from 科室 is current, even though it sorts first here only because 科室
    // rows come before names taken from accounts.
    QCOMPARE(w.departmentBox()->currentIndex(), 0);
    w.departmentBox()->setCurrentIndex(2);
    QCOMPARE(w.userBox()->count(), 2);
    w.departmentBox()->setCurrentIndex(1);
    QCOMPARE(w.userBox()->count(), 2);
    // Index 1 is 周医生, since 李医生 sorts before it in pinyin order.
    w.userBox()->setCurrentIndex(1);
    w.passwordBox()->setText("3");
    QVERIFY(pressOk(w));
    QCOMPARE(app().currentUserName, QStringLiteral("周医生"));
    QCOMPARE(app().currentDepartment, QStringLiteral("旧科"));
    WB_VERIFY_DIALOGS(p);
  }

  // A fresh database, as shipped, from the first login to the ward's own
  // accounts: the way in stays open until an account exists, and the account
  // made can log in after a restart while the empty login is refused.
  void freshDatabaseRoad() {
    TestProgram p;
    // Resetting the hook table and installing the real handlers lets callHook below open the
    // actual settings window.
    hooks() = Hooks();
    InstallHooks();
    {
      LoginWindow w;
      QCOMPARE(w.departmentBox()->count(), 0);
      QVERIFY(!w.firstRunHint()->isHidden());
      // Here the password is empty, and it passes because no account exists yet.
      QVERIFY(pressOk(w));
    }
    QVERIFY(app().rightSystemAdmin);
    {
      // No department yet: the account is refused, with what to do.
      UserRightsWindow users;
      // The department box is empty because 科室 has no row yet; the add is refused and nothing is
      // written to 用户.
      QCOMPARE(users.departmentBox()->count(), 0);
      users.nameBox()->setText("王医生");
      users.levelBox()->setCurrentIndex(0);
      users.newPasswordBox()->setText("pw");
      users.confirmPasswordBox()->setText("pw");
      p.dialogs().confirmOk();
      users.OnAddButtonClicked();
      QCOMPARE(p.dialogs().texts().last(),
               QStringLiteral("请先在系统设置中添加科室，再添加用户。"));
      QCOMPARE(p.mainDb().scalar("select count(*) from 用户").toInt(), 0);
    }
    {
      // The department through the settings page, then the account.
      callHook(hooks().onMaintenanceMenuSettingsSelected);
      SystemSettingsWindow* settings = loadedSystemSettingsWindow();
      QVERIFY(settings);
      settings->itemTree()->setCurrentItem(settings->itemTree()->topLevelItem(1));
      settings->OnAddItemButtonClicked();
      // Row 1 is the row just added, and column 1 takes the department name.
      settings->grid()->SetGridCell(1, 1, "内科");
      settings->grid()->SetGridCell(1, 2, "30");
      p.dialogs().confirmOk();
      settings->OnSaveItemButtonClicked();
      QCOMPARE(p.dialogs().texts().last(), QStringLiteral("科室信息保存成功！"));
      UserRightsWindow users;
      // Index 0 is the 内科 row just saved, the only department there is.
      users.departmentBox()->setCurrentIndex(0);
      users.nameBox()->setText("王医生");
      users.levelBox()->setCurrentIndex(0);
      users.newPasswordBox()->setText("pw");
      users.confirmPasswordBox()->setText("pw");
      p.dialogs().confirmOk();
      users.OnAddButtonClicked();
      QCOMPARE(p.dialogs().texts().last(), QStringLiteral("新添加用户成功。"));
    }
    // Deleting the main window and rebuilding the globals acts as a restart. programFolder is set
    // again after InitGlobals so the new session opens this test's files.
    closeMainWindow();
    FreeGlobals();
    InitGlobals();
    app().programFolder = p.folder();
    // The restart: the account is listed and logs in; the empty login is refused.
    LoginWindow w;
    QVERIFY(w.firstRunHint()->isHidden());
    w.departmentBox()->setCurrentIndex(0);
    QCOMPARE(w.userBox()->currentText(), QStringLiteral("王医生"));
    p.dialogs().message(QMessageBox::Ok);
    // An account now exists, so the empty password is checked against it and refused.
    QVERIFY(!pressOk(w));
    QCOMPARE(p.dialogs().asked().last().text, QString("用户名或密码输入错误。"));
    w.passwordBox()->setText("pw");
    QVERIFY(pressOk(w));
    QCOMPARE(app().currentUserName, QStringLiteral("王医生"));
    QCOMPARE(app().currentDepartment, QStringLiteral("内科"));
    QVERIFY(app().rightSystemAdmin);  // the first account of a department is its manager
    WB_VERIFY_DIALOGS(p);
  }

  void normalRoadTakesTheAccountsRights() {
    TestProgram p;
    p.mainDb().exec("UPDATE 备份 SET 医院名称='第一医院'");
    p.addDepartment("外科", "√");
    p.addUser("张医生", "", "外科");
    // SXBL, XGBL, HZTW and TJCX set to 1 must yield exactly the true entries of kAllButAdmin. 张医生,
    // added with an empty password, sorts after 李医生 and stays unused.
    p.mainDb().exec(
        "INSERT INTO 用户 (用户, 密码, 级别, 科室, SXBL, XGBL, HZTW, TJCX) VALUES "
        "(?,?,?,?,1,1,1,1)",
        {"李医生", PasswordDigestSlice("秘密 1"), "医师", "外科"});
    LoginWindow w;
    QCOMPARE(w.userBox()->count(), 2);
    QCOMPARE(w.userBox()->itemText(0), QString("李医生"));  // pinyin order
    w.userBox()->setCurrentIndex(0);
    // The stored slice is of 秘密 1 with its inner space. The leading ASCII blank and the trailing
    // full-width blank are trimmed before the digest, but the inner space is kept.
    w.passwordBox()->setText(QString::fromUtf8(" 秘密 1\u3000"));
    QTest::keyClick(w.passwordBox(), Qt::Key_Return);  // Enter logs in like the button
    QVERIFY(mainWindow() != nullptr);
    const AppState& s = app();
    QCOMPARE(s.currentUserName, QString("李医生"));
    QCOMPARE(s.currentDepartment, QString("外科"));
    QCOMPARE(s.hospitalName, QString("第一医院"));
    const QList<bool> got{s.rightSystemAdmin,          s.rightWriteOthersRecords,
                          s.rightReviseOthersRecords,  s.rightReadDischargedRecords,
                          s.rightDrawTemperatureChart, s.rightPrescribeOrders,
                          s.rightMaintainOrderItems,   s.rightStatisticsQuery};
    QCOMPARE(got, kAllButAdmin);
    WB_VERIFY_DIALOGS(p);
  }

  // The upper-case row stores the right slice in capitals and types the right password. It is
  // still refused, so the comparison is case-sensitive.
  void normalRoadRefuses_data() {
    QTest::addColumn<QString>("stored");
    QTest::addColumn<QString>("typed");
    QTest::newRow("wrong password") << PasswordDigestSlice("123") << "124";
    QTest::newRow("upper-case digest") << PasswordDigestSlice("123").toUpper() << "123";
    QTest::newRow("empty typed") << PasswordDigestSlice("123") << "";
  }
  void normalRoadRefuses() {
    QFETCH(QString, stored);
    QFETCH(QString, typed);
    TestProgram p;
    p.addDepartment("外科", "√");
    p.mainDb().exec("INSERT INTO 用户 (用户, 密码, 科室, XTGL) VALUES ('王', ?, '外科', 1)",
                    {stored});
    LoginWindow w;
    w.passwordBox()->setText(typed);
    p.dialogs().message(QMessageBox::Ok);
    QVERIFY(!pressOk(w));
    QCOMPARE(p.dialogs().asked().last().text, QString("用户名或密码输入错误。"));
    QVERIFY(!app().rightSystemAdmin);
    QVERIFY(app().currentUserName.isEmpty());
    // The window stays and a retry with the right password goes through.
    if (typed != "123" && stored == PasswordDigestSlice("123")) {
      w.passwordBox()->setText("123");
      QVERIFY(pressOk(w));
      QCOMPARE(app().currentUserName, QString("王"));
    }
    WB_VERIFY_DIALOGS(p);
  }

  void accountRemovedAfterListingIsRefused() {
    TestProgram p;
    p.addDepartment("外科", "√");
    p.addUser("王", "1", "外科", {true});
    // The lists are read here. The delete that follows leaves 王 listed but removes the account the
    // click is checked against.
    LoginWindow w;
    p.mainDb().exec("DELETE FROM 用户");
    w.passwordBox()->setText("1");
    p.dialogs().message(QMessageBox::Ok);
    QVERIFY(!pressOk(w));  // not the first-run road either: the hint was not shown
    WB_VERIFY_DIALOGS(p);
  }

  void missingDatabaseOpensNothing() {
    // Without databases nothing is listed, and 确定 reports the server connection failure rather
    // than a wrong password. The login does not create the main file either.
    TestProgram p(/*withDatabases=*/false);
    LoginWindow w;
    QCOMPARE(w.departmentBox()->count(), 0);
    QCOMPARE(w.userBox()->count(), 0);
    QVERIFY(w.firstRunHint()->isHidden());  // the empty login is not let in either
    p.dialogs().message(QMessageBox::Ok);
    QVERIFY(!pressOk(w));
    QCOMPARE(p.dialogs().asked().last().name, QString("服务器登录失败"));
    QCOMPARE(p.dialogs().asked().last().text, QString("请确认服务器连接真确或服务器开启。"));
    QVERIFY(!app().rightSystemAdmin);
    QVERIFY(!QFile::exists(p.mainPath()));
    WB_VERIFY_DIALOGS(p);
  }

  // A file that cannot be used is named with its cause, at once and again at
  // 确定, never taken for a wrong password; another program that holds it is
  // named at once and nothing waits for it, and once it lets go the lists are
  // read at 确定.
  void databaseTroubleIsNamed_data() {
    // trouble chooses how the main file is spoiled below. told is how the message must begin, and
    // the message must also contain the file's native absolute path.
    QTest::addColumn<QString>("trouble");
    QTest::addColumn<bool>("afterListing");  // the lists were read before the file went bad
    QTest::addColumn<QString>("told");
    const QString damaged = "数据库文件已损坏：";
    QTest::newRow("damaged pages of 用户") << "pages" << false << damaged;
    QTest::newRow("damaged pages of 用户, after listing") << "pages" << true << damaged;
    QTest::newRow("not a database") << "whole" << false << damaged;
    QTest::newRow("held by another program") << "held" << false << "数据库文件正被其他程序使用：";
    QTest::newRow("empty file") << "empty" << false << "数据库文件是空的：";
    const QString foreign = "数据库文件不是本程序的数据库（缺少表“";
    QTest::newRow("another program's database") << "foreign" << false << foreign;
    // The two foreign rows differ only in the user_version written below: the current schema
    // version, or 0.
    QTest::newRow("another program's database, its upgrade tried")
        << "foreign older" << false << foreign;
  }
  void databaseTroubleIsNamed() {
    QFETCH(QString, trouble);
    QFETCH(bool, afterListing);
    QFETCH(QString, told);
    TestProgram p;
    p.addDepartment("外科", "√");
    p.addUser("王", "1", "外科", {true});
    // This window is built before the damage, so its lists hold 王 and the trouble is met only at
    // 确定.
    std::unique_ptr<LoginWindow> listed;
    if (afterListing) {
      listed = std::make_unique<LoginWindow>();
      QCOMPARE(listed->userBox()->count(), 1);
    }
    std::unique_ptr<wbtest::OtherProgram> other;
    if (trouble == "held") {
      // Let go of the file here, so that the other program can take it for itself.
      p.mainDb().close();
      QTest::qWait(200);
      // OtherProgram starts this executable again, and runAsOtherProgram in main serves it. Each
      // tell sends one command and must succeed.
      other = std::make_unique<wbtest::OtherProgram>(p.mainPath());
      QVERIFY(other->tell("open rollback"));
      QVERIFY(other->tell("hold"));
    } else if (trouble == "empty" || trouble.startsWith("foreign")) {
      p.mainDb().close();
      // Every connection the program has on this path is closed, so none still uses the file when
      // it is cut to zero bytes.
      wb::Database::closeAllOn(p.mainPath());
      QFile f(p.mainPath());
      QVERIFY(f.resize(0));
      if (trouble.startsWith("foreign")) {
        // A separate Qt connection writes one unrelated table and a user_version into the emptied
        // file. The result is a valid SQLite database that lacks the program's tables.
        QSqlDatabase other = QSqlDatabase::addDatabase("QSQLITE", "foreign");
        other.setDatabaseName(p.mainPath());
        QVERIFY(other.open());
        QSqlQuery q(other);
        QVERIFY(q.exec("CREATE TABLE 账目 (x)"));
        QVERIFY(q.exec(QString("PRAGMA user_version=%1")
                           .arg(trouble == "foreign" ? wb::schema::kSchemaVersion : 0)));
        // The query and the handle are released before removeDatabase, since Qt warns about and
        // keeps a connection that is still in use.
        q = QSqlQuery();
        other.close();
        other = QSqlDatabase();
        QSqlDatabase::removeDatabase("foreign");
      }
    } else {
      wb::Database& db = p.mainDb();
      // The checkpoint moves every WAL page into the main file, so bytes overwritten there are
      // what any later reader sees.
      QVERIFY(db.exec("PRAGMA wal_checkpoint(TRUNCATE)"));
      const qint64 pageSize = db.scalar("PRAGMA page_size").toLongLong();
      const qint64 page =
          db.scalar("select rootpage from sqlite_master where name='用户'").toLongLong();
      db.close();
      QFile f(p.mainPath());
      QVERIFY(f.open(QIODevice::ReadWrite));
      if (trouble == "pages") {
        // rootpage counts from 1, so page n starts at byte (n - 1) * page_size; with 4096-byte
        // pages, root page 3 starts at 8192. Only the 用户 page is overwritten; page 1 with the
        // header, which holds sqlite_master, is untouched.
        QVERIFY(f.seek((page - 1) * pageSize));
        f.write(QByteArray(int(pageSize), '\xA5'));
      } else {
        // The whole file is overwritten, header included, so it is no longer recognised as a
        // database.
        f.write(QByteArray(int(f.size()), '\xA5'));
      }
      f.close();
    }
    const QString where = QDir::toNativeSeparators(QFileInfo(p.mainPath()).absoluteFilePath());
    // The window built before the damage meets the trouble at 确定: the login is refused and the
    // message names the cause and the path.
    if (afterListing) {
      p.dialogs().message(QMessageBox::Ok);
      listed->passwordBox()->setText("1");
      QVERIFY(!pressOk(*listed));
      QVERIFY(p.dialogs().lastText().startsWith(told));
      QVERIFY(p.dialogs().lastText().contains(where));
      WB_VERIFY_DIALOGS(p);
      return;
    }
    QElapsedTimer clock;
    qint64 toldAfter = -1;
    clock.start();
    // The handler stamps the moment the first message box appears and answers it with Ok.
    p.dialogs().expect("message", [&](wbtest::Request&) {
      toldAfter = clock.elapsed();
      return QVariant(QMessageBox::Ok);
    });
    // Building the window reads the file, so the message is shown during construction.
    LoginWindow w;
    QVERIFY(p.dialogs().lastText().startsWith(told));
    QVERIFY(p.dialogs().lastText().contains(where));
    // Told before the wait for the other program, not after it.
    if (trouble == "held") QVERIFY2(toldAfter < 2000, qPrintable(QString::number(toldAfter)));
    // Total time stays bounded: under 3 seconds for a held file and under 8 for the others.
    QVERIFY(clock.elapsed() < (trouble == "held" ? 3000 : 8000));
    // Nothing is listed and the first-run hint stays hidden, so the spoiled file is never taken
    // for a database without accounts.
    QCOMPARE(w.userBox()->count(), 0);
    QVERIFY(w.firstRunHint()->isHidden());
    const int asked = p.dialogs().asked().size();
    w.passwordBox()->setText("1");
    if (other) {
      // Once the other program has let go, 确定 reads the lists to choose
      // from (no account was chosen), and the next 确定 logs in.
      QVERIFY(other->tell("close"));
      QVERIFY(!pressOk(w));
      // No dialog is added; the lists are read without a message once the file is free, and the
      // current user is 王.
      QCOMPARE(p.dialogs().asked().size(), asked);
      QCOMPARE(w.userBox()->currentText(), QString("王"));
      QVERIFY(pressOk(w));
    } else {
      p.dialogs().message(QMessageBox::Ok);
      QVERIFY(!pressOk(w));
      // Each further press repeats the same cause as one more dialog.
      QCOMPARE(p.dialogs().asked().size(), asked + 1);
      QVERIFY(p.dialogs().lastText().startsWith(told));
    }
    // The emptied file stays at zero bytes, so opening it wrote no tables into it.
    if (trouble == "empty") QCOMPARE(QFileInfo(p.mainPath()).size(), 0);
    WB_VERIFY_DIALOGS(p);
  }

  void loginWindowGoesOnceMainWindowOpens() {
    TestProgram p;
    // QPointer turns null once the window is deleted, which happens through a deferred delete
    // after the main window opens.
    QPointer<LoginWindow> w = new LoginWindow;
    w->show();
    // The database has no account, so the first-run road lets the empty login in.
    QVERIFY(pressOk(*w));
    QVERIFY(w->isHidden());
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QVERIFY(w.isNull());
    QVERIFY(mainWindow()->isVisible());
    WB_VERIFY_DIALOGS(p);
  }

  void cancelClosesTheWindowWithoutWriting() {
    TestProgram p;
    p.addDepartment("外科", "√");
    LoginWindow w;
    w.show();
    // Cancel hides the window without opening the main window or writing a row to 操作日志.
    QTest::mouseClick(w.cancelButton(), Qt::LeftButton);
    QVERIFY(!w.isVisible());
    QVERIFY(mainWindow() == nullptr);
    QCOMPARE(p.mainDb().scalar("SELECT count(*) FROM 操作日志").toInt(), 0);
    WB_VERIFY_DIALOGS(p);
  }
};

int main(int argc, char** argv) {
  // A non-negative result means this process was started as the helper program, so it returns
  // before any test runs.
  if (const int other = wbtest::runAsOtherProgram(argc, argv); other >= 0) return other;
  QApplication app(argc, argv);
  // AA_Use96Dpi fixes the logical DPI at 96, so layouts do not depend on the screen.
  app.setAttribute(Qt::AA_Use96Dpi, true);
  TstLogin test;
  QTEST_SET_MAIN_SOURCE_PATH
  return QTest::qExec(&test, argc, argv);
}
#include "tst_login.moc"
