#pragma once
// The record view of the main window: the record tabs of the current patient
// (tab 0 is the general information), the record shown in the editor 办公组件1,
// the save question, saving, deleting, and the rights that decide what the
// user may do with the shown record.

#include <QString>
#include <QVariant>

namespace wb {
class DocumentEditor;
}
class MainWindow;

// 办公组件1: puts the record editor into its place (when the main window is made).
void InstallRecordEditor(MainWindow& window);
wb::DocumentEditor* recordEditor();

void ListRecordTabs();
void ShowRecordTab();
void LayoutRecordView();
// Makes `index` the current record tab without running the tab-change routines.
void SelectRecordTab(int index);
void OnPatientListPopupRecordsSelected();
void OnRecordTabPopupDeleteRecordSelected();

// Saving. A save writes only over the document this editor opened or last
// saved; when someone else stored the record since, the user chooses between
// replacing it with this version and staying without saving.
void SaveCurrentRecord();
// The save question before a routine leaves, replaces or hides the shown record:
// asks when the editor's document is modified; OK saves, anything else drops the
// changes (clears the modified mark). When the save fails, the user chooses
// between dropping the changes and staying: false means stay, and the road
// that asked must then leave the record, its frame and the patient as they are.
[[nodiscard]] bool AskSaveQuestion();
// The same for a road that asks only while the record frame is shown (the
// temperature chart, the settings, the statistics, the format templates).
[[nodiscard]] bool MayLeaveRecordFrame();
void OnMainWindowSaveButtonClicked();
void OnFileMenuSaveRecordSelected();
void OnRecordTabPopupSaveRecordSelected();
void OnDocumentPopupSaveSelected();

// Rights over the current patient's records.
bool IsOwnPatient();
// May the user change the current patient's records (own patient, or SXBL)?
bool MayWriteCurrentPatientRecords();
// May the user read records of the list on show (CYBL for the discharged list)?
bool MayReadShownRecords();

// Applies the rights to the editor and the save entries (after any load).
void ApplyRecordRights();
// The part of them that concerns the menu bar in the menu frame (保存病历 and
// the menu 修订); run again for every menu bar made.
void ApplyRecordMenuRights();
// Replacing the whole shown document (`what`: opening a file, importing a
// template) would leave the attending doctor no tracked change to review:
// refused, with a message, while revision marking is on. True when allowed.
bool MayReplaceShownRecordDocument(const QString& what);
// Accepting or rejecting tracked revisions is the attending doctor's: anyone
// else is told so and gets false.
bool MayReviewRevisions();
// The record the editor holds: its row, and the document stored in it when
// the editor opened it or last saved it (what a save may write over).
struct ShownRecord {
  qint64 id = 0;    // 编号; 0 when none
  QVariant kind;    // 标题, as the record was listed
  QVariant stored;  // 数据, as read or written
};
// Shows `record` as the record in the editor: openRecord, the sheet label.
void SetShownRecord(const ShownRecord& record, const QString& caption);
ShownRecord ShownRecordRow();
// The kind of a record listed (or added) under `id` in the record tabs.
void RememberRecordKind(qint64 id, const QVariant& kind);
// The patient stored as `known` is stored as `now`: the kinds of the listed
// records (and of the shown one) take a new 住院号 at their start, as the
// information edit renames them.
struct KnownPatient;
void FollowListedRecordKinds(const KnownPatient& known, const KnownPatient& now);

// The 编号 of the record that the editor holds now (0 when none).
qint64 ShownRecordId();
// Forgets the shown record (its row is gone or was replaced).
void ForgetShownRecord();
// Closes the shown record (its changes already saved or dropped): the editor
// holds nothing any more, and 一般信息 is shown.
void CloseShownRecord();

// Binds the record view's units (once, when the main window is made).
void BindRecordViewUnits();
