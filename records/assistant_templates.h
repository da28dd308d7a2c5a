#pragma once
// The assistant pane of the home page: five tabs of writing aids (disease
// templates, sample records, similar records, record modules, surgery
// records), each listed as the user's own entries or the shared ones, and the
// opening of a chosen entry in the template document window.

#include <QString>
#include <QVariantList>

class QTreeWidget;
class QTreeWidgetItem;
namespace wb {
class DocumentEditor;
}

// The tab of 助手选择夹 on show (0 疾病模板 … 4 手术记录).
int currentAssistantTab();
QTreeWidget* assistantTree();  // 模板列表框
// 1 for a top-level item, 2 for a child, 0 for none.
int assistantItemLevel(const QTreeWidgetItem* item);
// A template item: level 2 on the grouped tabs (0, 1, 3), any item on 2 and 4.
bool isAssistantTemplateItem(const QTreeWidgetItem* item, int tab);
qint64 assistantItemId(const QTreeWidgetItem* item);
// The state (在院, 待结, 出院) of a similar-records item.
QString similarRecordState(const QTreeWidgetItem* item);

// The row of entry `item` of `tab` is named by its 编号 and by the names it
// is listed under (a similar record: by the key of its patient), so that a row
// that changed hands (the file was replaced from another copy) is neither read
// nor written as this entry. The condition, and the values it binds in order.
QString assistantRowCondition(int tab);
QVariantList assistantRowValues(const QTreeWidgetItem* item, int tab);

// The table of a tab (empty for tab 2) and its owner column.
QString assistantTable(int tab);
QString assistantOwnerColumn(int tab);

// The tabs whose templates the user makes: every tab but the similar records.
bool OffersNewTemplates(int tab);
// An empty page of the form the text templates (record modules, surgery
// records) are shown on, unmodified.
void StartTextTemplatePage(wb::DocumentEditor* editor);

void ListPersonalTemplates();
void OnDepartmentRadioButtonClicked();
void OnAssistantTabsTabChanged();
void OnAssistantTabsClicked();
void OpenSelectedTemplate(int cause);
// After a record tab was shown: the similar-records tab follows it.
void RelistSimilarRecords();
// 助手菜单 of the template list: make the chosen entry private or shared.
void OnAssistantPopupMakePrivateSelected();
void OnAssistantPopupMakeSharedSelected();
// 新增 > 新增模板 of the template list (a right click where no template item
// is, the empty list included): a new template of the tab on show, made in the
// template window as its 新增按钮 makes one, so that a new ward makes its first.
void OnNewPopupNewTemplateSelected();

// Binds the pane's units (once, when the main window is made).
void BindAssistantPaneUnits();
