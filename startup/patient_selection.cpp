#include "startup/patient_selection.h"

#include <QAction>
#include <QCursor>
#include <QLabel>
#include <QMenu>
#include <QMouseEvent>
#include <QSignalBlocker>
#include <QTabBar>
#include <QTreeWidget>

#include <tuple>

#include "platform/text/text.h"
#include "platform/ui/frame_hosting.h"
#include "platform/ui/tree_colours.h"
#include "records/document_saves.h"
#include "records/record_view.h"
#include "records/replace_question_dialog.h"
#include "startup/app_state.h"
#include "startup/confirm_dialog.h"
#include "startup/database_access.h"
#include "startup/general_info_form.h"
#include "startup/hooks.h"
#include "startup/main_window.h"
#include "startup/patient_list.h"
#include "startup/patient_registry.h"
#include "startup/patient_whereabouts.h"

namespace {

MainWindow& mw() { return *mainWindow(); }
QWidget* unit(const char* name) { return mw().unit(QString::fromUtf8(name)); }

// The patient row whose data the current-patient fields hold, and the state
// it was listed in: every action on "the current patient" takes its row from
// here, never from whatever item the list shows as current.
qint64 openedPatientId = 0;
QString openedPatientStatus;
// That row as it was stored when loaded (or last saved): what a save checks
// is still stored before it writes over it.
QVariantMap openedPatientRow;
// The state whose tables hold that row, as last read, and whether the window
// followed the patient since the list showed them: after another computer
// moved them, the list catches up with it (ListLoadedPatientWhereTheyLie).
QString loadedPatientLies;
bool listBehindPatient = false;

qint64 currentPatientId() {
  QTreeWidgetItem* item = mw().patientTree()->currentItem();
  return item ? item->data(0, Qt::UserRole).toLongLong() : 0;
}

bool temperatureChartLoaded() {
  return hooks().isTemperatureChartLoaded && hooks().isTemperatureChartLoaded();
}

QString infoLabelText(const AppState& s) {
  // The admission's day, read without making a local date-time of it.
  QDate day;
  QTime unused;
  const QString admittedText = wb::readDateTime(s.patientAdmissionDate, &day, &unused)
                                   ? wb::platformDayText(day)
                                   : QString();
  const auto shown = [](const QString& value) { return wb::shownInLine(value); };
  return QStringLiteral("【姓  名】") + shown(s.patientName) + QStringLiteral("\n【性  别】") +
         shown(s.patientSex) + QStringLiteral("\n【年  龄】") + shown(s.patientAge) +
         QStringLiteral("\n【住院号】") + shown(s.patientInpatientNo) +
         QStringLiteral("\n【床  号】") + shown(s.patientBed) + QStringLiteral("床\n【诊断】") +
         shown(s.patientDiagnosis) + QStringLiteral("\n【住址】") + shown(s.patientAddress) +
         QStringLiteral("\n【入院日期】") + admittedText + QStringLiteral("\n【主管医生】") +
         shown(s.patientAttendingDoctor) + QStringLiteral("\n【医疗证号】") +
         shown(s.patientMedicalCardNo);
}

class RightPressChoosesNobody : public QObject {
 public:
  using QObject::QObject;
  bool eventFilter(QObject*, QEvent* e) override {
    if (e->type() != QEvent::MouseButtonPress && e->type() != QEvent::MouseButtonDblClick)
      return false;
    return static_cast<QMouseEvent*>(e)->button() == Qt::RightButton;
  }
};

// Makes `row` (every column of patient row `id` as stored, in the tables of
// state `lies`; none: the list's) the loaded patient's: the current-patient
// fields, the information label, and what a save of the information checks is
// still stored.
void takeLoadedRow(qint64 id, const QVariantMap& row, bool asShown = true,
                   const QString& lies = QString()) {
  AppState& s = app();
  auto t = [&](const char* column) {
    const QVariant v = row.value(QString::fromUtf8(column));
    return v.isNull() ? QString("") : v.toString();
  };
  s.patientName = t("姓名");
  s.patientInpatientNo = t("住院号");
  s.patientAge = t("年龄");
  s.patientAddress = t("住址");
  s.patientDepartment = t("科室");
  s.patientComplaint = t("主诉");
  s.patientDiagnosis = t("诊断");
  s.patientSex = t("性别");
  s.patientAdmissionDate = t("入院日期");
  s.patientBed = t("床号");
  s.patientAttendingDoctor = t("主管医生");
  s.patientNotice = t("通知");
  s.patientNoticeTime = t("通知时间");
  s.patientNoticeRead = t("是否已读");
  s.patientWard = t("病室");
  s.patientMedicalCardNo = t("医疗证号");
  s.patientOccupation = t("职业");
  s.patientBirthDate = t("出生日期");
  s.patientPhone = t("联系电话");
  s.patientIdCardNo = t("身份证号");
  s.patientContact = t("联系人");
  s.patientContactRelation = t("患者关系");
  s.patientTemperature = t("体温");
  s.patientPulse = t("脉搏");
  s.patientRespiration = t("呼吸");
  s.patientBloodPressure = t("血压");
  // What the information form showed stays what its save checks, until the
  // form shows this row.
  if (asShown) openedPatientRow = row;
  openedPatientId = id;
  openedPatientStatus = s.patientStatus;
  loadedPatientLies = lies.isEmpty() ? s.patientStatus : lies;
  listBehindPatient = !lies.isEmpty();
  mw().unitAs<QLabel>(QStringLiteral("信息标签"))->setText(infoLabelText(s));
}

// The list's view of the loaded patient, from the current-patient fields.
PatientListRow loadedListRow() {
  const AppState& s = app();
  return {s.patientName,      s.patientSex,           s.patientAge,
          s.patientDiagnosis, s.patientBed,           s.patientInpatientNo,
          openedPatientId,    s.patientAdmissionDate, s.patientBirthDate};
}

// The list's view of a stored patient row.
PatientListRow listRowOf(qint64 id, const QVariantMap& row) {
  auto t = [&](const char* column) { return row.value(QString::fromUtf8(column)).toString(); };
  return {t("姓名"),   t("性别"), t("年龄"),     t("诊断"),    t("床号"),
          t("住院号"), id,        t("入院日期"), t("出生日期")};
}

}  // namespace

PatientLoad LoadSelectedPatient(QString* whereabouts) {
  wb::Database& db = mw().externalDatabase1();
  QTreeWidgetItem* item = mw().patientTree()->currentItem();
  const qint64 id = currentPatientId();
  const QString table = PatientStatus::patientTable(app().patientStatus);
  if (id <= 0 || table.isEmpty()) return PatientLoad::NotFound;
  if (!OpenMainDatabaseOrSay(db)) return PatientLoad::NotOpen;
  // The list may be older than what another computer stored since: the
  // patient is read where they lie now, and is this list's only while they
  // are of its state and department.
  const KnownPatient listed = ListedPatient(item);
  const PatientNow now = FindPatientNow(db, listed);
  QVariantMap row;
  const bool read = now.state != PatientNow::Unread &&
                    (now.state != PatientNow::Found || now.row.status != listed.status ||
                     !SameDepartment(now.row.department, listed.department) ||
                     ReadPatientRow(db, table, id, &row));
  db.close();
  if (!read) {
    ShowConfirmDialog(DatabaseNotReadText(), 0);
    return PatientLoad::NotOpen;
  }
  if (row.isEmpty()) {
    if (whereabouts) {
      *whereabouts = now.state == PatientNow::Found
                         ? PatientMovedText(listed, now.row)
                         : PatientIdentityText(listed.name, listed.bed, listed.inpatientNo) +
                               QStringLiteral("已被删除");
    }
    return PatientLoad::NotListed;
  }
  takeLoadedRow(id, row);
  ShowPatientItemAsStored(item, listRowOf(id, row));
  return PatientLoad::Loaded;
}

PatientNow FollowLoadedPatient(wb::Database& db, KnownPatient* before) {
  const KnownPatient known = CurrentKnownPatient();
  if (before) *before = known;
  PatientNow now = FindPatientNow(db, known);
  if (now.state != PatientNow::Found || !PatientMoved(known, now.row)) return now;
  QVariantMap row;
  if (!ReadPatientRow(db, PatientStatus::patientTable(now.row.status), known.id, &row)) {
    now.state = PatientNow::Unread;
    return now;
  }
  if (!row.isEmpty()) {
    takeLoadedRow(known.id, row, false, now.row.status);
    // The listed records' titles start with the number: they follow a new one.
    FollowListedRecordKinds(known, now.row);
  }
  return now;
}

PatientListed ListLoadedPatientWhereTheyLie() {
  const qint64 id = LoadedPatientId();
  if (!mainWindow() || id <= 0 || !listBehindPatient) return PatientListed::Shown;
  listBehindPatient = false;
  MainWindow& w = mw();
  AppState& s = app();
  // Another department's patient is in none of this department's lists.
  bool listed = SameDepartment(s.patientDepartment, s.currentDepartment);
  if (listed && loadedPatientLies != s.patientStatus) {
    switch (ListPatientsChoosing(loadedPatientLies, id)) {
      case ChoiceListed::Unread:
        // Said so; the window stays as it is, and the next save follows again.
        return PatientListed::Shown;
      case ChoiceListed::NotListed:
        listed = false;
        break;
      case ChoiceListed::Listed:
        openedPatientStatus = s.patientStatus;
        if (!s.openRecord.value(0).isEmpty())
          s.openRecord[0] = PatientStatus::recordTable(s.patientStatus);
        break;
    }
  }
  if (!listed) {
    // As after a transfer on this computer: they leave the list, and nobody
    // is chosen.
    RemovePatientItem(LoadedPatientItem());
    ForgetLoadedPatient();
    ForgetShownRecord();
    unit("病历外形框")->hide();
    if (temperatureChartLoaded()) callHook(hooks().showTemperatureChartTab);
    w.ApplyPatientMenuGating();
    return PatientListed::Left;
  }
  ShowPatientItemAsStored(LoadedPatientItem(), loadedListRow());
  mw().unitAs<QLabel>(QStringLiteral("信息标签"))->setText(infoLabelText(s));
  w.ApplyPatientMenuGating();
  if (unit("病历外形框")->isHidden()) return PatientListed::Shown;
  const QTabBar* tabs = w.unitAs<QTabBar>(QStringLiteral("病历选择夹"));
  if (tabs->currentIndex() > 0 && !MayReadShownRecords()) {
    // A record of a state whose records this user may not read is closed;
    // what was typed into it is saved first (or dropped) as on leaving it.
    if (!AskSaveQuestion()) return PatientListed::Shown;
    CloseShownRecord();
    return PatientListed::RecordClosed;
  }
  ApplyRecordRights();
  return PatientListed::Shown;
}

QString PatientListedEnd(PatientListed listed) {
  switch (listed) {
    case PatientListed::Left:
      return QStringLiteral("，已从列表中移除。");
    case PatientListed::RecordClosed:
      return QStringLiteral("。\r你无权查阅出院患者的病历，此病历已关闭。");
    case PatientListed::Shown:
      break;
  }
  return QStringLiteral("。");
}

qint64 LoadedPatientId() {
  return openedPatientStatus == app().patientStatus ? openedPatientId : 0;
}

QTreeWidgetItem* LoadedPatientItem() {
  const qint64 id = LoadedPatientId();
  QTreeWidget* tree = mw().patientTree();
  for (int i = 0; id > 0 && i < tree->topLevelItemCount(); ++i)
    if (tree->topLevelItem(i)->data(0, Qt::UserRole).toLongLong() == id)
      return tree->topLevelItem(i);
  return nullptr;
}

void ForgetLoadedPatient() {
  openedPatientId = 0;
  openedPatientStatus.clear();
  openedPatientRow.clear();
  loadedPatientLies.clear();
  listBehindPatient = false;
  AppState& s = app();
  for (QString* field : {&s.patientName,
                         &s.patientInpatientNo,
                         &s.patientAge,
                         &s.patientAddress,
                         &s.patientDepartment,
                         &s.patientComplaint,
                         &s.patientDiagnosis,
                         &s.patientSex,
                         &s.patientAdmissionDate,
                         &s.patientBed,
                         &s.patientAttendingDoctor,
                         &s.patientNotice,
                         &s.patientNoticeTime,
                         &s.patientNoticeRead,
                         &s.patientWard,
                         &s.patientMedicalCardNo,
                         &s.patientOccupation,
                         &s.patientBirthDate,
                         &s.patientPhone,
                         &s.patientIdCardNo,
                         &s.patientContact,
                         &s.patientContactRelation,
                         &s.patientTemperature,
                         &s.patientPulse,
                         &s.patientRespiration,
                         &s.patientBloodPressure})
    *field = QString("");
  if (!mainWindow()) return;
  mw().unitAs<QLabel>(QStringLiteral("信息标签"))->clear();
  mw().unitAs<QLabel>(QStringLiteral("医生标签"))->clear();
}

void OpenSelectedPatient(int cause) {
  if (cause != 1 || !mainWindow()) return;
  MainWindow& w = mw();
  QWidget* record = unit("病历外形框");
  // The list goes back to the patient still shown.
  auto stay = [&] {
    QTreeWidget* tree = w.patientTree();
    const QSignalBlocker block(tree);
    tree->setCurrentItem(LoadedPatientItem());
  };
  if (!record->isHidden() && hooks().mayLeaveRecord && !hooks().mayLeaveRecord()) {
    // The user stays with the patient whose record could not be saved.
    stay();
    return;
  }
  QString whereabouts;
  switch (LoadSelectedPatient(&whereabouts)) {
    case PatientLoad::Loaded:
      break;
    case PatientLoad::NotOpen:
      // Said so; the patient shown stays the current one.
      stay();
      return;
    case PatientLoad::NotFound:
      // No current patient: nothing to show, and nothing may point at the last one.
      ForgetLoadedPatient();
      record->hide();
      return;
    case PatientLoad::NotListed:
      // Another computer moved or deleted them: the list no longer holds them,
      // and nobody is chosen.
      ForgetLoadedPatient();
      record->hide();
      RemovePatientItem(w.patientTree()->currentItem());
      ShowConfirmDialog(whereabouts + QStringLiteral("，已从列表中移除。"), 0);
      // An open chart shows nobody either, rather than the patient before.
      if (temperatureChartLoaded()) callHook(hooks().showTemperatureChartTab);
      return;
  }
  const bool chart = temperatureChartLoaded();
  if (!record->isHidden() || !chart) {
    record->show();
    // On top, under the assistant pane that the layout keeps over its edge.
    wb::raiseInOrder({record, unit("助手外形框")});
    ListRecordTabs();
    SelectRecordTab(0);
    ShowRecordTab();
    LayoutRecordView();
  }
  if (chart) callHook(hooks().showTemperatureChartTab);
  wb::setCustomDrawTree(w.patientTree());
  w.ApplyPatientMenuGating();
}

namespace {

// The save of the information form, telling the user how it ended. After a
// save, `reopen` shows the patient again as stored (not when the user is
// leaving them).
SaveEnd savePatientInfo(bool reopen) {
  MainWindow& w = mw();
  wb::Database& db = w.externalDatabase1();
  // The form shows the loaded patient: that row is the one written.
  const qint64 id = LoadedPatientId();
  if (id <= 0) {
    if (reopen) OpenSelectedPatient(1);
    return SaveEnd::Failed;
  }
  // Whatever goes wrong below, the form keeps what was typed for a retry.
  ShownPatientInfo shown{openedPatientRow, ShownGeneralInfoForm()};
  PatientInfoValues v = ReadGeneralInfoForm();
  if (const QString refusal = CheckPatientInfoInput(shown.form, &v); !refusal.isEmpty()) {
    ShowConfirmDialog(refusal, 0);
    return SaveEnd::Failed;
  }
  if (!OpenMainDatabaseOrSay(db)) return SaveEnd::Failed;
  const AppState& s = app();
  QVariantMap storedNow;
  PatientInfoSaveResult result;
  // Where the row is written: where the form found it, unless another
  // computer moved, renamed or transferred the patient since.
  const KnownPatient known = CurrentKnownPatient();
  KnownPatient where = known;
  for (int follows = 0;;) {
    PatientInfoConflict conflict;
    result = SavePatientInfoValues(db, where.status, id, where.name, where.inpatientNo, v,
                                   s.currentDepartment, &shown, &conflict, &storedNow);
    if (result == PatientInfoSaveResult::NotFound && follows++ < 3) {
      const PatientNow now = FindPatientNow(db, where);
      if (now.state == PatientNow::Unread) {
        result = PatientInfoSaveResult::NotRead;
        break;
      }
      if (now.state != PatientNow::Found || !PatientMoved(where, now.row)) break;
      // A name or number only the other computer changed stays as it stored it.
      for (const auto& [column, mine, formShown, stored] :
           {std::tuple{QStringLiteral("姓名"), &v.name, &shown.form.name, now.row.name},
            std::tuple{QStringLiteral("住院号"), &v.inpatientNo, &shown.form.inpatientNo,
                       now.row.inpatientNo}})
        if (*mine == *formShown) {
          *mine = *formShown = stored;
          shown.stored.insert(column, stored);
        }
      where = now.row;
      continue;
    }
    if (result != PatientInfoSaveResult::ChangedByOthers) break;
    if (!AskReplaceStoredValues(
            ChangedByOthersLine(QStringLiteral("患者") + CurrentPatientIdentityText() +
                                QStringLiteral("的一般信息")),
            LastPatientInfoSave(db, id), conflict.values)) {
      db.close();
      return SaveEnd::Stayed;
    }
    // This user's version replaces what is stored now; should it change once
    // more before the write, the user is asked again.
    for (auto it = conflict.stored.cbegin(); it != conflict.stored.cend(); ++it)
      shown.stored.insert(it.key(), it.value());
  }
  db.close();
  switch (result) {
    case PatientInfoSaveResult::Saved: {
      const bool moved = PatientMoved(known, where);
      // What the form shows is what is stored now, even should the reload fail.
      takeLoadedRow(id, storedNow, true, moved ? where.status : QString());
      MarkGeneralInfoFormShown();
      // A new number (this user's or another computer's) renames the records.
      FollowListedRecordKinds(known, CurrentKnownPatient());
      ShowPatientItemAsStored(LoadedPatientItem(), listRowOf(id, storedNow));
      if (!moved) {
        ShowConfirmDialog(QStringLiteral("病人信息修改成功"), 0);
        if (reopen) OpenSelectedPatient(1);
        return SaveEnd::Saved;
      }
      // The list shows the patient where they lie now, unless the user is
      // leaving them (the list is then made anew).
      const PatientListed listed = reopen ? ListLoadedPatientWhereTheyLie() : PatientListed::Shown;
      ShowConfirmDialog(
          PatientMovedText(known, where) + QStringLiteral("，病人信息修改成功") +
              (listed == PatientListed::Left ? QStringLiteral("，已从列表中移除。") : QString()),
          0);
      if (reopen && listed != PatientListed::Left) OpenSelectedPatient(1);
      return SaveEnd::Saved;
    }
    case PatientInfoSaveResult::DuplicateInpatientNo:
      ShowConfirmDialog(DuplicateInpatientNoText(), 0);
      return SaveEnd::Failed;
    case PatientInfoSaveResult::SharedKey:
      ShowConfirmDialog(SharedPatientKeyText(), 0);
      return SaveEnd::Failed;
    case PatientInfoSaveResult::MissingFields:
      ShowConfirmDialog(QStringLiteral("病人信息修改失败\r\n请正确填写一般信息。"), 0);
      return SaveEnd::Failed;
    case PatientInfoSaveResult::NotFound:
      // Reopening cannot bring them back: what was typed stays to be copied.
      ShowConfirmDialog(QStringLiteral("病人信息修改失败\r\n") +
                            PatientGoneText(CurrentPatientIdentityText()) + QStringLiteral("\r\n") +
                            CopyTypedTextHint(QStringLiteral("屏幕上")),
                        0);
      return SaveEnd::Gone;
    case PatientInfoSaveResult::ChangedByOthers:  // answered above
      return SaveEnd::Stayed;
    case PatientInfoSaveResult::NotRead:
      ShowConfirmDialog(QStringLiteral("病人信息修改失败\r\n") + DatabaseNotReadText(), 0);
      return SaveEnd::Failed;
    case PatientInfoSaveResult::NotOpen:
    case PatientInfoSaveResult::Failed:
      ShowConfirmDialog(QStringLiteral("病人信息修改失败\r\n") + DatabaseNotWrittenText(), 0);
      return SaveEnd::Failed;
  }
  return SaveEnd::Failed;
}

}  // namespace

void SavePatientInfo() { savePatientInfo(true); }

bool AskSaveInfoQuestion() {
  if (!mainWindow() || unit("病历外形框")->isHidden() || unit("一般信息框")->isHidden() ||
      LoadedPatientId() <= 0 ||
      ChangedPatientInfoFields(ShownGeneralInfoForm(), ReadGeneralInfoForm()).isEmpty())
    return true;
  app().lastConfirmAnswer =
      ShowConfirmDialog(QStringLiteral("     患者     【") + CurrentPatientIdentityText() +
                            QStringLiteral("】\r\r一般信息已修改，是否保存？"),
                        1);
  if (app().lastConfirmAnswer == 1) {
    const SaveEnd saved = savePatientInfo(false);
    if (saved == SaveEnd::Saved) return true;
    if (saved == SaveEnd::Stayed) return false;
    // The save failed: what was typed must not vanish unasked.
    if (ShowConfirmDialog(
            QStringLiteral("一般信息没有保存。\r\n\r\n确定：放弃修改；取消：留在一般信息，") +
                (saved == SaveEnd::Gone ? QStringLiteral("抄下输入的内容。")
                                        : QStringLiteral("稍后再保存。")),
            1, ConfirmDefault::Cancel) != 1)
      return false;
  }
  // Dropped: the form shows the patient as loaded again.
  FillGeneralInfoForm();
  return true;
}

void OnPatientTreeRightClicked(const QPoint& pos) {
  QTreeWidget* tree = mw().patientTree();
  QTreeWidgetItem* clicked = tree->itemAt(pos);
  // Every entry of the menu acts on a patient: a click beside them opens none.
  if (!clicked) return;
  const qint64 clickedId = clicked->data(0, Qt::UserRole).toLongLong();
  {
    const QSignalBlocker block(tree);
    tree->setCurrentItem(clicked);
  }
  OpenSelectedPatient(1);
  // The entries act on the loaded patient: the menu opens only when that is
  // the one clicked and chosen (not when the user stayed with another).
  QTreeWidgetItem* current = tree->currentItem();
  if (LoadedPatientId() != clickedId || !current ||
      current->data(0, Qt::UserRole).toLongLong() != clickedId)
    return;
  if (QMenu* menu = mw().popupMenu(QStringLiteral("列表菜单")))
    menu->popup(tree->viewport()->mapToGlobal(pos));
}

void OnInfoTabPopupSaveInfoSelected() { SavePatientInfo(); }

void OpenNextPatientAfterRemoval(int removedIndex) {
  QTreeWidget* tree = mw().patientTree();
  const int n = tree->topLevelItemCount();
  mw().unitAs<QLabel>(QStringLiteral("透明标签2"))
      ->setText(QStringLiteral("共有患者 %1 人").arg(n));
  if (n == 0) {
    // Nobody is left to choose: nobody stays on show.
    unit("病历外形框")->hide();
    ForgetLoadedPatient();
    return;
  }
  {
    const QSignalBlocker block(tree);
    tree->setCurrentItem(tree->topLevelItem(qMin(removedIndex, n - 1)));
  }
  OpenSelectedPatient(1);
}

void BindPatientSelectionUnits() {
  MainWindow& w = mw();
  QTreeWidget* tree = w.patientTree();
  // Only a user's choice reaches here: the program's own refills block the signal.
  QObject::connect(tree, &QTreeWidget::currentItemChanged, &w, [](QTreeWidgetItem* now) {
    if (now) OpenSelectedPatient(1);
  });
  // A right press chooses nobody by itself: the menu request that follows
  // opens the patient clicked, so that the save question is asked once.
  tree->viewport()->installEventFilter(new RightPressChoosesNobody(tree));
  tree->setContextMenuPolicy(Qt::CustomContextMenu);
  QObject::connect(tree, &QTreeWidget::customContextMenuRequested, &w,
                   [](const QPoint& pos) { OnPatientTreeRightClicked(pos); });
  if (QMenu* menu = w.popupMenu(QStringLiteral("选择夹菜单1")))
    if (QAction* a = menu->findChild<QAction*>(QStringLiteral("保存信息")))
      QObject::connect(a, &QAction::triggered, &w, [] { OnInfoTabPopupSaveInfoSelected(); });
}
