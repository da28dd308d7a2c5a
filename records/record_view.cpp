#include "records/record_view.h"

#include <QAction>
#include <QHash>
#include <QLabel>
#include <QMenu>
#include <QRadioButton>
#include <QSignalBlocker>
#include <QTabBar>
#include <QToolButton>
#include <QTreeWidget>

#include "platform/document/document_editor.h"
#include "platform/ui/dialogs.h"
#include "platform/ui/frame_hosting.h"
#include "records/document_saves.h"
#include "startup/app_state.h"
#include "startup/confirm_dialog.h"
#include "startup/database_access.h"
#include "startup/general_info_form.h"
#include "startup/hooks.h"
#include "startup/menu_bar_window.h"
#include "startup/main_window.h"
#include "startup/patient_registry.h"
#include "startup/patient_selection.h"
#include "startup/patient_whereabouts.h"

namespace {

MainWindow& mw() { return *mainWindow(); }
QWidget* unit(const char* name) { return mw().unit(QString::fromUtf8(name)); }
QTabBar* recordTabs() { return mw().unitAs<QTabBar>(QStringLiteral("病历选择夹")); }

// The record the editor holds, whatever tab is current: the save question on
// a tab change must act on the record being left.
ShownRecord shown;
// The kind (标题) of each listed record, by 编号: a read, a save and a
// deletion name the record they were listed as, never another record of the
// same patient that a replaced file holds under that number.
QHash<qint64, QVariant> listedKinds;

// The window goes on with the patient as another computer left them: the
// current-patient fields and the kinds of the listed records (a new 住院号
// renames them), with record `id` of the kind it was found as.
void followPatient(wb::Database& db, qint64 id, const QVariant& kind) {
  FollowLoadedPatient(db);
  listedKinds.insert(id, kind);
}

QAction* popupItem(const char* menu, const char* caption) {
  QMenu* m = mw().popupMenu(QString::fromUtf8(menu));
  return m ? m->findChild<QAction*>(QString::fromUtf8(caption)) : nullptr;
}

void applyRecordRightsImpl() {
  const AppState& s = app();
  wb::DocumentEditor* editor = recordEditor();
  const bool writable = MayWriteCurrentPatientRecords();
  editor->setUserName(s.currentUserName);
  editor->SetDocumentProtection(writable ? 0 : 1);
  if (QAction* a = popupItem("病历菜单", "保存")) a->setEnabled(writable);
  if (QAction* a = popupItem("选择夹菜单2", "保存病历")) a->setEnabled(writable);
  if (QWidget* b = unit("保存按钮")) b->setEnabled(writable);
  if (QAction* a = popupItem("选择夹菜单2", "删除病历")) a->setEnabled(writable);
  editor->SetRevisionMarking(s.rightReviseOthersRecords && !IsOwnPatient());
  ApplyRecordMenuRights();
}

// The key (检索) that makes a record row the current patient's; every read
// and write of a record row names it beside the row's 编号.
QString currentPatientKey() { return app().patientName + app().patientInpatientNo; }

// The current patient's record `id` of the kind `kind`, titled `title`, as a
// save or a deletion names it: in the patient's state's table, under the
// patient's key, logged for the patient as the window shows them.
RecordDocumentSave currentPatientRecord(qint64 id, const QVariant& kind, const QString& title) {
  const AppState& s = app();
  RecordDocumentSave record;
  record.table = PatientStatus::recordTable(s.patientStatus);
  record.id = id;
  record.patientKey = currentPatientKey();
  record.kind = kind;
  record.title = title;
  record.inpatientNo = s.patientInpatientNo;
  record.patientName = s.patientName;
  record.department = s.currentDepartment;
  return record;
}

// The save itself, for the record the editor holds. `staying`: the window
// goes on with the patient afterwards, so its list catches up with where they
// lie (a road that leaves them has the list made anew anyway).
SaveEnd saveShownRecord(bool staying) {
  MainWindow& w = mw();
  wb::Database& db = w.externalDatabase1();
  if (!OpenMainDatabaseOrSay(db)) return SaveEnd::Failed;
  const AppState& s = app();
  const QString table = PatientStatus::recordTable(s.patientStatus);
  if (!w.patientTree()->currentItem() || shown.id <= 0 || table.isEmpty() ||
      s.openRecord.value(0) != table || s.openRecord.value(1) != QString::number(shown.id))
    return SaveEnd::Failed;
  const QString title = s.openRecord.value(2);
  wb::DocumentEditor* editor = recordEditor();
  if (!MayWriteCurrentPatientRecords()) {
    ShowConfirmDialog(QStringLiteral("你无权修改其他医生患者的病历！"), 0);
    return SaveEnd::Failed;
  }
  RecordDocumentSave save = currentPatientRecord(shown.id, shown.kind, title);
  save.document = editor->GetDocumentBytes();
  save.modified = editor->IsDocumentModified();
  // Where the record is written: where this window found it, unless another
  // computer has moved the patient since.
  const KnownPatient known = CurrentKnownPatient();
  KnownPatient where = known;
  RecordNow::State lost = RecordNow::RecordGone;
  // Written only over what this editor opened or last saved: another user's
  // save in between is never replaced unasked.
  const ReplaceQuestion question{
      QStringLiteral("患者") + CurrentPatientIdentityText() + QStringLiteral("的《") + title +
          QStringLiteral("》"),
      save.document, [&](const QVariant& stored) { return LastRecordSave(db, save.id, stored); }};
  const DocumentSaveResult result =
      SaveDocumentAsking(question, shown.stored, [&](const QVariant& expected) {
        return SaveRecordDocumentWhereItLies(db, &save, &where, expected, &lost);
      });
  const bool moved = result.outcome == DocumentSaveOutcome::Saved && PatientMoved(known, where);
  // The window goes on with the patient and the record as they are stored now.
  if (moved) {
    followPatient(db, shown.id, save.kind);
    shown.kind = save.kind;
  }
  db.close();
  const QString patient = QStringLiteral(" 患者【") +
                          PatientIdentityText(known.name, known.bed, known.inpatientNo) +
                          QStringLiteral("】\r\r《") + title;
  switch (result.outcome) {
    case DocumentSaveOutcome::Saved: {
      shown.stored = save.document;
      editor->SetDocumentModified(false);
      if (!moved) {
        ShowConfirmDialog(patient + QStringLiteral("》保存成功！"), 0);
        return SaveEnd::Saved;
      }
      // Each save that followed the patient says where the text lies now.
      QString said =
          PatientMovedText(known, where) + QStringLiteral("，《") + title +
          (save.table == table ? QStringLiteral("》已保存")
                               : QStringLiteral("》已保存在") + save.table + QStringLiteral("中"));
      if (staying) {
        said += PatientListedEnd(ListLoadedPatientWhereTheyLie());
      } else {
        said += QStringLiteral("。");
        // Written where this user may not read: it is closed as the road leaves it.
        if (where.status == PatientStatus::Discharged && !s.rightReadDischargedRecords)
          said += QStringLiteral("\r你无权查阅出院患者的病历，此病历已关闭。");
      }
      ShowConfirmDialog(said, 0);
      return SaveEnd::Saved;
    }
    case DocumentSaveOutcome::ChangedByOthers:
      return SaveEnd::Stayed;
    case DocumentSaveOutcome::Gone:
      // Deleted, or the number holds another record or patient now: no later
      // save can find it, so the user learns how to keep the text.
      ShowConfirmDialog(
          patient + QStringLiteral("》保存失败！\r") +
              (lost == RecordNow::PatientGone ? PatientGoneText()
                                              : QStringLiteral("此病历已不存在（已被删除）。")) +
              QStringLiteral("\r") + KeepTypedTextHint(),
          0);
      return SaveEnd::Gone;
    case DocumentSaveOutcome::Failed:
      break;
  }
  // Where the record lies could not be read: nothing says it is gone. A cause
  // that lies in the database files names them.
  ShowConfirmDialog(patient + QStringLiteral("》保存失败！") +
                        (lost == RecordNow::Unread ? QStringLiteral("\r") + DatabaseNotReadText()
                                                   : DatabaseCauseLine()),
                    0);
  return SaveEnd::Failed;
}

bool recordFrameShown() { return !unit("病历外形框")->isHidden(); }

}  // namespace

void InstallRecordEditor(MainWindow& window) {
  shown = ShownRecord();
  listedKinds.clear();
  auto* editor = new wb::DocumentEditor;
  window.replaceUnit(QStringLiteral("办公组件1"), editor);
}

wb::DocumentEditor* recordEditor() {
  return mw().unitAs<wb::DocumentEditor>(QStringLiteral("办公组件1"));
}

bool IsOwnPatient() { return app().patientAttendingDoctor == app().currentUserName; }

bool MayWriteCurrentPatientRecords() { return IsOwnPatient() || app().rightWriteOthersRecords; }

bool MayReadShownRecords() {
  return app().patientStatus != PatientStatus::Discharged || app().rightReadDischargedRecords;
}

qint64 ShownRecordId() { return shown.id; }

ShownRecord ShownRecordRow() { return shown; }

void RememberRecordKind(qint64 id, const QVariant& kind) { listedKinds.insert(id, kind); }

void FollowListedRecordKinds(const KnownPatient& known, const KnownPatient& now) {
  for (auto it = listedKinds.begin(); it != listedKinds.end(); ++it)
    it.value() = RecordKindNow(known, now, it.value());
  shown.kind = RecordKindNow(known, now, shown.kind);
}

void ApplyRecordRights() { applyRecordRightsImpl(); }

void ApplyRecordMenuRights() {
  if (!mainWindow()) return;
  MenuBarWindow* bar = menuBarInFrame();
  if (!bar) return;
  if (QAction* a = bar->item(QStringLiteral(" 文件 "), QStringLiteral("保存病历")))
    a->setEnabled(MayWriteCurrentPatientRecords());
  if (QMenu* m = bar->menu(QStringLiteral(" 修订 "))) m->setEnabled(IsOwnPatient());
}

bool MayReplaceShownRecordDocument(const QString& what) {
  if (!mainWindow() || !recordEditor()->IsRevisionMarking()) return true;
  ShowConfirmDialog(QStringLiteral("病历处于修订状态，不能") + what +
                        QStringLiteral("替换整份病历，请在病历中直接修改！"),
                    0);
  return false;
}

bool MayReviewRevisions() {
  if (IsOwnPatient()) return true;
  ShowConfirmDialog(QStringLiteral("只有主管医生才能接受或拒绝修订！"), 0);
  return false;
}

void SetShownRecord(const ShownRecord& record, const QString& caption) {
  recordEditor()->RenameSheet(QStringLiteral("当前病历： ") + caption);
  app().openRecord = QStringList{PatientStatus::recordTable(app().patientStatus),
                                 QString::number(record.id), caption};
  shown = record;
}

void ForgetShownRecord() {
  shown = ShownRecord();
  if (mainWindow()) recordEditor()->SetDocumentModified(false);
}

void CloseShownRecord() {
  SelectRecordTab(0);
  recordEditor()->StartBlankDocument();
  ForgetShownRecord();
  app().openRecord = QStringList{QString(), QString(), QString()};
  ShowRecordTab();
}

void SelectRecordTab(int index) {
  QTabBar* tabs = recordTabs();
  const QSignalBlocker block(tabs);
  tabs->setCurrentIndex(index);
}

namespace {

// A listed record: its tab's caption and its row's 编号.
struct ListedRecord {
  QString caption;
  qint64 id = 0;
};

// Makes the tabs after 一般信息 `records`, with 一般信息 current, as removing
// every other tab and adding these does. Tabs whose caption stays where it
// stands are kept with the new 编号: a tab bar lays all its tabs out again for
// each one added or removed, and patients mostly have records of the same
// kinds.
void showRecordTabs(QTabBar* tabs, const QVector<ListedRecord>& records) {
  const QSignalBlocker block(tabs);
  if (tabs->count() == 0) tabs->addTab(QStringLiteral("一般信息"));
  int kept = 1;
  while (kept < tabs->count() && kept <= records.size() &&
         tabs->tabText(kept) == records.at(kept - 1).caption)
    ++kept;
  // Each tab removed or added, and a change of the current tab, brings the
  // start of a bar that scrolls back into view.
  const bool scrolledBack =
      tabs->currentIndex() != 0 || kept < tabs->count() || kept <= records.size();
  while (tabs->count() > kept) tabs->removeTab(tabs->count() - 1);
  tabs->setCurrentIndex(0);
  for (int i = 1; i <= records.size(); ++i) {
    const ListedRecord& r = records.at(i - 1);
    if (i >= kept) tabs->addTab(r.caption);
    tabs->setTabData(i, r.id);
  }
  if (scrolledBack) return;
  // The same tabs: a bar the user scrolled along comes back to its start, as
  // it would after the tabs were made afresh.
  for (const QToolButton* arrow : tabs->findChildren<QToolButton*>(Qt::FindDirectChildrenOnly))
    if (!arrow->isHidden()) {
      tabs->setTabText(0, tabs->tabText(0));
      return;
    }
}

}  // namespace

void ListRecordTabs() {
  wb::Database& db = mw().externalDatabase1();
  listedKinds.clear();
  QVector<ListedRecord> records;
  const bool opened = db.open(app().mainDatabasePath());
  if (opened) {
    const QString table = PatientStatus::recordTable(app().patientStatus);
    if (!table.isEmpty())
      db.readRows(
          QStringLiteral("select 编号, 病历, 标题 from %1 where 检索=? order by 顺序 ASC, 编号 ASC")
              .arg(table),
          {currentPatientKey()}, [&](const wb::RowView& r) {
            const qint64 id = r.value(1).toLongLong();
            const QVariant caption = r.value(2);
            records.push_back({caption.isNull() ? QString("") : caption.toString(), id});
            listedKinds.insert(id, r.value(3));
          });
    db.close();
  }
  // The tabs of the patient before never stay, not even behind the message
  // below: they would open (and save) that patient's records under this one.
  showRecordTabs(recordTabs(), records);
  if (!opened) ShowConfirmDialog(DatabaseNotOpenText(), 0);
}

void ShowRecordTab() {
  QTabBar* tabs = recordTabs();
  wb::DocumentEditor* editor = recordEditor();
  const int current = tabs->currentIndex();
  if (current <= 0) {
    QWidget* form = unit("一般信息框");
    form->show();
    form->raise();
    editor->hide();
    FillGeneralInfoForm();
  } else if (!MayReadShownRecords()) {
    // Without the right, a discharged patient's record is not even loaded.
    unit("一般信息框")->hide();
    editor->hide();
    editor->StartBlankDocument();
    ForgetShownRecord();
    app().openRecord = QStringList{QString(), QString(), QString()};
    ShowConfirmDialog(QStringLiteral("你无权查阅出院患者的病历！"), 0);
  } else {
    wb::Database& db = mw().externalDatabase1();
    if (!OpenMainDatabaseOrSay(db)) {
      // Said so: no record is on show, least of all the one before.
      unit("一般信息框")->hide();
      editor->StartBlankDocument();
      editor->hide();
      ForgetShownRecord();
      app().openRecord = QStringList{QString(), QString(), QString()};
    } else {
      unit("一般信息框")->hide();
      editor->show();
      const qint64 id = tabs->tabData(current).toLongLong();
      QVariant kind = listedKinds.value(id);
      // Kept as read: a save compares it with what is stored then.
      QVariant stored;
      bool readFailed = false;
      auto read = [&](const QString& table, const QString& key, const QVariant& kindThere) {
        wb::Query q = db.query(
            QStringLiteral("select 数据 from %1 where 编号=? and 检索=? and 标题 IS ?").arg(table),
            {id, key, kindThere});
        if (!q.ok()) readFailed = true;
        if (!q.next()) return false;
        stored = q.value(QStringLiteral("数据"));
        return true;
      };
      bool found = read(PatientStatus::recordTable(app().patientStatus), currentPatientKey(), kind);
      // Another computer may have moved, renamed or transferred the patient
      // since the tabs were listed: the record is read where it lies now.
      RecordNow::State lost = RecordNow::RecordGone;
      QString movedText;
      bool moved = false, denied = false;
      if (!found && readFailed) {
        lost = RecordNow::Unread;
      } else if (!found) {
        const KnownPatient known = CurrentKnownPatient();
        const RecordNow now = FindRecordNow(db, known, id, kind);
        lost = now.state;
        if (now.state == RecordNow::Found) {
          moved = PatientMoved(known, now.patient);
          movedText = PatientMovedText(known, now.patient);
          // Discharged meanwhile: without the right, not even loaded.
          denied =
              now.patient.status == PatientStatus::Discharged && !app().rightReadDischargedRecords;
          if (!denied && read(now.table, now.patient.key(), now.kind)) {
            found = true;
            kind = now.kind;
            if (now.table != PatientStatus::recordTable(known.status))
              movedText += QStringLiteral("，《") + tabs->tabText(current) +
                           QStringLiteral("》在") + now.table + QStringLiteral("中");
          } else if (!denied) {
            lost = readFailed ? RecordNow::Unread : RecordNow::RecordGone;
          }
          if (moved) followPatient(db, id, now.kind);
        }
      }
      const QByteArray bytes = stored.toByteArray();
      db.close();
      app().openRecord = QStringList{QString(), QString(), QString()};
      shown = ShownRecord();
      bool loaded = false;
      if (denied) {
        // Said below, once the list shows where the patient lies.
      } else if (!found) {
        // Reopening the patient cannot bring a record or patient back: what
        // happened is said, and a look-up that could not read calls nothing gone.
        const QString who = CurrentPatientIdentityText();
        ShowConfirmDialog(lost == RecordNow::Unread ? DatabaseNotReadText()
                          : lost == RecordNow::PatientGone
                              ? PatientGoneText(who)
                              : QStringLiteral("患者") + who + QStringLiteral("的《") +
                                    tabs->tabText(current) +
                                    QStringLiteral("》已不存在（已被删除）。"),
                          0);
      } else if (bytes.isEmpty()) {
        editor->StartBlankDocument();
        loaded = true;
      } else if (editor->LoadDocumentBytes(bytes)) {
        loaded = true;
      } else {
        // Never offer to save over a record that could not be read.
        ShowConfirmDialog(QStringLiteral("此病历的数据已损坏，无法打开！"), 0);
      }
      if (loaded) {
        SetShownRecord({id, kind, stored}, tabs->tabText(current));
      } else {
        editor->StartBlankDocument();
        editor->hide();
      }
      callHook(hooks().relistSimilarRecords);
      if (moved) {
        applyRecordRightsImpl();
        const PatientListed listed = ListLoadedPatientWhereTheyLie();
        ShowConfirmDialog(denied && listed != PatientListed::Left
                              ? movedText + QStringLiteral("，你无权查阅出院患者的病历！")
                              : movedText + PatientListedEnd(listed),
                          0);
        return;
      }
      if (denied) ShowConfirmDialog(movedText + QStringLiteral("，你无权查阅出院患者的病历！"), 0);
    }
  }
  applyRecordRightsImpl();
}

void LayoutRecordView() {
  MainWindow& w = mw();
  QWidget* assistant = unit("助手外形框");
  assistant->show();
  assistant->raise();
  unit("助手选择夹")->raise();
  assistant->resize(28, assistant->height());
  QWidget* panel = unit("模板外形框");
  panel->resize(0, panel->height());
  w.unitAs<QLabel>(QStringLiteral("医生标签"))
      ->setText(QStringLiteral("主管医生：") + app().patientAttendingDoctor);
  QWidget* content = w.contentFrame();
  content->resize(w.width() - 226, content->height());
  QWidget* record = unit("病历外形框");
  if (!record->isHidden()) {
    record->setGeometry(192, 94, content->width(), content->height());
    QWidget* tabs = unit("病历选择夹");
    tabs->setGeometry(1, 1, record->width() - 3, tabs->height());
    const QRect inner(1, 34, record->width() - 2, record->height() - 35);
    unit("办公组件1")->setGeometry(inner);
    unit("一般信息框")->setGeometry(inner);
  }
  assistant->move(content->x() + content->width(), assistant->y());
  unit("助手选择夹")->move(panel->width(), unit("助手选择夹")->y());
  callHook(hooks().closeTemplateDocumentWindow);
  // Cleared only when it lists something: clearing resets the view, which
  // lays itself out again afterwards, on every choice of a patient.
  if (auto* tree = w.unitAs<QTreeWidget>(QStringLiteral("模板列表框"));
      tree && tree->topLevelItemCount() > 0)
    tree->clear();
}

void OnPatientListPopupRecordsSelected() {
  QWidget* record = unit("病历外形框");
  record->show();
  // On top, under the assistant pane that the layout keeps over its edge.
  wb::raiseInOrder({record, unit("助手外形框")});
  SelectRecordTab(0);
  LayoutRecordView();
  ListRecordTabs();
  ShowRecordTab();
}

void OnRecordTabPopupDeleteRecordSelected() {
  QTabBar* tabs = recordTabs();
  const int current = tabs->currentIndex();
  if (current <= 0) return;
  if (!MayWriteCurrentPatientRecords()) {
    ShowConfirmDialog(QStringLiteral("你无权删除其他医生患者的病历！"), 0);
    return;
  }
  const QString caption = tabs->tabText(current);
  app().lastConfirmAnswer = ShowConfirmDialog(
      QStringLiteral("你确定要删除患者【") + CurrentPatientIdentityText() + QStringLiteral("—") +
          caption + QStringLiteral("】吗？\r\n\r\n注意：删除后病历不可恢复！"),
      1, ConfirmDefault::Cancel);
  if (app().lastConfirmAnswer != 1) return;
  // The tab's own record, not openRecord (which may name another after a failed open).
  const qint64 id = tabs->tabData(current).toLongLong();
  RecordDocumentSave row = currentPatientRecord(id, listedKinds.value(id), caption);
  // Deleted where the record lies now: another computer may have moved,
  // renamed or transferred the patient since the tabs were listed.
  const KnownPatient known = CurrentKnownPatient();
  KnownPatient where = known;
  RecordNow::State lost = RecordNow::RecordGone;
  wb::Database& db = mw().externalDatabase1();
  if (id <= 0 || row.table.isEmpty()) {
    ShowConfirmDialog(QStringLiteral("删除病历失败！"), 0);
    return;
  }
  if (!OpenMainDatabaseOrSay(db)) return;
  const DocumentSaveResult result = DeleteRecordWhereItLies(db, &row, &where, &lost);
  const bool moved = result.outcome == DocumentSaveOutcome::Saved && PatientMoved(known, where);
  if (moved) followPatient(db, id, row.kind);
  db.close();
  if (result.outcome == DocumentSaveOutcome::Failed) {
    ShowConfirmDialog(
        QStringLiteral("删除病历失败！\r") +
            (lost == RecordNow::Unread ? DatabaseNotReadText() : DatabaseNotWrittenText()),
        0);
    return;
  }
  if (result.outcome == DocumentSaveOutcome::Gone) {
    // Nothing of it is left here: said as a save says it.
    ShowConfirmDialog(
        QStringLiteral("删除病历失败！\r") + (lost == RecordNow::PatientGone
                                                  ? PatientGoneText(CurrentPatientIdentityText())
                                                  : QStringLiteral("此病历已不存在（已被删除）。")),
        0);
    return;
  }
  if (id == shown.id) ForgetShownRecord();
  {
    const QSignalBlocker block(tabs);
    tabs->removeTab(current);
  }
  if (!moved) {
    ShowRecordTab();
    return;
  }
  const PatientListed listed = ListLoadedPatientWhereTheyLie();
  if (listed == PatientListed::Shown) ShowRecordTab();
  ShowConfirmDialog(PatientMovedText(known, where) + QStringLiteral("，《") + caption +
                        (where.status == known.status
                             ? QStringLiteral("》已删除")
                             : QStringLiteral("》已从") + row.table + QStringLiteral("中删除")) +
                        PatientListedEnd(listed),
                    0);
}

void SaveCurrentRecord() {
  if (recordTabs()->currentIndex() <= 0) return;
  saveShownRecord(true);
}

bool AskSaveQuestion() {
  if (!mainWindow()) return true;
  // Typed information is not lost unasked either.
  if (!AskSaveInfoQuestion()) return false;
  wb::DocumentEditor* editor = recordEditor();
  if (!editor->IsDocumentModified()) return true;
  const AppState& s = app();
  // A record the user may not write is never saved: its changes are dropped.
  if (shown.id <= 0 || !MayWriteCurrentPatientRecords()) {
    editor->SetDocumentModified(false);
    return true;
  }
  app().lastConfirmAnswer = ShowConfirmDialog(
      // Bed and number tell two patients of one name apart.
      QStringLiteral("     患者     【") + CurrentPatientIdentityText() +
          QStringLiteral("】\r\r《") + s.openRecord.value(2) +
          QStringLiteral("》已修改，是否保存？"),
      1);
  if (app().lastConfirmAnswer != 1) {
    editor->SetDocumentModified(false);
    return true;
  }
  const SaveEnd saved = saveShownRecord(false);
  switch (saved) {
    case SaveEnd::Saved:
      return true;
    case SaveEnd::Stayed:
      // Someone else's version is stored: the user keeps this one on screen.
      return false;
    case SaveEnd::Failed:
    case SaveEnd::Gone:
      break;
  }
  // The save failed: the user's text must not vanish unasked. A record that
  // is gone can only be kept in a file.
  if (ShowConfirmDialog(
          QStringLiteral("病历没有保存。\r\n\r\n确定：放弃修改；取消：留在此病历，") +
              (saved == SaveEnd::Gone ? QStringLiteral("用“文件”菜单的“另存为..”存到文件中。")
                                      : QStringLiteral("稍后再保存。")),
          1, ConfirmDefault::Cancel) == 1) {
    editor->SetDocumentModified(false);
    return true;
  }
  return false;
}

bool MayLeaveRecordFrame() { return !mainWindow() || !recordFrameShown() || AskSaveQuestion(); }

void OnMainWindowSaveButtonClicked() {
  if (recordFrameShown()) SaveCurrentRecord();
}
void OnFileMenuSaveRecordSelected() {
  if (recordFrameShown()) SaveCurrentRecord();
}
void OnRecordTabPopupSaveRecordSelected() {
  if (recordFrameShown()) SaveCurrentRecord();
}
void OnDocumentPopupSaveSelected() { SaveCurrentRecord(); }

void BindRecordViewUnits() {
  MainWindow& w = mw();
  QTabBar* tabs = recordTabs();
  if (tabs->count() == 0) {
    const QSignalBlocker block(tabs);
    tabs->addTab(QStringLiteral("一般信息"));
  }
  // The tab bar reports the change after it happened; the editor still holds
  // the record being left, so the question acts on that one.
  QObject::connect(tabs, &QTabBar::currentChanged, &w, [tabs] {
    if (!AskSaveQuestion()) {
      // Stay on the record (or the information) whose changes could not be saved.
      if (!unit("一般信息框")->isHidden()) SelectRecordTab(0);
      else
        for (int i = 1; i < tabs->count(); ++i)
          if (tabs->tabData(i).toLongLong() == shown.id) SelectRecordTab(i);
      return;
    }
    // A save that followed the patient elsewhere: the list shows them there
    // before another of their records is read.
    const QString who = CurrentPatientIdentityText();
    if (ListLoadedPatientWhereTheyLie() == PatientListed::Left) {
      ShowConfirmDialog(who + QStringLiteral("已不在本科室的列表中，已从列表中移除。"), 0);
      return;
    }
    ShowRecordTab();
  });
  tabs->setContextMenuPolicy(Qt::CustomContextMenu);
  QObject::connect(tabs, &QWidget::customContextMenuRequested, &w, [tabs](const QPoint& pos) {
    QMenu* m = mw().popupMenu(tabs->currentIndex() == 0 ? QStringLiteral("选择夹菜单1")
                                                        : QStringLiteral("选择夹菜单2"));
    if (m) m->popup(tabs->mapToGlobal(pos));
  });
  QObject::connect(recordEditor(), &wb::DocumentEditor::rightClicked, &w, [](const QPoint& global) {
    if (QMenu* m = mw().popupMenu(QStringLiteral("病历菜单"))) m->popup(global);
  });
  auto bind = [&](const char* menu, const char* caption, void (*routine)()) {
    if (QAction* a = popupItem(menu, caption))
      QObject::connect(a, &QAction::triggered, &w, routine);
  };
  bind("选择夹菜单2", "保存病历", &OnRecordTabPopupSaveRecordSelected);
  bind("选择夹菜单2", "删除病历", &OnRecordTabPopupDeleteRecordSelected);
  bind("病历菜单", "保存", &OnDocumentPopupSaveSelected);
  bind("列表菜单", "患者病历", &OnPatientListPopupRecordsSelected);
}
