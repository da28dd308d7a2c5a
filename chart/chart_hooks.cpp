#include <QAction>
#include <QMenu>

#include "chart/temperature_chart_window.h"
#include "startup/hooks.h"
#include "startup/main_window.h"

// The temperature chart plugs its routines in here.
void InstallChartHooks() {
  Hooks& h = hooks();
  h.isTemperatureChartLoaded = [] { return temperatureChartWindow() != nullptr; };
  // Another patient chosen while the chart is open: its chart from page 1.
  h.showTemperatureChartTab = [] {
    if (chart::TemperatureChartWindow* w = temperatureChartWindow()) {
      w->selectTab(3);
      w->ShowTemperatureChartTab();
    }
  };
  h.mainWindowCreated.push_back([] {
    MainWindow* w = mainWindow();
    if (!w) return;
    QMenu* menu = w->popupMenu(QStringLiteral("列表菜单"));
    if (!menu) return;
    if (QAction* a = menu->findChild<QAction*>(QStringLiteral("体 温 单")))
      QObject::connect(a, &QAction::triggered, w,
                       [] { OnPatientListPopupTemperatureChartSelected(); });
  });
}
