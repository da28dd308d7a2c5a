#pragma once
// The system-settings page: twelve settings items in a tree, the chosen
// item's rows in a grid, and the tool bar that adds, deletes and saves rows.
// Only a system manager reaches it.

#include <QPointer>
#include <QSize>
#include <QWidget>

#include "platform/db/database.h"
#include "platform/ui/unit_geometry.h"

class QLabel;
class QTreeWidget;
namespace wb {
class GridUnit;
}

class SystemSettingsWindow : public QWidget {
  Q_OBJECT
 public:
  explicit SystemSettingsWindow(QWidget* owner = nullptr);
  ~SystemSettingsWindow() override;

  QTreeWidget* itemTree() const { return tree_; }  // 项目列表框
  wb::GridUnit* grid() const { return grid_; }     // 高级表格1
  QLabel* helpLabel() const { return help_; }      // 帮助标签
  int currentItem() const;

  // The layout rule: unit rectangles for a client size.
  static wb::UnitRects layoutFor(QSize client);

  void ShowSettingsItem(int);
  void OnAdvancedGrid1ClickedAt(int x, int y);
  void OnAddItemButtonClicked();
  void OnDeleteItemButtonClicked();
  void OnSaveItemButtonClicked();
  void SaveSettingsItem();

 protected:
  void resizeEvent(QResizeEvent* event) override;

 private:
  void OnSystemSettingsWindowCreated();
  void OnSystemSettingsWindowResized();
  void OnSystemSettingsWindowWillBeDestroyed();
  bool OpenSettingsDatabase();
  QString itemCaption() const;
  void setItemButtonsEnabled(bool enabled);
  void fillDictionary(const QString& category);
  // Writes the chosen item back and says how it went; true when it was written.
  // Stores the shown item. `logged` tells whether its log entry went into the
  // same commit (an item of dzbl.mdb); the caller logs the others.
  bool saveSettings(bool* logged);

  wb::Units units_;
  QTreeWidget* tree_ = nullptr;
  wb::GridUnit* grid_ = nullptr;
  QLabel* help_ = nullptr;
  wb::Database connection_;  // 数据库连接 / 外部数据库1
  QPointer<QTreeWidget> patientTree_;
};

// The settings window standing in the settings frame, or nullptr.
SystemSettingsWindow* loadedSystemSettingsWindow();

// Menu and tool-bar routines of the page.
void OnMaintenanceMenuSettingsSelected();
void OnExitSettingsButtonClicked();
// Binds the tool bar 系统设置工具条 of the main window.
void BindSystemSettingsToolBar();
// The main window's caption after the hospital name or department changed.
void RefreshMainWindowTitle();
