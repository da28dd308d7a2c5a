#include "admin/user_rights_window.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalBlocker>
#include <QTreeWidget>

#include "admin/system_settings_window.h"
#include "admin/user_accounts.h"
#include "platform/text/text.h"
#include "platform/ui/tree_colours.h"
#include "records/replace_question_dialog.h"
#include "startup/app_state.h"
#include "startup/confirm_dialog.h"
#include "startup/database_access.h"
#include "startup/login_window.h"
#include "startup/main_window.h"

namespace {

const char* const kRightColumns[8] = {"XTGL", "SXBL", "XGBL", "CYBL",
                                      "HZTW", "YZCF", "YZWH", "TJCX"};

// An account deleted meanwhile is not made again: its password is gone.
const SettingsTable kAccounts{QStringLiteral("用户"), QStringLiteral("编号"), {}, false};

// Left column: the label before its box; right column: the label above it.
QRect boxPlace(QLabel* label, int left, int top) {
  if (left < 250) {
    label->setGeometry(left, top, 70, 22);
    return QRect(left + 70, top, 110, 22);
  }
  label->setGeometry(left, top, 120, 22);
  return QRect(left, top + 22, 120, 22);
}

QLineEdit* edit(QWidget* parent, const char* name, const char* caption, int left, int top,
                bool password) {
  auto* label = new QLabel(QString::fromUtf8(caption), parent);
  auto* box = new QLineEdit(parent);
  box->setObjectName(QString::fromUtf8(name));
  box->setGeometry(boxPlace(label, left, top));
  if (password) box->setEchoMode(QLineEdit::Password);
  return box;
}

QComboBox* combo(QWidget* parent, const char* name, const char* caption, int left, int top) {
  auto* label = new QLabel(QString::fromUtf8(caption), parent);
  auto* box = new QComboBox(parent);
  box->setObjectName(QString::fromUtf8(name));
  box->setGeometry(boxPlace(label, left, top));
  return box;
}

QPushButton* button(QWidget* parent, const char* name, const char* caption, int left, int top) {
  auto* b = new QPushButton(QString::fromUtf8(caption), parent);
  b->setObjectName(QString::fromUtf8(name));
  b->setGeometry(left, top, 70, 28);
  b->setAutoDefault(false);
  return b;
}

}  // namespace

UserRightsWindow::UserRightsWindow(QWidget* parent) : QDialog(parent) {
  setObjectName(QStringLiteral("UserRightsWindow"));
  setWindowTitle(QStringLiteral("系统用户权限设置"));
  setFixedSize(413, 367);
  auto* title = new QLabel(QStringLiteral("系统用户权限设置"), this);
  title->setObjectName(QStringLiteral("标题标签"));
  title->setGeometry(10, 6, 300, 24);
  auto* close = button(this, "关闭按钮", "×", 380, 4);
  close->setGeometry(380, 4, 26, 24);

  tree_ = new QTreeWidget(this);
  tree_->setObjectName(QStringLiteral("树型框2"));
  tree_->setGeometry(10, 36, 130, 280);
  tree_->setHeaderHidden(true);
  tree_->setRootIsDecorated(false);
  tree_->setFont(QFont(QStringLiteral("楷体_GB2312")));
  tree_->setContextMenuPolicy(Qt::CustomContextMenu);
  wb::installTreeColours(tree_);

  auto* rightsFrame = new QFrame(this);
  rightsFrame->setObjectName(QStringLiteral("外形框1"));
  rightsFrame->setFrameShape(QFrame::Box);
  rightsFrame->setGeometry(150, 36, 120, 200);
  // From the top, as the frame shows them; stored in column order.
  const std::pair<int, const char*> shown[8] = {
      {0, "系统管理员"},   {1, "书写他人病历"}, {2, "修订他人病历"}, {3, "查阅出院病历"},
      {7, "数据统计查询"}, {4, "绘制体温单"},   {6, "医嘱项目维护"}, {5, "医嘱处方权"}};
  for (int i = 0; i < 8; ++i) {
    const auto& [column, caption] = shown[i];
    auto* box = new QCheckBox(QString::fromUtf8(caption), rightsFrame);
    box->setObjectName(QString::fromUtf8(kRightColumns[column]) + QStringLiteral("框"));
    box->setGeometry(8, 6 + i * 24, 108, 22);
    rights_[column] = box;
  }

  name_ = edit(this, "编辑框3", "新用户：", 150, 244, false);
  department_ = combo(this, "组合框2", "科  室：", 150, 270);
  new1_ = edit(this, "编辑框1", "新密码：", 150, 296, true);
  level_ = combo(this, "组合框1", "级    别：", 280, 36);
  level_->addItems({QStringLiteral("医师"), QStringLiteral("护师")});
  old_ = edit(this, "编辑框4", "旧 密 码：", 280, 86, true);
  new2_ = edit(this, "编辑框2", "再次确认：", 280, 136, true);

  auto* add = button(this, "添加按钮", "添加", 10, 330);
  auto* modify = button(this, "修改按钮", "修改", 110, 330);
  auto* remove = button(this, "删除按钮", "删除", 210, 330);
  auto* exit = button(this, "退出按钮", "退出", 310, 330);

  connect(tree_, &QTreeWidget::currentItemChanged, this, [this] { ShowSelectedUser(1); });
  connect(tree_, &QTreeWidget::customContextMenuRequested, this, [this] { ShowSelectedUser(1); });
  connect(add, &QPushButton::clicked, this, &UserRightsWindow::OnAddButtonClicked);
  connect(modify, &QPushButton::clicked, this,
          &UserRightsWindow::OnUserRightsWindowModifyButtonClicked);
  connect(remove, &QPushButton::clicked, this,
          &UserRightsWindow::OnUserRightsWindowDeleteButtonClicked);
  connect(exit, &QPushButton::clicked, this,
          &UserRightsWindow::OnUserRightsWindowExitButtonClicked);
  connect(close, &QPushButton::clicked, this,
          &UserRightsWindow::OnUserRightsWindowCloseButtonClicked);
  OnUserRightsWindowCreated();
  connect(department_, &QComboBox::currentIndexChanged, this, [this] {
    if (!pickDepartment_ || !db_.open(app().mainDatabasePath())) return;
    listUsers();
    db_.close();
    rights_[0]->setChecked(tree_->topLevelItemCount() == 0);
  });
}

UserRightsWindow::~UserRightsWindow() { OnUserRightsWindowWillBeDestroyed(); }

QString UserRightsWindow::windowDepartment() const {
  if (!pickDepartment_) return app().currentDepartment;
  return department_->currentIndex() >= 0 ? department_->currentText() : QString("");
}

void UserRightsWindow::listUsers() {
  // Refilling the list is not a user's choice: no selection routine runs.
  const QSignalBlocker quiet(tree_);
  tree_->clear();
  wb::Query q = db_.query(
      QStringLiteral("select 编号, 用户 from 用户 where 科室=? order by 用户 COLLATE pinyin, 编号"),
      {windowDepartment()});
  while (q.next()) {
    auto* item = new QTreeWidgetItem(tree_, QStringList{q.text(QStringLiteral("用户"))});
    item->setSizeHint(0, QSize(0, 20));
    item->setData(0, Qt::UserRole, q.text(QStringLiteral("编号")));
  }
}

void UserRightsWindow::OnUserRightsWindowCreated() {
  const AppState& s = app();
  if (db_.open(s.mainDatabasePath())) {
    {
      const QSignalBlocker quiet(department_);
      department_->clear();
      // The login without an account (the first steps of a new ward) or
      // without a department of 科室 keeps accounts under a department the
      // manager picks from 科室: every department gets its first users there.
      pickDepartment_ =
          s.currentUserName.isEmpty() ||
          CheckAccountDepartment(db_, s.currentDepartment) == AccountDepartment::Missing;
      if (pickDepartment_) {
        // Read afresh each time: a department saved in the settings a moment
        // ago is offered.
        wb::Query q =
            db_.query(QStringLiteral("select 科室 from 科室 order by 科室 COLLATE pinyin, 编号"));
        while (q.next()) department_->addItem(q.text(1));
        // The login's department, when it is one of them, is where the list starts.
        department_->setCurrentIndex(department_->findText(s.currentDepartment));
      } else {
        department_->addItem(s.currentDepartment);
        department_->setCurrentIndex(0);
      }
    }
    listUsers();
    db_.close();
    // The first user of a department is proposed as its system manager.
    rights_[0]->setChecked(tree_->topLevelItemCount() == 0);
    level_->setCurrentIndex(-1);
    new1_->clear();
    new2_->clear();
    name_->clear();
    old_->clear();
  } else {
    ShowConfirmDialog(QStringLiteral("服务器登录失败\r请确认服务器连接真确或服务器开启。"), 0);
  }
  wb::setCustomDrawTree(tree_);
}

void UserRightsWindow::OnUserRightsWindowWillBeDestroyed() {
  if (!globalsInitialised()) return;
  MainWindow* w = mainWindow();
  SystemSettingsWindow* settings = loadedSystemSettingsWindow();
  if (w && settings && settings->isVisible()) wb::setCustomDrawTree(settings->itemTree());
  else wb::setCustomDrawTree(w ? w->patientTree() : nullptr);
}

void UserRightsWindow::ShowSelectedUser(int) {
  new2_->clear();
  new1_->clear();
  QTreeWidgetItem* current = tree_->currentItem();
  // Nothing chosen yet: there is no user to show.
  if (!current || !OpenMainDatabaseOrSay(db_)) return;
  {
    wb::Query q = db_.query(QStringLiteral("select * from 用户 where 编号=? and 科室=?"),
                            {current->data(0, Qt::UserRole), windowDepartment()});
    if (q.next()) {
      for (int i = 0; i < 8; ++i)
        rights_[i]->setChecked(q.boolean(QString::fromUtf8(kRightColumns[i])));
      const int level = level_->findText(q.text(QStringLiteral("级别")));
      if (level >= 0) level_->setCurrentIndex(level);
      const QSignalBlocker quiet(department_);
      department_->setCurrentText(q.text(QStringLiteral("科室")));
      name_->setText(current->text(0));
      // What a change or a deletion of this account is compared with.
      shownId_ = current->data(0, Qt::UserRole);
      shown_ = storedAccount(q);
      shownBoxes_.clear();
      for (const SettingsColumn& c : accountColumns()) shownBoxes_.insert(c.column, boxValue(c));
    }
  }
  db_.close();
}

std::vector<SettingsColumn> UserRightsWindow::accountColumns() {
  std::vector<SettingsColumn> columns{{0, QStringLiteral("用户"), SettingsColumn::Name},
                                      {0, QStringLiteral("级别"), SettingsColumn::Text},
                                      {0, QStringLiteral("科室"), SettingsColumn::Text}};
  for (const char* right : kRightColumns)
    columns.push_back({0, QString::fromUtf8(right), SettingsColumn::Check});
  return columns;
}

QCheckBox* UserRightsWindow::rightBoxOf(const QString& column) const {
  for (int i = 0; i < 8; ++i)
    if (column == QLatin1String(kRightColumns[i])) return rights_[i];
  return nullptr;
}

QVariantMap UserRightsWindow::storedAccount(const wb::Query& q) {
  QVariantMap stored;
  for (const SettingsColumn& c : accountColumns()) stored.insert(c.column, q.value(c.column));
  return stored;
}

QVariant UserRightsWindow::boxValue(const SettingsColumn& c) const {
  if (c.kind == SettingsColumn::Check) return rightBoxOf(c.column)->isChecked();
  if (c.column == QStringLiteral("用户")) return name_->text();
  if (c.column == QStringLiteral("级别")) return level_->currentText();
  return department_->currentText();
}

QString UserRightsWindow::boxName(const SettingsColumn& c) const {
  if (c.kind == SettingsColumn::Check) return rightBoxOf(c.column)->text();
  return c.column == QStringLiteral("用户") ? QStringLiteral("用户名") : c.column;
}

SettingsRow UserRightsWindow::accountRow(const QVariant& id, const QString& label,
                                         const QVariantMap& storedNow) const {
  SettingsRow row;
  row.key = id;
  row.label = label;
  const bool sameAccount = shownId_.isValid() && shownId_ == id;
  // Compared with what the boxes were filled with; an account not shown (the
  // read failed) with what is stored now.
  row.shown = sameAccount ? shown_ : storedNow;
  for (const SettingsColumn& c : accountColumns()) {
    const QVariant now = boxValue(c);
    row.mine.insert(c.column, sameAccount && now == shownBoxes_.value(c.column)
                                  ? row.shown.value(c.column)
                                  : c.stored(now));
  }
  return row;
}

SettingsOutcome UserRightsWindow::storeAccount(QVector<SettingsRow>* rows,
                                               const QString& department,
                                               const std::function<bool()>& before,
                                               const std::function<bool()>& after,
                                               QString* refusal) {
  const QVariant id = rows->first().key;
  const bool deleting = rows->first().deleted;
  return StoreSettingsRows(
      rows,
      [&](QVector<SettingsConflict>* conflicts) {
        return db_.transaction([&] {
          if (db_.scalar(QStringLiteral("select count(*) from 用户 where 编号=? and 科室=?"),
                         {id, department})
                      .toInt() != 1 ||
              (before && !before()) || !WriteSettingsRows(db_, kAccounts, *rows, conflicts) ||
              (after && !after()))
            return false;
          if (CountManagers(db_) == 0) *refusal = NoManagerLeftText(deleting);
          return refusal->isEmpty();
        });
      },
      asked(*rows));
}

std::function<bool(const QVector<SettingsConflict>&)> UserRightsWindow::asked(
    const QVector<SettingsRow>& rows) const {
  return [this, &rows](const QVector<SettingsConflict>& conflicts) {
    return AskReplaceStoredValues(
        ChangedByOthersLine(QStringLiteral("用户【") + rows.first().label + QStringLiteral("】")),
        StoredBy::unknown(QStringLiteral("用户帐户的修改不记入操作日志，不知是谁、何时保存的。")),
        SettingsConflictValues(rows, conflicts, accountColumns(),
                               [this](const SettingsColumn& c) { return boxName(c); }));
  };
}

QVariantList UserRightsWindow::rightValues() const {
  QVariantList v;
  for (QCheckBox* box : rights_) v << (box->isChecked() ? 1 : 0);
  return v;
}

void UserRightsWindow::OnAddButtonClicked() {
  const AppState& s = app();
  if (!s.rightSystemAdmin) return;
  if (!db_.open(s.mainDatabasePath())) {
    ShowConfirmDialog(QStringLiteral("服务器连接失败！"), 0);
    return;
  }
  const QString department = department_->currentText();
  switch (CheckAccountDepartment(db_, department)) {
    case AccountDepartment::Exists:
      break;
    case AccountDepartment::Missing:
      ShowConfirmDialog(AccountNeedsDepartmentText(), 0);
      db_.close();
      return;
    case AccountDepartment::Unreadable:
      ShowConfirmDialog(DatabaseNotReadText(), 0);
      db_.close();
      return;
  }
  // The name is stored trimmed, so it is also checked trimmed; what was typed
  // stays for the correction.
  const QString name = wb::trimName(name_->text());
  QString refusal = NameRefusal(QStringLiteral("用户名"), name_->text());
  if (refusal.isEmpty()) refusal = AccountRefusal(db_, department, name);
  if (!refusal.isEmpty()) {
    ShowConfirmDialog(refusal, 0);
    db_.close();
    return;
  }
  if (new2_->text() != new1_->text()) {
    ShowConfirmDialog(QStringLiteral("你两次输入的密码不一致，请重新输入。"), 0);
    new2_->clear();
    new1_->clear();
    db_.close();
    return;
  }
  QVariantList values{PasswordDigestSlice(new1_->text()), name, wb::trimName(level_->currentText()),
                      department};
  values << rightValues();
  qint64 added = 0;
  // The department and the name are checked again inside the write: another
  // computer may have removed the one or taken the other meanwhile.
  if (db_.transaction([&] {
        if (CheckAccountDepartment(db_, department) != AccountDepartment::Exists ||
            !AccountRefusal(db_, department, name).isEmpty() ||
            !db_.exec(QStringLiteral("INSERT INTO 用户 (密码,用户,级别,科室,XTGL,SXBL,XGBL,CYBL,"
                                     "HZTW,YZCF,YZWH,TJCX) values (?,?,?,?,?,?,?,?,?,?,?,?)"),
                      values))
          return false;
        added = db_.scalar(QStringLiteral("select last_insert_rowid()")).toLongLong();
        // The first account of a ward must be able to reach the settings.
        if (CountManagers(db_) == 0) refusal = NoManagerLeftText(false);
        return refusal.isEmpty();
      })) {
    ShowConfirmDialog(QStringLiteral("新添加用户成功。"), 0);
    listUsers();
    db_.close();
    // The list is in name order: the new user is chosen wherever it stands.
    for (int i = 0; i < tree_->topLevelItemCount(); ++i) {
      if (tree_->topLevelItem(i)->data(0, Qt::UserRole).toLongLong() != added) continue;
      const QSignalBlocker quiet(tree_);
      tree_->setCurrentItem(tree_->topLevelItem(i));
    }
    ShowSelectedUser(1);
  } else {
    ShowConfirmDialog(refusal.isEmpty() ? QStringLiteral("新添加用户失败。") : refusal, 0);
    db_.close();
  }
}

void UserRightsWindow::OnUserRightsWindowModifyButtonClicked() {
  const AppState& s = app();
  if (!s.rightSystemAdmin) return;
  QTreeWidgetItem* current = tree_->currentItem();
  if (!current || level_->currentIndex() < 0 || department_->currentIndex() < 0) {
    ShowConfirmDialog(QStringLiteral("用户信息输入不全！"), 0);
    return;
  }
  // A typed name that cannot be stored is named, and stays for the correction.
  if (const QString refusal = NameRefusal(QStringLiteral("用户名"), name_->text());
      !refusal.isEmpty()) {
    ShowConfirmDialog(refusal, 0);
    return;
  }
  // A database that does not open is no fault of what was typed.
  if (!OpenMainDatabaseOrSay(db_)) return;
  const QVariant id = current->data(0, Qt::UserRole);
  const QString department = windowDepartment();
  QString storedName, storedPassword;
  QVariantMap storedNow;
  bool found = false;
  {
    wb::Query q =
        db_.query(QStringLiteral("select * from 用户 where 编号=? and 科室=?"), {id, department});
    if (q.next()) {
      found = true;
      storedName = q.text(QStringLiteral("用户"));
      storedPassword = q.text(QStringLiteral("密码"));
      storedNow = storedAccount(q);
    }
  }
  // Stored trimmed, as an addition stores it.
  const QString name = wb::trimName(name_->text());
  const QString chosenDepartment = department_->currentText();
  // The own account needs the old password: whether it is chosen in the list
  // or its name is typed into the name box.
  const bool ownAccount = name == s.currentUserName || (found && storedName == s.currentUserName);
  if ((ownAccount || chosenDepartment == department) &&
      CheckAccountDepartment(db_, chosenDepartment) == AccountDepartment::Missing) {
    ShowConfirmDialog(AccountDepartmentUnknownText(name, chosenDepartment), 0);
    db_.close();
    return;
  }
  // A new name (or department) is checked as an addition is; an unchanged one
  // is not checked.
  const auto nameRefusal = [&] {
    return AccountRenamed(db_, id, chosenDepartment, name)
               ? AccountRefusal(db_, chosenDepartment, name, id)
               : QString();
  };
  const auto refused = [&] {
    if (!found) return false;
    const QString refusal = nameRefusal();
    if (refusal.isEmpty()) return false;
    ShowConfirmDialog(refusal, 0);
    return true;
  };
  // Only what was changed in the boxes is written, and nothing over what
  // someone else stored since the account was shown without a question. The
  // one rule of every stored account is checked again inside the write; the
  // row is written only while it is still one of this department's.
  QVector<SettingsRow> rows{accountRow(id, storedName, storedNow)};
  const auto write = [&](const QString& password) {
    QString refusal;
    bool passwordChanged = false;
    const SettingsOutcome outcome =
        !found
            ? SettingsOutcome::Failed
            : storeAccount(
                  &rows, department,
                  [&] {
                    return CheckAccountDepartment(db_, chosenDepartment) ==
                               AccountDepartment::Exists &&
                           nameRefusal().isEmpty();
                  },
                  [&] {
                    // A new password replaces only the one the old password was checked
                    // against.
                    if (password.isNull()) return true;
                    int changed = 0;
                    if (!db_.exec(QStringLiteral("UPDATE 用户 SET 密码=? WHERE 编号=? and 密码=?"),
                                  {password, id, storedPassword}, &changed))
                      return false;
                    passwordChanged = changed != 1;
                    return !passwordChanged;
                  },
                  &refusal);
    if (outcome == SettingsOutcome::Stayed) return;
    if (outcome == SettingsOutcome::Stored) {
      current->setText(0, name);
      // What is stored now is what a next change is compared with.
      shownId_ = id;
      shown_ = rows.first().mine;
      for (const SettingsColumn& c : accountColumns()) shownBoxes_.insert(c.column, boxValue(c));
    }
    if (!refusal.isEmpty()) ShowConfirmDialog(refusal, 0);
    else if (passwordChanged) ShowConfirmDialog(QStringLiteral("你输入的密码错误。"), 0);
    else
      ShowConfirmDialog(outcome == SettingsOutcome::Stored ? QStringLiteral("修改成功。")
                                                           : QStringLiteral("修改失败。"),
                        0);
  };
  if (!ownAccount && chosenDepartment == department) {
    if (!refused()) write(QString());
  } else if (ownAccount) {
    if (new2_->text() != new1_->text()) {
      ShowConfirmDialog(QStringLiteral("你两次输入的密码不一致，请重新输入。"), 0);
      new2_->clear();
      new1_->clear();
    } else if (found && storedPassword == PasswordDigestSlice(old_->text())) {
      // Both new-password boxes left empty: the password stays as it is.
      if (!refused())
        write(wb::trimBlanks(new1_->text()).isEmpty() ? QString()
                                                      : PasswordDigestSlice(new1_->text()));
    } else {
      ShowConfirmDialog(QStringLiteral("你输入的密码错误。"), 0);
    }
  }
  db_.close();
}

void UserRightsWindow::OnUserRightsWindowDeleteButtonClicked() {
  const AppState& s = app();
  if (!s.rightSystemAdmin) return;
  QTreeWidgetItem* current = tree_->currentItem();
  // No user chosen: nothing to delete.
  if (current && OpenMainDatabaseOrSay(db_)) {
    const QVariant id = current->data(0, Qt::UserRole);
    const QString department = windowDepartment();
    QVariantMap storedNow;
    {
      wb::Query q =
          db_.query(QStringLiteral("select * from 用户 where 编号=? and 科室=?"), {id, department});
      if (q.next()) storedNow = storedAccount(q);
    }
    // The account is deleted as it was shown: one that someone else changed
    // since is deleted only after a question.
    QVector<SettingsRow> rows{accountRow(id, current->text(0), storedNow)};
    rows.first().deleted = true;
    QString refusal;
    const SettingsOutcome outcome = storedNow.isEmpty()
                                        ? SettingsOutcome::Failed
                                        : storeAccount(&rows, department, {}, {}, &refusal);
    if (outcome == SettingsOutcome::Stored) {
      ShowConfirmDialog(QStringLiteral("删除用户") + current->text(0) + QStringLiteral("成功。"),
                        0);
      const QSignalBlocker quiet(tree_);
      delete current;
      shownId_ = QVariant();
    } else if (outcome == SettingsOutcome::Failed) {
      ShowConfirmDialog(refusal.isEmpty() ? QStringLiteral("删除失败!") : refusal, 0);
    }
    db_.close();
  }
  name_->clear();
  level_->setCurrentIndex(-1);
}

void UserRightsWindow::OnUserRightsWindowExitButtonClicked() { reject(); }

void UserRightsWindow::OnUserRightsWindowCloseButtonClicked() { reject(); }
