#pragma once
// The layout rule of MainWindow as a pure function: from the client size,
// whether the assistant pane is shown and the units' present rectangles, the
// rectangles every unit takes. The rules run top to bottom and a rule reads
// the rectangles that the rules above it have already set.

#include <QSize>
#include <QStringList>

#include "platform/ui/unit_geometry.h"

// The units the layout moves or reads, in the order of the rules.
const QStringList& mainWindowLayoutUnits();

// `current` holds each unit's present rectangle (a missing unit counts as an
// empty rectangle at 0, 0); the result holds every unit of
// mainWindowLayoutUnits() with its new rectangle. Sizes may come out negative
// for a client area smaller than the rules allow for.
wb::UnitRects LayOutMainWindow(QSize client, bool assistantShown, const wb::UnitRects& current);
