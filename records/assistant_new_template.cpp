#include "records/assistant_new_template.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QSignalBlocker>
#include <QToolButton>
#include <QTreeWidget>

#include "platform/document/document_editor.h"
#include "platform/text/text.h"
#include "platform/ui/dialogs.h"
#include "records/assistant_templates.h"
#include "records/template_document_window.h"
#include "startup/app_state.h"
#include "startup/confirm_dialog.h"
#include "startup/main_window.h"

namespace {

template <class T>
T* addUnit(QWidget* parent, const char* name, const QRect& r, const QString& text = QString()) {
  auto* u = new T(parent);
  u->setObjectName(QString::fromUtf8(name));
  u->setGeometry(r);
  if constexpr (!std::is_same_v<T, QComboBox> && !std::is_same_v<T, QFrame>) {
    if (!text.isEmpty()) u->setText(text);
  }
  return u;
}

// The group that a new entry joins when it is filed under the chosen item.
QTreeWidgetItem* chosenGroup() {
  QTreeWidgetItem* item = assistantTree()->currentItem();
  if (!item) return nullptr;
  return assistantItemLevel(item) == 1 ? item : item->parent();
}

// Inserts one row and reads its 编号 back inside the same transaction, so the
// number is the new row's own even with other writers about.
qint64 insertAndKey(wb::Database& db, const QString& table, const QString& sql,
                    const QVariantList& values) {
  qint64 key = 0;
  const bool ok = db.transaction([&] {
    if (!db.exec(sql, values)) return false;
    key = db.scalar(QStringLiteral("select max(编号) from %1").arg(table)).toLongLong();
    return key > 0;
  });
  return ok ? key : 0;
}

void selectQuietly(QTreeWidgetItem* item) {
  QTreeWidget* tree = assistantTree();
  const QSignalBlocker block(tree);
  tree->setCurrentItem(item);
}

}  // namespace

bool NewAssistantTemplate() {
  TemplateDocumentWindow* window = templateDocumentWindow();
  if (!window || !mainWindow()) return false;
  const int tab = currentAssistantTab();
  if (tab == 0 || tab == 1 || tab == 3) {
    NewTemplateDialog dialog(window);
    wb::dialogs().runModal(&dialog, dialog.objectName());
    return dialog.result() == QDialog::Accepted;
  }
  if (tab == 4) {
    SurgeryTemplateTitleDialog dialog(mainWindow());
    wb::dialogs().runModal(&dialog, dialog.objectName());
    return dialog.result() == QDialog::Accepted;
  }
  return false;
}

// ---- NewTemplateDialog -----------------------------------------------------------

NewTemplateDialog::NewTemplateDialog(QWidget* parent) : QDialog(parent) {
  setObjectName(QStringLiteral("NewTemplateDialog"));
  setWindowTitle(QStringLiteral("新加模板信息输入"));
  setFixedSize(345, 215);
  addUnit<QLabel>(this, "透明标签2", QRect(16, 12, 200, 24), QStringLiteral("新加模板信息输入"));
  addUnit<QFrame>(this, "外形框1", QRect(24, 35, 184, 1))->setFrameShape(QFrame::HLine);
  radio1_ = addUnit<QRadioButton>(this, "单选框1", QRect(16, 58, 312, 22),
                                  QStringLiteral("加入到列表选中的标题下"));
  radio2_ = addUnit<QRadioButton>(this, "单选框2", QRect(16, 88, 88, 22), QStringLiteral("新标题"));
  group_ = addUnit<QLineEdit>(this, "编辑框1", QRect(112, 84, 216, 24));
  addUnit<QLabel>(this, "透明标签5", QRect(16, 112, 88, 24), QStringLiteral("模块名称"));
  entry_ = addUnit<QComboBox>(this, "组合框2", QRect(112, 112, 216, 24));
  entry_->setEditable(true);
  private_ =
      addUnit<QCheckBox>(this, "选择框1", QRect(40, 160, 128, 24), QStringLiteral("加密模板"));
  ok_ = addUnit<QToolButton>(this, "确定按钮", QRect(280, 136, 48, 64), QStringLiteral("确定"));
  cancel_ = addUnit<QToolButton>(this, "取消按钮", QRect(208, 136, 48, 64), QStringLiteral("取消"));
  connect(radio1_, &QRadioButton::clicked, this, &NewTemplateDialog::OnRadioButton1Clicked);
  connect(radio2_, &QRadioButton::clicked, this, &NewTemplateDialog::OnRadioButton2Clicked);
  connect(ok_, &QToolButton::clicked, this, &NewTemplateDialog::OnNewTemplateDialogOkButtonClicked);
  connect(cancel_, &QToolButton::clicked, this,
          &NewTemplateDialog::OnNewTemplateDialogCancelButtonClicked);
  OnNewTemplateDialogCreated();
}

bool NewTemplateDialog::OpenTemplateDialogDatabase(bool useMainDatabase) {
  return db_.open(useMainDatabase ? app().mainDatabasePath() : app().formatDatabasePath());
}

void NewTemplateDialog::OnNewTemplateDialogCreated() {
  entry_->clear();
  const int tab = currentAssistantTab();
  if (OpenTemplateDialogDatabase(false)) {
    if (tab == 0 || tab == 1) {
      const QString table = app().paperField == QStringLiteral("A4数据")
                                ? QStringLiteral("A格式模板")
                                : QStringLiteral("B格式模板");
      wb::Query q =
          db_.query(QStringLiteral("select 病历标题 from %1 group by 病历标题 order by avg(顺序)")
                        .arg(table));
      while (q.next()) entry_->addItem(q.text(1));
    }
    db_.close();
  }
  // A filled combo box must not pick its first title by itself.
  entry_->setCurrentIndex(-1);
  entry_->setEditText(QString());
  if (QTreeWidgetItem* group = chosenGroup()) {
    group_->setText(group->text(0));
    radio1_->setChecked(true);
  } else {
    radio2_->setChecked(true);
    group_->clear();
  }
}

void NewTemplateDialog::OnRadioButton1Clicked() {
  QTreeWidgetItem* group = chosenGroup();
  if (group && radio1_->isChecked()) group_->setText(group->text(0));
  else ShowConfirmDialog(QStringLiteral("请正确选择列表模板名称！"), 0);
}

void NewTemplateDialog::OnRadioButton2Clicked() {
  if (radio2_->isChecked()) group_->clear();
}

void NewTemplateDialog::OnNewTemplateDialogOkButtonClicked() {
  TemplateDocumentWindow* window = templateDocumentWindow();
  QTreeWidgetItem* chosen = chosenGroup();
  // Filed under the chosen group, the entry takes that group's name; without a
  // chosen group it would be stored where no list shows it.
  if (radio1_->isChecked() && !chosen) {
    ShowConfirmDialog(QStringLiteral("请正确选择列表模板名称！"), 0);
    return;
  }
  if (!radio1_->isChecked() && !radio2_->isChecked()) return;
  const QString group = radio1_->isChecked() ? chosen->text(0) : group_->text();
  const QString entry = entry_->currentText();
  const QString privacy = private_->isChecked() ? QStringLiteral("是") : QStringLiteral("否");
  const int tab = currentAssistantTab();
  if (!window || group.isEmpty() || entry.isEmpty() || !OpenTemplateDialogDatabase(true)) return;
  const AppState& s = app();
  qint64 key = 0;
  QVariant content;
  if (tab == 0 || tab == 1) {
    const QString table = assistantTable(tab);
    content = window->editor()->GetDocumentBytes();
    key = insertAndKey(
        db_, table,
        QStringLiteral("INSERT INTO %1 (名称1,名称2,加密,所有者,内容) values (?,?,?,?,?)")
            .arg(table),
        {group, entry, privacy, s.currentUserName, content});
  } else if (tab == 3) {
    content = window->editor()->GetSheetText();
    key = insertAndKey(
        db_, QStringLiteral("SXZS"),
        QStringLiteral(
            "INSERT INTO SXZS (模块主表,模块名称,加密,所属,内容,属性) values (?,?,?,?,?,?)"),
        {group, entry, privacy, s.currentUserName, content, s.currentDepartment});
  }
  db_.close();
  if (key <= 0) {
    // Nothing was stored: no list item may pretend otherwise.
    ShowConfirmDialog(QStringLiteral("模板保存失败！"), 0);
    return;
  }
  // The window shows the new entry now: its next save writes over this.
  window->setStoredContent(content);
  if (radio1_->isChecked()) {
    auto* item = new QTreeWidgetItem(chosen, QStringList(entry));
    item->setData(0, Qt::UserRole, key);
    selectQuietly(item);
  } else {
    auto* top = new QTreeWidgetItem(assistantTree(), QStringList(group));
    auto* item = new QTreeWidgetItem(top, QStringList(entry));
    item->setData(0, Qt::UserRole, key);
    selectQuietly(item);
  }
  accept();
}

void NewTemplateDialog::OnNewTemplateDialogCancelButtonClicked() { reject(); }

// ---- SurgeryTemplateTitleDialog --------------------------------------------------

SurgeryTemplateTitleDialog::SurgeryTemplateTitleDialog(QWidget* parent) : QDialog(parent) {
  setObjectName(QStringLiteral("SurgeryTemplateTitleDialog"));
  setWindowTitle(QStringLiteral("青禾电子病历书写系统"));
  setFixedSize(345, 166);
  addUnit<QLabel>(this, "透明标签1", QRect(24, 8, 176, 24), QStringLiteral("青禾电子病历书写系统"));
  addUnit<QFrame>(this, "外形框1", QRect(24, 32, 170, 1))->setFrameShape(QFrame::HLine);
  prompt_ = addUnit<QLabel>(this, "标题标签", QRect(24, 48, 232, 24));
  title_ = addUnit<QLineEdit>(this, "标题编辑框", QRect(24, 72, 232, 24));
  private_ =
      addUnit<QCheckBox>(this, "选择框1", QRect(24, 112, 128, 24), QStringLiteral("加密模板"));
  ok_ = addUnit<QToolButton>(this, "确定按钮", QRect(280, 80, 48, 64), QStringLiteral("确定"));
  cancel_ = addUnit<QToolButton>(this, "取消按钮", QRect(280, 8, 48, 64), QStringLiteral("取消"));
  connect(ok_, &QToolButton::clicked, this,
          &SurgeryTemplateTitleDialog::OnSurgeryTemplateTitleDialogOkButtonClicked);
  connect(cancel_, &QToolButton::clicked, this,
          &SurgeryTemplateTitleDialog::OnSurgeryTemplateTitleDialogCancelButtonClicked);
  OnSurgeryTemplateTitleDialogCreated();
}

void SurgeryTemplateTitleDialog::OnSurgeryTemplateTitleDialogCreated() {
  prompt_->setText(QStringLiteral("请输入要添加的模板名称："));
}

void SurgeryTemplateTitleDialog::OnSurgeryTemplateTitleDialogOkButtonClicked() {
  TemplateDocumentWindow* window = templateDocumentWindow();
  const QString title = title_->text();
  if (!window || wb::trimBlanks(title).isEmpty() || !db_.open(app().mainDatabasePath())) return;
  const AppState& s = app();
  const qint64 key = insertAndKey(
      db_, QStringLiteral("外科手术记录"),
      QStringLiteral("INSERT INTO 外科手术记录 (诊断,加密,所有者,科室) values (?,?,?,?)"),
      {title, private_->isChecked() ? QStringLiteral("是") : QStringLiteral("否"),
       s.currentUserName, s.currentDepartment});
  db_.close();
  if (key <= 0) {
    ShowConfirmDialog(QStringLiteral("模板保存失败！"), 0);
    return;
  }
  // The new template starts as an empty page, which the next save writes into the new row.
  wb::DocumentEditor* editor = window->editor();
  StartTextTemplatePage(editor);
  editor->GetSheetName(1);
  editor->RenameSheet(QStringLiteral("当前模板： 手术记录模板"));
  editor->SetDocumentModified(false);
  window->setStoredContent(QVariant());  // the new row holds no text yet
  auto* item = new QTreeWidgetItem(assistantTree(), QStringList(title));
  item->setData(0, Qt::UserRole, key);
  selectQuietly(item);
  accept();
}

void SurgeryTemplateTitleDialog::OnSurgeryTemplateTitleDialogCancelButtonClicked() { reject(); }
