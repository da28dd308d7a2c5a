#include "records/template_document_window.h"

#include <QAction>
#include <QFrame>
#include <QMenu>
#include <QPointer>
#include <QSignalBlocker>
#include <QToolButton>
#include <QTreeWidget>

#include "platform/document/document_editor.h"
#include "platform/ui/dialogs.h"
#include "platform/ui/frame_hosting.h"
#include "platform/ui/tree_colours.h"
#include "records/assistant_new_template.h"
#include "records/assistant_templates.h"
#include "records/document_saves.h"
#include "records/placeholders.h"
#include "startup/app_state.h"
#include "startup/confirm_dialog.h"
#include "startup/main_window.h"

namespace {

QPointer<TemplateDocumentWindow> theWindow;

QAction* popupAction(QMenu* menu, const QString& name) { return menu->findChild<QAction*>(name); }

// The items of the tree in the order it shows them (groups before their entries).
QList<QTreeWidgetItem*> flatItems(QTreeWidget* tree) {
  QList<QTreeWidgetItem*> items;
  for (int i = 0; i < tree->topLevelItemCount(); ++i) {
    QTreeWidgetItem* top = tree->topLevelItem(i);
    items << top;
    for (int j = 0; j < top->childCount(); ++j) items << top->child(j);
  }
  return items;
}

// After a deletion: the entry now at the old place is opened, or the window closes.
void showItemAt(int index) {
  QTreeWidget* tree = assistantTree();
  const QList<QTreeWidgetItem*> items = flatItems(tree);
  if (index > 0 && index < items.size()) {
    {
      const QSignalBlocker block(tree);
      tree->setCurrentItem(items[index]);
    }
    OpenSelectedTemplate(1);
  } else {
    UnloadTemplateDocumentWindow();
  }
}

bool deleteRow(int tab, const QTreeWidgetItem* item) {
  wb::Database& db = mainWindow()->externalDatabase1();
  if (!db.open(app().mainDatabasePath())) return false;
  int changed = 0;
  // A private template is deleted only by its owner.
  const bool ok =
      db.exec(QStringLiteral("delete from %1 where %2 and (ifnull(加密,'')<>'是' or %3=?)")
                  .arg(assistantTable(tab), assistantRowCondition(tab), assistantOwnerColumn(tab)),
              assistantRowValues(item, tab) << app().currentUserName, &changed) &&
      changed == 1;
  db.close();
  if (!ok) ShowConfirmDialog(QStringLiteral("模板删除失败！"), 0);
  return ok;
}

}  // namespace

TemplateDocumentWindow::TemplateDocumentWindow(QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("TemplateDocumentWindow"));
  setAutoFillBackground(true);
  resize(517, 388);
  editor_ = new wb::DocumentEditor(this);
  editor_->setObjectName(QStringLiteral("办公组件"));
  editor_->setGeometry(4, 30, 508, 272);
  auto* frame = new QFrame(this);
  frame->setObjectName(QStringLiteral("按钮外形框"));
  frame->setGeometry(40, 4, 360, 26);
  const std::pair<const char*, const char*> buttons[] = {{"打开按钮", "打开"},
                                                         {"保存按钮", "保存"},
                                                         {"新增按钮", "新增"},
                                                         {"删除按钮", "删除"},
                                                         {"导入按钮", "导入"}};
  int left = 8;
  for (const auto& [name, text] : buttons) {
    auto* b = new QToolButton(frame);
    b->setObjectName(QString::fromUtf8(name));
    b->setText(QString::fromUtf8(text));
    b->setGeometry(left, 1, 70, 24);
    left += 70;
  }
  auto* close = new QToolButton(this);
  close->setObjectName(QStringLiteral("关闭按钮"));
  close->setText(QStringLiteral("关闭"));
  close->setGeometry(471, 0, 47, 24);
  connect(button(QStringLiteral("打开按钮")), &QToolButton::clicked, this,
          &TemplateDocumentWindow::OnTemplateDocumentWindowOpenButtonClicked);
  connect(button(QStringLiteral("保存按钮")), &QToolButton::clicked, this, &SaveAssistantTemplate);
  connect(button(QStringLiteral("新增按钮")), &QToolButton::clicked, this, &NewAssistantTemplate);
  connect(button(QStringLiteral("删除按钮")), &QToolButton::clicked, this, &DeleteSelectedTemplate);
  connect(button(QStringLiteral("导入按钮")), &QToolButton::clicked, this,
          [this] { ImportTemplateIntoRecord(editor_); });
  connect(close, &QToolButton::clicked, this, &UnloadTemplateDocumentWindow);

  popup_ = new QMenu(this);
  popup_->setObjectName(QStringLiteral("助手菜单"));
  auto add = [this](QMenu* menu, const char* caption, auto routine) {
    QAction* a = menu->addAction(QString::fromUtf8(caption));
    a->setObjectName(QString::fromUtf8(caption));
    connect(a, &QAction::triggered, this, routine);
    return a;
  };
  add(popup_, "剪切", [this] { editor_->CutSelection(); });
  add(popup_, "复制", [this] { editor_->CopySelection(); });
  add(popup_, "粘贴", [this] { editor_->PasteClipboard(); });
  popup_->addSeparator()->setObjectName(QStringLiteral("-1"));
  add(popup_, "字体", [this] { editor_->ShowFontDialog(); });
  QMenu* align = popup_->addMenu(QStringLiteral("对齐"));
  align->setObjectName(QStringLiteral("对齐"));
  add(align, "左对齐", [this] { editor_->SetParagraphAlignment(0); });
  add(align, "右对齐", [this] { editor_->SetParagraphAlignment(2); });
  add(align, "居中", [this] { editor_->SetParagraphAlignment(1); });
  add(align, "分散对齐", [this] { editor_->SetParagraphAlignment(3); });
  popup_->addSeparator()->setObjectName(QStringLiteral("-2"));
  add(popup_, "导入病历", [this] { ImportTemplateIntoRecord(editor_); });
  popup_->addSeparator()->setObjectName(QStringLiteral("-3"));
  add(popup_, "新增模板", &NewAssistantTemplate);
  add(popup_, "删除模板", &DeleteSelectedTemplate);
  popup_->addSeparator()->setObjectName(QStringLiteral("-4"));
  add(popup_, "保存模板", &SaveAssistantTemplate);
  connect(editor_, &wb::DocumentEditor::rightClicked, this,
          &TemplateDocumentWindow::OnOfficeComponentRightClicked);
  OnTemplateDocumentWindowCreated();
}

QToolButton* TemplateDocumentWindow::button(const QString& name) const {
  return findChild<QToolButton*>(name);
}

void TemplateDocumentWindow::applyButtonStates(int tab) {
  for (const char* name : {"打开按钮", "新增按钮", "保存按钮", "删除按钮"})
    button(QString::fromUtf8(name))->setEnabled(tab != 2);
  button(QStringLiteral("导入按钮"))->setEnabled(tab != 3 && tab != 4);
}

void TemplateDocumentWindow::preparePopup() {
  const int tab = currentAssistantTab();
  for (const char* name : {"导入病历", "新增模板", "删除模板", "保存模板", "-3", "-4"})
    popupAction(popup_, QString::fromUtf8(name))->setVisible(true);
  if (tab == 3 || tab == 4) {
    popupAction(popup_, QStringLiteral("导入病历"))->setVisible(false);
    popupAction(popup_, QStringLiteral("-3"))->setVisible(false);
  }
  if (tab == 2)
    for (const char* name : {"新增模板", "删除模板", "保存模板", "-3", "-4"})
      popupAction(popup_, QString::fromUtf8(name))->setVisible(false);
}

void TemplateDocumentWindow::OnOfficeComponentRightClicked(const QPoint& globalPos) {
  preparePopup();
  popup_->popup(globalPos);
}

void TemplateDocumentWindow::OnTemplateDocumentWindowCreated() {
  if (MainWindow* w = mainWindow()) {
    const QWidget* content = w->contentFrame();
    move(content->x() + content->width() - width(), content->y());
  }
}

void TemplateDocumentWindow::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  OnTemplateDocumentWindowResized();
}

void TemplateDocumentWindow::OnTemplateDocumentWindowResized() {
  const int W = width();
  const int H = height();
  QWidget* close = findChild<QToolButton*>(QStringLiteral("关闭按钮"));
  close->move(W - close->width(), 1);
  editor_->setGeometry(4, 30, W - 8, H - 34);
  QWidget* frame = findChild<QFrame*>(QStringLiteral("按钮外形框"));
  frame->move(W - frame->width() - 100, 4);
}

void TemplateDocumentWindow::OnTemplateDocumentWindowOpenButtonClicked() {
  const QString path =
      wb::dialogs().openFileName(this, QStringLiteral("病历模板"), QString(),
                                 QStringLiteral("病历(*.wbd);;病历(*.doc);;文件(*.txt)"));
  if (!path.isEmpty()) editor_->OpenDocumentFile(path);
}

TemplateDocumentWindow* templateDocumentWindow() {
  return wb::isWindowLoaded(theWindow.data()) ? theWindow.data() : nullptr;
}

TemplateDocumentWindow* LoadTemplateDocumentWindow() {
  MainWindow* w = mainWindow();
  if (!w) return nullptr;
  if (TemplateDocumentWindow* loaded = templateDocumentWindow()) return loaded;
  theWindow = new TemplateDocumentWindow(w);
  theWindow->setGeometry(w->contentFrame()->geometry());
  theWindow->show();
  theWindow->raise();
  return theWindow.data();
}

void UnloadTemplateDocumentWindow() {
  TemplateDocumentWindow* window = templateDocumentWindow();
  if (!window) return;
  wb::destroyWindow(window);
  theWindow.clear();
  // Whoever closes it: the main window works again.
  MainWindow* w = mainWindow();
  if (!w) return;
  w->unit(QStringLiteral("主页工具条"))->setEnabled(true);
  w->unit(QStringLiteral("菜单框"))->setEnabled(true);
  QTreeWidget* tree = assistantTree();
  {
    const QSignalBlocker block(tree);
    tree->setCurrentItem(nullptr);
  }
  wb::setCustomDrawTree(w->patientTree());
  w->patientTree()->setFocus();
}

void SaveAssistantTemplate() {
  TemplateDocumentWindow* window = templateDocumentWindow();
  if (!window || !mainWindow()) return;
  const int tab = currentAssistantTab();
  QTreeWidgetItem* item = assistantTree()->currentItem();
  if (tab == 2 || tab < 0 || !item) return;
  if (!isAssistantTemplateItem(item, tab)) {
    ShowConfirmDialog(QStringLiteral("请正确选择所要保存的模板！"), 0);
    return;
  }
  wb::Database& db = mainWindow()->externalDatabase1();
  if (!db.open(app().mainDatabasePath())) return;
  wb::DocumentEditor* editor = window->editor();
  const QVariant content = tab == 0 || tab == 1 ? QVariant(editor->GetDocumentBytes())
                                                : QVariant(editor->GetSheetText());
  // A private template is changed only by its owner.
  const DocumentRow row{assistantTable(tab), QStringLiteral("内容"),
                        QStringLiteral("%1 and (ifnull(加密,'')<>'是' or %2=?)")
                            .arg(assistantRowCondition(tab), assistantOwnerColumn(tab)),
                        assistantRowValues(item, tab) << app().currentUserName};
  // Saves of these templates are not logged: the question cannot say who saved one.
  const DocumentSaveResult result = SaveDocumentAsking(
      {QStringLiteral("模板【") + item->text(0) + QStringLiteral("】"), content, {}},
      window->storedContent(),
      [&](const QVariant& expected) { return SaveDocumentOver(db, row, content, expected); });
  db.close();
  switch (result.outcome) {
    case DocumentSaveOutcome::Saved:
      window->setStoredContent(content);
      ShowConfirmDialog(QStringLiteral("模板保存成功！"), 0);
      break;
    case DocumentSaveOutcome::ChangedByOthers:
      break;  // the user keeps this version on screen, unsaved
    case DocumentSaveOutcome::Gone:
      ShowConfirmDialog(QStringLiteral("模板保存失败！\r此模板已不存在或无权修改！"), 0);
      break;
    case DocumentSaveOutcome::Failed:
      ShowConfirmDialog(QStringLiteral("模板保存失败！"), 0);
      break;
  }
}

void DeleteSelectedTemplate() {
  if (!templateDocumentWindow() || !mainWindow()) return;
  const int tab = currentAssistantTab();
  if (tab == 2 || tab < 0) return;
  QTreeWidget* tree = assistantTree();
  QTreeWidgetItem* item = tree->currentItem();
  if (!item) {
    ShowConfirmDialog(QStringLiteral("请选择所要删除的模板！"), 0);
    return;
  }
  if (tab == 4) {
    app().lastConfirmAnswer =
        ShowConfirmDialog(QStringLiteral("你确定要删除模板【") + item->text(0) +
                              QStringLiteral("】吗？\r\n\r\n注意：删除后模板不可恢复！"),
                          1, ConfirmDefault::Cancel);
    if (app().lastConfirmAnswer != 1 || !deleteRow(tab, item)) return;
    const int index = tree->indexOfTopLevelItem(item);
    {
      const QSignalBlocker block(tree);
      delete item;
    }
    const int count = tree->topLevelItemCount();
    if (count == 0) {
      UnloadTemplateDocumentWindow();
      return;
    }
    {
      const QSignalBlocker block(tree);
      tree->setCurrentItem(tree->topLevelItem(index > 0 ? qMin(index, count - 1) : 0));
    }
    OpenSelectedTemplate(1);
    return;
  }
  if (assistantItemLevel(item) != 2) {
    ShowConfirmDialog(QStringLiteral("请正确选择所要删除的模板！"), 0);
    return;
  }
  QTreeWidgetItem* parent = item->parent();
  app().lastConfirmAnswer = ShowConfirmDialog(
      QStringLiteral("你确定要删除模板【") + parent->text(0) + QStringLiteral("—") + item->text(0) +
          QStringLiteral("】吗？\r\n\r\n注意：删除后模板不可恢复！"),
      1, ConfirmDefault::Cancel);
  if (app().lastConfirmAnswer != 1 || !deleteRow(tab, item)) return;
  const int index = flatItems(tree).indexOf(item);
  {
    const QSignalBlocker block(tree);
    delete item;
    if (parent->childCount() == 0) delete parent;
  }
  showItemAt(index);
}
