#include "startup/hooks.h"

#include "records/assistant_templates.h"
#include "records/format_template_page.h"
#include "records/template_document_window.h"

// The format-template page and the assistant templates plug their routines in here.
void InstallTemplateHooks() {
  Hooks& h = hooks();
  h.onMaintenanceMenuFormatTemplatesSelected = &OnMaintenanceMenuFormatTemplatesSelected;
  h.mayLeaveFormatTemplate = &MayLeaveFormatTemplate;
  h.closeTemplateDocumentWindow = &UnloadTemplateDocumentWindow;
  h.relistSimilarRecords = &RelistSimilarRecords;
  h.mainWindowCreated.push_back(&BindFormatTemplatePageUnits);
  h.mainWindowCreated.push_back(&BindAssistantPaneUnits);
}
