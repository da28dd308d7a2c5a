#include "records/replace_question_dialog.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

#include "platform/ui/dialogs.h"
#include "records/stored_version_window.h"
#include "startup/confirm_dialog.h"
#include "startup/main_window.h"

ReplaceQuestionDialog::ReplaceQuestionDialog(const QString& text, const QString& what,
                                             const QVariant& stored, QWidget* parent)
    : QDialog(parent) {
  setObjectName(QStringLiteral("ReplaceQuestionDialog"));
  setWindowTitle(QStringLiteral("提示"));
  resize(480, 320);

  // The message is as long as what it names: it scrolls rather than being cut.
  message_ = new QLabel(this);
  message_->setObjectName(QStringLiteral("透明标签"));
  message_->setWordWrap(true);
  message_->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  message_->setTextFormat(Qt::PlainText);
  message_->setTextInteractionFlags(Qt::TextSelectableByMouse);
  message_->setText(MessageLines(text));
  auto* scroll = new QScrollArea(this);
  scroll->setWidgetResizable(true);
  scroll->setWidget(message_);

  if (stored.isValid()) {
    view_ = new QPushButton(QStringLiteral("查看现存版本"), this);
    view_->setObjectName(QStringLiteral("查看按钮"));
    view_->setAutoDefault(false);
    bool readable = true;
    ContentParagraphs(stored, &readable);
    view_->setEnabled(readable);
  }
  ok_ = new QPushButton(QStringLiteral("确定"), this);
  ok_->setObjectName(QStringLiteral("确定按钮"));
  cancel_ = new QPushButton(QStringLiteral("取消"), this);
  cancel_->setObjectName(QStringLiteral("取消按钮"));
  // Enter alone never replaces another user's words.
  cancel_->setDefault(true);

  auto* buttons = new QHBoxLayout;
  if (view_) buttons->addWidget(view_);
  buttons->addStretch();
  buttons->addWidget(ok_);
  buttons->addWidget(cancel_);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(scroll);
  layout->addLayout(buttons);

  // A child of the question while it is asked, so that the modal question
  // does not shut it out; it outlives the answer (AskReplaceStoredVersion).
  if (view_)
    connect(view_, &QPushButton::clicked, this,
            [this, what, stored] { OpenStoredVersionWindow(what, stored, this); });
  connect(ok_, &QPushButton::clicked, this, &QDialog::accept);
  connect(cancel_, &QPushButton::clicked, this, &QDialog::reject);
  wb::dialogs().beep();
}

void ReplaceQuestionDialog::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  // Enter presses 取消 wherever the window would have put the focus.
  cancel_->setFocus(Qt::OtherFocusReason);
}

bool AskReplaceStoredVersion(const ReplaceQuestion& question, const QVariant& stored) {
  const StoredBy by = question.storedBy
                          ? question.storedBy(stored)
                          : StoredBy::unknown(QStringLiteral(
                                "这类模板的保存不记入操作日志，不知是谁、何时保存的。"));
  ReplaceQuestionDialog dialog(ReplaceQuestionText(ChangedByOthersLine(question.what),
                                                   ReplaceDetails(by, stored, question.mine)),
                               question.what, stored.isValid() ? stored : QVariant(QByteArray()),
                               mainWindow());
  const bool replace = wb::dialogs().runModal(&dialog, dialog.objectName()) == QDialog::Accepted;
  // The stored version stays open beside the user's own after she answered:
  // what she replaced or kept can still be copied from it.
  if (StoredVersionWindow* view = storedVersionWindow();
      view && view->parentWidget() == &dialog && mainWindow()) {
    view->setParent(mainWindow(), Qt::Window);
    view->show();
  }
  return replace;
}

bool AskReplaceStoredValues(const QString& headline, const StoredBy& by,
                            const QVector<ReplacedValue>& values) {
  ReplaceQuestionDialog dialog(ReplaceQuestionText(headline, ReplaceValuesDetails(by, values)),
                               QString(), QVariant(), mainWindow());
  return wb::dialogs().runModal(&dialog, dialog.objectName()) == QDialog::Accepted;
}
