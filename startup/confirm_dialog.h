#pragma once
// The one modal message and question window of the program, and the
// date-time text of the operation log (whose entries operation_log.h writes).

#include <QDateTime>
#include <QDialog>
#include <QRect>
#include <QSize>
#include <QString>

#include "startup/operation_log.h"

namespace wb {
class Database;
}
class QLabel;
class QPushButton;
class QShowEvent;

// Which button Enter presses. A question whose 确定 replaces or deletes what
// someone stored, or drops what the user typed, asks with Cancel, so that
// Enter alone never destroys anything.
enum class ConfirmDefault { Ok, Cancel };

// Where the dialog's units stand. The message area keeps its 248 × 96 while
// the text fits; a longer text widens it (for a word that does not break, such
// as a path) and lengthens it, the window and its buttons following, up to
// most of the screen; what is longer still scrolls.
struct ConfirmDialogLayout {
  QSize window;
  QRect message, cancel, ok;
  bool scrolls = false;
};
// `text`: the width the text needs (its widest unbreakable run, at least 248)
// and its height at that width; `screen`: the screen's available size.
ConfirmDialogLayout ConfirmDialogLayoutFor(QSize text, QSize screen);

class ConfirmDialog : public QDialog {
  Q_OBJECT
 public:
  explicit ConfirmDialog(QWidget* parent = nullptr, ConfirmDefault enter = ConfirmDefault::Ok);
  QLabel* messageLabel() const { return message_; }
  QPushButton* okButton() const { return ok_; }
  QPushButton* cancelButton() const { return cancel_; }

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  void OnConfirmDialogCreated();
  void OnConfirmDialogOkButtonClicked();
  void OnConfirmDialogCancelButtonClicked();
  void placeUnits();

  QLabel* message_ = nullptr;
  QPushButton* ok_ = nullptr;
  QPushButton* cancel_ = nullptr;
  ConfirmDefault enter_ = ConfirmDefault::Ok;
};

// A message as a window shows it: callers break lines with CR LF or a lone CR.
QString MessageLines(const QString& message);

// Shows `message` modally; withCancel 1 adds the cancel button, which Enter
// presses when `enter` says so. Returns 1 for OK, 0 for cancel or for a
// dialog closed without either button.
int ShowConfirmDialog(const QString& message, int withCancel,
                      ConfirmDefault enter = ConfirmDefault::Ok);

// "2013-03-05 08:07:09": the year unpadded, every other part two digits, 24-hour clock.
QString FormatDateTime(const QDateTime& value);
