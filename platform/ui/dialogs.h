#pragma once
// The one seam through which every modal window, question, notice, file or
// folder chooser, print dialog, beep and outside opener of the program passes.
// The program installs the real implementation; tests install a script that
// answers each request and records what was asked.

#include <QDateTime>
#include <QMessageBox>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

class QDialog;
class QPrinter;
class QWidget;

namespace wb {

class DialogSeam {
 public:
  virtual ~DialogSeam() = default;

  // Runs a modal window that the program built; returns QDialog::result().
  // `name` is the window's own name (for example "ConfirmDialog").
  virtual int runModal(QDialog* dialog, const QString& name) = 0;

  // The platform's message box (made by makeMessageBox). Returns the
  // QMessageBox::StandardButton pressed.
  virtual int messageBox(QWidget* parent, const QString& title, const QString& text,
                         QMessageBox::StandardButtons buttons,
                         QMessageBox::Icon icon = QMessageBox::NoIcon,
                         QMessageBox::StandardButton enter = QMessageBox::NoButton) = 0;

  // File and folder choosers; an empty result means cancelled.
  virtual QString openFileName(QWidget* parent, const QString& caption, const QString& dir,
                               const QString& filter) = 0;
  virtual QString saveFileName(QWidget* parent, const QString& caption, const QString& dir,
                               const QString& filter) = 0;
  virtual QString existingDirectory(QWidget* parent, const QString& caption,
                                    const QString& dir) = 0;

  // The print dialog for `printer`; true when the user chose to print.
  virtual bool printDialog(QWidget* parent, QPrinter* printer) = 0;

  virtual void beep() = 0;

  // Opens a web address or a local file (help pages, folders) in the desktop's viewer.
  virtual bool openUrl(const QString& url) = 0;
};

// The message box of messageBox: `enter` is the button Enter presses (the
// platform's choice for NoButton).
std::unique_ptr<QMessageBox> makeMessageBox(QWidget* parent, const QString& title,
                                            const QString& text,
                                            QMessageBox::StandardButtons buttons,
                                            QMessageBox::Icon icon,
                                            QMessageBox::StandardButton enter);

// The installed seam; the real one unless a test installed its own.
DialogSeam& dialogs();
// Installs `seam` (not owned); nullptr puts the real one back.
void setDialogSeam(DialogSeam* seam);

// The real seam: shows the real windows.
class RealDialogSeam : public DialogSeam {
 public:
  int runModal(QDialog* dialog, const QString& name) override;
  int messageBox(QWidget* parent, const QString& title, const QString& text,
                 QMessageBox::StandardButtons buttons, QMessageBox::Icon icon,
                 QMessageBox::StandardButton enter) override;
  QString openFileName(QWidget* parent, const QString& caption, const QString& dir,
                       const QString& filter) override;
  QString saveFileName(QWidget* parent, const QString& caption, const QString& dir,
                       const QString& filter) override;
  QString existingDirectory(QWidget* parent, const QString& caption, const QString& dir) override;
  bool printDialog(QWidget* parent, QPrinter* printer) override;
  void beep() override;
  bool openUrl(const QString& url) override;
};

// Files that a chooser's answer must never lead the program to read or write
// as a document or picture: the program's own database files and their
// journals. Read or written outside the database layer, such a file would lose
// the locks that the program's connections hold on it, or be replaced.
// `reserved` says whether a path names one (through any link or name); the
// program installs it, and nothing is reserved until then.
void setReservedFiles(std::function<bool(const QString& path)> reserved);
bool isReservedFile(const QString& path);

// The one clock of the program; tests fix it.
namespace clock {
QDateTime now();
void setFixed(const QDateTime& value);  // an invalid value returns to the real clock
}  // namespace clock

}  // namespace wb
