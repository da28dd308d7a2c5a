#pragma once
// The patient pane of the main window: the three state lists, the two list
// tabs, the search.

#include <QString>
#include <QVector>

#include "startup/patient_registry.h"
#include "startup/patient_whereabouts.h"

void ListInHospitalPatients();
void ListPendingPatients();
void ListDischargedPatients();
// The list routine of whichever state button is checked (nothing when none is).
void RelistShownPatients();
void FillPatientTree(const QVector<PatientListRow>& rows, const QString& shownField);
void LayoutListView();
class QTreeWidgetItem;
// The patient a list item was made for, as the list read them (the list's
// state and department, 编号, name, number, bed).
KnownPatient ListedPatient(const QTreeWidgetItem* item);
// Shows the item as the patient is stored now (text and picture).
void ShowPatientItemAsStored(QTreeWidgetItem* item, const PatientListRow& row);
// Takes the item out of the list, choosing nobody, and counts the list again.
void RemovePatientItem(QTreeWidgetItem* item);
// Shows the patients of `status` as its state button does, with patient `id`
// chosen, but leaves the record view as it stands: the window goes on with
// that patient. NotListed and Unread (said so) leave the list on show as it is.
enum class ChoiceListed { Listed, NotListed, Unread };
ChoiceListed ListPatientsChoosing(const QString& status, qint64 id);
void OnButton8Clicked();
void OnQueryButtonClicked();
void OnSearchEditBoxLeftButtonDown();
void OnPatientTabsTabChanged();

// The six patient pictures (by sex and age group), in list order.
const QVector<QIcon>& PatientPictures();

// Binds the pane's units to these routines (once, when the main window is made).
void BindPatientListUnits();
