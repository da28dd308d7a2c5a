#include "startup/patient_move_commands.h"

#include <QAction>
#include <QMenu>
#include <QRadioButton>
#include <QSignalBlocker>
#include <QTreeWidget>

#include "platform/ui/dialogs.h"
#include "startup/app_state.h"
#include "startup/confirm_dialog.h"
#include "startup/database_access.h"
#include "startup/discharge_dialog.h"
#include "startup/hooks.h"
#include "startup/main_window.h"
#include "startup/patient_list.h"
#include "startup/patient_moves.h"
#include "startup/patient_registry.h"
#include "startup/patient_selection.h"
#include "startup/patient_transfer_dialog.h"

namespace {

MainWindow& mw() { return *mainWindow(); }

bool recordViewShown() { return !mw().unit(QStringLiteral("病历外形框"))->isHidden(); }

// The patient the record view shows: the row and the record key both come
// from the one patient row that was loaded, never the row from the list and
// the key from the fields.
bool currentPatient(MovingPatient* p) {
  p->id = LoadedPatientId();
  p->name = app().patientName;
  p->inpatientNo = app().patientInpatientNo;
  return p->id > 0;
}

// The common road of the three moves. `details` only for a discharge.
void runMove(const QString& to, const QString& refused, const QString& success,
             const QString& failure) {
  MainWindow& w = mw();
  const bool targetShown =
      (to == PatientStatus::InHospital && w.inHospitalButton()->isChecked()) ||
      (to == PatientStatus::AwaitingSettlement && w.pendingButton()->isChecked()) ||
      (to == PatientStatus::Discharged && w.dischargedButton()->isChecked());
  if (!recordViewShown() || targetShown) {
    ShowConfirmDialog(refused, 0);
    return;
  }
  if (hooks().mayLeaveRecord && !hooks().mayLeaveRecord()) return;
  MovingPatient patient;
  if (!currentPatient(&patient)) return;
  const QString named = CurrentPatientIdentityText();
  wb::Database db;  // the menu bar's own unit
  if (!OpenMainDatabaseOrSay(db)) return;
  DischargeDetails details;
  if (to == PatientStatus::Discharged &&
      !AskDischargeDetails(AdmissionTime(db, app().patientStatus, patient.id), &details))
    return;
  const bool ok = MovePatientRows(db, app().patientStatus, to, patient,
                                  to == PatientStatus::Discharged ? &details : nullptr,
                                  app().currentDepartment);
  db.close();
  ShowConfirmDialog(QStringLiteral("患者") + named + (ok ? success : failure), 0);
  if (ok) RelistShownPatients();
}

}  // namespace

void MovePatientToPending() {
  runMove(PatientStatus::AwaitingSettlement, QStringLiteral("操作错误，请选择在院病人！"),
          QStringLiteral("待结账成功"), QStringLiteral("待结账失败！"));
}

void DischargePatient() {
  runMove(PatientStatus::Discharged, QStringLiteral("操作错误，请选择在院病人！"),
          QStringLiteral("病历出科成功"), QStringLiteral("病历出科失败！"));
}

void ReturnPatientToWard() {
  runMove(PatientStatus::InHospital, QStringLiteral("操作错误，请选择待结或出院病人！"),
          QStringLiteral("患者返院成功"), QStringLiteral("患者返院失败！"));
}

void DeletePatient() {
  MainWindow& w = mw();
  QTreeWidget* tree = w.patientTree();
  // The loaded patient, and only while the list shows it as the chosen one.
  QTreeWidgetItem* item = LoadedPatientItem();
  if (!item || tree->currentItem() != item) return;
  const AppState& s = app();
  if (s.patientAttendingDoctor != s.currentUserName || w.dischargedButton()->isChecked()) {
    ShowConfirmDialog(
        QStringLiteral("你无权限删除此病人！\r\n你不是此患者的主管医生，或者此患者已经出院。"), 0);
    return;
  }
  app().lastConfirmAnswer =
      ShowConfirmDialog(QStringLiteral("你确定要删除患者【") + CurrentPatientIdentityText() +
                            QStringLiteral("】病历吗？\r\n\r\n注意：删除后病历不可恢复！"),
                        1, ConfirmDefault::Cancel);
  if (app().lastConfirmAnswer != 1) return;
  MovingPatient patient;
  if (!currentPatient(&patient)) return;
  const QString named = CurrentPatientIdentityText();
  wb::Database& db = w.externalDatabase1();
  if (!OpenMainDatabaseOrSay(db)) return;
  if (!DeletePatientRows(db, s.patientStatus, patient, s.currentDepartment)) {
    ShowConfirmDialog(QStringLiteral("患者") + named + QStringLiteral("资料删除失败！"), 0);
    return;
  }
  // The patient's records are gone: nothing is left to save.
  callHook(hooks().clearRecordModified);
  const int index = tree->indexOfTopLevelItem(item);
  {
    const QSignalBlocker block(tree);
    delete tree->takeTopLevelItem(index);
  }
  ForgetLoadedPatient();
  ShowConfirmDialog(QStringLiteral("患者") + named + QStringLiteral("资料删除成功"), 0);
  if (tree->topLevelItemCount() > 0) OpenNextPatientAfterRemoval(index);
  else RelistShownPatients();
}

void OnPatientListPopupTransferSelected() {
  MainWindow& w = mw();
  MovingPatient patient;
  currentPatient(&patient);
  PatientTransferDialog dialog(w.inHospitalButton()->isChecked(), patient, &w);
  wb::dialogs().runModal(&dialog, dialog.objectName());
  if (!dialog.transferred()) return;
  // The patient handed over is the loaded one: its item leaves the list.
  QTreeWidget* tree = w.patientTree();
  if (QTreeWidgetItem* item = LoadedPatientItem()) {
    const int index = tree->indexOfTopLevelItem(item);
    {
      const QSignalBlocker block(tree);
      delete tree->takeTopLevelItem(index);
    }
    OpenNextPatientAfterRemoval(index);
  }
}

void BindPatientMoveUnits() {
  MainWindow& w = mw();
  QMenu* list = w.popupMenu(QStringLiteral("列表菜单"));
  auto bind = [&](const char* caption, void (*routine)()) {
    if (QAction* a = list->findChild<QAction*>(QString::fromUtf8(caption)))
      QObject::connect(a, &QAction::triggered, &w, routine);
  };
  bind("患者待结", &MovePatientToPending);
  bind("患者出院", &DischargePatient);
  bind("患者返院", &ReturnPatientToWard);
  bind("删除患者", &DeletePatient);
  bind("患者转科", &OnPatientListPopupTransferSelected);
}
