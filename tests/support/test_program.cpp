/*
 * Builds the fixture of a program test: a temporary folder, optionally holding freshly written
 * databases, with HOME redirected beneath it, globals initialised, the clock fixed and a new
 * ScriptedDialogs seam. The destructor unwinds this, closing every connection on the two files
 * before the folder is deleted. liveProgram records whose global state is in force, so an older
 * fixture ending late leaves a newer one alone. Free helpers find a template's place in the add
 * menu, measure pixel bands of ink, and type keys into the open record.
 */
#include "tests/support/test_program.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QHash>
#include <QImage>
#include <QKeyEvent>
#include <QTest>
#include <QTextEdit>
#include <QWidget>

#include <tuple>

#include "platform/document/document.h"
#include "platform/ui/edit_boxes.h"
#include "records/record_view.h"
#include "platform/ui/fonts.h"
#include "schema/blanks.h"
#include "schema/schema.h"
#include "startup/app_state.h"
#include "startup/login_window.h"
#include "startup/start_program.h"

namespace wbtest {

namespace {
// The program whose globals, clock and dialog seam are in force. A check that
// fails in a test's cleanup returns before the fixture is reset, so the next
// data row makes its program while the old one still lives: the old one's
// end must then leave the new one's state alone.
TestProgram* liveProgram = nullptr;
}  // namespace

const QDateTime& TestProgram::fixedNow() {
  // Built once, so every test and both sides of a comparison see the same instant.
  static const QDateTime now(QDate(2013, 3, 5), QTime(8, 7, 9));
  return now;
}

TestProgram::TestProgram(bool withDatabases) {
  wb::installFontSubstitutions();
  wb::installWholeCharacterEditBoxes();
  if (withDatabases) {
    QString error;
    if (!wb::schema::writeShippedDatabases(
            dir_.path(), wb::schema::blankDocument(wb::schema::Paper::A4),
            wb::schema::blankDocument(wb::schema::Paper::B5), &error))
      qFatal("cannot make test databases: %s", qPrintable(error));
  }
  // Nothing a test runs may write into the real home folder.
  QDir().mkpath(dir_.path() + QStringLiteral("/home"));
  // Set before InitGlobals, so anything the globals read from the home folder points into the
  // temporary one.
  qputenv("HOME", QFile::encodeName(dir_.path() + QStringLiteral("/home")));
  InitGlobals();
  InstallDatabaseSchema();
  // The program folder is pointed at the temporary folder after the globals and schema are
  // installed.
  app().programFolder = dir_.path();
  wb::clock::setFixed(fixedNow());
  dialogs_ = std::make_unique<ScriptedDialogs>();
  // Set last; only this fixture may now reset the shared state.
  liveProgram = this;
}

TestProgram::~TestProgram() {
  // The test's own connections go first; closeAllOn then closes any others still open on the
  // files.
  main_.reset();
  format_.reset();
  // The folder goes away with the test: the program lets go of its files.
  wb::Database::closeAllOn(mainPath());
  wb::Database::closeAllOn(formatPath());
  dialogs_.reset();
  // An older fixture ending after a newer one was made stops here, leaving the clock and globals
  // to the newer one.
  if (liveProgram != this) return;
  liveProgram = nullptr;
  wb::clock::setFixed(QDateTime());
  FreeGlobals();
}

QString TestProgram::mainPath() const { return dir_.path() + QStringLiteral("/dzbl.mdb"); }
QString TestProgram::formatPath() const { return dir_.path() + QStringLiteral("/fwqdz.mdb"); }

wb::Database& TestProgram::mainDb() {
  if (!main_) {
    main_ = std::make_unique<wb::Database>();
    main_->open(mainPath());
  }
  return *main_;
}

wb::Database& TestProgram::formatDb() {
  if (!format_) {
    format_ = std::make_unique<wb::Database>();
    format_->open(formatPath());
  }
  return *format_;
}

qint64 TestProgram::addDepartment(const QString& name, const QString& isDefault) {
  mainDb().exec(QStringLiteral("INSERT INTO 科室 (科室, 床位, 默认) VALUES (?, 40, ?)"),
                {name, isDefault.isNull() ? QString("") : isDefault});
  // The highest 编号 is returned as the new row's id.
  return mainDb().scalar(QStringLiteral("SELECT max(编号) FROM 科室")).toLongLong();
}

qint64 TestProgram::addUser(const QString& name, const QString& password, const QString& department,
                            const QList<bool>& rights) {
  QVariantList v{name, PasswordDigestSlice(password), QStringLiteral("医师"), department};
  // Exactly eight flags are written: missing or false ones become 0 and extras are ignored, so
  // {true} gives 1,0,0,0,0,0,0,0.
  for (int i = 0; i < 8; ++i) v << (i < rights.size() && rights.at(i) ? 1 : 0);
  mainDb().exec(
      QStringLiteral("INSERT INTO 用户 (用户, 密码, 级别, 科室, XTGL, SXBL, XGBL, CYBL, HZTW, "
                     "YZCF, YZWH, TJCX) VALUES (?,?,?,?,?,?,?,?,?,?,?,?)"),
      v);
  return mainDb().scalar(QStringLiteral("SELECT max(编号) FROM 用户")).toLongLong();
}

// indexOf gives -1 for an unknown key, so that returns 0.
int addMenuPosition(const QString& key) { return app().addMenuTemplateKeys.indexOf(key) + 1; }

QList<QPair<int, int>> inkBands(QWidget* w, const QRect& area) {
  const QImage image = w->grab(area.isEmpty() ? w->rect() : area).toImage();
  QHash<QRgb, int> seen;
  for (int y = 0; y < image.height(); ++y)
    for (int x = 0; x < image.width(); ++x) ++seen[image.pixel(x, y)];
  // Background is the most frequent colour; on a tie, whichever the hash visits first wins.
  QRgb background = 0;
  int most = -1;
  for (auto it = seen.cbegin(); it != seen.cend(); ++it)
    if (it.value() > most) std::tie(background, most) = std::pair(it.key(), it.value());
  QList<QPair<int, int>> bands;
  bool inked = false;
  // A row is ink when any pixel differs from the background; consecutive ink rows extend the
  // current band, so inked rows 3–5 and 9 give (3,5) and (9,9).
  for (int y = 0; y < image.height(); ++y) {
    bool ink = false;
    for (int x = 0; x < image.width() && !ink; ++x) ink = image.pixel(x, y) != background;
    if (ink && !inked) bands.append({y, y});
    if (ink) bands.last().second = y;
    inked = ink;
  }
  return bands;
}

void typeIntoRecord(const QString& text) {
  QTextEdit* body = recordEditor()->textEdit();
  // The cursor is moved to the end first, so the text is appended.
  body->moveCursor(QTextCursor::End);
  for (QChar ch : text) {
    // Each QChar is one press carrying that text, with no release; a character outside the BMP is
    // sent as two halves.
    QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, QString(ch));
    QApplication::sendEvent(body, &press);
  }
}

}  // namespace wbtest
