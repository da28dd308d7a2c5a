#pragma once
// A window that stands in the main window's menu frame and draws its menus on
// a menu bar unit of its own (超级菜单). The home menu bar and the
// format-template menu bar are both made here: their menus from tables of
// items, one placement into the frame, one layout when the frame changes size,
// and, for every bar made, the rights that decide what its items allow.

#include <QWidget>

#include <functional>

class QAction;
class QMenu;
class QMenuBar;

class MenuBarWindow : public QWidget {
  Q_OBJECT
 public:
  using Routine = std::function<void()>;
  // One item of a menu; the caption "-" is a separator (named "-1", "-2", …
  // within its menu).
  struct Item {
    QString caption;
    Routine routine;
  };
  static const QString Separator;

  QMenuBar* menuBarUnit() const { return bar_; }  // 超级菜单
  // A menu by its caption (blanks included, e.g. " 文件 ").
  QMenu* menu(const QString& caption) const;
  // An item of a menu by its caption (or a separator by its name).
  QAction* item(const QString& menuCaption, const QString& itemCaption) const;

 protected:
  MenuBarWindow(QWidget* owner, const QString& name, const QSize& size);
  QMenu* addMenu(const QString& title, const QList<Item>& items);
  // Puts the window into the menu frame (the window that stood there is gone
  // at once) and applies every right that concerns a menu bar to this one.
  // Each kind of bar calls it from its created routine.
  void placeInMenuFrame();
  // Applies the rights again (after the bar's own items changed).
  void applyMenuRights();
  void resizeEvent(QResizeEvent* event) override;

 private:
  QMenuBar* bar_ = nullptr;
  QList<QMenu*> menus_;
};

// The menu bar that stands in the menu frame now (either kind), or nullptr.
MenuBarWindow* menuBarInFrame();
