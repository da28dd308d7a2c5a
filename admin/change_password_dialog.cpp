#include "admin/change_password_dialog.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include "startup/app_state.h"
#include "startup/confirm_dialog.h"
#include "startup/login_window.h"

namespace {
QLineEdit* passwordBox(QWidget* parent, const char* name, const char* caption, int top) {
  auto* label = new QLabel(QString::fromUtf8(caption), parent);
  label->setGeometry(30, top, 80, 22);
  auto* box = new QLineEdit(parent);
  box->setObjectName(QString::fromUtf8(name));
  box->setGeometry(110, top, 150, 22);
  // Typed passwords are never shown.
  box->setEchoMode(QLineEdit::Password);
  return box;
}
}  // namespace

ChangePasswordDialog::ChangePasswordDialog(QWidget* parent) : QDialog(parent) {
  setObjectName(QStringLiteral("ChangePasswordDialog"));
  setWindowTitle(QStringLiteral("用户密码"));
  setFixedSize(300, 212);
  auto* heading = new QLabel(QStringLiteral("青禾电子病历书写系统"), this);
  heading->setObjectName(QStringLiteral("透明标签1"));
  heading->setGeometry(20, 10, 260, 24);
  QFont f(QStringLiteral("楷体_GB2312"));
  f.setPixelSize(18);
  heading->setFont(f);
  auto* who = new QLabel(QStringLiteral("当前用户"), this);
  who->setObjectName(QStringLiteral("透明标签8"));
  who->setGeometry(30, 44, 80, 22);
  user_ = new QLabel(this);
  user_->setObjectName(QStringLiteral("用户标签"));
  user_->setTextFormat(Qt::PlainText);
  user_->setGeometry(110, 44, 150, 22);
  old_ = passwordBox(this, "编辑框4", "旧 密 码：", 74);
  new1_ = passwordBox(this, "编辑框1", "新 密 码：", 104);
  new2_ = passwordBox(this, "编辑框2", "再次确认：", 134);
  ok_ = new QPushButton(QStringLiteral("确定"), this);
  ok_->setObjectName(QStringLiteral("确定按钮"));
  ok_->setGeometry(60, 172, 80, 28);
  ok_->setAutoDefault(false);
  cancel_ = new QPushButton(QStringLiteral("取消"), this);
  cancel_->setObjectName(QStringLiteral("取消按钮"));
  cancel_->setGeometry(160, 172, 80, 28);
  cancel_->setAutoDefault(false);
  connect(ok_, &QPushButton::clicked, this,
          &ChangePasswordDialog::OnChangePasswordDialogOkButtonClicked);
  connect(cancel_, &QPushButton::clicked, this,
          &ChangePasswordDialog::OnChangePasswordDialogCancelButtonClicked);
  OnChangePasswordDialogCreated();
}

void ChangePasswordDialog::OnChangePasswordDialogCreated() {
  const AppState& s = app();
  if (db_.open(s.mainDatabasePath())) {
    {
      wb::Query q = db_.query(
          QStringLiteral("select 编号, 用户 from 用户 where 科室=? and 用户=? order by 编号"),
          {s.currentDepartment, s.currentUserName});
      // No row (a first-run login, a user deleted meanwhile): nothing to change.
      if (q.next()) {
        user_->setText(q.text(QStringLiteral("用户")));
        id_ = q.text(QStringLiteral("编号"));
      }
    }
    db_.close();
  }
  new1_->clear();
  new2_->clear();
  old_->clear();
}

void ChangePasswordDialog::OnChangePasswordDialogOkButtonClicked() {
  const AppState& s = app();
  if (id_.isEmpty() || !db_.open(s.mainDatabasePath())) return;
  if (new2_->text() != new1_->text()) {
    ShowConfirmDialog(QStringLiteral("你两次输入的密码不一致，请重新输入。"), 0);
    new2_->clear();
    new1_->clear();
  } else {
    [&] {
      // Only the logged-in user's own row, whatever the number says.
      wb::Query q =
          db_.query(QStringLiteral("select 密码 from 用户 where 编号=? and 科室=? and 用户=?"),
                    {id_, s.currentDepartment, s.currentUserName});
      if (q.next()) {
        if (q.text(QStringLiteral("密码")) == PasswordDigestSlice(old_->text())) {
          int changed = 0;
          if (db_.exec(QStringLiteral("UPDATE 用户 SET 密码=? WHERE 编号=?"),
                       {PasswordDigestSlice(new1_->text()), id_}, &changed) &&
              changed == 1)
            ShowConfirmDialog(QStringLiteral("密码修改成功。"), 0);
        } else {
          ShowConfirmDialog(QStringLiteral("你输入的密码错误，请重新输入。"), 0);
        }
      }
    }();
  }
  db_.close();
}

void ChangePasswordDialog::OnChangePasswordDialogCancelButtonClicked() { reject(); }
