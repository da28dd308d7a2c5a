#include "startup/hooks.h"

// Statistics, system settings and user administration plug their routines in here.
void InstallAdminHooks() {}
