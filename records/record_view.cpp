#include "records/record_view.h"

#include <QLabel>
#include <QSignalBlocker>
#include <QTabBar>

#include "startup/app_state.h"
#include "startup/general_info_form.h"
#include "startup/hooks.h"
#include "startup/main_window.h"

namespace {

MainWindow& mw() { return *mainWindow(); }
QWidget* unit(const char* name) { return mw().unit(QString::fromUtf8(name)); }
QTabBar* recordTabs() { return mw().unitAs<QTabBar>(QStringLiteral("病历选择夹")); }

}  // namespace

void SelectRecordTab(int index) {
  QTabBar* tabs = recordTabs();
  const QSignalBlocker block(tabs);
  tabs->setCurrentIndex(index);
}

void ListRecordTabs() {
  wb::Database& db = mw().externalDatabase1();
  if (!db.open(app().mainDatabasePath())) return;
  QTabBar* tabs = recordTabs();
  const QSignalBlocker block(tabs);
  if (tabs->count() == 0) tabs->addTab(QStringLiteral("一般信息"));
  while (tabs->count() > 1) tabs->removeTab(tabs->count() - 1);
  const AppState& s = app();
  const QString table = PatientStatus::recordTable(s.patientStatus);
  if (!table.isEmpty()) {
    wb::Query q = db.query(QStringLiteral("select 编号, 病历 from %1 where 检索=? order by 顺序 ASC, 编号 ASC").arg(table),
                           {s.patientName + s.patientInpatientNo});
    while (q.next()) {
      const int i = tabs->addTab(q.text(QStringLiteral("病历")));
      tabs->setTabData(i, q.integer(QStringLiteral("编号")));
    }
  }
  db.close();
}

void ShowRecordTab() {
  if (recordTabs()->currentIndex() <= 0) {
    QWidget* form = unit("一般信息框");
    form->show();
    form->raise();
    unit("办公组件1")->hide();
    FillGeneralInfoForm();
  }
}

void LayoutRecordView() {
  MainWindow& w = mw();
  QWidget* assistant = unit("助手外形框");
  assistant->show();
  assistant->raise();
  unit("助手选择夹")->raise();
  assistant->resize(28, assistant->height());
  QWidget* panel = unit("模板外形框");
  panel->resize(0, panel->height());
  w.unitAs<QLabel>(QStringLiteral("医生标签"))->setText(QStringLiteral("主管医生：") + app().patientAttendingDoctor);
  QWidget* content = w.contentFrame();
  content->resize(w.width() - 226, content->height());
  QWidget* record = unit("病历外形框");
  if (!record->isHidden()) {
    record->setGeometry(192, 94, content->width(), content->height());
    QWidget* tabs = unit("病历选择夹");
    tabs->setGeometry(1, 1, record->width() - 3, tabs->height());
    const QRect inner(1, 34, record->width() - 2, record->height() - 35);
    unit("办公组件1")->setGeometry(inner);
    unit("一般信息框")->setGeometry(inner);
  }
  assistant->move(content->x() + content->width(), assistant->y());
  unit("助手选择夹")->move(panel->width(), unit("助手选择夹")->y());
  callHook(hooks().closeTemplateDocumentWindow);
}
