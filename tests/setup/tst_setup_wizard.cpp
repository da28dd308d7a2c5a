/*
 * Drives the whole installer through StartInstaller, using a FakeDesktop for system services and a
 * ScriptedDialogs queue that answers each modal run, message box and folder chooser in order. Most
 * tests write a package into a per-test folder with prepare. They then queue one handler that
 * takes the place of the wizard's modal run and clicks through its pages by object name, plus the
 * answers to any questions it raises. Afterwards they check the exit status, the dialogs that were
 * asked, the installed files, what the fake desktop recorded, and whether the package file was
 * removed. The last three tests call defaultInstallFolder, advertisementRect and the two window
 * classes directly.
 */
#include <QCheckBox>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QProgressBar>
#include <QPushButton>
#include <QTemporaryDir>
#include <QtTest>

#include "setup/ini_file.h"
#include "setup/installer.h"
#include "setup/paths.h"
#include "tests/setup/fakes.h"
#include "tests/setup/package_writer.h"
#include "tests/support/scripted_dialogs.h"

using namespace wardsetup;
using setuptest::Package;

namespace {

// Finds a wizard child by object name; returns null when no child has that name, so a renamed
// button fails at the call site.
QPushButton* button(QWidget* w, const char* name) {
  return w->findChild<QPushButton*>(QString::fromUtf8(name));
}
QLineEdit* folderBox(QWidget* w) { return w->findChild<QLineEdit*>(QStringLiteral("目录编辑框")); }
// Assumes the dialog being run is the wizard window.
int pageOf(QDialog* d) { return static_cast<InstallerWizardWindow*>(d)->page(); }

// Answers the quit question: Yes leaves, No stays. Checks its form.
void answerQuit(wbtest::ScriptedDialogs& script, bool leave, QStringList* seen = nullptr) {
  // Handles the next queued "modal" request. A dialog that is not a message box gets 0 without any
  // button being pressed. When seen is given, it records the name, title, Yes and No texts, the
  // default button and the text, in that order.
  script.expect(QStringLiteral("modal"), [leave, seen](wbtest::Request& r) {
    auto* box = qobject_cast<QMessageBox*>(r.dialog);
    if (!box) return QVariant(0);
    if (seen) {
      *seen << r.name << box->windowTitle() << box->button(QMessageBox::Yes)->text()
            << box->button(QMessageBox::No)->text()
            << (box->defaultButton() == box->button(QMessageBox::No) ? "No" : "Yes") << box->text();
    }
    box->button(leave ? QMessageBox::Yes : QMessageBox::No)->click();
    return QVariant(box->result());
  });
}

}  // namespace

class TestSetupWizard : public QObject {
  Q_OBJECT

  QTemporaryDir tmp_;
  // Numbers the per-test root folders so fixtures from different tests never share files.
  int n_ = 0;

  // root is private to one test; cwd sits inside it and is passed to StartInstaller as the current
  // folder; package is the package path inside cwd.
  struct Fixture {
    QString root, package, cwd;
  };

  Fixture prepare(const Package& p) {
    Fixture f;
    f.root = tmp_.filePath(QString::number(++n_));
    f.cwd = f.root + QStringLiteral("/cwd");
    QDir().mkpath(f.cwd);
    f.package = f.cwd + QStringLiteral("/setup.pkg");
    setuptest::writePackage(f.package, p);
    return f;
  }

  // Two files, one of them a script named wardbook, plus one tree entry t.txt. The tests below
  // check the installed t.txt and readme.txt, and installAndStartProgram checks that wardbook is
  // the program started after exit.
  static Package basic() {
    Package p;
    p.productName = setuptest::gbk(QStringLiteral("病历系统"));
    p.defaultInstallDir = QStringLiteral("病历系统");
    p.offerRunAfterExit = 1;
    p.files = {{2, QStringLiteral("wardbook"), {}, "#!/bin/sh\n"},
               {0, QStringLiteral("readme.txt"), {}, "r"}};
    p.tree = {{0, 1, QStringLiteral("t.txt"), "t"}};
    return p;
  }

  // Takes the wizard from the welcome page to the ready page with `folder` typed in.
  static void toReadyPage(QDialog* w, const QString& folder) {
    // Page 0 has its back button disabled; page 2 is where the next click starts copying.
    QCOMPARE(pageOf(w), 0);
    QVERIFY(!button(w, "上一步按钮")->isEnabled());
    button(w, "下一步按钮")->click();
    QCOMPARE(pageOf(w), 1);
    folderBox(w)->setText(folder);
    QTest::keyClick(folderBox(w), Qt::Key_Return);  // Enter in the folder box goes on
    QCOMPARE(pageOf(w), 2);
    QVERIFY(button(w, "上一步按钮")->isEnabled());
  }

 private Q_SLOTS:
  void errorsEndWithStatus_data() {
    QTest::addColumn<int>("kind");
    QTest::addColumn<QString>("message");
    QTest::newRow("no argument") << 0 << "命令行错误!";
    QTest::newRow("two arguments") << 1 << "命令行错误!";
    QTest::newRow("missing file") << 2 << "数据文件名不存在!";
    QTest::newRow("wrong magic") << 3 << "读取或解析数据文件失败!";
  }
  void errorsEndWithStatus() {
    QFETCH(int, kind);
    QFETCH(QString, message);
    wbtest::ScriptedDialogs script;
    Package bad = basic();
    // The bad magic matters only in the kind 3 row; the other rows fail on their arguments before
    // the file is read.
    bad.magic = 1;
    const Fixture f = prepare(bad);
    setuptest::FakeDesktop desk(f.root);
    QStringList args;
    if (kind == 1) args = {f.package, f.package};
    if (kind == 2) args = {f.cwd + QStringLiteral("/none.pkg")};
    if (kind == 3) args = {f.package};
    // Exactly one Ok answer is queued, and asked().size() confirms that the error message is the
    // only dialog raised.
    script.message(QMessageBox::Ok);
    QCOMPARE(StartInstaller(args, desk.services, f.cwd), 1);
    QVERIFY(script.failures().isEmpty());
    QCOMPARE(script.asked().size(), 1);
    QCOMPARE(script.asked().front().name, QStringLiteral("错误"));
    QCOMPARE(script.asked().front().text, message);
    // A package that fails to read is left in place, unlike the successful runs, which delete it.
    if (kind == 3) QVERIFY(QFileInfo::exists(f.package));
  }

  void installAndStartProgram() {
    wbtest::ScriptedDialogs script;
    const Fixture f = prepare(basic());
    setuptest::FakeDesktop desk(f.root);
    const QString dir = f.root + QStringLiteral("/inst");
    QString defaultFolder;
    // This handler replaces the modal run of the wizard: it clicks through the pages and returns
    // the dialog's result as if exec had returned.
    script.expect(QStringLiteral("modal"), [&](wbtest::Request& r) {
      QDialog* w = r.dialog;
      w->show();
      defaultFolder = folderBox(w)->text();
      // Spaces and a trailing slash around the folder are dropped. The program is later started
      // from dir itself, as the started entry shows.
      toReadyPage(w, QStringLiteral("  ") + dir + QStringLiteral("/  "));
      button(w, "下一步按钮")->click();
      // Wrapped in an immediately called void lambda so that the failure return of QCOMPARE and
      // QVERIFY compiles inside a handler that returns a QVariant.
      [&] {
        // Page 4 is the finish page: the cancel button becomes the finish button and the next
        // button is hidden.
        QCOMPARE(pageOf(w), 4);
        QCOMPARE(button(w, "取消按钮")->text(), QStringLiteral("完成(&F)"));
        QVERIFY(!button(w, "下一步按钮")->isVisible());
        QCOMPARE(w->findChild<QProgressBar*>(QStringLiteral("复制进度条"))->value(), 100);
        QVERIFY(w->findChild<QCheckBox*>(QStringLiteral("退出启动选择框"))->isVisible());
        QVERIFY(w->findChild<QLabel*>(QStringLiteral("安装成功标签"))
                    ->text()
                    .startsWith(QStringLiteral("“病历系统”已经被成功安装。")));
      }();
      button(w, "取消按钮")->click();  // 完成: no question after a finished install
      return QVariant(w->result());
    });
    QCOMPARE(StartInstaller({f.package}, desk.services, f.cwd), 0);
    QVERIFY2(script.failures().isEmpty(), qPrintable(script.failures().join(u'\n')));
    // Every queued answer was used, so no expected dialog was skipped.
    QCOMPARE(script.pending(), 0);
    QCOMPARE(defaultFolder, desk.folders.base + QStringLiteral("/病历系统"));
    QVERIFY(QFileInfo::exists(dir + QStringLiteral("/t.txt")));
    QVERIFY(QFileInfo::exists(dir + QStringLiteral("/uninstall.ini")));
    // The fake starter records each start as program path, "|", working folder.
    QCOMPARE(desk.starter.started, QStringList{dir + QStringLiteral("/wardbook|") + dir + u'/'});
    QVERIFY(!QFileInfo::exists(f.package));  // the package goes when the installer closes
  }

  void emptyFolderAndQuitQuestion() {
    wbtest::ScriptedDialogs script;
    const Fixture f = prepare(basic());
    setuptest::FakeDesktop desk(f.root);
    QStringList seen;
    script.expect(QStringLiteral("modal"), [&](wbtest::Request& r) {
      QDialog* w = r.dialog;
      w->show();
      // The typed text is only spaces and an ideographic space, so after trimming the folder is
      // empty.
      toReadyPage(w, QStringLiteral(" \u3000 "));
      button(w, "下一步按钮")->click();  // the error message comes, page 2 stays
      [&] { QCOMPARE(pageOf(w), 2); }();
      button(w, "取消按钮")->click();  // 否: stay
      [&] { QVERIFY(w->isVisible()); }();
      button(w, "取消按钮")->click();  // 是: leave
      return QVariant(w->result());
    });
    // The answers are queued in the order the dialogs come: the empty-folder error, then No to the
    // first quit question, then Yes to the second.
    script.message(QMessageBox::Ok);
    answerQuit(script, false, &seen);
    answerQuit(script, true);
    QCOMPARE(StartInstaller({f.package}, desk.services, f.cwd), 0);
    QVERIFY2(script.failures().isEmpty(), qPrintable(script.failures().join(u'\n')));
    QCOMPARE(script.pending(), 0);
    // Entry 0 is the wizard's own modal run, so the error is entry 1.
    QCOMPARE(script.asked().at(1).name, QStringLiteral("错误"));
    QCOMPARE(script.asked().at(1).text, QStringLiteral("所输入安装目录不能为空。"));
    // The question carries No as its default button.
    QCOMPARE(seen.mid(0, 5), (QStringList{"询问", "询问", "是", "否", "No"}));
    QVERIFY(seen.at(5).startsWith(QStringLiteral("您确定要退出吗？")));
    QVERIFY(!QFileInfo::exists(f.package));
    // Leaving before any copy makes no library registration calls.
    QVERIFY(desk.library.regCalls.isEmpty());
  }

  void cancelDuringCopy_data() {
    QTest::addColumn<int>("trigger");
    QTest::addColumn<bool>("leave");
    QTest::newRow("cancel button, stay") << 0 << false;
    QTest::newRow("cancel button, leave") << 0 << true;
    QTest::newRow("Esc, stay") << 1 << false;
    QTest::newRow("title-bar close, leave") << 2 << true;
  }
  void cancelDuringCopy() {
    QFETCH(int, trigger);
    QFETCH(bool, leave);
    wbtest::ScriptedDialogs script;
    const Fixture f = prepare(basic());
    setuptest::FakeDesktop desk(f.root);
    const QString dir = f.root + QStringLiteral("/inst");
    int pageAfter = -1;
    // trigger selects the cancel button, Esc or a title-bar close; all three must reach the same
    // quit question.
    script.expect(QStringLiteral("modal"), [&, trigger](wbtest::Request& r) {
      QDialog* w = r.dialog;
      w->show();
      toReadyPage(w, dir);
      // The request comes while the engine copies: it processes events before each file.
      QTimer::singleShot(0, w, [w, trigger] {
        if (trigger == 0) button(w, "取消按钮")->click();
        if (trigger == 1) QTest::keyClick(w, Qt::Key_Escape);
        if (trigger == 2) w->close();
      });
      // This click returns only after the copy has ended, whether it finished or was abandoned, so
      // pageAfter shows where it stopped.
      button(w, "下一步按钮")->click();
      pageAfter = pageOf(w);
      // After staying, the wizard is on the finish page and this click closes it without a
      // question; after leaving it is already hidden.
      if (w->isVisible()) button(w, "取消按钮")->click();
      return QVariant(w->result());
    });
    answerQuit(script, leave);
    QCOMPARE(StartInstaller({f.package}, desk.services, f.cwd), 0);
    QVERIFY2(script.failures().isEmpty(), qPrintable(script.failures().join(u'\n')));
    QCOMPARE(script.pending(), 0);
    if (leave) {
      // Leaving stops on the copy page, page 3, and removes what was copied, including the
      // uninstall record.
      QCOMPARE(pageAfter, 3);
      QVERIFY(!QFileInfo::exists(dir + QStringLiteral("/uninstall.ini")));
      QVERIFY(!QFileInfo::exists(dir + QStringLiteral("/t.txt")));
    } else {
      QCOMPARE(pageAfter, 4);
      QVERIFY(QFileInfo::exists(dir + QStringLiteral("/t.txt")));
      QVERIFY(QFileInfo::exists(dir + QStringLiteral("/readme.txt")));
    }
    // The package is deleted whether the user stayed or left.
    QVERIFY(!QFileInfo::exists(f.package));
  }

  void browseAndBack() {
    wbtest::ScriptedDialogs script;
    const Fixture f = prepare(basic());
    setuptest::FakeDesktop desk(f.root);
    QStringList texts;
    script.expect(QStringLiteral("modal"), [&](wbtest::Request& r) {
      QDialog* w = r.dialog;
      w->show();
      button(w, "下一步按钮")->click();
      // Each browse is answered by the next queued chooseFile reply; an empty reply stands for a
      // cancelled chooser.
      button(w, "浏览目录按钮")->click();
      texts << folderBox(w)->text();
      button(w, "浏览目录按钮")->click();  // cancelled: the box keeps its text
      texts << folderBox(w)->text();
      button(w, "上一步按钮")->click();
      texts << QString::number(pageOf(w));
      button(w, "上一步按钮")->click();  // never below the first page
      texts << QString::number(pageOf(w));
      // reject stands for a title-bar close: it raises the quit question answered with Yes below.
      w->reject();  // title-bar close outside the copy asks, then leaves
      return QVariant(w->result());
    });
    script.chooseFile(QStringLiteral("folder"), QStringLiteral("/chosen/folder"));
    script.chooseFile(QStringLiteral("folder"), QString());
    answerQuit(script, true);
    QCOMPARE(StartInstaller({f.package}, desk.services, f.cwd), 0);
    QVERIFY2(script.failures().isEmpty(), qPrintable(script.failures().join(u'\n')));
    QCOMPARE(texts, (QStringList{"/chosen/folder", "/chosen/folder", "0", "0"}));
    // The chooser request carries this prompt as its name; entry 0 is the modal run.
    QCOMPARE(script.asked().at(1).name, QStringLiteral("请输入欲安装到的目录:"));
  }

  void engineFailureEndsWithStatus() {
    wbtest::ScriptedDialogs script;
    Package p = basic();
    p.files.append(
        {0, QStringLiteral("gone.dat"), {}, {}, -1});  // copied from the current folder, missing
    const Fixture f = prepare(p);
    setuptest::FakeDesktop desk(f.root);
    const QString dir = f.root + QStringLiteral("/inst");
    script.expect(QStringLiteral("modal"), [&](wbtest::Request& r) {
      QDialog* w = r.dialog;
      w->show();
      toReadyPage(w, dir);
      button(w, "下一步按钮")->click();
      return QVariant(w->result());
    });
    // The error stands over the wizard while it is on screen, and its button reads in Chinese.
    QString over, okText;
    // Builds a real message box with the same arguments only to read the text of its Ok button as
    // the installer would show it.
    script.expect(QStringLiteral("message"), [&](wbtest::Request& r) {
      if (r.parent && r.parent->isVisible()) over = r.parent->objectName();
      QMessageBox box(QMessageBox::Critical, r.name, r.text, QMessageBox::Ok, r.parent);
      okText = box.button(QMessageBox::Ok)->text();
      return QVariant(QMessageBox::Ok);
    });
    QCOMPARE(StartInstaller({f.package}, desk.services, f.cwd), 1);
    QVERIFY2(script.failures().isEmpty(), qPrintable(script.failures().join(u'\n')));
    QCOMPARE(script.asked().last().text, QStringLiteral("复制文件“%1/gone.dat”失败!").arg(dir));
    QCOMPARE(over, QStringLiteral("InstallerWizardWindow"));
    QCOMPARE(okText, QStringLiteral("确定"));
    // A failed copy leaves the package in place and the installer ends with status 1.
    QVERIFY(QFileInfo::exists(f.package));  // kept for another try
  }

  void wizardOnlyRunsWithoutBackdrop() {
    wbtest::ScriptedDialogs script;
    Package p = basic();
    p.wizardOnly = 1;
    const Fixture f = prepare(p);
    setuptest::FakeDesktop desk(f.root);
    bool backdropShown = true, minimise = false;
    // No modal run: the wizard shows on its own and the installer waits for it.
    QTimer::singleShot(0, [&] {
      for (QWidget* w : QApplication::topLevelWidgets()) {
        if (w->objectName() == QLatin1String("InstallerBackgroundWindow"))
          backdropShown = w->isVisible();
        if (w->objectName() == QLatin1String("InstallerWizardWindow") && w->isVisible()) {
          minimise = w->windowFlags() & Qt::WindowMinimizeButtonHint;
          button(w, "下一步按钮")->click();
          // A relative folder is resolved against the cwd passed to StartInstaller, as the checks
          // on f.cwd + "/rel/inst" show.
          folderBox(w)->setText(QStringLiteral("rel/inst"));  // taken from the current folder
          button(w, "下一步按钮")->click();
          // The second click from page 2 runs the copy; the cancel button then closes the finish
          // page.
          button(w, "下一步按钮")->click();
          button(w, "取消按钮")->click();
        }
      }
    });
    QCOMPARE(StartInstaller({f.package}, desk.services, f.cwd), 0);
    QVERIFY2(script.failures().isEmpty(), qPrintable(script.failures().join(u'\n')));
    QVERIFY(!backdropShown);
    QVERIFY(minimise);
    QVERIFY(QFileInfo::exists(f.cwd + QStringLiteral("/rel/inst/t.txt")));
    IniFile ini;
    QVERIFY(ini.load(f.cwd + QStringLiteral("/rel/inst/uninstall.ini")));
    // The uninstall record's "uninstall" section stores the absolute path of the installed
    // wardbook under key "1".
    QCOMPARE(ini.value(QStringLiteral("uninstall"), QStringLiteral("1")),
             f.cwd + QStringLiteral("/rel/inst/wardbook"));
    QVERIFY(!QFileInfo::exists(f.package));
  }

  void defaultFolderRule_data() {
    QTest::addColumn<QString>("dir");
    QTest::addColumn<bool>("under");
    QTest::addColumn<QString>("expected");
    // A relative folder goes under the first base when under is true and under the second
    // otherwise. A leading backslash always uses the second base, whatever under says. A drive
    // folder drops its drive and goes under the first: "D:\\A\\B" gives "B/A/B".
    QTest::newRow("relative, under programs") << "病历系统" << true << "B/病历系统";
    QTest::newRow("relative, not under") << "病历系统" << false << "H/病历系统";
    QTest::newRow("leading backslash, under") << "\\A\\B" << true << "H/A/B";
    QTest::newRow("leading backslash, not under") << "\\A\\B" << false << "H/A/B";
    QTest::newRow("drive") << "D:\\A\\B" << false << "B/A/B";
  }
  void defaultFolderRule() {
    QFETCH(QString, dir);
    QFETCH(bool, under);
    QFETCH(QString, expected);
    QCOMPARE(defaultInstallFolder(dir, under, QStringLiteral("B"), QStringLiteral("H")), expected);
  }

  void backdropAndAdvertisement() {
    // Position 4 centres the picture with integer division: (800−101)/2 = 349 and (600−51)/2 =
    // 274.
    QCOMPARE(advertisementRect(4, QSize(800, 600), QSize(101, 51)), QRect(349, 274, 101, 51));
    QCOMPARE(advertisementRect(8, QSize(800, 600), QSize(100, 50)), QRect(700, 550, 100, 50));
    // Position 12 lands where position 8 does, at the bottom-right corner.
    QCOMPARE(advertisementRect(12, QSize(800, 600), QSize(100, 50)), QRect(700, 550, 100, 50));
    QCOMPARE(advertisementRect(0, QSize(800, 600), QSize(100, 50)), QRect(0, 0, 100, 50));
    QCOMPARE(advertisementRect(3, QSize(800, 600), QSize(100, 50)), QRect(0, 275, 100, 50));

    InstallerState state;
    state.header.productName = QStringLiteral("病历系统");
    state.header.captionWithProductName = true;
    QImage picture(40, 30, QImage::Format_RGB32);
    picture.fill(Qt::red);
    QByteArray png;
    QBuffer buffer(&png);
    picture.save(&buffer, "PNG");
    state.header.adPicture = png;
    state.header.adPosition = 8;
    InstallerBackgroundWindow backdrop(state);
    backdrop.show();
    backdrop.resize(640, 480);
    QCoreApplication::processEvents();
    QCOMPARE(backdrop.windowTitle(), QStringLiteral("病历系统 安装"));
    // At 640×480 the 40×30 picture at position 8 sits at 640−40 = 600 and 480−30 = 450.
    QCOMPARE(backdrop.advertisement()->geometry(), QRect(600, 450, 40, 30));
    QVERIFY(backdrop.advertisement()->isVisible());

    // A picture that does not load gives no board.
    InstallerState broken;
    broken.header.adPicture = "not a picture";
    broken.header.adPosition = 2;
    InstallerBackgroundWindow none(broken);
    // A picture that fails to load sets adPosition back to -1 in the shared state itself, not just
    // in the window.
    QCOMPARE(broken.header.adPosition, -1);
    QVERIFY(none.advertisement()->isHidden());

    // The wizard has a minimise button only without the backdrop.
    setuptest::FakeDesktop desk(tmp_.filePath(QStringLiteral("flags")));
    // The two wizards differ only in the backdrop they get: none, which was never shown, and the
    // shown backdrop, which also becomes the wizard's parent.
    InstallerWizardWindow alone(state, desk.services, QString(), &none);
    QVERIFY(alone.windowFlags() & Qt::WindowMinimizeButtonHint);
    InstallerWizardWindow owned(state, desk.services, QString(), &backdrop);
    QVERIFY(!(owned.windowFlags() & Qt::WindowMinimizeButtonHint));
    QCOMPARE(owned.parentWidget(), &backdrop);
    state.header.packagePath.clear();
    broken.header.packagePath.clear();
  }
};

// Needs a full QApplication because the tests create and click widgets.
QTEST_MAIN(TestSetupWizard)
#include "tst_setup_wizard.moc"
