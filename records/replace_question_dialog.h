#pragma once
// The one question the program asks when another user stored what this
// window would save since it showed it: a record, a template, a patient's
// information, chart values, settings rows, an account. It names what and
// whose version, and what 确定 would remove; 确定 replaces it, 取消 stays
// without saving (the default, so that Enter alone never replaces another
// user's words). For a document, 查看现存版本 opens the stored version
// read-only beside the question, which stays.

#include <QDialog>
#include <QVariant>
#include <QVector>

#include "records/replace_question.h"

class QLabel;
class QPushButton;
class QShowEvent;

class ReplaceQuestionDialog : public QDialog {
  Q_OBJECT
 public:
  // `stored` is the document 查看现存版本 opens (disabled when unreadable);
  // a question about values has none, and no such button.
  ReplaceQuestionDialog(const QString& text, const QString& what, const QVariant& stored,
                        QWidget* parent = nullptr);
  QLabel* messageLabel() const { return message_; }

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  QLabel* message_ = nullptr;
  QPushButton* ok_ = nullptr;
  QPushButton* cancel_ = nullptr;
  QPushButton* view_ = nullptr;
};

// Asks whether this user's document replaces `stored`: true for 确定. Either
// way what the user typed stays on screen.
bool AskReplaceStoredVersion(const ReplaceQuestion& question, const QVariant& stored);
// Asks whether this user's values replace those `values` lists, which `by`
// stored; `headline` says what and why (ChangedByOthersLine, for a window
// that showed them): true for 确定.
bool AskReplaceStoredValues(const QString& headline, const StoredBy& by,
                            const QVector<ReplacedValue>& values);
