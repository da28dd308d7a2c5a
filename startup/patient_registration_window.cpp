#include "startup/patient_registration_window.h"

#include <QComboBox>
#include <QDateTimeEdit>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include "platform/text/text.h"
#include "platform/ui/edit_boxes.h"
#include "platform/ui/dialogs.h"
#include "startup/app_state.h"
#include "startup/confirm_dialog.h"
#include "startup/database_access.h"
#include "startup/main_window.h"
#include "startup/patient_registry.h"

namespace {

QLineEdit* makeEdit(QWidget* parent, const char* name) {
  auto* e = new QLineEdit(parent);
  e->setObjectName(QString::fromUtf8(name));
  return e;
}

QComboBox* makeCombo(QWidget* parent, const char* name, const QStringList& items,
                     const QString& initial) {
  auto* c = new QComboBox(parent);
  c->setObjectName(QString::fromUtf8(name));
  c->setEditable(true);
  c->addItems(items);
  c->setCurrentText(initial);
  return c;
}

}  // namespace

std::function<void()>& PatientRegistrationWindow::afterAdmission() {
  static std::function<void()> hook;
  return hook;
}

PatientRegistrationWindow::PatientRegistrationWindow(QWidget* parent) : QDialog(parent) {
  setObjectName(QStringLiteral("PatientRegistrationWindow"));
  setWindowTitle(QStringLiteral("入院患者一般信息采集"));
  setFixedSize(469, 450);

  auto* grid = new QGridLayout(this);
  grid->setContentsMargins(16, 12, 16, 12);
  grid->setHorizontalSpacing(6);
  grid->setVerticalSpacing(6);

  auto* title = new QLabel(QStringLiteral("入院患者一般信息采集"), this);
  title->setObjectName(QStringLiteral("标题标签"));
  QFont tf = title->font();
  tf.setPointSize(tf.pointSize() + 4);
  tf.setBold(true);
  title->setFont(tf);
  close_ = new QPushButton(QStringLiteral("×"), this);
  close_->setObjectName(QStringLiteral("关闭按钮"));
  close_->setFixedWidth(28);
  grid->addWidget(title, 0, 0, 1, 3);
  grid->addWidget(close_, 0, 3, Qt::AlignRight);

  int row = 1;
  auto put = [&](const QString& label, QWidget* w, int col) {
    auto* l = new QLabel(label, this);
    grid->addWidget(l, row, col * 2);
    grid->addWidget(w, row, col * 2 + 1);
  };

  auto* name = makeEdit(this, "编辑框1");
  auto* age = makeEdit(this, "编辑框2");
  auto* unit =
      makeCombo(this, "组合框4", {QStringLiteral("岁"), QStringLiteral("月"), QStringLiteral("天")},
                QStringLiteral("岁"));
  auto* ageBox = new QWidget(this);
  auto* ageLayout = new QHBoxLayout(ageBox);
  ageLayout->setContentsMargins(0, 0, 0, 0);
  ageLayout->addWidget(age, 2);
  ageLayout->addWidget(unit, 1);
  put(QStringLiteral("姓    名："), name, 0);
  put(QStringLiteral("年龄："), ageBox, 1);
  ++row;
  auto* sex = makeCombo(this, "组合框2", {QStringLiteral("男"), QStringLiteral("女")},
                        QStringLiteral("男"));
  put(QStringLiteral("性别："), sex, 0);
  put(QStringLiteral("住 院 号："), makeEdit(this, "编辑框3"), 1);
  ++row;
  put(QStringLiteral("床号："), makeEdit(this, "编辑框5"), 0);
  put(QStringLiteral("病室："), makeEdit(this, "编辑框6"), 1);
  ++row;
  admission_ = new QDateTimeEdit(this);
  admission_->setObjectName(QStringLiteral("日期框1"));
  admission_->setDisplayFormat(QStringLiteral("yyyy-MM-dd HH:mm"));
  admission_->setCalendarPopup(true);
  birth_ = new QDateTimeEdit(this);
  birth_->setObjectName(QStringLiteral("日期框2"));
  birth_->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
  birth_->setCalendarPopup(true);
  birth_->setMinimumDate(QDate(100, 1, 1));
  put(QStringLiteral("入院日期:"), admission_, 0);
  put(QStringLiteral("出生日期:"), birth_, 1);
  ++row;
  auto wide = [&](const QString& label, QWidget* w) {
    grid->addWidget(new QLabel(label, this), row, 0);
    grid->addWidget(w, row, 1, 1, 3);
    ++row;
  };
  wide(QStringLiteral("家庭住址："), makeCombo(this, "编辑框4", {}, QString()));
  wide(QStringLiteral("西医诊断："), makeCombo(this, "组合框1", {}, QString()));
  wide(QStringLiteral("主    诉："), makeCombo(this, "组合框5", {}, QString()));
  put(QStringLiteral("主管医生："), makeCombo(this, "组合框3", {}, QString()), 0);
  put(QStringLiteral("医疗证号："), makeEdit(this, "编辑框7"), 1);
  ++row;
  put(QStringLiteral("联系电话："), makeEdit(this, "编辑框13"), 0);
  put(QStringLiteral("患者职业："),
      makeCombo(this, "组合框6",
                {"农民", "干部", "教师", "居民", "工人", "学生", "医生", "无业", "个体"},
                QString()),
      1);
  ++row;
  put(QStringLiteral("联 系 人："), makeEdit(this, "编辑框14"), 0);
  put(QStringLiteral("患者关系："),
      makeCombo(this, "组合框7", {"父母", "兄妹", "朋友", "同事", "领导", "亲属", "子女", "邻居"},
                QString()),
      1);
  ++row;
  wide(QStringLiteral("身份证号："), makeEdit(this, "编辑框15"));

  auto* vitals = new QWidget(this);
  auto* vl = new QHBoxLayout(vitals);
  vl->setContentsMargins(0, 0, 0, 0);
  const char* names[] = {"编辑框8", "编辑框9", "编辑框10", "编辑框11", "编辑框12"};
  const char* marks[] = {"T", "P", "R", "Bp", "/"};
  for (int i = 0; i < 5; ++i) {
    vl->addWidget(new QLabel(QString::fromUtf8(marks[i]), vitals));
    vl->addWidget(makeEdit(vitals, names[i]));
  }
  wide(QStringLiteral("生命体征："), vitals);

  auto* buttons = new QHBoxLayout;
  register_ = new QPushButton(QStringLiteral("登  记"), this);
  register_->setObjectName(QStringLiteral("超级按钮22"));
  auto* close2 = new QPushButton(QStringLiteral("关  闭"), this);
  close2->setObjectName(QStringLiteral("超级按钮20"));
  buttons->addStretch();
  buttons->addWidget(register_);
  buttons->addWidget(close2);
  grid->addLayout(buttons, row, 0, 1, 4);

  connect(register_, &QPushButton::clicked, this,
          &PatientRegistrationWindow::OnPatientRegistrationWindowSuperButton22Clicked);
  connect(close2, &QPushButton::clicked, this, &QDialog::reject);
  connect(close_, &QPushButton::clicked, this, &QDialog::reject);

  admission_->setDateTime(wb::clock::now());
  birth_->setDateTime(wb::clock::now());
  OnPatientRegistrationWindowCreated();
  connect(age, &QLineEdit::textChanged, this, &PatientRegistrationWindow::UpdateBirthDate);
  connect(admission_, &QDateTimeEdit::dateTimeChanged, this,
          &PatientRegistrationWindow::UpdateBirthDate);
  connect(unit, &QComboBox::currentTextChanged, this, &PatientRegistrationWindow::UpdateBirthDate);
}

QLineEdit* PatientRegistrationWindow::edit(const char* name) const {
  return findChild<QLineEdit*>(QString::fromUtf8(name));
}

QComboBox* PatientRegistrationWindow::combo(const char* name) const {
  return findChild<QComboBox*>(QString::fromUtf8(name));
}

void PatientRegistrationWindow::OnPatientRegistrationWindowCreated() {
  // Without the database the sheet could admit nobody: it is not shown.
  databaseOpened_ = OpenMainDatabaseOrSay(db_);
  if (!databaseOpened_) return;
  {
    wb::Query q = db_.query(
        QStringLiteral("select 用户 from 用户 where 科室=? order by 用户 COLLATE pinyin, 编号"),
        {app().currentDepartment});
    while (q.next()) combo("组合框3")->addItem(q.text(1));
  }
  wb::Database format;
  if (format.open(app().formatDatabasePath())) {
    auto fill = [&](const char* unitName, const char* category) {
      QComboBox* c = combo(unitName);
      c->clear();
      wb::Query q = format.query(
          QStringLiteral(
              "select 项目 from 系统设置 where 备注=? order by 项目 COLLATE pinyin, rowid"),
          {QString::fromUtf8(category)});
      while (q.next()) c->addItem(q.text(1));
      // Filling a list chooses nothing.
      c->setCurrentIndex(-1);
      c->setEditText(QString());
    };
    fill("组合框1", "疾病名称");
    fill("编辑框4", "联系地址");
    fill("组合框5", "主诉");
  }
  combo("组合框3")->setCurrentText(app().currentUserName);
}

void PatientRegistrationWindow::UpdateBirthDate() {
  const QDateTime born = BirthDateFromAge(admission_->dateTime(), edit("编辑框2")->text(),
                                          combo("组合框4")->currentText());
  if (born.isValid()) birth_->setDateTime(born);
}

void PatientRegistrationWindow::OnPatientRegistrationWindowSuperButton22Clicked() {
  if (edit("编辑框1")->text().isEmpty() || edit("编辑框2")->text().isEmpty() ||
      edit("编辑框3")->text().isEmpty() || combo("组合框2")->currentText().isEmpty()) {
    ShowConfirmDialog(
        QStringLiteral("你输入的患者信息缺失，登记失败！\r\n\r\n    请检查后重新输入！"), 0);
    return;
  }
  // Every failure below keeps the sheet open with what was typed.
  AdmissionValues v = typedValues();
  if (const QString refusal = CheckAdmissionInput(&v); !refusal.isEmpty()) {
    ShowConfirmDialog(refusal, 0);
    return;
  }
  if (!OpenMainDatabaseOrSay(db_)) return;
  RegisterPatient(v);
}

AdmissionValues PatientRegistrationWindow::typedValues() const {
  AdmissionValues v;
  v.name = edit("编辑框1")->text();
  v.doctor = combo("组合框3")->currentText();
  v.ageNumber = edit("编辑框2")->text();
  v.ageUnit = combo("组合框4")->currentText();
  v.inpatientNo = edit("编辑框3")->text();
  v.address = combo("编辑框4")->currentText();
  v.diagnosis = combo("组合框1")->currentText();
  v.sex = combo("组合框2")->currentText();
  v.admitted = wb::shownDateTime(admission_);
  v.born = birth_->dateTime();
  v.bed = edit("编辑框5")->text();
  v.ward = edit("编辑框6")->text();
  v.complaint = combo("组合框5")->currentText();
  v.medicalCardNo = edit("编辑框7")->text();
  v.occupation = combo("组合框6")->currentText();
  v.phone = edit("编辑框13")->text();
  v.idCardNo = edit("编辑框15")->text();
  v.contact = edit("编辑框14")->text();
  v.relation = combo("组合框7")->currentText();
  v.temperature = edit("编辑框8")->text();
  v.pulse = edit("编辑框9")->text();
  v.respiration = edit("编辑框10")->text();
  v.systolic = edit("编辑框11")->text();
  v.diastolic = edit("编辑框12")->text();
  return v;
}

void PatientRegistrationWindow::RegisterPatient(const AdmissionValues& v) {
  // The sheet stays with everything typed, for another try.
  switch (InsertAdmittedPatient(db_, v, app().currentDepartment)) {
    case AdmissionResult::Admitted:
      break;
    case AdmissionResult::NotRead:
      // The check could not read: that is no fault of the number typed.
      ShowConfirmDialog(QStringLiteral("病人登记失败!\r\n") + DatabaseNotReadText(), 0);
      return;
    case AdmissionResult::DuplicateInpatientNo:
      ShowConfirmDialog(DuplicateInpatientNoText(), 0);
      return;
    case AdmissionResult::SharedKey:
      ShowConfirmDialog(SharedPatientKeyText(), 0);
      return;
    case AdmissionResult::Failed:
      ShowConfirmDialog(QStringLiteral("病人登记失败!\r\n") + DatabaseNotWrittenText(), 0);
      return;
  }
  ShowConfirmDialog(QStringLiteral("病人登记成功"), 0);
  if (afterAdmission()) afterAdmission()();
  done(QDialog::Accepted);
}

void OnRegisterButtonClicked() {
  PatientRegistrationWindow w(mainWindow());
  if (w.databaseOpened()) wb::dialogs().runModal(&w, w.objectName());
}
