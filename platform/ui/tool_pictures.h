#pragma once
// The pictures of the editing tool buttons. They are drawn here with QPainter rather
// than taken from an icon theme: the program then needs no theme at run time, and a
// button looks the same on every desktop, offscreen and in print previews.

#include <QIcon>
#include <QString>
#include <QStringList>

namespace wb {

// The picture named `name`, drawn for 20 pixels (and twice that for dense
// screens); a null icon for a name that has none. Names: open, save, saveAs, cut,
// copy, paste, undo (an arrow turning left), redo (turning right), font, paragraph,
// picture, alignLeft, alignCenter, alignRight, alignDistributed, superscript,
// normalScript, subscript, print, continuePrint, exit, replace, table, drawLine,
// eraseLine, mergeCells, lockCells, unlockCells, lockTable, unlockTable, color, bold,
// objectProperties.
QIcon toolPicture(const QString& name);

}  // namespace wb
