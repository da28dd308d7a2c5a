/*
 * Builds a small two-file ward, writes hostile values into its cells, and walks the program's
 * read-only windows over it to check that reading never changes the files. makeWard must run
 * first, then damage, then walk; kFiles orders the files the same way for each of them, with index
 * 0 the main file and index 1 the format file. walk digests every table with plain SQLite before
 * it logs in and again after it has closed every connection, so any difference is blamed on
 * reading. Every dialog the walk meets goes through DecliningDialogs, which writes nothing and
 * keeps the text it was shown.
 */
#include "tests/support/row_trial.h"

#include <QAction>
#include <QComboBox>
#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDateEdit>
#include <QFile>
#include <QHash>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QRadioButton>
#include <QTabBar>
#include <QTabWidget>
#include <QTreeWidget>

#include <sqlite3.h>

#include <cstdio>
#include <random>

#include "admin/statistics_window.h"
#include "admin/system_settings_window.h"
#include "bench/fixture/ward_fixture.h"
#include "chart/temperature_chart_window.h"
#include "platform/db/database.h"
#include "platform/ui/frame_hosting.h"
#include "records/assistant_templates.h"
#include "records/format_template_page.h"
#include "records/record_view.h"
#include "schema/blanks.h"
#include "startup/app_state.h"
#include "startup/hooks.h"
#include "startup/login_window.h"
#include "startup/main_window.h"
#include "startup/patient_list.h"
#include "tests/support/scripted_dialogs.h"

namespace wbtest::rows {

namespace {

// Index 0 is the main file and index 1 the format file; walk's digests[] and makeWard's two
// connections rely on this order.
const char* const kFiles[] = {"dzbl.mdb", "fwqdz.mdb"};

QString filePath(const QString& folder, const char* file) {
  return folder + QLatin1Char('/') + QString::fromUtf8(file);
}

// Answers every question the way that writes nothing (Cancel, No, no file,
// no printer) and notes what was asked; an unexpected window is still closed
// and noted by the seam's watchdog.
class DecliningDialogs : public ScriptedDialogs {
 public:
  QStringList shown;
  // Each modal window is answered Rejected without being shown, and the texts of all its non-empty
  // labels are noted on one line.
  int runModal(QDialog* dialog, const QString& name) override {
    QStringList texts;
    for (const QLabel* label : dialog->findChildren<QLabel*>())
      if (!label->text().isEmpty()) texts << label->text();
    note(name + QStringLiteral(": ") + texts.join(QLatin1Char(' ')));
    return QDialog::Rejected;
  }
  int messageBox(QWidget*, const QString& title, const QString& text,
                 QMessageBox::StandardButtons buttons, QMessageBox::Icon,
                 QMessageBox::StandardButton) override {
    note(title + QStringLiteral(": ") + text);
    // The first button offered in the order Cancel, No, Ok is chosen, so a Yes/No box answers No
    // and an Ok-only box answers Ok; a box offering none of these three gets NoButton.
    for (QMessageBox::StandardButton b : {QMessageBox::Cancel, QMessageBox::No, QMessageBox::Ok})
      if (buttons & b) return b;
    return QMessageBox::NoButton;
  }
  QString openFileName(QWidget*, const QString&, const QString&, const QString&) override {
    return {};
  }
  QString saveFileName(QWidget*, const QString&, const QString&, const QString&) override {
    return {};
  }
  QString existingDirectory(QWidget*, const QString&, const QString&) override { return {}; }
  bool printDialog(QWidget*, QPrinter*) override { return false; }
  bool openUrl(const QString&) override { return false; }

 private:
  // Each text is kept whole in shown; only the echo to stderr is cut to its first 300 characters,
  // and it appears only when WB_ROWS_VERBOSE is set.
  void note(const QString& text) {
    shown << text;
    if (qEnvironmentVariableIsSet("WB_ROWS_VERBOSE"))
      std::fprintf(stderr, "  shown: %s\n", qPrintable(text.left(300)));
  }
};

// Three passes give events posted while handling an earlier pass a chance to run before the next
// step acts.
void settle() {
  for (int i = 0; i < 3; ++i) QCoreApplication::processEvents();
}

}  // namespace

QVector<Hostile> hostileValues() {
  QByteArray random(97, Qt::Uninitialized);
  // A fixed seed makes the 97 random bytes the same on every run, so a failure on one run can be
  // repeated.
  std::mt19937 rng(20130305);
  for (char& c : random) c = char(rng());
  // Entries with text true are bound through CAST(? AS TEXT) by damage, so their bytes are stored
  // as TEXT exactly as given. The megabyte entry has cellsPerTable 1, so each table gets it in at
  // most one cell.
  return {
      {QStringLiteral("NULL"), QVariant(), false},
      {QStringLiteral("empty"), QString(""), false},
      {QStringLiteral("word in a number"), QStringLiteral("abc"), false},
      {QStringLiteral("overflowing number"), QStringLiteral("1e999"), false},
      {QStringLiteral("number past int"), QStringLiteral("1e300"), false},
      {QStringLiteral("negative zero"), QStringLiteral("-0"), false},
      {QStringLiteral("full-width digits"), QStringLiteral("１２３"), false},
      {QStringLiteral("integer"), qint64(-9223372036854775807LL - 1), false},
      {QStringLiteral("real"), 1e308, false},
      {QStringLiteral("random bytes"), random, false},
      {QStringLiteral("a megabyte of text"), QString(1 << 20, QChar(u'病')), false, 1},
      {QStringLiteral("day past the month"), QStringLiteral("2013-02-30"), false},
      {QStringLiteral("zero date"), QStringLiteral("0000-00-00"), false},
      {QStringLiteral("hour past the day"), QStringLiteral("9999-12-31 25:61"), false},
      {QStringLiteral("letter as a date"), QStringLiteral("x"), false},
      {QStringLiteral("invalid UTF-8"), QByteArray("\x80\xff\xc3(\xed\xa0\x80z"), true},
      {QStringLiteral("lone surrogate"), QByteArray("\xed\xb0\x80\xf4\x90\x80\x80"), true},
  };
}

bool makeWard(const QString& folder, QString* error) {
  wbfixture::Options o;
  o.patients = 10;
  o.inHospital = 5;
  o.awaiting = 2;
  o.logRows = 40;
  o.chartRows = 60;
  o.departments = 1;
  o.years = 1;
  wbfixture::Summary s;
  // The fixture's Summary supplies the doctor and department that the extra rows below are owned
  // by, so they show up for the user the walk logs in as.
  if (!wbfixture::writeWardDatabases(folder, o, &s, error)) return false;
  const QByteArray document = wb::schema::blankDocument(wb::schema::Paper::A4);
  wb::Database main, format;
  if (!main.open(filePath(folder, kFiles[0])) || !format.open(filePath(folder, kFiles[1]))) {
    *error = QStringLiteral("the fixture does not open");
    return false;
  }
  const QString& doctor = s.doctor;
  const QString& department = s.department;
  // Each pass adds one row per table. Pass 2 gives the templates another owner and pass 1 marks
  // them encrypted, so both the owner filter and the encrypted branch have rows to read. Once one
  // exec fails, ok short-circuits every later statement.
  bool ok = main.transaction([&] {
    bool ok = true;
    for (int i = 0; i < 3; ++i) {
      const QString n = QString::number(i);
      ok = ok &&
           main.exec(QStringLiteral("INSERT INTO 住院日志 (姓名,主管医生,年龄,住院号,住址,入院诊断,"
                                    "性别,联系电话,职业,就诊日期) VALUES (?,?,?,?,?,?,?,?,?,?)"),
                     {QStringLiteral("王") + n, doctor, QStringLiteral("30岁"),
                      QStringLiteral("900") + n, QStringLiteral("东街"), QStringLiteral("肺炎"),
                      QStringLiteral("男"), QStringLiteral("123"), QStringLiteral("农民"),
                      QStringLiteral("2013-03-0%1 08:00:00").arg(i + 1)});
      for (const char* table : {"疾病模板", "示例病历"})
        ok = ok && main.exec(QStringLiteral("INSERT INTO %1 (名称1,名称2,所有者,加密,内容) VALUES "
                                            "(?,?,?,?,?)")
                                 .arg(QString::fromUtf8(table)),
                             {QStringLiteral("肺炎"), QStringLiteral("条目") + n,
                              i == 2 ? QStringLiteral("别人") : doctor,
                              i == 1 ? QStringLiteral("是") : QStringLiteral("否"), document});
      // Each SXZS row carries the fixture's department in 属性.
      ok =
          ok && main.exec(QStringLiteral("INSERT INTO SXZS (所属,模块主表,模块名称,加密,内容,属性) "
                                         "VALUES (?,?,?,?,?,?)"),
                          {doctor, QStringLiteral("医嘱"), QStringLiteral("模块") + n,
                           QStringLiteral("否"), QStringLiteral("内容"), department});
      ok = ok && main.exec(QStringLiteral("INSERT INTO 外科手术记录 (诊断,加密,所有者,科室,内容) "
                                          "VALUES (?,?,?,?,?)"),
                           {QStringLiteral("骨折") + n, QStringLiteral("否"), doctor, department,
                            QStringLiteral("手术经过")});
    }
    return ok;
  });
  // The format file is written only when the main file's transaction succeeded.
  ok = ok && format.transaction([&] {
    bool ok = true;
    // Seven categories with two items each make 14 settings rows, named 项目0 and 项目1 within every
    // category.
    for (const char* category :
         {"疾病名称", "主诉", "联系地址", "医嘱用法", "医嘱频次", "草药用法", "文字医嘱"})
      for (int i = 0; i < 2; ++i)
        ok = ok && format.exec(QStringLiteral("INSERT INTO 系统设置 (项目, 备注) VALUES (?, ?)"),
                               {QStringLiteral("项目%1").arg(i), QString::fromUtf8(category)});
    return ok;
  });
  // Both connections' last errors are joined, since either transaction may have been the one that
  // failed.
  if (!ok) *error = main.lastError() + format.lastError();
  return ok;
}

QVector<TableColumns> damageableColumns(const QString& folder) {
  QVector<TableColumns> out;
  for (const char* file : kFiles) {
    wb::Database db;
    // A file that does not open contributes no tables; the rest is still listed.
    if (!db.open(filePath(folder, file))) continue;
    QStringList tables;
    {
      wb::Query q = db.query(QStringLiteral(
          "SELECT name FROM sqlite_master WHERE type='table' AND name NOT LIKE 'sqlite%' "
          "ORDER BY name"));
      while (q.next()) tables << q.text(1);
    }
    // A table is listed even when no column is left to damage, so table indexes line up with every
    // table in file order and then name order.
    for (const QString& table : tables) {
      TableColumns t{QString::fromUtf8(file), table, {}};
      wb::Query q =
          db.query(QStringLiteral("SELECT name, pk, type FROM pragma_table_info(?)"), {table});
      while (q.next())
        // A row number column takes no other value.
        if (!(q.integer(QStringLiteral("pk")) == 1 &&
              q.text(QStringLiteral("type"))
                      .compare(QLatin1String("INTEGER"), Qt::CaseInsensitive) == 0))
          t.columns << q.text(QStringLiteral("name"));
      out << t;
    }
  }
  return out;
}

int damage(const QString& folder, const CellPick& pick) {
  const QVector<TableColumns> tables = damageableColumns(folder);
  int written = 0;
  for (int t = 0; t < tables.size(); ++t) {
    const TableColumns& tc = tables.at(t);
    wb::Database db;
    // t is the index into damageableColumns' list, so pick sees the same table numbering on every
    // run over the same schema.
    if (!db.open(folder + QLatin1Char('/') + tc.file)) continue;
    std::vector<qint64> rows;
    db.readIntegers(QStringLiteral("SELECT rowid FROM \"%1\" ORDER BY rowid").arg(tc.table), {},
                    &rows);
    // Cells given each hostile value are counted per table: the hash starts empty for every table,
    // so a cap of 1 allows one cell in each table.
    QHash<const Hostile*, int> inTable;
    db.transaction([&] {
      // Starting at r = 1 leaves the row with the lowest rowid untouched.
      for (int r = 1; r < int(rows.size()); ++r)
        for (int c = 0; c < tc.columns.size(); ++c) {
          const Hostile* hostile = pick(t, r, c);
          // A cell is skipped when pick returns nullptr or when this value has already reached its
          // cap in this table; a negative cap means no limit.
          if (!hostile ||
              (hostile->cellsPerTable >= 0 && inTable.value(hostile) >= hostile->cellsPerTable))
            continue;
          // Names come from the file's own schema; the value is bound.
          const QString sql =
              QStringLiteral("UPDATE \"%1\" SET \"%2\" = %3 WHERE rowid = ?")
                  .arg(tc.table, tc.columns.at(c),
                       hostile->text ? QStringLiteral("CAST(? AS TEXT)") : QStringLiteral("?"));
          // A NOT NULL or UNIQUE column refuses some values: that cell stays.
          if (db.optional([&] { return db.exec(sql, {hostile->value, rows.at(r)}); })) {
            // Only accepted writes are counted, so the return value can be lower than the number
            // of cells picked.
            ++written;
            ++inTable[hostile];
          }
        }
      // The lambda always returns true, so refused cells do not undo the accepted ones.
      return true;
    });
  }
  return written;
}

QMap<QString, QByteArray> tableDigests(const QString& path) {
  QMap<QString, QByteArray> digests;
  sqlite3* db = nullptr;
  // sqlite3_open_v2 can hand back a connection even when it fails, so it is closed here; the
  // caller then gets an empty map.
  if (sqlite3_open_v2(QFile::encodeName(path).constData(), &db, SQLITE_OPEN_READONLY, nullptr) !=
      SQLITE_OK) {
    sqlite3_close(db);
    return digests;
  }
  // A statement that fails to prepare runs no callback, which leaves that table's hash at the
  // digest of no rows.
  auto rowsOf = [&](const QByteArray& sql, const std::function<void(sqlite3_stmt*)>& each) {
    sqlite3_stmt* st = nullptr;
    if (sqlite3_prepare_v2(db, sql.constData(), int(sql.size()), &st, nullptr) == SQLITE_OK)
      while (sqlite3_step(st) == SQLITE_ROW) each(st);
    sqlite3_finalize(st);
  };
  QList<QByteArray> tables;
  // Unlike damageableColumns, internal sqlite tables are digested too, so a change to them is also
  // caught.
  rowsOf("SELECT name FROM sqlite_master WHERE type = 'table' ORDER BY name",
         [&](sqlite3_stmt* st) {
           tables << QByteArray(reinterpret_cast<const char*>(sqlite3_column_text(st, 0)));
         });
  // The schema gets its own key so that a created or dropped index or trigger shows as a change.
  // Each of type, name and sql is followed by a NUL, and an entry without sql adds an empty field.
  digests.insert(QStringLiteral("(schema)"), QByteArray());
  rowsOf("SELECT type, name, sql FROM sqlite_master ORDER BY name", [&](sqlite3_stmt* st) {
    for (int c = 0; c < 3; ++c)
      digests[QStringLiteral("(schema)")] +=
          QByteArray(reinterpret_cast<const char*>(sqlite3_column_text(st, c))) + '\0';
  });
  for (const QByteArray& table : tables) {
    QCryptographicHash hash(QCryptographicHash::Sha1);
    // Rows are hashed in the order SELECT * returns them, with no ORDER BY.
    rowsOf("SELECT * FROM \"" + table + "\"", [&](sqlite3_stmt* st) {
      for (int c = 0; c < sqlite3_column_count(st); ++c) {
        // Each column adds its storage type, its byte length and then its bytes. The type
        // separates the integer 1 from the text '1', and the length keeps adjacent values from
        // running together.
        const int type = sqlite3_column_type(st, c);
        hash.addData(QByteArrayView(reinterpret_cast<const char*>(&type), sizeof type));
        // sqlite3_column_blob is called before sqlite3_column_bytes, so the size measures the same
        // form of the value that is hashed.
        const void* bytes = sqlite3_column_blob(st, c);
        const int size = sqlite3_column_bytes(st, c);
        hash.addData(QByteArrayView(reinterpret_cast<const char*>(&size), sizeof size));
        if (size > 0) hash.addData(QByteArrayView(static_cast<const char*>(bytes), size));
      }
    });
    digests.insert(QString::fromUtf8(table), hash.result());
  }
  sqlite3_close(db);
  return digests;
}

WalkReport walk(const QString& folder) {
  WalkReport report;
  // Constructing the seam installs it, and the watchdog from ScriptedDialogs closes and records
  // any modal window that bypasses it.
  DecliningDialogs seam;  // in place from here to the walk's end
  QMap<QString, QByteArray> digests[2];
  // Digests are taken before any window opens, as the baseline for the comparison at the end.
  for (int f = 0; f < 2; ++f) digests[f] = tableDigests(filePath(folder, kFiles[f]));

  // The first department and user rows are whole: the walk logs in as them.
  QString department, user;
  {
    wb::Database db;
    if (db.open(filePath(folder, kFiles[0]))) {
      // The query's columns are read by 1-based position, so 1 is the department and 2 the user.
      wb::Query q = db.query(QStringLiteral("SELECT 科室, 用户 FROM 用户 ORDER BY 编号 LIMIT 1"));
      if (q.next()) {
        department = q.text(1);
        user = q.text(2);
      }
    }
  }
  // Every action settles the event loop before the next one, and report.steps counts the actions
  // taken.
  auto step = [&] {
    settle();
    ++report.steps;
  };

  // ---- the login lists, and the login itself ----
  hooks() = Hooks();
  InstallHooks();
  {
    LoginWindow login;
    // Every department in the login list is selected once, so each department row's data is read.
    for (int i = 0; i < login.departmentBox()->count(); ++i) {
      login.departmentBox()->setCurrentIndex(i);
      step();
    }
    // An empty name gives findText -1, which leaves the box with no selection.
    login.departmentBox()->setCurrentIndex(login.departmentBox()->findText(department));
    login.userBox()->setCurrentIndex(login.userBox()->findText(user));
    login.passwordBox()->setText(wbfixture::kPassword);
    login.okButton()->click();
    step();
  }
  if (!mainWindow()) {
    // The user's row did not let the login through: the rest is walked as that user.
    AppState& s = app();
    s.currentUserName = user;
    s.currentDepartment = department;
    // Every right is granted so that the walk reaches every window, even when the damaged user row
    // gave fewer rights.
    s.rightSystemAdmin = s.rightWriteOthersRecords = s.rightReviseOthersRecords =
        s.rightReadDischargedRecords = s.rightDrawTemperatureChart = s.rightStatisticsQuery = true;
    OpenMainWindow(nullptr);
    step();
  }
  MainWindow& mw = *mainWindow();
  auto* patientTabs = mw.unitAs<QTabBar>(QStringLiteral("患者选择夹"));
  auto* recordTabs = mw.unitAs<QTabBar>(QStringLiteral("病历选择夹"));

  // ---- the three lists on both tabs, every patient and every record ----
  QTreeWidget* tree = mw.patientTree();
  // Opens up to limit patients from the top of the tree and shows each record tab for each one.
  // With withChart, it also opens the temperature chart, visits every chart tab and pages through
  // it.
  auto openListed = [&](int limit, bool withChart) {
    for (int i = 0; i < qMin(limit, tree->topLevelItemCount()); ++i) {
      tree->setCurrentItem(tree->topLevelItem(i));
      step();
      for (int t = 0; recordTabs && t < recordTabs->count(); ++t) {
        recordTabs->setCurrentIndex(t);
        step();
      }
      if (!withChart || !tree->currentItem()) continue;
      QAction* chartItem =
          mw.popupMenu(QStringLiteral("列表菜单"))->findChild<QAction*>(QStringLiteral("体 温 单"));
      if (!chartItem) continue;
      chartItem->trigger();
      step();
      chart::TemperatureChartWindow* chart = temperatureChartWindow();
      if (!chart) continue;
      for (int tab = 0; tab < chart->tabs()->count(); ++tab) {
        chart->tabs()->setCurrentIndex(tab);
        step();
      }
      auto* next = chart->unitAs<QPushButton>(QStringLiteral("按钮6"));
      auto* page = chart->unitAs<QLineEdit>(QStringLiteral("页码编辑框"));
      // At most three next pages are asked for, and only while the button stays enabled.
      for (int k = 0; k < 3 && next && next->isEnabled(); ++k) {
        next->click();
        step();
      }
      // The page box is then given the page before the last and, after that, a letter, so that
      // both a number near the end and text that is not a number reach the page handler.
      if (page && next) {
        page->setText(QString::number(chart->lastPage() - 1));
        next->click();
        step();
        page->setText(QStringLiteral("x"));
        next->click();
        step();
      }
      CloseContentFrameWindow();
      step();
    }
  };
  // On the first patient tab two patients of each state are opened; on every other tab one is. The
  // chart is opened only for patients in hospital on the first tab.
  for (int tab = 0; patientTabs && tab < patientTabs->count(); ++tab) {
    patientTabs->setCurrentIndex(tab);
    step();
    for (QRadioButton* state : {mw.inHospitalButton(), mw.pendingButton(), mw.dischargedButton()}) {
      state->click();
      step();
      openListed(tab == 0 ? 2 : 1, tab == 0 && state == mw.inHospitalButton());
    }
  }

  // ---- the search, by initials and by diagnosis ----
  auto* search = mw.unitAs<QLineEdit>(QStringLiteral("检索编辑框"));
  // Two radio buttons times two texts make four searches: W and an empty search under each button,
  // each followed by opening the first patient found.
  for (const char* byWhat : {"单选框6", "单选框7"})
    for (const QString& typed : {QStringLiteral("W"), QString()}) {
      if (auto* b = mw.unitAs<QRadioButton>(QString::fromUtf8(byWhat))) b->setChecked(true);
      if (search) search->setText(typed);
      OnButton8Clicked();
      step();
      openListed(1, false);
    }

  // ---- the assistant's lists beside the first patient in hospital ----
  mw.inHospitalButton()->click();
  step();
  openListed(1, false);
  if (auto* tabs = mw.unitAs<QTabBar>(QStringLiteral("助手选择夹"))) {
    if (QWidget* pane = mw.unit(QStringLiteral("助手外形框"))) pane->show();
    for (int tab = 0; tab < tabs->count(); ++tab) {
      tabs->setCurrentIndex(tab);
      // When the template frame is 40 pixels wide or less, the tab handler is also called directly
      // before the lists are read.
      if (mw.unit(QStringLiteral("模板外形框"))->width() <= 40) OnAssistantTabsClicked();
      step();
      for (QRadioButton* shared : {mw.unitAs<QRadioButton>(QStringLiteral("个人单选框")),
                                   mw.unitAs<QRadioButton>(QStringLiteral("科室单选框"))}) {
        if (!shared) continue;
        shared->click();
        step();
        QTreeWidget* list = assistantTree();
        // Up to three top-level entries are opened. An entry with children opens its first child
        // instead.
        for (int i = 0; list && i < qMin(3, list->topLevelItemCount()); ++i) {
          QTreeWidgetItem* item = list->topLevelItem(i);
          list->setCurrentItem(item->childCount() ? item->child(0) : item);
          OpenSelectedTemplate(1);
          step();
        }
      }
    }
  }

  // ---- the statistics, every one over a range holding the rows ----
  callHook(hooks().onStatisticsMenuStatisticDataSelected);
  step();
  if (auto* w =
          qobject_cast<StatisticsWindow*>(wb::loadedWindow(QStringLiteral("StatisticsWindow")))) {
    // The range from 2000 to the start of 2014 covers the 2013 admissions that makeWard adds.
    w->startDateBox()->setDate(QDate(2000, 1, 1));
    w->endDateBox()->setDate(QDate(2014, 1, 1));
    const auto& captions = StatisticCaptions();
    // Every caption of every statistics group is chosen and run once.
    for (int g = 0; g < int(captions.size()); ++g)
      for (int i = 0; i < int(captions[g].size()); ++i) {
        w->chooseStatistic(g, i);
        w->OnStatisticsButtonClicked();
        step();
      }
    w->OnStatisticsWindowExitButtonClicked();
    step();
  }

  // ---- the settings pages ----
  callHook(hooks().onMaintenanceMenuSettingsSelected);
  step();
  if (SystemSettingsWindow* w = loadedSystemSettingsWindow()) {
    for (int i = 0; i < w->itemTree()->topLevelItemCount(); ++i) {
      w->itemTree()->setCurrentItem(w->itemTree()->topLevelItem(i));
      step();
    }
    OnExitSettingsButtonClicked();
    step();
  }

  // ---- the format templates of both papers ----
  callHook(hooks().onMaintenanceMenuFormatTemplatesSelected);
  step();
  auto* list = mw.unitAs<QTreeWidget>(QStringLiteral("格式模板列表框"));
  // The templates are walked only when the format template frame is showing after the menu hook.
  if (list && mw.unit(QStringLiteral("格式模板框"))->isVisible()) {
    // Each paper's list is loaded in turn, A4 then B5, and every template in it is opened.
    for (auto listPaper : {&ListA4FormatTemplates, &ListB5FormatTemplates}) {
      listPaper();
      step();
      for (int i = 0; i < list->topLevelItemCount(); ++i) {
        list->setCurrentItem(list->topLevelItem(i));
        OpenSelectedFormatTemplate(1);
        step();
      }
    }
    LeaveFormatTemplatePage();
    step();
  }

  delete mainWindow();
  // Objects queued for deleteLater by the closing windows are deleted now, before the connections
  // are closed.
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  settle();
  // Every connection the program still holds on either file is closed, so that the second digest
  // is read with no program connection open.
  for (const char* file : kFiles) wb::Database::closeAllOn(filePath(folder, file));

  report.shown = seam.shown;
  // The seam's failures, such as windows that bypassed it, count as faults beside the digest
  // differences.
  report.faults = seam.failures();
  for (int f = 0; f < 2; ++f) {
    const QMap<QString, QByteArray> after = tableDigests(filePath(folder, kFiles[f]));
    // A table missing afterwards reads as an empty digest and is reported as changed; a table that
    // appeared is reported by the second loop.
    for (auto it = digests[f].cbegin(); it != digests[f].cend(); ++it)
      if (after.value(it.key()) != it.value())
        report.faults << QStringLiteral("reading changed %1 of %2")
                             .arg(it.key(), QString::fromUtf8(kFiles[f]));
    for (auto it = after.cbegin(); it != after.cend(); ++it)
      if (!digests[f].contains(it.key()))
        report.faults
            << QStringLiteral("reading made %1 in %2").arg(it.key(), QString::fromUtf8(kFiles[f]));
  }
  return report;
}

}  // namespace wbtest::rows
