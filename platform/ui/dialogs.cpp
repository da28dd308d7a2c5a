/*
 * Sends every modal window, message box, file or folder chooser, print dialog, beep and outside
 * opening to whichever DialogSeam is installed, and otherwise to a RealDialogSeam that shows the
 * real Qt windows. The same file holds two process-wide settings read by other code: the predicate
 * naming reserved files and the fixed time of the program's clock. Both are plain globals without
 * locking.
 */
#include "platform/ui/dialogs.h"

#include <QApplication>
#include <QDialog>
#include <QFileDialog>
#include <QPrintDialog>
#include <QPrinter>
#include <QUrl>

#include "platform/ui/desktop_open.h"

namespace wb {

namespace {
// Not owned; nullptr selects the real seam.
DialogSeam* installed = nullptr;
// Default-constructed and so invalid, which makes clock::now read the real clock until setFixed
// gets a valid value.
QDateTime fixedNow;
}  // namespace

DialogSeam& dialogs() {
  static RealDialogSeam real;
  return installed ? *installed : real;
}

void setDialogSeam(DialogSeam* seam) { installed = seam; }

namespace {
std::function<bool(const QString&)>& reservedFiles() {
  static std::function<bool(const QString&)> reserved;
  return reserved;
}
}  // namespace

void setReservedFiles(std::function<bool(const QString& path)> reserved) {
  reservedFiles() = std::move(reserved);
}

// With no predicate installed nothing is reserved, and an empty path is answered false without
// calling the predicate.
bool isReservedFile(const QString& path) {
  return reservedFiles() && !path.isEmpty() && reservedFiles()(path);
}

// The real seam ignores the window name.
int RealDialogSeam::runModal(QDialog* dialog, const QString&) { return dialog->exec(); }

std::unique_ptr<QMessageBox> makeMessageBox(QWidget* parent, const QString& title,
                                            const QString& text,
                                            QMessageBox::StandardButtons buttons,
                                            QMessageBox::Icon icon,
                                            QMessageBox::StandardButton enter) {
  auto box = std::make_unique<QMessageBox>(icon, title, text, buttons, parent);
  // The box then gives that button the focus as well.
  if (enter != QMessageBox::NoButton) box->setDefaultButton(enter);
  return box;
}

int RealDialogSeam::messageBox(QWidget* parent, const QString& title, const QString& text,
                               QMessageBox::StandardButtons buttons, QMessageBox::Icon icon,
                               QMessageBox::StandardButton enter) {
  // The box lives only to the end of this statement; exec returns the StandardButton pressed.
  return makeMessageBox(parent, title, text, buttons, icon, enter)->exec();
}

QString RealDialogSeam::openFileName(QWidget* parent, const QString& caption, const QString& dir,
                                     const QString& filter) {
  return QFileDialog::getOpenFileName(parent, caption, dir, filter);
}

QString RealDialogSeam::saveFileName(QWidget* parent, const QString& caption, const QString& dir,
                                     const QString& filter) {
  return QFileDialog::getSaveFileName(parent, caption, dir, filter);
}

QString RealDialogSeam::existingDirectory(QWidget* parent, const QString& caption,
                                          const QString& dir) {
  return QFileDialog::getExistingDirectory(parent, caption, dir);
}

bool RealDialogSeam::printDialog(QWidget* parent, QPrinter* printer) {
  QPrintDialog dlg(printer, parent);
  return dlg.exec() == QDialog::Accepted;
}

void RealDialogSeam::beep() { QApplication::beep(); }

bool RealDialogSeam::openUrl(const QString& url) {
  // fromUserInput turns a local path such as "/usr/share/doc/a.html" into a file URL, and
  // openWithDesktop then hands over the local path.
  return openWithDesktop(QUrl::fromUserInput(url));
}

namespace clock {
QDateTime now() {
  // A fixed time is returned exactly as set, without dropping its milliseconds.
  if (fixedNow.isValid()) return fixedNow;
  QDateTime n = QDateTime::currentDateTime();
  // Seconds are the finest unit the records keep.
  n.setTime(QTime(n.time().hour(), n.time().minute(), n.time().second()));
  return n;
}
void setFixed(const QDateTime& value) { fixedNow = value; }
}  // namespace clock

}  // namespace wb
