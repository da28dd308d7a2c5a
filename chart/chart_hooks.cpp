#include "startup/hooks.h"

// The temperature chart plugs its routines in here.
void InstallChartHooks() {}
