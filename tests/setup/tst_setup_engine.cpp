#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QtTest>

#include "setup/engine.h"
#include "setup/ini_file.h"
#include "setup/replacing_file.h"
#include "setup/uninstaller.h"
#include "tests/setup/fakes.h"
#include "tests/setup/package_writer.h"
#include "tests/support/kill_points.h"
#include "tests/support/scripted_dialogs.h"

using namespace wardsetup;
using setuptest::Package;

namespace {

QByteArray readAll(const QString& path) {
  QFile f(path);
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}
void writeFile(const QString& path, const QByteArray& bytes) {
  QFile f(path);
  f.open(QIODevice::WriteOnly);
  f.write(bytes);
}

struct Run {
  InstallerState state;
  InstallOutcome outcome;
};

}  // namespace

class TestSetupEngine : public QObject {
  Q_OBJECT

  QTemporaryDir tmp_;
  int n_ = 0;

  // A fresh root with a current folder (the installer's folder) in it.
  QString freshRoot() {
    const QString root = tmp_.filePath(QString::number(++n_));
    QDir().mkpath(root + QStringLiteral("/cwd"));
    return root;
  }

  Run install(const Package& p, const QString& root, const QString& installDir,
              setuptest::FakeDesktop& desk, setuptest::FakeUi& ui) {
    Run run;
    const QString path = root + QStringLiteral("/cwd/setup.pkg");
    if (!setuptest::writePackage(path, p)) qFatal("cannot write package");
    if (ReadPackageHeader({path}, &run.state.header) != PackageError::None)
      qFatal("header refused");
    run.state.installDir = cleanInstallFolder(installDir);
    run.outcome = RunInstallEngine(run.state, ui, desk.services, root + QStringLiteral("/cwd"));
    return run;
  }

  // An install that makes the start menu itself: the uninstaller waits in the
  // installer's folder, and the start-menu group opens in the file manager.
  Run installWithStartMenu(Package p, const QString& root, const QString& dir,
                           setuptest::FakeDesktop& desk) {
    wbtest::ScriptedDialogs script;
    setuptest::FakeUi ui;
    writeFile(root + QStringLiteral("/cwd/uninstall"), "uninstaller");
    p.startMenuOn = 1;
    script.expect(QStringLiteral("url"), [](wbtest::Request&) { return QVariant(true); });
    Run run = install(p, root, dir, desk, ui);
    if (!script.failures().isEmpty()) qFatal("unexpected dialog");
    return run;
  }

  static Package basic() {
    Package p;
    p.productName = setuptest::gbk(QStringLiteral("病历系统"));
    p.files = {{2, QStringLiteral("wardbook"), {}, "#!/bin/sh\n"},
               {0, QStringLiteral("readme.txt"), {}, "read me"}};
    return p;
  }

 private Q_SLOTS:
  void goldenUninstallIni() {
    wbtest::ScriptedDialogs script;
    const QString root = freshRoot();
    setuptest::FakeDesktop desk(root);
    setuptest::FakeUi ui;
    writeFile(root + QStringLiteral("/cwd/uninstall"), "uninstaller");

    Package p;
    p.productName = setuptest::gbk(QStringLiteral("病历系统"));
    p.groupShortcut = 1;
    p.entries = {{QStringLiteral("病历组"), QStringLiteral("病历组"), 0},
                 {QStringLiteral("病历组\\病历系统说明"), QStringLiteral("readme.txt"), 1}};
    p.uninstallSupport = 1;
    p.startMenuOn = 1;
    p.desktopShortcutOn = 1;
    p.files = {{2, QStringLiteral("wardbook"), {}, "#!/bin/sh\n"},
               {6, QStringLiteral("comp.ocx"), setuptest::gbk(QStringLiteral("组件#附加")), "ocx"},
               {0, QStringLiteral("readme.txt"), {}, "read me"}};
    p.tree = {{0, 0, QStringLiteral("doc"), {}},
              {1, 0, QStringLiteral("sub"), {}},
              {2, 1, QStringLiteral("a.txt"), "tree file"}};
    const QString dir = desk.folders.base + QStringLiteral("/x/y");
    // The start-menu group opens in the file manager.
    script.expect(QStringLiteral("url"), [](wbtest::Request&) { return QVariant(true); });
    const Run run = install(p, root, dir + QStringLiteral("/ "), desk, ui);
    QCOMPARE(run.outcome.status, InstallOutcome::Finished);
    QVERIFY2(script.failures().isEmpty(), qPrintable(script.failures().join(u'\n')));
    QCOMPARE(script.asked().front().text,
             QUrl::fromLocalFile(desk.folders.programs + QStringLiteral("病历组")).toString());

    QString expected = QStringLiteral(
        "[ocx]\n"
        "2=组件\n"
        "\n[uninstall]\n"
        "1={Q}病历组/病历系统.desktop\n"
        "2={Q}病历组/病历系统说明.desktop\n"
        "3={Q}病历组\n"
        "4={Q}病历组/卸载.desktop\n"
        "5={Q}病历组\n"
        "6={D}/wardbook\n"
        "7={D}/comp.ocx\n"
        "8={D}/readme.txt\n"
        "9={D}/doc/sub/a.txt\n"
        "10={D}/uninstall\n"
        "11={D}/uninstall.ini\n"
        "12={D}/doc/sub\n"
        "13={D}/doc\n"
        "14={B}/x/y\n"
        "15={B}/x\n"
        "\n[Info]\n"
        "title=病历系统\n"
        "InstallDir={D}\n"
        "LinkFileName={K}病历系统.desktop\n"
        "\n[unreg]\n"
        "1=SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\病历系统\n");
    // Markers that no temporary folder name can contain.
    expected.replace(QStringLiteral("{Q}"), desk.folders.programs)
        .replace(QStringLiteral("{D}"), dir)
        .replace(QStringLiteral("{B}"), desk.folders.base)
        .replace(QStringLiteral("{K}"), desk.folders.desktop);
    QCOMPARE(QString::fromUtf8(readAll(dir + QStringLiteral("/uninstall.ini"))), expected);

    // What the ini lists is what exists.
    IniFile ini;
    QVERIFY(ini.load(dir + QStringLiteral("/uninstall.ini")));
    for (const QString& key : ini.keys(QStringLiteral("uninstall")))
      QVERIFY2(QFileInfo::exists(ini.value(QStringLiteral("uninstall"), key)),
               qPrintable(ini.value(QStringLiteral("uninstall"), key)));
    QVERIFY(QFileInfo::exists(ini.value(QStringLiteral("Info"), QStringLiteral("LinkFileName"))));

    QCOMPARE(readAll(dir + QStringLiteral("/doc/sub/a.txt")), QByteArray("tree file"));
    QCOMPARE(run.state.mainProgramPath, dir + QStringLiteral("/wardbook"));
    QVERIFY(QFileInfo(dir + QStringLiteral("/wardbook")).isExecutable());
    QVERIFY(QFileInfo(dir + QStringLiteral("/uninstall")).isExecutable());
    QVERIFY(!QFileInfo::exists(root + QStringLiteral("/cwd/uninstall")));  // moved
    QCOMPARE(desk.library.regocxCalls, QStringList{dir + QStringLiteral("/comp.ocx|组件#附加")});
    QCOMPARE(desk.library.regCalls,
             QStringList{QStringLiteral("病历系统|%1/|%1/wardbook|0|1|0").arg(dir)});
    const Values entry = desk.registry.values(QStringLiteral("病历系统"));
    QVERIFY(
        entry.contains({QStringLiteral("UninstallString"), dir + QStringLiteral("/uninstall")}));
    QVERIFY(entry.contains({QStringLiteral("DisplayName"), QStringLiteral("病历系统")}));
    QVERIFY(entry.contains({QStringLiteral("DisplayIcon"), dir + QStringLiteral("/wardbook,-0")}));
    QCOMPARE(ui.progress.last(), 100);

    // The uninstaller removes what the install made and keeps what it found.
    UninstallReport report = RunUninstall(dir + QStringLiteral("/uninstall.ini"), desk.services);
    QVERIFY(report.iniRead);
    // The folder it made above the install folder stays: no folder above it goes.
    report.kept.removeAll(desk.folders.base + QStringLiteral("/x"));
    QVERIFY2(report.kept.isEmpty() ||
                 report.kept.count(desk.folders.programs + QStringLiteral("病历组")) ==
                     report.kept.size(),
             qPrintable(report.kept.join(u'\n')));
    QVERIFY(!QFileInfo::exists(dir));
    QVERIFY(QFileInfo::exists(desk.folders.base + QStringLiteral("/x")));
    QVERIFY(!QFileInfo::exists(desk.folders.programs + QStringLiteral("病历组")));
    QVERIFY(!QFileInfo::exists(desk.folders.desktop + QStringLiteral("病历系统.desktop")));
    QVERIFY(desk.registry.entries.isEmpty());
  }

  void uninstallMarkerWithoutSupport() {
    const QString root = freshRoot();
    setuptest::FakeDesktop desk(root);
    Package p = basic();
    p.entries = {{QStringLiteral("组"), QStringLiteral("组"), 0},
                 {QStringLiteral("组\\ 卸载文件 "), QString(), 1}};
    const QString dir = root + QStringLiteral("/inst");
    const Run run = installWithStartMenu(p, root, dir, desk);
    QCOMPARE(run.outcome.status, InstallOutcome::Finished);
    QVERIFY(run.state.uninstallerWanted);
    QVERIFY(QFileInfo::exists(desk.folders.programs + QStringLiteral("组/卸载.desktop")));
    QVERIFY(QFileInfo::exists(dir + QStringLiteral("/uninstall")));
    IniFile ini;
    QVERIFY(ini.load(dir + QStringLiteral("/uninstall.ini")));
    QCOMPARE(ini.value(QStringLiteral("uninstall"), QStringLiteral("1")),
             desk.folders.programs + QStringLiteral("组/卸载.desktop"));
    QCOMPARE(ini.value(QStringLiteral("uninstall"), QStringLiteral("2")),
             desk.folders.programs + QStringLiteral("组"));
    QCOMPARE(ini.value(QStringLiteral("Info"), QStringLiteral("title")),
             QStringLiteral("病历系统"));
    QVERIFY(!ini.contains(QStringLiteral("unreg"), QStringLiteral("1")));
    QVERIFY(desk.registry.entries.isEmpty());
  }

  void regReceivesTheFlags_data() {
    QTest::addColumn<int>("version");
    QTest::addColumn<int>("entries");
    QTest::addColumn<int>("s");
    QTest::addColumn<int>("g");
    QTest::addColumn<QString>("flags");
    QTest::newRow("version 2, raw flags") << 2 << 0 << 3 << 0 << "3|5|7";
    QTest::newRow("version 3, no entries") << 3 << 0 << 1 << 0 << "0|5|7";
    QTest::newRow("version 4, no entries, group") << 4 << 0 << 1 << 1 << "1|5|7";
    QTest::newRow("version 4, entries, S not 1") << 4 << 1 << 2 << 1 << "2|5|7";
  }
  void regReceivesTheFlags() {
    QFETCH(int, version);
    QFETCH(int, entries);
    QFETCH(int, s);
    QFETCH(int, g);
    QFETCH(QString, flags);
    wbtest::ScriptedDialogs script;
    const QString root = freshRoot();
    setuptest::FakeDesktop desk(root);
    setuptest::FakeUi ui;
    writeFile(root + QStringLiteral("/cwd/uninstall"), "uninstaller");
    Package p = basic();
    p.version = version;
    p.startMenuOn = s;
    p.groupShortcut = g;
    p.desktopShortcutOn = 5;
    p.uninstallSupport = 7;
    if (entries) p.entries = {{QStringLiteral("组"), QStringLiteral("组"), 0}};
    const QString dir = root + QStringLiteral("/inst");
    const Run run = install(p, root, dir, desk, ui);
    QCOMPARE(run.outcome.status, InstallOutcome::Finished);
    QCOMPARE(desk.library.regCalls,
             QStringList{QStringLiteral("病历系统|%1/|%1/wardbook|").arg(dir) + flags});
    // The installer makes no start-menu entry itself on this road.
    QVERIFY(desk.shortcuts.made.filter(desk.folders.programs + QStringLiteral("组")).isEmpty());
    QVERIFY(script.asked().isEmpty());
  }

  void progressAndEmptyList() {
    const QString root = freshRoot();
    setuptest::FakeDesktop desk(root);
    setuptest::FakeUi ui;
    Package p = basic();
    p.tree = {{0, 1, QStringLiteral("t1"), "1"}, {0, 1, QStringLiteral("t2"), "2"}};
    Run run = install(p, root, root + QStringLiteral("/a"), desk, ui);
    QCOMPARE(run.outcome.status, InstallOutcome::Finished);
    QCOMPARE(ui.progress, (QVector<int>{25, 50, 75, 100}));

    setuptest::FakeUi empty;
    p.files.clear();
    run = install(p, root, root + QStringLiteral("/b"), desk, empty);
    QCOMPARE(run.outcome.status, InstallOutcome::Finished);
    QCOMPARE(empty.progress, (QVector<int>{75, 100}));
    QCOMPARE(progressPercent(0x7FFFFFFF, 0x7FFFFFFF, 50), 50);
    QCOMPARE(progressPercent(3, 0, 50), 0);
  }

  void cancelThenStayOrLeave() {
    const QString root = freshRoot();
    setuptest::FakeDesktop desk(root);
    Package p = basic();
    p.tree = {{0, 1, QStringLiteral("t1"), "1"}};
    // Staying goes on with the record at which the question came (the wizard
    // asks; here the answer is given directly).
    setuptest::FakeUi stay;
    stay.keep = [](int call) { return call >= 1; };
    Run run = install(p, root, root + QStringLiteral("/stay"), desk, stay);
    QCOMPARE(run.outcome.status, InstallOutcome::Finished);
    QCOMPARE(stay.shown.size(), 3);

    desk.library.regCalls.clear();
    setuptest::FakeUi leave;
    leave.keep = [](int call) { return call < 2; };
    run = install(p, root, root + QStringLiteral("/leave"), desk, leave);
    QCOMPARE(run.outcome.status, InstallOutcome::Aborted);
    QVERIFY(!run.state.copying);
    QVERIFY(
        QFileInfo::exists(root + QStringLiteral("/leave/wardbook")));  // what is installed stays
    QVERIFY(!QFileInfo::exists(root + QStringLiteral("/leave/readme.txt")));
    QVERIFY(!QFileInfo::exists(root + QStringLiteral("/leave/uninstall.ini")));
    QVERIFY(desk.library.regCalls.isEmpty());
  }

  void contentFromCurrentFolder() {
    const QString root = freshRoot();
    setuptest::FakeDesktop desk(root);
    setuptest::FakeUi ui;
    writeFile(root + QStringLiteral("/cwd/big.dat"), "from the current folder");
    Package p = basic();
    p.files.append({0, QStringLiteral("big.dat"), {}, {}, -1});
    p.files.append({0, QStringLiteral("after.txt"), {}, "after"});
    Run run = install(p, root, root + QStringLiteral("/ok"), desk, ui);
    QCOMPARE(run.outcome.status, InstallOutcome::Finished);
    QCOMPARE(readAll(root + QStringLiteral("/ok/big.dat")), QByteArray("from the current folder"));
    QCOMPARE(readAll(root + QStringLiteral("/ok/after.txt")),
             QByteArray("after"));  // no bytes followed

    QFile::remove(root + QStringLiteral("/cwd/big.dat"));
    run = install(p, root, root + QStringLiteral("/missing"), desk, ui);
    QCOMPARE(run.outcome.status, InstallOutcome::Failed);
    QCOMPARE(run.outcome.message, QStringLiteral("复制文件“%1/missing/big.dat”失败!").arg(root));
  }

  void malformedSections_data() {
    QTest::addColumn<int>("kind");
    QTest::newRow("parent part in a relative path") << 0;
    QTest::newRow("absolute relative path") << 1;
    QTest::newRow("drive in a relative path") << 2;
    QTest::newRow("separator in a node name") << 3;
    QTest::newRow("dot-dot node name") << 4;
    QTest::newRow("parent index not earlier") << 5;
    QTest::newRow("negative parent index") << 6;
    QTest::newRow("content past the end") << 7;
    QTest::newRow("huge file count") << 8;
    QTest::newRow("negative node content") << 9;
    QTest::newRow("huge tree count") << 10;
    QTest::newRow("line break in a node name") << 11;
    // Each level walked up to every root took time in the cube of the depth.
    QTest::newRow("folders nested past any path length") << 12;
  }
  void malformedSections() {
    QFETCH(int, kind);
    const QString root = freshRoot();
    setuptest::FakeDesktop desk(root);
    setuptest::FakeUi ui;
    Package p = basic();
    p.files = {{0, QStringLiteral("ok.txt"), {}, "ok"}};
    QByteArray tail;
    switch (kind) {
      case 0:
        p.files.append({0, QStringLiteral("..\\evil.txt"), {}, "evil"});
        break;
      case 1:
        p.files.append({0, QStringLiteral("\\evil.txt"), {}, "evil"});
        break;
      case 2:
        p.files.append({0, QStringLiteral("C:\\evil.txt"), {}, "evil"});
        break;
      case 3:
        p.tree = {{0, 1, QStringLiteral("..\\evil.txt"), "evil"}};
        break;
      case 4:
        p.tree = {{0, 0, QStringLiteral(".."), {}}, {1, 1, QStringLiteral("evil.txt"), "evil"}};
        break;
      case 5:
        p.tree = {{1, 1, QStringLiteral("evil.txt"), "evil"}};
        break;
      case 6:
        p.tree = {{-1, 1, QStringLiteral("evil.txt"), "evil"}};
        break;
      case 7:
        p.files.append({0, QStringLiteral("cut.txt"), {}, "short", 100000});
        break;
      case 8:
        p.files.clear();
        break;
      case 9:
        p.tree = {{0, 1, QStringLiteral("neg.txt"), {}}};
        break;
      case 10:
        break;
      case 11:
        p.tree = {{0, 0, QStringLiteral("x\n"), {}}, {1, 1, QStringLiteral("evil.txt"), "evil"}};
        break;
      case 12:
        for (int i = 0; i < 5000; ++i) p.tree.append({i, 0, QStringLiteral("d"), {}});
        p.tree.append({5000, 1, QStringLiteral("evil.txt"), "evil"});
        break;
    }
    QByteArray bytes = setuptest::buildPackage(p);
    const QString path = root + QStringLiteral("/cwd/setup.pkg");
    writeFile(path, bytes);
    InstallerState state;
    QCOMPARE(ReadPackageHeader({path}, &state.header), PackageError::None);
    QByteArray sections = bytes.mid(state.header.fileSectionOffset);
    if (kind == 8) sections = QByteArray("\xff\xff\xff\x7f", 4) + sections.mid(4);
    if (kind == 9) sections.replace(sections.size() - 4, 4, QByteArray("\xfe\xff\xff\xff", 4));
    if (kind == 10) sections.replace(sections.size() - 4, 4, QByteArray("\xff\xff\xff\x7f", 4));
    writeFile(path, bytes.left(state.header.fileSectionOffset) + sections);
    state.installDir = root + QStringLiteral("/inst/here");
    const InstallOutcome outcome =
        RunInstallEngine(state, ui, desk.services, root + QStringLiteral("/cwd"));
    QCOMPARE(outcome.status, InstallOutcome::Failed);
    QCOMPARE(outcome.message, QStringLiteral("读取或解析数据文件失败!"));
    QVERIFY(!QFileInfo::exists(root + QStringLiteral("/inst/evil.txt")));
    QVERIFY(!QFileInfo::exists(root + QStringLiteral("/evil.txt")));
    QVERIFY(!QFileInfo::exists(root + QStringLiteral("/inst/here/cut.txt")));
    QVERIFY(!QFileInfo::exists(root + QStringLiteral("/inst/here/evil.txt")));
    QVERIFY(desk.library.regCalls.isEmpty());
  }

  void reinstallKeepsDatabases() {
    const QString root = freshRoot();
    setuptest::FakeDesktop desk(root);
    setuptest::FakeUi ui;
    const QString dir = root + QStringLiteral("/inst");
    QDir().mkpath(dir);
    writeFile(dir + QStringLiteral("/dzbl.mdb"), "records");
    Package p = basic();
    p.files.append({0, QStringLiteral("dzbl.mdb"), {}, "fresh"});
    p.files.append({0, QStringLiteral("fwqdz.mdb"), {}, "fresh formats"});
    p.files.append({0, QStringLiteral("last.txt"), {}, "last"});
    const Run run = install(p, root, dir, desk, ui);
    QCOMPARE(run.outcome.status, InstallOutcome::Finished);
    QCOMPARE(readAll(dir + QStringLiteral("/dzbl.mdb")), QByteArray("records"));
    QCOMPARE(readAll(dir + QStringLiteral("/fwqdz.mdb")),
             QByteArray("fresh formats"));  // none was there
    QCOMPARE(readAll(dir + QStringLiteral("/last.txt")), QByteArray("last"));
    QCOMPARE(run.state.keptDatabases, QStringList{dir + QStringLiteral("/dzbl.mdb")});
  }

  // An update stopped at any instant leaves every installed file whole, old or
  // new, and the program startable; the next run clears what the stopped one left.
  void stoppedUpdateLeavesWholeFiles() {
    Package before = basic(), after = basic();
    before.files = {{2, QStringLiteral("wardbook"), {}, "#!/bin/sh\n# old\n"},
                    {0, QStringLiteral("readme.txt"), {}, "old"}};
    after.files = {
        {2, QStringLiteral("wardbook"), {}, "#!/bin/sh\n# new\n" + QByteArray(70000, '#')},
        {0, QStringLiteral("readme.txt"), {}, "new"}};
    QString root, dir;
    auto installed = [&](const Package& p) {
      setuptest::FakeDesktop desk(root);
      setuptest::FakeUi ui;
      return install(p, root, dir, desk, ui).outcome.status == InstallOutcome::Finished;
    };
    QString failure;
    const int points = wbtest::runKillTrials(
        [&] {
          root = freshRoot();
          dir = root + QStringLiteral("/inst");
          QVERIFY(installed(before));
        },
        [&] { return installed(after); },
        [&](wbtest::KillRun, long) -> QString {
          const QByteArray program = readAll(dir + QStringLiteral("/wardbook"));
          if (program != before.files[0].content && program != after.files[0].content)
            return QStringLiteral("the program is cut short");
          if (!QFileInfo(dir + QStringLiteral("/wardbook")).isExecutable())
            return QStringLiteral("the program cannot start");
          const QByteArray readme = readAll(dir + QStringLiteral("/readme.txt"));
          if (readme != "old" && readme != "new") return QStringLiteral("the readme is cut short");
          if (!installed(after)) return QStringLiteral("the next run fails");
          if (!QDir(dir)
                   .entryList({QStringLiteral(".wardsetup-*")}, QDir::Files | QDir::Hidden)
                   .isEmpty())
            return QStringLiteral("the next run leaves the stopped run's files");
          return {};
        },
        &failure);
    QVERIFY2(points > 1, qPrintable(failure));
  }

  // Two installers writing into one folder (as the uninstall entries of every
  // product share one): the second one's clearing of stopped runs' files leaves
  // the first one's file that is still being written, and still clears a file
  // that a stopped run left.
  void clearingSparesAFileBeingWritten() {
    const QString dir = freshRoot() + QStringLiteral("/entries");
    QDir().mkpath(dir);
    writeFile(dir + QStringLiteral("/.wardsetup-Ab12Cd"), "left by a stopped run");
    ReplacingFile first(dir + QStringLiteral("/first.ini"));
    QVERIFY(first.open());
    QCOMPARE(first.device()->write("first "), qint64(6));
    QVERIFY(replaceFileContents(dir + QStringLiteral("/second.ini"), "second"));
    QCOMPARE(first.device()->write("whole"), qint64(5));
    QCOMPARE(first.commit(), ReplacingFile::Commit::Done);
    QCOMPARE(readAll(dir + QStringLiteral("/first.ini")), QByteArray("first whole"));
    QCOMPARE(readAll(dir + QStringLiteral("/second.ini")), QByteArray("second"));
    QCOMPARE(QDir(dir).entryList(QDir::Files | QDir::Hidden),
             (QStringList{QStringLiteral("first.ini"), QStringLiteral("second.ini")}));
  }

  // Names in the install folder that are links to places outside: the links are
  // replaced by the installed files, and whatever they pointed at keeps its bytes
  // and its mode.
  void linksInTheInstallFolderAreReplaced() {
    const QString root = freshRoot();
    setuptest::FakeDesktop desk(root);
    setuptest::FakeUi ui;
    const QString dir = root + QStringLiteral("/inst");
    const QString outside = root + QStringLiteral("/outside");
    QDir().mkpath(dir);
    QDir().mkpath(outside);
    writeFile(outside + QStringLiteral("/program"), "outside program");
    QFile::setPermissions(outside + QStringLiteral("/program"),
                          QFile::ReadOwner | QFile::WriteOwner);
    writeFile(outside + QStringLiteral("/ini"), "outside ini");
    QFile::link(outside + QStringLiteral("/program"), dir + QStringLiteral("/wardbook"));
    QFile::link(outside + QStringLiteral("/ini"), dir + QStringLiteral("/uninstall.ini"));
    QFile::link(outside + QStringLiteral("/new.mdb"),
                dir + QStringLiteral("/dzbl.mdb"));  // dangling
    Package p = basic();
    p.files.append({0, QStringLiteral("dzbl.mdb"), {}, "fresh records"});
    const Run run = install(p, root, dir, desk, ui);
    QCOMPARE(run.outcome.status, InstallOutcome::Finished);

    QCOMPARE(readAll(outside + QStringLiteral("/program")), QByteArray("outside program"));
    QCOMPARE(QFile::permissions(outside + QStringLiteral("/program")),
             QFile::ReadOwner | QFile::WriteOwner | QFile::ReadUser | QFile::WriteUser);
    QCOMPARE(readAll(outside + QStringLiteral("/ini")), QByteArray("outside ini"));
    QVERIFY(!QFileInfo::exists(outside + QStringLiteral("/new.mdb")));
    for (const char* name : {"wardbook", "uninstall.ini", "dzbl.mdb"}) {
      const QFileInfo installed(dir + u'/' + QLatin1String(name));
      QVERIFY2(installed.isFile() && !installed.isSymLink(), name);
    }
    QCOMPARE(readAll(dir + QStringLiteral("/wardbook")), QByteArray("#!/bin/sh\n"));
    QVERIFY(QFileInfo(dir + QStringLiteral("/wardbook")).isExecutable());
    QCOMPARE(readAll(dir + QStringLiteral("/dzbl.mdb")), QByteArray("fresh records"));
    QVERIFY(readAll(dir + QStringLiteral("/uninstall.ini")).startsWith("[uninstall]"));
    // No temporary file is left beside the installed ones.
    QCOMPARE(QDir(dir).entryList(QDir::Hidden | QDir::Files | QDir::System, QDir::Name),
             (QStringList{QStringLiteral("dzbl.mdb"), QStringLiteral("readme.txt"),
                          QStringLiteral("uninstall.ini"), QStringLiteral("wardbook")}));
  }

  // A name in the install folder that is a link where a file of the installer's
  // folder is copied in: the link gives way to the copy, which alone is made
  // executable; what the link pointed at keeps its bytes and its mode, also when
  // it is the very file being copied.
  void linkAtACopiedTargetIsReplaced_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("toTheSource");
    QTest::newRow("program, link to its source") << "wardbook" << true;
    QTest::newRow("program, link elsewhere") << "wardbook" << false;
    QTest::newRow("uninstaller, link to its source") << "uninstall" << true;
    QTest::newRow("uninstaller, link elsewhere") << "uninstall" << false;
  }
  void linkAtACopiedTargetIsReplaced() {
    QFETCH(QString, name);
    QFETCH(bool, toTheSource);
    const QString root = freshRoot();
    setuptest::FakeDesktop desk(root);
    setuptest::FakeUi ui;
    const QString dir = root + QStringLiteral("/inst");
    const QString source = root + QStringLiteral("/cwd/") + name;
    const QString elsewhere = root + QStringLiteral("/elsewhere");
    QDir().mkpath(dir);
    for (const QString& file : {source, elsewhere}) {
      writeFile(file, file.toUtf8());
      QFile::setPermissions(file, QFile::ReadOwner | QFile::WriteOwner);
    }
    const QFile::Permissions executable =
        QFile::ExeOwner | QFile::ExeUser | QFile::ExeGroup | QFile::ExeOther;
    QFile::link(toTheSource ? source : elsewhere, dir + u'/' + name);
    Package p = basic();
    if (name == QLatin1String("wardbook")) p.files = {{2, name, {}, {}, -1}};
    else p.uninstallSupport = 1;
    const Run run = install(p, root, dir, desk, ui);
    QCOMPARE(run.outcome.status, InstallOutcome::Finished);
    const QFileInfo installed(dir + u'/' + name);
    QVERIFY(installed.isFile() && !installed.isSymLink());
    QVERIFY(installed.isExecutable());
    QCOMPARE(readAll(installed.filePath()), source.toUtf8());
    for (const QString& file : {source, elsewhere}) {
      if (QFileInfo::exists(file)) QVERIFY(!(QFile::permissions(file) & executable));
    }
    QCOMPARE(readAll(elsewhere), elsewhere.toUtf8());
    // Nor does marking a file executable ever reach through a link.
    QFile::link(elsewhere, dir + QStringLiteral("/link"));
    QVERIFY(!makeExecutable(dir + QStringLiteral("/link")));
    QVERIFY(!(QFile::permissions(elsewhere) & executable));
  }

  // A folder of the package that exists in the install folder as a link to a
  // folder outside: nothing is written into it, also where the outside folder's
  // name begins with the install folder's (inside is a matter of whole names).
  void linkedFolderIsNotWrittenInto_data() {
    QTest::addColumn<bool>("fromCurrentFolder");
    QTest::addColumn<QString>("outsideName");
    QTest::newRow("package content") << false << "outside";
    QTest::newRow("file of the current folder") << true << "outside";
    QTest::newRow("package content, sibling named alike") << false << "inst2";
    QTest::newRow("file of the current folder, sibling named alike") << true << "inst2";
  }
  void linkedFolderIsNotWrittenInto() {
    QFETCH(bool, fromCurrentFolder);
    QFETCH(QString, outsideName);
    const QString root = freshRoot();
    setuptest::FakeDesktop desk(root);
    setuptest::FakeUi ui;
    const QString dir = root + QStringLiteral("/inst");
    const QString outside = root + u'/' + outsideName;
    QDir().mkpath(dir);
    QDir().mkpath(outside);
    QDir().mkpath(root + QStringLiteral("/cwd/doc"));
    writeFile(root + QStringLiteral("/cwd/doc/a.txt"), "from the current folder");
    QFile::link(outside, dir + QStringLiteral("/doc"));
    Package p = basic();
    if (fromCurrentFolder) p.files.append({0, QStringLiteral("doc\\a.txt"), {}, {}, -1});
    else p.tree = {{0, 0, QStringLiteral("doc"), {}}, {1, 1, QStringLiteral("a.txt"), "tree"}};
    const Run run = install(p, root, dir, desk, ui);
    QCOMPARE(run.outcome.status, InstallOutcome::Failed);
    QCOMPARE(run.outcome.message,
             (fromCurrentFolder ? QStringLiteral("复制文件“%1/doc/a.txt”失败!")
                                : QStringLiteral("创建文件“%1/doc/a.txt”失败!"))
                 .arg(dir));
    QVERIFY(QDir(outside).isEmpty(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot));
  }

  // A copy that cannot be made leaves the installed file as it was.
  void failedCopyKeepsTheInstalledFile_data() {
    QTest::addColumn<QString>("name");
    QTest::newRow("file of the current folder") << "big.dat";
    QTest::newRow("uninstaller") << "uninstall";
  }
  void failedCopyKeepsTheInstalledFile() {
    QFETCH(QString, name);
    const QString root = freshRoot();
    setuptest::FakeDesktop desk(root);
    setuptest::FakeUi ui;
    const QString dir = root + QStringLiteral("/inst");
    QDir().mkpath(dir);
    writeFile(dir + u'/' + name, "installed before");
    Package p = basic();
    p.uninstallSupport = 1;
    if (name == QLatin1String("big.dat")) {
      p.files.append({0, name, {}, {}, -1});
      writeFile(root + QStringLiteral("/cwd/uninstall"), "uninstaller");
    }
    const Run run = install(p, root, dir, desk, ui);
    QCOMPARE(run.outcome.status, InstallOutcome::Failed);
    QCOMPARE(run.outcome.message, QStringLiteral("复制文件“%1/%2”失败!").arg(dir, name));
    QCOMPARE(readAll(dir + u'/' + name), QByteArray("installed before"));
  }

  void installIntoTheInstallersFolder() {
    wbtest::ScriptedDialogs script;
    const QString root = freshRoot();
    setuptest::FakeDesktop desk(root);
    setuptest::FakeUi ui;
    const QString cwd = root + QStringLiteral("/cwd");
    writeFile(cwd + QStringLiteral("/uninstall"), "uninstaller");
    writeFile(cwd + QStringLiteral("/local.txt"), "local");
    Package p = basic();
    p.uninstallSupport = 1;
    p.files.append({0, QStringLiteral("local.txt"), {}, {}, -1});
    const Run run = install(p, root, cwd, desk, ui);
    QCOMPARE(run.outcome.status, InstallOutcome::Finished);
    QCOMPARE(readAll(cwd + QStringLiteral("/uninstall")), QByteArray("uninstaller"));
    QVERIFY(QFileInfo(cwd + QStringLiteral("/uninstall")).isExecutable());
    QCOMPARE(readAll(cwd + QStringLiteral("/local.txt")), QByteArray("local"));
  }

  // Paths that lie outside the installation stay, and so does whatever a
  // relative path would name next to the folder the uninstaller runs in: the
  // installer lists absolute paths only.
  void uninstallerStaysInside() {
    const QString root = freshRoot();
    setuptest::FakeDesktop desk(root);
    const QString dir = root + QStringLiteral("/inst");
    QDir().mkpath(dir);
    QDir().mkpath(root + QStringLiteral("/inst2"));
    writeFile(dir + QStringLiteral("/mine.txt"), "x");
    writeFile(dir + QStringLiteral("/relative.txt"), "x");
    writeFile(root + QStringLiteral("/outside.txt"), "x");
    writeFile(root + QStringLiteral("/inst2/sibling.txt"), "x");
    IniFile ini;
    ini.setValue(QStringLiteral("uninstall"), QStringLiteral("2"), dir);
    ini.setValue(QStringLiteral("uninstall"), QStringLiteral("1"),
                 dir + QStringLiteral("/mine.txt"));
    const QStringList outside = {root + QStringLiteral("/outside.txt"),
                                 dir + QStringLiteral("/../outside.txt"),
                                 root + QStringLiteral("/inst2/sibling.txt"),
                                 QStringLiteral("relative.txt"), QStringLiteral("./relative.txt")};
    for (int i = 0; i < outside.size(); ++i)
      ini.setValue(QStringLiteral("uninstall"), QString::number(i + 3), outside.at(i));
    QVERIFY(ini.save(dir + QStringLiteral("/uninstall.ini")));
    const QString working = QDir::currentPath();
    QVERIFY(QDir::setCurrent(dir));
    const UninstallReport report =
        RunUninstall(dir + QStringLiteral("/uninstall.ini"), desk.services);
    QVERIFY(QDir::setCurrent(working));
    QVERIFY(!QFileInfo::exists(dir + QStringLiteral("/mine.txt")));
    for (const char* left : {"/outside.txt", "/inst2/sibling.txt", "/inst/relative.txt"})
      QVERIFY2(QFileInfo::exists(root + QLatin1String(left)), left);
    QVERIFY(QFileInfo::exists(dir));  // the ini itself was not listed, so the folder is not empty
    QCOMPARE(report.foreign, outside);
  }

  // Anyone who may run the program may edit uninstall.ini. Outside the install
  // folder the uninstaller removes only the shortcuts this installation made;
  // whatever else the ini names there stays, and the user is told.
  void editedIniRemovesOnlyWhatTheInstallMade() {
    const QString root = freshRoot();
    setuptest::FakeDesktop desk(root);
    Package p = basic();
    p.entries = {{QStringLiteral("病历组"), QStringLiteral("病历组"), 0},
                 {QStringLiteral("病历组\\说明"), QStringLiteral("readme.txt"), 1}};
    p.uninstallSupport = 1;
    p.desktopShortcutOn = 1;
    const QString dir = root + QStringLiteral("/inst");
    QCOMPARE(installWithStartMenu(p, root, dir, desk).outcome.status, InstallOutcome::Finished);
    const QString programs = desk.folders.programs, desktop = desk.folders.desktop;
    const QStringList ours = {programs + QStringLiteral("病历组/说明.desktop"),
                              programs + QStringLiteral("病历组/卸载.desktop"),
                              programs + QStringLiteral("病历组"),
                              desktop + QStringLiteral("病历系统.desktop")};
    for (const QString& path : ours) QVERIFY2(QFileInfo::exists(path), qPrintable(path));

    // What others keep on the desktop and in the start menu.
    DesktopFileShortcuts shortcuts;
    const QString editor = root + QStringLiteral("/other/editor");
    const QString sibling = root + QStringLiteral("/inst2/wardbook");  // named like the folder
    for (const QString& program : {editor, sibling}) {
      QDir().mkpath(QFileInfo(program).path());
      writeFile(program, "#!/bin/sh\n");
      QVERIFY(makeExecutable(program));
    }
    QDir().mkpath(programs + QStringLiteral("其他"));
    QDir().mkpath(programs + QStringLiteral("空组"));
    QVERIFY(shortcuts.create(programs + QStringLiteral("其他/编辑器"), editor));
    QVERIFY(shortcuts.create(desktop + QStringLiteral("编辑器"), editor));
    QVERIFY(shortcuts.create(desktop + QStringLiteral("另一份病历系统"), sibling));
    writeFile(desktop + QStringLiteral("病历摘要.desktop"), "a document, named like an entry");
    writeFile(desktop + QStringLiteral("照片.png"), "a picture");
    writeFile(desktop + QStringLiteral("dzbl.mdb"), "a copy of the records");
    QVERIFY(QFile::link(desktop + QStringLiteral("病历系统.desktop"),
                        desktop + QStringLiteral("链接.desktop")));
    const QStringList others = {programs + QStringLiteral("其他/编辑器.desktop"),
                                programs + QStringLiteral("其他"),
                                programs + QStringLiteral("空组"),
                                desktop + QStringLiteral("编辑器.desktop"),
                                desktop + QStringLiteral("另一份病历系统.desktop"),
                                desktop + QStringLiteral("病历摘要.desktop"),
                                desktop + QStringLiteral("链接.desktop"),
                                desktop + QStringLiteral("dzbl.mdb"),
                                desktop + QStringLiteral("照片.png")};
    // A link stays a link to where it pointed; anything else stays with its bytes.
    auto state = [](const QString& path) {
      const QFileInfo info(path);
      if (info.isSymLink()) return info.symLinkTarget().toUtf8();
      return info.exists() ? readAll(path) : QByteArray("(gone)");
    };
    QMap<QString, QByteArray> before;
    for (const QString& path : others) before.insert(path, state(path));

    // Listed first, the others' paths meet an installation that is still whole.
    const QString iniPath = dir + QStringLiteral("/uninstall.ini");
    IniFile ini;
    QVERIFY(ini.load(iniPath));
    QStringList listed = others.mid(0, others.size() - 1);
    for (const QString& key : ini.keys(QStringLiteral("uninstall")))
      listed << ini.value(QStringLiteral("uninstall"), key);
    for (int i = 0; i < listed.size(); ++i)
      ini.setValue(QStringLiteral("uninstall"), QString::number(i + 1), listed.at(i));
    ini.setValue(QStringLiteral("Info"), QStringLiteral("LinkFileName"), others.last());
    QVERIFY(ini.save(iniPath));

    const UninstallReport report = RunUninstall(iniPath, desk.services);
    for (const QString& path : ours) QVERIFY2(!QFileInfo::exists(path), qPrintable(path));
    QVERIFY(desk.registry.entries.isEmpty());
    for (const QString& path : others) {
      QCOMPARE(state(path), before.value(path));
      QVERIFY2(report.foreign.contains(path), qPrintable(path));
    }
    const QString summary = uninstallSummary(report);
    for (const QString& path : others) QVERIFY2(summary.contains(path), qPrintable(summary));
    // Nor does it send the user to the desktop to delete the ward's records.
    QVERIFY2(!summary.contains(QStringLiteral("病历数据库")), qPrintable(summary));
  }

  // No folder above the install folder goes, even one the install made, and
  // outside it only the start-menu group does: the desktop and the folders a
  // user keeps on it stay, empty or not, whatever the ini lists.
  void foldersOutsideTheGroupStay_data() {
    QTest::addColumn<QString>("installDir");     // {K} the desktop, {B} a base folder, {Q} Programs
    QTest::addColumn<QString>("linkMovedInto");  // a desktop folder the user moved the link into
    QTest::addColumn<QStringList>("listed");     // added to the end of the ini's list
    QTest::addColumn<QStringList>("stay");
    QTest::addColumn<QStringList>("gone");
    QTest::newRow("install folder on the desktop")
        << "{K}病历"
        << "" << QStringList{"{K}病历系统.desktop", "{K}"} << QStringList{"{K}"}
        << QStringList{"{K}病历", "{K}病历系统.desktop", "{Q}病历组"};
    QTest::newRow("installed straight onto the desktop")
        << "{K}"
        << "" << QStringList{"{K}病历系统.desktop", "{K}"} << QStringList{"{K}"}
        << QStringList{"{K}wardbook", "{K}病历系统.desktop", "{Q}病历组"};
    QTest::newRow("folders the install made above it")
        << "{B}/x/y"
        << "" << QStringList{} << QStringList{"{B}/x"} << QStringList{"{B}/x/y"};
    QTest::newRow("desktop folder holding the moved link")
        << "{B}/inst"
        << "收纳" << QStringList{"{K}收纳/病历系统.desktop", "{K}收纳"} << QStringList{"{K}收纳"}
        << QStringList{"{K}收纳/病历系统.desktop", "{Q}病历组"};
  }
  void foldersOutsideTheGroupStay() {
    QFETCH(QString, installDir);
    QFETCH(QString, linkMovedInto);
    QFETCH(QStringList, listed);
    QFETCH(QStringList, stay);
    QFETCH(QStringList, gone);
    const QString root = freshRoot();
    setuptest::FakeDesktop desk(root);
    auto at = [&](QString path) {
      path.replace(QStringLiteral("{K}"), desk.folders.desktop)
          .replace(QStringLiteral("{Q}"), desk.folders.programs)
          .replace(QStringLiteral("{B}"), desk.folders.base);
      if (path.endsWith(u'/')) path.chop(1);
      return path;
    };
    Package p = basic();
    p.entries = {{QStringLiteral("病历组"), QStringLiteral("病历组"), 0},
                 {QStringLiteral("病历组\\说明"), QStringLiteral("readme.txt"), 1}};
    p.uninstallSupport = 1;
    p.desktopShortcutOn = 1;
    const QString dir = at(installDir);
    QCOMPARE(installWithStartMenu(p, root, dir, desk).outcome.status, InstallOutcome::Finished);
    if (!linkMovedInto.isEmpty()) {
      QVERIFY(QDir().mkpath(at("{K}" + linkMovedInto)));
      QVERIFY(QFile::rename(at("{K}病历系统.desktop"),
                            at("{K}" + linkMovedInto + "/病历系统.desktop")));
    }
    const QString iniPath = dir + QStringLiteral("/uninstall.ini");
    IniFile ini;
    QVERIFY(ini.load(iniPath));
    int last = 0;
    for (const QString& key : ini.keys(QStringLiteral("uninstall"))) last = qMax(last, key.toInt());
    for (const QString& path : listed)
      ini.setValue(QStringLiteral("uninstall"), QString::number(++last), at(path));
    QVERIFY(ini.save(iniPath));
    for (const QString& path : stay + gone) QVERIFY2(QFileInfo::exists(at(path)), qPrintable(path));
    RunUninstall(iniPath, desk.services);
    for (const QString& path : stay) QVERIFY2(QFileInfo::exists(at(path)), qPrintable(path));
    for (const QString& path : gone) QVERIFY2(!QFileInfo::exists(at(path)), qPrintable(path));
  }

  // The uninstall entry that the ini names belongs to another installation of
  // the product (or to another product): it stays, with the links it lists.
  void uninstallEntryOfAnotherInstallationStays() {
    const QString root = freshRoot();
    setuptest::FakeDesktop desk(root);
    const QString dir = root + QStringLiteral("/inst");
    const QString other = root + QStringLiteral("/inst2");
    QDir().mkpath(dir);
    QDir().mkpath(other);
    writeFile(other + QStringLiteral("/wardbook"), "#!/bin/sh\n");
    QVERIFY(makeExecutable(other + QStringLiteral("/wardbook")));
    const QString link = desk.folders.desktop + QStringLiteral("病历系统.desktop");
    QVERIFY(desk.shortcuts.create(link, other + QStringLiteral("/wardbook")));
    const Values entry = {
        {QStringLiteral("Link1"), link},
        {QStringLiteral("UninstallString"), other + QStringLiteral("/uninstall")}};
    desk.registry.setValues(QStringLiteral("病历系统"), entry);
    IniFile ini;
    ini.setValue(QStringLiteral("unreg"), QStringLiteral("1"),
                 kUninstallKeyPrefix + QStringLiteral("病历系统"));
    QVERIFY(ini.save(dir + QStringLiteral("/uninstall.ini")));
    const UninstallReport report =
        RunUninstall(dir + QStringLiteral("/uninstall.ini"), desk.services);
    QCOMPARE(desk.registry.values(QStringLiteral("病历系统")), entry);
    QVERIFY(QFileInfo::exists(link));
    QCOMPARE(report.foreign, QStringList{kUninstallKeyPrefix + QStringLiteral("病历系统")});
  }

  // The uninstaller knows its shortcuts by what they open: the reader gives back
  // what the writer wrote, whatever the path holds, and nothing for an entry of
  // another form.
  void desktopEntryTargets_data() {
    QTest::addColumn<QByteArray>("entry");
    QTest::addColumn<QString>("target");
    const QString folder =
        tmp_.filePath(QStringLiteral("entries/病历 \"系统\" $HOME `x` \\ 100% #1"));
    QDir().mkpath(folder);
    const QString program = folder + QStringLiteral("/wardbook");
    const QString document = folder + QStringLiteral("/说明 书.txt");
    writeFile(program, "#!/bin/sh\n");
    makeExecutable(program);
    writeFile(document, "read me");
    DesktopFileShortcuts shortcuts;
    shortcuts.create(folder + QStringLiteral("/program"), program);
    shortcuts.create(folder + QStringLiteral("/document"), document);
    QTest::newRow("program") << readAll(folder + QStringLiteral("/program.desktop")) << program;
    QTest::newRow("document") << readAll(folder + QStringLiteral("/document.desktop")) << document;
    QTest::newRow("program with arguments")
        << QByteArray("[Desktop Entry]\nType=Application\nExec=/opt/ward/wardbook %f\n")
        << "/opt/ward/wardbook";
    QTest::newRow("outside the entry group")
        << QByteArray("Exec=/opt/ward/wardbook\n[Desktop Entry]\nType=Application\n") << QString();
    QTest::newRow("key given twice")
        << QByteArray(
               "[Desktop Entry]\nType=Application\nExec=/usr/bin/editor\nExec=/opt/ward/wardbook\n")
        << QString();
    QTest::newRow("relative program")
        << QByteArray("[Desktop Entry]\nType=Application\nExec=wardbook\n") << QString();
    QTest::newRow("web address")
        << QByteArray("[Desktop Entry]\nType=Link\nURL=https://example.com/opt/ward/x\n")
        << QString();
    QTest::newRow("not an entry") << QByteArray("a document") << QString();
  }
  void desktopEntryTargets() {
    QFETCH(QByteArray, entry);
    QFETCH(QString, target);
    QCOMPARE(desktopEntryTarget(entry), target);
  }

  // The ward's databases (and their journals) stay with their folder; a linked
  // folder or file inside the installation goes as a link, and what it points at
  // outside stays.
  void uninstallKeepsDatabasesAndWhatLinksPointAt() {
    const QString root = freshRoot();
    setuptest::FakeDesktop desk(root);
    const QString dir = root + QStringLiteral("/inst");
    const QString outside = root + QStringLiteral("/outside");
    QDir().mkpath(dir);
    QDir().mkpath(outside);
    // In name order, to compare with what is left.
    const QStringList databases = {QStringLiteral("dzbl.mdb"), QStringLiteral("dzbl.mdb-wal"),
                                   QStringLiteral("FWQDZ.MDB"),
                                   QStringLiteral("fwqdz.mdb-journal")};
    for (const QString& db : databases) writeFile(dir + u'/' + db, db.toUtf8());
    writeFile(dir + QStringLiteral("/mine.txt"), "x");
    writeFile(outside + QStringLiteral("/a.txt"), "outside a");
    writeFile(outside + QStringLiteral("/b.txt"), "outside b");
    QFile::link(outside, dir + QStringLiteral("/linked"));
    QFile::link(outside + QStringLiteral("/b.txt"), dir + QStringLiteral("/tofile"));
    IniFile ini;
    QStringList listed = {dir + QStringLiteral("/mine.txt"), dir + QStringLiteral("/linked/a.txt"),
                          dir + QStringLiteral("/tofile"), dir + QStringLiteral("/linked")};
    for (const QString& db : databases) listed << dir + u'/' + db;
    listed << dir + QStringLiteral("/uninstall.ini") << dir;
    for (int i = 0; i < listed.size(); ++i)
      ini.setValue(QStringLiteral("uninstall"), QString::number(i + 1), listed.at(i));
    QVERIFY(ini.save(dir + QStringLiteral("/uninstall.ini")));

    const UninstallReport report =
        RunUninstall(dir + QStringLiteral("/uninstall.ini"), desk.services);
    for (const QString& db : databases) QCOMPARE(readAll(dir + u'/' + db), db.toUtf8());
    QCOMPARE(report.databases.size(), databases.size());
    QCOMPARE(readAll(outside + QStringLiteral("/a.txt")), QByteArray("outside a"));
    QCOMPARE(readAll(outside + QStringLiteral("/b.txt")), QByteArray("outside b"));
    QStringList left =
        QDir(dir).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    left.sort(Qt::CaseInsensitive);
    QCOMPARE(left, databases);
    const QString summary = uninstallSummary(report);
    QVERIFY2(summary.contains(QStringLiteral("“%1”").arg(dir)), qPrintable(summary));
    QVERIFY2(summary.contains(dir + QStringLiteral("/dzbl.mdb")), qPrintable(summary));
  }
};

QTEST_MAIN(TestSetupEngine)
#include "tst_setup_engine.moc"
