#pragma once
// The menu bar of the home page: a window of its own that places itself into
// the main window's menu frame, hides what the user's rights do not allow,
// reads the paper format and the page-header flags, and fills the add menu
// with up to twenty format templates.

#include "platform/db/database.h"
#include "startup/menu_bar_window.h"

class MainMenuBarWindow : public MenuBarWindow {
  Q_OBJECT
 public:
  explicit MainMenuBarWindow(QWidget* owner = nullptr);

  // Add item n (1 to 20); by name the add items are "C1" to "C20".
  QAction* addItem(int n) const;

  void BuildAddMenuTable();
  void LoadAddMenuCaptions();

 private:
  void OnMainMenuBarWindowCreated();
  void readPaperAndHeaderFlags();
  void hideAddItemsFrom(int n);

  QList<QAction*> addItems_;
  wb::Database database1_;  // 外部数据库1
};
