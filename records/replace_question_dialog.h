#pragma once
// The question asked when another user saved a record or a template since this
// window opened it: it names the document, who saved the stored version and
// when, and what replacing it removes and adds. 查看现存版本 opens the stored
// version read-only beside the user's own (the question stays); 确定 replaces
// it, 取消 stays without saving.

#include <QDialog>
#include <QVariant>

#include "records/replace_question.h"

class QLabel;
class QPushButton;

class ReplaceQuestionDialog : public QDialog {
  Q_OBJECT
 public:
  // `stored` is what 查看现存版本 opens (none when unreadable).
  ReplaceQuestionDialog(const QString& text, const QString& what, const QVariant& stored,
                        QWidget* parent = nullptr);
  QLabel* messageLabel() const { return message_; }

 private:
  QLabel* message_ = nullptr;
  QPushButton* ok_ = nullptr;
  QPushButton* cancel_ = nullptr;
  QPushButton* view_ = nullptr;
};

// Asks whether this user's version replaces `stored`: true for 确定. Either way
// what the user typed stays on screen.
bool AskReplaceStoredVersion(const ReplaceQuestion& question, const QVariant& stored);
