#pragma once
// Storing a new assistant template from the template document window: a
// group and entry name for disease templates, sample records and record
// modules, a name for a new (empty) surgery template.

#include <QDialog>

#include "platform/db/database.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QRadioButton;
class QToolButton;

// 新增模板 of the template window and its 新增按钮, and 新增模板 of the
// template list's popup: true when a new template was stored.
bool NewAssistantTemplate();

class NewTemplateDialog : public QDialog {
  Q_OBJECT
 public:
  explicit NewTemplateDialog(QWidget* parent = nullptr);
  QRadioButton* underChosenGroup() const { return radio1_; }  // 单选框1
  QRadioButton* newGroup() const { return radio2_; }          // 单选框2
  QLineEdit* groupName() const { return group_; }             // 编辑框1
  QComboBox* entryName() const { return entry_; }             // 组合框2
  QCheckBox* privateBox() const { return private_; }          // 选择框1
  QToolButton* okButton() const { return ok_; }
  QToolButton* cancelButton() const { return cancel_; }
  bool OpenTemplateDialogDatabase(bool useMainDatabase);

  void OnRadioButton1Clicked();
  void OnRadioButton2Clicked();
  void OnNewTemplateDialogOkButtonClicked();
  void OnNewTemplateDialogCancelButtonClicked();

 private:
  void OnNewTemplateDialogCreated();
  QRadioButton* radio1_ = nullptr;
  QRadioButton* radio2_ = nullptr;
  QLineEdit* group_ = nullptr;
  QComboBox* entry_ = nullptr;
  QCheckBox* private_ = nullptr;
  QToolButton* ok_ = nullptr;
  QToolButton* cancel_ = nullptr;
  wb::Database db_;  // 外部数据库1
};

class SurgeryTemplateTitleDialog : public QDialog {
  Q_OBJECT
 public:
  explicit SurgeryTemplateTitleDialog(QWidget* parent = nullptr);
  QLabel* prompt() const { return prompt_; }          // 标题标签
  QLineEdit* titleEdit() const { return title_; }     // 标题编辑框
  QCheckBox* privateBox() const { return private_; }  // 选择框1
  QToolButton* okButton() const { return ok_; }
  QToolButton* cancelButton() const { return cancel_; }

  void OnSurgeryTemplateTitleDialogOkButtonClicked();
  void OnSurgeryTemplateTitleDialogCancelButtonClicked();

 private:
  void OnSurgeryTemplateTitleDialogCreated();
  QLabel* prompt_ = nullptr;
  QLineEdit* title_ = nullptr;
  QCheckBox* private_ = nullptr;
  QToolButton* ok_ = nullptr;
  QToolButton* cancel_ = nullptr;
  wb::Database db_;  // 外部数据库1
};
