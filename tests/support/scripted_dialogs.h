#pragma once
// A dialog seam for tests: every request is recorded and answered by the next
// scripted step; a request that no step expects fails the test.

#include <QDialog>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QTimer>
#include <QVector>

#include <deque>
#include <functional>

#include "platform/ui/dialogs.h"

namespace wbtest {

struct Request {
  QString kind;               // "modal", "message", "open", "save", "folder", "print", "url"
  QString name;               // the modal window's name, or the message/dialog title
  QString text;               // message text, confirm text, url, or the chooser's start folder
  QDialog* dialog = nullptr;  // for "modal" and "message": the live window to act on
  QWidget* parent = nullptr;  // for "message": the window the box stands over
};

class ScriptedDialogs : public wb::DialogSeam {
 public:
  // A step gets the request and returns the answer: for "modal" the dialog
  // result (after acting on the dialog), for "message" the button, for the
  // choosers the chosen path as a QString, for "print" true/false.
  using Step = std::function<QVariant(Request&)>;

  ScriptedDialogs();
  ~ScriptedDialogs() override;

  void expect(const QString& kind, Step step);

  // Conveniences for the confirm dialog of the main program.
  void confirmOk();                                           // presses 确定按钮
  void confirmCancel();                                       // presses 取消按钮
  void confirmClose();                                        // closes the window without a button
  void message(int button);                                   // answers the next message box
  void chooseFile(const QString& kind, const QString& path);  // "open", "save" or "folder"
  // Presses the button named `button` of the next modal window while it waits
  // for an answer, lets `look` see the window (and what the press opened), then
  // presses 确定按钮 (`ok`) or 取消按钮.
  void pressThenAnswer(const QString& button, std::function<void(QDialog*)> look, bool ok);
  // Acts on the next modal window named `name` and then returns its result.
  void modal(const QString& name, std::function<void(QDialog*)> act);
  // Shows the next modal window or message box as the program would and
  // presses Enter where the focus is, as a user who answers with the key
  // alone; its answer is what that pressed.
  void pressEnter(const QString& kind = QStringLiteral("modal"));

  const QVector<Request>& asked() const { return asked_; }
  QStringList texts() const;  // the texts of every request, in order
  QString lastText() const;   // the text of the last request (empty before any)
  int beeps() const { return beeps_; }
  const QStringList& failures() const { return failures_; }
  int pending() const { return static_cast<int>(steps_.size()); }
  void clearRecord() {
    asked_.clear();
    beeps_ = 0;
  }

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
  void beep() override { ++beeps_; }
  bool openUrl(const QString& url) override;

 private:
  QVariant answer(Request request);

  std::deque<std::pair<QString, Step>> steps_;
  QVector<Request> asked_;
  QStringList failures_;
  int beeps_ = 0;
  QTimer watchdog_;
};

}  // namespace wbtest
