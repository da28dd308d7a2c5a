#include "records/format_template_page.h"
#include "platform/db/sql_functions.h"

#include <QCheckBox>
#include <QEvent>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPointer>
#include <QSignalBlocker>
#include <QTextCursor>
#include <QToolButton>
#include <QToolTip>
#include <QTreeWidget>

#include "platform/document/document_editor.h"
#include "platform/text/text.h"
#include "platform/ui/tree_colours.h"
#include "records/document_saves.h"
#include "records/format_template_menu_window.h"
#include "records/record_view.h"
#include "startup/app_state.h"
#include "startup/confirm_dialog.h"
#include "startup/main_window.h"

namespace {

const QString kA4Table = QStringLiteral("A格式模板");
const QString kB5Table = QStringLiteral("B格式模板");

// The template in the editor, as it was loaded.
struct LoadedTemplate {
  // The table it came from. The ticks of the two paper boxes can change while
  // a template is shown (a click on the ticked box ticks the other one), and a
  // save must never write one table's template into a row of the other.
  QString table;
  // Its key (检索): with its 编号 it names the row.
  QString key;
  // Its document as stored when the editor opened it or last saved it: a save
  // writes only over that one, never over another administrator's save.
  QVariant document;
};
LoadedTemplate loadedTemplate;

// A template row is named by its 编号 and its key: a file put in place behind
// the page (a restored copy, another computer's) may hold another template
// under the same number, and it is never written over. Bind the 编号, then the key.
const QString kTemplateRow = QStringLiteral("编号=? and ifnull(检索,'')=ifnull(?,'')");
constexpr int kKeyRole = Qt::UserRole + 1;

MainWindow& mw() { return *mainWindow(); }
QWidget* unit(const char* name) { return mw().unit(QString::fromUtf8(name)); }
template <class T>
T* unitAs(const char* name) {
  return mw().unitAs<T>(QString::fromUtf8(name));
}

QTreeWidget* formatTree() { return unitAs<QTreeWidget>("格式模板列表框"); }
QCheckBox* a4Box() { return unitAs<QCheckBox>("A4选择框"); }
QCheckBox* b5Box() { return unitAs<QCheckBox>("B5选择框"); }
QLineEdit* recordTitleBox() { return unitAs<QLineEdit>("病历标题框"); }
QLineEdit* listTitleBox() { return unitAs<QLineEdit>("模板标题框"); }
QLineEdit* headerFlagBox() { return unitAs<QLineEdit>("是否显示页眉框"); }
QCheckBox* box(const char* name) { return unitAs<QCheckBox>(name); }

qint64 itemId(const QTreeWidgetItem* item) {
  return item ? item->data(0, Qt::UserRole).toLongLong() : 0;
}
QString itemKey(const QTreeWidgetItem* item) {
  return item ? item->data(0, kKeyRole).toString() : QString();
}

void setCountLabel() {
  app().formatListCount = formatTree()->topLevelItemCount();
  unitAs<QLabel>("数量标签")
      ->setText(QStringLiteral("共有模板") + QString::number(app().formatListCount) +
                QStringLiteral("个"));
}

// The template that the editor holds is the current item again (after a
// switch was refused, the user's click must not leave another one chosen).
void reselectLoadedTemplate() {
  QTreeWidget* tree = formatTree();
  const qint64 id = app().currentFormatTemplateId.toLongLong();
  const QSignalBlocker block(tree);
  for (int i = 0; i < tree->topLevelItemCount(); ++i)
    if (itemId(tree->topLevelItem(i)) == id) tree->setCurrentItem(tree->topLevelItem(i));
}

QFont toolbarFont() {
  const TemplateToolbarFont& r = app().templateToolbarFont;
  QFont f(r.faceName);
  f.setPointSize(r.size);
  f.setBold(r.bold);
  f.setItalic(r.italic);
  f.setUnderline(r.underline);
  f.setStrikeOut(r.strikeOut);
  return f;
}

// The save itself: the document and the flags reach the row, or nothing does.
SaveEnd saveFormatTemplateImpl() {
  wb::DocumentEditor* editor = templateEditor();
  if (!editor || editor->isHidden()) {
    ShowConfirmDialog(QStringLiteral("文件不存在"), 0);
    return SaveEnd::Failed;
  }
  if (!app().rightSystemAdmin) return SaveEnd::Failed;
  const QString table = loadedTemplate.table;
  const QByteArray bytes = editor->GetDocumentBytes();
  wb::Database& db = mw().externalDatabase1();
  if (table.isEmpty() || !db.open(app().formatDatabasePath())) return SaveEnd::Failed;
  bool idOk = false;
  const qint64 id = app().currentFormatTemplateId.toLongLong(&idOk);
  const QString title = listTitleBox()->text();
  const QVariantMap flags{
      {QStringLiteral("选中"), box("选择框2")->isChecked() ? 1 : 0},
      {QStringLiteral("页眉"),
       box("选择框3")->isChecked() ? QStringLiteral("真") : QStringLiteral("假")},
      {QStringLiteral("添加"),
       box("选择框1")->isChecked() ? QStringLiteral("是") : QStringLiteral("否")}};
  DocumentSaveResult result;
  if (idOk)
    result = SaveDocumentAsking(
        {QStringLiteral("模板【") + title + QStringLiteral("】"), bytes,
         [&](const QVariant& stored) {
           // The log lies in the main database, beside the templates' file.
           wb::Database log;
           return log.open(app().mainDatabasePath())
                      ? LastFormatTemplateSave(log, table, id, stored)
                      : StoredBy::logUnread();
         }},
        loadedTemplate.document, [&](const QVariant& expected) {
          return SaveDocumentOver(
              db, {table, QStringLiteral("数据"), kTemplateRow, {id, loadedTemplate.key}}, bytes,
              expected, flags);
        });
  db.close();
  switch (result.outcome) {
    case DocumentSaveOutcome::Saved:
      break;
    case DocumentSaveOutcome::ChangedByOthers:
      return SaveEnd::Stayed;
    case DocumentSaveOutcome::Gone:
      ShowConfirmDialog(
          title + QStringLiteral("模板保存失败！\r此模板已不存在，请重新进入格式模板维护！"), 0);
      return SaveEnd::Failed;
    case DocumentSaveOutcome::Failed:
      ShowConfirmDialog(title + QStringLiteral("模板保存失败！"), 0);
      return SaveEnd::Failed;
  }
  loadedTemplate.document = bytes;
  if (db.open(app().mainDatabasePath())) {
    WriteTemplateLogEntry(db, table, LogKind::TemplateSaved,
                          QStringLiteral("保存模版：") + recordTitleBox()->text(),
                          FormatTemplateSubject(table, id, bytes));
    db.close();
  }
  ShowConfirmDialog(title + QStringLiteral("模板保存成功！"), 0);
  // Stored: the questions on leaving or switching have nothing left to ask.
  editor->SetDocumentModified(false);
  return SaveEnd::Saved;
}

// The template prompt, before a road replaces or leaves the template in the
// editor: OK saves, anything else drops the changes. When the save fails, the
// user chooses between dropping them and staying: false means stay, and the
// road must then leave the template as it is.
bool askTemplateSaveQuestion() {
  wb::DocumentEditor* editor = templateEditor();
  if (!editor || !editor->IsDocumentModified()) return true;
  app().lastConfirmAnswer =
      ShowConfirmDialog(listTitleBox()->text() + QStringLiteral("已修改，是否保存？"), 1);
  const SaveEnd saved = app().lastConfirmAnswer == 1 ? saveFormatTemplateImpl() : SaveEnd::Failed;
  if (saved == SaveEnd::Saved) return true;
  // Another administrator's version is stored: this one stays on screen.
  if (saved == SaveEnd::Stayed) return false;
  if (app().lastConfirmAnswer == 1 &&
      ShowConfirmDialog(
          QStringLiteral("模板没有保存。\r\n\r\n确定：放弃修改；取消：留在此模板，稍后再保存。"), 1,
          ConfirmDefault::Cancel) != 1)
    return false;
  editor->SetDocumentModified(false);
  return true;
}

void listFormatTemplates(QCheckBox* own, QCheckBox* other, const QString& table) {
  QTreeWidget* tree = formatTree();
  {
    const QSignalBlocker block(tree);
    tree->clear();
  }
  if (own->isChecked()) {
    other->setChecked(false);
    wb::Database& db = mw().externalDatabase1();
    if (!db.open(app().formatDatabasePath())) return;
    wb::Query q = db.query(
        QStringLiteral("select 编号, 检索, 标题 from %1 order by 顺序 ASC, 编号 ASC").arg(table));
    {
      const QSignalBlocker block(tree);
      while (q.next()) {
        auto* item = new QTreeWidgetItem(tree, QStringList(q.text(QStringLiteral("标题"))));
        item->setData(0, Qt::UserRole, q.integer(QStringLiteral("编号")));
        item->setData(0, kKeyRole, q.text(QStringLiteral("检索")));
      }
    }
    setCountLabel();
  } else {
    other->setChecked(true);
  }
}

void hideTemplateEditor() {
  if (wb::DocumentEditor* e = templateEditor()) {
    e->SetDocumentModified(false);
    e->hide();
  }
  box("选择框3")->hide();
}

// No template is loaded any more: nothing may be saved to the row of the one
// that was, and its titles do not stand for another.
void forgetLoadedTemplate() {
  hideTemplateEditor();
  listTitleBox()->clear();
  recordTitleBox()->clear();
  app().currentFormatTemplateId.clear();
  loadedTemplate = {};
}

// Keys and the wheel never reach the template list (the chosen template
// changes only by a click); dragging the splitter moves it; the list's group
// keeps its buttons at its foot.
class PageFilter : public QObject {
 public:
  PageFilter(QObject* owner, QTreeWidget* tree, QWidget* splitter, QWidget* group)
      : QObject(owner),
        tree_(tree),
        viewport_(tree->viewport()),
        splitter_(splitter),
        group_(group) {}
  bool eventFilter(QObject* watched, QEvent* event) override {
    // Only this filter's own units are compared: it also sees the events of
    // the main window's destruction, when units may no longer be looked up.
    if (watched == tree_ || watched == viewport_) {
      if (event->type() == QEvent::KeyPress || event->type() == QEvent::ShortcutOverride ||
          event->type() == QEvent::Wheel)
        return true;
    } else if (watched == splitter_) {
      // Taking the press keeps the moves of the drag coming to the splitter.
      if (event->type() == QEvent::MouseButtonPress) return true;
      if (event->type() == QEvent::MouseMove) {
        auto* m = static_cast<QMouseEvent*>(event);
        auto* splitter = qobject_cast<QWidget*>(watched);
        if (splitter && (m->buttons() & Qt::LeftButton))
          OnSplitterMoved(splitter->mapToParent(m->position().toPoint()).x());
        return true;
      }
    } else if (watched == group_ && event->type() == QEvent::Resize && mainWindow()) {
      placeListFoot();
    }
    return false;
  }
  static void placeListFoot() {
    QWidget* group = unit("列表分组框");
    const int h = group->height();
    const int w = group->width();
    unit("数量标签")->setGeometry(4, h - 46, qMax(0, w - 8), 18);
    int left = 4;
    for (const char* name : {"新增模板按钮", "删除模板按钮", "上移按钮", "下移按钮"}) {
      unit(name)->setGeometry(left, h - 26, 42, 22);
      left += 43;
    }
  }

 private:
  // Held as plain objects: a pointer of a widget class read while that widget
  // is being destroyed (its events still pass here) would name an object that
  // is no longer of that class.
  QPointer<QObject> tree_, viewport_, splitter_, group_;
};

template <class T>
T* addUnit(QWidget* parent, const char* name, const QRect& r, const QString& text = QString()) {
  auto* u = new T(parent);
  u->setObjectName(QString::fromUtf8(name));
  u->setGeometry(r);
  if constexpr (std::is_same_v<T, QLineEdit>) {
    u->setText(text);
  } else {
    if (!text.isEmpty()) u->setText(text);
  }
  mw().registerUnit(u);
  return u;
}

}  // namespace

wb::DocumentEditor* templateEditor() {
  MainWindow* w = mainWindow();
  return w ? w->unitAs<wb::DocumentEditor>(QStringLiteral("模板组件")) : nullptr;
}

QString shownFormatTemplateTable() {
  if (!mainWindow() || !a4Box()) return QString();
  if (a4Box()->isChecked()) return kA4Table;
  if (b5Box()->isChecked()) return kB5Table;
  return QString();
}

void OnMaintenanceMenuFormatTemplatesSelected() {
  MainWindow* w = mainWindow();
  if (!w) return;
  AppState& s = app();
  if (!s.rightSystemAdmin) {
    ShowConfirmDialog(QStringLiteral("你无权维护格式模板！"), 0);
    return;
  }
  if (!MayLeaveRecordFrame()) return;
  new FormatTemplateMenuWindow(w);
  // The page starts with nothing loaded: the template of an earlier visit (of
  // either paper) is not shown, nor saved, until one of this list is chosen.
  forgetLoadedTemplate();
  QWidget* page = unit("格式模板框");
  page->show();
  page->raise();
  unit("主页工具条")->hide();
  unit("格式模板工具条")->show();
  unit("系统设置工具条")->hide();
  unit("格式模板工具条")->raise();
  wb::setCustomDrawTree(formatTree());
  const bool a4 = s.paperField == QStringLiteral("A4数据");
  a4Box()->setVisible(a4);
  a4Box()->setChecked(a4);
  b5Box()->setVisible(!a4);
  b5Box()->setChecked(!a4);
  s.formatTemplateTable = a4 ? kA4Table : kB5Table;
  if (a4) ListA4FormatTemplates();
  else ListB5FormatTemplates();
  QTreeWidget* tree = formatTree();
  if (tree->topLevelItemCount() > 0) {
    {
      const QSignalBlocker block(tree);
      tree->setCurrentItem(tree->topLevelItem(0));
    }
    OpenSelectedFormatTemplate(1);
  }
}

void LeaveFormatTemplatePage() {
  if (!mainWindow() || !MayLeaveFormatTemplate()) return;
  QWidget* home = unit("主页工具条");
  home->show();
  home->raise();
  unit("系统设置工具条")->hide();
  unit("格式模板工具条")->hide();
  QWidget* page = unit("格式模板框");
  page->hide();
  page->lower();
  wb::setCustomDrawTree(mw().patientTree());
  LoadMainMenuBarWindow();
}

bool MayLeaveFormatTemplate() { return !mainWindow() || askTemplateSaveQuestion(); }

void ListA4FormatTemplates() {
  if (mainWindow()) listFormatTemplates(a4Box(), b5Box(), kA4Table);
}

void ListB5FormatTemplates() {
  if (mainWindow()) listFormatTemplates(b5Box(), a4Box(), kB5Table);
}

void OpenSelectedFormatTemplate(int cause) {
  if (cause != 1 || !mainWindow()) return;
  if (!askTemplateSaveQuestion()) {
    reselectLoadedTemplate();
    return;
  }
  QTreeWidget* tree = formatTree();
  QTreeWidgetItem* item = tree->currentItem();
  const QString table = shownFormatTemplateTable();
  wb::Database& db = mw().externalDatabase1();
  if (!item || table.isEmpty() || !db.open(app().formatDatabasePath())) return;
  wb::Query q = db.query(QStringLiteral("select * from %1 where %2").arg(table, kTemplateRow),
                         {itemId(item), itemKey(item)});
  if (!q.next()) {
    // Gone meanwhile, or the file now holds another template under its
    // number: the template shown stays, and stays the chosen one.
    q = wb::Query();
    db.close();
    reselectLoadedTemplate();
    ShowConfirmDialog(QStringLiteral("此模板已不存在，请重新进入格式模板维护！"), 0);
    return;
  }
  wb::DocumentEditor* editor = templateEditor();
  const QVariant stored = q.value(QStringLiteral("数据"));
  const QByteArray bytes = stored.toByteArray();
  bool loaded = true;
  if (bytes.isEmpty()) editor->StartBlankDocument();
  else loaded = editor->LoadDocumentBytes(bytes);
  if (!loaded) {
    // Never offer to save over a template that could not be read. The boxes
    // name the chosen row, so that a rename or a deletion of it does not take
    // the titles of the template shown before.
    listTitleBox()->setText(item->text(0));
    recordTitleBox()->setText(q.text(QStringLiteral("病历标题")));
    hideTemplateEditor();
    ShowConfirmDialog(QStringLiteral("模板数据已损坏，无法打开！"), 0);
    return;
  }
  editor->show();
  box("选择框3")->show();
  const bool header = q.text(QStringLiteral("页眉")) == QStringLiteral("真");
  box("选择框3")->setChecked(header);
  headerFlagBox()->setText(header ? QStringLiteral("真") : QStringLiteral("假"));
  box("选择框1")->setChecked(q.text(QStringLiteral("添加")) == QStringLiteral("是"));
  unit("删除模板按钮")->setEnabled(!q.boolean(QStringLiteral("删除")));
  box("选择框2")->setChecked(q.boolean(QStringLiteral("选中")));
  recordTitleBox()->setText(q.text(QStringLiteral("病历标题")));
  q = wb::Query();
  listTitleBox()->setText(item->text(0));
  app().currentFormatTemplateId = QString::number(itemId(item));
  loadedTemplate = {table, itemKey(item), stored};
  editor->GetSheetName(1);
  editor->RenameSheet(QStringLiteral("当前模板： ") + item->text(0));
  editor->SetDocumentModified(false);
}

void SaveFormatTemplate() {
  if (mainWindow()) saveFormatTemplateImpl();
}

void OnCheckBox3Clicked() {
  wb::DocumentEditor* editor = templateEditor();
  if (!editor) return;
  QCheckBox* header = box("选择框3");
  if (header->isChecked()) {
    headerFlagBox()->setText(QStringLiteral("真"));
    if (wb::trimBlanks(editor->GetPageHeaderText()).isEmpty()) {
      const bool a4 = a4Box()->isChecked();
      const QString text = app().hospitalName + QStringLiteral("病历续页\r姓名：") +
                           QString(a4 ? 59 : 55, QLatin1Char(' ')) + QStringLiteral("住院号：") +
                           QString(a4 ? 8 : 6, QLatin1Char(' '));
      editor->SetPageHeaderText(text, 1);
      app().templateToolbarFont.size = 12;
      // The header is what the unit edits now: the font goes to it.
      QTextCursor c(editor->document()->header());
      c.select(QTextCursor::Document);
      QTextCharFormat f;
      f.setFont(toolbarFont(), QTextCharFormat::FontPropertiesSpecifiedOnly);
      c.mergeCharFormat(f);
    }
  } else {
    headerFlagBox()->setText(QStringLiteral("假"));
    header->setChecked(false);
    if (!wb::trimBlanks(editor->GetPageHeaderText()).isEmpty()) editor->RemovePageHeader();
  }
}

void OnCheckBox1Clicked() {}

QString FormatTemplateNoteText() {
  return QStringList{
      QStringLiteral("模板显示页眉：选中后在病历中显示统一规格页眉，否则不显示页眉。"),
      QStringLiteral("可多次添加：选中后在病历中可多次添加，否则只能添加人1次。"),
      QStringLiteral("添加菜单显示：选中后在主页面的【添加】菜单中显示出来，否则添加时只能在更多模"
                     "板列表中添加。"),
      QString(9, QLatin1Char(' ')) +
          QStringLiteral("注：添加菜单中最多可显示20个模板，按格式模板列表次序显示。"),
      QString(13, QLatin1Char(' ')) +
          QStringLiteral("同类模板只选择1个即可，比如4个住院病历，只选择其中1个即可。")}
      .join(QStringLiteral("\r\n"));
}

void OnNoteLabelClicked() {
  if (!mainWindow()) return;
  QWidget* note = unit("说明标签");
  const QPoint at(unit("系统设置框")->x() + note->x() + note->width() / 2,
                  unit("系统设置框")->y() + unit("分组框1")->y() + note->y() + note->height());
  QToolTip::showText(
      mw().mapToGlobal(at),
      QString(FormatTemplateNoteText()).replace(QStringLiteral("\r\n"), QStringLiteral("\n")),
      &mw());
}

void OnSplitterMoved(int position) {
  if (!mainWindow()) return;
  QWidget* splitter = unit("分隔条");
  splitter->move(position, splitter->y());
  QWidget* group = unit("列表分组框");
  group->resize(position - 2, group->height());
  QTreeWidget* tree = formatTree();
  tree->resize(group->width() - 6, tree->height());
  QWidget* editor = unit("模板组件");
  editor->setGeometry(splitter->x() + 5, editor->y(),
                      unit("格式模板框")->width() - splitter->x() - 5,
                      tree->height() - unit("工具条1")->height() - 35);
}

void BindFormatTemplatePageUnits() {
  MainWindow& w = mw();
  loadedTemplate = {};
  auto* editor = new wb::DocumentEditor;
  editor->setPasteKeepsLocks(true);  // templates are where locks are made
  w.replaceUnit(QStringLiteral("模板组件"), editor);
  editor->hide();

  auto* bar = unit("格式模板工具条");
  Q_UNUSED(bar);
  QObject::connect(unitAs<QToolButton>("登记按钮2"), &QToolButton::clicked, &w, &AddFormatTemplate);
  QObject::connect(unitAs<QToolButton>("删除患者按钮2"), &QToolButton::clicked, &w,
                   &DeleteFormatTemplate);
  QObject::connect(unitAs<QToolButton>("保存按钮2"), &QToolButton::clicked, &w,
                   &SaveFormatTemplate);
  QObject::connect(unitAs<QToolButton>("退出按钮2"), &QToolButton::clicked, &w,
                   &LeaveFormatTemplatePage);

  QWidget* strip = unit("分组框1");
  auto* a4 = addUnit<QCheckBox>(strip, "A4选择框", QRect(8, 6, 76, 20), QStringLiteral("A4格式"));
  auto* b5 = addUnit<QCheckBox>(strip, "B5选择框", QRect(8, 6, 76, 20), QStringLiteral("B5格式"));
  auto* paper =
      addUnit<QToolButton>(strip, "纸张按钮", QRect(88, 4, 70, 22), QStringLiteral("切换纸张"));
  addUnit<QLabel>(strip, "病历标题标签", QRect(166, 8, 56, 16), QStringLiteral("病历标题"));
  addUnit<QLineEdit>(strip, "病历标题框", QRect(222, 5, 150, 20));
  addUnit<QLabel>(strip, "列表标题标签", QRect(380, 8, 56, 16), QStringLiteral("列表标题"));
  addUnit<QLineEdit>(strip, "模板标题框", QRect(436, 5, 150, 20));
  auto* retitle = addUnit<QToolButton>(strip, "修改标题按钮", QRect(592, 4, 70, 22),
                                       QStringLiteral("修改标题"));
  auto* header =
      addUnit<QCheckBox>(strip, "选择框3", QRect(668, 6, 80, 20), QStringLiteral("显示页眉"));
  auto* repeat =
      addUnit<QCheckBox>(strip, "选择框1", QRect(750, 6, 80, 20), QStringLiteral("多次添加"));
  addUnit<QCheckBox>(strip, "选择框2", QRect(832, 6, 104, 20), QStringLiteral("添加菜单显示"));
  auto* note =
      addUnit<QToolButton>(strip, "说明标签", QRect(940, 6, 40, 18), QStringLiteral("说明"));
  note->setAutoRaise(true);
  auto* flag =
      addUnit<QLineEdit>(strip, "是否显示页眉框", QRect(0, 0, 10, 10), QStringLiteral("真"));
  flag->hide();
  header->hide();

  QWidget* group = unit("列表分组框");
  addUnit<QLabel>(group, "透明标签26", QRect(4, 1, 172, 16),
                  QStringLiteral("上下键排列顺序(与病历显示顺序一致)"));
  addUnit<QLabel>(group, "数量标签", QRect(4, 493, 172, 18));
  auto* add =
      addUnit<QToolButton>(group, "新增模板按钮", QRect(4, 513, 42, 22), QStringLiteral("新增"));
  auto* remove =
      addUnit<QToolButton>(group, "删除模板按钮", QRect(47, 513, 42, 22), QStringLiteral("删除"));
  auto* up =
      addUnit<QToolButton>(group, "上移按钮", QRect(90, 513, 42, 22), QStringLiteral("上移"));
  auto* down =
      addUnit<QToolButton>(group, "下移按钮", QRect(133, 513, 42, 22), QStringLiteral("下移"));

  QTreeWidget* tree = formatTree();
  auto* filter = new PageFilter(&w, tree, unit("分隔条"), group);
  tree->installEventFilter(filter);
  tree->viewport()->installEventFilter(filter);
  tree->setFocusPolicy(Qt::ClickFocus);
  unit("分隔条")->installEventFilter(filter);
  group->installEventFilter(filter);
  PageFilter::placeListFoot();

  QObject::connect(tree, &QTreeWidget::currentItemChanged, &w,
                   [] { OpenSelectedFormatTemplate(1); });
  QObject::connect(a4, &QCheckBox::clicked, &w, [] {
    app().formatTemplateTable = kA4Table;
    ListA4FormatTemplates();
  });
  QObject::connect(b5, &QCheckBox::clicked, &w, [] {
    app().formatTemplateTable = kB5Table;
    ListB5FormatTemplates();
  });
  QObject::connect(header, &QCheckBox::clicked, &w, &OnCheckBox3Clicked);
  QObject::connect(repeat, &QCheckBox::clicked, &w, &OnCheckBox1Clicked);
  QObject::connect(note, &QToolButton::clicked, &w, &OnNoteLabelClicked);
  QObject::connect(paper, &QToolButton::clicked, &w, &OnPaperButtonClicked);
  QObject::connect(retitle, &QToolButton::clicked, &w, &OnChangeTitleButtonClicked);
  QObject::connect(add, &QToolButton::clicked, &w, &AddFormatTemplate);
  QObject::connect(remove, &QToolButton::clicked, &w, &DeleteFormatTemplate);
  QObject::connect(up, &QToolButton::clicked, &w, &OnMoveUpButtonClicked);
  QObject::connect(down, &QToolButton::clicked, &w, &OnMoveDownButtonClicked);
  BindFormatEditorToolbar();
}

// ---- list maintenance ------------------------------------------------------

void AddFormatTemplate() {
  if (!mainWindow() || !app().rightSystemAdmin) return;
  const QString table = shownFormatTemplateTable();
  if (table.isEmpty()) return;
  // The blank document replaces what the editor shows: ask first.
  if (!askTemplateSaveQuestion()) return;
  const bool a4 = table == kA4Table;
  wb::Database& db = mw().externalDatabase1();
  if (!db.open(app().formatDatabasePath())) return;
  wb::DocumentEditor* editor = templateEditor();
  {
    wb::Query base =
        db.query(QStringLiteral("select A4数据, B5数据 from 基础模板 order by 编号 limit 1"));
    const QByteArray blank =
        base.next() ? base.bytes(a4 ? QStringLiteral("A4数据") : QStringLiteral("B5数据"))
                    : QByteArray();
    if (blank.isEmpty() || !editor->LoadDocumentBytes(blank)) editor->StartBlankDocument();
  }
  QTreeWidget* tree = formatTree();
  const QString header = wb::trimBlanks(headerFlagBox()->text());
  const QByteArray bytes = editor->GetDocumentBytes();
  qint64 k = 0;
  // The number is drawn and used in one transaction, so the list item always
  // names the row that was written. It is never one a template of either
  // paper has had: patients' records carry the key made from it, and a new
  // template must not inherit the records of a deleted one.
  // A new template's key (and record title) until it is renamed.
  const auto keyOf = [](qint64 n) { return QStringLiteral("新增模板") + QString::number(n); };
  const bool ok = db.transaction([&] {
    k = 1 + db.scalar(QStringLiteral(
                          "select max(ifnull((select max(seq) from sqlite_sequence where name in "
                          "('A格式模板','B格式模板')),0), ifnull((select max(编号) from "
                          "A格式模板),0), ifnull((select max(编号) from B格式模板),0))"))
                .toLongLong();
    auto taken = [&] {
      const QString key = keyOf(k);
      return db.scalar(QStringLiteral("select (select count(*) from A格式模板 where 检索=? or "
                                      "编号=?) + (select count(*) from B格式模板 where 检索=? "
                                      "or 编号=?)"),
                       {key, k, key, k})
                 .toInt() != 0;
    };
    while (taken()) ++k;
    const QString key = keyOf(k);
    // Last in the list, after the highest 顺序 (a count would repeat one that
    // is in use once a template was deleted).
    const QVariant order =
        db.scalar(QStringLiteral("select ifnull(max(cast(%1 as integer)),0)+1 from %2")
                      .arg(wb::numberSql(QStringLiteral("顺序")), table));
    return k > 0 && order.isValid() &&
           db.exec(
               QStringLiteral(
                   "INSERT INTO %1 (编号,检索,标题,病历标题,页眉,顺序,数据) values (?,?,?,?,?,?,?)")
                   .arg(table),
               {k, key, QStringLiteral("新增模板"), key, header, order, bytes});
  });
  db.close();
  if (!ok) {
    ShowConfirmDialog(QStringLiteral("新增模板失败！"), 0);
    return;
  }
  if (db.open(app().mainDatabasePath())) {
    WriteTemplateLogEntry(
        db, a4 ? QStringLiteral("A4模板") : QStringLiteral("B5模板"), LogKind::TemplateAdded,
        a4 ? QStringLiteral("新增模版：A4模板") : QStringLiteral("新增模版： B5模板 "),
        FormatTemplateSubject(table, k, bytes));
    db.close();
  }
  {
    const QSignalBlocker block(tree);
    auto* item = new QTreeWidgetItem(tree, QStringList(QStringLiteral("新增模板")));
    item->setData(0, Qt::UserRole, k);
    item->setData(0, kKeyRole, keyOf(k));
    tree->setCurrentItem(item);
  }
  listTitleBox()->setText(QStringLiteral("新增模板"));
  recordTitleBox()->setText(keyOf(k));
  unit("删除模板按钮")->setEnabled(true);
  setCountLabel();
  app().currentFormatTemplateId = QString::number(k);
  loadedTemplate = {table, keyOf(k), bytes};
  // The new template is chosen and in the editor; a hidden editor (an empty
  // list, or just after a paper switch) would leave it out of reach, since a
  // click on the item already chosen loads nothing.
  editor->GetSheetName(1);
  editor->RenameSheet(QStringLiteral("当前模板： ") + QStringLiteral("新增模板"));
  editor->show();
  // The box shows the 页眉 the new row was given.
  box("选择框3")->setChecked(header == QStringLiteral("真"));
  box("选择框3")->show();
}

void DeleteFormatTemplate() {
  if (!mainWindow() || !app().rightSystemAdmin) return;
  QTreeWidget* tree = formatTree();
  QTreeWidgetItem* item = tree->currentItem();
  const QString table = shownFormatTemplateTable();
  if (!item || table.isEmpty()) return;
  app().lastConfirmAnswer =
      ShowConfirmDialog(QStringLiteral("你确定要删除模板【") + item->text(0) +
                            QStringLiteral("】吗？\r\n\r\n   注意：删除后病历不可恢复！"),
                        1, ConfirmDefault::Cancel);
  if (app().lastConfirmAnswer != 1) return;
  const qint64 id = itemId(item);
  wb::Database& db = mw().externalDatabase1();
  if (!db.open(app().formatDatabasePath())) return;
  int changed = 0;
  const bool ok = db.exec(QStringLiteral("delete from %1 where %2").arg(table, kTemplateRow),
                          {id, itemKey(item)}, &changed) &&
                  changed == 1;
  db.close();
  if (!ok) {
    ShowConfirmDialog(QStringLiteral("模板删除失败！"), 0);
    return;
  }
  if (db.open(app().mainDatabasePath())) {
    WriteTemplateLogEntry(db, QStringLiteral("模板"), LogKind::TemplateDeleted,
                          QStringLiteral("删除模版：") + recordTitleBox()->text(),
                          FormatTemplateSubject(table, id));
    db.close();
  }
  // The editor's changes belonged to a row that is gone.
  if (app().currentFormatTemplateId == QString::number(id))
    templateEditor()->SetDocumentModified(false);
  {
    const QSignalBlocker block(tree);
    delete item;
  }
  if (tree->currentItem()) {
    OpenSelectedFormatTemplate(1);
  } else {
    forgetLoadedTemplate();
  }
  setCountLabel();
}

void OnChangeTitleButtonClicked() {
  if (!mainWindow() || !app().rightSystemAdmin) return;
  QTreeWidgetItem* item = formatTree()->currentItem();
  if (!item) {
    ShowConfirmDialog(QStringLiteral("文件不存在"), 0);
    return;
  }
  const QString table = shownFormatTemplateTable();
  wb::Database& db = mw().externalDatabase1();
  if (table.isEmpty() || !db.open(app().formatDatabasePath())) return;
  const QString title = listTitleBox()->text();
  int changed = 0;
  const bool ok =
      db.exec(QStringLiteral("UPDATE %1 SET 标题=?,病历标题=? where %2").arg(table, kTemplateRow),
              {title, recordTitleBox()->text(), itemId(item), itemKey(item)}, &changed) &&
      changed == 1;
  db.close();
  if (!ok) {
    ShowConfirmDialog(QStringLiteral("患者") + title + QStringLiteral("模板标题保存失败！"), 0);
    return;
  }
  if (db.open(app().mainDatabasePath())) {
    WriteTemplateLogEntry(db, item->text(0), LogKind::TemplateRetitled,
                          QStringLiteral("修改模版标题：") + title,
                          FormatTemplateSubject(table, itemId(item)));
    db.close();
  }
  ShowConfirmDialog(QStringLiteral("患者") + title + QStringLiteral("模板标题保存成功！"), 0);
  item->setText(0, title);
}

namespace {

// Exchanges the 顺序 of the rows of items i and j, then the two items; the
// list changes only when the rows did.
void exchangeTemplates(int i, int j) {
  QTreeWidget* tree = formatTree();
  QTreeWidgetItem* a = tree->topLevelItem(i);
  QTreeWidgetItem* b = tree->topLevelItem(j);
  const QString table = shownFormatTemplateTable();
  wb::Database& db = mw().externalDatabase1();
  if (!a || !b || table.isEmpty()) return;
  // A file that does not open moves nothing, and says so like any failed move.
  const bool ok = db.open(app().formatDatabasePath()) && db.transaction([&] {
    const QString read = QStringLiteral("select 顺序 from %1 where %2").arg(table, kTemplateRow);
    const QVariant orderA = db.scalar(read, {itemId(a), itemKey(a)});
    const QVariant orderB = db.scalar(read, {itemId(b), itemKey(b)});
    // Equal 顺序 (a file from before new templates were placed last): the
    // exchange would change nothing, and the list would show an order that is
    // not stored.
    if (!orderA.isValid() || !orderB.isValid() || orderA == orderB) return false;
    int changedA = 0, changedB = 0;
    const QString write = QStringLiteral("UPDATE %1 SET 顺序=? where %2").arg(table, kTemplateRow);
    return db.exec(write, {orderA, itemId(b), itemKey(b)}, &changedB) &&
           db.exec(write, {orderB, itemId(a), itemKey(a)}, &changedA) && changedA == 1 &&
           changedB == 1;
  });
  db.close();
  tree->setFocus();
  if (!ok) {
    ShowConfirmDialog(QStringLiteral("模板顺序没有改变，移动失败！"), 0);
    return;
  }
  const QSignalBlocker block(tree);
  for (int role : {int(Qt::DisplayRole), int(Qt::UserRole), kKeyRole}) {
    const QVariant data = a->data(0, role);
    a->setData(0, role, b->data(0, role));
    b->setData(0, role, data);
  }
  tree->setCurrentItem(b);
}

}  // namespace

void OnMoveUpButtonClicked() {
  if (!mainWindow() || !app().rightSystemAdmin) return;
  QTreeWidget* tree = formatTree();
  const int i = tree->currentItem() ? tree->indexOfTopLevelItem(tree->currentItem()) : -1;
  if (i <= 0) {
    ShowConfirmDialog(QStringLiteral("请真确选择上移项目"), 0);
    return;
  }
  exchangeTemplates(i, i - 1);
}

void OnMoveDownButtonClicked() {
  if (!mainWindow() || !app().rightSystemAdmin) return;
  QTreeWidget* tree = formatTree();
  const int i = tree->currentItem() ? tree->indexOfTopLevelItem(tree->currentItem()) : -1;
  if (i < 0 || i >= tree->topLevelItemCount() - 1) return;
  exchangeTemplates(i, i + 1);
}

void OnPaperButtonClicked() {
  if (!mainWindow() || !app().rightSystemAdmin) return;
  if (!askTemplateSaveQuestion()) return;
  AppState& s = app();
  s.lastConfirmAnswer = ShowConfirmDialog(
      QStringLiteral("你确定要更换你院模板 \r\n") + s.paperField + QStringLiteral(" 吗？"), 1,
      ConfirmDefault::Cancel);
  if (s.lastConfirmAnswer != 1) return;
  const bool a4 = s.paperField != QStringLiteral("A4数据");
  // The new format is stored first: a page, a program and a file that would
  // disagree about the paper in force are never left behind.
  wb::Database& db = mw().databaseConnection();
  int changed = 0;
  const bool ok =
      db.open(app().formatDatabasePath()) &&
      db.exec(QStringLiteral(
                  "UPDATE 基础模板 SET 纸张数据=? where 编号=(select min(编号) from 基础模板)"),
              {a4 ? 1 : 0}, &changed) &&
      changed == 1;
  db.close();
  if (!ok) {
    ShowConfirmDialog(QStringLiteral("纸张格式保存失败！"), 0);
    return;
  }
  s.paperField = a4 ? QStringLiteral("A4数据") : QStringLiteral("B5数据");
  s.formatTemplateTable = a4 ? kA4Table : kB5Table;
  a4Box()->setVisible(a4);
  a4Box()->setChecked(a4);
  b5Box()->setVisible(!a4);
  b5Box()->setChecked(!a4);
  if (a4) ListA4FormatTemplates();
  else ListB5FormatTemplates();
  forgetLoadedTemplate();
}
