/*
 * Adds a new record to the selected patient from a format template. A menu pick or the template
 * list window sets app().addTemplateKey and then calls AddRecordFromFormatTemplate. That function
 * reads the template row, re-finds the patient in the main database, checks rights and duplicates,
 * opens the template in a new record tab, fills it, and stores it inside one transaction. When the
 * write fails, the tab, document, shown record and panel visibility captured beforehand are put
 * back. The list window reads the same template table, chosen by templateTable from
 * app().addMenuFormatTable.
 */
#include "records/record_add.h"

#include <QLabel>
#include <QPushButton>
#include <QSignalBlocker>
#include <QTabBar>
#include <QTreeWidget>

#include <optional>

#include "platform/document/document_editor.h"
#include "platform/document/document_model.h"
#include "platform/text/text.h"
#include "platform/ui/dialogs.h"
#include "records/placeholders.h"
#include "records/record_copies.h"
#include "records/record_view.h"
#include "startup/app_state.h"
#include "startup/confirm_dialog.h"
#include "startup/database_access.h"
#include "startup/main_window.h"
#include "startup/patient_registry.h"
#include "startup/patient_selection.h"

namespace {

MainWindow& mw() { return *mainWindow(); }
QTabBar* recordTabs() { return mw().unitAs<QTabBar>(QStringLiteral("病历选择夹")); }

// The template table of the paper format; only ever one of the two fixed names.
QString templateTable() {
  const QString& t = app().addMenuFormatTable;
  // Any other value, including an empty one, falls back to the B table, so the table name spliced
  // into SQL is always one of the two fixed names.
  return (t == QStringLiteral("A格式模板") || t == QStringLiteral("B格式模板"))
             ? t
             : QStringLiteral("B格式模板");
}

// One format-template row as readTemplate reads it. found stays false when the database cannot be
// opened or no row has the key.
struct TemplateRow {
  bool found = false;
  bool readable = true;  // 数据 holds a document the editor can open, or nothing
  // The row is repeatable when its 添加 column is 是, which lets the patient hold several numbered
  // copies of this record.
  bool repeatable = false;
  QString header, title;
  int order = 0;
  QByteArray data;
};

TemplateRow readTemplate(const QString& key) {
  TemplateRow row;
  wb::Database db;
  if (!db.open(app().formatDatabasePath())) return row;
  // Duplicate keys resolve to the row with the lowest 编号.
  wb::Query q = db.query(
      QStringLiteral("select * from %1 where 检索=? order by 编号 limit 1").arg(templateTable()),
      {key});
  if (!q.next()) return row;
  row.found = true;
  row.repeatable = q.text(QStringLiteral("添加")) == QStringLiteral("是");
  row.header = q.text(QStringLiteral("页眉"));
  row.title = q.text(QStringLiteral("病历标题"));
  row.order = static_cast<int>(q.integer(QStringLiteral("顺序")));
  row.data = q.bytes(QStringLiteral("数据"));
  // Read once aside: unreadable bytes would otherwise make a blank record.
  row.readable = row.data.isEmpty() || wb::Document().fromBytes(row.data);
  return row;
}

}  // namespace

// position is 1-based into addMenuTemplateKeys. Out-of-range positions and a hidden record frame
// do nothing.
void OnAddMenuItemSelected(int position) {
  if (!mainWindow() || mw().unit(QStringLiteral("病历外形框"))->isHidden()) return;
  if (position < 1 || position > app().addMenuTemplateKeys.size()) return;
  const QString key = app().addMenuTemplateKeys.at(position - 1);
  // An admission record is kept per sex: its template is looked up under the sex.
  if (wb::gbkRight(key, 8) == QStringLiteral("住院病历"))
    app().addTemplateKey = app().patientSex + wb::gbkRight(key, 12);
  else app().addTemplateKey = key;
  AddRecordFromFormatTemplate();
}

bool AddRecordFromFormatTemplate() {
  MainWindow& w = mw();
  AppState& s = app();
  // Rights are checked here against the loaded list, and again after the patient is re-found
  // below.
  if (!w.patientTree()->currentItem()) return false;
  if (!MayWriteCurrentPatientRecords()) {
    ShowConfirmDialog(QStringLiteral("你无权为其他医生的患者添加病历！"), 0);
    return false;
  }
  const TemplateRow tpl = readTemplate(s.addTemplateKey);
  if (!tpl.found) {
    ShowConfirmDialog(QStringLiteral("没有找到所选的格式模板！"), 0);
    return false;
  }
  if (!tpl.readable) {
    ShowConfirmDialog(QStringLiteral("格式模板【") + tpl.title +
                          QStringLiteral("】的数据已损坏，无法读取，没有添加病历！"),
                      0);
    return false;
  }
  // Stored for FillRecordPlaceholders, which adds the continuation header only when this value is
  // 真.
  s.addedTemplateHeader = tpl.header;

  wb::Database db;
  // Fails when the patient's status has no record table or the main database will not open.
  if (PatientStatus::recordTable(s.patientStatus).isEmpty() || !db.open(s.mainDatabasePath())) {
    ShowConfirmDialog(QStringLiteral("添加病历失败！"), 0);
    return false;
  }
  // The record goes where the patient lies now, under the name and number
  // stored now: another computer may have moved or renamed them.
  KnownPatient known;
  const PatientNow now = FollowLoadedPatient(db, &known);
  if (now.state != PatientNow::Found) {
    db.close();
    ShowConfirmDialog(now.state == PatientNow::Gone ? PatientGoneText(CurrentPatientIdentityText())
                                                    : QStringLiteral("添加病历失败！"),
                      0);
    return false;
  }
  // Following the patient grants nothing that their list would refuse: the
  // records of a discharged patient need the right to read them, and those of
  // another doctor's patient the right to write them.
  const bool moved = PatientMoved(known, now.row);
  // The discharged-record right is tested first, so a discharged patient of another doctor gets
  // that message. For a moved patient, the message is prefixed with where they now lie and the
  // list is redrawn.
  const QString refused =
      now.row.status == PatientStatus::Discharged && !s.rightReadDischargedRecords
          ? QStringLiteral("你无权查阅出院患者的病历，不能为其添加病历！")
      : !MayWriteCurrentPatientRecords() ? QStringLiteral("你无权为其他医生的患者添加病历！")
                                         : QString();
  if (!refused.isEmpty()) {
    db.close();
    ShowConfirmDialog(
        moved ? PatientMovedText(known, now.row) + QStringLiteral("，") + refused : refused, 0);
    if (moved) ListLoadedPatientWhereTheyLie();
    return false;
  }
  const QString table = PatientStatus::recordTable(now.row.status);
  const QString patientKey = now.row.key();
  const QString countKey = patientKey + s.addTemplateKey;
  const auto nextCopy = [&] {
    return NextRecordCopy(db, table, patientKey, now.row.inpatientNo, s.addTemplateKey, tpl.title);
  };
  // Once-only templates always use copy number 1. Repeatable ones take the next free number, which
  // is fetched again inside the write.
  RecordCopy copy = NumberedRecordCopy(1, tpl.title, now.row.inpatientNo, s.addTemplateKey);
  if (tpl.repeatable) {
    copy = nextCopy();
    if (copy.number <= 0) {
      ShowConfirmDialog(QStringLiteral("添加病历失败！"), 0);
      return false;
    }
  }
  // A once-only template's record (or any record holding the title) the
  // patient already has: its caption, read inside the write again.
  const auto addedAlready = [&] {
    wb::Query existing =
        db.query(QStringLiteral("select 病历 from %1 where 标题=? and 检索=?").arg(table),
                 {copy.title, patientKey});
    return existing.next() ? std::optional<QString>(existing.text(1)) : std::nullopt;
  };
  const auto addedAlreadyText = [](const QString& caption) {
    return QStringLiteral("你已经添加【") + caption + QStringLiteral("】模块");
  };
  if (!tpl.repeatable) {
    if (const std::optional<QString> caption = addedAlready()) {
      ShowConfirmDialog(addedAlreadyText(*caption), 0);
      return false;
    }
  }
  // The template is about to replace the shown document: its changes first.
  if (!AskSaveQuestion()) return false;

  // What is on show now, to put back if the new record cannot be stored.
  wb::DocumentEditor* editor = recordEditor();
  QTabBar* tabs = recordTabs();
  // Tab index, document bytes, open-record fields, shown-record row and editor visibility are all
  // captured so the failure path below can restore each one.
  const int previousTab = tabs->currentIndex();
  const QByteArray previousDocument = editor->GetDocumentBytes();
  const QStringList previousOpenRecord = s.openRecord;
  const ShownRecord previousShown = ShownRecordRow();
  const bool previousEditorShown = !editor->isHidden();

  int newTab;
  {
    // Signals are blocked while the tab is added and selected, so no tab-change handler acts on a
    // tab that has no record id yet.
    const QSignalBlocker block(tabs);
    newTab = tabs->addTab(copy.caption);
    tabs->setCurrentIndex(newTab);
  }
  mw().unit(QStringLiteral("一般信息框"))->hide();
  editor->show();
  // An empty or unloadable template falls back to a blank document; readTemplate has already
  // refused bytes it could not parse.
  if (tpl.data.isEmpty() || !editor->LoadDocumentBytes(tpl.data)) editor->StartBlankDocument();
  ApplyRecordRights();
  FillRecordPlaceholders(editor);
  // These filled bytes are what is stored, logged and set as the shown record.
  const QByteArray filled = editor->GetDocumentBytes();

  qint64 id = 0;
  bool patientGone = false;
  std::optional<QString> addedMeanwhile;
  const QString patients = PatientStatus::patientTable(now.row.status);
  const bool ok = db.transaction([&] {
    // A record is written only while its patient's row is there: one that
    // another computer deleted or moved, or that a replaced file lacks, would
    // leave a record nobody sees until a later patient of that key inherits it.
    const QVariant here = db.scalar(
        QStringLiteral("select count(*) from %1 where %2").arg(patients, PatientStatus::PatientRow),
        {LoadedPatientId(), patientKey});
    // An invalid count means the query failed. A count other than 1 means the row is gone or no
    // longer matches the key, and FindPatientNow decides which one the message reports.
    if (!here.isValid()) return false;
    if (here.toInt() != 1) {
      // Gone, or moved again while the question above was open.
      patientGone = FindPatientNow(db, now.row).state == PatientNow::Gone;
      return false;
    }
    // Numbered and checked again inside the write: another computer may have
    // added a copy, or this once-only record, while the question above was open.
    if (tpl.repeatable) {
      copy = nextCopy();
      if (copy.number <= 0) return false;
    } else if ((addedMeanwhile = addedAlready())) {
      return false;
    }
    // The record id comes from the 病历 counter, and a zero or negative id aborts the write.
    id = db.nextNumber(QStringLiteral("病历"));
    if (id <= 0) return false;
    // Only repeatable records store 病历次数, which is the patient key joined with the template key.
    const bool inserted =
        tpl.repeatable
            ? db.exec(
                  QStringLiteral("INSERT INTO %1 (编号,检索,病历,顺序,病历次数,标题,数据) values "
                                 "(?,?,?,?,?,?,?)")
                      .arg(table),
                  {id, patientKey, copy.caption, QString::number(tpl.order), countKey, copy.title,
                   filled})
            : db.exec(
                  QStringLiteral(
                      "INSERT INTO %1 (编号,检索,病历,顺序,标题,数据) values (?,?,?,?,?,?)")
                      .arg(table),
                  {id, patientKey, copy.caption, QString::number(tpl.order), copy.title, filled});
    // For repeatable records the log text adds the copy number, so copy 3 logs the title followed
    // by 3.
    const QString logText = QStringLiteral("添加病历：") + tpl.title +
                            (tpl.repeatable ? QString::number(copy.number) : QString());
    // If either the insert or the log entry fails, the lambda returns false and the whole write
    // counts as failed.
    return inserted &&
           WritePatientLogEntry(db, now.row.inpatientNo, now.row.name, LogKind::RecordAdded,
                                logText, s.currentDepartment, RecordSubject(id, filled));
  });
  db.close();
  // On failure, the new tab is removed with signals blocked and the previous document is reloaded,
  // or a blank one used if it is empty or will not load. The shown record is then restored when it
  // had an id, and forgotten otherwise.
  if (!ok) {
    {
      const QSignalBlocker block(tabs);
      tabs->removeTab(newTab);
      tabs->setCurrentIndex(previousTab);
    }
    if (previousDocument.isEmpty() || !editor->LoadDocumentBytes(previousDocument))
      editor->StartBlankDocument();
    if (previousShown.id > 0) SetShownRecord(previousShown, previousOpenRecord.value(2));
    else ForgetShownRecord();
    s.openRecord = previousOpenRecord;
    editor->setVisible(previousEditorShown);
    // The general-information panel is shown exactly when the editor is not, as it was before the
    // add.
    mw().unit(QStringLiteral("一般信息框"))->setVisible(!previousEditorShown);
    ApplyRecordRights();
    // Message priority: a vanished patient first, then a copy added elsewhere in the meantime,
    // then the generic failure.
    ShowConfirmDialog(patientGone      ? PatientGoneText(CurrentPatientIdentityText())
                      : addedMeanwhile ? addedAlreadyText(*addedMeanwhile)
                                       : QStringLiteral("添加病历失败！"),
                      0);
    return false;
  }
  // The tab gets its record id, and its caption is set again because a repeatable copy may have
  // been renumbered inside the write.
  tabs->setTabData(newTab, id);
  tabs->setTabText(newTab, copy.caption);
  RememberRecordKind(id, copy.title);
  SetShownRecord({id, copy.title, filled}, copy.caption);
  // The stored bytes match the editor, so the new record starts unmodified.
  editor->SetDocumentModified(false);
  if (moved) {
    // The list shows the patient where they lie now.
    const PatientListed listed = ListLoadedPatientWhereTheyLie();
    // The message names the other table only when the patient's status changed, since the record
    // then went into that status's table.
    ShowConfirmDialog(PatientMovedText(known, now.row) + QStringLiteral("，《") + copy.caption +
                          (now.row.status == known.status
                               ? QStringLiteral("》已添加")
                               : QStringLiteral("》已添加在") + table + QStringLiteral("中")) +
                          PatientListedEnd(listed),
                      0);
  }
  return true;
}

// Opens only with a patient selected, and runs the template list window modally.
void OnAddMenuMoreTemplatesSelected() {
  if (!mainWindow() || !mw().patientTree()->currentItem()) return;
  FormatTemplateListWindow window(mainWindow());
  wb::dialogs().runModal(&window, window.objectName());
}

// A fixed-size window laid out with absolute geometry. The × button and 取消退出 both reject, and 加入病历
// adds the selected template.
FormatTemplateListWindow::FormatTemplateListWindow(QWidget* parent) : QDialog(parent) {
  setObjectName(QStringLiteral("FormatTemplateListWindow"));
  setWindowTitle(QStringLiteral("格式模板列表"));
  setFixedSize(221, 396);
  auto* title = new QLabel(QStringLiteral("格式模板列表"), this);
  title->setObjectName(QStringLiteral("主页标签"));
  title->setGeometry(12, 6, 160, 22);
  auto* close = new QPushButton(QStringLiteral("×"), this);
  close->setObjectName(QStringLiteral("关闭按钮"));
  close->setGeometry(190, 4, 24, 22);
  tree_ = new QTreeWidget(this);
  tree_->setObjectName(QStringLiteral("模板列表框"));
  tree_->setGeometry(8, 32, 205, 316);
  tree_->setHeaderHidden(true);
  tree_->setRootIsDecorated(false);
  add_ = new QPushButton(QStringLiteral("加入病历"), this);
  add_->setObjectName(QStringLiteral("按钮1"));
  add_->setGeometry(30, 358, 76, 28);
  auto* cancel = new QPushButton(QStringLiteral("取消退出"), this);
  cancel->setObjectName(QStringLiteral("按钮2"));
  cancel->setGeometry(116, 358, 76, 28);
  connect(add_, &QPushButton::clicked, this,
          &FormatTemplateListWindow::OnFormatTemplateListWindowButton1Clicked);
  connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
  connect(close, &QPushButton::clicked, this, &QDialog::reject);
  OnFormatTemplateListWindowCreated();
}

bool FormatTemplateListWindow::OpenTemplateListDatabase() {
  return db_.open(app().formatDatabasePath());
}

// Lists titles ordered by 顺序 then 编号, keeping each row's 编号 in Qt::UserRole. Nothing is selected
// afterwards, so the add button first asks for a choice.
void FormatTemplateListWindow::OnFormatTemplateListWindowCreated() {
  tree_->clear();
  if (!OpenTemplateListDatabase()) return;
  wb::Query q = db_.query(
      QStringLiteral("select 编号, 标题 from %1 order by 顺序 ASC, 编号 ASC").arg(templateTable()));
  while (q.next()) {
    auto* item = new QTreeWidgetItem(tree_);
    item->setText(0, q.text(QStringLiteral("标题")));
    item->setData(0, Qt::UserRole, q.integer(QStringLiteral("编号")));
  }
  tree_->setCurrentItem(nullptr);
}

// The key is looked up again by 编号 at click time, so a template deleted since the list was drawn
// gives the not-found message. The window stays open after an add; only cancel or × close it.
void FormatTemplateListWindow::OnFormatTemplateListWindowButton1Clicked() {
  QTreeWidgetItem* item = tree_->currentItem();
  if (!item) {
    wb::dialogs().messageBox(this, QStringLiteral("青禾电子病历"),
                             QStringLiteral("请正确选择要添加模板。"), QMessageBox::Ok);
    return;
  }
  if (!OpenTemplateListDatabase()) return;
  const QVariant key =
      db_.scalar(QStringLiteral("select 检索 from %1 where 编号=?").arg(templateTable()),
                 {item->data(0, Qt::UserRole)});
  if (!key.isValid()) {
    ShowConfirmDialog(QStringLiteral("没有找到所选的格式模板！"), 0);
    return;
  }
  app().addTemplateKey = key.toString();
  AddRecordFromFormatTemplate();
}
