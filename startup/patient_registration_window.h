#pragma once
#include <QDialog>
#include <functional>

#include "platform/db/database.h"
#include "startup/patient_registry.h"

class QComboBox;
class QDateTimeEdit;
class QLineEdit;
class QPushButton;

// The admission sheet "入院患者一般信息采集".
class PatientRegistrationWindow : public QDialog {
  Q_OBJECT
 public:
  explicit PatientRegistrationWindow(QWidget* parent = nullptr);

  // Units by their names, for the windows and tests that drive the sheet.
  QLineEdit* edit(const char* name) const;
  QComboBox* combo(const char* name) const;
  QDateTimeEdit* admissionDate() const { return admission_; }
  QDateTimeEdit* birthDate() const { return birth_; }
  QPushButton* registerButton() const { return register_; }
  QPushButton* closeButton() const { return close_; }
  // Whether dzbl.mdb opened when the sheet was made (when not, the user has
  // been told, and the sheet is not shown).
  bool databaseOpened() const { return databaseOpened_; }

  // What the main window does after a successful admission (relist, open the
  // new patient); empty until the patient list is there.
  static std::function<void()>& afterAdmission();

 private:
  void OnPatientRegistrationWindowCreated();
  void OnPatientRegistrationWindowSuperButton22Clicked();
  void RegisterPatient(const AdmissionValues& v);
  void UpdateBirthDate();
  AdmissionValues typedValues() const;

  QDateTimeEdit* admission_ = nullptr;
  QDateTimeEdit* birth_ = nullptr;
  QPushButton* register_ = nullptr;
  QPushButton* close_ = nullptr;
  wb::Database db_;  // 外部数据库1
  bool databaseOpened_ = false;
};

// 登记按钮 of the main window and 病历 > 登记患者 of the menu bar.
void OnRegisterButtonClicked();
