#include "admin/change_password_dialog.h"
#include "admin/statistics_window.h"
#include "admin/system_settings_window.h"
#include "admin/user_rights_window.h"
#include "platform/ui/dialogs.h"
#include "startup/app_state.h"
#include "startup/hooks.h"
#include "startup/main_window.h"

// 维护 > 用户密码: a system manager maintains the department's accounts,
// everybody else changes the own password only.
void OnMaintenanceMenuUserPasswordSelected() {
  MainWindow* w = mainWindow();
  if (app().rightSystemAdmin) {
    UserRightsWindow window(w);
    wb::dialogs().runModal(&window, window.objectName());
  } else {
    ChangePasswordDialog dialog(w);
    wb::dialogs().runModal(&dialog, dialog.objectName());
  }
}

// Statistics, system settings and user administration plug their routines in here.
void InstallAdminHooks() {
  Hooks& h = hooks();
  h.onStatisticsMenuStatisticDataSelected = OnStatisticsMenuStatisticDataSelected;
  h.onMaintenanceMenuUserPasswordSelected = OnMaintenanceMenuUserPasswordSelected;
  h.onMaintenanceMenuSettingsSelected = OnMaintenanceMenuSettingsSelected;
  h.mainWindowCreated.push_back(BindSystemSettingsToolBar);
}
