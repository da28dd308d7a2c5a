#pragma once
// Placing one window inside another, and ending a window so that the rest of
// the program sees it gone at once even while it is still on the call stack.

#include <QList>
#include <QPoint>
#include <QString>

class QAbstractButton;
class QWidget;

namespace wb {

// Makes `window` a child of `frame` at `origin`, sized to the frame's client
// area, and shows it.
void placeInFrame(QWidget* frame, QWidget* window, QPoint origin = QPoint(0, 0));

// Ends `window`: it is hidden and counts as gone from this moment on
// (isWindowLoaded, loadedWindow); the object itself is deleted when the event
// loop next runs, so a routine of that window that is still running (a menu
// item that replaces its own window) returns safely.
void destroyWindow(QWidget* window);

// False for nullptr and for a window that destroyWindow has ended.
bool isWindowLoaded(const QWidget* window);

// The loaded window whose object name is `name`, or nullptr.
QWidget* loadedWindow(const QString& name);

// Raises `widgets` (siblings) over the other widgets beside them, in this
// order, the last topmost, as raise() on each in turn does. Where they already
// stand so, nothing is done: raise() on a widget that was not the topmost has
// its whole area painted again, and a window that raises the same frames on
// every choice would repaint them all each time.
void raiseInOrder(const QList<QWidget*>& widgets);

// Makes the buttons exclusive (checking one unchecks the others, a click on
// the checked one keeps it checked) while still allowing the program to
// uncheck all of them, which auto-exclusive radio buttons refuse.
void makeExclusive(const QList<QAbstractButton*>& buttons);

}  // namespace wb
