#include "records/assistant_templates.h"

#include <QAction>
#include <QMenu>
#include <QRadioButton>
#include <QSignalBlocker>
#include <QTabBar>
#include <QTreeWidget>

#include "platform/db/collation.h"
#include "platform/document/document_editor.h"
#include "platform/text/text.h"
#include "platform/ui/tree_colours.h"
#include "records/assistant_new_template.h"
#include "records/template_document_window.h"
#include "startup/app_state.h"
#include "startup/confirm_dialog.h"
#include "startup/main_window.h"

namespace {

constexpr int kStateRole = Qt::UserRole + 1;
constexpr int kPatientKeyRole = Qt::UserRole + 2;
constexpr int kSimilarRecordLimit = 200;

MainWindow& mw() { return *mainWindow(); }
QWidget* unit(const char* name) { return mw().unit(QString::fromUtf8(name)); }
QTabBar* assistantTabs() { return mw().unitAs<QTabBar>(QStringLiteral("助手选择夹")); }

QTreeWidgetItem* addItem(QTreeWidgetItem* parent, const QString& text, const QVariant& id,
                         bool bold) {
  auto* item = parent ? new QTreeWidgetItem(parent, QStringList(text))
                      : new QTreeWidgetItem(assistantTree(), QStringList(text));
  item->setData(0, Qt::UserRole, id);
  if (bold) {
    QFont f = item->font(0);
    f.setBold(true);
    item->setFont(0, f);
  }
  return item;
}

// A LIKE pattern that finds `text` anywhere, its own % and _ taken literally.
QString containsPattern(const QString& text) {
  return QLatin1Char('%') + wb::likeEscaped(text) + QLatin1Char('%');
}

void listTemplates(bool personal) {
  if (!mainWindow()) return;
  UnloadTemplateDocumentWindow();
  wb::Database& db = mw().externalDatabase1();
  if (!db.open(app().mainDatabasePath())) return;
  const AppState& s = app();
  const int tab = currentAssistantTab();
  QTreeWidget* tree = assistantTree();
  const QSignalBlocker block(tree);
  const QString shared = QStringLiteral("(加密='否' or 加密='' or 加密 is null)");
  if (tab == 0 || tab == 1 || tab == 3) {
    const QString table = assistantTable(tab);
    const QString group = tab == 3 ? QStringLiteral("模块主表") : QStringLiteral("名称1");
    const QString entry = tab == 3 ? QStringLiteral("模块名称") : QStringLiteral("名称2");
    const QString order =
        tab == 3 ? QStringLiteral("模块主表 COLLATE pinyin, 编号")
                 : QStringLiteral("名称1 COLLATE pinyin ASC, 名称2 COLLATE pinyin DESC, 编号 ASC");
    wb::Query q = personal ? db.query(QStringLiteral("select * from %1 where %2=? order by %3")
                                          .arg(table, assistantOwnerColumn(tab), order),
                                      {s.currentUserName})
                           : db.query(QStringLiteral("select * from %1 where %2 order by %3")
                                          .arg(table, shared, order));
    tree->clear();
    QTreeWidgetItem* current = nullptr;
    QString previous;
    while (q.next()) {
      const QString name = q.text(group);
      const bool bold = personal && q.text(QStringLiteral("加密")) == QStringLiteral("是");
      if (!current || name != previous)
        current = addItem(nullptr, name, q.integer(QStringLiteral("编号")), false);
      addItem(current, q.text(entry), q.integer(QStringLiteral("编号")), bold);
      previous = name;
    }
  } else if (tab == 2) {
    const QString diagnosis =
        wb::gbkRight(s.patientDiagnosis, qMax(0, wb::gbkLength(s.patientDiagnosis) - 2));
    QTabBar* recordTabs = mw().unitAs<QTabBar>(QStringLiteral("病历选择夹"));
    const QString title = recordTabs && recordTabs->currentIndex() >= 0
                              ? recordTabs->tabText(recordTabs->currentIndex())
                              : QString();
    QString where = QStringLiteral("诊断 like ? escape '\\' and 病历=?");
    QVariantList values{containsPattern(diagnosis), title};
    if (personal) {
      where.prepend(QStringLiteral("主管医生=? and "));
      values.prepend(s.currentUserName);
    }
    tree->clear();
    // The states in pinyin order from the last (在院 zai, 待结 dai, 出院 chu), one
    // query each: a collated ORDER BY over the view would make SQLite read every
    // record row of every state before the first one is shown.
    for (const QString& state : {PatientStatus::InHospital, PatientStatus::AwaitingSettlement,
                                 PatientStatus::Discharged}) {
      // Records of discharged patients stay closed to users without the right.
      if (state == PatientStatus::Discharged && !s.rightReadDischargedRecords) continue;
      if (tree->topLevelItemCount() >= kSimilarRecordLimit) break;
      wb::Query q =
          db.query(QStringLiteral("select 编号, ZT, 姓名, 住院号 from 相关病历 where ZT=? "
                                  "and %1 order by 编号 DESC")
                       .arg(where),
                   QVariantList{state} + values);
      while (q.next()) {
        if (q.text(QStringLiteral("住院号")) != s.patientInpatientNo) {
          QTreeWidgetItem* item =
              addItem(nullptr, state + QLatin1Char(' ') + q.text(QStringLiteral("姓名")),
                      q.integer(QStringLiteral("编号")), false);
          item->setData(0, kStateRole, state);
          // The key the record is filed under, read with its 编号.
          item->setData(0, kPatientKeyRole,
                        q.text(QStringLiteral("姓名")) + q.text(QStringLiteral("住院号")));
        }
        if (tree->topLevelItemCount() >= kSimilarRecordLimit) break;
      }
    }
  } else if (tab == 4) {
    wb::Query q =
        personal
            ? db.query(QStringLiteral("select * from 外科手术记录 where 所有者=? order by 编号"),
                       {s.currentUserName})
            : db.query(
                  QStringLiteral("select * from 外科手术记录 where %1 order by 编号").arg(shared));
    tree->clear();
    while (q.next())
      addItem(nullptr, q.text(QStringLiteral("诊断")), q.integer(QStringLiteral("编号")),
              personal && q.text(QStringLiteral("加密")) == QStringLiteral("是"));
  }
  db.close();
}

QString readableCondition(int tab) {
  return QStringLiteral("(ifnull(加密,'')<>'是' or %1=?)").arg(assistantOwnerColumn(tab));
}

// Loads entry `item` of `tab` into the template window; false when it could not.
bool loadEntry(TemplateDocumentWindow* window, QTreeWidgetItem* item, int tab) {
  wb::Database& db = mw().externalDatabase1();
  if (!db.open(app().mainDatabasePath())) {
    ShowConfirmDialog(QStringLiteral("数据库无法打开，模板没有打开！"), 0);
    return false;
  }
  wb::Query q;
  if (tab == 2) {
    const QString state = similarRecordState(item);
    const QString table = PatientStatus::recordTable(state);
    if (!table.isEmpty() &&
        (state != PatientStatus::Discharged || app().rightReadDischargedRecords))
      q = db.query(QStringLiteral("select 数据, 病历 from %1 where %2")
                       .arg(table, assistantRowCondition(tab)),
                   assistantRowValues(item, tab));
  } else {
    q = db.query(QStringLiteral("select * from %1 where %2 and %3")
                     .arg(assistantTable(tab), assistantRowCondition(tab), readableCondition(tab)),
                 assistantRowValues(item, tab) << app().currentUserName);
  }
  wb::DocumentEditor* editor = window->editor();
  editor->SetDocumentModified(false);
  if (!q.next()) {
    db.close();
    editor->StartBlankDocument();
    ShowConfirmDialog(QStringLiteral("此模板已不存在或无权查看！"), 0);
    return false;
  }
  bool ok = true;
  QString sheet;
  // Kept as read: a save compares it with what is stored then.
  window->setStoredContent(q.value(tab == 2 ? QStringLiteral("数据") : QStringLiteral("内容")));
  if (tab == 0 || tab == 1 || tab == 2) {
    const QByteArray bytes = q.bytes(tab == 2 ? QStringLiteral("数据") : QStringLiteral("内容"));
    if (bytes.isEmpty()) editor->StartBlankDocument();
    else ok = editor->LoadDocumentBytes(bytes);
    sheet =
        QStringLiteral("当前模板： ") + (tab == 2 ? q.text(QStringLiteral("病历")) : item->text(0));
  } else {
    StartTextTemplatePage(editor);
    editor->InsertDocumentText(q.text(QStringLiteral("内容")), 2);
    sheet = tab == 3 ? QStringLiteral("当前模板：") + q.text(QStringLiteral("模块主表"))
                     : QStringLiteral("当前模板： 手术记录模板");
  }
  q = wb::Query();
  db.close();
  if (!ok) {
    editor->StartBlankDocument();
    ShowConfirmDialog(QStringLiteral("模板数据已损坏，无法打开！"), 0);
    return false;
  }
  editor->GetSheetName(1);
  editor->RenameSheet(sheet);
  editor->SetDocumentModified(false);
  return true;
}

// Loads the template window for an entry of `tab` (a loaded one keeps its place
// and its document): the home tool bar and the menus stay off while it is open.
TemplateDocumentWindow* showTemplateWindow(int tab) {
  wb::setCustomDrawTree(assistantTree());
  TemplateDocumentWindow* window = LoadTemplateDocumentWindow();
  window->applyButtonStates(tab);
  unit("主页工具条")->setEnabled(false);
  unit("菜单框")->setEnabled(false);
  return window;
}

void setPrivacy(bool makePrivate) {
  QTreeWidgetItem* item = assistantTree()->currentItem();
  const int tab = currentAssistantTab();
  const QString table = assistantTable(tab);
  if (!item || table.isEmpty() || !isAssistantTemplateItem(item, tab)) return;
  wb::Database& db = mw().externalDatabase1();
  if (!db.open(app().mainDatabasePath())) return;
  int changed = 0;
  // Only the owner decides whether a template is shared.
  const bool ok = db.exec(QStringLiteral("UPDATE %1 SET 加密=? where %2 and %3=?")
                              .arg(table, assistantRowCondition(tab), assistantOwnerColumn(tab)),
                          QVariantList{makePrivate ? QStringLiteral("是") : QStringLiteral("否")}
                              << assistantRowValues(item, tab) << app().currentUserName,
                          &changed) &&
                  changed == 1;
  db.close();
  if (!ok) {
    ShowConfirmDialog(QStringLiteral("只有模板的所有者才能加密或共享模板！"), 0);
    return;
  }
  QFont f = item->font(0);
  f.setBold(makePrivate);
  item->setFont(0, f);
}

}  // namespace

int currentAssistantTab() {
  QTabBar* tabs = mainWindow() ? assistantTabs() : nullptr;
  return tabs ? tabs->currentIndex() : -1;
}

QTreeWidget* assistantTree() { return mw().unitAs<QTreeWidget>(QStringLiteral("模板列表框")); }

int assistantItemLevel(const QTreeWidgetItem* item) { return item ? (item->parent() ? 2 : 1) : 0; }

bool isAssistantTemplateItem(const QTreeWidgetItem* item, int tab) {
  if (!item) return false;
  if (tab == 2 || tab == 4) return true;
  return (tab == 0 || tab == 1 || tab == 3) && assistantItemLevel(item) == 2;
}

qint64 assistantItemId(const QTreeWidgetItem* item) {
  return item ? item->data(0, Qt::UserRole).toLongLong() : 0;
}

QString similarRecordState(const QTreeWidgetItem* item) {
  return item ? item->data(0, kStateRole).toString() : QString();
}

QString assistantRowCondition(int tab) {
  switch (tab) {
    case 0:
    case 1:
      return QStringLiteral(
          "编号=? and ifnull(名称1,'')=ifnull(?,'') and ifnull(名称2,'')=ifnull(?,'')");
    case 2:
      return QStringLiteral("编号=? and 检索=?");
    case 3:
      return QStringLiteral(
          "编号=? and ifnull(模块主表,'')=ifnull(?,'') and ifnull(模块名称,'')=ifnull(?,'')");
    default:
      return QStringLiteral("编号=? and ifnull(诊断,'')=ifnull(?,'')");
  }
}

QVariantList assistantRowValues(const QTreeWidgetItem* item, int tab) {
  if (!item) return {0, QString(), QString()};
  const qint64 id = assistantItemId(item);
  if (tab == 2) return {id, item->data(0, kPatientKeyRole).toString()};
  if (tab == 4) return {id, item->text(0)};
  return {id, item->parent() ? item->parent()->text(0) : QString(), item->text(0)};
}

QString assistantTable(int tab) {
  switch (tab) {
    case 0:
      return QStringLiteral("疾病模板");
    case 1:
      return QStringLiteral("示例病历");
    case 3:
      return QStringLiteral("SXZS");
    case 4:
      return QStringLiteral("外科手术记录");
    default:
      return QString();
  }
}

QString assistantOwnerColumn(int tab) {
  return tab == 3 ? QStringLiteral("所属") : QStringLiteral("所有者");
}

bool OffersNewTemplates(int tab) { return tab == 0 || tab == 1 || tab == 3 || tab == 4; }

void StartTextTemplatePage(wb::DocumentEditor* editor) {
  editor->SetDocumentModified(false);
  editor->StartBlankDocument();
  editor->SetPaperSize(1400, 1800);
  editor->SetPageMargins(100, 150, 100, 100);
  editor->SetDocumentModified(false);
}

void ListPersonalTemplates() { listTemplates(true); }

void OnDepartmentRadioButtonClicked() { listTemplates(false); }

void OnAssistantTabsTabChanged() {
  if (!mainWindow()) return;
  {
    const QSignalBlocker block(assistantTree());
    assistantTree()->clear();
  }
  ListPersonalTemplates();
}

void OnAssistantTabsClicked() {
  if (!mainWindow()) return;
  MainWindow& w = mw();
  const int W = w.width();
  {
    const QSignalBlocker block(assistantTree());
    assistantTree()->clear();
  }
  QWidget* panel = unit("模板外形框");
  QWidget* content = w.contentFrame();
  QWidget* pane = unit("助手外形框");
  QWidget* tabs = unit("助手选择夹");
  if (panel->width() > 40) {
    panel->resize(0, panel->height());
    content->resize(W - 226, content->height());
    pane->setGeometry(content->x() + content->width(), 94, 28, content->height());
    tabs->setGeometry(panel->x() + panel->width(), 0, 28, pane->height());
    UnloadTemplateDocumentWindow();
  } else {
    ListPersonalTemplates();
    panel->resize(170, panel->height());
    content->resize(W - 170 - 226, content->height());
    pane->setGeometry(content->x() + content->width() + 4, 94, 198, content->height());
    tabs->setGeometry(panel->x() + panel->width() - 1, 0, 28, pane->height());
  }
  panel->resize(panel->width(), pane->height());
  QWidget* record = unit("病历外形框");
  record->setGeometry(192, 94, content->width(), content->height());
  QWidget* recordTabs = unit("病历选择夹");
  recordTabs->setGeometry(1, 1, record->width() - 3, recordTabs->height());
  const QRect inner(1, 34, record->width() - 2, record->height() - 35);
  unit("办公组件1")->setGeometry(inner);
  unit("一般信息框")->setGeometry(inner);
}

void OpenSelectedTemplate(int cause) {
  if (!mainWindow()) return;
  const int tab = currentAssistantTab();
  if (TemplateDocumentWindow* window = templateDocumentWindow()) window->applyButtonStates(tab);
  if (cause != 1) return;
  QTreeWidget* tree = assistantTree();
  QTreeWidgetItem* item = tree->currentItem();
  if (!item) return;
  if (isAssistantTemplateItem(item, tab)) {
    TemplateDocumentWindow* window = showTemplateWindow(tab);
    // A window left on an entry that did not load would offer to save it over
    // the row that was chosen (a damaged one, or another's).
    if (!loadEntry(window, item, tab)) UnloadTemplateDocumentWindow();
  } else {
    UnloadTemplateDocumentWindow();
  }
}

void RelistSimilarRecords() {
  if (!mainWindow()) return;
  if (currentAssistantTab() != 2 || unit("模板外形框")->width() <= 40) return;
  mw().unitAs<QRadioButton>(QStringLiteral("个人单选框"))->setChecked(true);
  mw().unitAs<QRadioButton>(QStringLiteral("科室单选框"))->setChecked(false);
  ListPersonalTemplates();
}

void OnAssistantPopupMakePrivateSelected() { setPrivacy(true); }
void OnAssistantPopupMakeSharedSelected() { setPrivacy(false); }

void OnNewPopupNewTemplateSelected() {
  if (!mainWindow()) return;
  const int tab = currentAssistantTab();
  if (!OffersNewTemplates(tab)) return;
  // A window already open keeps the document it shows: that becomes the new
  // template, as with its own 新增按钮. Otherwise the new one starts empty.
  const bool wasOpen = templateDocumentWindow() != nullptr;
  TemplateDocumentWindow* window = showTemplateWindow(tab);
  if (!wasOpen && (tab == 3 || tab == 4)) StartTextTemplatePage(window->editor());
  // Nothing made: a window opened only for it would show an entry that does not exist.
  if (!NewAssistantTemplate() && !wasOpen) UnloadTemplateDocumentWindow();
}

void BindAssistantPaneUnits() {
  MainWindow& w = mw();
  auto* own = w.unitAs<QRadioButton>(QStringLiteral("个人单选框"));
  auto* shared = w.unitAs<QRadioButton>(QStringLiteral("科室单选框"));
  own->setText(QStringLiteral("个人模板"));
  shared->setText(QStringLiteral("科室模板"));
  // Wide enough for the captions side by side in the 170-wide panel.
  own->setGeometry(4, own->y(), 80, own->height());
  shared->setGeometry(86, shared->y(), 80, shared->height());
  own->setChecked(true);
  QObject::connect(own, &QRadioButton::clicked, &w, &ListPersonalTemplates);
  QObject::connect(shared, &QRadioButton::clicked, &w, &OnDepartmentRadioButtonClicked);
  QTabBar* tabs = assistantTabs();
  // A click on the tab strip folds the panel when it is open on that tab and
  // unfolds it when it is folded; choosing another tab lists that tab.
  QObject::connect(tabs, &QTabBar::tabBarClicked, &w, [tabs](int index) {
    if (index < 0) return;
    if (mw().unit(QStringLiteral("模板外形框"))->width() <= 40 || index == tabs->currentIndex())
      OnAssistantTabsClicked();
  });
  QObject::connect(tabs, &QTabBar::currentChanged, &w, [] { OnAssistantTabsTabChanged(); });
  QTreeWidget* tree = assistantTree();
  QObject::connect(tree, &QTreeWidget::currentItemChanged, &w, [] { OpenSelectedTemplate(1); });
  if (QMenu* menu = w.popupMenu(QStringLiteral("助手菜单"))) {
    QAction* makePrivate = menu->addAction(QStringLiteral("加密模板"));
    makePrivate->setObjectName(QStringLiteral("加密模板"));
    QAction* makeShared = menu->addAction(QStringLiteral("共享模板"));
    makeShared->setObjectName(QStringLiteral("共享模板"));
    QObject::connect(makePrivate, &QAction::triggered, &w, &OnAssistantPopupMakePrivateSelected);
    QObject::connect(makeShared, &QAction::triggered, &w, &OnAssistantPopupMakeSharedSelected);
    QMenu* newMenu = w.popupMenu(QStringLiteral("新增"));
    QAction* newTemplate = newMenu->addAction(QStringLiteral("新增模板"));
    newTemplate->setObjectName(QStringLiteral("新增模板"));
    QObject::connect(newTemplate, &QAction::triggered, &w, &OnNewPopupNewTemplateSelected);
    tree->setContextMenuPolicy(Qt::CustomContextMenu);
    // On a template item: what can be done to it. Anywhere else (a group, the
    // empty space, an empty list): a new template of the tab.
    QObject::connect(tree, &QWidget::customContextMenuRequested, &w,
                     [tree, menu, newMenu](const QPoint& pos) {
                       const int tab = currentAssistantTab();
                       const QPoint global = tree->viewport()->mapToGlobal(pos);
                       QTreeWidgetItem* at = tree->itemAt(pos);
                       if (isAssistantTemplateItem(at, tab)) {
                         if (tab != 2 && isAssistantTemplateItem(tree->currentItem(), tab))
                           menu->popup(global);
                       } else if (OffersNewTemplates(tab)) {
                         // The group clicked is the one the new template joins
                         // (choosing it closed the window, which let go of it).
                         if (at) {
                           const QSignalBlocker block(tree);
                           tree->setCurrentItem(at);
                         }
                         newMenu->popup(global);
                       }
                     });
  }
}
