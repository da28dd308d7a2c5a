// The built main program, packaged with fresh database files, installed by the
// installer's own windows (scripted answers) with the desktop's real stand-ins,
// installed again over itself, and removed by the uninstaller.
#include <QCryptographicHash>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QtTest>

#include <unistd.h>

#include "setup/ini_file.h"
#include "setup/installer.h"
#include "tests/setup/package_writer.h"
#include "tests/support/scripted_dialogs.h"

using namespace wardsetup;
using setuptest::Package;

namespace {

QByteArray readAll(const QString& path) {
  QFile f(path);
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

QPushButton* button(QWidget* w, const char* name) {
  return w->findChild<QPushButton*>(QString::fromUtf8(name));
}

// Runs `sql` statements on an SQLite file and returns the first column of the last one's first row.
QVariant sqlite(const QString& file, const QStringList& sql) {
  QVariant result;
  {
    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("e2e"));
    db.setDatabaseName(file);
    db.setConnectOptions(QStringLiteral("QSQLITE_OPEN_URI"));
    if (!db.open()) return {};
    for (const QString& s : sql) {
      QSqlQuery q(db);
      if (!q.exec(s)) return {};
      if (q.next()) result = q.value(0);
    }
    db.close();
  }
  QSqlDatabase::removeDatabase(QStringLiteral("e2e"));
  return result;
}

}  // namespace

class TestSetupEndToEnd : public QObject {
  Q_OBJECT

  QTemporaryDir tmp_;
  QString home_, source_;
  // Run as root, the installer keeps its uninstall entries in one folder of the
  // system, shared with every other run of this test on the computer: the
  // product's name is this run's own.
  const QString product_ =
      QStringLiteral("病历系统") + QString::number(QCoreApplication::applicationPid());

  Package package() {
    Package p;
    p.productName = setuptest::gbk(product_);
    p.defaultInstallDir = QStringLiteral("病历系统");
    p.underProgramFiles = 1;
    p.groupShortcut = 1;
    p.entries = {{QStringLiteral("病历系统"), QStringLiteral("病历系统"), 0},
                 {QStringLiteral("病历系统\\使用说明"), QStringLiteral("doc\\readme.txt"), 1}};
    p.uninstallSupport = 1;
    p.startMenuOn = 1;
    p.desktopShortcutOn = 1;
    p.files = {
        {2, QStringLiteral("wardbook"), {}, readAll(QStringLiteral(WARDBOOK_BIN))},
        {0, QStringLiteral("dzbl.mdb"), {}, readAll(QStringLiteral(SHIPPED_DIR "/dzbl.mdb"))},
        {0, QStringLiteral("fwqdz.mdb"), {}, readAll(QStringLiteral(SHIPPED_DIR "/fwqdz.mdb"))}};
    p.tree = {{0, 0, QStringLiteral("doc"), {}},
              {1, 1, QStringLiteral("readme.txt"), "病历系统使用说明"}};
    return p;
  }

  // Puts the package and the uninstaller in the source folder and installs with
  // the default folder; returns the finished page's text.
  QString install(const QString& expectedFolder) {
    const QString pkg = source_ + QStringLiteral("/setup.pkg");
    if (!setuptest::writePackage(pkg, package())) return QStringLiteral("no package");
    QFile::remove(source_ + QStringLiteral("/uninstall"));
    QFile::copy(QStringLiteral(UNINSTALLER_BIN), source_ + QStringLiteral("/uninstall"));
    wbtest::ScriptedDialogs script;
    QString finished, folder;
    script.expect(QStringLiteral("modal"), [&](wbtest::Request& r) {
      QDialog* w = r.dialog;
      w->show();
      button(w, "下一步按钮")->click();
      folder = w->findChild<QLineEdit*>(QStringLiteral("目录编辑框"))->text();
      button(w, "下一步按钮")->click();
      button(w, "下一步按钮")->click();
      finished = w->findChild<QLabel*>(QStringLiteral("安装成功标签"))->text();
      button(w, "取消按钮")->click();
      return QVariant(w->result());
    });
    script.expect(QStringLiteral("url"), [](wbtest::Request&) { return QVariant(true); });
    const int status = StartInstaller({pkg}, realServices(), source_);
    // The error box the installer showed, if any, says why it stopped.
    if (status != 0 || !script.failures().isEmpty())
      return QStringLiteral("status %1: ").arg(status) + script.failures().join(u'\n');
    if (folder != expectedFolder) return QStringLiteral("default folder ") + folder;
    if (QFileInfo::exists(pkg)) return QStringLiteral("package left behind");
    if (QFileInfo::exists(source_ + QStringLiteral("/uninstall")))
      return QStringLiteral("uninstaller not moved");
    return finished;
  }

 private Q_SLOTS:
  void initTestCase() {
    home_ = tmp_.filePath(QStringLiteral("home"));
    source_ = tmp_.filePath(QStringLiteral("source"));
    QDir().mkpath(home_);
    QDir().mkpath(source_);
    // The desktop's folders of a fresh account in the temporary tree.
    qputenv("HOME", home_.toUtf8());
    qputenv("XDG_DATA_HOME", (home_ + QStringLiteral("/.local/share")).toUtf8());
    qputenv("XDG_CONFIG_HOME", (home_ + QStringLiteral("/.config")).toUtf8());
    QVERIFY(QFileInfo::exists(QStringLiteral(WARDBOOK_BIN)));
    QVERIFY(QFileInfo::exists(QStringLiteral(UNINSTALLER_BIN)));
  }

  void installReinstallUninstall() {
    const QString dir = home_ + QStringLiteral("/Programs/病历系统");
    const QString first = install(dir);
    QVERIFY2(first.startsWith(QStringLiteral("“%1”已经被成功安装。").arg(product_)),
             qPrintable(first));
    QVERIFY(!first.contains(QStringLiteral("已保留")));

    // The installed program is the built one, executable, with a database it can open.
    const QFileInfo program(dir + QStringLiteral("/wardbook"));
    QVERIFY(program.isExecutable());
    QCOMPARE(QCryptographicHash::hash(readAll(program.filePath()), QCryptographicHash::Sha256),
             QCryptographicHash::hash(readAll(QStringLiteral(WARDBOOK_BIN)),
                                      QCryptographicHash::Sha256));
    QVERIFY(sqlite(QStringLiteral("file:%1/dzbl.mdb?mode=rw").arg(dir),
                   {QStringLiteral("SELECT count(*) FROM sqlite_master WHERE name = '用户'")})
                .toInt() == 1);
    QVERIFY(QFileInfo(dir + QStringLiteral("/uninstall")).isExecutable());

    // Start menu, desktop link and uninstall entry.
    const QString programs = home_ + QStringLiteral("/.local/share/applications/");
    QVERIFY(QFileInfo::exists(programs + QStringLiteral("病历系统/%1.desktop").arg(product_)));
    QVERIFY(QFileInfo::exists(programs + QStringLiteral("病历系统/使用说明.desktop")));
    QVERIFY(
        readAll(programs + QStringLiteral("病历系统/卸载.desktop")).contains("Type=Application"));
    QVERIFY(readAll(programs + QStringLiteral("病历系统/使用说明.desktop")).contains("Type=Link"));
    IniFile ini;
    QVERIFY(ini.load(dir + QStringLiteral("/uninstall.ini")));
    const QString link = ini.value(QStringLiteral("Info"), QStringLiteral("LinkFileName"));
    QCOMPARE(link, home_ + QStringLiteral("/Desktop/%1.desktop").arg(product_));
    QVERIFY(QFileInfo::exists(link));
    QVERIFY(readAll(link).contains(QByteArray("Exec=") + '"' +
                                   (dir + QStringLiteral("/wardbook")).toUtf8()));
    // The entry lies in a system folder when the installer runs as root.
    const QString entry =
        (::geteuid() == 0 ? QStringLiteral("/var/lib/wardsetup/uninstall")
                          : home_ + QStringLiteral("/.local/share/wardsetup/uninstall")) +
        QStringLiteral("/%1.ini").arg(product_);
    QVERIFY(readAll(entry).contains(
        (QStringLiteral("UninstallString=") + dir + QStringLiteral("/uninstall")).toUtf8()));

    // The user's records survive a second install over the first.
    QVERIFY(sqlite(QStringLiteral("file:%1/dzbl.mdb?mode=rw").arg(dir),
                   {QStringLiteral("CREATE TABLE 记号 (x)"),
                    QStringLiteral("INSERT INTO 记号 VALUES (42)"),
                    QStringLiteral("SELECT x FROM 记号")})
                .toInt() == 42);
    const QString second = install(dir);
    QVERIFY2(second.contains(QStringLiteral("原有数据库“%1/dzbl.mdb”已保留").arg(dir)),
             qPrintable(second));
    QVERIFY2(second.contains(QStringLiteral("原有数据库“%1/fwqdz.mdb”已保留").arg(dir)),
             qPrintable(second));
    QCOMPARE(sqlite(QStringLiteral("file:%1/dzbl.mdb?mode=rw").arg(dir),
                    {QStringLiteral("SELECT x FROM 记号")})
                 .toInt(),
             42);

    // The uninstaller, run from the install folder, removes what was installed
    // but the ward's databases, which stay in their folder with their bytes.
    QVERIFY(ini.load(dir + QStringLiteral("/uninstall.ini")));
    QStringList listed;
    for (const QString& key : ini.keys(QStringLiteral("uninstall")))
      listed << ini.value(QStringLiteral("uninstall"), key);
    const QStringList databases = {dir + QStringLiteral("/dzbl.mdb"),
                                   dir + QStringLiteral("/fwqdz.mdb")};
    for (const QString& db : databases) QVERIFY(listed.contains(db));
    QVector<QByteArray> bytes;
    for (const QString& db : databases) bytes << readAll(db);
    QProcess uninstall;
    uninstall.start(dir + QStringLiteral("/uninstall"), {});
    QVERIFY(uninstall.waitForFinished(20000));
    QCOMPARE(uninstall.exitCode(), 0);
    const QString said = QString::fromUtf8(uninstall.readAllStandardError());
    QVERIFY2(said.contains(QStringLiteral("病历数据库没有删除，仍保留在“%1”中").arg(dir)),
             qPrintable(said));
    // Every shortcut the install made is known for its own.
    QVERIFY2(!said.contains(QStringLiteral("不是本次安装所建")), qPrintable(said));
    for (const QString& path : listed) {
      if (!databases.contains(path) && path != dir)
        QVERIFY2(!QFileInfo::exists(path), qPrintable(path));
    }
    QVERIFY(!QFileInfo::exists(link));
    QVERIFY(!QFileInfo::exists(entry));
    QVERIFY(!QFileInfo::exists(programs + QStringLiteral("病历系统")));
    QCOMPARE(QDir(dir).entryList(
                 QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name),
             (QStringList{QStringLiteral("dzbl.mdb"), QStringLiteral("fwqdz.mdb")}));
    for (int i = 0; i < databases.size(); ++i) QCOMPARE(readAll(databases.at(i)), bytes.at(i));
    QCOMPARE(sqlite(QStringLiteral("file:%1/dzbl.mdb?mode=ro").arg(dir),
                    {QStringLiteral("SELECT x FROM 记号")})
                 .toInt(),
             42);
  }
};

QTEST_MAIN(TestSetupEndToEnd)
#include "tst_setup_e2e.moc"
