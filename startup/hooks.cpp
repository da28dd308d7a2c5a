#include "startup/hooks.h"

Hooks& hooks() {
  static Hooks registry;
  return registry;
}

void InstallHooks() {
  // Each subsystem adds one call to its own installer here.
}
