#include "startup/hooks.h"

// The format-template page and the assistant templates plug their routines in here.
void InstallTemplateHooks() {}
