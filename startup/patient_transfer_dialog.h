#pragma once
#include <QDialog>

#include "platform/db/database.h"

class QComboBox;
class QLabel;
class QPushButton;

// "患者转入其他科室": hands the current in-hospital patient to a doctor of
// another department.
class PatientTransferDialog : public QDialog {
  Q_OBJECT
 public:
  // `inHospitalListShown`: whether the main window lists the in-hospital patients.
  explicit PatientTransferDialog(bool inHospitalListShown, QWidget* parent = nullptr);

  QLabel* confirmation() const { return text_; }
  QComboBox* departmentBox() const { return departments_; }
  QComboBox* doctorBox() const { return doctors_; }
  QPushButton* confirmButton() const { return confirm_; }
  bool transferred() const { return transferred_; }

 private:
  void OnPatientTransferDialogCreated(bool inHospitalListShown);
  void OnPatientTransferDialogComboBox1SelectionChanged();
  void OnPatientTransferDialogSuperButton22Clicked();

  QLabel* text_ = nullptr;
  QComboBox* departments_ = nullptr;
  QComboBox* doctors_ = nullptr;
  QPushButton* confirm_ = nullptr;
  bool transferred_ = false;
  wb::Database db_;  // 外部数据库1
};
