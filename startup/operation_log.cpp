#include "startup/operation_log.h"

#include <QtEndian>

#include "platform/db/database.h"
#include "platform/ui/dialogs.h"
#include "startup/app_state.h"
#include "startup/confirm_dialog.h"

namespace {

// Log columns are text: an absent value is written as an empty text, not NULL.
QString t(const QString& s) { return s.isNull() ? QString(QLatin1String("")) : s; }
// The subject columns stay NULL for an entry about nothing: the index leaves it out.
QVariant orNull(const QString& s) {
  return s.isEmpty() ? QVariant(QMetaType(QMetaType::QString)) : QVariant(s);
}

// A 64-bit hash of `bytes`, fixed for every computer and build that share a
// file: a record of megabytes is stamped in about a millisecond.
quint64 contentHash(const QByteArray& bytes) {
  constexpr quint64 p1 = 0x9E3779B185EBCA87ULL, p2 = 0xC2B2AE3D27D4EB4FULL,
                    p3 = 0x165667B19E3779F9ULL, p4 = 0x85EBCA77C2B2AE63ULL,
                    p5 = 0x27D4EB2F165667C5ULL;
  const auto rotl = [](quint64 x, int r) { return (x << r) | (x >> (64 - r)); };
  const auto round = [&](quint64 acc, quint64 in) { return rotl(acc + in * p2, 31) * p1; };
  const auto word = [](const char* at) { return qFromLittleEndian<quint64>(at); };
  const char* at = bytes.constData();
  const char* const end = at + bytes.size();
  quint64 h;
  if (bytes.size() >= 32) {
    quint64 v[4] = {p1 + p2, p2, 0, 0 - p1};
    for (; end - at >= 32; at += 32)
      for (int lane = 0; lane < 4; ++lane) v[lane] = round(v[lane], word(at + 8 * lane));
    h = rotl(v[0], 1) + rotl(v[1], 7) + rotl(v[2], 12) + rotl(v[3], 18);
    for (quint64 lane : v) h = (h ^ round(0, lane)) * p1 + p4;
  } else {
    h = p5;
  }
  h += static_cast<quint64>(bytes.size());
  for (; end - at >= 8; at += 8) h = rotl(h ^ round(0, word(at)), 27) * p1 + p4;
  for (; at < end; ++at) h = rotl(h ^ static_cast<unsigned char>(*at) * p5, 11) * p1;
  h ^= h >> 33;
  h *= p2;
  h ^= h >> 29;
  h *= p3;
  return h ^ (h >> 32);
}

QString withVersion(const QVariant& document) {
  return document.isValid() ? VersionStamp(document) : QString();
}

QString marks(qsizetype n) {
  QStringList m;
  for (qsizetype i = 0; i < n; ++i) m << QStringLiteral("?");
  return m.join(QLatin1Char(','));
}

// The newest entry of `kinds` about the subject (and of its version, when
// `byVersion`). Both columns are in the subject index; a subject's entries are few.
QString lookupSql(bool byVersion, qsizetype kinds) {
  return QStringLiteral(
             "SELECT CZRY, CZSJ, CZSX FROM 操作日志 WHERE CZDX=?%1 AND CZSX IN (%2) "
             "ORDER BY ID DESC LIMIT 1")
      .arg(byVersion ? QStringLiteral(" AND BBZY=?") : QString(), marks(kinds));
}

StoredBy lookUp(wb::Database& db, const LogSubject& subject, const QStringList& kinds,
                bool byVersion) {
  QVariantList values{subject.key};
  if (byVersion) values << subject.version;
  for (const QString& kind : kinds) values << kind;
  wb::Query q = db.query(lookupSql(byVersion, kinds.size()), values);
  if (q.next())
    return StoredBy::logged(q.text(QStringLiteral("CZRY")), q.text(QStringLiteral("CZSJ")),
                            q.text(QStringLiteral("CZSX")), byVersion);
  if (!q.ok()) return StoredBy::logUnread();
  return StoredBy::unknown(QStringLiteral("操作日志中没有它的保存记录，不知是谁、何时保存的。"));
}

}  // namespace

LogSubject RecordSubject(qint64 id, const QVariant& document) {
  return {QStringLiteral("病历:%1").arg(id), withVersion(document)};
}

LogSubject PatientSubject(qint64 id) { return {QStringLiteral("病人:%1").arg(id), {}}; }

LogSubject FormatTemplateSubject(const QString& table, qint64 id, const QVariant& document) {
  return {QStringLiteral("%1:%2").arg(table).arg(id), withVersion(document)};
}

LogSubject SettingsSubject(const QString& item) { return {QStringLiteral("系统设置:") + item, {}}; }

QString VersionStamp(const QVariant& document) {
  const QByteArray bytes = document.typeId() == QMetaType::QString ? document.toString().toUtf8()
                                                                   : document.toByteArray();
  return QStringLiteral("%1:%2")
      .arg(bytes.size())
      .arg(contentHash(bytes), 16, 16, QLatin1Char('0'));
}

bool WritePatientLogEntry(wb::Database& db, const QString& inpatientNo, const QString& patientName,
                          const QString& kind, const QString& description,
                          const QString& department, const LogSubject& subject) {
  return db.exec(
      QStringLiteral("INSERT INTO 操作日志 (CZSJ,ZYH,ZYID,HZXM,CZSX,CZRY,CZNR,BZ,CZDX,BBZY) "
                     "values (?,?,?,?,?,?,?,?,?,?)"),
      {FormatDateTime(wb::clock::now()), t(inpatientNo), t(inpatientNo), t(patientName), t(kind),
       t(app().currentUserName), t(description), t(department), orNull(subject.key),
       orNull(subject.version)});
}

bool WriteTemplateLogEntry(wb::Database& db, const QString& templateText, const QString& kind,
                           const QString& description, const LogSubject& subject) {
  return db.exec(
      QStringLiteral("INSERT INTO 操作日志 (CZSJ,HZXM,CZSX,CZRY,CZNR,BZ,CZDX,BBZY) "
                     "values (?,?,?,?,?,?,?,?)"),
      {FormatDateTime(wb::clock::now()), t(templateText), t(kind), t(app().currentUserName),
       t(description), t(app().currentDepartment), orNull(subject.key), orNull(subject.version)});
}

bool WriteSettingsLogEntry(wb::Database& db, const QString& kind, const QString& description,
                           const LogSubject& subject) {
  return db.exec(
      QStringLiteral("INSERT INTO 操作日志 (CZSJ,CZSX,CZRY,CZNR,BZ,CZDX,BBZY) "
                     "values (?,?,?,?,?,?,?)"),
      {FormatDateTime(wb::clock::now()), t(kind), t(app().currentUserName), t(description),
       t(app().currentDepartment), orNull(subject.key), orNull(subject.version)});
}

StoredBy StoredBy::logged(const QString& user, const QString& time, const QString& kind,
                          bool ofVersion) {
  const QString verb = kind == LogKind::RecordAdded || kind == LogKind::TemplateAdded
                           ? QStringLiteral("添加")
                       : kind == LogKind::PatientAdmitted ? QStringLiteral("登记")
                                                          : QStringLiteral("保存");
  const QString by = QStringLiteral("由【") + user + QStringLiteral("】于") + time + verb;
  return {user, time,
          ofVersion ? QStringLiteral("现存的版本") + by + QStringLiteral("。")
                    : QStringLiteral("据操作日志，它最近一次") + by + QStringLiteral("。")};
}

StoredBy StoredBy::unknown(const QString& why) { return {{}, {}, why}; }

StoredBy StoredBy::logUnread() {
  return unknown(QStringLiteral("操作日志读不出，不知是谁、何时保存的。"));
}

StoredBy WhoStoredVersion(wb::Database& db, const LogSubject& subject, const QStringList& kinds) {
  return lookUp(db, subject, kinds, true);
}

StoredBy WhoStoredLast(wb::Database& db, const LogSubject& subject, const QStringList& kinds) {
  return lookUp(db, subject, kinds, false);
}

StoredBy LastRecordSave(wb::Database& db, qint64 id, const QVariant& stored) {
  return WhoStoredVersion(db, RecordSubject(id, stored),
                          {LogKind::RecordSaved, LogKind::RecordModified, LogKind::RecordAdded});
}

StoredBy LastFormatTemplateSave(wb::Database& db, const QString& table, qint64 id,
                                const QVariant& stored) {
  return WhoStoredVersion(db, FormatTemplateSubject(table, id, stored),
                          {LogKind::TemplateSaved, LogKind::TemplateAdded});
}

StoredBy LastPatientInfoSave(wb::Database& db, qint64 id) {
  return WhoStoredLast(
      db, PatientSubject(id),
      {LogKind::PatientEdited, LogKind::PatientAdmitted, LogKind::PatientTransferred});
}

StoredBy LastSettingsSave(wb::Database& db, const QString& item) {
  return WhoStoredLast(db, SettingsSubject(item), {LogKind::Settings});
}

QStringList LogLookupStatements() { return {lookupSql(true, 3), lookupSql(false, 3)}; }
