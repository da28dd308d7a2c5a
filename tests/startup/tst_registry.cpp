/*
 * Tests the patient registry against a fresh test program and database per test: how list rows are
 * labelled and pictured, how patient lists are filtered and searched, how a birth date is worked
 * out from an age, and how admissions and information saves store, rekey and refuse records. Most
 * tests seed rows straight into the main database with addPatient and then call the registry
 * functions, or drive the registration window with queued dialog answers. Inpatient numbers are
 * checked for duplicates across states, letter case, character widths and stray blanks, including
 * while another connection holds the write lock. Failed or refused saves are checked to leave
 * every table and the operation log as they were.
 */
#include <QComboBox>
#include <QFile>
#include <QDateTimeEdit>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include <sqlite3.h>

#include <chrono>
#include <climits>
#include <functional>
#include <future>
#include <thread>

#include "platform/text/text.h"
#include "startup/app_state.h"
#include "startup/patient_registration_window.h"
#include "startup/patient_registry.h"
#include "tests/support/test_program.h"

using wbtest::TestProgram;

namespace {

// Inserts one patient into the table named by the state followed by 病人 and returns its new number.
// The number is drawn with nextNumber inside the same transaction as the insert. Name initials are
// computed the way the program computes them, and sex, age and bed are fixed literals.
qint64 addPatient(wb::Database& db, const QString& state, const QString& name, const QString& no,
                  const QString& doctor = "王医生", const QString& diagnosis = "肺炎",
                  const QString& dept = "内科") {
  // Stays 0 if the transaction body never runs.
  qint64 id = 0;
  db.transaction([&] {
    id = db.nextNumber("病人");
    // The state is spliced into the table name, so only the state prefixes the schema has can be
    // used; every other value is bound as a parameter.
    return db.exec(
        QString("INSERT INTO %1病人 (编号,姓名,姓名检索,住院号,主管医生,诊断,科室,性别,年龄,床号) "
                "VALUES (?,?,?,?,?,?,?,'男','30岁','1')")
            .arg(state),
        {id, name, wb::MakePinyinInitials(name), no, doctor, diagnosis, dept});
  });
  return id;
}

// Keeps the query's row order, so comparing the result against a list also checks the order.
QStringList names(const QVector<PatientListRow>& rows) {
  QStringList n;
  for (const auto& r : rows) n << r.name;
  return n;
}

}  // namespace

class TstRegistry : public QObject {
  Q_OBJECT
 private Q_SLOTS:
  // Bed text plus padding blanks comes to three characters before 床 ("12" takes one blank, "123"
  // none, empty three), and the bed is trimmed first. By the expected indexes, adult women map to
  // 0, adult men to 1, women of 70 and over to 2, men of 70 and over to 3, girls to 4 and boys to
  // 5. Age 10 or below, or any age in months or hours, counts as a child; an empty sex counts as
  // male.
  void listItemTextAndPicture_data() {
    QTest::addColumn<QString>("bed");
    QTest::addColumn<QString>("sex");
    QTest::addColumn<QString>("age");
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("picture");
    QTest::newRow("bed 12, woman 30") << "12"
                                      << "女"
                                      << "30岁"
                                      << "12床 张三" << 0;
    QTest::newRow("bed 123 no blank") << "123"
                                      << "男"
                                      << "30岁"
                                      << "123床张三" << 1;
    QTest::newRow("empty bed") << ""
                               << "女"
                               << "70岁"
                               << "床   张三" << 2;
    QTest::newRow("bed blanks trimmed") << " 7 "
                                        << "男"
                                        << "71岁"
                                        << "7床  张三" << 3;
    QTest::newRow("months are a child") << "1"
                                        << "女"
                                        << "3月"
                                        << "1床  张三" << 4;
    QTest::newRow("10 is a child") << "1"
                                   << "男"
                                   << "10岁"
                                   << "1床  张三" << 5;
    QTest::newRow("11 is grown") << "1"
                                 << "女"
                                 << "11岁"
                                 << "1床  张三" << 0;
    QTest::newRow("empty sex is male") << "1"
                                       << ""
                                       << "40岁"
                                       << "1床  张三" << 1;
    QTest::newRow("decimal years") << "1"
                                   << "女"
                                   << "10.5岁"
                                   << "1床  张三" << 4;
    QTest::newRow("years after a blank") << "1"
                                         << "男"
                                         << " 70岁"
                                         << "1床  张三" << 3;
    QTest::newRow("hours") << "1"
                           << ""
                           << "5小时"
                           << "1床  张三" << 5;
  }
  // Checks the label in both display modes and the picture index for each row of the table above.
  void listItemTextAndPicture() {
    QFETCH(QString, bed);
    QFETCH(QString, sex);
    QFETCH(QString, age);
    QFETCH(QString, text);
    QFETCH(int, picture);
    PatientListRow row{"张三", sex, age, "肺炎", bed, "001", 1, {}, {}};
    QCOMPARE(PatientItemText(row, "姓名"), text);
    // In diagnosis mode the label is the diagnosis alone, whatever the bed.
    QCOMPARE(PatientItemText(row, "诊断"), QString("肺炎"));
    QCOMPARE(PatientPictureIndex(sex, age), picture);
  }

  // 321 discharged and 205 admitted patients. The discharged list holds only the newest 201,
  // oldest first: 321 - 201 + 1 = 121 is the first. The admitted list is not cut at 201.
  void dischargedListShowsTheNewest() {
    TestProgram p;
    wb::Database& db = p.mainDb();
    // One outer transaction wraps every insert, and addPatient opens its own transaction inside
    // it.
    db.transaction([&] {
      for (int i = 1; i <= 321; ++i)
        addPatient(db, "出院", QString("病人%1").arg(i), QString::number(i));
      for (int i = 1; i <= 205; ++i)
        addPatient(db, "在院", QString("在院%1").arg(i), QString("z%1").arg(i));
      return true;
    });
    const auto rows = QueryPatientList(db, "出院", "内科", QString());
    QCOMPARE(rows.size(), 201);
    QCOMPARE(rows.first().name, QString("病人121"));
    QCOMPARE(rows.last().name, QString("病人321"));
    QVERIFY(rows.first().id < rows.last().id);
    // The admitted state is not capped: all 205 come back.
    QCOMPARE(QueryPatientList(db, "在院", "内科", QString()).size(), 205);
    // Every discharged name begins with the same characters, so the initials filter keeps all 321
    // and the cap still returns 201.
    QCOMPARE(
        QueryPatientList(db, "出院", "内科", QString(), PatientSearch::NameInitials, "br").size(),
        201);
  }

  // Six patients. One is in the 待结 state and one is in another department, so the admitted
  // searches in 内科 see four.
  void searches() {
    TestProgram p;
    wb::Database& db = p.mainDb();
    addPatient(db, "在院", "张三", "1", "王医生", "肺炎");
    addPatient(db, "在院", "赵四", "2", "李医生", "大叶性肺炎");
    addPatient(db, "在院", "王五", "3", "王医生", "100%_骨折");
    addPatient(db, "在院", "张小山", "4", "王医生", "O'Neil病");
    addPatient(db, "待结", "张待结", "5", "王医生", "肺炎");
    addPatient(db, "在院", "张外科", "6", "王医生", "肺炎", "外科");
    using S = PatientSearch;
    // Initials are matched from the start: "zs" finds the two names whose initials are exactly zs,
    // but not the one with zxs.
    QCOMPARE(names(QueryPatientList(db, "在院", "内科", QString(), S::NameInitials, "zs")),
             QStringList({"张三", "赵四"}));
    // The search text is trimmed, and the doctor filter removes the patient under another doctor.
    QCOMPARE(names(QueryPatientList(db, "在院", "内科", "王医生", S::NameInitials, " z ")),
             QStringList({"张三", "张小山"}));
    // Initials typed in full width are the same letters.
    QCOMPARE(names(QueryPatientList(db, "在院", "内科", QString(), S::NameInitials, "ｚｓ")),
             QStringList({"张三", "赵四"}));
    // The diagnosis search matches anywhere in the text, so a longer diagnosis that contains the
    // word is found too.
    QCOMPARE(names(QueryPatientList(db, "在院", "内科", QString(), S::Diagnosis, "肺炎")),
             QStringList({"张三", "赵四"}));
    // An empty diagnosis search keeps all four admitted patients in 内科.
    QCOMPARE(names(QueryPatientList(db, "在院", "内科", QString(), S::Diagnosis, "")).size(), 4);
    // % and _ are searched as themselves; a quote is just a character.
    QCOMPARE(names(QueryPatientList(db, "在院", "内科", QString(), S::Diagnosis, "%_")),
             QStringList({"王五"}));
    QCOMPARE(names(QueryPatientList(db, "在院", "内科", QString(), S::Diagnosis, "_")),
             QStringList({"王五"}));
    QCOMPARE(names(QueryPatientList(db, "在院", "内科", QString(), S::Diagnosis, "'")),
             QStringList({"张小山"}));
    // The 待结 state has its own list, which holds only its one patient.
    QCOMPARE(names(QueryPatientList(db, "待结", "内科", QString(), S::NameInitials, "z")),
             QStringList({"张待结"}));
    // Starts true, so the false read afterwards proves the function wrote it.
    bool ok = true;
    // A state with no table gives an empty list and reports failure through ok.
    QVERIFY(QueryPatientList(db, "其他", "内科", QString(), S::None, QString(), &ok).isEmpty());
    QVERIFY(!ok);
  }

  // A name without initials (digits, blanks) is stored with empty initials,
  // and the empty name search lists it, also a row stored with NULL before.
  void namesWithoutInitials() {
    TestProgram p;
    wb::Database& db = p.mainDb();
    AdmissionValues v;
    v.name = "123";
    v.inpatientNo = "9";
    v.admitted = TestProgram::fixedNow();
    qint64 id = 0;
    // The id is returned through the pointer, so the stored initials can be read back.
    QCOMPARE(InsertAdmittedPatient(db, v, "内科", &id), AdmissionResult::Admitted);
    // The initials column must hold an empty string, not NULL.
    const QVariant initials = db.scalar("SELECT 姓名检索 FROM 在院病人 WHERE 编号=?", {id});
    QVERIFY(!initials.isNull());
    QCOMPARE(initials.toString(), QString(""));
    // A raw row written with NULL initials, as older data may hold, bypassing the registry
    // functions.
    db.exec("INSERT INTO 在院病人 (编号, 姓名, 科室, 姓名检索) VALUES (900, '  ', '内科', NULL)");
    using S = PatientSearch;
    // The empty initials search must list both the empty-string row and the NULL row.
    QCOMPARE(names(QueryPatientList(db, "在院", "内科", QString(), S::NameInitials, "")),
             QStringList({"123", "  "}));
    // Neither row matches any letter.
    QVERIFY(QueryPatientList(db, "在院", "内科", QString(), S::NameInitials, "z").isEmpty());
  }

  // A name typed with full-width letters has the initials of its letters:
  // the search finds it beside the same name typed in ASCII.
  void fullWidthNameFoundByItsInitials() {
    // Three names: ASCII, full-width letters, and a Chinese character followed by full-width
    // letters.
    TestProgram p;
    wb::Database& db = p.mainDb();
    int number = 0;
    for (const QString& name : {QString("JOHN"), QString("ＪＯＨＮ"), QString("李ｊｏｈｎ")}) {
      AdmissionValues v;
      v.name = name;
      v.inpatientNo = QString::number(++number);
      v.admitted = TestProgram::fixedNow();
      QCOMPARE(InsertAdmittedPatient(db, v, "内科"), AdmissionResult::Admitted);
    }
    using S = PatientSearch;
    // The uppercase "J" finds both the ASCII and the full-width name, so the full-width letters
    // were stored as plain initials.
    QCOMPARE(names(QueryPatientList(db, "在院", "内科", QString(), S::NameInitials, "J")),
             QStringList({"JOHN", "ＪＯＨＮ"}));
    // The mixed name's initials take the Chinese character's initial followed by the letters, and
    // match "lj".
    QCOMPARE(names(QueryPatientList(db, "在院", "内科", QString(), S::NameInitials, "lj")),
             QStringList({"李ｊｏｈｎ"}));
  }

  // Each row moves the admission moment back by age and unit. Example: 45 months is 3 years 9
  // months, so 2013-07 becomes 2009-10 at the same day and time.
  void birthDateFromAge_data() {
    QTest::addColumn<QDateTime>("admitted");
    QTest::addColumn<QString>("age");
    QTest::addColumn<QString>("unit");
    QTest::addColumn<QDateTime>("born");
    const QDateTime a(QDate(2013, 7, 25), QTime(10, 30));
    QTest::newRow("years") << a << "45"
                           << "岁" << QDateTime(QDate(1968, 7, 25), QTime(10, 30));
    QTest::newRow("months") << a << "45"
                            << "月" << QDateTime(QDate(2009, 10, 25), QTime(10, 30));
    QTest::newRow("days") << a << "30"
                          << "天" << QDateTime(QDate(2013, 6, 25), QTime(10, 30));
    QTest::newRow("hours") << a << "5"
                           << "小时" << QDateTime(QDate(2013, 7, 25), QTime(5, 30));
    // The unit is trimmed of ideographic and ASCII blanks before it is matched.
    QTest::newRow("unit with blanks") << a << "1" << QString::fromUtf8("\u3000岁 ")
                                      << QDateTime(QDate(2012, 7, 25), QTime(10, 30));
    // One year before 29 February lands on 28 February.
    QTest::newRow("29 February") << QDateTime(QDate(2012, 2, 29), QTime(0, 0)) << "1"
                                 << "岁" << QDateTime(QDate(2011, 2, 28), QTime(0, 0));
    // An age that is not a number leaves the admission moment unchanged.
    QTest::newRow("not a number") << a << "abc"
                                  << "岁" << a;
    // The fraction is dropped: 2.9 years counts as 2.
    QTest::newRow("decimal cut") << a << "2.9"
                                 << "岁" << QDateTime(QDate(2011, 7, 25), QTime(10, 30));
    // As a Chinese input method types them.
    QTest::newRow("full-width years") << a << "４５"
                                      << "岁" << QDateTime(QDate(1968, 7, 25), QTime(10, 30));
    QTest::newRow("full-width months after a full-width blank")
        << a << "　１２"
        << "月" << QDateTime(QDate(2012, 7, 25), QTime(10, 30));
    // An unknown unit gives a null date-time.
    QTest::newRow("other unit") << a << "5"
                                << "周" << QDateTime();
    // An age past any number (a damaged row, a slip of the keyboard) gives
    // hours that stay within their type and no day of a calendar's range.
    QTest::newRow("hours past any number") << a << "1e300"
                                           << "小时" << a.addSecs(-qint64(INT_MAX) * 3600);
    QTest::newRow("negative hours past any number") << a << "-1e300"
                                                    << "小时" << a.addSecs(qint64(INT_MAX) * 3600);
  }
  // Compares the computed birth moment with the expected one for each row above.
  void birthDateFromAge() {
    QFETCH(QDateTime, admitted);
    QFETCH(QString, age);
    QFETCH(QString, unit);
    QFETCH(QDateTime, born);
    QCOMPARE(BirthDateFromAge(admitted, age, unit), born);
  }

  // Two doctors in 内科 and three settings rows. The hook counts refreshes after a successful
  // admission.
  void admissionThroughTheSheet() {
    TestProgram p;
    p.addUser("王医生", "1", "内科");
    p.addUser("李医生", "1", "内科");
    p.formatDb().exec(
        "INSERT INTO 系统设置 (项目, 备注) VALUES ('肺炎','疾病名称'), ('咳嗽','主诉'), "
        "('北京','联系地址')");
    // Set before the window is built, because its combos are already filled when checked just
    // below.
    app().currentUserName = "王医生";
    app().currentDepartment = "内科";
    int refreshed = 0;
    // The hook is static and captures refreshed by reference, so it is cleared at the end of the
    // test.
    PatientRegistrationWindow::afterAdmission() = [&] { ++refreshed; };

    PatientRegistrationWindow w;
    // The doctor combo lists both 内科 users and starts on the signed-in user.
    QCOMPARE(w.combo("组合框3")->count(), 2);
    QCOMPARE(w.combo("组合框3")->currentText(), QString("王医生"));
    // One entry is offered but none is chosen, so the text stays empty until index 0 is set.
    QCOMPARE(w.combo("组合框1")->count(), 1);
    QCOMPARE(w.combo("组合框1")->currentText(), QString(""));
    w.edit("编辑框1")->setText("欧阳'修");
    // Full-width digits must still give the age of 45 years.
    w.edit("编辑框2")->setText("４５");  // typed by a Chinese input method
    w.edit("编辑框3")->setText("2013001");
    w.edit("编辑框5")->setText("12");
    w.edit("编辑框8")->setText("36.5");
    w.edit("编辑框9")->setText("80");
    w.edit("编辑框10")->setText("20");
    w.edit("编辑框11")->setText("120");
    w.edit("编辑框12")->setText("80");
    w.combo("组合框1")->setCurrentIndex(0);
    w.admissionDate()->setDateTime(QDateTime(QDate(2013, 7, 25), QTime(20, 7)));
    // Setting the age and the admission date updates the birth date: 2013 - 45 = 1968.
    QCOMPARE(w.birthDate()->date(), QDate(1968, 7, 25));
    // Queues the OK for the success message that the click will show.
    p.dialogs().confirmOk();  // 病人登记成功
    w.registerButton()->click();
    QCOMPARE(p.dialogs().texts().last(), QString("病人登记成功"));
    QCOMPARE(refreshed, 1);
    QCOMPARE(w.result(), int(QDialog::Accepted));

    // The stored row: the name is kept with its quote, the initials are uppercased, the unit is
    // added to the age, and the vitals get their units. The two blood pressure fields are joined
    // with a slash.
    wb::Query q = p.mainDb().query("SELECT * FROM 在院病人");
    QVERIFY(q.next());
    QCOMPARE(q.text("姓名"), QString("欧阳'修"));
    QCOMPARE(q.text("姓名检索"), QString("OYX"));
    QCOMPARE(q.text("年龄"), QString("45岁"));
    QCOMPARE(q.text("性别"), QString("男"));
    // The admission time is stored both as Chinese date text and as an ISO-style text with seconds
    // zeroed.
    QCOMPARE(q.text("入院日期"), QString("2013年7月25日20时7分"));
    QCOMPARE(q.text("日期部分"), QString("2013-07-25 20:07:00"));
    QCOMPARE(q.text("月部分"), QString("7月"));
    QCOMPARE(q.text("出生日期"), QString("1968年7月25日20时7分"));
    QCOMPARE(q.text("科室"), QString("内科"));
    QCOMPARE(q.text("主管医生"), QString("王医生"));
    QCOMPARE(q.text("诊断"), QString("肺炎"));
    QCOMPARE(q.text("体温"), QString("36.5℃"));
    QCOMPARE(q.text("脉搏"), QString("80次/分"));
    QCOMPARE(q.text("呼吸"), QString("20次/分"));
    QCOMPARE(q.text("血压"), QString("120/80mmHg"));
    // A new admission has no discharge date.
    QVERIFY(q.value("出院日期").isNull());
    // One log entry records the registration under the inpatient number.
    wb::Query log = p.mainDb().query("SELECT * FROM 操作日志");
    QVERIFY(log.next());
    QCOMPARE(log.text("CZSX"), QString("登记患者 "));
    QCOMPARE(log.text("CZNR"), QString("登记患者欧阳'修,添加住院志"));
    QCOMPARE(log.text("BZ"), QString(""));
    QCOMPARE(log.text("ZYH"), QString("2013001"));
    // Clears the hook before refreshed goes out of scope.
    PatientRegistrationWindow::afterAdmission() = nullptr;
    WB_VERIFY_DIALOGS(p);
  }

  // The sheet opens at the clock's moment (8:07:09) and shows it to the
  // minute: what is stored is the 8:07 the user saw, not its hidden seconds.
  void admissionTimeAsShown() {
    // Only the fixed clock sets the admission time; no date is typed.
    TestProgram p;
    app().currentDepartment = "内科";
    PatientRegistrationWindow w;
    w.edit("编辑框1")->setText("新病人");
    w.edit("编辑框2")->setText("30");
    w.edit("编辑框3")->setText("A-9");
    p.dialogs().confirmOk();
    w.registerButton()->click();
    QCOMPARE(p.dialogs().texts().last(), QString("病人登记成功"));
    // The stored time is 8:07 with zero seconds in both columns, not the clock's 8:07:09.
    QCOMPARE(p.mainDb().scalar("SELECT 入院日期 || '|' || 日期部分 FROM 在院病人").toString(),
             QString("2013年3月5日8时7分|2013-03-05 08:07:00"));
    WB_VERIFY_DIALOGS(p);
  }

  // A discharged patient holds A-7.
  void admissionRefusals() {
    TestProgram p;
    app().currentDepartment = "内科";
    addPatient(p.mainDb(), "出院", "旧病人", "A-7");
    PatientRegistrationWindow w;
    // Shown, so the later isVisible checks prove the window stayed open after each refusal.
    w.show();
    w.edit("编辑框1")->setText("新病人");
    w.edit("编辑框2")->setText("30");
    w.edit("编辑框3")->setText(
        "a-7");  // held by a discharged patient (numbers compare without case)
    p.dialogs().confirmOk();
    w.registerButton()->click();
    QCOMPARE(
        p.dialogs().texts().last(),
        QString("你输入的住院号与以往重复。\r\n\r\n    请检查后重新输入！").replace("\r\n", "\n"));
    QVERIFY(w.isVisible());
    w.edit("编辑框3")->setText("A-8");
    // Emptying this combo's text leaves a required field blank.
    w.combo("组合框2")->setEditText("");
    p.dialogs().confirmOk();
    w.registerButton()->click();
    QCOMPARE(p.dialogs().texts().last(),
             QString("你输入的患者信息缺失，登记失败！\n\n    请检查后重新输入！"));
    QVERIFY(w.isVisible());
    // Neither refusal wrote a patient or a log row.
    QCOMPARE(p.mainDb().scalar("SELECT count(*) FROM 在院病人").toInt(), 0);
    QCOMPARE(p.mainDb().scalar("SELECT count(*) FROM 操作日志").toInt(), 0);
    WB_VERIFY_DIALOGS(p);
  }

  // Renaming a patient must carry the new name and number into every table that keys on them, and
  // touch no other patient.
  void informationSaveRekeysEveryTable() {
    TestProgram p;
    app().currentUserName = "王医生";
    wb::Database& db = p.mainDb();
    // The key these tables use is name plus number, here 张三100.
    const qint64 id = addPatient(db, "在院", "张三", "100");
    addPatient(db, "在院", "他人", "200");
    db.exec("INSERT INTO 住院日志 (姓名, 住院号) VALUES ('张三', '100')");
    db.exec("INSERT INTO 体温单 (检索, 日期) VALUES ('张三100', '2013-01-01')");
    db.exec(
        "INSERT INTO 操作日志 (ZYH, ZYID, HZXM, CZSX) VALUES ('100', '100', '张三', '添加病历')");
    db.exec(
        "INSERT INTO 在院病历 (编号, 检索, 病历, 病历次数, 标题) VALUES (1, '张三100', "
        "'病程记录2', '张三100病程记录', '100病程记录2')");
    db.exec(
        "INSERT INTO 在院病历 (编号, 检索, 病历, 病历次数, 标题) VALUES (2, '张三100', '住院病历', "
        "'', '100成人住院病历')");
    db.exec(
        "INSERT INTO 在院病历 (编号, 检索, 病历, 病历次数, 标题) VALUES (3, '张三100', '其他', '', "
        "'其他')");

    // New name and number for the same patient id.
    PatientInfoValues v;
    v.name = "张三丰";
    v.inpatientNo = "101";
    v.sex = "男";
    v.bed = "9";
    v.doctor = "王医生";
    v.admitted = QDateTime(QDate(2013, 5, 6), QTime(8, 30));
    v.born = wb::emptyDate();  // left blank in the form
    QCOMPARE(SavePatientInfoValues(db, "在院", id, "张三", "100", v, "内科"),
             PatientInfoSaveResult::Saved);
    // A blank birth date is stored as an empty string.
    QCOMPARE(db.scalar("SELECT 出生日期 FROM 在院病人 WHERE 编号=?", {id}).toString(), QString(""));
    QCOMPARE(db.scalar("SELECT 姓名检索 FROM 在院病人 WHERE 编号=?", {id}).toString(),
             QString("ZSF"));
    QCOMPARE(db.scalar("SELECT 日期部分 FROM 在院病人 WHERE 编号=?", {id}).toString(),
             QString("2013-05-06 08:30:00"));
    QCOMPARE(db.scalar("SELECT 入院日期 FROM 在院病人 WHERE 编号=?", {id}).toString(),
             QString("2013年5月6日8时30分"));
    QCOMPARE(db.scalar("SELECT 住院号 FROM 住院日志").toString(), QString("101"));
    QCOMPARE(db.scalar("SELECT 检索 FROM 体温单").toString(), QString("张三丰101"));
    // Two log rows match: the earlier one, rewritten, and the new 修改信息 row, which has the highest
    // ID.
    QCOMPARE(db.scalar("SELECT count(*) FROM 操作日志 WHERE ZYH='101' AND HZXM='张三丰'").toInt(),
             2);
    QCOMPARE(db.scalar("SELECT CZSX FROM 操作日志 ORDER BY ID DESC").toString(),
             QString("修改信息"));
    // Expected: the key column takes the new key, 病历次数 takes the new key whether it held the old
    // one or was empty, a title starting with the old number has it replaced, and any other title
    // stays as it was.
    wb::Query r = db.query("SELECT 检索, 病历次数, 标题 FROM 在院病历 ORDER BY 编号");
    QStringList got;
    while (r.next()) got << r.text(1) + "|" + r.text(2) + "|" + r.text(3);
    QCOMPARE(got, QStringList({"张三丰101|张三丰101病程记录|101病程记录2",
                               "张三丰101|张三丰101|101成人住院病历", "张三丰101|张三丰101|其他"}));
    // The other patient is untouched.
    QCOMPARE(db.scalar("SELECT count(*) FROM 在院病人 WHERE 住院号='200' AND 姓名='他人'").toInt(),
             1);

    // Another patient's number is refused, whatever state holds it and in
    // whatever width it is typed.
    for (const QString& taken : {QString("200"), QString("２００")}) {
      // The number of another admitted patient is refused, typed in ASCII or in full width.
      v.inpatientNo = taken;
      QCOMPARE(SavePatientInfoValues(db, "在院", id, "张三丰", "101", v, "内科"),
               PatientInfoSaveResult::DuplicateInpatientNo);
    }
    // A number an older file holds in full width is that number in ASCII.
    addPatient(db, "出院", "旧人", "ＺＸ９００２");
    // Lowercase ASCII still matches the full-width uppercase number.
    v.inpatientNo = "zx9002";
    QCOMPARE(SavePatientInfoValues(db, "在院", id, "张三丰", "101", v, "内科"),
             PatientInfoSaveResult::DuplicateInpatientNo);
    AdmissionValues a;
    a.name = "新人";
    // The full-width form of the number just saved for this patient.
    a.inpatientNo = "１０１";
    a.admitted = TestProgram::fixedNow();
    QCOMPARE(InsertAdmittedPatient(db, a, "内科"), AdmissionResult::DuplicateInpatientNo);
    // The refusals left this patient with 101.
    QCOMPARE(db.scalar("SELECT 住院号 FROM 在院病人 WHERE 编号=?", {id}).toString(),
             QString("101"));
  }

  // A number an older file holds with blanks at its ends, blanks of another
  // width or full-width characters is the number typed in ASCII; a blank
  // inside a number is kept, a full-width one as a plain one.
  void numbersAnOlderFileHolds_data() {
    // One stored older number and one typed number per row, and whether the typed one must clash
    // with it.
    QTest::addColumn<QString>("stored");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<bool>("duplicate");
    QTest::newRow("full-width blank after")
        << QStringLiteral("ZX9002\u3000") << QStringLiteral("ZX9002") << true;
    QTest::newRow("blank after") << QStringLiteral("ZX9002 ") << QStringLiteral("ZX9002") << true;
    QTest::newRow("blanks before")
        << QStringLiteral(" \u3000zx9002") << QStringLiteral("ZX9002") << true;
    QTest::newRow("tab, no-break space")
        << QStringLiteral("\tZX9002\u00A0") << QStringLiteral("ZX9002") << true;
    QTest::newRow("zero-width space after")
        << QStringLiteral("ZX9002\u200B") << QStringLiteral("ZX9002") << true;
    QTest::newRow("full-width digits")
        << QStringLiteral("ＺＸ９００２") << QStringLiteral("zx9002") << true;
    QTest::newRow("full-width with blank")
        << QStringLiteral("ＺＸ９００２\u3000") << QStringLiteral("ZX9002") << true;
    QTest::newRow("full-width blank inside")
        << QStringLiteral("ZX\u30009002") << QStringLiteral("ZX 9002") << true;
    // A blank inside a number is part of it, so leaving it out is a different number.
    QTest::newRow("blank inside, typed without")
        << QStringLiteral("ZX\u30009002") << QStringLiteral("ZX9002") << false;
    QTest::newRow("another number")
        << QStringLiteral("ZX90021\u3000") << QStringLiteral("ZX9002") << false;
    QTest::newRow("a shorter number stored")
        << QStringLiteral("ＺＸ９００") << QStringLiteral("ZX9002") << false;
  }
  // Admits a new patient with the typed number, then saves the older patient under its own stored
  // number.
  void numbersAnOlderFileHolds() {
    QFETCH(QString, stored);
    QFETCH(QString, typed);
    QFETCH(bool, duplicate);
    TestProgram p;
    wb::Database& db = p.mainDb();
    const qint64 older = addPatient(db, "出院", "旧人", stored);
    AdmissionValues a;
    a.name = "新人";
    a.inpatientNo = typed;
    a.admitted = TestProgram::fixedNow();
    // The admission result depends only on whether the typed number clashes with the stored one.
    QCOMPARE(InsertAdmittedPatient(db, a, "内科"),
             duplicate ? AdmissionResult::DuplicateInpatientNo : AdmissionResult::Admitted);
    // The older patient's own number is never a duplicate of itself.
    PatientInfoValues v;
    v.name = "旧人";
    v.inpatientNo = stored;
    v.sex = "男";
    v.admitted = TestProgram::fixedNow();
    v.born = wb::emptyDate();
    QCOMPARE(SavePatientInfoValues(db, "出院", older, "旧人", stored, v, "内科"),
             PatientInfoSaveResult::Saved);
    // Only the older row holds the stored text, and the save left it in its stored form.
    QCOMPARE(db.scalar("SELECT count(*) FROM 病人查询 WHERE 住院号=?", {stored}).toInt(), 1);
  }

  // Two computers storing one number at once: the check goes with the write,
  // so the later one waits for the other's commit and then finds the number
  // taken, by an admission as by an information save.
  void numberTakenByAnotherComputerMeanwhile() {
    // The admitted patient whose number the second half tries to change.
    TestProgram p;
    wb::Database& db = p.mainDb();
    const qint64 edited = addPatient(db, "在院", "王五", "5");
    const QByteArray path = QFile::encodeName(app().mainDatabasePath());
    // A second SQLite connection takes the write lock with BEGIN IMMEDIATE, inserts a row holding
    // the number, and reports through the promise. It then keeps the lock 300 ms before
    // committing. Our call runs only after the lock is held, so it must wait for that commit and
    // then see the row. Joining before returning keeps the promise and path alive for the thread.
    auto takeNumberWhileWeWrite = [&](const char* insert, const std::function<void()>& ours) {
      std::promise<bool> holding;
      std::thread other([&] {
        sqlite3* raw = nullptr;
        bool ok =
            sqlite3_open_v2(path.constData(), &raw, SQLITE_OPEN_READWRITE, nullptr) == SQLITE_OK &&
            sqlite3_exec(raw, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr) == SQLITE_OK &&
            sqlite3_exec(raw, insert, nullptr, nullptr, nullptr) == SQLITE_OK;
        // Set before the sleep, so our call starts while the lock is still held.
        holding.set_value(ok);
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        // Commits only when every step succeeded. Close runs every time, since a handle can be
        // allocated even when open fails.
        if (ok) sqlite3_exec(raw, "COMMIT", nullptr, nullptr, nullptr);
        sqlite3_close(raw);
      });
      // Blocks until the other connection has either taken the lock or failed to.
      const bool held = holding.get_future().get();
      if (held) ours();
      other.join();
      return held;
    };
    AdmissionValues a;
    a.name = "乙";
    a.inpatientNo = "77";
    a.admitted = TestProgram::fixedNow();
    AdmissionResult admitted = AdmissionResult::Admitted;
    // The other connection takes number 77 in the admitted table while our admission of the same
    // number is in progress.
    QVERIFY(takeNumberWhileWeWrite(
        "INSERT INTO 在院病人 (编号, 姓名, 住院号, 科室) VALUES (5000, '甲', '77', '内科')",
        [&] { admitted = InsertAdmittedPatient(db, a, "内科"); }));
    QCOMPARE(admitted, AdmissionResult::DuplicateInpatientNo);
    // Only the other connection's row holds 77.
    QCOMPARE(db.scalar("SELECT count(*) FROM 在院病人 WHERE 住院号='77'").toInt(), 1);

    PatientInfoValues v;
    v.name = "王五";
    v.inpatientNo = "88";
    PatientInfoSaveResult saved = PatientInfoSaveResult::Saved;
    // This time the number is taken in the discharged table while our save is in progress.
    QVERIFY(takeNumberWhileWeWrite(
        "INSERT INTO 出院病人 (编号, 姓名, 住院号, 科室) VALUES (5001, '丙', '88', '内科')",
        [&] { saved = SavePatientInfoValues(db, "在院", edited, "王五", "5", v, "内科"); }));
    QCOMPARE(saved, PatientInfoSaveResult::DuplicateInpatientNo);
    // The refused save left the old number 5.
    QCOMPARE(db.scalar("SELECT 住院号 FROM 在院病人 WHERE 编号=?", {edited}).toString(),
             QString("5"));
  }

  // The name and number typed join into the same key as an existing patient's name and number.
  void namesAndNumbersThatWouldShareAKey() {
    TestProgram p;
    wb::Database& db = p.mainDb();
    addPatient(db, "在院", "张三丰", "1001");
    const qint64 other = addPatient(db, "出院", "李四", "2");
    // 张三丰1 + 001 would file records under 张三丰1001, the key of another patient.
    app().currentDepartment = "内科";
    PatientRegistrationWindow w;
    w.edit("编辑框1")->setText("张三丰1");
    w.edit("编辑框2")->setText("30");
    w.edit("编辑框3")->setText("001");
    p.dialogs().confirmOk();
    // The admission is refused with the shared-key message and adds no row.
    w.registerButton()->click();
    QVERIFY(p.dialogs().texts().last().startsWith("你输入的姓名和住院号连起来与另一位患者相同"));
    QCOMPARE(db.scalar("SELECT count(*) FROM 在院病人").toInt(), 1);
    PatientInfoValues v;
    v.name = "张三丰1";
    v.inpatientNo = "001";
    // A save that would produce that key is refused as well.
    QCOMPARE(SavePatientInfoValues(db, "出院", other, "李四", "2", v, "内科"),
             PatientInfoSaveResult::SharedKey);
    // A name or number emptied is not saved either.
    v.name = " ";
    v.inpatientNo = "3";
    QCOMPARE(SavePatientInfoValues(db, "出院", other, "李四", "2", v, "内科"),
             PatientInfoSaveResult::MissingFields);
    // The discharged row still has its original name.
    QCOMPARE(db.scalar("SELECT 姓名 FROM 出院病人").toString(), QString("李四"));
    WB_VERIFY_DIALOGS(p);
  }

  // A trigger makes every update of 在院病历 fail. Renaming the patient must update that table, so the
  // whole save fails.
  void failingStepRollsEverythingBack() {
    TestProgram p;
    wb::Database& db = p.mainDb();
    const qint64 id = addPatient(db, "在院", "张三", "100");
    db.exec("INSERT INTO 体温单 (检索) VALUES ('张三100')");
    db.exec("INSERT INTO 在院病历 (编号, 检索, 病历, 标题) VALUES (1, '张三100', 'x', '100x')");
    QVERIFY(db.exec(
        "CREATE TRIGGER 拒绝 BEFORE UPDATE ON 在院病历 BEGIN SELECT RAISE(ABORT, 'refused'); END"));
    PatientInfoValues v;
    v.name = "李四";
    v.inpatientNo = "100";
    QCOMPARE(SavePatientInfoValues(db, "在院", id, "张三", "100", v, "内科"),
             PatientInfoSaveResult::Failed);
    // The patient row, the temperature sheet and the log are all as before, so every step was
    // rolled back.
    QCOMPARE(db.scalar("SELECT 姓名 FROM 在院病人").toString(), QString("张三"));
    QCOMPARE(db.scalar("SELECT 检索 FROM 体温单").toString(), QString("张三100"));
    QCOMPARE(db.scalar("SELECT count(*) FROM 操作日志").toInt(), 0);
    // A patient that is no longer in the table is not "saved" either.
    db.exec("DROP TRIGGER 拒绝");
    // A new number, so that no duplicate check is what stops the next save.
    v.inpatientNo = "999";
    // An id no row holds gives NotFound and writes no log row.
    QCOMPARE(SavePatientInfoValues(db, "在院", id + 100, "张三", "100", v, "内科"),
             PatientInfoSaveResult::NotFound);
    QCOMPARE(db.scalar("SELECT count(*) FROM 操作日志").toInt(), 0);
  }
};

// Builds the test's main function. The moc include is needed because the Q_OBJECT class is
// declared in this .cpp file.
QTEST_MAIN(TstRegistry)
#include "tst_registry.moc"
