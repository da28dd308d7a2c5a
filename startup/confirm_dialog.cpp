/*
 * Builds and runs the program's one modal message window. ShowConfirmDialog puts the text and the
 * kind into app(). The constructor reads them back in OnConfirmDialogCreated, which picks the
 * default button and calls placeUnits to size the window through ConfirmDialogLayoutFor. The
 * button handlers write app().confirmResult, and ShowConfirmDialog overwrites it from runModal's
 * result once the dialog closes. MessageLines and FormatDateTime are free helpers for the text
 * shown.
 */
#include "startup/confirm_dialog.h"

#include <QFontMetrics>
#include <QFrame>
#include <QGuiApplication>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>

#include "platform/ui/dialogs.h"
#include "startup/app_state.h"
#include "startup/main_window.h"

namespace {
constexpr int kWidth = 345, kHeight = 166, kMessageWidth = 248, kMessageHeight = 96;
constexpr int kTextFlags = Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap;

// The message's size laid out `width` wide (wider where a word does not break).
QSize textSize(const QFontMetrics& fm, const QString& text, int width) {
  // The height of 2^24 never clips the wrapped lines, so the returned height is the whole text's;
  // the width exceeds `width` only where a run cannot break.
  return fm.boundingRect(QRect(0, 0, width, 1 << 24), kTextFlags, text).size();
}
}  // namespace

// Example on a 1920 × 1080 screen: widest = 1728 − 97 = 1631 and tallest = 864 − 70 = 794. A 400 ×
// 200 text gives wider 152 and taller 104, a 497 × 270 window and buttons at x 432, with no
// scrolling.
ConfirmDialogLayout ConfirmDialogLayoutFor(QSize text, QSize screen) {
  // Most of the screen at the most, never less than the window's own size.
  const int widest = qMax(kMessageWidth, screen.width() * 9 / 10 - (kWidth - kMessageWidth));
  const int tallest = qMax(kMessageHeight, screen.height() * 8 / 10 - (kHeight - kMessageHeight));
  const int width = qBound(kMessageWidth, text.width(), widest);
  const int height = qBound(kMessageHeight, text.height(), tallest);
  const int wider = width - kMessageWidth, taller = height - kMessageHeight;
  ConfirmDialogLayout layout;
  layout.window = QSize(kWidth + wider, kHeight + taller);
  layout.message = QRect(24, 48, width, height);
  layout.cancel = QRect(280 + wider, 8, 48, 64);
  layout.ok = QRect(280 + wider, 80, 48, 64);
  // Set when the text was clamped in either direction, which placeUnits answers with a scroll
  // area.
  layout.scrolls = text.width() > width || text.height() > height;
  return layout;
}

ConfirmDialog::ConfirmDialog(QWidget* parent, ConfirmDefault enter)
    : QDialog(parent), enter_(enter) {
  setObjectName(QStringLiteral("ConfirmDialog"));
  setWindowTitle(QStringLiteral("提示"));

  auto* heading = new QLabel(QStringLiteral("青禾电子病历书写系统"), this);
  heading->setObjectName(QStringLiteral("透明标签1"));
  heading->setGeometry(24, 8, 176, 24);

  auto* rule = new QFrame(this);
  rule->setObjectName(QStringLiteral("外形框1"));
  rule->setFrameShape(QFrame::HLine);
  rule->setGeometry(24, 32, 170, 1);
  rule->setStyleSheet(QStringLiteral("background: #808080"));

  message_ = new QLabel(this);
  message_->setObjectName(QStringLiteral("透明标签"));
  message_->setWordWrap(true);
  message_->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  message_->setTextFormat(Qt::PlainText);

  cancel_ = new QPushButton(QStringLiteral("取消"), this);
  cancel_->setObjectName(QStringLiteral("取消按钮"));
  ok_ = new QPushButton(QStringLiteral("确定"), this);
  ok_->setObjectName(QStringLiteral("确定按钮"));

  connect(ok_, &QPushButton::clicked, this, &ConfirmDialog::OnConfirmDialogOkButtonClicked);
  connect(cancel_, &QPushButton::clicked, this, &ConfirmDialog::OnConfirmDialogCancelButtonClicked);
  OnConfirmDialogCreated();
}

void ConfirmDialog::placeUnits() {
  const QFontMetrics fm(message_->font());
  const QString text = message_->text();
  const QScreen* screen =
      parentWidget() ? parentWidget()->screen() : QGuiApplication::primaryScreen();
  // Without a screen the window's own size is used: widest comes to max(248, 310 − 97) = 248 and
  // tallest to 96, so nothing grows and a longer text scrolls.
  const QSize available = screen ? screen->availableGeometry().size() : QSize(kWidth, kHeight);
  QSize needs = textSize(fm, text, kMessageWidth);
  // A short text still gets the full 248-pixel message area.
  needs.setWidth(qMax(kMessageWidth, needs.width()));
  ConfirmDialogLayout layout = ConfirmDialogLayoutFor(needs, available);
  // The needed width was cut to the screen's share, so the text wraps to more lines. Its height is
  // measured again at the cut width and the layout is redone with that height.
  if (layout.message.width() != needs.width()) {
    // Narrower than the text would be: it wraps to more lines there.
    needs.setHeight(textSize(fm, text, layout.message.width()).height());
    layout = ConfirmDialogLayoutFor(needs, available);
  }
  setFixedSize(layout.window);
  cancel_->setGeometry(layout.cancel);
  ok_->setGeometry(layout.ok);
  if (!layout.scrolls) {
    message_->setGeometry(layout.message);
    return;
  }
  // Longer than most of the screen: the whole text is there to scroll through.
  auto* scroll = new QScrollArea(this);
  scroll->setObjectName(QStringLiteral("消息滚动区"));
  scroll->setFrameShape(QFrame::NoFrame);
  scroll->setWidgetResizable(true);
  scroll->setGeometry(layout.message);
  // The scroll area takes over message_ as its widget; being resizable, it sizes the label to the
  // viewport so the text keeps wrapping at that width.
  scroll->setWidget(message_);
  // Both transparent so the dialog's background shows behind the scrolling text.
  scroll->viewport()->setAutoFillBackground(false);
  message_->setAutoFillBackground(false);
}

void ConfirmDialog::showEvent(QShowEvent* event) {
  // The base class runs first so that the focus set below is the one that stays.
  QDialog::showEvent(event);
  // Enter presses the default button, wherever the window would put the focus.
  (cancel_->isDefault() ? cancel_ : ok_)->setFocus(Qt::OtherFocusReason);
}

// CR LF is replaced before a lone CR so that a pair becomes one newline, not two: "a\r\nb\rc"
// becomes "a\nb\nc".
QString MessageLines(const QString& message) {
  QString text = message;
  return text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"))
      .replace(QLatin1Char('\r'), QLatin1Char('\n'));
}

void ConfirmDialog::OnConfirmDialogCreated() {
  message_->setText(MessageLines(app().confirmText));
  // Only kind 1 shows 取消. For any other kind 确定 is the default whatever `enter` asks.
  const bool asks = app().confirmKind == 1;
  cancel_->setVisible(asks);
  (asks && enter_ == ConfirmDefault::Cancel ? cancel_ : ok_)->setDefault(true);
  placeUnits();
  wb::dialogs().beep();
}

void ConfirmDialog::OnConfirmDialogOkButtonClicked() {
  app().confirmResult = 1;
  done(QDialog::Accepted);
}

void ConfirmDialog::OnConfirmDialogCancelButtonClicked() {
  app().confirmResult = 0;
  done(QDialog::Rejected);
}

// The text and kind go through app() because the constructor reads them from there; they stay in
// app() after the dialog closes.
int ShowConfirmDialog(const QString& message, int withCancel, ConfirmDefault enter) {
  app().confirmText = message;
  app().confirmKind = withCancel;
  ConfirmDialog dialog(mainWindow(), enter);
  const int result = wb::dialogs().runModal(&dialog, dialog.objectName());
  // A dialog dismissed without a button (close command, Esc) never counts as OK,
  // whatever the previous dialog answered.
  app().confirmResult = (result == QDialog::Accepted) ? 1 : 0;
  return app().confirmResult;
}

// The separators and padding are fixed and do not follow the locale; a year below 1000 keeps fewer
// than four digits.
QString FormatDateTime(const QDateTime& value) {
  const QDate d = value.date();
  const QTime t = value.time();
  return QStringLiteral("%1-%2-%3 %4:%5:%6")
      .arg(d.year())
      .arg(d.month(), 2, 10, QLatin1Char('0'))
      .arg(d.day(), 2, 10, QLatin1Char('0'))
      .arg(t.hour(), 2, 10, QLatin1Char('0'))
      .arg(t.minute(), 2, 10, QLatin1Char('0'))
      .arg(t.second(), 2, 10, QLatin1Char('0'));
}
