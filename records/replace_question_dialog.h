#pragma once
// The question asked when another user saved a record or a template since this
// window opened it: it names the document, who saved the stored version and
// when, and waits for 确定 (replace it) or 取消 (stay without saving).

#include <QDialog>
#include <QVariant>

#include "records/replace_question.h"

class QLabel;
class QPushButton;

class ReplaceQuestionDialog : public QDialog {
  Q_OBJECT
 public:
  ReplaceQuestionDialog(const QString& text, QWidget* parent = nullptr);
  QLabel* messageLabel() const { return message_; }

 private:
  QLabel* message_ = nullptr;
  QPushButton* ok_ = nullptr;
  QPushButton* cancel_ = nullptr;
};

// Asks whether this user's version replaces `stored`: true for 确定. Either way
// what the user typed stays on screen.
bool AskReplaceStoredVersion(const ReplaceQuestion& question, const QVariant& stored);
