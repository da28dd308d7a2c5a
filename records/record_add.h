#pragma once
// New record documents from format templates: the 添加 menu, 更多模板 and
// the template list window.

#include <QDialog>

#include "platform/db/database.h"

class QTreeWidget;
class QPushButton;

// 添加 > item 1 to 20.
void OnAddMenuItemSelected(int position);
void OnAddMenuMoreTemplatesSelected();
// Adds the template named by addTemplateKey to the current patient. False when
// nothing was added (refused, not found, or failed; each says why).
bool AddRecordFromFormatTemplate();

// "格式模板列表": every template of the paper format.
class FormatTemplateListWindow : public QDialog {
  Q_OBJECT
 public:
  explicit FormatTemplateListWindow(QWidget* parent = nullptr);
  QTreeWidget* templateTree() const { return tree_; }
  QPushButton* addButton() const { return add_; }
  bool OpenTemplateListDatabase();

 private:
  void OnFormatTemplateListWindowCreated();
  void OnFormatTemplateListWindowButton1Clicked();

  QTreeWidget* tree_ = nullptr;
  QPushButton* add_ = nullptr;
  wb::Database db_;  // 外部数据库1
};
