#pragma once
// Choosing a patient in the list, and saving the general information back.

#include <QString>
#include <QtGlobal>

#include "startup/patient_whereabouts.h"

class QPoint;

// Opens the list's current patient; does nothing unless cause is 1.
void OpenSelectedPatient(int cause);
class QTreeWidgetItem;

enum class PatientLoad { Loaded, NotFound, NotListed, NotOpen };
// Loads the current item's row, as stored now, into the current-patient fields
// and shows the item as stored. NotFound when there is no current item;
// NotListed when the patient is no longer of the list's state and department
// (another computer moved, transferred or deleted them), with `whereabouts`
// saying what became of them; NotOpen when the database could not be read
// (the user has been told, and nothing changed).
PatientLoad LoadSelectedPatient(QString* whereabouts = nullptr);
// Where the loaded patient lies now (another computer may have moved, renamed
// or transferred them). When they moved, the current-patient fields take
// their row as stored now, so that what is filled in names them as they are;
// what the information form showed stays what its save checks. `before` gets
// the patient as the fields held them.
PatientNow FollowLoadedPatient(wb::Database& db, KnownPatient* before = nullptr);
// After the window followed the loaded patient (FollowLoadedPatient, or a
// save that found them elsewhere), the list shows them where they lie now:
// their item as stored, in the list of the state they lie in now (the
// record view goes on with them). Shown then; RecordClosed as well when the
// user may not read that state's records, so the record on show was closed
// (what was typed into it asked about first); Left when no list of the
// department holds them any more (another department took them): they left
// the list and nobody is chosen. Nothing is said here.
enum class PatientListed { Shown, RecordClosed, Left };
PatientListed ListLoadedPatientWhereTheyLie();
// The end of a notice that says where a save left the patient's text, after
// the list caught up with them: "。", or what the list and the record view did.
QString PatientListedEnd(PatientListed listed);
// The number of the patient row the current-patient fields were loaded from,
// while the list shows that patient's state; 0 when none is loaded.
qint64 LoadedPatientId();
// The list item of that patient, when the list holds it.
QTreeWidgetItem* LoadedPatientItem();
// No patient is loaded any more: the current-patient fields, the information
// label and the doctor line are emptied.
void ForgetLoadedPatient();
void SavePatientInfo();
// Before the user leaves the information form with changes in it: asks to
// save them. True when the road may go on (saved, or the changes dropped);
// false when the user stays with the form (the save was not done).
bool AskSaveInfoQuestion();
// A right click on the list at `pos` (of its viewport): opens the patient
// clicked (the save question asked once) and pops the list's menu up there for
// that patient; no menu when nobody was clicked or the user stayed with the
// patient shown.
void OnPatientTreeRightClicked(const QPoint& pos);
void OnInfoTabPopupSaveInfoSelected();

// After the current list item was removed (deletion, transfer): makes the next
// item current (the previous when the last was removed) and opens it; with
// none left, opens nothing and hides the record frame.
void OpenNextPatientAfterRemoval(int removedIndex);

// Binds the list's events to these routines (once, when the main window is made).
void BindPatientSelectionUnits();
