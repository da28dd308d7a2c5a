#include "startup/hooks.h"

#include "records/record_add.h"
#include "records/record_commands.h"
#include "records/record_view.h"
#include "startup/backup_restore.h"
#include "startup/patient_list.h"
#include "startup/patient_move_commands.h"
#include "startup/patient_registration_window.h"
#include "startup/patient_selection.h"
#include "startup/main_window.h"

#include <QRadioButton>
#include <QSignalBlocker>
#include <QTabBar>
#include <QTreeWidget>

Hooks& hooks() {
  static Hooks registry;
  return registry;
}

void InstallHooks() {
  // Each subsystem adds one call to its own installer here.
  Hooks& h = hooks();
  h.mayLeaveRecord = AskSaveQuestion;
  h.clearRecordModified = ForgetShownRecord;
  h.menuBarMade.push_back(ApplyRecordMenuRights);
  h.onMainWindowSaveButtonClicked = OnMainWindowSaveButtonClicked;
  h.onFileMenuSaveRecordSelected = OnFileMenuSaveRecordSelected;
  h.onAddMenuItemSelected = OnAddMenuItemSelected;
  h.onAddMenuMoreTemplatesSelected = OnAddMenuMoreTemplatesSelected;
  InstallRecordCommandHooks();
  InstallTemplateHooks();
  InstallChartHooks();
  InstallAdminHooks();
  h.listInHospitalPatients = ListInHospitalPatients;
  h.listPendingPatients = ListPendingPatients;
  h.listDischargedPatients = ListDischargedPatients;
  h.onRecordMenuRegisterPatientSelected = OnRegisterButtonClicked;
  h.onRegisterButtonClicked = OnRegisterButtonClicked;
  h.onRecordMenuDeletePatientSelected = DeletePatient;
  h.onDeletePatientButtonClicked = DeletePatient;
  h.movePatientToPending = MovePatientToPending;
  h.dischargePatient = DischargePatient;
  h.returnPatientToWard = ReturnPatientToWard;
  h.onHelpMenuDataBackupSelected = OnHelpMenuDataBackupSelected;
  h.onHelpMenuDataRestoreSelected = OnHelpMenuDataRestoreSelected;
  backupRestoreHooks().askSaveQuestion = [] {
    return !hooks().mayLeaveRecord || hooks().mayLeaveRecord();
  };
  backupRestoreHooks().afterRestore = [] {
    // The replaced file's rows are gone: show the restored patients afresh,
    // and no patient of the old file stays on show or in reach of an action.
    if (MainWindow* w = mainWindow()) {
      w->unit(QStringLiteral("病历外形框"))->hide();
      CloseContentFrameWindow();
      ForgetLoadedPatient();
      RelistShownPatients();
    }
  };
  PatientRegistrationWindow::afterAdmission() = [] {
    // Show the user's own in-hospital patients and open the last one listed.
    MainWindow* w = mainWindow();
    if (!w) return;
    w->unitAs<QTabBar>(QStringLiteral("患者选择夹"))->setCurrentIndex(0);
    ListInHospitalPatients();
    w->inHospitalButton()->setChecked(true);
    w->pendingButton()->setChecked(false);
    w->dischargedButton()->setChecked(false);
    QTreeWidget* tree = w->patientTree();
    if (tree->topLevelItemCount() > 0) {
      const QSignalBlocker block(tree);
      tree->setCurrentItem(tree->topLevelItem(tree->topLevelItemCount() - 1));
    }
    OpenSelectedPatient(1);
  };
}
