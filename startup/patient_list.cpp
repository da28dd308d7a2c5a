#include "startup/patient_list.h"

#include <algorithm>

#include <QEvent>
#include <QIcon>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QRadioButton>
#include <QSignalBlocker>
#include <QTabBar>
#include <QToolButton>
#include <QTreeWidget>

#include "platform/text/text.h"
#include "startup/app_state.h"
#include "startup/confirm_dialog.h"
#include "startup/database_access.h"
#include "startup/hooks.h"
#include "startup/main_window.h"

namespace {

MainWindow& mw() { return *mainWindow(); }
QWidget* unit(const char* name) { return mw().unit(QString::fromUtf8(name)); }
template <class T>
T* unitAs(const char* name) {
  return mw().unitAs<T>(QString::fromUtf8(name));
}

bool ownPatientsTab() { return unitAs<QTabBar>("患者选择夹")->currentIndex() == 0; }

// The list tab whose patients are listed (to go back to when the user stays).
int shownPatientsTab = 0;

bool mayLeaveRecord() { return !hooks().mayLeaveRecord || hooks().mayLeaveRecord(); }

// The state button of the list on show checked again, the others not.
void checkShownState() {
  MainWindow& w = mw();
  const QString& st = app().patientStatus;
  for (auto [button, state] : {std::pair{w.inHospitalButton(), PatientStatus::InHospital},
                               std::pair{w.pendingButton(), PatientStatus::AwaitingSettlement},
                               std::pair{w.dischargedButton(), PatientStatus::Discharged}}) {
    const QSignalBlocker block(button);
    button->setChecked(st == state);
  }
}

// The doctor whose patients the list shows: the user on the own-patients tab.
QString doctorFilter() {
  if (!ownPatientsTab()) return QString();
  const QString& user = app().currentUserName;
  return user.isNull() ? QString(QLatin1String("")) : user;
}

// Reads a list for the pane. The save question is asked before: the save
// behind it works on the window's database unit and closes it, so the unit is
// opened only afterwards. A list that cannot be read is said to be so and
// changes nothing: an empty list would look like an empty ward.
bool readPatientList(const QString& status, PatientSearch search, const QString& searchText,
                     QVector<PatientListRow>* rows) {
  wb::Database& db = mw().externalDatabase1();
  if (!OpenMainDatabaseOrSay(db)) return false;
  bool ok = false;
  *rows = QueryPatientList(db, status, app().currentDepartment, doctorFilter(), search, searchText,
                           &ok);
  db.close();
  if (!ok) ShowConfirmDialog(DatabaseNotReadText(), 0);
  return ok;
}

// False when the list on show stays: the user stays with a record that could
// not be saved, or the list could not be read.
bool ListPatients(const QString& status) {
  if (!mainWindow()) return false;
  QVector<PatientListRow> rows;
  if ((!unit("病历外形框")->isHidden() && !mayLeaveRecord()) ||
      !readPatientList(status, PatientSearch::None, QString(), &rows)) {
    checkShownState();
    return false;
  }
  CloseContentFrameWindow();
  app().patientStatus = status;
  shownPatientsTab = unitAs<QTabBar>("患者选择夹")->currentIndex();
  unit("查询外形框")->hide();
  unit("透明标签2")->show();
  unit("透明标签5")->show();
  FillPatientTree(rows, QStringLiteral("姓名"));
  LayoutListView();
  unit("病历外形框")->hide();
  return true;
}

QIcon picture(bool woman, int group) {
  // group: 0 grown, 1 old, 2 child.
  QPixmap pm(16, 16);
  pm.fill(Qt::transparent);
  QPainter p(&pm);
  p.setRenderHint(QPainter::Antialiasing);
  const QColor body = woman ? QColor(214, 92, 140) : QColor(40, 110, 190);
  p.setPen(Qt::NoPen);
  p.setBrush(group == 1 ? body.darker(140) : body);
  const int head = group == 2 ? 5 : 6;
  p.drawEllipse(QRectF(8 - head / 2.0, group == 2 ? 4 : 1, head, head));
  p.drawRoundedRect(QRectF(group == 2 ? 4.5 : 3, 8, group == 2 ? 7 : 10, group == 2 ? 6 : 8), 3, 3);
  if (group == 1) {
    p.setBrush(QColor(220, 220, 220));
    p.drawRect(QRectF(4, 1, 8, 2));
  }
  return QIcon(pm);
}

// A patient's list item: its picture and its row's 编号 are members read on
// demand, not value objects stored in the item (a department's list makes
// thousands of items on every refill).
// Its name, number and bed (shared with the row read, not copied) say who it
// was when listed, should another computer move or rename them before a choice.
class PatientItem : public QTreeWidgetItem {
 public:
  PatientItem(const QString& text, const PatientListRow& row)
      : QTreeWidgetItem(QStringList{text}, UserType),
        picture_(PatientPictureIndex(row.sex, row.age)),
        id_(row.id),
        name_(row.name),
        inpatientNo_(row.inpatientNo),
        bed_(row.bed),
        admitted_(row.admitted),
        born_(row.born) {}
  QVariant data(int column, int role) const override {
    if (column == 0 && role == Qt::DecorationRole) return PatientPictures().at(picture_);
    if (column == 0 && role == Qt::UserRole) return id_;
    return QTreeWidgetItem::data(column, role);
  }
  void take(const QString& text, const PatientListRow& row) {
    setText(0, text);
    picture_ = PatientPictureIndex(row.sex, row.age);
    name_ = row.name;
    inpatientNo_ = row.inpatientNo;
    bed_ = row.bed;
    admitted_ = row.admitted;
    born_ = row.born;
  }
  KnownPatient listed() const {
    KnownPatient p;
    p.status = app().patientStatus;
    p.id = id_;
    p.name = name_;
    p.inpatientNo = inpatientNo_;
    p.bed = bed_;
    p.admitted = admitted_;
    p.born = born_;
    p.department = app().currentDepartment;
    return p;
  }

 private:
  int picture_;
  qint64 id_;
  QString name_, inpatientNo_, bed_, admitted_, born_;
};

// The field the list's items show: 姓名 (after the bed) or 诊断.
QString shownItemField = QStringLiteral("姓名");

// Clicking into the search box clears its hint or result line.
class SearchBoxClick : public QObject {
 public:
  using QObject::QObject;
  bool eventFilter(QObject*, QEvent* e) override {
    if (e->type() == QEvent::MouseButtonPress) OnSearchEditBoxLeftButtonDown();
    return false;
  }
};

}  // namespace

const QVector<QIcon>& PatientPictures() {
  static const QVector<QIcon> pictures{picture(true, 0),  picture(false, 0), picture(true, 1),
                                       picture(false, 1), picture(true, 2),  picture(false, 2)};
  return pictures;
}

void ListInHospitalPatients() { ListPatients(PatientStatus::InHospital); }
void ListPendingPatients() { ListPatients(PatientStatus::AwaitingSettlement); }
void ListDischargedPatients() { ListPatients(PatientStatus::Discharged); }

void RelistShownPatients() {
  if (mw().inHospitalButton()->isChecked()) ListInHospitalPatients();
  else if (mw().pendingButton()->isChecked()) ListPendingPatients();
  else if (mw().dischargedButton()->isChecked()) ListDischargedPatients();
}

void FillPatientTree(const QVector<PatientListRow>& rows, const QString& shownField) {
  QTreeWidget* tree = mw().patientTree();
  {
    // Refilling is not a user's choice: it must not open a patient.
    const QSignalBlocker block(tree);
    tree->setCurrentItem(nullptr);
    tree->clear();
    QList<QTreeWidgetItem*> items;
    items.reserve(rows.size());
    shownItemField = shownField;
    for (const PatientListRow& row : rows)
      items << new PatientItem(PatientItemText(row, shownField), row);
    tree->addTopLevelItems(items);
    tree->setCurrentItem(nullptr);
  }
  unitAs<QLabel>("透明标签2")
      ->setText(QStringLiteral("共有患者 %1 人").arg(tree->topLevelItemCount()));
  // The list shows nobody chosen: nor does the information beside it.
  unitAs<QLabel>("信息标签")->clear();
  tree->viewport()->update();
}

KnownPatient ListedPatient(const QTreeWidgetItem* item) {
  const auto* patient = item && item->type() == QTreeWidgetItem::UserType
                            ? static_cast<const PatientItem*>(item)
                            : nullptr;
  return patient ? patient->listed() : KnownPatient();
}

void ShowPatientItemAsStored(QTreeWidgetItem* item, const PatientListRow& row) {
  if (item && item->type() == QTreeWidgetItem::UserType)
    static_cast<PatientItem*>(item)->take(PatientItemText(row, shownItemField), row);
}

void RemovePatientItem(QTreeWidgetItem* item) {
  QTreeWidget* tree = mw().patientTree();
  {
    const QSignalBlocker block(tree);
    delete item;
    tree->setCurrentItem(nullptr);
  }
  unitAs<QLabel>("透明标签2")
      ->setText(QStringLiteral("共有患者 %1 人").arg(tree->topLevelItemCount()));
}

ChoiceListed ListPatientsChoosing(const QString& status, qint64 id) {
  QVector<PatientListRow> rows;
  if (!readPatientList(status, PatientSearch::None, QString(), &rows)) return ChoiceListed::Unread;
  const auto chosen = std::find_if(rows.cbegin(), rows.cend(),
                                   [id](const PatientListRow& row) { return row.id == id; });
  if (chosen == rows.cend()) return ChoiceListed::NotListed;
  const int index = static_cast<int>(chosen - rows.cbegin());
  app().patientStatus = status;
  checkShownState();
  shownPatientsTab = unitAs<QTabBar>("患者选择夹")->currentIndex();
  unit("查询外形框")->hide();
  unit("透明标签2")->show();
  unit("透明标签5")->show();
  FillPatientTree(rows, QStringLiteral("姓名"));
  QTreeWidget* tree = mw().patientTree();
  const QSignalBlocker block(tree);
  tree->setCurrentItem(tree->topLevelItem(index));
  return ChoiceListed::Listed;
}

void LayoutListView() {
  MainWindow& w = mw();
  QWidget* assistant = unit("助手外形框");
  assistant->hide();
  assistant->resize(28, assistant->height());
  unit("模板外形框")->resize(0, unit("模板外形框")->height());
  {
    const QSignalBlocker block(unit("助手选择夹"));
    unitAs<QTabBar>("助手选择夹")->setCurrentIndex(0);
  }
  unitAs<QLabel>("医生标签")->setText(QString());
  const QSize client = w.size();
  QWidget* content = w.contentFrame();
  content->resize(client.width() - 198, content->height());
  callHook(hooks().closeTemplateDocumentWindow);
  QWidget* record = unit("病历外形框");
  record->setGeometry(192, 94, client.width() - 198, client.height() - 120);
  QWidget* tabs = unit("病历选择夹");
  tabs->setGeometry(1, 1, record->width() - 3, tabs->height());
  const QRect inner(1, 34, record->width() - 2, record->height() - 35);
  unit("办公组件1")->setGeometry(inner);
  unit("一般信息框")->setGeometry(inner);
}

void OnButton8Clicked() {
  MainWindow& w = mw();
  auto* box = unitAs<QLineEdit>("检索编辑框");
  if (!w.inHospitalButton()->isChecked() && !w.pendingButton()->isChecked() &&
      !w.dischargedButton()->isChecked()) {
    box->setText(QStringLiteral("请选择病人来源。"));
    return;
  }
  // The search hides the record view: ask about a modified record first.
  if (!unit("病历外形框")->isHidden() && !mayLeaveRecord()) return;
  const bool byName = unitAs<QRadioButton>("单选框6")->isChecked();
  const bool byDiagnosis = unitAs<QRadioButton>("单选框7")->isChecked();
  QVector<PatientListRow> rows;
  // A search that cannot be read leaves the list and the search text as they are.
  if ((byName || byDiagnosis) &&
      !readPatientList(app().patientStatus,
                       byName ? PatientSearch::NameInitials : PatientSearch::Diagnosis, box->text(),
                       &rows))
    return;
  LayoutListView();
  unit("病历外形框")->hide();
  CloseContentFrameWindow();
  QTreeWidget* tree = w.patientTree();
  {
    const QSignalBlocker block(tree);
    tree->clear();
  }
  if (byName || byDiagnosis)
    FillPatientTree(rows, byName ? QStringLiteral("姓名") : QStringLiteral("诊断"));
  box->setText(QStringLiteral("查询到 %1 人").arg(tree->topLevelItemCount()));
}

void OnQueryButtonClicked() {
  QWidget* search = unit("查询外形框");
  if (!search->isHidden()) {
    search->hide();
    unit("透明标签2")->show();
    unit("透明标签5")->show();
  } else {
    search->show();
    search->raise();
    unitAs<QLineEdit>("检索编辑框")->clear();
    unit("透明标签2")->hide();
    unit("透明标签5")->hide();
  }
}

void OnSearchEditBoxLeftButtonDown() { unitAs<QLineEdit>("检索编辑框")->clear(); }

void OnPatientTabsTabChanged() {
  auto* tabs = unitAs<QTabBar>("患者选择夹");
  // Each tab opens on its patients in hospital (whose list reads the tab now
  // current); when the user stays with an unsaved record or the list cannot be
  // read, the tab of the list on show comes back.
  if (!ListPatients(PatientStatus::InHospital)) {
    const QSignalBlocker block(tabs);
    tabs->setCurrentIndex(shownPatientsTab);
    return;
  }
  checkShownState();
}

void BindPatientListUnits() {
  MainWindow& w = mw();
  QObject::connect(unitAs<QToolButton>("按钮8"), &QToolButton::clicked, &w,
                   [] { OnButton8Clicked(); });
  QObject::connect(unitAs<QToolButton>("查询按钮"), &QToolButton::clicked, &w,
                   [] { OnQueryButtonClicked(); });
  QObject::connect(unitAs<QTabBar>("患者选择夹"), &QTabBar::currentChanged, &w,
                   [] { OnPatientTabsTabChanged(); });
  unitAs<QLineEdit>("检索编辑框")->installEventFilter(new SearchBoxClick(&w));
  // 姓名 is the search chosen by default.
  unitAs<QRadioButton>("单选框6")->setChecked(true);
}
