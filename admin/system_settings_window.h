#pragma once
// The system-settings page: twelve settings items in a tree, the chosen
// item's rows in a grid, and the tool bar that adds, deletes and saves rows.
// Only a system manager reaches it.

#include <QPointer>
#include <QSize>
#include <QWidget>

#include <vector>

#include "admin/settings_rows.h"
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

  // The columns of the current item that a save writes.
  std::vector<SettingsColumn> columns() const;
  QVariant cellValue(int row, const SettingsColumn& column) const;
  // Keeps with a row just filled its key, the stored values it shows and its
  // cells as shown, so that a save knows what the user changed.
  void rememberRow(int row, const QVariant& key, const QVariantMap& stored);
  // A column's caption without the blanks that space it out.
  QString fieldName(int column) const;
  // Grid row `row` as shown and as it stands; the first refusal of a changed
  // cell goes to `refusal` (when given).
  SettingsRow rowAt(int row, QString* refusal) const;
  // Rows 1 to `lastRow`, then the deleted ones.
  QVector<SettingsRow> changedRows(int lastRow, QString* refusal) const;
  // Writes the chosen item back and says how it went; true when it was written.
  bool saveSettings();

  // The stored rows deleted in the grid: they go, and into the log, with the save.
  QVector<SettingsRow> deleted_;
  wb::Units units_;
  QTreeWidget* tree_ = nullptr;
  wb::GridUnit* grid_ = nullptr;
  QLabel* help_ = nullptr;
  wb::Database connection_;  // 数据库连接 / 外部数据库1
  QPointer<QTreeWidget> patientTree_;
};

// The settings window, standing in the settings frame or kept aside while the
// statistics stand there; nullptr when there is none.
SystemSettingsWindow* loadedSystemSettingsWindow();
// Takes the settings window out of the settings frame without ending it, so
// that the statistics placed there next keep its unsaved edits alive.
void KeepSettingsWindowAside();

// Menu and tool-bar routines of the page.
void OnMaintenanceMenuSettingsSelected();
void OnExitSettingsButtonClicked();
// Binds the tool bar 系统设置工具条 of the main window.
void BindSystemSettingsToolBar();
// The main window's caption after the hospital name or department changed.
void RefreshMainWindowTitle();
