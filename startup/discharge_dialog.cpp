/*
 * Runs the discharge dialog. AskDischargeDetails shows it modally; OnOkClicked checks the cost and
 * the date against the admission before it accepts. Once the dialog is accepted, details() reads
 * the boxes again, and the cost goes through CheckDischargeCost both in the check and in the
 * reading.
 */
#include "startup/discharge_dialog.h"

#include <QDateTimeEdit>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include "platform/text/text.h"
#include "platform/ui/dialogs.h"
#include "platform/ui/edit_boxes.h"
#include "startup/app_state.h"
#include "startup/confirm_dialog.h"
#include "startup/main_window.h"

DischargeDialog::DischargeDialog(const QDateTime& admitted, QWidget* parent)
    : QDialog(parent), admitted_(admitted) {
  setObjectName(QStringLiteral("DischargeDialog"));
  setWindowTitle(QStringLiteral("病历出科"));
  auto* form = new QFormLayout(this);
  form->addRow(new QLabel(QStringLiteral("患者：") + app().patientName, this));
  // The date box starts at the current time from wb::clock.
  date_ = new QDateTimeEdit(wb::clock::now(), this);
  date_->setObjectName(QStringLiteral("出院日期框"));
  date_->setDisplayFormat(QStringLiteral("yyyy-MM-dd HH:mm"));
  date_->setCalendarPopup(true);
  form->addRow(QStringLiteral("出院日期："), date_);
  cost_ = new QLineEdit(this);
  cost_->setObjectName(QStringLiteral("费用框"));
  cost_->setPlaceholderText(QStringLiteral("不填则保持原费用"));
  form->addRow(QStringLiteral("总费用："), cost_);
  auto* buttons = new QHBoxLayout;
  auto* ok = new QPushButton(QStringLiteral("确  定"), this);
  ok->setObjectName(QStringLiteral("确定按钮"));
  auto* cancel = new QPushButton(QStringLiteral("取  消"), this);
  cancel->setObjectName(QStringLiteral("取消按钮"));
  buttons->addStretch();
  buttons->addWidget(ok);
  buttons->addWidget(cancel);
  form->addRow(buttons);
  connect(ok, &QPushButton::clicked, this, &DischargeDialog::OnOkClicked);
  connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
}

void DischargeDialog::OnOkClicked() {
  // Refused with the typed text left in the box for the correction.
  std::optional<double> cost;
  // A refusal leaves the dialog open with the typed text in place.
  if (const QString refusal = CheckDischargeCost(cost_->text(), &cost); !refusal.isEmpty()) {
    ShowConfirmDialog(refusal, 0);
    return;
  }
  // With an unknown (invalid) admission time the date is not checked against it.
  if (admitted_.isValid() && DischargeBeforeAdmission(details().when, admitted_)) {
    ShowConfirmDialog(QStringLiteral("出院日期不能早于入院日期（") +
                          wb::platformDateText(admitted_) + QStringLiteral("），请重新填写！"),
                      0);
    return;
  }
  accept();
}

DischargeDetails DischargeDialog::details() const {
  std::optional<double> cost;
  // The refusal is ignored here: the same text passed this check in OnOkClicked before the dialog
  // was accepted.
  CheckDischargeCost(cost_->text(), &cost);
  // A cost that yields no value gives an empty string. Otherwise up to 15 significant digits are
  // kept, so 1234.5 becomes "1234.5".
  return {wb::shownDateTime(date_), cost ? QString::number(*cost, 'g', 15) : QString()};
}

bool AskDischargeDetails(const QDateTime& admitted, DischargeDetails* details) {
  DischargeDialog dialog(admitted, mainWindow());
  if (wb::dialogs().runModal(&dialog, dialog.objectName()) != QDialog::Accepted) return false;
  *details = dialog.details();
  return true;
}
