#pragma once
// The operation log 操作日志: the kinds of action, the three forms of an entry,
// and the look-ups that tell who stored what a question is about. Every entry
// and every look-up of the program goes through here.

#include <QString>
#include <QStringList>
#include <QVariant>

namespace wb {
class Database;
}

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

// What an entry is about, by its own identity: a record or a patient by its
// 编号 (never reused, kept through moves), a format template by its table and
// 编号, a settings item by its caption. Titles and names repeat; these do not.
// A document's save also names the version it stored, so that the version
// stored now leads to the save that put it there.
struct LogSubject {
  QString key;      // CZDX; empty: the entry names nothing
  QString version;  // BBZY; empty: no version
};
LogSubject RecordSubject(qint64 id, const QVariant& document = {});
LogSubject PatientSubject(qint64 id);
LogSubject FormatTemplateSubject(const QString& table, qint64 id, const QVariant& document = {});
LogSubject SettingsSubject(const QString& item);

// A short text that tells two stored versions of a document apart (bytes, a
// text, NULL); a NULL and an empty document are one.
QString VersionStamp(const QVariant& document);

// Patient entries: ZYH and ZYID are the in-patient number, CZRY the logged-in
// user, CZSJ the current time. `department` is BZ (the login department for
// every entry but an admission, which passes an empty text).
bool WritePatientLogEntry(wb::Database& db, const QString& inpatientNo, const QString& patientName,
                          const QString& kind, const QString& description,
                          const QString& department, const LogSubject& subject = {});
bool WriteTemplateLogEntry(wb::Database& db, const QString& templateText, const QString& kind,
                           const QString& description, const LogSubject& subject = {});
bool WriteSettingsLogEntry(wb::Database& db, const QString& kind, const QString& description,
                           const LogSubject& subject = {});

// Who stored the version a question is about, and when, or why that is not
// known; `said` is the sentence the question says.
struct StoredBy {
  QString user, time;  // empty when not known
  QString said;

  // The log named them: `kind` is the entry's CZSX. `ofVersion`: the entry
  // stored the very version asked about; otherwise it is the newest entry
  // about it, and the question says no more than that.
  static StoredBy logged(const QString& user, const QString& time, const QString& kind,
                         bool ofVersion = true);
  // Nothing names them: `why` says so.
  static StoredBy unknown(const QString& why);
  // The log that would name them cannot be read.
  static StoredBy logUnread();
};

// The entry of `kinds` that stored the version `subject` names (the newest,
// should one version have been stored twice). When none did, says that who
// stored it is not known: never the author of another version.
StoredBy WhoStoredVersion(wb::Database& db, const LogSubject& subject, const QStringList& kinds);
// The newest entry of `kinds` about `subject`: who stored what a grid or a
// form of values holds now.
StoredBy WhoStoredLast(wb::Database& db, const LogSubject& subject, const QStringList& kinds);

// Who stored the version of record `id` stored now (`stored`): its save, or
// the record's addition when it was never saved since.
StoredBy LastRecordSave(wb::Database& db, qint64 id, const QVariant& stored);
// The same for format template `id` of `table` (A格式模板, B格式模板).
StoredBy LastFormatTemplateSave(wb::Database& db, const QString& table, qint64 id,
                                const QVariant& stored);
// Who last stored patient `id`'s information: its registration, an edit, a transfer.
StoredBy LastPatientInfoSave(wb::Database& db, qint64 id);
// Who last saved the settings item captioned `item`.
StoredBy LastSettingsSave(wb::Database& db, const QString& item);

// The log's statements that look entries up, for a check of their plans: each
// must find its rows through an index, however long the log grows.
QStringList LogLookupStatements();
