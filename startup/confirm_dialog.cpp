#include "startup/confirm_dialog.h"

#include <QFrame>
#include <QLabel>
#include <QPushButton>

#include "platform/db/database.h"
#include "platform/ui/dialogs.h"
#include "startup/app_state.h"
#include "startup/main_window.h"

ConfirmDialog::ConfirmDialog(QWidget* parent) : QDialog(parent) {
  setObjectName(QStringLiteral("ConfirmDialog"));
  setFixedSize(345, 166);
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
  message_->setGeometry(24, 48, 248, 96);
  message_->setWordWrap(true);
  message_->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  message_->setTextFormat(Qt::PlainText);

  cancel_ = new QPushButton(QStringLiteral("取消"), this);
  cancel_->setObjectName(QStringLiteral("取消按钮"));
  cancel_->setGeometry(280, 8, 48, 64);
  ok_ = new QPushButton(QStringLiteral("确定"), this);
  ok_->setObjectName(QStringLiteral("确定按钮"));
  ok_->setGeometry(280, 80, 48, 64);
  ok_->setDefault(true);

  connect(ok_, &QPushButton::clicked, this, &ConfirmDialog::OnConfirmDialogOkButtonClicked);
  connect(cancel_, &QPushButton::clicked, this, &ConfirmDialog::OnConfirmDialogCancelButtonClicked);
  OnConfirmDialogCreated();
}

QString MessageLines(const QString& message) {
  QString text = message;
  return text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"))
      .replace(QLatin1Char('\r'), QLatin1Char('\n'));
}

void ConfirmDialog::OnConfirmDialogCreated() {
  message_->setText(MessageLines(app().confirmText));
  cancel_->setVisible(app().confirmKind == 1);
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

int ShowConfirmDialog(const QString& message, int withCancel) {
  app().confirmText = message;
  app().confirmKind = withCancel;
  ConfirmDialog dialog(mainWindow());
  const int result = wb::dialogs().runModal(&dialog, dialog.objectName());
  // A dialog dismissed without a button (close command, Esc) never counts as OK,
  // whatever the previous dialog answered.
  app().confirmResult = (result == QDialog::Accepted) ? 1 : 0;
  return app().confirmResult;
}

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

namespace {
// Log columns are text: an absent value is written as an empty text, not NULL.
QString t(const QString& s) { return s.isNull() ? QString(QLatin1String("")) : s; }
}  // namespace

bool WritePatientLogEntry(wb::Database& db, const QString& inpatientNo, const QString& patientName,
                          const QString& kind, const QString& description,
                          const QString& department) {
  return db.exec(QStringLiteral("INSERT INTO 操作日志 (CZSJ,ZYH,ZYID,HZXM,CZSX,CZRY,CZNR,BZ) "
                                "values (?,?,?,?,?,?,?,?)"),
                 {FormatDateTime(wb::clock::now()), t(inpatientNo), t(inpatientNo), t(patientName),
                  t(kind), t(app().currentUserName), t(description), t(department)});
}

bool WriteTemplateLogEntry(wb::Database& db, const QString& templateText, const QString& kind,
                           const QString& description) {
  return db.exec(
      QStringLiteral("INSERT INTO 操作日志 (CZSJ,HZXM,CZSX,CZRY,CZNR,BZ) values (?,?,?,?,?,?)"),
      {FormatDateTime(wb::clock::now()), t(templateText), t(kind), t(app().currentUserName),
       t(description), t(app().currentDepartment)});
}

bool WriteSettingsLogEntry(wb::Database& db, const QString& kind, const QString& description) {
  return db.exec(QStringLiteral("INSERT INTO 操作日志 (CZSJ,CZSX,CZRY,CZNR,BZ) values (?,?,?,?,?)"),
                 {FormatDateTime(wb::clock::now()), t(kind), t(app().currentUserName),
                  t(description), t(app().currentDepartment)});
}
