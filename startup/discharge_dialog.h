#pragma once
#include <QDialog>

#include "startup/patient_moves.h"

class QDateTimeEdit;
class QLineEdit;

// Asks for what a discharge needs: the date and time, and the total cost.
class DischargeDialog : public QDialog {
  Q_OBJECT
 public:
  // `admitted`: when the stay began (invalid when unknown); no discharge
  // before it is accepted.
  explicit DischargeDialog(const QDateTime& admitted, QWidget* parent = nullptr);
  QDateTimeEdit* dateBox() const { return date_; }
  QLineEdit* costBox() const { return cost_; }
  DischargeDetails details() const;

 private:
  void OnOkClicked();
  QDateTimeEdit* date_ = nullptr;
  QLineEdit* cost_ = nullptr;
  QDateTime admitted_;
};

// Shows the dialog through the dialog seam; false when cancelled.
bool AskDischargeDetails(const QDateTime& admitted, DischargeDetails* details);
