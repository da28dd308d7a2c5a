/*
 * Drives the account windows without a user: each test builds a fresh TestProgram, sets the login
 * in the shared AppState, opens a UserRightsWindow or ChangePasswordDialog, fills its boxes and
 * queues the answer for the next message box. It then calls a button handler directly and checks
 * the 用户 table and the message texts the dialog recorder kept. The TestProgram member is the only
 * state the tests share. loginAs must run before any window is built, because the windows read the
 * database and AppState when they are constructed. cleanup removes any main window and releases
 * the program after every test.
 */
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTreeWidget>

#include <QTest>

#include "admin/change_password_dialog.h"
#include "admin/user_accounts.h"
#include "admin/user_rights_window.h"
#include "startup/app_state.h"
#include "startup/database_access.h"
#include "startup/hooks.h"
#include "startup/login_window.h"
#include "startup/main_window.h"
#include "tests/support/other_program.h"
#include "tests/support/test_program.h"

using wbtest::TestProgram;

// Qt Test object: each private slot is a test, each *_data slot feeds the test of the same name
// one row at a time, and cleanup runs after every test and row.
class TstAdminUsers : public QObject {
  Q_OBJECT
  std::unique_ptr<TestProgram> p;

  // Resets before building, so two programs never exist at once and no rows of an earlier test
  // remain. 内科 gets the √ argument and 外科 none. An empty user stands for a login without an
  // account, the first-run case.
  void loginAs(const QString& user, bool admin) {
    p.reset();
    p = std::make_unique<TestProgram>();
    p->addDepartment("内科", "√");
    p->addDepartment("外科");
    AppState& s = app();
    s.currentUserName = user;
    s.currentDepartment = "内科";
    s.rightSystemAdmin = admin;
  }

  // Reads the stored 密码 of one row by 编号. Tests compare it with PasswordDigestSlice of the
  // expected text, not with the text itself.
  QString password(qint64 id) {
    return p->mainDb().scalar("select 密码 from 用户 where 编号=?", {id}).toString();
  }
  // Counts rows of every department, so a row stored under the wrong department still shows up.
  int users() { return p->mainDb().scalar("select count(*) from 用户").toInt(); }

  // Selects the top-level row whose first column equals name exactly. With no match nothing
  // changes, and with several matches the last one wins. Selecting a row is what fills the
  // window's boxes from that account.
  void choose(UserRightsWindow& w, const QString& name) {
    QTreeWidget* tree = w.userTree();
    for (int i = 0; i < tree->topLevelItemCount(); ++i)
      if (tree->topLevelItem(i)->text(0) == name) tree->setCurrentItem(tree->topLevelItem(i));
  }

  // No typed password ever reaches a message.
  void verifyNoPasswordShown(const QStringList& typed) {
    // Looks at every message shown during the test, not just the last, so a password echoed by an
    // early refusal fails too. The offending text is printed as the reason.
    for (const QString& text : p->dialogs().texts())
      for (const QString& secret : typed) QVERIFY2(!text.contains(secret), qPrintable(text));
  }

 private Q_SLOTS:
  // Deleting the main window and then sending DeferredDelete destroys what a successful login
  // built before the database goes away. delete on a null pointer does nothing.
  void cleanup() {
    delete mainWindow();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    // Runs while p still exists; the guard covers a test that stopped before loginAs.
    if (p) WB_VERIFY_DIALOGS(*p);
    p.reset();
  }

  // 维护 > 用户密码 opens the account window for a manager, the own-password
  // dialog for everybody else.
  void menuChoosesByRight() {
    // Both rights run in one test. loginAs gives each pass its own program, and the hooks are
    // reset and installed again so each pass starts from default hooks.
    for (bool admin : {true, false}) {
      loginAs("王医生", admin);
      hooks() = Hooks();
      InstallHooks();
      QString asked;
      // The modal request is answered with 0 and only its name is kept, so neither window really
      // runs. asked tells which one the menu opened.
      p->dialogs().expect("modal", [&](wbtest::Request& r) {
        asked = r.name;
        return QVariant(0);
      });
      callHook(hooks().onMaintenanceMenuUserPasswordSelected);
      QCOMPARE(asked,
               admin ? QStringLiteral("UserRightsWindow") : QStringLiteral("ChangePasswordDialog"));
      // Checked inside the loop because the next pass's loginAs replaces p, and this pass's queue
      // with it.
      WB_VERIFY_DIALOGS(*p);
    }
  }

  // The first user of a department is proposed as manager and stored with the
  // rights ticked; the new user becomes the chosen one.
  void addFirstUser() {
    // No account name, a department with no users: the first-run case.
    loginAs("", true);
    UserRightsWindow w;
    QCOMPARE(w.userTree()->topLevelItemCount(), 0);
    // With no users in the department, rightBox(0), which is stored as XTGL, starts ticked.
    QVERIFY(w.rightBox(0)->isChecked());
    QCOMPARE(w.departmentBox()->currentText(), QStringLiteral("内科"));
    // The blanks around the name are typed on purpose; the stored name checked below is trimmed.
    w.nameBox()->setText(" 王医生 ");
    // Index 1 of the level box is stored as 护师.
    w.levelBox()->setCurrentIndex(1);
    w.newPasswordBox()->setText("s3cret");
    w.confirmPasswordBox()->setText("s3cret");
    // rightBox(7) is stored as TJCX.
    w.rightBox(7)->setChecked(true);
    // Queues the OK for the success message before the handler runs, since the handler shows it
    // synchronously.
    p->dialogs().confirmOk();
    w.OnAddButtonClicked();
    QCOMPARE(p->dialogs().texts().last(), QStringLiteral("新添加用户成功。"));
    wb::Query q = p->mainDb().query("select * from 用户");
    QVERIFY(q.next());
    QCOMPARE(q.text("用户"), QStringLiteral("王医生"));
    QCOMPARE(q.text("级别"), QStringLiteral("护师"));
    QCOMPARE(q.text("科室"), QStringLiteral("内科"));
    QCOMPARE(q.text("密码"), PasswordDigestSlice("s3cret"));
    // XTGL comes from the default tick and TJCX from rightBox(7); SXBL was never ticked.
    QVERIFY(q.boolean("XTGL") && q.boolean("TJCX") && !q.boolean("SXBL"));
    QCOMPARE(w.userTree()->currentItem()->text(0), QStringLiteral("王医生"));
    // After a successful add the new-password box is emptied.
    QVERIFY(w.newPasswordBox()->text().isEmpty());
    verifyNoPasswordShown({"s3cret"});
  }

  // Each row types a name and two passwords over a department that already holds 王医生 and 赵医生. The
  // add must answer with message and store nothing.
  void addRefused_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("pass1");
    QTest::addColumn<QString>("pass2");
    QTest::addColumn<QString>("message");
    QTest::newRow("same name") << "赵医生"
                               << "a"
                               << "a"
                               << "该用户已存在。";
    // A leading U+3000 ideographic space and a trailing ASCII blank are trimmed before comparing,
    // so this is 赵医生 again.
    QTest::newRow("same name with blanks") << "　赵医生 "
                                           << "a"
                                           << "a"
                                           << "该用户已存在。";
    QTest::newRow("empty name") << ""
                                << "a"
                                << "a"
                                << "用户名不能为空，没有保存。";
    // A zero-width space plus a no-break space: nothing is left after trimming, so the name counts
    // as empty rather than as holding invisible characters.
    QTest::newRow("invisible name") << "\u200B\u00A0"
                                    << "a"
                                    << "a"
                                    << "用户名不能为空，没有保存。";
    // ESC sits between characters, not at an end, so it is refused instead of trimmed.
    QTest::newRow("control inside") << "钱\x1B医生"
                                    << "a"
                                    << "a"
                                    << "用户名含有控制字符或不可见字符，没有保存。";
    QTest::newRow("right-to-left override inside") << "钱\u202E医生"
                                                   << "a"
                                                   << "a"
                                                   << "用户名含有控制字符或不可见字符，没有保存。";
    // Names compare without the white space and invisible characters at
    // their ends: each of these is 赵医生 again.
    QTest::newRow("same name, TAB after") << "赵医生\t"
                                          << "a"
                                          << "a"
                                          << "该用户已存在。";
    QTest::newRow("same name, no-break space") << "赵医生\u00A0"
                                               << "a"
                                               << "a"
                                               << "该用户已存在。";
    QTest::newRow("same name, zero-width space") << "\u200B赵医生\u200B"
                                                 << "a"
                                                 << "a"
                                                 << "该用户已存在。";
    // Compared in their compatibility form: an ideograph of the compatibility
    // block is the character it stands for.
    QTest::newRow("same name, compatibility ideograph") << "\U0002F929医生"
                                                        << "a"
                                                        << "a"
                                                        << "该用户已存在。";
    // U+3164 inside the name is refused, not ignored as the end characters are.
    QTest::newRow("Hangul filler inside") << "钱\u3164医生"
                                          << "a"
                                          << "a"
                                          << "用户名含有控制字符或不可见字符，没有保存。";
    // The name is free, so only the differing passwords can be the cause.
    QTest::newRow("passwords differ") << "钱医生"
                                      << "a"
                                      << "b"
                                      << "你两次输入的密码不一致，请重新输入。";
  }
  void addRefused() {
    QFETCH(QString, name);
    QFETCH(QString, pass1);
    QFETCH(QString, pass2);
    QFETCH(QString, message);
    loginAs("王医生", true);
    p->addUser("王医生", "pw", "内科", {true});
    p->addUser("赵医生", "pw", "内科");
    UserRightsWindow w;
    w.nameBox()->setText(name);
    w.newPasswordBox()->setText(pass1);
    w.confirmPasswordBox()->setText(pass2);
    w.levelBox()->setCurrentIndex(0);
    p->dialogs().confirmOk();
    w.OnAddButtonClicked();
    QCOMPARE(p->dialogs().texts().last(), message);
    // Still the two seeded users after any refusal.
    QCOMPARE(users(), 2);
    // Only the mismatch row expects both password boxes emptied, so the user types both again.
    if (message.startsWith("你两次"))
      QVERIFY(w.newPasswordBox()->text().isEmpty() && w.confirmPasswordBox()->text().isEmpty());
  }

  // No account is ever stored under a department that 科室 lacks: not when
  // the login had none (a fresh database), not when the department was
  // removed while the window was open.
  void accountNeedsKnownDepartment_data() {
    QTest::addColumn<QString>("loginDepartment");
    QTest::addColumn<bool>("removeAfterOpening");
    QTest::addColumn<bool>("modify");
    // The login has no department, so the window has nothing valid to store under.
    QTest::newRow("add, login without department") << "" << false << false;
    // 内科 exists when the window opens and is deleted before saving, so the window's list is out of
    // date.
    QTest::newRow("add, department removed") << "内科" << true << false;
    QTest::newRow("modify, department removed") << "内科" << true << true;
  }
  void accountNeedsKnownDepartment() {
    QFETCH(QString, loginDepartment);
    QFETCH(bool, removeAfterOpening);
    QFETCH(bool, modify);
    // loginAs sets 内科; the row's department then replaces it.
    loginAs("", true);
    app().currentDepartment = loginDepartment;
    // 赵医生 gives the modify row an account to choose. It also shows that a refused save leaves
    // other rows alone.
    const qint64 other = p->addUser("赵医生", "zz", "内科");
    UserRightsWindow w;
    // Deleted after construction, so the window still offers 内科.
    if (removeAfterOpening) p->mainDb().exec("delete from 科室 where 科室='内科'");
    if (modify) choose(w, "赵医生");
    w.nameBox()->setText("钱医生");
    w.levelBox()->setCurrentIndex(0);
    w.newPasswordBox()->setText("a");
    w.confirmPasswordBox()->setText("a");
    p->dialogs().confirmOk();
    if (modify) w.OnUserRightsWindowModifyButtonClicked();
    else w.OnAddButtonClicked();
    // Modify names the user and the missing department; add only asks for a department first.
    QCOMPARE(p->dialogs().texts().last(),
             modify ? QString("用户【钱医生】的科室【内科】不在科室设置中，用户信息没有保存。\n请先"
                              "在系统设置中添加科室，或为该用户选择已有的科室。")
                    : QString("请先在系统设置中添加科室，再添加用户。"));
    QCOMPARE(users(), 1);
    // In the modify row 赵医生 was chosen and renamed to 钱医生 in the box, and the rename did not reach
    // the database.
    QCOMPARE(p->mainDb().scalar("select 用户 from 用户 where 编号=?", {other}).toString(),
             QStringLiteral("赵医生"));
    // What was typed stays for the retry once the department is there.
    QCOMPARE(w.nameBox()->text(), QStringLiteral("钱医生"));
    QCOMPARE(w.newPasswordBox()->text(), QStringLiteral("a"));
  }

  // A login without a department of 科室 picks the accounts' department from
  // 科室: nothing is chosen for the manager, the list follows the choice.
  void loginWithoutDepartmentPicksOne() {
    loginAs("", true);
    app().currentDepartment = "";
    p->addUser("孙医生", "pw", "外科");
    UserRightsWindow w;
    // Both departments of 科室 are offered and none is chosen, so the list stays empty until one is.
    QCOMPARE(w.departmentBox()->count(), 2);
    QCOMPARE(w.departmentBox()->currentIndex(), -1);
    QCOMPARE(w.userTree()->topLevelItemCount(), 0);
    // Index 1 is 外科, which holds 孙医生, so 系统管理 is no longer proposed.
    w.departmentBox()->setCurrentIndex(1);
    QCOMPARE(w.userTree()->topLevelItemCount(), 1);
    QVERIFY(!w.rightBox(0)->isChecked());
    // Back to 内科, which has no users: the right is proposed again, so the proposal is recomputed
    // on each department change.
    w.departmentBox()->setCurrentIndex(0);
    QCOMPARE(w.userTree()->topLevelItemCount(), 0);
    QVERIFY(w.rightBox(0)->isChecked());
    w.nameBox()->setText("王医生");
    w.levelBox()->setCurrentIndex(0);
    p->dialogs().confirmOk();
    // No password was typed; an add with both boxes empty is still accepted.
    w.OnAddButtonClicked();
    QCOMPARE(p->dialogs().texts().last(), QStringLiteral("新添加用户成功。"));
    QCOMPARE(p->mainDb().scalar("select 科室 from 用户 where 用户='王医生'").toString(),
             QStringLiteral("内科"));
    QCOMPARE(w.userTree()->currentItem()->text(0), QStringLiteral("王医生"));
  }

  // The login without an account (a new ward's first steps) offers every
  // department of 科室, the default one chosen first, so that each gets its
  // first users; an account keeps the accounts of its own department.
  void firstStepsOfferEveryDepartment_data() {
    QTest::addColumn<QString>("user");
    QTest::addColumn<QStringList>("offered");
    // No account: every department, 内科 first.
    QTest::newRow("no account") << "" << QStringList({"内科", "外科"});
    // An account in 内科: only 内科, although 外科 has users.
    QTest::newRow("an account") << "王医生" << QStringList({"内科"});
  }
  void firstStepsOfferEveryDepartment() {
    QFETCH(QString, user);
    QFETCH(QStringList, offered);
    loginAs(user, true);
    // Only the second row has an account row for the login.
    if (!user.isEmpty()) p->addUser(user, "pw", "内科", {true});
    p->addUser("孙医生", "pw", "外科", {true});
    UserRightsWindow w;
    QStringList departments;
    for (int i = 0; i < w.departmentBox()->count(); ++i)
      departments << w.departmentBox()->itemText(i);
    QCOMPARE(departments, offered);
    QCOMPARE(w.departmentBox()->currentText(), QStringLiteral("内科"));
    // With one department there is nothing to switch to; the rest runs only for the no-account
    // row.
    if (offered.size() < 2) return;
    // Found by name, so the step does not depend on where 外科 stands in the box.
    w.departmentBox()->setCurrentIndex(offered.indexOf("外科"));
    QCOMPARE(w.userTree()->topLevelItemCount(), 1);
    w.nameBox()->setText("周护士");
    w.levelBox()->setCurrentIndex(1);
    p->dialogs().confirmOk();
    w.OnAddButtonClicked();
    QCOMPARE(p->dialogs().texts().last(), QStringLiteral("新添加用户成功。"));
    QCOMPARE(p->mainDb().scalar("select 科室 from 用户 where 用户='周护士'").toString(),
             QStringLiteral("外科"));
    // 外科 now lists two accounts: 孙医生 and the new 周护士.
    QCOMPARE(w.userTree()->topLevelItemCount(), 2);
  }

  // Another user's name, level and rights change without a password; a
  // quote in the name is stored as typed.
  void modifyOtherUser() {
    loginAs("王医生", true);
    p->addUser("王医生", "pw", "内科", {true});
    const qint64 other = p->addUser("赵医生", "zz", "内科");
    UserRightsWindow w;
    choose(w, "赵医生");
    // Choosing the row filled the name and level boxes from the account.
    QCOMPARE(w.nameBox()->text(), QStringLiteral("赵医生"));
    QCOMPARE(w.levelBox()->currentText(), QStringLiteral("医师"));
    w.nameBox()->setText("O'Neil");
    w.rightBox(2)->setChecked(true);
    // A single OK, for the success message: no old password is asked for another user's account.
    p->dialogs().confirmOk();
    w.OnUserRightsWindowModifyButtonClicked();
    QCOMPARE(p->dialogs().texts().last(), QStringLiteral("修改成功。"));
    QCOMPARE(p->mainDb().scalar("select 用户 from 用户 where 编号=?", {other}).toString(),
             QStringLiteral("O'Neil"));
    // rightBox(2) is stored as XGBL.
    QCOMPARE(p->mainDb().scalar("select XGBL from 用户 where 编号=?", {other}).toInt(), 1);
    // The password is unchanged because none was typed.
    QCOMPARE(password(other), PasswordDigestSlice("zz"));
    QCOMPARE(w.userTree()->currentItem()->text(0), QStringLiteral("O'Neil"));
    // A level that is not in the list leaves the level box as it was.
    p->mainDb().exec("update 用户 set 级别='主任' where 编号=?", {other});
    // The level changed behind the window to 主任. The box is moved to index 1 first, so choosing
    // 王医生 has to set it back to 医师.
    w.levelBox()->setCurrentIndex(1);
    choose(w, "王医生");
    QCOMPARE(w.levelBox()->currentText(), QStringLiteral("医师"));
    // 主任 is not among the box's items, so choosing this account leaves 医师 from the previous
    // choice.
    choose(w, "O'Neil");
    QCOMPARE(w.levelBox()->currentText(), QStringLiteral("医师"));
  }

  // A rename is checked as an addition is, on the trimmed name, for another
  // user and for the own account; a free name is stored trimmed.
  void renameRefused_data() {
    QTest::addColumn<QString>("chosen");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("message");
    QTest::addColumn<QStringList>("stored");
    // The names in 编号 order when nothing is stored.
    const QStringList before{"王医生", "赵医生", "钱医生"};
    QTest::newRow("taken") << "钱医生"
                           << "赵医生"
                           << "该用户已存在。" << before;
    QTest::newRow("taken, blank after") << "钱医生"
                                        << "赵医生 "
                                        << "该用户已存在。" << before;
    QTest::newRow("taken, full-width blank") << "钱医生"
                                             << "　赵医生"
                                             << "该用户已存在。" << before;
    // The own account renamed onto an existing name is refused the same way.
    QTest::newRow("own account onto a name") << "王医生"
                                             << "赵医生"
                                             << "该用户已存在。" << before;
    // An ASCII blank and a U+3000: empty once trimmed.
    QTest::newRow("blanks only") << "钱医生"
                                 << " 　"
                                 << "用户名不能为空，没有保存。" << before;
    // A trailing CR LF is trimmed like other blanks.
    QTest::newRow("taken, line break after") << "钱医生"
                                             << "赵医生\r\n"
                                             << "该用户已存在。" << before;
    // Built with QChar(0) because a NUL inside a C string literal would end the string there.
    QTest::newRow("NUL inside") << "钱医生" << QString("钱") + QChar(0) + "医生"
                                << "用户名含有控制字符或不可见字符，没有保存。" << before;
    // The trailing U+3000 is dropped, and 孙医生 replaces 钱医生 in the same row.
    QTest::newRow("free name") << "钱医生"
                               << "孙医生　"
                               << "修改成功。" << QStringList{"王医生", "赵医生", "孙医生"};
  }
  void renameRefused() {
    QFETCH(QString, chosen);
    QFETCH(QString, name);
    QFETCH(QString, message);
    QFETCH(QStringList, stored);
    loginAs("王医生", true);
    p->addUser("王医生", "old", "内科", {true});
    p->addUser("赵医生", "pw", "内科");
    p->addUser("钱医生", "pw", "内科");
    UserRightsWindow w;
    choose(w, chosen);
    w.nameBox()->setText(name);
    // The own account's old password is typed in every row, so a password check is never the
    // reason for a refusal.
    w.oldPasswordBox()->setText("old");
    p->dialogs().confirmOk();
    w.OnUserRightsWindowModifyButtonClicked();
    QCOMPARE(p->dialogs().texts().last(), message);
    QStringList names;
    wb::Query q = p->mainDb().query("select 用户 from 用户 order by 编号");
    while (q.next()) names << q.text(1);
    QCOMPARE(names, stored);
  }

  // A name drawn like one the department has is that account again, whatever
  // its characters, when added and when renamed to: a radical beside its
  // ideograph, a Cyrillic letter beside its Latin twin.
  void lookAlikeNameIsTaken_data() {
    QTest::addColumn<QString>("stored");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<bool>("rename");
    for (bool rename : {false, true}) {
      const char* road = rename ? "rename" : "add";
      // U+2EE2 is a CJK radical; it stands in for the first character of the stored 马医生.
      QTest::addRow("%s, radical U+2EE2", road) << "马医生" << QString("\u2EE2医生") << rename;
      // U+0410, Cyrillic capital A, between Latin letters.
      QTest::addRow("%s, Cyrillic A", road) << "WANG" << QString("W\u0410NG") << rename;
      // Cyrillic small a in a lower-case name: case is ignored as well.
      QTest::addRow("%s, Cyrillic a, other case", road) << "WANG" << QString("w\u0430ng") << rename;
    }
  }
  void lookAlikeNameIsTaken() {
    QFETCH(QString, stored);
    QFETCH(QString, typed);
    QFETCH(bool, rename);
    loginAs("王医生", true);
    p->addUser("王医生", "pw", "内科", {true});
    p->addUser(stored, "pw", "内科");
    p->addUser("钱医生", "pw", "内科");
    UserRightsWindow w;
    // For renames 钱医生 is chosen and its name is replaced by the look-alike.
    if (rename) choose(w, "钱医生");
    w.nameBox()->setText(typed);
    w.levelBox()->setCurrentIndex(0);
    p->dialogs().confirmOk();
    if (rename) w.OnUserRightsWindowModifyButtonClicked();
    else w.OnAddButtonClicked();
    QCOMPARE(p->dialogs().texts().last(), QStringLiteral("该用户已存在。"));
    // All three names are still stored as seeded.
    QCOMPARE(p->mainDb().scalar("select group_concat(用户, '|') from 用户").toString(),
             "王医生|" + stored + "|钱医生");
    // The typed name stays in the box for correction.
    QCOMPARE(w.nameBox()->text(), typed);
  }

  // Changing the own level or rights with both new-password boxes empty keeps
  // the password: the old one still logs in.
  void ownChangeKeepsPassword() {
    loginAs("王医生", true);
    const qint64 own = p->addUser("王医生", "old", "内科", {true});
    {
      UserRightsWindow w;
      choose(w, "王医生");
      w.levelBox()->setCurrentIndex(1);
      w.rightBox(7)->setChecked(true);
      // The own account asks for the old password even when only the level and rights change.
      w.oldPasswordBox()->setText("old");
      p->dialogs().confirmOk();
      w.OnUserRightsWindowModifyButtonClicked();
      QCOMPARE(p->dialogs().texts().last(), QStringLiteral("修改成功。"));
    }
    // SQLite's || joins 级别 and TJCX: 护师 followed by 1.
    QCOMPARE(p->mainDb().scalar("select 级别 || TJCX from 用户 where 编号=?", {own}).toString(),
             QStringLiteral("护师1"));
    QCOMPARE(password(own), PasswordDigestSlice("old"));
    // A real login proves the old password still works. The main window is built, and the new TJCX
    // right is loaded as rightStatisticsQuery.
    LoginWindow login;
    QCOMPARE(login.userBox()->currentText(), QStringLiteral("王医生"));
    login.passwordBox()->setText("old");
    login.okButton()->click();
    QVERIFY(mainWindow());
    QVERIFY(app().rightStatisticsQuery);
  }

  // The user list is in pinyin order; a new user is chosen wherever it stands.
  void usersInPinyinOrder() {
    loginAs("王医生", true);
    p->addUser("王医生", "pw", "内科", {true});
    // Added 赵 and then 安, so the window has to sort them itself.
    for (const char* name : {"赵医生", "安医生"}) p->addUser(name, "pw", "内科");
    UserRightsWindow w;
    w.nameBox()->setText("陈医生");
    w.levelBox()->setCurrentIndex(0);
    p->dialogs().confirmOk();
    w.OnAddButtonClicked();
    QStringList listed;
    for (int i = 0; i < w.userTree()->topLevelItemCount(); ++i)
      listed << w.userTree()->topLevelItem(i)->text(0);
    // 安 an, 陈 chen, 王 wang, 赵 zhao. Both the insertion order and the code-point order differ from
    // this.
    QCOMPARE(listed, QStringList({"安医生", "陈医生", "王医生", "赵医生"}));
    QCOMPARE(w.userTree()->currentItem()->text(0), QStringLiteral("陈医生"));
  }

  // The own account needs the old password, also when it is renamed.
  void modifyOwnAccount() {
    loginAs("王医生", true);
    const qint64 own = p->addUser("王医生", "old", "内科", {true});
    p->addUser("赵医生", "pw", "内科", {true});  // a second manager: the own right may go
    UserRightsWindow w;
    choose(w, "王医生");
    w.nameBox()->setText("王主任");  // renaming does not skip the check
    // The new passwords match, so the refusal comes from the wrong old password.
    w.oldPasswordBox()->setText("wrong");
    w.newPasswordBox()->setText("new");
    w.confirmPasswordBox()->setText("new");
    p->dialogs().confirmOk();
    w.OnUserRightsWindowModifyButtonClicked();
    QCOMPARE(p->dialogs().texts().last(), QStringLiteral("你输入的密码错误。"));
    // Neither the rename nor the new password was stored.
    QCOMPARE(p->mainDb().scalar("select 用户 from 用户 where 编号=?", {own}).toString(),
             QStringLiteral("王医生"));

    // Now the new passwords differ: the mismatch message comes, and the new box is emptied.
    w.confirmPasswordBox()->setText("other");
    p->dialogs().confirmOk();
    w.OnUserRightsWindowModifyButtonClicked();
    QCOMPARE(p->dialogs().texts().last(), QStringLiteral("你两次输入的密码不一致，请重新输入。"));
    QVERIFY(w.newPasswordBox()->text().isEmpty());

    // A leading ASCII blank and a trailing U+3000 around the old password still match, because it
    // is trimmed before the check.
    w.oldPasswordBox()->setText(" old　");
    w.newPasswordBox()->setText("new");
    w.confirmPasswordBox()->setText("new");
    // Unticking the own 系统管理 is allowed because 赵医生 also holds it.
    w.rightBox(0)->setChecked(false);
    p->dialogs().confirmOk();
    w.OnUserRightsWindowModifyButtonClicked();
    QCOMPARE(p->dialogs().texts().last(), QStringLiteral("修改成功。"));
    QCOMPARE(password(own), PasswordDigestSlice("new"));
    QCOMPARE(p->mainDb().scalar("select XTGL from 用户 where 编号=?", {own}).toInt(), 0);
    // The rights in use stay as loaded at login.
    QVERIFY(app().rightSystemAdmin);
    verifyNoPasswordShown({"old", "new", "wrong"});
  }

  // A change or a deletion over an account that someone else (another
  // computer) changed since it was shown asks first, naming each value 确定
  // would replace: 取消, and Enter alone, store nothing and keep the boxes, 确定
  // stores this user's version. What the other changed beside it is kept.
  void changedByOthersAsks() {
    loginAs("王医生", true);
    p->addUser("王医生", "pw", "内科", {true});
    const qint64 other = p->addUser("赵医生", "pw", "内科");
    UserRightsWindow w;
    choose(w, "赵医生");
    w.levelBox()->setCurrentIndex(1);  // 护师
    w.rightBox(2)->setChecked(true);   // XGBL
    // A second process on the same database file, driven by text commands. It changes the row
    // after this window showed it.
    wbtest::OtherProgram elsewhere(p->mainPath());
    QVERIFY(elsewhere.tell("open"));
    // 级别 is also edited here; SXBL is not.
    QVERIFY(elsewhere.tell(
        QString("exec update 用户 set 级别='主任', SXBL=1 where 编号=%1").arg(other)));
    // 级别, SXBL and XGBL in one string. 主任10 means the other's values with this window's XGBL not
    // yet stored.
    auto stored = [&] {
      return p->mainDb()
          .scalar("select 级别 || SXBL || XGBL from 用户 where 编号=?", {other})
          .toString();
    };
    // Cancel and a bare Enter must both decline.
    for (const bool enter : {false, true}) {
      if (enter) p->dialogs().pressEnter();
      else p->dialogs().confirmCancel();
      w.OnUserRightsWindowModifyButtonClicked();
      // The second to fourth lines of the question: the note on logging, the count and the one
      // conflicting value. SXBL is not listed because this window did not touch it.
      QCOMPARE(p->dialogs().texts().last().split('\n').mid(1, 3),
               QStringList({"用户帐户的修改不记入操作日志，不知是谁、何时保存的。",
                            "按“确定”将替换现存的1项：",
                            "    【赵医生】级别：现为“主任”，将改为“护师”"}));
      QCOMPARE(stored(), QStringLiteral("主任10"));
      // The boxes keep this user's edits for a retry.
      QVERIFY(w.rightBox(2)->isChecked() && w.levelBox()->currentText() == "护师");
    }
    // Two OKs: one for the question, one for the success message.
    p->dialogs().confirmOk();
    p->dialogs().confirmOk();
    w.OnUserRightsWindowModifyButtonClicked();
    QCOMPARE(p->dialogs().texts().last(), QStringLiteral("修改成功。"));
    // 护师 and XGBL from here, with the other's SXBL=1 kept.
    QCOMPARE(stored(), QStringLiteral("护师11"));

    // Renamed there after it was shown here: the deletion asks.
    QVERIFY(elsewhere.tell(QString("exec update 用户 set 用户='赵主任' where 编号=%1").arg(other)));
    for (const bool enter : {false, true}) {
      if (enter) p->dialogs().pressEnter();
      else p->dialogs().confirmCancel();
      w.OnUserRightsWindowDeleteButtonClicked();
      QVERIFY2(p->dialogs().texts().last().contains(
                   "    【赵医生】用户名：现为“赵主任”，将随这一行删去"),
               qPrintable(p->dialogs().texts().last()));
      // Declining deletes nothing.
      QCOMPARE(users(), 2);
    }
    // One OK for the question, one for the result.
    p->dialogs().confirmOk();
    p->dialogs().confirmOk();
    w.OnUserRightsWindowDeleteButtonClicked();
    // The message names the account as this window showed it.
    QCOMPARE(p->dialogs().texts().last(), QStringLiteral("删除用户赵医生成功。"));
    QCOMPARE(users(), 1);
  }

  // No change, deletion or addition leaves the ward without an account
  // holding 系统管理: it is refused with the reason, and nothing is stored.
  void managerRightNeverLost_data() {
    QTest::addColumn<QString>("action");
    // 王医生 alone holds 系统管理 and unticks it on his own account.
    QTest::newRow("own right untaken") << "own";
    // 赵医生 alone holds it, and 王医生 unticks it on 赵医生's account.
    QTest::newRow("the only manager's right untaken") << "other";
    QTest::newRow("the only manager deleted") << "delete";
    // No accounts at all; the first one is added with the box unticked.
    QTest::newRow("a first account without it") << "first";
  }
  void managerRightNeverLost() {
    QFETCH(QString, action);
    loginAs("王医生", true);
    if (action == "first") {
      // Empty user: the first-run login.
      app().currentUserName = "";
      UserRightsWindow w;
      w.rightBox(0)->setChecked(false);
      w.nameBox()->setText("王医生");
      w.levelBox()->setCurrentIndex(0);
      p->dialogs().confirmOk();
      w.OnAddButtonClicked();
      QCOMPARE(p->dialogs().texts().last(),
               QString("这样将没有任何用户拥有系统管理权限，以后无人能进入系统设置、格式模板和用户"
                       "管理。\n至少要有一个用户拥有系统管理权限，这次没有保存。"));
      QCOMPARE(users(), 0);
      return;
    }
    // Exactly one account holds XTGL in each row: 王医生 for own, 赵医生 otherwise.
    p->addUser("王医生", "old", "内科", {action == "own"});
    p->addUser("赵医生", "pw", "内科", {action != "own"});
    UserRightsWindow w;
    choose(w, action == "own" ? "王医生" : "赵医生");
    p->dialogs().confirmOk();
    if (action == "delete") {
      w.OnUserRightsWindowDeleteButtonClicked();
    } else {
      w.rightBox(0)->setChecked(false);
      // The old password is typed so the own-account check passes and only the right check can
      // refuse.
      w.oldPasswordBox()->setText("old");
      w.OnUserRightsWindowModifyButtonClicked();
    }
    // Deleting and saving share the text up to the last clause.
    QCOMPARE(p->dialogs().texts().last(),
             QString("这样将没有任何用户拥有系统管理权限，以后无人能进入系统设置、格式模板和用户管"
                     "理。\n至少要有一个用户拥有系统管理权限，") +
                 (action == "delete" ? "这次没有删除。" : "这次没有保存。"));
    QCOMPARE(users(), 2);
    // Still exactly one holder of 系统管理.
    QCOMPARE(p->mainDb().scalar("select count(*) from 用户 where XTGL=1").toInt(), 1);
  }

  void deleteUser() {
    loginAs("王医生", true);
    p->addUser("王医生", "pw", "内科", {true});
    p->addUser("赵医生", "pw", "内科");
    const qint64 surgeon = p->addUser("孙医生", "pw", "外科");
    UserRightsWindow w;
    // Only the login department's accounts are listed; 孙医生 of 外科 is not.
    QCOMPARE(w.userTree()->topLevelItemCount(), 2);
    // Nothing chosen: nothing deleted, nothing asked.
    w.OnUserRightsWindowDeleteButtonClicked();
    QCOMPARE(users(), 3);
    choose(w, "赵医生");
    p->dialogs().confirmOk();
    w.OnUserRightsWindowDeleteButtonClicked();
    QCOMPARE(p->dialogs().texts().last(), QStringLiteral("删除用户赵医生成功。"));
    QCOMPARE(users(), 2);
    QCOMPARE(w.userTree()->topLevelItemCount(), 1);
    // After deleting, the name box is emptied and the level box has no selection.
    QVERIFY(w.nameBox()->text().isEmpty());
    QCOMPARE(w.levelBox()->currentIndex(), -1);
    // The other department's account is untouched.
    QCOMPARE(p->mainDb().scalar("select count(*) from 用户 where 编号=?", {surgeon}).toInt(), 1);
  }

  // Without the manager right the window's routines change nothing.
  void routinesNeedManagerRight() {
    // Login without the manager right, yet the window is built directly.
    loginAs("赵医生", false);
    p->addUser("王医生", "pw", "内科", {true});
    const qint64 own = p->addUser("赵医生", "pw", "内科");
    UserRightsWindow w;
    choose(w, "王医生");
    w.rightBox(0)->setChecked(false);
    w.nameBox()->setText("新人");
    w.newPasswordBox()->setText("x");
    w.confirmPasswordBox()->setText("x");
    // No answers are queued before these three calls.
    w.OnUserRightsWindowModifyButtonClicked();
    w.OnAddButtonClicked();
    w.OnUserRightsWindowDeleteButtonClicked();
    // Nothing added, nothing deleted, 系统管理 unchanged and the own password unchanged.
    QCOMPARE(users(), 2);
    QCOMPARE(p->mainDb().scalar("select XTGL from 用户 where 用户='王医生'").toInt(), 1);
    QCOMPARE(password(own), PasswordDigestSlice("pw"));
  }

  // The database gone while the window is open: 修改 and 删除 say so in the
  // program's one text, never that the input was incomplete, and change nothing.
  void databaseGoneWhileOpen() {
    loginAs("王医生", true);
    p->addUser("王医生", "pw", "内科", {true});
    p->addUser("赵医生", "pw", "内科");
    UserRightsWindow w;
    choose(w, "赵医生");
    w.nameBox()->setText("赵主任");
    // The file is moved away after the window loaded its list, so the next open fails.
    QVERIFY(QFile::rename(p->mainPath(), p->mainPath() + ".away"));
    const QString notOpen = "数据库无法打开，没有做任何更改。\n请确认服务器连接真确或服务器开启。";
    p->dialogs().confirmOk();
    w.OnUserRightsWindowModifyButtonClicked();
    QCOMPARE(p->dialogs().texts().last(), notOpen);
    // The typed new name stays in the box.
    QCOMPARE(w.nameBox()->text(), QStringLiteral("赵主任"));
    p->dialogs().confirmOk();
    w.OnUserRightsWindowDeleteButtonClicked();
    QCOMPARE(p->dialogs().texts().last(), notOpen);
    // The list still shows both accounts.
    QCOMPARE(w.userTree()->topLevelItemCount(), 2);
    // Moved back so the final check and cleanup find the database.
    QVERIFY(QFile::rename(p->mainPath() + ".away", p->mainPath()));
    QCOMPARE(p->mainDb().scalar("select group_concat(用户) from 用户").toString(),
             QStringLiteral("王医生,赵医生"));
  }

  // With the database file removed before the window is built, the constructor reports the failed
  // login and lists nothing.
  void windowWithoutDatabase() {
    loginAs("王医生", true);
    QFile::remove(p->mainPath());
    // Queued before construction because the constructor itself shows the message.
    p->dialogs().confirmOk();
    UserRightsWindow w;
    QCOMPARE(p->dialogs().texts().last(),
             QStringLiteral("服务器登录失败\n请确认服务器连接真确或服务器开启。"));
    QCOMPARE(w.userTree()->topLevelItemCount(), 0);
  }

  void ownPassword_data() {
    QTest::addColumn<QString>("old");
    QTest::addColumn<QString>("new1");
    QTest::addColumn<QString>("new2");
    QTest::addColumn<QString>("message");
    QTest::addColumn<QString>("stored");
    QTest::newRow("changed") << "old"
                             << "new"
                             << "new"
                             << "密码修改成功。"
                             << "new";
    // A leading U+3000 and a trailing ASCII blank around the old password are trimmed.
    QTest::newRow("blanks around old") << "　old "
                                       << "new"
                                       << "new"
                                       << "密码修改成功。"
                                       << "new";
    // Empty new passwords are accepted; what is stored is PasswordDigestSlice of an empty string.
    QTest::newRow("empty new") << "old"
                               << ""
                               << ""
                               << "密码修改成功。"
                               << "";
    // The new passwords differ only in case and count as different.
    QTest::newRow("differ") << "old"
                            << "new"
                            << "neW"
                            << "你两次输入的密码不一致，请重新输入。"
                            << "old";
    // The old password is compared with case too. This dialog's text differs from the account
    // window's.
    QTest::newRow("wrong old") << "olD"
                               << "new"
                               << "new"
                               << "你输入的密码错误，请重新输入。"
                               << "old";
  }
  void ownPassword() {
    QFETCH(QString, old);
    QFETCH(QString, new1);
    QFETCH(QString, new2);
    QFETCH(QString, message);
    QFETCH(QString, stored);
    loginAs("赵医生", false);
    // Two 赵医生 rows with the same password in different departments: only the login department's
    // row may change.
    const qint64 own = p->addUser("赵医生", "old", "内科");
    const qint64 namesake = p->addUser("赵医生", "old", "外科");
    ChangePasswordDialog d;
    QCOMPARE(d.userLabel()->text(), QStringLiteral("赵医生"));
    // userId is the 编号 of the 内科 row, as text.
    QCOMPARE(d.userId(), QString::number(own));
    d.oldPasswordBox()->setText(old);
    d.newPasswordBox()->setText(new1);
    d.confirmPasswordBox()->setText(new2);
    p->dialogs().confirmOk();
    d.OnChangePasswordDialogOkButtonClicked();
    QCOMPARE(p->dialogs().texts().last(), message);
    QCOMPARE(password(own), PasswordDigestSlice(stored));
    // The namesake in 外科 keeps its password in every row.
    QCOMPARE(password(namesake), PasswordDigestSlice("old"));
    if (message.startsWith("你两次"))
      QVERIFY(d.newPasswordBox()->text().isEmpty() && d.confirmPasswordBox()->text().isEmpty());
    // Neither the old nor the new password appears in any message.
    verifyNoPasswordShown({"old", "new"});
  }

  // A first-run login has no row: 确定 does nothing.
  void ownPasswordWithoutRow() {
    loginAs("", false);
    p->addUser("赵医生", "old", "内科");
    ChangePasswordDialog d;
    // Without a login name the dialog finds no row: no id, no name shown.
    QVERIFY(d.userId().isEmpty());
    QVERIFY(d.userLabel()->text().isEmpty());
    // Called with no answer queued.
    d.OnChangePasswordDialogOkButtonClicked();
    // The only row, checked by 编号 1, keeps its password.
    QCOMPARE(password(1), PasswordDigestSlice("old"));
  }
};

int main(int argc, char** argv) {
  // A non-negative result means this process ran as the other program that changedByOthersAsks
  // drives; that result becomes the exit code and no tests run.
  if (const int other = wbtest::runAsOtherProgram(argc, argv); other >= 0) return other;
  QApplication app(argc, argv);
  // A fixed 96 DPI keeps widget metrics the same on every screen.
  app.setAttribute(Qt::AA_Use96Dpi, true);
  TstAdminUsers test;
  QTEST_SET_MAIN_SOURCE_PATH
  return QTest::qExec(&test, argc, argv);
}
#include "tst_admin_users.moc"
