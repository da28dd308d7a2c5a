#pragma once
#include <QDialog>

#include "startup/patient_moves.h"

class QDateTimeEdit;
class QLineEdit;

// Asks for what a discharge needs: the date and time, and the total cost.
class DischargeDialog : public QDialog {
  Q_OBJECT
 public:
  explicit DischargeDialog(QWidget* parent = nullptr);
  QDateTimeEdit* dateBox() const { return date_; }
  QLineEdit* costBox() const { return cost_; }
  DischargeDetails details() const;

 private:
  void OnOkClicked();
  QDateTimeEdit* date_ = nullptr;
  QLineEdit* cost_ = nullptr;
};

// Shows the dialog through the dialog seam; false when cancelled.
bool AskDischargeDetails(DischargeDetails* details);
