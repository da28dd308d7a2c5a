#include "records/record_add.h"

#include <QLabel>
#include <QPushButton>
#include <QSignalBlocker>
#include <QTabBar>
#include <QTreeWidget>

#include "platform/document/document_editor.h"
#include "platform/text/text.h"
#include "platform/ui/dialogs.h"
#include "records/placeholders.h"
#include "records/record_view.h"
#include "startup/app_state.h"
#include "startup/confirm_dialog.h"
#include "startup/database_access.h"
#include "startup/main_window.h"
#include "startup/patient_selection.h"

namespace {

MainWindow& mw() { return *mainWindow(); }
QTabBar* recordTabs() { return mw().unitAs<QTabBar>(QStringLiteral("病历选择夹")); }

// The template table of the paper format; only ever one of the two fixed names.
QString templateTable() {
  const QString& t = app().addMenuFormatTable;
  return (t == QStringLiteral("A格式模板") || t == QStringLiteral("B格式模板"))
             ? t
             : QStringLiteral("B格式模板");
}

struct TemplateRow {
  bool found = false;
  bool repeatable = false;
  QString header, title;
  int order = 0;
  QByteArray data;
};

TemplateRow readTemplate(const QString& key) {
  TemplateRow row;
  wb::Database db;
  if (!db.open(app().formatDatabasePath())) return row;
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
  return row;
}

}  // namespace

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
  s.addedTemplateHeader = tpl.header;

  wb::Database db;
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
    ShowConfirmDialog(
        now.state == PatientNow::Gone ? PatientGoneText() : QStringLiteral("添加病历失败！"), 0);
    return false;
  }
  const QString table = PatientStatus::recordTable(now.row.status);
  const QString patientKey = now.row.key();
  const QString countKey = patientKey + s.addTemplateKey;
  QString title = now.row.inpatientNo + s.addTemplateKey;
  int n = 0;
  if (tpl.repeatable) {
    n = db.scalar(QStringLiteral("select count(1) from %1 where 病历次数=?").arg(table), {countKey})
            .toInt();
  } else {
    wb::Query existing =
        db.query(QStringLiteral("select 病历 from %1 where 标题=? and 检索=?").arg(table),
                 {title, patientKey});
    if (existing.next()) {
      ShowConfirmDialog(
          QStringLiteral("你已经添加【") + existing.text(1) + QStringLiteral("】模块"), 0);
      return false;
    }
  }
  // The template is about to replace the shown document: its changes first.
  if (!AskSaveQuestion()) return false;

  const QString caption =
      (tpl.repeatable && n > 0) ? tpl.title + QString::number(n + 1) : tpl.title;
  if (tpl.repeatable && n > 0) title += QString::number(n + 1);
  const QString logText = QStringLiteral("添加病历：") + tpl.title +
                          (tpl.repeatable ? QString::number(n + 1) : QString());

  // What is on show now, to put back if the new record cannot be stored.
  wb::DocumentEditor* editor = recordEditor();
  QTabBar* tabs = recordTabs();
  const int previousTab = tabs->currentIndex();
  const QByteArray previousDocument = editor->GetDocumentBytes();
  const QStringList previousOpenRecord = s.openRecord;
  const ShownRecord previousShown = ShownRecordRow();
  const bool previousEditorShown = !editor->isHidden();

  int newTab;
  {
    const QSignalBlocker block(tabs);
    newTab = tabs->addTab(caption);
    tabs->setCurrentIndex(newTab);
  }
  mw().unit(QStringLiteral("一般信息框"))->hide();
  editor->show();
  if (tpl.data.isEmpty() || !editor->LoadDocumentBytes(tpl.data)) editor->StartBlankDocument();
  ApplyRecordRights();
  FillRecordPlaceholders(editor);
  const QByteArray filled = editor->GetDocumentBytes();

  qint64 id = 0;
  bool patientGone = false;
  const QString patients = PatientStatus::patientTable(now.row.status);
  const bool ok = db.transaction([&] {
    // A record is written only while its patient's row is there: one that
    // another computer deleted or moved, or that a replaced file lacks, would
    // leave a record nobody sees until a later patient of that key inherits it.
    const QVariant here = db.scalar(
        QStringLiteral("select count(*) from %1 where %2").arg(patients, PatientStatus::PatientRow),
        {LoadedPatientId(), patientKey});
    if (!here.isValid()) return false;
    if (here.toInt() != 1) {
      // Gone, or moved again while the question above was open.
      patientGone = FindPatientNow(db, now.row).state == PatientNow::Gone;
      return false;
    }
    id = db.nextNumber(QStringLiteral("病历"));
    if (id <= 0) return false;
    const bool inserted =
        tpl.repeatable
            ? db.exec(
                  QStringLiteral("INSERT INTO %1 (编号,检索,病历,顺序,病历次数,标题,数据) values "
                                 "(?,?,?,?,?,?,?)")
                      .arg(table),
                  {id, patientKey, caption, QString::number(tpl.order), countKey, title, filled})
            : db.exec(QStringLiteral(
                          "INSERT INTO %1 (编号,检索,病历,顺序,标题,数据) values (?,?,?,?,?,?)")
                          .arg(table),
                      {id, patientKey, caption, QString::number(tpl.order), title, filled});
    return inserted &&
           WritePatientLogEntry(db, now.row.inpatientNo, now.row.name, LogKind::RecordAdded,
                                logText, s.currentDepartment, RecordSubject(id, filled));
  });
  db.close();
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
    mw().unit(QStringLiteral("一般信息框"))->setVisible(!previousEditorShown);
    ApplyRecordRights();
    ShowConfirmDialog(patientGone ? PatientGoneText() : QStringLiteral("添加病历失败！"), 0);
    return false;
  }
  tabs->setTabData(newTab, id);
  RememberRecordKind(id, title);
  SetShownRecord({id, title, filled}, caption);
  editor->SetDocumentModified(false);
  if (PatientMoved(known, now.row))
    ShowConfirmDialog(PatientMovedText(known, now.row) + QStringLiteral("，《") + caption +
                          (now.row.status == s.patientStatus
                               ? QStringLiteral("》已添加。")
                               : QStringLiteral("》已添加在") + table + QStringLiteral("中。")),
                      0);
  return true;
}

void OnAddMenuMoreTemplatesSelected() {
  if (!mainWindow() || !mw().patientTree()->currentItem()) return;
  FormatTemplateListWindow window(mainWindow());
  wb::dialogs().runModal(&window, window.objectName());
}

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
