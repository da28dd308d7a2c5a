#include "platform/ui/unit_geometry.h"

#include <QWidget>

namespace wb {

UnitRects readUnitGeometries(const Units& units) {
  UnitRects rects;
  for (auto it = units.cbegin(); it != units.cend(); ++it)
    rects.insert(it.key(), it.value()->geometry());
  return rects;
}

void applyUnitGeometries(const Units& units, const UnitRects& rects) {
  for (auto it = rects.cbegin(); it != rects.cend(); ++it) {
    QWidget* w = units.value(it.key());
    if (!w) continue;
    const QRect& r = it.value();
    const QRect target(r.x(), r.y(), qMax(0, r.width()), qMax(0, r.height()));
    if (w->geometry() != target) w->setGeometry(target);
  }
}

}  // namespace wb
