#pragma once
// The editing commands of the record document: the home tool bar, the 文件,
// 编辑 and 修订 menus, and the document's popup menu.

namespace wb {
class DocumentEditor;
}

// A record is shown: the record frame is visible and a record tab is current.
bool RecordShown();

void OpenFileIntoRecord();
void OnFileMenuSaveAsSelected();
// 另存为 of the record editor and 另存 of the template editor: a copy of the
// document of `editor` in a file of the user's choice (".wbd" appended unless
// the name ends so). The copy is not what the editor holds: its modified mark
// stays.
void SaveEditorCopyAs(wb::DocumentEditor* editor);
void OnEditMenuReplaceSelected();
void PrintRecord();
void ContinuePrintRecord();

// Plugs the menu routines into the hooks and binds the tool bar buttons and
// the document popup (once, when the main window is made).
void InstallRecordCommandHooks();
void BindRecordCommandUnits();
