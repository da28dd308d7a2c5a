// Mouse clicks go the way a user's do, through the window system (a right
// press there also asks for the context menu).
#define QTEST_QPA_MOUSE_HANDLING
#include <QAction>
#include <QApplication>
#include <QFile>
#include <QKeyEvent>
#include <QTextEdit>
#include <QComboBox>
#include <QDateTimeEdit>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QTabBar>
#include <QSignalBlocker>
#include <QTest>
#include <QToolButton>
#include <QTreeWidget>

#include "platform/document/document_editor.h"
#include "platform/text/text.h"
#include "platform/ui/lines_apart_label.h"
#include "records/record_add.h"
#include "records/record_view.h"
#include "startup/app_state.h"
#include "startup/backup_restore.h"
#include "startup/database_access.h"
#include "startup/hooks.h"
#include "startup/main_window.h"
#include "startup/patient_list.h"
#include "startup/patient_move_commands.h"
#include "startup/patient_registration_window.h"
#include "startup/patient_selection.h"
#include "startup/operation_log.h"
#include "tests/support/other_program.h"
#include "tests/support/test_program.h"

using wbtest::TestProgram;

namespace {

qint64 addPatient(wb::Database& db, const QString& state, const QString& name, const QString& no,
                  const QString& doctor, const QString& bed = "1",
                  const QString& diagnosis = "肺炎") {
  qint64 id = 0;
  db.transaction([&] {
    id = db.nextNumber("病人");
    return db.exec(
        QString("INSERT INTO %1病人 "
                "(编号,姓名,姓名检索,住院号,主管医生,诊断,科室,性别,年龄,床号,入院日期,出生日期) "
                "VALUES (?,?,?,?,?,?,'内科','女','30岁',?,'2013年5月6日8时30分','1983年5月6日')")
            .arg(state),
        {id, name, wb::MakePinyinInitials(name), no, doctor, diagnosis, bed});
  });
  return id;
}

QStringList listTexts() {
  QStringList t;
  QTreeWidget* tree = mainWindow()->patientTree();
  for (int i = 0; i < tree->topLevelItemCount(); ++i) t << tree->topLevelItem(i)->text(0);
  return t;
}

// A user's choice of the i-th list item.
void choose(int i) {
  QTreeWidget* tree = mainWindow()->patientTree();
  tree->setCurrentItem(tree->topLevelItem(i));
}

template <class T>
T* unit(const char* name) {
  return mainWindow()->unitAs<T>(QString::fromUtf8(name));
}

// A new course record for the open patient, with text typed into it.
void writeUnsavedRecord(const QString& text) {
  OnAddMenuItemSelected(wbtest::addMenuPosition("病程记录"));
  wbtest::typeIntoRecord(text);
  QVERIFY(recordEditor()->IsDocumentModified());
}

// A user's right click on the list item `i`.
void rightClick(int i) {
  QTreeWidget* tree = mainWindow()->patientTree();
  const QRect r = tree->visualItemRect(tree->topLevelItem(i));
  QTest::mouseClick(tree->viewport(), Qt::RightButton, Qt::NoModifier, r.center());
}

qint64 itemId(QTreeWidgetItem* item) { return item ? item->data(0, Qt::UserRole).toLongLong() : 0; }

QAction* listMenuItem(const char* caption) {
  return mainWindow()->popupMenu("列表菜单")->findChild<QAction*>(QString::fromUtf8(caption));
}

}  // namespace

class TstPatientPane : public QObject {
  Q_OBJECT

  std::unique_ptr<TestProgram> p;

  // Logs in as 王医生 of 内科 with patients of both doctors in every state.
  void openAs(const QString& user = "王医生") {
    p = std::make_unique<TestProgram>();
    wb::Database& db = p->mainDb();
    addPatient(db, "在院", "张三", "100", "王医生", "12");
    addPatient(db, "在院", "李四", "101", "赵医生", "3");
    addPatient(db, "在院", "张小明", "102", "王医生", "123", "骨折");
    addPatient(db, "待结", "王五", "200", "王医生");
    addPatient(db, "出院", "钱六", "300", "王医生");
    app().currentUserName = user;
    app().currentDepartment = "内科";
    hooks() = Hooks();
    InstallHooks();
    OpenMainWindow(nullptr);
  }

  // Answers the registration window with a new patient 新病人 (bed 5, number
  // 999) and its "病人登记成功".
  void scriptAdmission() {
    p->dialogs().modal("PatientRegistrationWindow", [](QDialog* d) {
      auto* w = static_cast<PatientRegistrationWindow*>(d);
      w->edit("编辑框1")->setText("新病人");
      w->edit("编辑框2")->setText("5");
      w->edit("编辑框3")->setText("999");
      w->registerButton()->click();
    });
    p->dialogs().confirmOk();
  }

 private Q_SLOTS:
  void cleanup() {
    delete mainWindow();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    if (p) WB_VERIFY_DIALOGS(*p);
    p.reset();
  }

  void listsTabsAndCount() {
    openAs();
    // The main window opens on the user's own in-hospital patients.
    QCOMPARE(app().patientStatus, QString("在院"));
    QCOMPARE(listTexts(), QStringList({"12床 张三", "123床张小明"}));
    QCOMPARE(unit<QLabel>("透明标签2")->text(), QString("共有患者 2 人"));
    QCOMPARE(mainWindow()->patientTree()->currentItem(), nullptr);
    QVERIFY(unit<QWidget>("病历外形框")->isHidden());
    // Each tab opens on its patients in hospital, from any state on show.
    mainWindow()->pendingButton()->click();
    unit<QTabBar>("患者选择夹")->setCurrentIndex(1);
    QCOMPARE(listTexts(), QStringList({"12床 张三", "3床  李四", "123床张小明"}));
    QCOMPARE(unit<QLabel>("透明标签2")->text(), QString("共有患者 3 人"));
    QCOMPARE(app().patientStatus, QString("在院"));
    QVERIFY(mainWindow()->inHospitalButton()->isChecked() &&
            !mainWindow()->pendingButton()->isChecked() &&
            !mainWindow()->dischargedButton()->isChecked());
    mainWindow()->dischargedButton()->click();
    QCOMPARE(app().patientStatus, QString("出院"));
    QCOMPARE(listTexts(), QStringList({"1床  钱六"}));
    unit<QTabBar>("患者选择夹")->setCurrentIndex(0);
    QCOMPARE(listTexts(), QStringList({"12床 张三", "123床张小明"}));
    QVERIFY(mainWindow()->inHospitalButton()->isChecked());
  }

  void search() {
    openAs();
    unit<QToolButton>("查询按钮")->click();
    QVERIFY(!unit<QWidget>("查询外形框")->isHidden());
    QVERIFY(unit<QWidget>("透明标签2")->isHidden());
    QVERIFY(unit<QRadioButton>("单选框6")->isChecked());
    auto* box = unit<QLineEdit>("检索编辑框");
    box->setText("zx");
    unit<QToolButton>("按钮8")->click();
    QCOMPARE(listTexts(), QStringList({"123床张小明"}));
    QCOMPARE(box->text(), QString("查询到 1 人"));
    unit<QRadioButton>("单选框7")->setChecked(true);
    box->setText("肺'");
    unit<QToolButton>("按钮8")->click();
    QCOMPARE(box->text(), QString("查询到 0 人"));
    box->setText("肺");
    unit<QToolButton>("按钮8")->click();
    QCOMPARE(listTexts(), QStringList({"肺炎"}));  // the own tab: only 王医生's patients
    // With no state chosen the search only says so.
    for (QRadioButton* b : {mainWindow()->inHospitalButton(), mainWindow()->pendingButton(),
                            mainWindow()->dischargedButton()})
      b->setChecked(false);
    box->setText("z");
    unit<QToolButton>("按钮8")->click();
    QCOMPARE(box->text(), QString("请选择病人来源。"));
  }

  void choosingAPatient() {
    openAs();
    choose(0);
    const AppState& s = app();
    QCOMPARE(s.patientName, QString("张三"));
    QCOMPARE(s.patientInpatientNo, QString("100"));
    QCOMPARE(s.patientBed, QString("12"));
    QVERIFY(!unit<QWidget>("病历外形框")->isHidden());
    QVERIFY(!unit<QWidget>("一般信息框")->isHidden());
    QCOMPARE(unit<QLineEdit>("姓名框")->text(), QString("张三"));
    QCOMPARE(unit<QComboBox>("主管医生组合框")->currentText(), QString("王医生"));
    QCOMPARE(unit<QDateTimeEdit>("入院日期框")->dateTime(),
             QDateTime(QDate(2013, 5, 6), QTime(8, 30)));
    QVERIFY(unit<QLabel>("信息标签")
                ->text()
                .startsWith(
                    "【姓  名】张三\n【性  别】女\n【年  龄】30岁\n【住院号】100\n【床  号】12床"));
    QVERIFY(unit<QLabel>("信息标签")->text().contains("【入院日期】2013年5月6日\n"));
    QCOMPARE(unit<QTabBar>("病历选择夹")->tabText(0), QString("一般信息"));
    QVERIFY(unit<QWidget>("删除患者按钮")->isEnabled());
    QVERIFY(!listMenuItem("患者返院")->isVisible());
    QVERIFY(listMenuItem("患者待结")->isVisible());
  }

  // In the program's face, whose glyphs reach a pixel past its line height,
  // the lines of 信息标签 stand apart, and all of it can be read in its 154
  // pixels: ten lines fit; values that wrap past its foot scroll, and the
  // last line then shows whole.
  void infoLabelLinesStandApartAndAllCanBeRead() {
    openAs();
    QVERIFY(p->mainDb().exec("UPDATE 在院病人 SET 医疗证号='Ｊ123gjpqy' WHERE 姓名='张三'"));
    mainWindow()->setFont(QFont("宋体", 9));
    mainWindow()->show();
    QVERIFY(QTest::qWaitForWindowExposed(mainWindow()));
    auto* label = unit<wb::LinesApartLabel>("信息标签");
    QCOMPARE(label->height(), 154);
    // Every band of ink is one line (the face's glyphs are 13 rows high).
    const auto apart = [](const QList<QPair<int, int>>& bands) {
      for (const auto& [top, bottom] : bands)
        if (bottom - top + 1 > 13) return false;
      return true;
    };
    choose(0);
    QList<QPair<int, int>> bands = wbtest::inkBands(label);
    QCOMPARE(bands.size(), 10);
    QVERIFY(apart(bands));
    QVERIFY(label->scrollBar()->isHidden());

    QVERIFY(p->mainDb().exec(
        "UPDATE 在院病人 SET 住址='浙江省杭州市西湖区文三路一百二十八号华星科技大厦东楼十七层',"
        "诊断='社区获得性肺炎，二型糖尿病'"));
    choose(1);
    choose(0);
    QVERIFY(label->textHeight() > label->height());
    QScrollBar* bar = label->scrollBar();
    QVERIFY(bar->isVisible());
    const QRect text(0, 0, bar->x(), label->height());
    const QList<QPair<int, int>> top = wbtest::inkBands(label, text);
    QVERIFY(apart(top));
    QVERIFY(top.first().first <= 1);
    bar->setValue(bar->maximum());
    bands = wbtest::inkBands(label, text);
    QVERIFY(apart(bands));
    // The last line (【医疗证号】) whole at the foot.
    QVERIFY2(bands.last().second >= label->height() - 4 && bands.last().second < label->height() &&
                 bands.last().second - bands.last().first >= 10,
             qPrintable(QString("%1..%2").arg(bands.last().first).arg(bands.last().second)));
    // Another patient's text starts at its top.
    choose(1);
    QCOMPARE(wbtest::inkBands(label, text).first().first, top.first().first);
    QCOMPARE(bar->value(), 0);
  }

  void gatingForAnotherDoctorsPatient() {
    openAs();
    unit<QTabBar>("患者选择夹")->setCurrentIndex(1);
    mainWindow()->inHospitalButton()->click();
    choose(1);
    QCOMPARE(app().patientName, QString("李四"));
    QVERIFY(!unit<QWidget>("删除患者按钮")->isEnabled());
    // The delete routine itself refuses too.
    p->dialogs().confirmOk();
    DeletePatient();
    QCOMPARE(p->dialogs().texts().last(),
             QString("你无权限删除此病人！\n你不是此患者的主管医生，或者此患者已经出院。"));
    QCOMPARE(p->mainDb().scalar("SELECT count(*) FROM 在院病人").toInt(), 3);
  }

  void savingTheGeneralInformation() {
    openAs();
    choose(0);
    p->mainDb().exec(
        "INSERT INTO 在院病历 (编号, 检索, 病历, 病历次数, 标题) VALUES (99, '张三100', "
        "'病程记录', '张三100病程记录', '100病程记录')");
    unit<QLineEdit>("姓名框")->setText("张三丰");
    unit<QLineEdit>("床号框")->setText("7");
    p->dialogs().confirmOk();
    unit<QPushButton>("修改按钮")->click();
    QCOMPARE(p->dialogs().texts().last(), QString("病人信息修改成功"));
    QCOMPARE(listTexts().first(), QString("7床  张三丰"));
    QCOMPARE(app().patientName, QString("张三丰"));
    QCOMPARE(p->mainDb().scalar("SELECT 检索 || '|' || 病历次数 FROM 在院病历").toString(),
             QString("张三丰100|张三丰100病程记录"));
    QCOMPARE(unit<QTabBar>("病历选择夹")->count(), 2);
    // Another patient's number is refused.
    unit<QLineEdit>("住院号框")->setText("200");
    p->dialogs().confirmOk();
    unit<QPushButton>("修改按钮")->click();
    QCOMPARE(p->dialogs().texts().last(),
             QString("你输入的住院号与以往重复。\n\n    请检查后重新输入！"));
    QCOMPARE(app().patientInpatientNo, QString("100"));
  }

  void noCurrentPatientOpensNothing() {
    openAs();
    OpenSelectedPatient(1);
    QVERIFY(unit<QWidget>("病历外形框")->isHidden());
    QCOMPARE(app().patientName, QString());
    OpenSelectedPatient(0);  // any other cause does nothing
    QVERIFY(unit<QWidget>("病历外形框")->isHidden());
    // A right click beside the patients opens no menu whose entries would act on nobody.
    QWidget* viewport = mainWindow()->patientTree()->viewport();
    OnPatientTreeRightClicked(QPoint(4, viewport->height() - 4));
    QVERIFY(!mainWindow()->popupMenu("列表菜单")->isVisible());
    QCOMPARE(mainWindow()->patientTree()->currentItem(), nullptr);
  }

  void moves() {
    openAs();
    // A move needs the record view.
    p->dialogs().confirmOk();
    MovePatientToPending();
    QCOMPARE(p->dialogs().texts().last(), QString("操作错误，请选择在院病人！"));
    choose(0);
    p->dialogs().confirmOk();
    MovePatientToPending();
    QCOMPARE(p->dialogs().texts().last(), QString("患者张三（12床，住院号100）待结账成功"));
    QCOMPARE(listTexts(), QStringList({"123床张小明"}));
    QCOMPARE(p->mainDb().scalar("SELECT count(*) FROM 待结病人 WHERE 姓名='张三'").toInt(), 1);
    // Discharge: the dialog supplies the date; cancelling it moves nothing.
    choose(0);
    p->dialogs().modal("DischargeDialog", [](QDialog* d) { d->reject(); });
    DischargePatient();
    QCOMPARE(p->mainDb().scalar("SELECT count(*) FROM 出院病人").toInt(), 1);
    p->dialogs().modal("DischargeDialog", [](QDialog* d) {
      d->findChild<QDateTimeEdit*>("出院日期框")
          ->setDateTime(QDateTime(QDate(2013, 5, 20), QTime(9, 15)));
      d->findChild<QPushButton*>("确定按钮")->click();
    });
    p->dialogs().confirmOk();
    DischargePatient();
    QCOMPARE(p->dialogs().texts().last(), QString("患者张小明（123床，住院号102）病历出科成功"));
    QCOMPARE(p->mainDb().scalar("SELECT 出院日期 FROM 出院病人 WHERE 姓名='张小明'").toString(),
             QString("2013-05-20 09:15:00"));
    QCOMPARE(mainWindow()->patientTree()->topLevelItemCount(), 0);
    // From the discharged list back to the ward.
    mainWindow()->dischargedButton()->click();
    QCOMPARE(listTexts(), QStringList({"123床张小明", "1床  钱六"}));  // in 编号 order
    choose(0);
    QVERIFY(listMenuItem("患者返院")->isVisible());
    QVERIFY(!listMenuItem("患者出院")->isVisible());
    p->dialogs().confirmOk();
    ReturnPatientToWard();
    QCOMPARE(p->dialogs().texts().last(), QString("患者张小明（123床，住院号102）患者返院成功"));
    QCOMPARE(listTexts(), QStringList({"1床  钱六"}));
    QVERIFY(p->mainDb().scalar("SELECT 出院日期 FROM 在院病人 WHERE 姓名='张小明'").isNull());
  }

  void deletionOpensTheNextPatient() {
    openAs();
    p->mainDb().exec("INSERT INTO 体温单 (检索) VALUES ('张三100')");
    choose(0);
    p->dialogs().confirmCancel();
    DeletePatient();
    QCOMPARE(listTexts().size(), 2);
    // Enter alone deletes nobody.
    p->dialogs().pressEnter();
    DeletePatient();
    QCOMPARE(listTexts().size(), 2);
    QCOMPARE(p->mainDb().scalar("SELECT count(*) FROM 在院病人 WHERE 姓名='张三'").toInt(), 1);
    QCOMPARE(p->mainDb().scalar("SELECT count(*) FROM 操作日志").toInt(), 0);
    p->dialogs().confirmOk();
    p->dialogs().confirmOk();
    DeletePatient();
    QCOMPARE(p->dialogs().texts().last(), QString("患者张三（12床，住院号100）资料删除成功"));
    QCOMPARE(listTexts(), QStringList({"123床张小明"}));
    QCOMPARE(unit<QLabel>("透明标签2")->text(), QString("共有患者 1 人"));
    QCOMPARE(app().patientName, QString("张小明"));
    QCOMPARE(p->mainDb().scalar("SELECT count(*) FROM 体温单").toInt(), 1);
    QCOMPARE(p->mainDb().scalar("SELECT CZSX FROM 操作日志").toString(), QString("删除患者"));
    // The last one: the list is refreshed and nothing is open.
    p->dialogs().confirmOk();
    p->dialogs().confirmOk();
    DeletePatient();
    QCOMPARE(mainWindow()->patientTree()->topLevelItemCount(), 0);
    QVERIFY(unit<QWidget>("病历外形框")->isHidden());
  }

  void transferOpensTheNextPatient() {
    openAs();
    p->addDepartment("内科");
    p->addDepartment("外科");
    p->addUser("赵医生", "1", "外科");
    choose(1);
    p->dialogs().modal("PatientTransferDialog", [](QDialog* d) {
      d->findChild<QComboBox*>("组合框1")->setCurrentIndex(0);
      d->findChild<QComboBox*>("组合框2")->setCurrentIndex(0);
      d->findChild<QPushButton*>("超级按钮22")->click();
    });
    p->dialogs().confirmOk();
    listMenuItem("患者转科")->trigger();
    QCOMPARE(p->dialogs().texts().last(), QString("患者张小明（123床，住院号102）病人转科成功"));
    QCOMPARE(listTexts(), QStringList({"12床 张三"}));
    QCOMPARE(app().patientName, QString("张三"));
  }

  void admissionOpensTheNewPatient() {
    openAs();
    scriptAdmission();
    unit<QToolButton>("登记按钮")->click();
    QCOMPARE(listTexts().last(), QString("床   新病人"));
    QCOMPARE(app().patientName, QString("新病人"));
    QVERIFY(!unit<QWidget>("病历外形框")->isHidden());
  }

  void restoreShowsTheRestoredPatients() {
    openAs();
    choose(0);
    const QString saved = p->folder() + "/saved.mdb";
    p->dialogs().chooseFile("save", saved);
    p->dialogs().confirmOk();
    OnHelpMenuDataBackupSelected();
    p->mainDb().exec("DELETE FROM 在院病人");
    mainWindow()->inHospitalButton()->click();
    QCOMPARE(listTexts().size(), 0);
    QCOMPARE(app().patientName, QString("张三"));  // a list leaves the patient loaded
    p->dialogs().chooseFile("open", saved);
    p->dialogs().message(QMessageBox::Ok);
    p->dialogs().confirmOk();
    OnHelpMenuDataRestoreSelected();
    QCOMPARE(listTexts().size(), 2);
    QVERIFY(unit<QWidget>("病历外形框")->isHidden());
    // Nothing of the replaced file's patient stays on show.
    QCOMPARE(unit<QLabel>("信息标签")->text(), QString());
    QCOMPARE(unit<QLabel>("医生标签")->text(), QString());
    QCOMPARE(app().patientName, QString());
  }

  // The save question of a list comes before the list's database is opened:
  // the save behind it must not leave the list reading a closed connection.
  void listAfterTheSaveQuestion_data() {
    QTest::addColumn<bool>("admission");
    QTest::newRow("state button") << false;
    QTest::newRow("admission") << true;
  }
  void listAfterTheSaveQuestion() {
    QFETCH(bool, admission);
    openAs();
    choose(0);
    writeUnsavedRecord("今日查房");
    if (admission) {
      scriptAdmission();
    }
    p->dialogs().confirmOk();  // the save question
    p->dialogs().confirmOk();  // saved
    if (admission) unit<QToolButton>("登记按钮")->click();
    else mainWindow()->pendingButton()->click();
    const QStringList texts = p->dialogs().texts();
    QVERIFY(texts.at(texts.size() - 2).endsWith("》已修改，是否保存？"));
    QVERIFY(texts.last().endsWith("》保存成功！"));
    if (admission) {
      QCOMPARE(listTexts(), QStringList({"12床 张三", "123床张小明", "床   新病人"}));
      QCOMPARE(unit<QLabel>("透明标签2")->text(), QString("共有患者 3 人"));
      QCOMPARE(app().patientName, QString("新病人"));
      QVERIFY(unit<QLabel>("信息标签")->text().startsWith("【姓  名】新病人"));
      QVERIFY(!unit<QWidget>("病历外形框")->isHidden());
    } else {
      QCOMPARE(listTexts(), QStringList({"1床  王五"}));
      QCOMPARE(unit<QLabel>("透明标签2")->text(), QString("共有患者 1 人"));
      QCOMPARE(app().patientStatus, QString("待结"));
    }
  }

  // Every action that cannot open dzbl.mdb says so in the one plain text,
  // changes nothing, and keeps what was typed on screen.
  void missingDatabase_data() {
    QTest::addColumn<QString>("action");
    for (const char* action : {"修改", "登记", "存", "待结", "删除", "列表", "查询", "选择"})
      QTest::newRow(action) << QString::fromUtf8(action);
  }
  void missingDatabase() {
    QFETCH(QString, action);
    openAs();
    choose(0);
    if (action == "存") writeUnsavedRecord("未存的字");
    unit<QLineEdit>("姓名框")->setText("张三丰");
    QVERIFY(QFile::rename(p->mainPath(), p->mainPath() + ".away"));
    const QString notOpen = "数据库无法打开，没有做任何更改。\n请确认服务器连接真确或服务器开启。";
    if (action == "登记") {
      // No sheet opens on a database that is not there (the script has none)…
      p->dialogs().confirmOk();
      unit<QToolButton>("登记按钮")->click();
      QCOMPARE(p->dialogs().lastText(), notOpen);
      // …and one whose database goes away keeps what was typed.
      QVERIFY(QFile::rename(p->mainPath() + ".away", p->mainPath()));
      p->dialogs().modal("PatientRegistrationWindow", [&](QDialog* d) {
        auto* w = static_cast<PatientRegistrationWindow*>(d);
        w->edit("编辑框1")->setText("新病人");
        w->edit("编辑框2")->setText("5");
        w->edit("编辑框3")->setText("999");
        QVERIFY(QFile::rename(p->mainPath(), p->mainPath() + ".away"));
        p->dialogs().confirmOk();
        w->registerButton()->click();
        QCOMPARE(p->dialogs().lastText(), notOpen);
        QCOMPARE(w->result(), 0);
        QCOMPARE(w->edit("编辑框1")->text(), QString("新病人"));
        d->reject();
      });
      unit<QToolButton>("登记按钮")->click();
    } else {
      p->dialogs().confirmOk();
      // A road that leaves the patient asks first about the typed information:
      // saved, it fails too, and the user stays with it.
      const bool leaves = QStringList({"待结", "列表", "查询", "选择"}).contains(action);
      if (leaves) {
        p->dialogs().confirmOk();
        p->dialogs().confirmCancel();
      }
      if (action == "修改") {
        unit<QPushButton>("修改按钮")->click();
      } else if (action == "存") {
        SaveCurrentRecord();
        QVERIFY(recordEditor()->IsDocumentModified());
        QVERIFY(recordEditor()->GetSheetText().contains("未存的字"));
      } else if (action == "待结") {
        MovePatientToPending();
      } else if (action == "删除") {
        p->dialogs().confirmOk();  // the question comes first
        DeletePatient();
      } else if (action == "列表") {
        mainWindow()->pendingButton()->click();
        QVERIFY(mainWindow()->inHospitalButton()->isChecked());
        QVERIFY(!mainWindow()->pendingButton()->isChecked());
        QCOMPARE(app().patientStatus, QString("在院"));
      } else if (action == "查询") {
        unit<QToolButton>("查询按钮")->click();
        unit<QLineEdit>("检索编辑框")->setText("zx");
        unit<QToolButton>("按钮8")->click();
        QCOMPARE(unit<QLineEdit>("检索编辑框")->text(), QString("zx"));
      } else if (action == "选择") {
        choose(1);
        QCOMPARE(mainWindow()->patientTree()->currentItem(),
                 mainWindow()->patientTree()->topLevelItem(0));
      }
      const QStringList texts = p->dialogs().texts();
      if (leaves) {
        QVERIFY(texts.first().endsWith("一般信息已修改，是否保存？"));
        QVERIFY(texts.last().startsWith("一般信息没有保存。"));
      }
      QCOMPARE(texts.at(texts.size() - (leaves ? 2 : 1)), notOpen);
    }
    // The list, the patient on show and what was typed are all still there.
    QCOMPARE(listTexts(), QStringList({"12床 张三", "123床张小明"}));
    QCOMPARE(app().patientName, QString("张三"));
    QVERIFY(!unit<QWidget>("病历外形框")->isHidden());
    QCOMPARE(unit<QLineEdit>("姓名框")->text(), QString("张三丰"));
    QVERIFY(QFile::rename(p->mainPath() + ".away", p->mainPath()));
    QCOMPARE(p->mainDb()
                 .scalar("SELECT group_concat(姓名) FROM (SELECT 姓名 FROM 在院病人 ORDER BY 编号)")
                 .toString(),
             QString("张三,李四,张小明"));
    QCOMPARE(p->mainDb().scalar("SELECT count(*) FROM 在院病历").toInt(), action == "存" ? 1 : 0);
  }

  // Each patient's tabs name that patient's records, also where two patients
  // have records of the same kinds (their tabs are kept, with the new rows),
  // and the list starts on 一般信息 again.
  void recordTabsFollowThePatient() {
    openAs();
    p->mainDb().exec(
        "INSERT INTO 在院病历 (编号, 检索, 病历, 标题, 顺序) VALUES "
        "(50, '张三100', '病程记录', '100病程记录', '1'), "
        "(51, '张三100', '出院记录', '100出院记录', '2'), "
        "(60, '张小明102', '病程记录', '102病程记录', '1'), "
        "(61, '张小明102', '手术记录', '102手术记录', '2'), "
        "(62, '张小明102', '会诊记录', '102会诊记录', '3')");
    auto* tabs = unit<QTabBar>("病历选择夹");
    const auto listed = [&] {
      QStringList t;
      for (int i = 1; i < tabs->count(); ++i)
        t << tabs->tabText(i) + QString::number(tabs->tabData(i).toLongLong());
      return t;
    };
    choose(0);
    QCOMPARE(listed(), QStringList({"病程记录50", "出院记录51"}));
    tabs->setCurrentIndex(1);
    QCOMPARE(ShownRecordId(), 50);
    choose(1);
    QCOMPARE(tabs->currentIndex(), 0);
    QCOMPARE(listed(), QStringList({"病程记录60", "手术记录61", "会诊记录62"}));
    tabs->setCurrentIndex(1);
    QCOMPARE(ShownRecordId(), 60);
    choose(0);
    QCOMPARE(tabs->currentIndex(), 0);
    QCOMPARE(listed(), QStringList({"病程记录50", "出院记录51"}));
    tabs->setCurrentIndex(2);
    QCOMPARE(ShownRecordId(), 51);
  }

  // The record tabs are listed afresh or not at all: tabs that cannot be
  // read never leave those of the patient before in place.
  void recordTabsNeverStale() {
    openAs();
    p->mainDb().exec(
        "INSERT INTO 在院病历 (编号, 检索, 病历, 标题) VALUES (50, '张三100', '病程记录', "
        "'100病程记录')");
    choose(0);
    QCOMPARE(unit<QTabBar>("病历选择夹")->count(), 2);
    QVERIFY(QFile::rename(p->mainPath(), p->mainPath() + ".away"));
    p->dialogs().confirmOk();
    ListRecordTabs();
    QCOMPARE(p->dialogs().lastText(),
             QString("数据库无法打开，没有做任何更改。\n请确认服务器连接真确或服务器开启。"));
    QCOMPARE(unit<QTabBar>("病历选择夹")->count(), 1);
    QVERIFY(QFile::rename(p->mainPath() + ".away", p->mainPath()));
  }

  // A database busy for longer than the wait: the write says it failed,
  // blames nothing typed, keeps it on screen, and goes through on a retry.
  void busyDatabase_data() {
    QTest::addColumn<QString>("action");
    QTest::addColumn<QString>("failed");
    QTest::addColumn<QString>("done");
    QTest::newRow("修改") << "修改"
                          << "病人信息修改失败\n数据库无法写入，没有做任何更改。\n请稍后再试。"
                          << "病人信息修改成功";
    QTest::newRow("存") << "存"
                        << "》保存失败！"
                        << "》保存成功！";
    QTest::newRow("待结") << "待结"
                          << "患者张三（12床，住院号100）待结账失败！"
                          << "患者张三（12床，住院号100）待结账成功";
  }
  void busyDatabase() {
    QFETCH(QString, action);
    QFETCH(QString, failed);
    QFETCH(QString, done);
    openAs();
    choose(0);
    if (action == "存") writeUnsavedRecord("查房");
    // (A move asks first about typed information: that road is missingDatabase's.)
    if (action != "待结") unit<QLineEdit>("姓名框")->setText("张三丰");
    auto run = [&] {
      p->dialogs().confirmOk();
      if (action == "修改") unit<QPushButton>("修改按钮")->click();
      else if (action == "存") SaveCurrentRecord();
      else MovePatientToPending();
    };
    wb::Database other;
    QVERIFY(other.open(p->mainPath()));
    QVERIFY(other.exec("BEGIN IMMEDIATE"));
    run();
    QVERIFY2(p->dialogs().lastText().endsWith(failed), qPrintable(p->dialogs().lastText()));
    QCOMPARE(unit<QLineEdit>("姓名框")->text(), QString(action == "待结" ? "张三" : "张三丰"));
    if (action == "存") QVERIFY(recordEditor()->GetSheetText().contains("查房"));
    QCOMPARE(p->mainDb().scalar("SELECT count(*) FROM 在院病人 WHERE 姓名='张三'").toInt(), 1);
    QVERIFY(other.exec("ROLLBACK"));
    run();
    QVERIFY2(p->dialogs().lastText().endsWith(done), qPrintable(p->dialogs().lastText()));
  }

  // A refused write where files of the database cannot be written names them
  // (the file, its log and index beside it, their folder) instead of asking
  // the user to try again later; what was typed stays.
  void unwritableFilesAreNamed_data() {
    QTest::addColumn<QStringList>("locked");  // endings of dzbl.mdb's path; "/" its folder
    QTest::addColumn<QString>("action");
    QTest::addColumn<QString>("failed");
    const QString edit = "病人信息修改失败";
    QTest::newRow("log and index left read-only") << QStringList{"-wal", "-shm"} << "修改" << edit;
    QTest::newRow("database file") << QStringList{""} << "修改" << edit;
    QTest::newRow("folder") << QStringList{"/"} << "修改" << edit;
    QTest::newRow("record save, database file") << QStringList{""} << "存"
                                                << "》保存失败！";
  }
  void unwritableFilesAreNamed() {
    QFETCH(QStringList, locked);
    QFETCH(QString, action);
    QFETCH(QString, failed);
    openAs();
    choose(0);
    if (action == "存") writeUnsavedRecord("查房");
    else unit<QLineEdit>("姓名框")->setText("张三丰");
    // A user whom the system lets write anyway is refused here by the file.
    for (const char* table : {"在院病人", "在院病历"})
      QVERIFY(p->mainDb().exec(QString("CREATE TRIGGER 拒绝%1 BEFORE UPDATE ON %1 BEGIN SELECT "
                                       "RAISE(ABORT, 'x'); END")
                                   .arg(table)));
    QStringList names;
    for (const QString& ending : locked) {
      const QString name = ending == "/" ? QFileInfo(p->mainPath()).absolutePath()
                                         : QFileInfo(p->mainPath()).absoluteFilePath() + ending;
      QVERIFY2(QFileInfo::exists(name), qPrintable(name));
      QVERIFY(QFile::setPermissions(name, QFile::ReadOwner | QFile::ExeOwner));
      names << QDir::toNativeSeparators(name);
    }
    p->dialogs().confirmOk();
    if (action == "存") SaveCurrentRecord();
    else unit<QPushButton>("修改按钮")->click();
    const QString said = p->dialogs().lastText();
    for (const QString& name : names) QCOMPARE(said.count(name + "\n"), 1);
    QVERIFY2(!said.contains("请稍后再试"), qPrintable(said));
    QVERIFY2(said.contains(failed + "\n"), qPrintable(said));
    if (action == "存") QVERIFY(recordEditor()->GetSheetText().contains("查房"));
    else QCOMPARE(unit<QLineEdit>("姓名框")->text(), QString("张三丰"));
    for (const QString& name : names)
      QVERIFY(QFile::setPermissions(name, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
  }

  // A write refused by a damaged page of the file (one no window had read)
  // names the file and says that it is damaged, instead of asking the user to
  // try again later; what was typed stays.
  void damagedFileIsNamedOnWrite() {
    openAs();
    choose(0);
    unit<QLineEdit>("姓名框")->setText("张三丰");
    wb::Database& db = p->mainDb();
    QVERIFY(db.exec("PRAGMA wal_checkpoint(TRUNCATE)"));
    const qint64 pageSize = db.scalar("PRAGMA page_size").toLongLong();
    const qint64 page =
        db.scalar("SELECT rootpage FROM sqlite_master WHERE name='操作日志'").toLongLong();
    {
      QFile f(p->mainPath());
      QVERIFY(f.open(QIODevice::ReadWrite));
      QVERIFY(f.seek((page - 1) * pageSize));
      f.write(QByteArray(int(pageSize), '\xA5'));
    }
    p->dialogs().confirmOk();
    unit<QPushButton>("修改按钮")->click();
    const QString said = p->dialogs().lastText();
    QVERIFY2(
        said.startsWith("病人信息修改失败\n数据库无法写入，没有做任何更改。\n数据库文件已损坏：\n" +
                        QDir::toNativeSeparators(QFileInfo(p->mainPath()).absoluteFilePath())),
        qPrintable(said));
    QCOMPARE(unit<QLineEdit>("姓名框")->text(), QString("张三丰"));
  }

  // A refused admission keeps the sheet open with everything typed; the
  // retry registers the patient.
  void failedAdmissionKeepsTheSheet() {
    openAs();
    QVERIFY(p->mainDb().exec(
        "CREATE TRIGGER 拒绝 BEFORE INSERT ON 在院病人 BEGIN SELECT RAISE(ABORT, 'x'); END"));
    p->dialogs().modal("PatientRegistrationWindow", [&](QDialog* d) {
      auto* w = static_cast<PatientRegistrationWindow*>(d);
      w->edit("编辑框1")->setText("新病人");
      w->edit("编辑框2")->setText("5");
      w->edit("编辑框3")->setText("999");
      w->edit("编辑框5")->setText("8");
      p->dialogs().confirmOk();
      w->registerButton()->click();
      QCOMPARE(p->dialogs().lastText(),
               QString("病人登记失败!\n数据库无法写入，没有做任何更改。\n请稍后再试。"));
      QCOMPARE(w->result(), 0);
      QCOMPARE(w->edit("编辑框5")->text(), QString("8"));
      QVERIFY(p->mainDb().exec("DROP TRIGGER 拒绝"));
      p->dialogs().confirmOk();
      w->registerButton()->click();
    });
    unit<QToolButton>("登记按钮")->click();
    QCOMPARE(p->dialogs().lastText(), QString("病人登记成功"));
    QCOMPARE(listTexts().last(), QString("8床  新病人"));
  }

  // 修改 without touching a date keeps the stored text of each date, even
  // one the program cannot read; a date the user changes is written.
  void unreadableDatesKeptThroughAnEdit() {
    openAs();
    p->mainDb().exec(
        "UPDATE 在院病人 SET 入院日期='2013.7.25 8:07', 日期部分='2013-07-25 08:07:00', "
        "月部分='7月', 出生日期='不详' WHERE 姓名='张三'");
    const QString dates =
        "SELECT 入院日期||'|'||日期部分||'|'||月部分||'|'||出生日期||'|'||床号 "
        "FROM 在院病人 WHERE 住院号='100'";
    choose(0);
    unit<QLineEdit>("床号框")->setText("8");
    p->dialogs().confirmOk();
    unit<QPushButton>("修改按钮")->click();
    QCOMPARE(p->dialogs().texts().last(), QString("病人信息修改成功"));
    QCOMPARE(p->mainDb().scalar(dates).toString(),
             QString("2013.7.25 8:07|2013-07-25 08:07:00|7月|不详|8"));
    unit<QDateTimeEdit>("出生日期框")->setDate(QDate(1980, 2, 3));
    p->dialogs().confirmOk();
    unit<QPushButton>("修改按钮")->click();
    QCOMPARE(p->mainDb().scalar(dates).toString(),
             QString("2013.7.25 8:07|2013-07-25 08:07:00|7月|1980年2月3日|8"));
  }

  // The form shows the admission to the minute: a day the user changes is
  // stored with the time shown, not with seconds the form never showed.
  void changedAdmissionKeepsTheTimeShown() {
    openAs();
    p->mainDb().exec(
        "UPDATE 在院病人 SET 入院日期='2013年7月25日8时7分54秒', 日期部分='2013-07-25 08:07:54' "
        "WHERE 姓名='张三'");
    choose(0);
    unit<QDateTimeEdit>("入院日期框")->setDate(QDate(2013, 7, 26));
    p->dialogs().confirmOk();
    unit<QPushButton>("修改按钮")->click();
    QCOMPARE(p->dialogs().texts().last(), QString("病人信息修改成功"));
    QCOMPARE(p->mainDb()
                 .scalar("SELECT 入院日期||'|'||日期部分 FROM 在院病人 WHERE 住院号='100'")
                 .toString(),
             QString("2013年7月26日8时7分|2013-07-26 08:07:00"));
  }

  // A field pasted longer than its edit box's limit is cut there without
  // splitting a character: an emoji at the limit is left out whole. Far
  // longer than any diagnosis, it is refused by name and stays in the box.
  void overLongFieldKeepsWholeCharacters() {
    openAs();
    choose(0);
    auto* diagnosis = unit<QComboBox>("诊断组合框");
    QLineEdit* box = diagnosis->lineEdit();
    const QString kept(box->maxLength() - 1, u'肺');
    box->selectAll();
    box->insert(kept + QString::fromUtf8("😀") + "炎");
    QCOMPARE(diagnosis->currentText(), kept);
    p->dialogs().confirmOk();
    unit<QPushButton>("修改按钮")->click();
    QVERIFY(p->dialogs().texts().last().startsWith("“诊断”最长"));
    QCOMPARE(diagnosis->currentText(), kept);
    QCOMPARE(p->mainDb().scalar("SELECT 诊断 FROM 在院病人 WHERE 住院号='100'").toString(),
             QString("肺炎"));
  }

  // Another computer stored the same patient's information since the form
  // showed it: a save writes only what this user changed; a field both changed
  // is written only after the user chose to replace what is stored now (Enter
  // alone does not), and what was typed stays on screen either way. The
  // question says who stored last, and each value 确定 would replace.
  void informationSavedOverAnotherComputersChange_data() {
    QTest::addColumn<QString>("theirs");  // what the other computer stored
    QTest::addColumn<QString>("field");   // the unit this user types into
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("answer");  // to the question: "" none asked, ok, cancel, enter
    QTest::addColumn<QString>("stored");  // 诊断|床号|主诉 afterwards
    QTest::newRow("another field") << "床号='88'"
                                   << "诊断组合框"
                                   << "支气管炎"
                                   << ""
                                   << "支气管炎|88|";
    QTest::newRow("the same field, stay") << "诊断='肺癌'"
                                          << "诊断组合框"
                                          << "肺结核"
                                          << "cancel"
                                          << "肺癌|12|";
    QTest::newRow("the same field, Enter") << "诊断='肺癌'"
                                           << "诊断组合框"
                                           << "肺结核"
                                           << "enter"
                                           << "肺癌|12|";
    QTest::newRow("the same field, replace") << "诊断='肺癌'"
                                             << "诊断组合框"
                                             << "肺结核"
                                             << "ok"
                                             << "肺结核|88|";
    QTest::newRow("the same value") << "诊断='肺结核'"
                                    << "诊断组合框"
                                    << "肺结核"
                                    << ""
                                    << "肺结核|12|";
    QTest::newRow("a field that was empty") << "主诉='咳嗽'"
                                            << "床号框"
                                            << "9"
                                            << ""
                                            << "肺炎|9|咳嗽";
  }
  void informationSavedOverAnotherComputersChange() {
    QFETCH(QString, theirs);
    QFETCH(QString, field);
    QFETCH(QString, typed);
    QFETCH(QString, answer);
    QFETCH(QString, stored);
    openAs();
    choose(0);
    // The other computer's save, with its log entry, as this program writes them.
    const qint64 id =
        p->mainDb().scalar("SELECT 编号 FROM 在院病人 WHERE 住院号='100'").toLongLong();
    const QString logged = QStringList{"log",
                                       "2026-12-13 10:00:00",
                                       "100",
                                       "张三",
                                       "修改信息",
                                       "李护士",
                                       "修改信息：张三",
                                       PatientSubject(id).key,
                                       ""}
                               .join('\t');
    wbtest::OtherProgram other(p->mainPath());
    QVERIFY(other.tell("open"));
    QVERIFY(other.tell("exec UPDATE 在院病人 SET " + theirs + " WHERE 住院号='100'"));
    QVERIFY(other.tell(logged));
    if (answer == "ok")
      QVERIFY(other.tell("exec UPDATE 在院病人 SET 床号='88' WHERE 住院号='100'"));
    if (auto* box = unit<QComboBox>(field.toUtf8().constData())) box->setEditText(typed);
    else unit<QLineEdit>(field.toUtf8().constData())->setText(typed);
    if (answer == "cancel") p->dialogs().confirmCancel();
    if (answer == "enter") p->dialogs().pressEnter();
    if (answer == "ok") p->dialogs().confirmOk();
    const bool stays = answer == "cancel" || answer == "enter";
    if (!stays) p->dialogs().confirmOk();  // 病人信息修改成功
    unit<QPushButton>("修改按钮")->click();
    const QStringList texts = p->dialogs().texts();
    if (!answer.isEmpty()) {
      const QString asked = texts.at(texts.size() - (answer == "ok" ? 2 : 1));
      QCOMPARE(asked.split('\n').mid(0, 4),
               QStringList({"患者张三（12床，住院号100）的一般信息在您打开之后已被其他用户修改并"
                            "保存，这次没有保存。",
                            "据操作日志，它最近一次由【李护士】于2026-12-13 10:00:00保存。",
                            "按“确定”将替换现存的1项：", "    诊断：现为“肺癌”，将改为“肺结核”"}));
      QCOMPARE(p->dialogs().asked().at(texts.size() - (answer == "ok" ? 2 : 1)).name,
               QString("ReplaceQuestionDialog"));
    }
    QCOMPARE(texts.last() == "病人信息修改成功", !stays);
    QCOMPARE(p->mainDb()
                 .scalar("SELECT 诊断||'|'||床号||'|'||ifnull(主诉,'') FROM 在院病人 WHERE "
                         "住院号='100'")
                 .toString(),
             stored);
    if (stays) {
      // Nothing was written; the typed text stays, and the next 修改 asks again.
      QCOMPARE(unit<QComboBox>("诊断组合框")->currentText(), typed);
      QCOMPARE(p->mainDb().scalar("SELECT count(*) FROM 操作日志").toInt(), 1);
      p->dialogs().confirmOk();
      p->dialogs().confirmOk();
      unit<QPushButton>("修改按钮")->click();
      QCOMPARE(p->mainDb().scalar("SELECT 诊断 FROM 在院病人 WHERE 住院号='100'").toString(),
               typed);
    }
    // Shown after the save is what is stored now: saving again asks nothing.
    const QString now = p->mainDb()
                            .scalar(
                                "SELECT 诊断||'|'||床号||'|'||ifnull(主诉,'') FROM 在院病人 "
                                "WHERE 住院号='100'")
                            .toString();
    QCOMPARE(unit<QLineEdit>("床号框")->text(), now.section('|', 1, 1));
    p->dialogs().confirmOk();
    unit<QPushButton>("修改按钮")->click();
    QCOMPARE(p->dialogs().lastText(), QString("病人信息修改成功"));
  }

  // Another computer moved, renamed or deleted the patient behind the form: the
  // save writes the fields this user changed where the patient's row lies now,
  // keeps what the other computer stored in the rest, and says what happened;
  // a patient really gone (or a row that is another patient's now) is said gone.
  void informationSaveFollowsItsPatient_data() {
    QTest::addColumn<QString>("meanwhile");  // the other computer's commands; %1 the 编号
    QTest::addColumn<QString>("table");      // where the row is afterwards; empty: gone
    QTest::addColumn<QString>("notice");
    QTest::addColumn<QString>("stored");    // 姓名|住院号|诊断 afterwards
    QTest::addColumn<QStringList>("list");  // the list afterwards, the patient chosen in it
    const QString zs = "张三（12床，住院号100）";
    const QString gone = "病人信息修改失败\n患者" + zs +
                         "已不存在（已被删除）。\n您输入的内容仍在屏幕上，请抄下要保留的内容。";
    QTest::newRow("moved to 待结")
        << "move %1 在院 待结"
        << "待结病人" << zs + "已转为待结，病人信息修改成功"
        << "张三|100|支气管炎" << QStringList({"12床 张三", "1床  王五"});
    QTest::newRow("renamed") << "exec UPDATE 在院病人 SET 姓名='张三丰' WHERE 编号=%1"
                             << "在院病人" << zs + "姓名已改为张三丰，病人信息修改成功"
                             << "张三丰|100|支气管炎"
                             << QStringList({"12床 张三丰", "123床张小明"});
    QTest::newRow("new number, then 出院")
        << "exec UPDATE 在院病人 SET 住院号='900' WHERE 编号=%1\nmove %1 在院 出院"
        << "出院病人" << zs + "已出院，住院号已改为900，病人信息修改成功"
        << "张三|900|支气管炎" << QStringList({"12床 张三", "1床  钱六"});
    QTest::newRow("deleted") << "exec DELETE FROM 在院病人 WHERE 编号=%1"
                             << "" << gone << "" << QStringList();
    QTest::newRow("another patient at the number")
        << "exec UPDATE 在院病人 SET 姓名='王七',住院号='700',入院日期='2020年1月1日' WHERE 编号=%1"
        << "" << gone << "" << QStringList();
  }
  void informationSaveFollowsItsPatient() {
    QFETCH(QString, meanwhile);
    QFETCH(QString, table);
    QFETCH(QString, notice);
    QFETCH(QString, stored);
    QFETCH(QStringList, list);
    openAs();
    choose(0);
    const qint64 id = LoadedPatientId();
    wbtest::OtherProgram other(p->mainPath());
    QVERIFY(other.tell("open"));
    for (const QString& line : meanwhile.arg(id).split("\n"))
      QVERIFY2(other.tell(line), qPrintable(line));
    unit<QComboBox>("诊断组合框")->setEditText("支气管炎");
    p->dialogs().confirmOk();
    unit<QPushButton>("修改按钮")->click();
    QCOMPARE(p->dialogs().texts(), QStringList({notice}));
    QCOMPARE(p->mainDb().scalar("SELECT count(*) FROM 病人查询 WHERE 诊断='支气管炎'").toInt(),
             table.isEmpty() ? 0 : 1);
    if (table.isEmpty()) {
      QCOMPARE(p->mainDb().scalar("SELECT count(*) FROM 操作日志").toInt(), 0);
      QCOMPARE(unit<QComboBox>("诊断组合框")->currentText(), QString("支气管炎"));
      return;
    }
    QCOMPARE(
        p->mainDb()
            .scalar(QString("SELECT 姓名||'|'||住院号||'|'||诊断 FROM %1 WHERE 编号=?").arg(table),
                    {id})
            .toString(),
        stored);
    // The list shows the patient where they lie now, chosen and shown again.
    QCOMPARE(listTexts(), list);
    QCOMPARE(app().patientStatus, table.left(2));
    QCOMPARE(itemId(mainWindow()->patientTree()->currentItem()), id);
    QCOMPARE(LoadedPatientId(), id);
    QCOMPARE(unit<QComboBox>("诊断组合框")->currentText(), QString("支气管炎"));
  }

  // Choosing a row reads its patient as stored now: a changed patient is shown
  // (and listed) as stored; one another computer moved, transferred or
  // deleted leaves the list with a message that says where they went, and
  // nobody stays chosen.
  void choosingARowReadsItsPatientAsStored_data() {
    QTest::addColumn<QString>("meanwhile");
    QTest::addColumn<QString>("said");  // empty: shown, nothing said
    QTest::addColumn<QStringList>("list");
    const QString zs = "张三（12床，住院号100）";
    QTest::newRow("new bed") << "exec UPDATE 在院病人 SET 床号='15' WHERE 编号=%1"
                             << "" << QStringList({"15床 张三", "123床张小明"});
    QTest::newRow("new number") << "exec UPDATE 在院病人 SET 住院号='900' WHERE 编号=%1"
                                << "" << QStringList({"12床 张三", "123床张小明"});
    QTest::newRow("new name and number in one edit")
        << "exec UPDATE 在院病人 SET 姓名='张叁',住院号='900' WHERE 编号=%1"
        << "" << QStringList({"12床 张叁", "123床张小明"});
    QTest::newRow("to 待结") << "move %1 在院 待结" << zs + "已转为待结，已从列表中移除。"
                             << QStringList({"123床张小明"});
    QTest::newRow("transferred") << "exec UPDATE 在院病人 SET 科室='外科' WHERE 编号=%1"
                                 << zs + "已转到外科，已从列表中移除。"
                                 << QStringList({"123床张小明"});
    QTest::newRow("deleted") << "exec DELETE FROM 在院病人 WHERE 编号=%1"
                             << zs + "已被删除，已从列表中移除。" << QStringList({"123床张小明"});
    // Moved, and a table the look-up reads is damaged: nobody is called
    // deleted, and the patient shown before stays.
    QTest::newRow("look-up cannot read")
        << "move %1 在院 出院\nexec DROP TABLE 待结病人"
        << "数据库无法读取，没有做任何更改。\n"
           "数据库文件不是本程序的数据库（缺少表“待结病人”）：\n{main}\n请联系管理员用备份替换它。"
        << QStringList({"12床 张三", "123床张小明"});
  }
  void choosingARowReadsItsPatientAsStored() {
    QFETCH(QString, meanwhile);
    QFETCH(QString, said);
    QFETCH(QStringList, list);
    openAs();
    choose(1);
    const qint64 id =
        p->mainDb().scalar("SELECT 编号 FROM 在院病人 WHERE 姓名='张三'").toLongLong();
    wbtest::OtherProgram other(p->mainPath());
    QVERIFY(other.tell("open"));
    for (const QString& line : meanwhile.arg(id).split("\n"))
      QVERIFY2(other.tell(line), qPrintable(line));
    if (!said.isEmpty()) p->dialogs().confirmOk();
    const qint64 before = LoadedPatientId();
    choose(0);
    QCOMPARE(listTexts(), list);
    QCOMPARE(unit<QLabel>("透明标签2")->text(), QString("共有患者 %1 人").arg(list.size()));
    QTreeWidgetItem* current = mainWindow()->patientTree()->currentItem();
    if (said.isEmpty()) {
      QCOMPARE(p->dialogs().texts().size(), 0);
      QCOMPARE(LoadedPatientId(), id);
      QCOMPARE(current, mainWindow()->patientTree()->topLevelItem(0));
      const QString stored =
          p->mainDb()
              .scalar("SELECT 床号||'|'||住院号 FROM 在院病人 WHERE 编号=?", {id})
              .toString();
      QCOMPARE(app().patientBed + "|" + app().patientInpatientNo, stored);
      QCOMPARE(unit<QLineEdit>("住院号框")->text(), stored.section('|', 1));
      return;
    }
    QCOMPARE(p->dialogs().lastText(),
             QString(said).replace(
                 "{main}", QDir::toNativeSeparators(QFileInfo(p->mainPath()).absoluteFilePath())));
    if (said.startsWith("数据库无法读取")) {
      QCOMPARE(LoadedPatientId(), before);
      QCOMPARE(itemId(current), before);
      return;
    }
    QCOMPARE(current, nullptr);
    QCOMPARE(LoadedPatientId(), 0);
    QVERIFY(unit<QWidget>("病历外形框")->isHidden());
  }

  // Leaving a patient with typed information asks as for a record: save,
  // drop, or (after a save that failed) stay with what was typed, which is
  // what Enter alone answers then.
  void leavingTypedInformationAsks_data() {
    QTest::addColumn<QString>("road");
    QTest::addColumn<QString>("answer");  // save, drop, stay (the save fails; Enter)
    for (const char* road : {"选择", "待结"})
      for (const char* answer : {"save", "drop", "stay"})
        QTest::newRow(qPrintable(QString("%1, %2").arg(road, answer))) << road << answer;
  }
  void leavingTypedInformationAsks() {
    QFETCH(QString, road);
    QFETCH(QString, answer);
    openAs();
    choose(0);
    unit<QLineEdit>("联系电话框")->setText("13800000000");
    if (answer == "stay")
      QVERIFY(p->mainDb().exec(
          "CREATE TRIGGER 拒绝 BEFORE UPDATE ON 在院病人 BEGIN SELECT RAISE(ABORT, 'x'); END"));
    if (answer == "drop") p->dialogs().confirmCancel();
    else p->dialogs().confirmOk();
    if (answer != "drop") p->dialogs().confirmOk();  // saved, or the save failed
    if (answer == "stay") p->dialogs().pressEnter();
    else if (road == "待结") p->dialogs().confirmOk();  // 待结账成功
    if (road == "选择") choose(1);
    else MovePatientToPending();
    const QStringList texts = p->dialogs().texts();
    QCOMPARE(texts.value(0),
             QString("     患者     【张三（12床，住院号100）】\n\n一般信息已修改，是否保存？"));
    const auto phone = [&] {
      return p->mainDb().scalar("SELECT ifnull(联系电话,'') FROM 病人查询 WHERE 姓名='张三'");
    };
    if (answer == "stay") {
      QCOMPARE(texts.last(),
               QString("一般信息没有保存。\n\n确定：放弃修改；取消：留在一般信息，稍后再保存。"));
      QCOMPARE(app().patientName, QString("张三"));
      QCOMPARE(app().patientStatus, QString("在院"));
      QCOMPARE(unit<QLineEdit>("联系电话框")->text(), QString("13800000000"));
      QCOMPARE(phone().toString(), QString(""));
      return;
    }
    QCOMPARE(phone().toString(), QString(answer == "save" ? "13800000000" : ""));
    if (road == "选择") QCOMPARE(app().patientName, QString("张小明"));
    else QCOMPARE(p->mainDb().scalar("SELECT count(*) FROM 待结病人 WHERE 姓名='张三'").toInt(), 1);
  }

  // What may not be stored is refused where it is typed, in the admission
  // sheet and in the general information alike: the refusal names the field,
  // the input stays, nothing is written. Full-width digits and invisible ends
  // are read as what they show.
  void typedValuesChecked_data() {
    QTest::addColumn<QString>("road");
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("stored");  // the column afterwards; null: refused
    const QString refused;
    const QString nul = QString("张") + QChar(0) + "三";
    for (const QString road : {"登记", "修改"}) {
      // The sheet takes the age's number alone; the form takes it with its unit.
      const QString unit = road == "修改" ? "岁" : "";
      auto row = [&](const char* name, const QString& field, const QString& typed,
                     const QString& stored) {
        QTest::newRow(qPrintable(road + " " + name)) << road << field << typed << stored;
      };
      row("age NaN", "年龄", "NaN" + unit, refused);
      row("age 1e300", "年龄", "1e300" + unit, refused);
      row("age empty", "年龄", "", refused);
      row("age negative", "年龄", "-1" + unit, refused);
      row("age past 150", "年龄", "151" + unit, refused);
      row("age a fraction", "年龄", "2.5" + unit, refused);
      row("age full-width", "年龄", "４５" + unit, "45岁");
      row("bed 1e300", "床号", "1e300", refused);
      row("bed NaN", "床号", "NaN", refused);
      row("bed negative", "床号", "-3", refused);
      row("bed full-width", "床号", "０７", "7");
      row("bed 99999", "床号", "99999", "99999");
      row("bed 100000", "床号", "100000", refused);
      row("name TAB", "姓名", "张\t三", refused);
      row("name line break", "姓名", "张\n三", refused);
      row("name ESC", "姓名", "张\x1b三", refused);
      row("name right-to-left", "姓名", "张\u202e三", refused);
      row("name NUL", "姓名", nul, refused);
      row("name zero width inside", "姓名", "张\u200b三", refused);
      row("name empty", "姓名", "", refused);
      row("name invisible ends", "姓名", "\u00a0张三\u200b ", "张三");
      row("number TAB", "住院号", "10\t1", refused);
      row("number blanks", "住院号", " 777 ", "777");
      row("number full-width blanks only", "住院号", "\u3000\u3000", refused);
      row("number no-break spaces only", "住院号", "\u00a0 \u00a0", refused);
      row("contact right-to-left", "联系人", "李\u202e四", refused);
      row("name Hangul filler inside", "姓名", "张\u3164三", refused);
      row("name Braille blank inside", "姓名", "张\u2800三", refused);
      row("name variation selector inside", "姓名", "张\ufe0f三", refused);
      // A name holds 20 Chinese characters or 40 letters; a pasted paragraph is no name.
      row("name of 20 characters", "姓名", QString(20, QChar(u'张')), QString(20, QChar(u'张')));
      row("name of 21 characters", "姓名", QString(21, QChar(u'张')), refused);
      row("name pasted paragraph", "姓名", QString(228, QChar(u'张')), refused);
      row("contact of 41 letters", "联系人", QString(41, QChar(u'a')), refused);
      row("number of 41 digits", "住院号", QString(41, QChar(u'7')), refused);
      // Typed in full width, the number is stored and compared in ASCII.
      row("number full-width", "住院号", "ＺＸ９００１", "ZX9001");
    }
    QTest::newRow("登记 full-width number of another patient") << "登记"
                                                               << "住院号"
                                                               << "Ａ３００" << refused;
    QTest::newRow("修改 full-width number of another patient") << "修改"
                                                               << "住院号"
                                                               << "ａ３００" << refused;
    // Only the form takes hours: 150 years are 1314000 of them.
    QTest::newRow("修改 age 150 years in hours") << "修改"
                                                 << "年龄"
                                                 << "1314000小时"
                                                 << "1314000小时";
    QTest::newRow("修改 age an hour past 150 years") << "修改"
                                                     << "年龄"
                                                     << "1314001小时" << refused;
    // The number compares without letter case with every patient's: each
    // typed number differs from the stored one by its case alone.
    QTest::newRow("登记 number in another case") << "登记"
                                                 << "住院号"
                                                 << "A300" << refused;
    QTest::newRow("修改 number in another case") << "修改"
                                                 << "住院号"
                                                 << "b301" << refused;
  }
  void typedValuesChecked() {
    QFETCH(QString, road);
    QFETCH(QString, field);
    QFETCH(QString, typed);
    QFETCH(QString, stored);
    openAs();
    p->mainDb().exec("UPDATE 出院病人 SET 住院号='a300'");
    p->mainDb().exec("UPDATE 待结病人 SET 住院号='B301'");
    const QString column = field;
    QString kept;
    if (road == "登记") {
      PatientRegistrationWindow w;
      const QHash<QString, const char*> units{{"姓名", "编辑框1"},
                                              {"年龄", "编辑框2"},
                                              {"住院号", "编辑框3"},
                                              {"床号", "编辑框5"},
                                              {"联系人", "编辑框14"}};
      w.edit("编辑框1")->setText("新病人");
      w.edit("编辑框2")->setText("5");
      w.edit("编辑框3")->setText("999");
      w.edit(units.value(field))->setText(typed);
      p->dialogs().confirmOk();
      w.registerButton()->click();
      kept = w.edit(units.value(field))->text();
      if (stored.isNull()) QCOMPARE(w.result(), 0);
    } else {
      choose(0);
      const QHash<QString, const char*> units{{"姓名", "姓名框"},
                                              {"年龄", "年龄框"},
                                              {"住院号", "住院号框"},
                                              {"床号", "床号框"},
                                              {"联系人", "联系人框"}};
      unit<QLineEdit>(units.value(field))->setText(typed);
      p->dialogs().confirmOk();
      unit<QPushButton>("修改按钮")->click();
      kept = unit<QLineEdit>(units.value(field))->text();
    }
    const QString said = p->dialogs().lastText();
    const QString where = road == "登记" ? "SELECT %1 FROM 在院病人 ORDER BY 编号 DESC"
                                         : "SELECT %1 FROM 在院病人 WHERE 姓名检索 LIKE 'Z%' "
                                           "ORDER BY 编号";
    if (stored.isNull()) {
      QVERIFY2(said.contains("“" + field + "”") || said.contains("信息缺失") ||
                   said.contains("住院号与以往重复"),
               qPrintable(said));
      QCOMPARE(kept, typed);
      QCOMPARE(p->mainDb().scalar("SELECT count(*) FROM 在院病人").toInt(), 3);
      QCOMPARE(p->mainDb().scalar("SELECT count(*) FROM 操作日志").toInt(), 0);
    } else {
      QVERIFY2(said == "病人登记成功" || said == "病人信息修改成功", qPrintable(said));
      QCOMPARE(p->mainDb().scalar(where.arg(column)).toString(), stored);
    }
  }

  // A right click on another patient while the shown record holds unsaved
  // text: the save question is asked once and names the patient shown by bed
  // and number; when the user stays, the list, the record, the information and
  // the menu all stay with that patient (no menu opens); otherwise the clicked
  // patient is opened and the menu opens where the click was, for them.
  void rightClickOnAnotherPatient() {
    openAs();
    QTreeWidget* tree = mainWindow()->patientTree();
    const qint64 twin = addPatient(p->mainDb(), "在院", "张三", "105", "王医生", "6");
    mainWindow()->inHospitalButton()->click();
    QCOMPARE(listTexts(), QStringList({"12床 张三", "123床张小明", "6床  张三"}));
    choose(0);
    const qint64 shownId = LoadedPatientId();
    writeUnsavedRecord("今日查房");
    QVERIFY(p->mainDb().exec(
        "CREATE TRIGGER 拒绝 BEFORE UPDATE ON 在院病历 BEGIN SELECT RAISE(ABORT, 'x'); END"));
    p->dialogs().confirmOk();      // save it
    p->dialogs().confirmOk();      // …保存失败！
    p->dialogs().confirmCancel();  // stay with the record
    rightClick(2);
    QCOMPARE(p->dialogs().texts().filter("已修改，是否保存？").size(), 1);
    QVERIFY(p->dialogs()
                .texts()
                .filter("已修改，是否保存？")
                .first()
                .contains("【张三（12床，住院号100）】"));
    QVERIFY(!mainWindow()->popupMenu("列表菜单")->isVisible());
    QCOMPARE(itemId(tree->currentItem()), shownId);
    QCOMPARE(LoadedPatientId(), shownId);
    QVERIFY(unit<QLabel>("信息标签")->text().contains("【住院号】100"));
    QVERIFY(recordEditor()->GetSheetText().contains("今日查房"));

    // Leaving the text unsaved: the clicked patient is opened, and the menu
    // opens at the click for them; its deletion takes that patient.
    p->dialogs().clearRecord();
    p->dialogs().confirmCancel();  // do not save
    rightClick(2);
    QCOMPARE(p->dialogs().texts().size(), 1);
    QMenu* menu = mainWindow()->popupMenu("列表菜单");
    QVERIFY(menu->isVisible());
    const QPoint click =
        tree->viewport()->mapToGlobal(tree->visualItemRect(tree->topLevelItem(2)).center());
    QVERIFY((menu->pos() - click).manhattanLength() < 8);
    QCOMPARE(itemId(tree->currentItem()), twin);
    QCOMPARE(LoadedPatientId(), twin);
    QVERIFY(unit<QLabel>("信息标签")->text().contains("【住院号】105"));
    menu->hide();
    p->dialogs().confirmOk();
    p->dialogs().confirmOk();
    listMenuItem("删除患者")->trigger();
    QCOMPARE(p->mainDb().scalar("SELECT group_concat(住院号) FROM 在院病人").toString(),
             QString("100,101,102"));
  }

  // After the list's state changes, a discharge or the transfer of the last
  // patient listed, the information beside the list names nobody.
  void informationFollowsTheList_data() {
    QTest::addColumn<QString>("action");
    QTest::newRow("state") << "state";
    QTest::newRow("discharge") << "discharge";
    QTest::newRow("transfer") << "transfer";
  }
  void informationFollowsTheList() {
    QFETCH(QString, action);
    openAs();
    p->addDepartment("内科");
    p->addDepartment("外科");
    p->addUser("赵医生", "1", "外科");
    p->mainDb().exec("DELETE FROM 在院病人 WHERE 住院号 <> '100'");
    mainWindow()->inHospitalButton()->click();
    choose(0);
    QVERIFY(!unit<QLabel>("信息标签")->text().isEmpty());
    if (action == "state") {
      mainWindow()->dischargedButton()->click();
    } else if (action == "discharge") {
      p->dialogs().modal("DischargeDialog", [](QDialog* d) {
        d->findChild<QDateTimeEdit*>("出院日期框")
            ->setDateTime(QDateTime(QDate(2013, 5, 20), QTime(9, 15)));
        d->findChild<QPushButton*>("确定按钮")->click();
      });
      p->dialogs().confirmOk();
      DischargePatient();
    } else {
      p->dialogs().modal("PatientTransferDialog", [](QDialog* d) {
        d->findChild<QComboBox*>("组合框1")->setCurrentIndex(0);
        d->findChild<QComboBox*>("组合框2")->setCurrentIndex(0);
        d->findChild<QPushButton*>("超级按钮22")->click();
      });
      p->dialogs().confirmOk();
      listMenuItem("患者转科")->trigger();
      QCOMPARE(p->dialogs().lastText(), QString("患者张三（12床，住院号100）病人转科成功"));
    }
    QCOMPARE(mainWindow()->patientTree()->currentItem(), nullptr);
    QCOMPARE(unit<QLabel>("信息标签")->text(), QString());
  }

  // Moves and deletion act on the one patient row that was loaded: its row
  // and its record key, whatever item the list points at.
  void actionsTakeTheLoadedPatient() {
    openAs();
    p->mainDb().exec(
        "INSERT INTO 在院病历 (编号, 检索, 病历, 标题) VALUES (50, '张三100', '病程记录', "
        "'100病程记录')");
    choose(0);
    QTreeWidget* tree = mainWindow()->patientTree();
    {
      const QSignalBlocker quiet(tree);
      tree->setCurrentItem(tree->topLevelItem(1));
    }
    DeletePatient();  // the loaded patient is not the chosen item: nothing happens
    QCOMPARE(p->mainDb().scalar("SELECT count(*) FROM 在院病人").toInt(), 3);
    p->dialogs().confirmOk();
    MovePatientToPending();
    QCOMPARE(p->dialogs().texts().last(), QString("患者张三（12床，住院号100）待结账成功"));
    QCOMPARE(p->mainDb().scalar("SELECT count(*) FROM 待结病人 WHERE 姓名='张三'").toInt(), 1);
    QCOMPARE(p->mainDb().scalar("SELECT count(*) FROM 待结病历 WHERE 检索='张三100'").toInt(), 1);
    QCOMPARE(p->mainDb().scalar("SELECT count(*) FROM 在院病人 WHERE 姓名='张小明'").toInt(), 1);
  }
};

int main(int argc, char** argv) {
  if (const int other = wbtest::runAsOtherProgram(argc, argv); other >= 0) return other;
  QApplication app(argc, argv);
  app.setAttribute(Qt::AA_Use96Dpi, true);
  TstPatientPane test;
  QTEST_SET_MAIN_SOURCE_PATH
  return QTest::qExec(&test, argc, argv);
}
#include "tst_patient_pane.moc"
