#pragma once
// Geometries of a window's units by unit name, so that a layout rule can be a
// pure function from sizes to rectangles and be applied in one step.

#include <QHash>
#include <QRect>
#include <QString>

class QWidget;

namespace wb {

using UnitRects = QHash<QString, QRect>;
// A window's own units by name (a window keeps this list itself: searching by
// name could find a unit of another window placed inside one of its frames).
using Units = QHash<QString, QWidget*>;

// The geometry (relative to its parent) of each unit.
UnitRects readUnitGeometries(const Units& units);

// Moves each unit named in `rects` to its rectangle. A negative width or
// height (a window smaller than the rule allows for) becomes 0.
void applyUnitGeometries(const Units& units, const UnitRects& rects);

}  // namespace wb
