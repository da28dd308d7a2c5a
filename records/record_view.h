#pragma once
// The record view of the main window: the record tabs of the current patient
// (tab 0 is the general information), the record shown in the editor, and
// its layout.

void ListRecordTabs();
void ShowRecordTab();
void LayoutRecordView();
// Makes `index` the current record tab without running the tab-change routines.
void SelectRecordTab(int index);
