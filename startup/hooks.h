#pragma once
// Routines of other subsystems that the main window, its tool bars and its
// menu bar call. An entry that nobody has plugged in does nothing, so the
// windows work before every subsystem exists. A subsystem plugs its routines
// in from an installer function of its own, called from InstallHooks (a
// static initialiser would not do: the program links a static library and
// drops object files that nothing refers to).

#include <functional>
#include <vector>

struct Hooks {
  using Routine = std::function<void()>;

  // The save question: when the record editor's document is modified, asks
  // whether to save, then saves or drops the changes. False when the user
  // chose to keep changes that could not be saved: the route then stays.
  // Every route that leaves the record, or ends the program, asks it first.
  std::function<bool()> mayLeaveRecord;
  // The same question for the format template on its page (leaving the page,
  // ending the program).
  std::function<bool()> mayLeaveFormatTemplate;

  // Patient lists: bound to the clicks of 在院单选框, 待结单选框 and
  // 出院单选框; the in-hospital list is also shown when the main window opens.
  Routine listInHospitalPatients;
  Routine listPendingPatients;
  Routine listDischargedPatients;

  // 文件
  Routine openFileIntoRecord;
  Routine onFileMenuSaveRecordSelected;
  Routine onFileMenuSaveAsSelected;
  Routine printRecord;
  Routine continuePrintRecord;

  // 病历
  Routine onRecordMenuRegisterPatientSelected;
  Routine onRecordMenuDeletePatientSelected;
  Routine movePatientToPending;
  Routine dischargePatient;
  Routine returnPatientToWard;

  // 添加: position 1 to 20 of the item chosen; its key is
  // app().addMenuTemplateKeys[position - 1].
  std::function<void(int position)> onAddMenuItemSelected;
  Routine onAddMenuMoreTemplatesSelected;

  // 修订
  Routine onRevisionMenuAcceptSelected;
  Routine onRevisionMenuAcceptAllSelected;
  Routine onRevisionMenuRejectSelected;
  Routine onRevisionMenuRejectAllSelected;

  // 编辑
  Routine onEditMenuCutSelected;
  Routine onEditMenuCopySelected;
  Routine onEditMenuPasteSelected;
  Routine onEditMenuUndoSelected;
  Routine onEditMenuRedoSelected;
  Routine onEditMenuReplaceSelected;
  Routine onEditMenuFontSelected;
  Routine onEditMenuCharacterSelected;
  Routine onEditMenuPictureSelected;

  // 统计, 维护
  Routine onStatisticsMenuStatisticDataSelected;
  Routine onMaintenanceMenuUserPasswordSelected;
  Routine onMaintenanceMenuSettingsSelected;
  Routine onMaintenanceMenuFormatTemplatesSelected;

  // 帮助 (the help page and the two web pages are the main window's own)
  Routine onHelpMenuDataBackupSelected;
  Routine onHelpMenuDataRestoreSelected;

  // Home tool bar buttons whose routines belong to other subsystems.
  Routine onRegisterButtonClicked;
  Routine onDeletePatientButtonClicked;
  Routine onMainWindowSaveButtonClicked;

  // Other subsystems' windows that the patient routines close or refresh.
  Routine closeTemplateDocumentWindow;
  // Whether the temperature chart stands in the content frame, and showing
  // the current patient's chart there.
  std::function<bool()> isTemperatureChartLoaded;
  Routine showTemperatureChartTab;
  // Clearing the record editor's modified mark (after its patient is gone).
  Routine clearRecordModified;
  // Relisting the similar-records tab of the assistant pane when it is open.
  Routine relistSimilarRecords;

  // Run for every menu bar placed into the menu frame (the home one and the
  // format-template one, at start and each time one is made again): each
  // subsystem applies the rights it keeps to the items of the new bar.
  std::vector<Routine> menuBarMade;

  // Run at the end of MainWindow's construction, before its created routine:
  // each subsystem binds its own routines to the window's units here.
  std::vector<Routine> mainWindowCreated;
};

// Each subsystem's installer (its own file), called by InstallHooks.
void InstallTemplateHooks();
void InstallChartHooks();
void InstallAdminHooks();

// The one registry.
Hooks& hooks();

// Plugs in every subsystem's routines; run once, before the main window opens.
void InstallHooks();

// Runs `routine` when one is plugged in.
inline void callHook(const Hooks::Routine& routine) {
  if (routine) routine();
}
