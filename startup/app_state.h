#pragma once
// The shared state of the program: one instance, created by InitGlobals and
// freed by FreeGlobals. Every window reads and writes the same instance.

#include <QFont>
#include <QPair>
#include <QPointer>
#include <QRect>
#include <QString>
#include <QStringList>
#include <QVector>

class QWidget;

// The three states of the patient list and the prefix of their tables.
namespace PatientStatus {
inline const QString InHospital = QStringLiteral("在院");
inline const QString AwaitingSettlement = QStringLiteral("待结");
inline const QString Discharged = QStringLiteral("出院");
// The patient / record table of a state; empty for any other text, so a table
// name is only ever one of the fixed six.
QString patientTable(const QString& status);
QString recordTable(const QString& status);
// Names one patient row: its 编号 and the key (name and in-patient number
// joined) that its records and chart rows are filed under, so that a row that
// changed hands (the file was replaced behind the program) matches no more.
// Bind the 编号, then the key.
inline const QString PatientRow = QStringLiteral("编号=? and ifnull(姓名,'')||ifnull(住院号,'')=?");
}  // namespace PatientStatus

// A window placed into one of the frames of MainWindow.
struct FrameChild {
  QString windowName;
  QPointer<QWidget> window;
};

struct TemplateToolbarFont {
  int angle = 0;
  bool bold = false;
  bool italic = false;
  bool underline = false;
  bool strikeOut = false;
  int size = 9;
  QString faceName = QStringLiteral("宋体");
};

struct AppState {
  // Where the program and its two database files live (tests point it elsewhere).
  QString programFolder;

  // Login state.
  QString currentUserName;
  QString currentDepartment;
  QString hospitalName;
  bool rightSystemAdmin = false;            // XTGL
  bool rightWriteOthersRecords = false;     // SXBL
  bool rightReviseOthersRecords = false;    // XGBL
  bool rightReadDischargedRecords = false;  // CYBL
  bool rightDrawTemperatureChart = false;   // HZTW
  bool rightPrescribeOrders = false;        // YZCF
  bool rightMaintainOrderItems = false;     // YZWH
  bool rightStatisticsQuery = false;        // TJCX

  QString patientStatus;

  // Current-patient fields.
  QString patientName, patientInpatientNo, patientAge, patientBed, patientAddress, patientComplaint,
      patientSex, patientWard, patientMedicalCardNo, patientDiagnosis, patientAttendingDoctor,
      patientAdmissionDate, patientTemperature, patientPulse, patientRespiration,
      patientBloodPressure, patientPhone, patientIdCardNo, patientOccupation, patientContact,
      patientContactRelation, patientDepartment, patientBirthDate, patientNotice, patientNoticeTime,
      patientNoticeRead;

  // The record shown in the word-processing unit: table, 编号, title.
  QStringList openRecord = QStringList{QString(), QString(), QString()};

  QString confirmText;
  int confirmKind = 0;
  int confirmResult = 0;
  int lastConfirmAnswer = 0;

  QString paperField;
  QString addMenuFormatTable;
  QString templateScope;
  QStringList addMenuTemplateKeys = QStringList(20);
  QVector<QPair<int, int>> addMenuItems = QVector<QPair<int, int>>(20, {0, 0});
  QString addTemplateKey;
  QString addedTemplateHeader;
  bool headerShowsName = false;
  bool headerShowsDepartment = false;
  bool headerShowsWard = false;
  bool headerShowsBed = false;
  bool headerShowsInpatientNo = false;
  bool headerFlagScratch = false;
  QString formatTemplateTable;
  QString currentFormatTemplateId;
  int formatListCount = 0;
  bool importingTemplate = false;
  QString oldTemplateTitle;

  QVector<FrameChild> contentFrameChildren;
  QVector<FrameChild> settingsFrameChildren;
  QVector<FrameChild> menuFrameChildren;
  QRect workAreaRect;  // left, top, right, bottom kept as a rectangle

  TemplateToolbarFont templateToolbarFont;

  // The database files.
  QString mainDatabasePath() const;
  QString formatDatabasePath() const;
};

// The one shared instance (valid between InitGlobals and FreeGlobals).
AppState& app();
bool globalsInitialised();

void InitGlobals();
void FreeGlobals();
