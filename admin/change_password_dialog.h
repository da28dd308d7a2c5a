#pragma once
// A user's own password: the old one, the new one twice.

#include <QDialog>

#include "platform/db/database.h"

class QLabel;
class QLineEdit;
class QPushButton;

class ChangePasswordDialog : public QDialog {
  Q_OBJECT
 public:
  explicit ChangePasswordDialog(QWidget* parent = nullptr);

  QLineEdit* oldPasswordBox() const { return old_; }       // 编辑框4
  QLineEdit* newPasswordBox() const { return new1_; }      // 编辑框1
  QLineEdit* confirmPasswordBox() const { return new2_; }  // 编辑框2
  QLabel* userLabel() const { return user_; }              // 用户标签
  QPushButton* okButton() const { return ok_; }
  QPushButton* cancelButton() const { return cancel_; }
  // 编号 of the user's own row; empty when none was found.
  QString userId() const { return id_; }

  void OnChangePasswordDialogOkButtonClicked();
  void OnChangePasswordDialogCancelButtonClicked();

 private:
  void OnChangePasswordDialogCreated();

  QLabel* user_ = nullptr;
  QLineEdit* old_ = nullptr;
  QLineEdit* new1_ = nullptr;
  QLineEdit* new2_ = nullptr;
  QPushButton* ok_ = nullptr;
  QPushButton* cancel_ = nullptr;
  QString id_;       // 编号框
  wb::Database db_;  // 外部数据库1
};
