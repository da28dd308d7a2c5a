// Opening a page through the desktop's opener: a start alone is no success.
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include "platform/ui/desktop_open.h"

class TstDesktopOpen : public QObject {
  Q_OBJECT
  QTemporaryDir dir_;

  // Writes a new executable shell script for each call, named uniquely by the static counter; it
  // first touches "ran" so the test can tell it started, then runs the row's body.
  QString opener(const QByteArray& body) {
    static int n = 0;
    const QString path = dir_.filePath(QStringLiteral("opener%1").arg(++n));
    QFile f(path);
    f.open(QIODevice::WriteOnly);
    f.write("#!/bin/sh\ntouch \"" + QFile::encodeName(dir_.filePath("ran")) + "\"\n" + body + "\n");
    f.close();
    f.setPermissions(f.permissions() | QFile::ExeOwner);
    return path;
  }

 private Q_SLOTS:
  void answerOfTheOpener_data() {
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<bool>("pageExists");
    QTest::addColumn<bool>("opened");
    QTest::newRow("no program for the page") << QByteArray("exit 3") << true << false;
    QTest::newRow("the program failed") << QByteArray("exit 4") << true << false;
    QTest::newRow("handed over") << QByteArray("exit 0") << true << true;
    // The script sleeps past the 100 ms wait before exiting 3, and the row still expects success,
    // so an opener still running when the wait ends counts as opened.
    QTest::newRow("viewer still showing it")
        << QByteArray("sleep 1; touch \"$0.done\"; exit 3") << true << true;
    QTest::newRow("no such page") << QByteArray("exit 0") << false << false;
  }
  void answerOfTheOpener() {
    QFETCH(QByteArray, body);
    QFETCH(bool, pageExists);
    QFETCH(bool, opened);
    // Rows share one temporary directory, so the marker and page left by the previous row are
    // removed first.
    QFile::remove(dir_.filePath("ran"));
    const QString page = dir_.filePath("index.html");
    QFile::remove(page);
    if (pageExists) {
      QFile f(page);
      // Opening for writing creates the page as an empty file.
      QVERIFY(f.open(QIODevice::WriteOnly));
    }
    const bool viewer = body.startsWith("sleep");
    const QString program = opener(body);
    QCOMPARE(wb::openWithDesktop(QUrl::fromLocalFile(page), program, viewer ? 100 : 30000), opened);
    if (pageExists) QTRY_VERIFY(QFile::exists(dir_.filePath("ran")));
    else QVERIFY(!QFile::exists(dir_.filePath("ran")));  // the opener was not even started
    // Waits for the sleeping script to finish before the next row starts.
    if (viewer) QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(program + ".done"), 20000);
  }
};

QTEST_MAIN(TstDesktopOpen)
#include "tst_desktop_open.moc"
