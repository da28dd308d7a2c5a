#pragma once
// The general-information form (一般信息框): the current patient's data on
// the first record tab, editable and saved back with 修改按钮.

#include "startup/patient_registry.h"

class MainWindow;
class QFrame;

// Creates the form's units inside `frame` and registers them with the window.
void BuildGeneralInfoForm(MainWindow& window, QFrame* frame);

// Fills the form from the current-patient fields.
void FillGeneralInfoForm();

// The values the form holds now.
PatientInfoValues ReadGeneralInfoForm();

// What the form showed when it was last filled or saved: a save writes only
// what the user changed from it.
PatientInfoValues ShownGeneralInfoForm();
// What the form holds now was stored: it becomes what the form showed.
void MarkGeneralInfoFormShown();
