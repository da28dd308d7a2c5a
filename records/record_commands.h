#pragma once
// The editing commands of the record document: the home tool bar, the 文件,
// 编辑 and 修订 menus, and the document's popup menu.

// A record is shown: the record frame is visible and a record tab is current.
bool RecordShown();

void OpenFileIntoRecord();
void OnFileMenuSaveAsSelected();
void OnEditMenuReplaceSelected();
void PrintRecord();
void ContinuePrintRecord();

// Plugs the menu routines into the hooks and binds the tool bar buttons and
// the document popup (once, when the main window is made).
void InstallRecordCommandHooks();
void BindRecordCommandUnits();
