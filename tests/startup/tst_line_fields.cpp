// The single-line fields of every window that stores one: what they refuse
// and what they take, and how a text an older file holds is shown beside
// other text.
#include <QComboBox>
#include <QFontMetrics>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextLayout>
#include <QToolButton>
#include <QTreeWidget>

#include "admin/system_settings_window.h"
#include "admin/user_rights_window.h"
#include "platform/document/document_editor.h"
#include "platform/text/text.h"
#include "platform/ui/grid_unit.h"
#include "records/record_add.h"
#include "records/record_view.h"
#include "startup/app_state.h"
#include "startup/hooks.h"
#include "startup/main_window.h"
#include "startup/patient_registration_window.h"
#include "startup/patient_registry.h"
#include "tests/support/test_program.h"

using wbtest::TestProgram;

namespace {

// A unit of a window that takes one line, as a field's check names it.
struct LineUnit {
  const char* road;   // 登记, 修改, 用户窗口, 用户权限, 科室, 医院
  const char* field;  // as the refusal names it
  const char* unit;   // the unit's name (a grid's: its column)
  int most;           // GBK bytes it takes
};

// Every single-line field a user types into. Age and bed are numbers with
// checks of their own; the dates are picked, not typed.
const LineUnit kUnits[] = {
    {"登记", "姓名", "编辑框1", 40},        {"登记", "住院号", "编辑框3", 40},
    {"登记", "性别", "组合框2", 20},        {"登记", "病室", "编辑框6", 20},
    {"登记", "家庭住址", "编辑框4", 200},   {"登记", "诊断", "组合框1", 200},
    {"登记", "主诉", "组合框5", 200},       {"登记", "主管医生", "组合框3", 40},
    {"登记", "医疗证号", "编辑框7", 40},    {"登记", "联系电话", "编辑框13", 40},
    {"登记", "职业", "组合框6", 20},        {"登记", "联系人", "编辑框14", 40},
    {"登记", "身份证号", "编辑框15", 40},   {"登记", "患者关系", "组合框7", 20},
    {"登记", "体温", "编辑框8", 20},        {"登记", "脉搏", "编辑框9", 20},
    {"登记", "呼吸", "编辑框10", 20},       {"登记", "血压", "编辑框11", 20},
    {"登记", "血压", "编辑框12", 20},       {"修改", "姓名", "姓名框", 40},
    {"修改", "住院号", "住院号框", 40},     {"修改", "性别", "性别组合框", 20},
    {"修改", "病室", "病室框", 20},         {"修改", "家庭住址", "家庭住址框", 200},
    {"修改", "诊断", "诊断组合框", 200},    {"修改", "主诉", "主诉组合框", 200},
    {"修改", "医疗证号", "医疗证号框", 40}, {"修改", "联系电话", "联系电话框", 40},
    {"修改", "职业", "职业框", 20},         {"修改", "联系人", "联系人框", 40},
    {"修改", "身份证号", "身份证号框", 40}, {"修改", "患者关系", "患者关系框", 20},
    {"修改", "体温", "体温框", 20},         {"修改", "脉搏", "脉搏框", 20},
    {"修改", "呼吸", "呼吸框", 20},         {"修改", "血压", "血压框", 20},
    {"用户窗口", "用户名", "编辑框3", 40},  {"用户权限", "第 1 行的姓名", "1", 40},
    {"科室", "第 1 行的科室名称", "1", 40}, {"医院", "医院名称", "1", 60},
};

qint64 addPatient(wb::Database& db, const QString& name, const QString& no, const QString& bed,
                  const QString& ward = "3") {
  qint64 id = 0;
  db.transaction([&] {
    id = db.nextNumber("病人");
    return db.exec(
        "INSERT INTO 在院病人 (编号,姓名,姓名检索,住院号,主管医生,诊断,科室,性别,年龄,床号,病室,"
        "入院日期) VALUES (?,?,?,?,'王医生','肺炎','内科','男','30岁',?,?,'2013年5月6日8时30分')",
        {id, name, wb::MakePinyinInitials(name), no, bed, ward});
  });
  return id;
}

QWidget* mainUnit(const char* name) { return mainWindow()->unit(QString::fromUtf8(name)); }

// The text a line edit or an editable combo box holds.
QString textOf(QWidget* w) {
  if (auto* e = qobject_cast<QLineEdit*>(w)) return e->text();
  return qobject_cast<QComboBox*>(w)->currentText();
}
void type(QWidget* w, const QString& text) {
  if (auto* e = qobject_cast<QLineEdit*>(w)) e->setText(text);
  else qobject_cast<QComboBox*>(w)->setEditText(text);
}

// Whether `part`, as it stands in `line`, is drawn from left to right and to
// the right of everything before it, the line laid out as `layout` has it.
bool followsInOrder(const QTextLine& layout, const QString& line, const QString& part) {
  const qsizetype at = line.indexOf(part);
  if (at < 0) return false;
  qreal before = 0;
  for (qsizetype i = 0; i < at; ++i)
    before = qMax(before, qMax(layout.cursorToX(int(i)), layout.cursorToX(int(i + 1))));
  for (qsizetype i = at; i < at + part.size(); ++i)
    if (layout.cursorToX(int(i)) < before - 0.5 ||
        layout.cursorToX(int(i + 1)) <= layout.cursorToX(int(i)))
      return false;
  return true;
}
bool followsInOrder(const QString& line, const QFont& font, const QString& part) {
  QTextLayout layout(line, font);
  layout.beginLayout();
  QTextLine l = layout.createLine();
  layout.endLayout();
  return followsInOrder(l, line, part);
}

}  // namespace

class TstLineFields : public QObject {
  Q_OBJECT
  std::unique_ptr<TestProgram> p;

  // 王医生 (a manager) of 内科, with one patient 张三 in bed 12, number 100.
  void openWard(bool mainWindowToo) {
    p = std::make_unique<TestProgram>();
    p->addDepartment("内科", "√");
    p->addUser("王医生", "pw", "内科", {true});
    addPatient(p->mainDb(), "张三", "100", "12");
    AppState& s = app();
    s.currentUserName = "王医生";
    s.currentDepartment = "内科";
    s.hospitalName = "第一医院";
    s.rightSystemAdmin = true;
    if (!mainWindowToo) return;
    hooks() = Hooks();
    InstallHooks();
    OpenMainWindow(nullptr);
  }

  // Every row the windows could write.
  QStringList stored() {
    QStringList out;
    for (const char* sql :
         {"select * from 在院病人 order by 编号", "select * from 用户 order by 编号",
          "select * from 科室 order by 编号", "select * from 备份", "select * from 操作日志"}) {
      wb::Query q = p->mainDb().query(QString::fromUtf8(sql));
      while (q.next()) {
        QStringList cells;
        for (int i = 1; i <= q.columnCount(); ++i) cells << q.text(i);
        out << cells.join('|');
      }
    }
    return out;
  }

  SystemSettingsWindow* settingsItem(int item) {
    callHook(hooks().onMaintenanceMenuSettingsSelected);
    SystemSettingsWindow* w = loadedSystemSettingsWindow();
    w->itemTree()->setCurrentItem(w->itemTree()->topLevelItem(item));
    return w;
  }
  void saveSettings() {
    mainWindow()->unitAs<QToolButton>(QStringLiteral("保存项目按钮"))->click();
  }

  // Types `typed` into `u` of its window and saves or registers: what the
  // field now holds (the window is still there to ask).
  QString typeAndStore(const LineUnit& u, const QString& typed) {
    const QString road = QString::fromUtf8(u.road);
    const QString unit = QString::fromUtf8(u.unit);
    p->dialogs().confirmOk();
    if (road == "登记") {
      PatientRegistrationWindow w;
      w.edit("编辑框1")->setText("新病人");
      w.edit("编辑框2")->setText("5");
      w.edit("编辑框3")->setText("999");
      QWidget* box = w.findChild<QWidget*>(unit);
      type(box, typed);
      w.registerButton()->click();
      return textOf(box);
    }
    if (road == "修改") {
      mainWindow()->patientTree()->setCurrentItem(mainWindow()->patientTree()->topLevelItem(0));
      QWidget* box = mainWindow()->unit(unit);
      type(box, typed);
      mainWindow()->unitAs<QPushButton>(QStringLiteral("修改按钮"))->click();
      return textOf(box);
    }
    if (road == "用户窗口") {
      UserRightsWindow w;
      w.nameBox()->setText(typed);
      w.levelBox()->setCurrentIndex(0);
      w.OnAddButtonClicked();
      return w.nameBox()->text();
    }
    SystemSettingsWindow* w = settingsItem(road == "医院" ? 0 : road == "科室" ? 1 : 2);
    w->grid()->SetGridCell(1, unit.toInt(), typed);
    saveSettings();
    return w->grid()->GetGridCell(1, unit.toInt());
  }

 private Q_SLOTS:
  void cleanup() {
    delete mainWindow();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    if (p) WB_VERIFY_DIALOGS(*p);
    p.reset();
  }

  // Every single-line field refuses a control character, a direction
  // override, an invisible format character, a line separator and a text
  // longer than a ward needs: the refusal names the field, what was typed
  // stays, nothing is stored.
  void whatMisleadsIsRefused_data() {
    QTest::addColumn<int>("unit");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("message");
    const struct {
      const char* kind;
      QChar c;
    } kinds[] = {{"ESC", QChar(0x1B)},
                 {"right-to-left override", QChar(0x202E)},
                 {"zero-width space", QChar(0x200B)},
                 {"line separator", QChar(0x2028)}};
    for (int i = 0; i < int(std::size(kUnits)); ++i) {
      const LineUnit& u = kUnits[i];
      const bool patient = QByteArray(u.road) == "登记" || QByteArray(u.road) == "修改";
      const QString field = QString::fromUtf8(u.field);
      const QString forbidden =
          patient
              ? "“" + field + "”中有控制字符或看不见的字符，不能保存。\n\n    请检查后重新输入！"
              : field + "含有控制字符或不可见字符，没有保存。";
      const QString tooLong =
          patient
              ? QString(
                    "“%1”最长 %2 个汉字或 %3 个字母、数字，不能保存。\n\n    请检查后重新输入！")
                    .arg(field)
                    .arg(u.most / 2)
                    .arg(u.most)
              : QString("%1最长 %2 个汉字或 %3 个字母、数字，没有保存。")
                    .arg(field)
                    .arg(u.most / 2)
                    .arg(u.most);
      for (const auto& k : kinds)
        QTest::addRow("%s %s %s %s", u.road, u.field, u.unit, k.kind)
            << i << QString("7") + k.c + "号" << forbidden;
      QTest::addRow("%s %s %s one byte too long", u.road, u.field, u.unit)
          << i << QString(u.most + 1, QChar(u'7')) << tooLong;
    }
  }
  void whatMisleadsIsRefused() {
    QFETCH(int, unit);
    QFETCH(QString, typed);
    QFETCH(QString, message);
    const LineUnit& u = kUnits[unit];
    openWard(QByteArray(u.road) != "登记" && QByteArray(u.road) != "用户窗口");
    const QStringList before = stored();
    QCOMPARE(typeAndStore(u, typed), typed);
    QCOMPARE(p->dialogs().lastText(), message);
    QCOMPARE(stored(), before);
  }

  // At its most, every field is stored as typed: the limits leave room for
  // what a ward writes.
  void aFieldAtItsMostIsStored_data() {
    QTest::addColumn<QString>("road");
    for (const char* road : {"登记", "修改", "用户窗口", "用户权限", "科室", "医院"})
      QTest::newRow(road) << road;
  }
  void aFieldAtItsMostIsStored() {
    QFETCH(QString, road);
    openWard(road != "登记" && road != "用户窗口");
    // Chinese characters to the byte, but for the in-patient number, kept in
    // its ASCII form.
    auto atMost = [](const LineUnit& u) {
      return QByteArray(u.field) == "住院号" ? QString(u.most, QChar(u'8'))
                                             : QString(u.most / 2, QChar(u'满'));
    };
    if (road == "登记" || road == "修改") {
      std::unique_ptr<PatientRegistrationWindow> sheet;
      if (road == "登记") {
        sheet = std::make_unique<PatientRegistrationWindow>();
        sheet->edit("编辑框2")->setText("5");
      } else {
        mainWindow()->patientTree()->setCurrentItem(mainWindow()->patientTree()->topLevelItem(0));
      }
      for (const LineUnit& u : kUnits) {
        if (road != u.road) continue;
        QWidget* box =
            sheet ? sheet->findChild<QWidget*>(QString::fromUtf8(u.unit)) : mainUnit(u.unit);
        type(box, atMost(u));
      }
      p->dialogs().confirmOk();
      if (sheet) sheet->registerButton()->click();
      else mainWindow()->unitAs<QPushButton>(QStringLiteral("修改按钮"))->click();
      QCOMPARE(p->dialogs().lastText(),
               sheet ? QString("病人登记成功") : QString("病人信息修改成功"));
      wb::Query q = p->mainDb().query("select * from 在院病人 order by 编号 desc");
      QVERIFY(q.next());
      const QString ten(10, QChar(u'满')), twenty(20, QChar(u'满')), hundred(100, QChar(u'满'));
      QCOMPARE(q.text("姓名"), twenty);
      QCOMPARE(q.text("住院号"), QString(40, QChar(u'8')));
      QCOMPARE(q.text("病室"), ten);
      QCOMPARE(q.text("住址"), hundred);
      QCOMPARE(q.text("诊断"), hundred);
      QCOMPARE(q.text("联系电话"), twenty);
      QCOMPARE(q.text("患者关系"), ten);
      // The sheet stores the vital signs with their units.
      QCOMPARE(q.text("体温"), sheet ? ten + "℃" : ten);
      QCOMPARE(q.text("血压"), sheet ? ten + "/" + ten + "mmHg" : ten);
      if (sheet) QCOMPARE(q.text("主管医生"), twenty);
      return;
    }
    const QString name(20, QChar(u'满'));
    if (road == "用户窗口") {
      p->dialogs().confirmOk();
      UserRightsWindow w;
      w.nameBox()->setText(name);
      w.levelBox()->setCurrentIndex(0);
      w.OnAddButtonClicked();
      QCOMPARE(p->dialogs().lastText(), QString("新添加用户成功。"));
      QCOMPARE(p->mainDb().scalar("select count(*) from 用户 where 用户=?", {name}).toInt(), 1);
      return;
    }
    if (road == "医院") {
      const QString hospital(30, QChar(u'满'));
      settingsItem(0)->grid()->SetGridCell(1, 1, hospital);
      p->dialogs().confirmOk();
      saveSettings();
      QCOMPARE(p->dialogs().lastText(), QString("医院名称保存成功！"));
      QCOMPARE(p->mainDb().scalar("select 医院名称 from 备份").toString(), hospital);
      return;
    }
    SystemSettingsWindow* w = settingsItem(road == "科室" ? 1 : 2);
    w->grid()->SetGridCell(1, 1, name);
    p->dialogs().confirmOk();
    saveSettings();
    QCOMPARE(p->dialogs().lastText(),
             road == "科室" ? QString("科室信息保存成功！") : QString("用户信息保存成功！"));
    QCOMPARE(p->mainDb()
                 .scalar(road == "科室" ? "select 科室 from 科室" : "select 用户 from 用户")
                 .toString(),
             name);
  }

  // A text an older file holds is shown as it stands, but nothing it holds
  // reorders what follows it: the bed and number in the record's page header,
  // the name in the list, the bed and number where a notice names the
  // patient. What is stored stays as it is.
  void storedTextReordersNothing_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("bed");
    QTest::addColumn<QString>("ward");
    QTest::addColumn<QString>("listedName");  // as the list draws it, in order
    QTest::newRow("override in the ward") << "张三"
                                          << "32" << QString("7\u202E病室") << "张三";
    QTest::newRow("override in the bed") << "张三" << QString("32\u202E") << "7"
                                         << "张三";
    QTest::newRow("override in the name") << QString("张\u202E三") << "32"
                                          << "7"
                                          << "张三";
    QTest::newRow("embedding left open in the name") << QString("张\u202B三abc") << "32"
                                                     << "7"
                                                     << "张三abc";
    // Letters of a right-to-left script are drawn right to left, but they
    // take no digit or bracket after them along.
    QTest::newRow("right-to-left letters in the name") << QString("\u05D3\u05D5\u05D3") << "32"
                                                       << "7" << QString();
  }
  void storedTextReordersNothing() {
    QFETCH(QString, name);
    QFETCH(QString, bed);
    QFETCH(QString, ward);
    QFETCH(QString, listedName);
    p = std::make_unique<TestProgram>();
    p->addDepartment("内科", "√");
    p->addUser("王医生", "pw", "内科", {true});
    wb::Database& db = p->mainDb();
    db.exec("DELETE FROM 在院病人");
    addPatient(db, name, "1009XZ", bed, ward);
    AppState& s = app();
    s.currentUserName = "王医生";
    s.currentDepartment = "内科";
    s.hospitalName = "第一医院";
    hooks() = Hooks();
    InstallHooks();
    OpenMainWindow(nullptr);
    const QStringList before = stored();
    QTreeWidget* list = mainWindow()->patientTree();
    list->setCurrentItem(list->topLevelItem(0));

    // The list: the name after the bed.
    const QString item = list->topLevelItem(0)->text(0);
    if (!listedName.isEmpty())
      QVERIFY2(followsInOrder(item, list->font(), listedName), qPrintable(item));

    // A notice: the bed and number after the name.
    const QString named = CurrentPatientIdentityText();
    QVERIFY2(followsInOrder(named, list->font(), "（32床，住院号1009XZ）"), qPrintable(named));

    // The page header of a new record, in the document's own layout.
    s.headerShowsName = s.headerShowsDepartment = s.headerShowsWard = s.headerShowsBed =
        s.headerShowsInpatientNo = true;
    OnAddMenuItemSelected(wbtest::addMenuPosition("病程记录"));
    QTextDocument* header = recordEditor()->document()->header();
    header->size();  // lays it out
    const QTextBlock line2 = header->begin().next();
    QCOMPARE(line2.layout()->lineCount(), 1);
    for (const char* part : {"科室：内科", "床号：32床", "住院号：1009XZ"})
      QVERIFY2(followsInOrder(line2.layout()->lineAt(0), line2.text(), QString::fromUtf8(part)),
               qPrintable(line2.text() + " / " + QString::fromUtf8(part)));

    // Nothing stored was rewritten for the showing (the new record's log entry aside).
    db.exec("DELETE FROM 操作日志");
    QCOMPARE(stored(), before);
  }
};

QTEST_MAIN(TstLineFields)
#include "tst_line_fields.moc"
