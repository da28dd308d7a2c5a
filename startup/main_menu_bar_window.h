#pragma once
// The menu bar of the home page: a window of its own that places itself into
// the main window's menu frame, hides what the user's rights do not allow,
// reads the paper format and the page-header flags, and fills the add menu
// with up to twenty format templates.

#include <QWidget>

#include "platform/db/database.h"

class QAction;
class QMenu;
class QMenuBar;

class MainMenuBarWindow : public QWidget {
  Q_OBJECT
 public:
  explicit MainMenuBarWindow(QWidget* owner = nullptr);

  QMenuBar* menuBarUnit() const { return bar_; }  // 超级菜单
  // A menu by its caption (blanks included, e.g. " 文件 ").
  QMenu* menu(const QString& caption) const;
  // An item of a menu by its caption; the add items are "C1" to "C20" by name.
  QAction* item(const QString& menuCaption, const QString& itemCaption) const;
  // Add item n (1 to 20).
  QAction* addItem(int n) const;

  void BuildAddMenuTable();
  void LoadAddMenuCaptions();

 protected:
  void resizeEvent(QResizeEvent* event) override;

 private:
  void OnMainMenuBarWindowCreated();
  void OnMainMenuBarWindowResized();
  void readPaperAndHeaderFlags();
  void hideAddItemsFrom(int n);

  QMenuBar* bar_ = nullptr;
  QList<QMenu*> menus_;
  QList<QAction*> addItems_;
  wb::Database database1_;  // 外部数据库1
};
