#include "startup/menu_bar_window.h"

#include <QAction>
#include <QFrame>
#include <QMenu>
#include <QMenuBar>
#include <QResizeEvent>

#include "platform/ui/frame_hosting.h"
#include "startup/app_state.h"
#include "startup/hooks.h"
#include "startup/main_window.h"

const QString MenuBarWindow::Separator = QStringLiteral("-");

MenuBarWindow::MenuBarWindow(QWidget* owner, const QString& name, const QSize& size)
    : QWidget(owner) {
  setObjectName(name);
  resize(size);
  bar_ = new QMenuBar(this);
  bar_->setObjectName(QStringLiteral("超级菜单"));
  bar_->setNativeMenuBar(false);
  bar_->setGeometry(0, 0, size.width(), 20);
}

QMenu* MenuBarWindow::addMenu(const QString& title, const QList<Item>& items) {
  QMenu* m = bar_->addMenu(title);
  m->setObjectName(title);
  menus_ << m;
  int separators = 0;
  for (const Item& i : items) {
    if (i.caption == Separator) {
      m->addSeparator()->setObjectName(QStringLiteral("-%1").arg(++separators));
      continue;
    }
    QAction* a = m->addAction(i.caption);
    a->setObjectName(i.caption);
    if (i.routine) connect(a, &QAction::triggered, this, i.routine);
  }
  return m;
}

QMenu* MenuBarWindow::menu(const QString& caption) const {
  for (QMenu* m : menus_)
    if (m->objectName() == caption) return m;
  return nullptr;
}

QAction* MenuBarWindow::item(const QString& menuCaption, const QString& itemCaption) const {
  QMenu* m = menu(menuCaption);
  if (!m) return nullptr;
  for (QAction* a : m->actions())
    if (a->objectName() == itemCaption) return a;
  return nullptr;
}

void MenuBarWindow::placeInMenuFrame() {
  EmbedInMenuFrame(this);
  applyMenuRights();
}

void MenuBarWindow::applyMenuRights() {
  // A bar made again (leaving a page, a new paper format) must not offer what
  // the bar before it had greyed for the chosen patient.
  if (MainWindow* w = mainWindow()) w->ReapplyPatientMenuGating();
  for (const Hooks::Routine& rights : hooks().menuBarMade) callHook(rights);
}

void MenuBarWindow::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  MainWindow* w = mainWindow();
  if (!w || parentWidget() != w->menuFrame()) return;
  const QSize client = w->menuFrame()->contentsRect().size();
  const QRect target(-1, 1, client.width() + 1, client.height());
  if (geometry() != target) setGeometry(target);
  bar_->setGeometry(0, 0, width(), qMax(height(), 20));
}

MenuBarWindow* menuBarInFrame() {
  for (const FrameChild& c : app().menuFrameChildren)
    if (auto* bar = qobject_cast<MenuBarWindow*>(c.window.data()))
      if (wb::isWindowLoaded(bar)) return bar;
  return nullptr;
}
