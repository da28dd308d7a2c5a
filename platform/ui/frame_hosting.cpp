/*
 * Hosts one window inside another and ends windows in two steps. destroyWindow marks a window with
 * a dynamic property, hides and disables it, and defers its deletion. isWindowLoaded and
 * loadedWindow treat any marked window as already gone. raiseInOrder compares the parent's child
 * order with the wanted order before raising anything, and makeExclusive ties checkable buttons
 * together through signal handlers.
 */
#include "platform/ui/frame_hosting.h"

#include <QAbstractButton>
#include <QApplication>
#include <QWidget>

namespace wb {

namespace {
const char* const kGone = "wbWindowGone";
}

void placeInFrame(QWidget* frame, QWidget* window, QPoint origin) {
  if (!frame || !window) return;
  if (window->parentWidget() != frame) window->setParent(frame, Qt::Widget);
  window->setGeometry(QRect(origin, frame->contentsRect().size()));
  window->show();
}

void destroyWindow(QWidget* window) {
  // The mark makes a second call a no-op, so deletion is requested only once.
  if (!window || window->property(kGone).toBool()) return;
  window->setProperty(kGone, true);
  window->hide();
  window->setEnabled(false);
  window->deleteLater();
}

bool isWindowLoaded(const QWidget* window) { return window && !window->property(kGone).toBool(); }

QWidget* loadedWindow(const QString& name) {
  const QWidgetList all = QApplication::allWidgets();
  for (QWidget* w : all)
    if (w->objectName() == name && isWindowLoaded(w)) return w;
  return nullptr;
}

void raiseInOrder(const QList<QWidget*>& widgets) {
  if (widgets.isEmpty()) return;
  const QWidget* parent = widgets.first()->parentWidget();
  bool inPlace = parent != nullptr;
  // Only the order of the child widgets decides what covers what: other
  // children (a layout, a timer, a window of their own) are passed over.
  const QObjectList& children = parent ? parent->children() : QObjectList();
  qsizetype left = widgets.size();
  // Walks the parent's widget children from the top down, matching them against the list from its
  // last entry; any mismatch or widget not yet created stops the walk, and every widget is raised.
  // E.g. with children A, B, C and the list {B, C}: C matches, then B matches, left reaches 0 and
  // nothing is raised.
  for (qsizetype i = children.size() - 1; inPlace && left > 0 && i >= 0; --i) {
    QObject* child = children.at(i);
    if (!child->isWidgetType() || static_cast<QWidget*>(child)->isWindow()) continue;
    const QWidget* w = widgets.at(--left);
    inPlace = child == w && w->testAttribute(Qt::WA_WState_Created);
  }
  if (inPlace && left == 0) return;
  for (QWidget* w : widgets) w->raise();
}

void makeExclusive(const QList<QAbstractButton*>& buttons) {
  for (QAbstractButton* b : buttons) {
    b->setCheckable(true);
    b->setAutoExclusive(false);
    QObject::connect(b, &QAbstractButton::toggled, b, [b, buttons](bool on) {
      if (!on) return;
      for (QAbstractButton* other : buttons)
        if (other != b) other->setChecked(false);
    });
    // A click on the checked button leaves it checked, as with radio buttons.
    QObject::connect(b, &QAbstractButton::clicked, b, [b] {
      if (!b->isChecked()) b->setChecked(true);
    });
  }
}

}  // namespace wb
