#include <QAction>
#include <QComboBox>
#include <QDateTimeEdit>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QRadioButton>
#include <QTabBar>
#include <QTest>
#include <QToolButton>
#include <QTreeWidget>

#include "platform/text/text.h"
#include "startup/app_state.h"
#include "startup/backup_restore.h"
#include "startup/hooks.h"
#include "startup/main_window.h"
#include "startup/patient_list.h"
#include "startup/patient_move_commands.h"
#include "startup/patient_registration_window.h"
#include "startup/patient_selection.h"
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
    // The department tab empties the list and unchecks every state.
    unit<QTabBar>("患者选择夹")->setCurrentIndex(1);
    QCOMPARE(mainWindow()->patientTree()->topLevelItemCount(), 0);
    QVERIFY(!mainWindow()->inHospitalButton()->isChecked() &&
            !mainWindow()->pendingButton()->isChecked() &&
            !mainWindow()->dischargedButton()->isChecked());
    mainWindow()->inHospitalButton()->click();
    QCOMPARE(listTexts().size(), 3);
    mainWindow()->dischargedButton()->click();
    QCOMPARE(app().patientStatus, QString("出院"));
    QCOMPARE(listTexts(), QStringList({"1床  钱六"}));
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
    unit<QTabBar>("患者选择夹")->setCurrentIndex(1);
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
    // A right click with nobody chosen opens no menu whose entries would act on nobody.
    OnPatientTreeRightClicked();
    QVERIFY(!mainWindow()->popupMenu("列表菜单")->isVisible());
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
    QCOMPARE(p->dialogs().texts().last(), QString("患者张三待结账成功"));
    QCOMPARE(listTexts(), QStringList({"123床张小明"}));
    QCOMPARE(p->mainDb().scalar("SELECT count(*) FROM 待结病人 WHERE 姓名='张三'").toInt(), 1);
    // Discharge: the dialog supplies the date; cancelling it moves nothing.
    choose(0);
    p->dialogs().modal("DischargeDialog", [](QDialog* d) { d->reject(); });
    DischargePatient();
    QCOMPARE(p->mainDb().scalar("SELECT count(*) FROM 出院病人").toInt(), 1);
    p->dialogs().modal("DischargeDialog",
                       [](QDialog* d) { d->findChild<QPushButton*>("确定按钮")->click(); });
    p->dialogs().confirmOk();
    DischargePatient();
    QCOMPARE(p->dialogs().texts().last(), QString("患者张小明病历出科成功"));
    QCOMPARE(p->mainDb().scalar("SELECT 出院日期 FROM 出院病人 WHERE 姓名='张小明'").toString(),
             QString("2013-03-05 08:07:00"));
    QCOMPARE(mainWindow()->patientTree()->topLevelItemCount(), 0);
    // From the discharged list back to the ward.
    mainWindow()->dischargedButton()->click();
    QCOMPARE(listTexts(), QStringList({"123床张小明", "1床  钱六"}));  // in 编号 order
    choose(0);
    QVERIFY(listMenuItem("患者返院")->isVisible());
    QVERIFY(!listMenuItem("患者出院")->isVisible());
    p->dialogs().confirmOk();
    ReturnPatientToWard();
    QCOMPARE(p->dialogs().texts().last(), QString("患者张小明患者返院成功"));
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
    p->dialogs().confirmOk();
    p->dialogs().confirmOk();
    DeletePatient();
    QCOMPARE(p->dialogs().texts().last(), QString("患者张三资料删除成功"));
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
      d->findChild<QPushButton*>("超级按钮22")->click();
    });
    p->dialogs().confirmOk();
    listMenuItem("患者转科")->trigger();
    QCOMPARE(p->dialogs().texts().last(), QString("患者张小明病人转科成功"));
    QCOMPARE(listTexts(), QStringList({"12床 张三"}));
    QCOMPARE(app().patientName, QString("张三"));
  }

  void admissionOpensTheNewPatient() {
    openAs();
    p->dialogs().modal("PatientRegistrationWindow", [](QDialog* d) {
      auto* w = static_cast<PatientRegistrationWindow*>(d);
      w->edit("编辑框1")->setText("新病人");
      w->edit("编辑框2")->setText("5");
      w->edit("编辑框3")->setText("999");
      w->registerButton()->click();
    });
    p->dialogs().confirmOk();
    unit<QToolButton>("登记按钮")->click();
    QCOMPARE(listTexts().last(), QString("床   新病人"));
    QCOMPARE(app().patientName, QString("新病人"));
    QVERIFY(!unit<QWidget>("病历外形框")->isHidden());
  }

  void restoreShowsTheRestoredPatients() {
    openAs();
    const QString saved = p->folder() + "/saved.mdb";
    p->dialogs().chooseFile("save", saved);
    p->dialogs().confirmOk();
    OnHelpMenuDataBackupSelected();
    p->mainDb().exec("DELETE FROM 在院病人");
    mainWindow()->inHospitalButton()->click();
    QCOMPARE(listTexts().size(), 0);
    p->dialogs().chooseFile("open", saved);
    p->dialogs().message(QMessageBox::Ok);
    p->dialogs().confirmOk();
    OnHelpMenuDataRestoreSelected();
    QCOMPARE(listTexts().size(), 2);
    QVERIFY(unit<QWidget>("病历外形框")->isHidden());
  }
};

QTEST_MAIN(TstPatientPane)
#include "tst_patient_pane.moc"
