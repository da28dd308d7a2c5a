#pragma once
// Choosing a patient in the list, and saving the general information back.

// Opens the list's current patient; does nothing unless cause is 1.
void OpenSelectedPatient(int cause);
// Loads the current item's row into the current-patient fields; false when
// there is no current item or no such row.
bool LoadSelectedPatient();
void SavePatientInfo();
void OnPatientTreeRightClicked();
void OnInfoTabPopupSaveInfoSelected();

// After the current list item was removed (deletion, transfer): makes the next
// item current (the previous when the last was removed) and opens it; with
// none left, opens nothing and hides the record frame.
void OpenNextPatientAfterRemoval(int removedIndex);

// Binds the list's events to these routines (once, when the main window is made).
void BindPatientSelectionUnits();
