/*
 * Tests how ReadPackageHeader turns package bytes into a PackageHeader, using packages built in
 * memory by setuptest::buildPackage and, in one test, a hand-written hex fixture. Each test builds
 * a Package, changes the fields it checks, stores the bytes in a fresh temporary file through
 * store and reads them back through read. The tests cover format versions 2 to 4, heads that are
 * refused, command-line argument errors, text trimming, entry counts, lengths that run past the
 * end, and names that would leave their folder. The last test also checks that the writer gives
 * the same bytes as the fixture.
 */
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

#include "setup/package.h"
#include "tests/setup/package_writer.h"

using namespace wardsetup;
using setuptest::Package;

class TestSetupReader : public QObject {
  Q_OBJECT

 private:
  // Holds every package file the tests write; it is removed when the test object is destroyed.
  QTemporaryDir tmp_;
  // Counter that gives each stored package its own file name (p1.pkg, p2.pkg, …), so a later store
  // never overwrites a path an earlier check still uses.
  int n_ = 0;

  QString store(const QByteArray& bytes) {
    const QString path = tmp_.filePath(QStringLiteral("p%1.pkg").arg(++n_));
    QFile f(path);
    f.open(QIODevice::WriteOnly);
    f.write(bytes);
    return path;
  }
  // Passes the stored path as the only command-line argument, the one case ReadPackageHeader
  // accepts.
  PackageError read(const QByteArray& bytes, PackageHeader* h) {
    return ReadPackageHeader({store(bytes)}, h);
  }

  // A package with two start-menu entries and a nonzero value in each switch. headerOnly is set,
  // and versions relies on the built bytes ending at the last header field.
  static Package sample(qint32 version) {
    Package p;
    p.version = version;
    p.productName = setuptest::gbk(QStringLiteral("病历系统"));
    p.groupShortcut = 1;
    p.entries = {{QStringLiteral("病历系统"), QStringLiteral("病历系统"), 0},
                 {QStringLiteral("病历系统\\病历"), QStringLiteral("wardbook"), 1}};
    p.defaultInstallDir = QStringLiteral("病历系统");
    p.uninstallSupport = 1;
    p.startMenuOn = 1;
    p.desktopShortcutOn = 7;  // switches keep their raw values
    p.offerRunAfterExit = 1;
    p.adPosition = 4;
    p.headerOnly = true;
    return p;
  }

 private Q_SLOTS:
  void versions_data() {
    QTest::addColumn<int>("version");
    QTest::newRow("2") << 2;
    QTest::newRow("3") << 3;
    QTest::newRow("4") << 4;
  }
  void versions() {
    QFETCH(int, version);
    const Package p = sample(version);
    const QByteArray bytes = setuptest::buildPackage(p);
    PackageHeader h;
    // The appended "tail" sits past the header; fileSectionOffset must still equal the length
    // without it, so trailing bytes are not read as header fields.
    QCOMPARE(read(bytes + "tail", &h), PackageError::None);
    QCOMPARE(h.formatVersion, version);
    QCOMPARE(h.productName, QStringLiteral("病历系统"));
    // groupShortcut is read only from version 4 and the start menu only from version 3; older
    // versions leave them at 0 and empty even though sample sets them.
    QCOMPARE(h.groupShortcut, version >= 4 ? 1 : 0);
    QCOMPARE(h.startMenu.size(), version >= 3 ? 2 : 0);
    if (version >= 3) {
      QCOMPARE(h.startMenu.at(1).linkPath, QStringLiteral("病历系统\\病历"));
      QCOMPARE(h.startMenu.at(1).targetPath, QStringLiteral("wardbook"));
      QCOMPARE(h.startMenu.at(1).entryKind, 1);
    }
    QCOMPARE(h.defaultInstallDir, QStringLiteral("病历系统"));
    QCOMPARE(h.uninstallSupport, 1);
    QCOMPARE(h.desktopShortcutOn, 7);
    QVERIFY(h.offerRunAfterExit);
    QCOMPARE(h.adPosition, 4);
    // The file sections begin right after the last header field.
    QCOMPARE(h.fileSectionOffset, qint64(bytes.size()));
  }

  void refusedHeads_data() {
    QTest::addColumn<QByteArray>("bytes");
    // Version 5 is built from a valid version-4 package so that the version number is the only
    // difference; rows 2 to 4 in versions_data are the accepted ones.
    Package v5 = sample(4);
    v5.version = 5;
    Package wrong = sample(4);
    wrong.magic = 0x02BBF4F9;
    QTest::newRow("version 5") << setuptest::buildPackage(v5);
    QTest::newRow("wrong magic") << setuptest::buildPackage(wrong);
    // Seven bytes, one short of the eight-byte head that hugeLengthAndTruncatedHeader reads
    // without error.
    QTest::newRow("short head") << setuptest::buildPackage(sample(4)).left(7);
    QTest::newRow("empty file") << QByteArray();
  }
  void refusedHeads() {
    QFETCH(QByteArray, bytes);
    PackageHeader h;
    QCOMPARE(read(bytes, &h), PackageError::Malformed);
    QCOMPARE(packageErrorMessage(PackageError::Malformed),
             QStringLiteral("读取或解析数据文件失败!"));
  }

  void commandLine() {
    PackageHeader h;
    // No argument and two arguments both give CommandLine, even when the two are the same valid
    // path.
    QCOMPARE(ReadPackageHeader({}, &h), PackageError::CommandLine);
    const QString path = store(setuptest::buildPackage(sample(4)));
    QCOMPARE(ReadPackageHeader({path, path}, &h), PackageError::CommandLine);
    QCOMPARE(ReadPackageHeader({tmp_.filePath(QStringLiteral("none.pkg"))}, &h),
             PackageError::Missing);
    QCOMPARE(packageErrorMessage(PackageError::CommandLine), QStringLiteral("命令行错误!"));
    QCOMPARE(packageErrorMessage(PackageError::Missing), QStringLiteral("数据文件名不存在!"));
    // OpenFailed is checked by its message only; no case here makes the open fail.
    QCOMPARE(packageErrorMessage(PackageError::OpenFailed), QStringLiteral("打开数据文件失败!"));
    QCOMPARE(ReadPackageHeader({path}, &h), PackageError::None);
    // On success the header records the argument as given.
    QCOMPARE(h.packagePath, path);
  }

  // The stored field length covers the bytes after the NUL, so the reader skips them as part of
  // the field; the later fields still line up, as startMenu.size() and adPosition show.
  void blobTextWithNulAndTrimming() {
    Package p = sample(4);
    // The bytes after the NUL belong to the field and are skipped with it.
    p.productName = setuptest::gbk(QStringLiteral("\u3000 产品 \u3000")) + QByteArray("\0rest", 5);
    // Both ASCII spaces and U+3000 ideographic spaces are trimmed from each end, leaving only the
    // inner text.
    p.defaultInstallDir = QStringLiteral(" \u3000目录\u3000 ");
    p.ignoredText1 = QByteArray("x\0y", 3);
    PackageHeader h;
    QCOMPARE(read(setuptest::buildPackage(p), &h), PackageError::None);
    QCOMPARE(h.productName, QStringLiteral("产品"));
    QCOMPARE(h.defaultInstallDir, QStringLiteral("目录"));
    QCOMPARE(h.startMenu.size(), 2);
    QCOMPARE(h.adPosition, 4);
  }

  // "count" is the number written into the header, "written" is how many entries actually follow
  // it.
  void counts_data() {
    QTest::addColumn<int>("count");
    QTest::addColumn<int>("written");
    QTest::newRow("zero") << 0 << 0;
    QTest::newRow("negative") << -3 << 0;
    QTest::newRow("huge") << 0x7FFFFFFF << 1;
  }
  void counts() {
    QFETCH(int, count);
    QFETCH(int, written);
    Package p = sample(4);
    // Truncates sample's two entries to the number that are really written.
    p.entries.resize(written);
    p.entryCount = count;
    const QByteArray bytes = setuptest::buildPackage(p);
    PackageHeader h;
    // A count of zero or below reads as no entries and does not stop the reading, so the fields
    // after the list still come through.
    if (count <= 0) {
      QCOMPARE(read(bytes, &h), PackageError::None);
      QVERIFY(h.startMenu.isEmpty());
      QCOMPARE(h.defaultInstallDir, QStringLiteral("病历系统"));
    } else {
      // The count cannot hold more entries than the bytes that are left; the
      // header's own numbers read as entry names hold control bytes and are refused.
      QCOMPARE(read(bytes, &h), PackageError::Malformed);
      // Whatever was kept before the failure stays bounded by the file's size, so a count of
      // 0x7FFFFFFF does not make the list grow past what the bytes could hold.
      QVERIFY(h.startMenu.size() <= bytes.size() / 6);
    }
  }

  void hugeLengthAndTruncatedHeader() {
    // A blob length far past the end reads what is there, without allocating more.
    QByteArray bytes = setuptest::buildPackage(sample(4)).left(8);
    bytes += QByteArray(
        "\xff\xff\xff\x7f"
        "abc",
        7);
    PackageHeader h;
    QCOMPARE(read(bytes, &h), PackageError::None);
    // Only the three bytes that are present become the name.
    QCOMPARE(h.productName, QStringLiteral("abc"));
    QCOMPARE(h.fileSectionOffset, qint64(bytes.size()));
    // A package that ends right after the head reads zeros and empty values.
    QCOMPARE(read(setuptest::buildPackage(sample(3)).left(8), &h), PackageError::None);
    QCOMPARE(h.formatVersion, 3);
    QVERIFY(h.productName.isEmpty());
    QVERIFY(h.startMenu.isEmpty());
    QCOMPARE(h.adPosition, 0);
    QCOMPARE(h.fileSectionOffset, qint64(8));
  }

  void namesThatLeaveTheirFolder_data() {
    QTest::addColumn<QString>("link");
    QTest::addColumn<QString>("target");
    QTest::addColumn<QString>("product");
    QTest::newRow("parent part") << "组\\..\\..\\x"
                                 << "x"
                                 << "P";
    QTest::newRow("absolute link") << "\\x"
                                   << "x"
                                   << "P";
    QTest::newRow("drive target") << "x"
                                  << "C:\\x"
                                  << "P";
    QTest::newRow("slash target") << "x"
                                  << "/etc/x"
                                  << "P";
    QTest::newRow("product with separator") << "x"
                                            << "x"
                                            << "a\\b";
    QTest::newRow("product dot-dot") << "x"
                                     << "x"
                                     << "..";
    QTest::newRow("line break in a link") << "a\nb"
                                          << "x"
                                          << "P";
  }
  // Every row differs from a valid version-4 package in one name only, and each one must be
  // refused as Malformed.
  void namesThatLeaveTheirFolder() {
    QFETCH(QString, link);
    QFETCH(QString, target);
    QFETCH(QString, product);
    Package p = sample(4);
    p.productName = setuptest::gbk(product);
    p.entries = {{link, target, 1}};
    PackageHeader h;
    QCOMPARE(read(setuptest::buildPackage(p), &h), PackageError::Malformed);
  }

  void handWrittenFixture() {
    // SETUP_FIXTURES is a path given at build time; parseHex turns the hex text into raw bytes.
    QFile f(QStringLiteral(SETUP_FIXTURES "/minimal_v4.hex"));
    QVERIFY(f.open(QIODevice::ReadOnly));
    const QByteArray fixture = setuptest::parseHex(f.readAll());
    PackageHeader h;
    QCOMPARE(read(fixture, &h), PackageError::None);
    QCOMPARE(h.formatVersion, 4);
    QCOMPARE(h.productName, QStringLiteral("Ab"));
    QVERIFY(h.backgroundColorOn);
    QCOMPARE(h.backgroundColor, 0xFF);
    QVERIFY(h.captionWithProductName);
    QCOMPARE(h.adPosition, -1);
    QCOMPARE(h.groupShortcut, 1);
    QCOMPARE(h.startMenu.size(), 1);
    QCOMPARE(h.startMenu.at(0).linkPath, QStringLiteral("Ab"));
    QCOMPARE(h.startMenu.at(0).entryKind, 0);
    QCOMPARE(h.defaultInstallDir, QStringLiteral("Ab"));
    QVERIFY(h.underProgramFiles);
    // The offset is found by searching the fixture for the byte sequence that opens its file
    // section, so the fixture can change before that point without editing this number.
    QCOMPARE(h.fileSectionOffset,
             qint64(fixture.indexOf(QByteArray("\x01\x00\x00\x00\x00\x00\x00\x00\x05", 9))));

    // The test writer gives the same bytes for the same package.
    Package p;
    // Raw bytes with a leading space and trailing bytes that read back as "Ab" in the check above.
    // The default version of Package must be 4 for the byte comparison below to hold.
    p.productName = QByteArray(" Ab\xa1\xa1");
    p.colorOn = 1;
    p.color = 0xFF;
    p.groupShortcut = 1;
    p.entries = {{QStringLiteral("Ab"), QStringLiteral("Ab"), 0}};
    p.defaultInstallDir = QStringLiteral("Ab");
    p.files = {{0, QStringLiteral("a.txt"), {}, "hi"}};
    p.tree = {{0, 0, QStringLiteral("d"), {}}, {1, 1, QStringLiteral("b.txt"), "ok"}};
    // Comparing space-separated hex text makes a failure show the byte position where the writer
    // and the fixture differ.
    QCOMPARE(setuptest::buildPackage(p).toHex(' '), fixture.toHex(' '));
  }
};

// Runs without a GUI application, because no test here creates widgets.
QTEST_GUILESS_MAIN(TestSetupReader)
#include "tst_setup_reader.moc"
