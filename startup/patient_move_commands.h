#pragma once
// The move, deletion and transfer commands of the 病历 menu, the list's popup
// menu and the delete button.

void MovePatientToPending();
void DischargePatient();
void ReturnPatientToWard();
void DeletePatient();
void OnPatientListPopupTransferSelected();

// Binds the popup menu items of the patient list (once, when the main window is made).
void BindPatientMoveUnits();
