#include "records/record_commands.h"

#include <QAction>
#include <QMenu>
#include <QTabBar>
#include <QToolButton>

#include "platform/document/document_editor.h"
#include "platform/ui/dialogs.h"
#include "records/record_view.h"
#include "startup/app_state.h"
#include "startup/confirm_dialog.h"
#include "startup/hooks.h"
#include "startup/main_window.h"

namespace {

MainWindow& mw() { return *mainWindow(); }

// Runs `command` on the record editor when a record is shown; silently nothing otherwise.
std::function<void()> guarded(void (wb::DocumentEditor::*command)()) {
  return [command] {
    if (RecordShown()) (recordEditor()->*command)();
  };
}

std::function<void()> guardedWith(std::function<void(wb::DocumentEditor*)> command) {
  return [command] {
    if (RecordShown()) command(recordEditor());
  };
}

}  // namespace

bool RecordShown() {
  if (!mainWindow()) return false;
  return !mw().unit(QStringLiteral("病历外形框"))->isHidden() &&
         mw().unitAs<QTabBar>(QStringLiteral("病历选择夹"))->currentIndex() > 0;
}

void OpenFileIntoRecord() {
  if (!mainWindow() || mw().unit(QStringLiteral("病历外形框"))->isHidden()) {
    ShowConfirmDialog(QStringLiteral("病历未打开，无法打开文件！"), 0);
    return;
  }
  // A file goes into a record the user may write, never into the hidden editor
  // behind the general information, where the next tab would silently drop it.
  if (!RecordShown() || ShownRecordId() <= 0 || !MayWriteCurrentPatientRecords()) {
    ShowConfirmDialog(QStringLiteral("请先打开本患者可修改的病历，再打开文件！"), 0);
    return;
  }
  if (!MayReplaceShownRecordDocument(QStringLiteral("打开文件"))) return;
  const QString file =
      wb::dialogs().openFileName(mainWindow(), QStringLiteral("病历模板"), QString(),
                                 QStringLiteral("病历 (*.wbd);;病历 (*.doc);;文件 (*.txt)"));
  if (file.isEmpty()) return;
  wb::DocumentEditor* editor = recordEditor();
  if (editor->OpenDocumentFile(file)) {
    // The file replaced the record's document: unsaved until the user saves it.
    editor->SetDocumentModified(true);
    editor->RenameSheet(QStringLiteral("当前病历： ") + app().openRecord.value(2));
  }
  ApplyRecordRights();
}

void SaveEditorCopyAs(wb::DocumentEditor* editor) {
  if (!editor) return;
  QString file = wb::dialogs().saveFileName(mainWindow(), QStringLiteral("另存为"), QString(),
                                            QStringLiteral("病历 (*.wbd);;OST文件 (*.ost)"));
  if (file.isEmpty()) return;
  if (!file.endsWith(QStringLiteral(".wbd"))) file += QStringLiteral(".wbd");
  // A copy on disk is neither the record nor the template: the modified mark
  // stays, so the document itself is still offered for saving.
  ShowConfirmDialog(editor->SaveDocumentFile(file) ? QStringLiteral("文件保存成功！")
                                                   : QStringLiteral("文件保存失败！"),
                    0);
}

void OnFileMenuSaveAsSelected() {
  if (mainWindow() && !recordEditor()->isHidden()) SaveEditorCopyAs(recordEditor());
}

void OnEditMenuReplaceSelected() {
  if (!RecordShown()) return;
  recordEditor()->ShowReplaceDialog();
  // Lay the whole window out again, as a size change does.
  mw().OnMainWindowResized();
  mw().update();
}

void PrintRecord() {}
void ContinuePrintRecord() {}

void InstallRecordCommandHooks() {
  using E = wb::DocumentEditor;
  Hooks& h = hooks();
  h.openFileIntoRecord = OpenFileIntoRecord;
  h.onFileMenuSaveAsSelected = OnFileMenuSaveAsSelected;
  h.printRecord = PrintRecord;
  h.continuePrintRecord = ContinuePrintRecord;
  h.onEditMenuCutSelected = guarded(&E::CutSelection);
  h.onEditMenuCopySelected = guarded(&E::CopySelection);
  h.onEditMenuPasteSelected = guarded(&E::PasteClipboard);
  h.onEditMenuUndoSelected = guarded(&E::UndoEdit);
  h.onEditMenuRedoSelected = guarded(&E::RedoEdit);
  h.onEditMenuReplaceSelected = OnEditMenuReplaceSelected;
  h.onEditMenuFontSelected = guarded(&E::ShowFontDialog);
  h.onEditMenuCharacterSelected = guarded(&E::InsertSymbolFromDialog);
  h.onEditMenuPictureSelected = guardedWith([](E* e) { e->InsertDocumentObject(11); });
  // The menu is greyed for others, but a greyed menu is no guard: the routines
  // themselves keep the revisions for the attending doctor to decide.
  auto review = [](std::function<void(E*)> command) {
    return guardedWith([command](E* e) {
      if (MayReviewRevisions()) command(e);
    });
  };
  h.onRevisionMenuAcceptSelected = review([](E* e) { e->AcceptRevision(); });
  h.onRevisionMenuAcceptAllSelected = review([](E* e) { e->AcceptAllRevisions(); });
  h.onRevisionMenuRejectSelected = review([](E* e) { e->RejectRevision(); });
  h.onRevisionMenuRejectAllSelected = review([](E* e) { e->RejectAllRevisions(); });
}

void BindRecordCommandUnits() {
  using E = wb::DocumentEditor;
  MainWindow& w = mw();
  auto button = [&](const char* name, std::function<void()> routine) {
    if (auto* b = w.unitAs<QToolButton>(QString::fromUtf8(name)))
      QObject::connect(b, &QToolButton::clicked, &w, [routine] { routine(); });
  };
  button("剪切按钮", guarded(&E::CutSelection));
  button("复制按钮", guarded(&E::CopySelection));
  button("粘贴按钮", guarded(&E::PasteClipboard));
  // Each arrow does what its picture shows: the left-turning one undoes.
  button("撤销按钮", guarded(&E::UndoEdit));
  button("返回按钮", guarded(&E::RedoEdit));
  button("字体按钮", guarded(&E::ShowFontDialog));
  button("段落按钮", guarded(&E::ShowParagraphDialog));
  button("图片按钮", guardedWith([](E* e) { e->InsertDocumentObject(11); }));
  button("左对齐按钮", guardedWith([](E* e) { e->SetParagraphAlignment(0); }));
  button("居中按钮", guardedWith([](E* e) { e->SetParagraphAlignment(1); }));
  button("右对齐按钮", guardedWith([](E* e) { e->SetParagraphAlignment(2); }));
  button("分散对齐按钮", guardedWith([](E* e) { e->SetParagraphAlignment(3); }));
  button("上标按钮", guardedWith([](E* e) { e->SetTextScript(1); }));
  button("正标按钮", guardedWith([](E* e) { e->SetTextScript(0); }));
  button("下标按钮", guardedWith([](E* e) { e->SetTextScript(2); }));
  // The popup opens only from the editor, so it acts without the guard.
  if (QMenu* m = w.popupMenu(QStringLiteral("病历菜单"))) {
    auto item = [&](const char* caption, void (E::*command)()) {
      if (QAction* a = m->findChild<QAction*>(QString::fromUtf8(caption)))
        QObject::connect(a, &QAction::triggered, &w, [command] { (recordEditor()->*command)(); });
    };
    item("剪切", &E::CutSelection);
    item("复制", &E::CopySelection);
    item("粘贴", &E::PasteClipboard);
  }
}
