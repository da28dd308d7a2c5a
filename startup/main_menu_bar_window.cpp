#include "startup/main_menu_bar_window.h"

#include <QAction>
#include <QFrame>
#include <QMenu>
#include <QMenuBar>
#include <QResizeEvent>

#include "startup/app_state.h"
#include "startup/hooks.h"
#include "startup/main_window.h"

namespace {

// Each creation gets its own window identity for the add-menu table.
int nextWindowId() {
  static int id = 0;
  return ++id;
}

const QStringList& headerItems() {
  static const QStringList items = {QStringLiteral("姓名"), QStringLiteral("科室"),
                                    QStringLiteral("病室"), QStringLiteral("床号"),
                                    QStringLiteral("住院号")};
  return items;
}

bool isFormatTemplateTable(const QString& table) {
  return table == QStringLiteral("A格式模板") || table == QStringLiteral("B格式模板");
}

void onMainWindow(void (MainWindow::*routine)()) {
  if (MainWindow* w = mainWindow()) (w->*routine)();
}

}  // namespace

MainMenuBarWindow::MainMenuBarWindow(QWidget* owner)
    : MenuBarWindow(owner, QStringLiteral("MainMenuBarWindow"), QSize(572, 79)) {
  auto hook = [](Hooks::Routine Hooks::*member) { return [member] { callHook(hooks().*member); }; };
  const QString sep = Separator;

  addMenu(QStringLiteral(" 文件 "),
          {{QStringLiteral("打开文件"), hook(&Hooks::openFileIntoRecord)},
           {sep, {}},
           {QStringLiteral("保存病历"), hook(&Hooks::onFileMenuSaveRecordSelected)},
           {QStringLiteral("另存为.."), hook(&Hooks::onFileMenuSaveAsSelected)},
           {sep, {}},
           {QStringLiteral("打印病历"), hook(&Hooks::printRecord)},
           {QStringLiteral("续打病历"), hook(&Hooks::continuePrintRecord)},
           {sep, {}},
           {QStringLiteral("退出系统"), [] { onMainWindow(&MainWindow::CloseMainWindow); }}});
  addMenu(QStringLiteral(" 病历 "),
          {{QStringLiteral("登记患者"), hook(&Hooks::onRecordMenuRegisterPatientSelected)},
           {QStringLiteral("删除患者"), hook(&Hooks::onRecordMenuDeletePatientSelected)},
           {sep, {}},
           {QStringLiteral("患者待结"), hook(&Hooks::movePatientToPending)},
           {QStringLiteral("病历出科"), hook(&Hooks::dischargePatient)},
           {QStringLiteral("患者返院"), hook(&Hooks::returnPatientToWard)}});
  {
    QList<Item> items;
    for (int n = 1; n <= 20; ++n)
      items.append({QStringLiteral("C%1").arg(n), [n] {
                      if (hooks().onAddMenuItemSelected) hooks().onAddMenuItemSelected(n);
                    }});
    items.append({sep, {}});
    items.append({QStringLiteral("更多模板"), hook(&Hooks::onAddMenuMoreTemplatesSelected)});
    QMenu* add = addMenu(QStringLiteral(" 添加 "), items);
    for (int n = 1; n <= 20; ++n)
      addItems_ << add->findChild<QAction*>(QStringLiteral("C%1").arg(n),
                                            Qt::FindDirectChildrenOnly);
  }
  addMenu(QStringLiteral(" 修订 "),
          {{QStringLiteral("接受修订"), hook(&Hooks::onRevisionMenuAcceptSelected)},
           {QStringLiteral("接受所有"), hook(&Hooks::onRevisionMenuAcceptAllSelected)},
           {sep, {}},
           {QStringLiteral("拒绝修订"), hook(&Hooks::onRevisionMenuRejectSelected)},
           {QStringLiteral("拒绝所有"), hook(&Hooks::onRevisionMenuRejectAllSelected)}});
  addMenu(QStringLiteral(" 编辑 "),
          {{QStringLiteral("剪切"), hook(&Hooks::onEditMenuCutSelected)},
           {QStringLiteral("复制"), hook(&Hooks::onEditMenuCopySelected)},
           {QStringLiteral("粘贴"), hook(&Hooks::onEditMenuPasteSelected)},
           {sep, {}},
           {QStringLiteral("撤销"), hook(&Hooks::onEditMenuUndoSelected)},
           {QStringLiteral("返回"), hook(&Hooks::onEditMenuRedoSelected)},
           {sep, {}},
           {QStringLiteral("替换"), hook(&Hooks::onEditMenuReplaceSelected)},
           {sep, {}},
           {QStringLiteral("字体"), hook(&Hooks::onEditMenuFontSelected)},
           {QStringLiteral("字符"), hook(&Hooks::onEditMenuCharacterSelected)},
           {QStringLiteral("图片"), hook(&Hooks::onEditMenuPictureSelected)}});
  addMenu(QStringLiteral(" 统计 "),
          {{QStringLiteral("统计数据"), hook(&Hooks::onStatisticsMenuStatisticDataSelected)}});
  addMenu(QStringLiteral(" 维护 "),
          {{QStringLiteral("用户密码"), hook(&Hooks::onMaintenanceMenuUserPasswordSelected)},
           {sep, {}},
           {QStringLiteral("系统设置"), hook(&Hooks::onMaintenanceMenuSettingsSelected)},
           {sep, {}},
           {QStringLiteral("格式模板"), hook(&Hooks::onMaintenanceMenuFormatTemplatesSelected)}});
  {
    QMenu* help =
        addMenu(QStringLiteral(" 帮助 "),
                {{QStringLiteral("使用说明"),
                  [] { onMainWindow(&MainWindow::OnHelpMenuInstructionsSelected); }},
                 {sep, {}},
                 {QStringLiteral("数据备份"), hook(&Hooks::onHelpMenuDataBackupSelected)},
                 {QStringLiteral("数据还原"), hook(&Hooks::onHelpMenuDataRestoreSelected)},
                 {sep, {}}});
    QMenu* download = help->addMenu(QStringLiteral("系统下载"));
    download->setObjectName(QStringLiteral("系统下载"));
    download->menuAction()->setObjectName(QStringLiteral("系统下载"));
    QAction* site1 = download->addAction(DownloadSite::Caption1);
    site1->setObjectName(DownloadSite::Caption1);
    connect(site1, &QAction::triggered, this,
            [] { onMainWindow(&MainWindow::OnHelpMenuDownloadSite1Selected); });
    QAction* site2 = download->addAction(DownloadSite::Caption2);
    site2->setObjectName(DownloadSite::Caption2);
    connect(site2, &QAction::triggered, this,
            [] { onMainWindow(&MainWindow::OnHelpMenuDownloadSite2Selected); });
  }

  OnMainMenuBarWindowCreated();
}

QAction* MainMenuBarWindow::addItem(int n) const {
  return n >= 1 && n <= addItems_.size() ? addItems_.at(n - 1) : nullptr;
}

void MainMenuBarWindow::OnMainMenuBarWindowCreated() {
  AppState& s = app();

  if (!s.rightSystemAdmin) {
    // The separators around 系统设置 go with it, so 维护 shows 用户密码 alone.
    for (const char* name : {"-1", "系统设置", "-2", "格式模板"})
      item(QStringLiteral(" 维护 "), QString::fromUtf8(name))->setVisible(false);
  }
  if (!s.rightStatisticsQuery) menu(QStringLiteral(" 统计 "))->menuAction()->setVisible(false);

  readPaperAndHeaderFlags();
  BuildAddMenuTable();
  LoadAddMenuCaptions();
  placeInMenuFrame();
}

void MainMenuBarWindow::readPaperAndHeaderFlags() {
  AppState& s = app();
  if (!database1_.open(s.mainDatabasePath())) return;
  s.templateScope = QStringLiteral("科室");

  bool paperRead = false;
  {
    wb::Database format;  // 数据库连接
    if (format.open(s.formatDatabasePath())) {
      wb::Query q =
          format.query(QStringLiteral("select 纸张数据 from 基础模板 order by 编号 limit 1"));
      if (q.next()) {
        s.headerFlagScratch = q.boolean(QStringLiteral("纸张数据"));
        paperRead = true;
      }
    }
  }
  // Without the format database the paper format stays what it was; only a
  // program that never read it takes B5.
  if (paperRead || s.paperField.isEmpty()) {
    const bool a4 = paperRead && s.headerFlagScratch;
    s.paperField = a4 ? QStringLiteral("A4数据") : QStringLiteral("B5数据");
    s.addMenuFormatTable = a4 ? QStringLiteral("A格式模板") : QStringLiteral("B格式模板");
  }

  bool* flags[] = {&s.headerShowsName, &s.headerShowsDepartment, &s.headerShowsWard,
                   &s.headerShowsBed, &s.headerShowsInpatientNo};
  for (int i = 0; i < headerItems().size(); ++i) {
    wb::Query q =
        database1_.query(QStringLiteral("select 选中 from 抬头 where 项目=? order by 编号 limit 1"),
                         {headerItems().at(i)});
    // A missing row means the item is not shown (not the previous item's choice).
    s.headerFlagScratch = q.next() && q.boolean(QStringLiteral("选中"));
    *flags[i] = s.headerFlagScratch;
  }
}

void MainMenuBarWindow::BuildAddMenuTable() {
  AppState& s = app();
  const int id = nextWindowId();
  s.addMenuItems = QVector<QPair<int, int>>(20);
  for (int n = 1; n <= 20; ++n) s.addMenuItems[n - 1] = {id, n};
}

void MainMenuBarWindow::hideAddItemsFrom(int n) {
  for (int i = n; i <= 20; ++i) addItem(i)->setVisible(false);
}

void MainMenuBarWindow::LoadAddMenuCaptions() {
  AppState& s = app();
  const QString table = s.addMenuFormatTable;
  // No template list to show: no slot may stand there with an empty key.
  if (!isFormatTemplateTable(table) || !database1_.open(s.formatDatabasePath())) {
    database1_.close();
    hideAddItemsFrom(1);
    return;
  }
  wb::Query q = database1_.query(QStringLiteral("select 病历标题, 检索 from ") + table +
                                 QStringLiteral(" where 选中<>0 order by 顺序, 编号"));
  if (!q.ok()) {
    q = wb::Query();
    database1_.close();
    hideAddItemsFrom(1);
    return;
  }
  if (s.addMenuTemplateKeys.size() < 20) s.addMenuTemplateKeys.resize(20);
  int n = 1;
  while (n <= 20 && q.next()) {
    // The title as stored: an "&" is shown, not taken as a shortcut mark.
    addItem(n)->setText(
        q.text(QStringLiteral("病历标题")).replace(QLatin1Char('&'), QStringLiteral("&&")));
    addItem(n)->setVisible(true);
    s.addMenuTemplateKeys[n - 1] = q.text(QStringLiteral("检索"));
    ++n;
  }
  hideAddItemsFrom(n);
  q = wb::Query();
  database1_.close();
}
