#pragma once
// The menu bar of the format-template page (it stands in the menu frame in
// place of the home menu bar while the page is shown), the editing commands
// of the template editor with the tool bar 工具条1 above it, and the window
// that explains the placeholder codes to template authors.

#include <QDialog>

#include "startup/menu_bar_window.h"

class QTabWidget;

class FormatTemplateMenuWindow : public MenuBarWindow {
  Q_OBJECT
 public:
  // Places itself into the menu frame of the main window (the window that
  // stood there is gone at once).
  explicit FormatTemplateMenuWindow(QWidget* owner = nullptr);

 private:
  void OnFormatTemplateMenuWindowCreated();
};

// "格式模板变量代码说明": the three tabs of placeholder codes.
class PlaceholderHelpWindow : public QDialog {
  Q_OBJECT
 public:
  explicit PlaceholderHelpWindow(QWidget* parent = nullptr);
  QTabWidget* tabs() const { return tabs_; }  // 高级选择夹1
  // The code table of tab 0, 1 or 2 as the window shows it.
  static QString codeTable(int tab);

 private:
  void OnPlaceholderHelpWindowCloseButtonClicked();
  QTabWidget* tabs_ = nullptr;
};

// The editing commands (each does nothing while no template is loaded, except
// 打开, which says so).
void OpenFileInFormatEditor();
void SaveFormatEditorAs();
void OnTemplateFileMenuPageSetupSelected();
void OnTemplateFileMenuExitSelected();
void CutInFormatEditor();
void CopyInFormatEditor();
void PasteInFormatEditor();
void OnTemplateEditMenuCancelSelected();
void OnTemplateEditMenuRepeatSelected();
void ReplaceInFormatEditor();
void OnTemplateInsertMenuHeaderSelected();
void OnTemplateInsertMenuFooterSelected();
void OnTemplateInsertMenuPageNumberSelected();
void OnTemplateInsertMenuSymbolSelected();
void OnTemplateInsertMenuPictureSelected();
void OnTemplateInsertMenuTextBoxSelected();
void InsertTableInFormatEditor();
void DrawTableLineInFormatEditor();
void EraseTableLineInFormatEditor();
void MergeCellsInFormatEditor();
void OnTemplateTableMenuDeleteRowSelected();
void OnTemplateTableMenuDeleteColumnSelected();
void OnTemplateTableMenuLockSelected();
void OnTemplateTableMenuForbidSelected();
void OnTemplateLockMenuLockCellsSelected();
void OnTemplateLockMenuUnlockCellsSelected();
void OnTemplateLockMenuLockTableSelected();
void OnTemplateLockMenuUnlockTableSelected();
void ChooseFontInFormatEditor();
void OnTemplateFormatMenuParagraphSelected();
void AlignLeftInFormatEditor();
void CenterInFormatEditor();
void AlignRightInFormatEditor();
void OnTemplateHelpMenuSelected();
void OnTemplateHelpMenuVariableFormatSelected();
void LockCellsInFormatEditor();
void UnlockCellsInFormatEditor();
void LockTableInFormatEditor();
void UnlockTableInFormatEditor();

// 工具条1: button `index` (counted from 0 with the separators) was clicked.
void OnToolbar1ButtonClicked(int index);

// Fills 工具条1 with its buttons and binds them (part of the page's binding).
void BindFormatEditorToolbar();
