#pragma once
#include <QDialog>

#include "platform/db/database.h"
#include "platform/ui/lines_apart_label.h"
#include "startup/patient_moves.h"

class QComboBox;
class QLabel;
class QPushButton;

// "患者转入其他科室": hands the loaded in-hospital patient to a doctor of
// another department.
class PatientTransferDialog : public QDialog {
  Q_OBJECT
 public:
  // `inHospitalListShown`: whether the main window lists the in-hospital
  // patients; `patient`: the loaded patient's row (none: 编号 0).
  PatientTransferDialog(bool inHospitalListShown, const MovingPatient& patient,
                        QWidget* parent = nullptr);

  QLabel* confirmation() const { return text_; }
  // What 透明标签2 shows, line by line.
  QString confirmationText() const;
  QComboBox* departmentBox() const { return departments_; }
  QComboBox* doctorBox() const { return doctors_; }
  QPushButton* confirmButton() const { return confirm_; }
  bool transferred() const { return transferred_; }

 private:
  void OnPatientTransferDialogCreated(bool inHospitalListShown);
  void OnPatientTransferDialogComboBox1SelectionChanged();
  void OnPatientTransferDialogSuperButton22Clicked();

  wb::LinesApartLabel* text_ = nullptr;
  QComboBox* departments_ = nullptr;
  QComboBox* doctors_ = nullptr;
  QPushButton* confirm_ = nullptr;
  bool transferred_ = false;
  MovingPatient patient_;
  wb::Database db_;  // 外部数据库1
};
