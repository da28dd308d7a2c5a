#pragma once
// The user accounts of the logged-in department: names, levels, passwords and
// the eight rights. Only a system manager reaches this window.

#include <QDialog>
#include <QVariantMap>

#include <functional>
#include <vector>

#include "admin/settings_rows.h"
#include "platform/db/database.h"

class QCheckBox;
class QComboBox;
class QLineEdit;
class QPushButton;
class QTreeWidget;

class UserRightsWindow : public QDialog {
  Q_OBJECT
 public:
  explicit UserRightsWindow(QWidget* parent = nullptr);
  ~UserRightsWindow() override;

  QTreeWidget* userTree() const { return tree_; }  // 树型框2
  // The eight rights in the order XTGL, SXBL, XGBL, CYBL, HZTW, YZCF, YZWH, TJCX.
  QCheckBox* rightBox(int index) const { return rights_[index]; }
  QLineEdit* nameBox() const { return name_; }              // 编辑框3
  QComboBox* departmentBox() const { return department_; }  // 组合框2
  QComboBox* levelBox() const { return level_; }            // 组合框1
  QLineEdit* newPasswordBox() const { return new1_; }       // 编辑框1
  QLineEdit* confirmPasswordBox() const { return new2_; }   // 编辑框2
  QLineEdit* oldPasswordBox() const { return old_; }        // 编辑框4

  void ShowSelectedUser(int);
  void OnAddButtonClicked();
  void OnUserRightsWindowModifyButtonClicked();
  void OnUserRightsWindowDeleteButtonClicked();
  void OnUserRightsWindowExitButtonClicked();
  void OnUserRightsWindowCloseButtonClicked();

 private:
  void OnUserRightsWindowCreated();
  void OnUserRightsWindowWillBeDestroyed();
  void listUsers();
  QVariantList rightValues() const;
  // The columns of an account that the boxes show.
  static std::vector<SettingsColumn> accountColumns();
  static QVariantMap storedAccount(const wb::Query& q);
  QCheckBox* rightBoxOf(const QString& column) const;
  QVariant boxValue(const SettingsColumn& column) const;
  QString boxName(const SettingsColumn& column) const;
  // The account `id` as the boxes show it now beside what they were filled
  // with (or, for an account not shown, what is stored now).
  SettingsRow accountRow(const QVariant& id, const QString& label,
                         const QVariantMap& storedNow) const;
  // Changes or deletes the one account of `rows` while it is still one of
  // `department`'s, asking as `asked` does when someone else stored over it:
  // `before` checks what must hold for the write, `after` writes what goes
  // with it. Some account keeps 系统管理, or `refusal` says why not.
  SettingsOutcome storeAccount(QVector<SettingsRow>* rows, const QString& department,
                               const std::function<bool()>& before,
                               const std::function<bool()>& after, QString* refusal);
  // The question when someone else stored over the account in `rows` since
  // it was shown.
  std::function<bool(const QVector<SettingsConflict>&)> asked(
      const QVector<SettingsRow>& rows) const;
  // The department whose accounts the window keeps: the logged-in one, or the
  // one picked in 组合框2 when the login was made without an account or
  // without a department of 科室.
  QString windowDepartment() const;

  QTreeWidget* tree_ = nullptr;
  QCheckBox* rights_[8] = {};
  QLineEdit* name_ = nullptr;
  QComboBox* department_ = nullptr;
  QComboBox* level_ = nullptr;
  QLineEdit* new1_ = nullptr;
  QLineEdit* new2_ = nullptr;
  QLineEdit* old_ = nullptr;
  bool pickDepartment_ = false;
  // The account the boxes were last filled with: its key, stored values and
  // the boxes' values.
  QVariant shownId_;
  QVariantMap shown_, shownBoxes_;
  wb::Database db_;  // 外部数据库1
};
