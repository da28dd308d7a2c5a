/*
 * Builds and runs the dialog that moves the loaded in-hospital patient to a doctor of another
 * department. The constructor lays out the confirmation text, a department box and a doctor box,
 * fills the text and the departments, and only then connects the department box. Picking a
 * department refills the doctors from the database. Confirm checks both choices, hands the row to
 * TransferPatientRow, tells the user the outcome, and on success sets transferred() before
 * accepting.
 */
#include "startup/patient_transfer_dialog.h"

#include <QComboBox>
#include <QLabel>
#include <QPushButton>

#include "platform/text/text.h"
#include "platform/ui/lines_apart_label.h"
#include "startup/app_state.h"
#include "startup/confirm_dialog.h"
#include "startup/database_access.h"
#include "startup/patient_moves.h"
#include "startup/patient_registry.h"

PatientTransferDialog::PatientTransferDialog(bool inHospitalListShown, const MovingPatient& patient,
                                             QWidget* parent)
    : QDialog(parent), patient_(patient) {
  setObjectName(QStringLiteral("PatientTransferDialog"));
  setWindowTitle(QStringLiteral("患者转入其他科室"));
  setFixedSize(313, 300);

  // Its lines stand apart in the program's face.
  text_ = new wb::LinesApartLabel(this);
  text_->setObjectName(QStringLiteral("透明标签2"));
  text_->setGeometry(24, 16, 265, 150);

  auto* l1 = new QLabel(QStringLiteral("转入科室"), this);
  l1->setGeometry(24, 178, 64, 24);
  departments_ = new QComboBox(this);
  departments_->setObjectName(QStringLiteral("组合框1"));
  departments_->setGeometry(96, 178, 190, 24);
  auto* l2 = new QLabel(QStringLiteral("接收医生"), this);
  l2->setGeometry(24, 210, 64, 24);
  doctors_ = new QComboBox(this);
  doctors_->setObjectName(QStringLiteral("组合框2"));
  doctors_->setGeometry(96, 210, 190, 24);

  confirm_ = new QPushButton(QStringLiteral("确  定"), this);
  confirm_->setObjectName(QStringLiteral("超级按钮22"));
  confirm_->setGeometry(120, 252, 76, 28);
  auto* close = new QPushButton(QStringLiteral("关  闭"), this);
  close->setObjectName(QStringLiteral("超级按钮20"));
  close->setGeometry(210, 252, 76, 28);

  connect(confirm_, &QPushButton::clicked, this,
          &PatientTransferDialog::OnPatientTransferDialogSuperButton22Clicked);
  connect(close, &QPushButton::clicked, this, &QDialog::reject);
  // The department box is connected only after this call, so clearing and filling it here, and
  // setting its index to -1, never runs the doctor refill.
  OnPatientTransferDialogCreated(inHospitalListShown);
  connect(departments_, &QComboBox::currentIndexChanged, this,
          &PatientTransferDialog::OnPatientTransferDialogComboBox1SelectionChanged);
}

QString PatientTransferDialog::confirmationText() const { return text_->text(); }

void PatientTransferDialog::OnPatientTransferDialogCreated(bool inHospitalListShown) {
  const AppState& s = app();
  // When the main window does not list in-hospital patients, only the failure text is shown; no
  // departments are loaded, so Confirm later finds no department chosen.
  if (!inHospitalListShown) {
    text_->setText(QStringLiteral("病人转科失败，请确保打开在院病人。"));
    return;
  }
  const auto shown = [](const QString& value) { return wb::shownInLine(value); };
  // The department shown after "当前主管医生" is the window's current department, not the patient's
  // stored one.
  text_->setText(QStringLiteral("转科患者信息确认\n\n姓名：") + shown(s.patientName) +
                 QStringLiteral("\n性别：") + shown(s.patientSex) + QStringLiteral("    年龄：") +
                 shown(s.patientAge) + QStringLiteral("\n诊断：") + shown(s.patientDiagnosis) +
                 QStringLiteral("\n当前主管医生：") + shown(s.currentDepartment) +
                 QStringLiteral("  ") + shown(s.patientAttendingDoctor));
  if (!OpenMainDatabaseOrSay(db_)) return;
  departments_->clear();
  wb::Query q =
      db_.query(QStringLiteral("select 科室 from 科室 order by 科室 COLLATE pinyin, 编号"));
  // The window's own department is left out, so the patient can only go to another one.
  while (q.next())
    if (q.text(1) != s.currentDepartment) departments_->addItem(q.text(1));
  // Filling the list chooses nothing: the user picks the department.
  departments_->setCurrentIndex(-1);
  db_.close();
}

void PatientTransferDialog::OnPatientTransferDialogComboBox1SelectionChanged() {
  doctors_->clear();
  if (!OpenMainDatabaseOrSay(db_)) return;
  const QString department = departments_->currentText();
  wb::Query q = db_.query(
      QStringLiteral("select 用户, 科室 from 用户 where 科室=? order by 用户 COLLATE pinyin, 编号"),
      {department});
  // Rows whose department does not equal the chosen text exactly are skipped.
  while (q.next())
    if (q.text(2) == department) doctors_->addItem(q.text(1));
  // Filling the list chooses nobody: the patient goes to the doctor the user picks.
  doctors_->setCurrentIndex(-1);
}

void PatientTransferDialog::OnPatientTransferDialogSuperButton22Clicked() {
  // A choice must exist and have text; otherwise the user is told, and nothing is opened or
  // written.
  if (doctors_->currentIndex() < 0 || departments_->currentIndex() < 0 ||
      doctors_->currentText().isEmpty() || departments_->currentText().isEmpty()) {
    ShowConfirmDialog(QStringLiteral("请正确输入主管医生与转入科室。"), 0);
    return;
  }
  if (!OpenMainDatabaseOrSay(db_)) return;
  // Exactly the loaded patient's row changes hands, or nobody's.
  if (!TransferPatientRow(db_, patient_, departments_->currentText(), doctors_->currentText(),
                          app().currentDepartment)) {
    ShowConfirmDialog(
        QStringLiteral("患者") + CurrentPatientIdentityText() + QStringLiteral("病人转科失败"), 0);
    return;
  }
  ShowConfirmDialog(
      QStringLiteral("患者") + CurrentPatientIdentityText() + QStringLiteral("病人转科成功"), 0);
  // Set before accept() so the caller can read transferred() once exec() returns; it stays false
  // on any failure or on Close.
  transferred_ = true;
  accept();
}
