#pragma once
// The format-template page of the main window: the list of the hospital's
// format templates (A4 or B5), the template editor 模板组件 with the template's
// titles and flags, and the list maintenance (add, delete, rename, reorder,
// paper switch). Only a system administrator works on this page.

#include <QString>

namespace wb {
class DocumentEditor;
}

// 模板组件 (nullptr before the main window binds the page).
wb::DocumentEditor* templateEditor();

// The table shown on the page: only ever "A格式模板" or "B格式模板" (empty otherwise).
QString shownFormatTemplateTable();

void OnMaintenanceMenuFormatTemplatesSelected();
// Leaves the page (after the template question; stays when the user keeps
// changes that could not be saved).
void LeaveFormatTemplatePage();
// The template question on a road that leaves the template (the page's exit,
// the end of the program): false when the user stays.
[[nodiscard]] bool MayLeaveFormatTemplate();
void ListA4FormatTemplates();
void ListB5FormatTemplates();
void OpenSelectedFormatTemplate(int cause);
void SaveFormatTemplate();
void OnCheckBox3Clicked();
void OnCheckBox1Clicked();
void OnNoteLabelClicked();
void OnSplitterMoved(int position);

// List maintenance.
void AddFormatTemplate();
void DeleteFormatTemplate();
void OnChangeTitleButtonClicked();
void OnMoveUpButtonClicked();
void OnMoveDownButtonClicked();
void OnPaperButtonClicked();

// The five lines of the note balloon (joined by CR LF).
QString FormatTemplateNoteText();

// Makes the page's units and binds them (once, when the main window is made).
void BindFormatTemplatePageUnits();
