#include "admin/system_settings_window.h"

#include <QLabel>
#include <QSignalBlocker>
#include <QToolButton>
#include <QTreeWidget>

#include "admin/user_accounts.h"
#include "platform/text/text.h"
#include "platform/ui/frame_hosting.h"
#include "platform/ui/grid_unit.h"
#include "platform/ui/tree_colours.h"
#include "records/record_view.h"
#include "records/replace_question_dialog.h"
#include "startup/app_state.h"
#include "startup/confirm_dialog.h"
#include "startup/database_access.h"
#include "startup/main_window.h"

namespace {

enum Item {
  HospitalName = 0,
  Departments = 1,
  Users = 2,
  FirstList = 3,
  LastList = 9,
  Paper = 10,
  Header = 11
};

const char* const kCaptions[12] = {"医院名称", "科室设置", "用户权限", "诊断名称",
                                   "常用主诉", "常用地址", "医嘱用法", "医嘱频次",
                                   "草药用法", "文字医嘱", "格式纸张", "页眉项目"};

const char* const kHelp[12] = {
    "双击医院名称行，进入编辑状态后输入医院名称，输入完毕后鼠标在空白处点击，结束编辑状态然后再保存"
    "。",
    "在此可以维护医院临床科室，可随意添加、删除科室。输入科室床位数后便于统计功能。鼠标双击可设置默"
    "认科室，设置默认科室后。每次登陆系统时会自动选择默认科室。",
    "在此可设置每个用户的权限，如果要添加、删除用户。请进入 维护-用户密码窗口设置。",
    "此处维护的诊断信息，在添加患者窗口中可选择。",
    "此处维护的主诉信息，在添加患者窗口中可选择。",
    "此处维护的地址信息，在添加患者窗口中可选择。",
    "此处维护的医嘱用法信息，为具医嘱时选择项。",
    "此处维护的医嘱频次信息，为具医嘱时选择项。",
    "此处维护的草药用法信息，为具医嘱时选择项。",
    "此处维护的文字医嘱信息，为具医嘱时选择项。",
    "此处维护医院病历纸张大小格式",
    "此处维护病历页眉中显示的项目，此处显示项目，前提为格式模版中选中【添加页眉】"};

// 备注 of the dictionary lists (items 3 to 9) and their column captions.
const char* const kCategories[7] = {"疾病名称", "主诉",     "联系地址", "医嘱用法",
                                    "医嘱频次", "草药用法", "文字医嘱"};
const char* const kListHeaders[7] = {"常 用 诊 断", "常 用 主 诉", "常 用 地 址", "医 嘱 用 法",
                                     "医 嘱 频 次", "草 药 用 法", "文 字 医 嘱"};

// What the save message of each item names.
const char* const kSavedNames[12] = {"医院名称", "科室信息", "用户信息", "诊断信息",
                                     "主诉信息", "联系地址", "医嘱用法", "医嘱频次",
                                     "草药用法", "文字医嘱", "纸张格式", "页眉项目"};

const char* const kRightColumns[8] = {"XTGL", "SXBL", "XGBL", "CYBL",
                                      "HZTW", "YZCF", "YZWH", "TJCX"};

const QString kMark = QStringLiteral("√");
const QColor kHeaderColour(0, 62, 62);

struct Column {
  const char* header;
  int width;
};

void setColumns(wb::GridUnit* grid, int rows, std::initializer_list<Column> columns) {
  grid->setRowCount(rows);
  grid->setColumnCount(static_cast<int>(columns.size()));
  int c = 0;
  for (const Column& col : columns) {
    grid->setColumnWidth(c, col.width);
    grid->SetGridCell(0, c, QString::fromUtf8(col.header));
    ++c;
  }
  grid->setRowHeight(0, 30);
}

QPointer<SystemSettingsWindow>& theSettingsWindow() {
  static QPointer<SystemSettingsWindow> window;
  return window;
}

// "…保存成功！" when the write went through, "…保存失败！" when it did not;
// a save whose log rows could not be written says so.
void showSaveResult(const QString& what, bool ok, bool logged = true) {
  if (ok && !logged) {
    ShowConfirmDialog(what + QStringLiteral("保存成功，但操作日志没有写入！"), 0);
    return;
  }
  // A failure whose cause lies in the database files names them.
  ShowConfirmDialog(what + (ok ? QStringLiteral("保存成功！")
                               : QStringLiteral("保存失败！") + DatabaseCauseLine()),
                    0);
}

}  // namespace

SystemSettingsWindow* loadedSystemSettingsWindow() {
  SystemSettingsWindow* w = theSettingsWindow().data();
  return wb::isWindowLoaded(w) ? w : nullptr;
}

SystemSettingsWindow::SystemSettingsWindow(QWidget* owner) : QWidget(owner) {
  setObjectName(QStringLiteral("SystemSettingsWindow"));
  resize(750, 526);
  tree_ = new QTreeWidget(this);
  tree_->setObjectName(QStringLiteral("项目列表框"));
  tree_->setGeometry(1, 1, 160, 424);
  tree_->setHeaderHidden(true);
  tree_->setRootIsDecorated(false);
  // Rows a hand can hit, not packed edge to edge.
  for (const char* caption : kCaptions)
    (new QTreeWidgetItem(tree_, QStringList{QString::fromUtf8(caption)}))
        ->setSizeHint(0, QSize(0, 22));
  wb::installTreeColours(tree_);
  grid_ = new wb::GridUnit(this);
  grid_->setObjectName(QStringLiteral("高级表格1"));
  grid_->setGeometry(170, 1, 480, 343);
  help_ = new QLabel(this);
  help_->setObjectName(QStringLiteral("帮助标签"));
  help_->setGeometry(170, 344, 296, 80);
  help_->setWordWrap(true);
  help_->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  help_->setTextFormat(Qt::PlainText);
  for (QWidget* w :
       {static_cast<QWidget*>(tree_), static_cast<QWidget*>(grid_), static_cast<QWidget*>(help_)})
    units_.insert(w->objectName(), w);

  connect(tree_, &QTreeWidget::currentItemChanged, this, [this] { ShowSettingsItem(1); });
  connect(grid_, &wb::GridUnit::cellClicked, this, [this](int, int) {
    const QPoint p = grid_->lastPressPosition();
    OnAdvancedGrid1ClickedAt(p.x(), p.y());
  });
  if (MainWindow* m = mainWindow()) patientTree_ = m->patientTree();
  theSettingsWindow() = this;
  OnSystemSettingsWindowCreated();
}

SystemSettingsWindow::~SystemSettingsWindow() { OnSystemSettingsWindowWillBeDestroyed(); }

void SystemSettingsWindow::OnSystemSettingsWindowCreated() {
  EmbedInSettingsFrame(this);
  {
    const QSignalBlocker quiet(tree_);
    tree_->setCurrentItem(tree_->topLevelItem(0));
  }
  ShowSettingsItem(1);
  wb::setCustomDrawTree(tree_);
}

void SystemSettingsWindow::OnSystemSettingsWindowWillBeDestroyed() {
  // The tree goes: the patient list is coloured again, unless it went first
  // (the whole main window closing).
  if (wb::customDrawTree() == tree_) wb::setCustomDrawTree(patientTree_.data());
}

wb::UnitRects SystemSettingsWindow::layoutFor(QSize client) {
  const int w = client.width(), h = client.height();
  wb::UnitRects r;
  r.insert(QStringLiteral("项目列表框"), QRect(1, 1, 160, h - 2));
  const QRect grid(170, 1, w - 171, h - 83);
  r.insert(QStringLiteral("高级表格1"), grid);
  r.insert(QStringLiteral("帮助标签"), QRect(170, grid.top() + grid.height() + 1, w - 171, 80));
  return r;
}

void SystemSettingsWindow::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  OnSystemSettingsWindowResized();
}

void SystemSettingsWindow::OnSystemSettingsWindowResized() {
  wb::applyUnitGeometries(units_, layoutFor(size()));
}

int SystemSettingsWindow::currentItem() const {
  QTreeWidgetItem* it = tree_->currentItem();
  return it ? tree_->indexOfTopLevelItem(it) : -1;
}

QString SystemSettingsWindow::itemCaption() const {
  QTreeWidgetItem* it = tree_->currentItem();
  return it ? it->text(0) : QString();
}

void SystemSettingsWindow::setItemButtonsEnabled(bool enabled) {
  if (MainWindow* w = mainWindow())
    for (const char* name : {"添加项目按钮", "删除项目按钮"})
      if (QWidget* b = w->unit(QString::fromUtf8(name))) b->setEnabled(enabled);
}

bool SystemSettingsWindow::OpenSettingsDatabase() {
  return connection_.open(app().mainDatabasePath());
}

void SystemSettingsWindow::fillDictionary(const QString& category) {
  if (!connection_.open(app().formatDatabasePath())) return;
  {
    wb::Query q = connection_.query(
        QStringLiteral(
            "select rowid, 项目 from 系统设置 where 备注=? order by 项目 COLLATE pinyin, "
            "rowid"),
        {category});
    while (q.next()) {
      const int r = grid_->InsertGridRow();
      grid_->SetGridCell(r, 0, QString::number(r));
      grid_->SetGridCell(r, 1, q.text(2));
      rememberRow(r, q.value(1), {{QStringLiteral("项目"), q.value(2)}});
    }
  }
  connection_.close();
}

QVariant SystemSettingsWindow::cellValue(int row, const SettingsColumn& column) const {
  if (column.kind == SettingsColumn::Check) return grid_->GetGridCheck(row, column.grid);
  return grid_->GetGridCell(row, column.grid);
}

std::vector<SettingsColumn> SystemSettingsWindow::columns() const {
  using C = SettingsColumn;
  switch (currentItem()) {
    case HospitalName:
      // One line atop every record and chart: checked as every line typed is.
      return {{1, QStringLiteral("医院名称"), C::OptionalName, kMostHospitalNameBytes}};
    case Departments:
      return {{1, QStringLiteral("科室"), C::Name},
              {2, QStringLiteral("床位"), C::Beds},
              {3, QStringLiteral("默认"), C::Mark}};
    case Users: {
      std::vector<C> out{{1, QStringLiteral("用户"), C::Name},
                         {2, QStringLiteral("级别"), C::Text},
                         {3, QStringLiteral("科室"), C::Text}};
      for (int i = 0; i < 8; ++i)
        out.push_back({4 + i, QString::fromUtf8(kRightColumns[i]), C::Check});
      return out;
    }
    case Header:
      return {{2, QStringLiteral("选中"), C::Flag}};
    case Paper:
      return {};
    default:
      return {{1, QStringLiteral("项目"), C::OptionalName}};
  }
}

void SystemSettingsWindow::rememberRow(int row, const QVariant& key, const QVariantMap& stored) {
  QVariantMap cells;
  for (const SettingsColumn& c : columns()) cells.insert(c.column, cellValue(row, c));
  grid_->setRowData(row, QVariantMap{{QStringLiteral("key"), key},
                                     {QStringLiteral("stored"), stored},
                                     {QStringLiteral("cells"), cells}});
}

QString SystemSettingsWindow::fieldName(int column) const {
  return grid_->GetGridCell(0, column).remove(QLatin1Char(' '));
}

SettingsRow SystemSettingsWindow::rowAt(int r, QString* refusal) const {
  const QVariantMap meta = grid_->rowData(r).toMap();
  const QVariantMap cells = meta.value(QStringLiteral("cells")).toMap();
  SettingsRow row;
  row.key = meta.value(QStringLiteral("key"));
  row.shown = meta.value(QStringLiteral("stored")).toMap();
  // A question names the row as the grid showed it (the one hospital name
  // needs no name).
  if (currentItem() != HospitalName) row.label = grid_->GetGridCell(r, 1);
  for (const SettingsColumn& c : columns())
    if (c.grid == 1 && row.key.isValid() && currentItem() != HospitalName)
      row.label = cells.value(c.column).toString();
  for (const SettingsColumn& c : columns()) {
    const QVariant now = cellValue(r, c);
    // An unchanged cell keeps the stored value it shows, whatever its form.
    if (row.key.isValid() && now == cells.value(c.column)) {
      row.mine.insert(c.column, row.shown.value(c.column));
      continue;
    }
    if (refusal && refusal->isEmpty())
      *refusal = c.refusal(
          now, (currentItem() == HospitalName ? QString() : QStringLiteral("第 %1 行的").arg(r)) +
                   fieldName(c.grid));
    row.mine.insert(c.column, c.stored(now));
  }
  return row;
}

QVector<SettingsRow> SystemSettingsWindow::changedRows(int lastRow, QString* refusal) const {
  QVector<SettingsRow> rows;
  for (int r = 1; r <= lastRow && r < grid_->rowCount(); ++r) rows << rowAt(r, refusal);
  rows << deleted_;
  return rows;
}

void SystemSettingsWindow::ShowSettingsItem(int) {
  AppState& s = app();
  grid_->ResetGridFormatting();
  deleted_.clear();
  setItemButtonsEnabled(true);
  const int item = currentItem();
  if (item < 0 || item > 11) return;
  if (item == HospitalName || item == Users || item == Paper || item == Header)
    setItemButtonsEnabled(false);
  help_->setText(QString::fromUtf8(kHelp[item]));
  const Qt::Alignment centre = Qt::AlignHCenter, left = Qt::AlignLeft;

  switch (item) {
    case HospitalName: {
      setColumns(grid_, 2, {{"编号", 40}, {"医 院 名 称", 400}});
      QVariant key, stored = s.hospitalName;
      if (OpenSettingsDatabase()) {
        wb::Query q = connection_.query(
            QStringLiteral("select rowid, 医院名称 from 备份 order by rowid limit 1"));
        if (q.next()) {
          key = q.value(1);
          stored = q.value(2);  // a stored NULL stays NULL, not the "" it shows as
          s.hospitalName = q.text(2);
        }
      }
      grid_->SetGridCell(1, 0, QStringLiteral("1"));
      grid_->SetGridCell(1, 1, s.hospitalName);
      grid_->SetGridRangeAlignment(1, 0, 1, 0, centre);
      rememberRow(1, key, {{QStringLiteral("医院名称"), stored}});
      break;
    }
    case Departments: {
      setColumns(grid_, 1, {{"编号", 40}, {"科室名称", 140}, {"床位数", 60}, {"设为默认", 100}});
      if (OpenSettingsDatabase()) {
        wb::Query q = connection_.query(QStringLiteral(
            "select 编号, 科室, 床位, 默认 from 科室 order by 科室 COLLATE pinyin, 编号"));
        while (q.next()) {
          const int r = grid_->InsertGridRow();
          grid_->SetGridCell(r, 0, QString::number(r));
          grid_->SetGridCell(r, 1, q.text(2));
          grid_->SetGridCell(r, 2, q.text(3));
          grid_->SetGridCell(r, 3, q.text(4));
          rememberRow(r, q.value(1),
                      {{QStringLiteral("科室"), q.value(2)},
                       {QStringLiteral("床位"), q.value(3)},
                       {QStringLiteral("默认"), q.value(4)}});
        }
      }
      grid_->SetGridRangeReadOnly(0, 3, grid_->rowCount() - 1, 3);
      break;
    }
    case Users: {
      setColumns(grid_, 1,
                 {{"编号", 30},
                  {"姓名", 70},
                  {"级别", 65},
                  {"科室", 70},
                  {"系统管理", 70},
                  {"书写权限", 70},
                  {"修改权限", 70},
                  {"查阅权限", 70},
                  {"绘制体温", 70},
                  {"医嘱处方", 70},
                  {"医嘱维护", 70},
                  {"统计查询", 70},
                  {"", 0}});
      grid_->SetGridCell(0, 12, QString());
      grid_->setColumnHidden(12, true);
      grid_->SetGridColumnInputKind(2, wb::GridUnit::ChoiceInput,
                                    {QStringLiteral("医师"), QStringLiteral("护师")});
      QStringList departments;
      if (OpenSettingsDatabase()) {
        {
          wb::Query q = connection_.query(
              QStringLiteral("select 科室 from 科室 order by 科室 COLLATE pinyin, 编号"));
          while (q.next()) departments << q.text(1);
        }
        grid_->SetGridColumnInputKind(3, wb::GridUnit::ChoiceInput, departments);
        for (int c = 4; c <= 11; ++c) grid_->SetGridColumnInputKind(c, wb::GridUnit::CheckInput);
        wb::Query q = connection_.query(QStringLiteral(
            "select * from 用户 order by 科室 COLLATE pinyin, 用户 COLLATE pinyin, 编号"));
        while (q.next()) {
          const int r = grid_->InsertGridRow();
          grid_->setRowHeight(r, 26);
          grid_->SetGridCell(r, 0, QString::number(r));
          QVariantMap stored;
          for (const char* column : {"用户", "级别", "科室"}) {
            const QString name = QString::fromUtf8(column);
            stored.insert(name, q.value(name));
          }
          grid_->SetGridCell(r, 1, q.text(QStringLiteral("用户")));
          grid_->SetGridCell(r, 2, q.text(QStringLiteral("级别")));
          grid_->SetGridCell(r, 3, q.text(QStringLiteral("科室")));
          for (int i = 0; i < 8; ++i) {
            const QString right = QString::fromUtf8(kRightColumns[i]);
            grid_->SetGridCheck(r, 4 + i, q.boolean(right));
            stored.insert(right, q.value(right));
          }
          grid_->SetGridCell(r, 12, q.text(QStringLiteral("编号")));
          rememberRow(r, q.value(QStringLiteral("编号")), stored);
        }
      }
      grid_->SetGridRangeWordWrap(0, 4, 0, 12);
      break;
    }
    case Paper: {
      setColumns(grid_, 3, {{"编号", 40}, {"纸张格式", 400}, {"是否应用", 80}});
      const bool a4 = s.paperField == QStringLiteral("A4数据");
      grid_->SetGridCell(1, 0, QStringLiteral("1"));
      grid_->SetGridCell(1, 1, QStringLiteral("A4 纸张"));
      grid_->SetGridCell(1, 2, a4 ? kMark : QString(""));
      grid_->SetGridCell(2, 0, QStringLiteral("2"));
      grid_->SetGridCell(2, 1, QStringLiteral("16K 纸张"));
      grid_->SetGridCell(2, 2, a4 ? QString("") : kMark);
      grid_->SetGridRangeAlignment(0, 0, 2, 2, centre);
      grid_->SetGridRangeReadOnly(1, 1, 2, 2);
      grid_->setRowData(1, QVariantMap{{QStringLiteral("a4"), a4}});
      break;
    }
    case Header: {
      setColumns(grid_, 1, {{"编号", 40}, {"页眉项目", 400}, {"是否显示", 80}});
      if (connection_.open(s.formatDatabasePath())) {
        {
          wb::Query q =
              connection_.query(QStringLiteral("select 项目, 选中 from 抬头 order by 编号"));
          while (q.next()) {
            const int r = grid_->InsertGridRow();
            grid_->SetGridCell(r, 0, QString::number(r));
            grid_->SetGridCell(r, 1, q.text(1));
            grid_->SetGridCell(r, 2, q.boolean(QStringLiteral("选中")) ? kMark : QString(""));
            // Grid row i stands for the 抬头 row 编号 i.
            rememberRow(r, r, {{QStringLiteral("选中"), q.value(2)}});
          }
        }
        connection_.close();
      }
      grid_->SetGridRangeAlignment(0, 0, grid_->rowCount() - 1, 2, centre);
      grid_->SetGridRangeReadOnly(1, 1, grid_->rowCount() - 1, 2);
      break;
    }
    default: {  // the dictionary lists
      const int k = item - FirstList;
      setColumns(grid_, 1, {{"编号", 40}, {kListHeaders[k], 400}});
      fillDictionary(QString::fromUtf8(kCategories[k]));
      grid_->SetGridRangeAlignment(1, 1, grid_->rowCount() - 1, 1, left);
      break;
    }
  }
  grid_->FormatHeaderRow(30, kHeaderColour, item == Users);
}

void SystemSettingsWindow::OnAdvancedGrid1ClickedAt(int x, int) {
  const int item = currentItem();
  const int row = grid_->currentRow();
  if (row <= 0) return;
  // One mark in the column: a click on the marked row clears it.
  auto single = [&](int column) {
    if (grid_->GetGridCell(row, column) == kMark) {
      grid_->SetGridCell(row, column, QString(""));
      return;
    }
    for (int r = 1; r < grid_->rowCount(); ++r) grid_->SetGridCell(r, column, QString(""));
    grid_->SetGridCell(row, column, kMark);
  };
  if (item == Departments && x > 240) {
    single(3);
  } else if (item == Paper && x > 440) {
    single(2);
  } else if (item == Header && x > 440) {
    grid_->SetGridCell(row, 2, grid_->GetGridCell(row, 2) == kMark ? QString("") : kMark);
  }
}

void SystemSettingsWindow::OnAddItemButtonClicked() {
  if (!app().rightSystemAdmin) return;
  const int item = currentItem();
  if (item != Departments && (item < FirstList || item > LastList)) return;
  const int r = grid_->InsertGridRow();
  grid_->SetGridCell(r, 0, QString::number(grid_->rowCount() - 1));
  grid_->SetGridCell(r, 1, QString(""));
  grid_->SetGridRangeAlignment(1, 1, grid_->rowCount() - 1, 1, Qt::AlignLeft);
  if (item == Departments) grid_->SetGridRangeReadOnly(0, 3, grid_->rowCount() - 1, 3);
}

void SystemSettingsWindow::OnDeleteItemButtonClicked() {
  if (!app().rightSystemAdmin) return;
  const int item = currentItem();
  if (item != Departments && (item < FirstList || item > LastList)) return;
  const int row = grid_->currentRow();
  // The header row is not an entry: nothing is deleted.
  if (row < 1) return;
  // A stored row goes from the database, and into the log, with the save; a
  // row added since the grid was filled was never stored.
  SettingsRow deleted = rowAt(row, nullptr);
  if (deleted.key.isValid()) {
    deleted.deleted = true;
    deleted_ << deleted;
  }
  grid_->DeleteGridRow(row);
}

void SystemSettingsWindow::OnSaveItemButtonClicked() { SaveSettingsItem(); }

bool SystemSettingsWindow::saveSettings() {
  AppState& s = app();
  const int item = currentItem();
  if (item < 0 || item > 11) return false;
  const QString caption = itemCaption();
  QVector<SettingsRow> rows;
  // The rows the save really deleted (not those someone else deleted first).
  QVector<int> deletedNow;
  // The log rows of this save: the deletions it stored, named as they were
  // stored (not as typed over since), then the save itself.
  auto log = [&](wb::Database& db) {
    QStringList entries;
    for (int i : std::as_const(deletedNow))
      for (const SettingsColumn& c : columns())
        if (c.grid == 1)
          entries << QStringLiteral("删除设置：") + caption + QStringLiteral("—") +
                         c.spoken(rows.at(i).shown.value(c.column));
    entries << QStringLiteral("保存设置：") + caption;
    for (const QString& entry : std::as_const(entries))
      if (!WriteSettingsLogEntry(db, LogKind::Settings, entry, SettingsSubject(caption)))
        return false;
    return true;
  };
  // The entries of an item kept in dzbl.mdb (the page-header items too) are
  // written in the item's own transaction: a save is never stored without
  // them. Those of fwqdz.mdb alone follow its commit, and a save whose
  // entries could not follow says so.
  bool logged = true;
  auto logAfter = [&] {
    wb::Database db;
    logged = db.open(s.mainDatabasePath()) && db.transaction([&] { return log(db); });
  };
  const QString what = QString::fromUtf8(kSavedNames[item]);

  if (item == Paper) {
    const bool a4 = grid_->GetGridCell(1, 2) == kMark;
    const bool shownA4 = grid_->rowData(1).toMap().value(QStringLiteral("a4")).toBool();
    bool stored = shownA4;
    // Only a choice this user made is written, and never over another's. With
    // two papers, what someone else stored since is this choice too or the
    // one shown: there is nothing to ask about.
    const bool ok = connection_.open(s.formatDatabasePath()) && connection_.transaction([&] {
      // A file without a 基础模板 row keeps no paper at all: nothing is saved.
      wb::Query q =
          connection_.query(QStringLiteral("select 纸张数据 from 基础模板 order by 编号 limit 1"));
      if (!q.next()) return false;
      stored = q.boolean(QStringLiteral("纸张数据"));
      if (a4 == shownA4 || a4 == stored) return true;
      int changed = 0;
      if (!connection_.exec(QStringLiteral("UPDATE 基础模板 SET 纸张数据=?"), {a4 ? 1 : 0},
                            &changed) ||
          changed == 0)
        return false;
      stored = a4;
      return true;
    });
    connection_.close();
    if (ok) {
      logAfter();
      s.paperField = stored ? QStringLiteral("A4数据") : QStringLiteral("B5数据");
      s.addMenuFormatTable = stored ? QStringLiteral("A格式模板") : QStringLiteral("B格式模板");
      ShowSettingsItem(1);
      // The 添加 menu lists the templates of the paper in force: build it anew,
      // so that its entries and their keys come from the same table.
      if (mainWindow()) LoadMainMenuBarWindow();
    }
    showSaveResult(what, ok, logged);
    return ok;
  }

  QString refusal;
  const int lastRow = item == Header ? qMin(5, grid_->rowCount() - 1) : grid_->rowCount() - 1;
  rows = changedRows(lastRow, &refusal);
  // A typed value that cannot be stored is named, and stays on screen.
  if (!refusal.isEmpty()) {
    ShowConfirmDialog(refusal, 0);
    return false;
  }
  const auto replace = [&](const QVector<SettingsConflict>& conflicts) {
    // The log lies in dzbl.mdb, whichever file keeps the item.
    wb::Database logged;
    return AskReplaceStoredValues(
        ChangedByOthersLine(caption),
        logged.open(s.mainDatabasePath()) ? LastSettingsSave(logged, caption)
                                          : StoredBy::logUnread(),
        SettingsConflictValues(rows, conflicts, columns(),
                               [this](const SettingsColumn& c) { return fieldName(c.grid); }));
  };
  SettingsOutcome outcome = SettingsOutcome::Failed;
  if (item == Header) {
    // Both files keep the same choice, since the menu bar reads it back from
    // dzbl.mdb; the second file is written inside the first one's
    // transaction, so that when it fails the first one is taken back as well.
    // dzbl.mdb commits first: a stop of the program between the two commits
    // leaves the choice in force and this window showing the old one, never
    // the window showing a choice that is not in force.
    const SettingsTable table{QStringLiteral("抬头"), QStringLiteral("编号"), {}, false};
    // Each of the five rows must be there to take its choice.
    auto fiveRows = [](wb::Database& db) {
      return db.scalar(QStringLiteral("select count(*) from 抬头 where 编号 between 1 and 5"))
                 .toInt() == 5;
    };
    wb::Database format, main;
    if (format.open(s.formatDatabasePath()) && main.open(s.mainDatabasePath()))
      outcome = StoreSettingsRows(
          &rows,
          [&](QVector<SettingsConflict>* conflicts) {
            return format.transaction([&] {
              return fiveRows(format) && WriteSettingsRows(format, table, rows, conflicts) &&
                     main.transaction([&] {
                       if (!fiveRows(main)) return false;
                       for (const SettingsRow& row : std::as_const(rows)) {
                         if (!SettingsColumnChanged(row, QStringLiteral("选中"))) continue;
                         int changed = 0;
                         if (!main.exec(QStringLiteral("UPDATE 抬头 SET 选中=? where 编号=?"),
                                        {row.mine.value(QStringLiteral("选中")), row.key},
                                        &changed) ||
                             changed != 1)
                           return false;
                       }
                       return log(main);
                     });
            });
          },
          replace);
  } else {
    const bool inMain = item == HospitalName || item == Departments || item == Users;
    SettingsTable table;
    switch (item) {
      case HospitalName:
        table = {QStringLiteral("备份"),
                 QStringLiteral("rowid"),
                 {{QStringLiteral("备份地址"), QString("")}},
                 true};
        break;
      case Departments:
        table = {QStringLiteral("科室"), QStringLiteral("编号"), {}, true};
        break;
      case Users:
        // An account deleted meanwhile cannot be made again: its password is gone.
        table = {QStringLiteral("用户"), QStringLiteral("编号"), {}, false};
        break;
      default:
        table = {QStringLiteral("系统设置"),
                 QStringLiteral("rowid"),
                 {{QStringLiteral("备注"), QString::fromUtf8(kCategories[item - FirstList])}},
                 true};
        break;
    }
    if (inMain ? OpenSettingsDatabase() : connection_.open(s.formatDatabasePath()))
      outcome = StoreSettingsRows(
          &rows,
          [&](QVector<SettingsConflict>* conflicts) {
            deletedNow.clear();
            return connection_.transaction([&] {
              // The program takes its hospital name from the first 备份 row: a
              // grid filled without one (none stored, or the file unread)
              // writes into the one found now, never a second row that would
              // not take effect.
              QVector<SettingsRow> write = rows;
              if (item == HospitalName && !write.first().key.isValid()) {
                wb::Query q = connection_.query(QStringLiteral("select min(rowid) from 备份"));
                if (!q.next()) return false;
                if (!q.value(1).isNull()) write.first().key = q.value(1);
              }
              if (!WriteSettingsRows(connection_, table, write, conflicts, &deletedNow))
                return false;
              if (item == Departments && !DepartmentNamesFree(connection_, rows, &refusal))
                return false;
              if (item == Users && !AccountsKeepRules(connection_, rows, &refusal)) return false;
              return !inMain || log(connection_);
            });
          },
          replace);
    if (!inMain) {
      connection_.close();
      if (outcome == SettingsOutcome::Stored) logAfter();
    }
  }
  if (outcome == SettingsOutcome::Stayed) return false;
  if (!refusal.isEmpty()) {
    ShowConfirmDialog(refusal, 0);
    return false;
  }
  if (outcome == SettingsOutcome::Stored) {
    // The grid shows what is stored now: this save and what others stored
    // beside it, with the rows' new keys; the program's state follows it.
    ShowSettingsItem(1);
    if (item == HospitalName) RefreshMainWindowTitle();
    if (item == Departments) {
      // The department marked default becomes the login's.
      for (int r = 1; r < grid_->rowCount(); ++r)
        if (grid_->GetGridCell(r, 3) == kMark) {
          s.currentDepartment = grid_->GetGridCell(r, 1);
          RefreshMainWindowTitle();
        }
    }
    if (item == Header) {
      bool shown[5] = {};
      for (int i = 1; i <= 5 && i < grid_->rowCount(); ++i)
        shown[i - 1] = grid_->GetGridCell(i, 2) == kMark;
      s.headerShowsName = shown[0];
      s.headerShowsDepartment = shown[1];
      s.headerShowsWard = shown[2];
      s.headerShowsBed = shown[3];
      s.headerShowsInpatientNo = shown[4];
    }
  }
  showSaveResult(what, outcome == SettingsOutcome::Stored, logged);
  return outcome == SettingsOutcome::Stored;
}

void SystemSettingsWindow::SaveSettingsItem() {
  if (!app().rightSystemAdmin) return;
  // An edit still open in the grid belongs to what is saved.
  grid_->CommitOpenEditor();
  saveSettings();
}

void RefreshMainWindowTitle() {
  MainWindow* w = mainWindow();
  if (!w) return;
  const AppState& s = app();
  const QString caption = wb::shownInLine(s.hospitalName) +
                          QStringLiteral(" 电子病历书写系统    ") +
                          wb::shownInLine(s.currentDepartment);
  w->titleLabel()->setText(caption);
  w->setWindowTitle(w->titleLabel()->text());
  if (QWidget* rule = w->unit(QStringLiteral("间隔线框")))
    rule->resize(wb::gbkLength(w->windowTitle()) * 21 / 2, rule->height());
}

void OnMaintenanceMenuSettingsSelected() {
  MainWindow* w = mainWindow();
  // Settings are a system manager's: no other road leads here.
  if (!w || !app().rightSystemAdmin) return;
  if (!MayLeaveRecordFrame()) return;
  w->unit(QStringLiteral("主页工具条"))->hide();
  w->unit(QStringLiteral("系统设置工具条"))->show();
  // The menu could put another window in the frame, destroying this one and
  // its unsaved edits: it waits until the page is left.
  w->menuFrame()->setEnabled(false);
  w->settingsFrame()->show();
  w->settingsFrame()->raise();
  if (SystemSettingsWindow* settings = loadedSystemSettingsWindow()) {
    // Shown again as it was left, unsaved edits included; kept aside while
    // the statistics stood in the frame, it takes its place back.
    bool inFrame = false;
    for (const FrameChild& child : std::as_const(app().settingsFrameChildren))
      inFrame = inFrame || child.window == settings;
    if (!inFrame) EmbedInSettingsFrame(settings);
    wb::setCustomDrawTree(settings->itemTree());
    settings->show();
    return;
  }
  new SystemSettingsWindow(w);
}

void KeepSettingsWindowAside() {
  SystemSettingsWindow* settings = loadedSystemSettingsWindow();
  if (!settings) return;
  QVector<FrameChild>& children = app().settingsFrameChildren;
  for (int i = children.size() - 1; i >= 0; --i)
    if (children.at(i).window == settings) children.removeAt(i);
  settings->hide();
}

void OnExitSettingsButtonClicked() {
  MainWindow* w = mainWindow();
  if (!w) return;
  w->unit(QStringLiteral("主页工具条"))->show();
  w->unit(QStringLiteral("主页工具条"))->setEnabled(true);
  w->unit(QStringLiteral("系统设置工具条"))->hide();
  w->menuFrame()->setEnabled(true);
  w->settingsFrame()->hide();
  w->settingsFrame()->lower();
  wb::setCustomDrawTree(w->patientTree());
}

void BindSystemSettingsToolBar() {
  MainWindow* w = mainWindow();
  if (!w) return;
  auto bind = [w](const char* name, void (SystemSettingsWindow::*routine)()) {
    if (auto* b = w->unitAs<QToolButton>(QString::fromUtf8(name)))
      QObject::connect(b, &QToolButton::clicked, w, [routine] {
        if (SystemSettingsWindow* s = loadedSystemSettingsWindow()) (s->*routine)();
      });
  };
  bind("添加项目按钮", &SystemSettingsWindow::OnAddItemButtonClicked);
  bind("删除项目按钮", &SystemSettingsWindow::OnDeleteItemButtonClicked);
  bind("保存项目按钮", &SystemSettingsWindow::OnSaveItemButtonClicked);
  if (auto* b = w->unitAs<QToolButton>(QStringLiteral("退出系统设置按钮")))
    QObject::connect(b, &QToolButton::clicked, w, [] { OnExitSettingsButtonClicked(); });
}
