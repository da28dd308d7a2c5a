#pragma once
// The one modal message and question window of the program, the date-time
// text of the operation log, and the three forms of a log entry.

#include <QDateTime>
#include <QDialog>
#include <QString>

namespace wb {
class Database;
}
class QLabel;
class QPushButton;

class ConfirmDialog : public QDialog {
  Q_OBJECT
 public:
  explicit ConfirmDialog(QWidget* parent = nullptr);
  QLabel* messageLabel() const { return message_; }
  QPushButton* okButton() const { return ok_; }
  QPushButton* cancelButton() const { return cancel_; }

 private:
  void OnConfirmDialogCreated();
  void OnConfirmDialogOkButtonClicked();
  void OnConfirmDialogCancelButtonClicked();

  QLabel* message_ = nullptr;
  QPushButton* ok_ = nullptr;
  QPushButton* cancel_ = nullptr;
};

// A message as a window shows it: callers break lines with CR LF or a lone CR.
QString MessageLines(const QString& message);

// Shows `message` modally; withCancel 1 adds the cancel button. Returns 1 for
// OK, 0 for cancel or for a dialog closed without either button.
int ShowConfirmDialog(const QString& message, int withCancel);

// "2013-03-05 08:07:09": the year unpadded, every other part two digits, 24-hour clock.
QString FormatDateTime(const QDateTime& value);

// The kinds of action (CZSX) of the operation log, spelled as stored.
namespace LogKind {
inline const QString PatientAdmitted = QStringLiteral("登记患者 ");
inline const QString PatientEdited = QStringLiteral("修改信息");
inline const QString PatientAwaitingSettlement = QStringLiteral("待结患者");
inline const QString PatientDischarged = QStringLiteral("出院患者");
inline const QString PatientReturned = QStringLiteral("患者返院");
inline const QString PatientDeleted = QStringLiteral("删除患者");
inline const QString PatientTransferred = QStringLiteral("患者转科");
inline const QString RecordAdded = QStringLiteral("添加病历");
inline const QString RecordSaved = QStringLiteral("保存病历");
inline const QString RecordModified = QStringLiteral("修改病历");
inline const QString RecordDeleted = QStringLiteral("删除病历");
inline const QString TemplateSaved = QStringLiteral("保存模版");
inline const QString TemplateAdded = QStringLiteral("新增模版");
inline const QString TemplateRetitled = QStringLiteral("修改模版标题");
inline const QString TemplateDeleted = QStringLiteral("删除模版");
inline const QString Settings = QStringLiteral("系统设置");
}  // namespace LogKind

// Patient entries: ZYH and ZYID are the in-patient number, CZRY the logged-in
// user, CZSJ the current time. `department` is BZ (the login department for
// every entry but an admission, which passes an empty text).
bool WritePatientLogEntry(wb::Database& db, const QString& inpatientNo, const QString& patientName,
                          const QString& kind, const QString& description,
                          const QString& department);
bool WriteTemplateLogEntry(wb::Database& db, const QString& templateText, const QString& kind,
                           const QString& description);
bool WriteSettingsLogEntry(wb::Database& db, const QString& kind, const QString& description);
