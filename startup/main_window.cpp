/*
 * Builds the program's frameless main window from named child units and wires their buttons,
 * radios, tray and popup menus to hook routines and member slots. Each unit is made through add(),
 * which registers it in units_ under its object name; the bind functions, unitAs lookups,
 * layoutFor and replaceUnit all reach units by that name. The constructor builds the units, runs
 * the binders and the mainWindowCreated hooks, then OnMainWindowCreated fills in captions, the
 * tray icon and the menu bar, lists in-hospital patients and starts the clock. The maximised state
 * is tracked in maximised_, which steers resizing, dragging and the maximise button's picture. The
 * free functions at the end place child windows into the menu, content and settings frames,
 * keeping one window per frame in app()'s FrameChild lists.
 */
#include "startup/main_window.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QFrame>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QLinearGradient>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QRadioButton>
#include <QScreen>
#include <QSystemTrayIcon>
#include <QTabBar>
#include <QTimer>
#include <QToolButton>
#include <QTreeWidget>
#include <QUrl>
#include <QWindow>

#include <type_traits>

#include "platform/text/text.h"
#include "platform/ui/dialogs.h"
#include "platform/ui/frame_hosting.h"
#include "platform/ui/lines_apart_label.h"
#include "platform/ui/tree_colours.h"
#include "records/record_commands.h"
#include "records/record_view.h"
#include "startup/app_state.h"
#include "startup/confirm_dialog.h"
#include "startup/general_info_form.h"
#include "startup/patient_list.h"
#include "startup/patient_move_commands.h"
#include "startup/patient_selection.h"
#include "platform/ui/tool_pictures.h"
#include "startup/hooks.h"
#include "startup/main_menu_bar_window.h"
#include "startup/main_window_layout.h"

namespace {

// A QPointer clears itself when the window is deleted, as WA_DeleteOnClose does on close, so
// mainWindow() then returns null rather than a dangling pointer.
QPointer<MainWindow> theMainWindow;

// Shared by the drawn icon, the title band's gradient and the window border, so all three keep the
// same blue.
const QColor kTitleBlue(16, 117, 182);

// The program's icon, drawn rather than shipped: a blue tile with a white cross.
QPixmap iconPixmap(int size) {
  // Filling with transparent first lets the rounded corners show what lies behind. For size 32:
  // corner radius 5.33, a = 12.8, b = 6.4, c = 4.8. The upright bar spans x 12.8 to 19.2 and y 4.8
  // to 27.2, and the crossbar is the same rectangle turned; a + b/2 is half the size, so the cross
  // sits centred.
  QPixmap p(size, size);
  p.fill(Qt::transparent);
  QPainter g(&p);
  g.setRenderHint(QPainter::Antialiasing);
  g.setBrush(kTitleBlue);
  g.setPen(Qt::NoPen);
  g.drawRoundedRect(QRectF(0, 0, size, size), size / 6.0, size / 6.0);
  g.setBrush(Qt::white);
  const qreal a = size * 0.4, b = size * 0.2, c = size * 0.15;
  g.drawRect(QRectF(a, c, b, size - 2 * c));
  g.drawRect(QRectF(c, a, size - 2 * c, b));
  return p;
}

QIcon programIcon() {
  QIcon icon;
  // Several sizes go into one icon so each place that shows it can take the nearest size instead
  // of scaling a single picture.
  for (int size : {128, 64, 48, 32, 16}) icon.addPixmap(iconPixmap(size));
  return icon;
}

// A title button's picture pair: the glyph on the title band (mouse outside)
// and on a lighter square (mouse over).
QIcon titleButtonIcon(const QString& kind) {
  QIcon icon;
  for (bool over : {false, true}) {
    QPixmap p(24, 16);
    p.fill(over ? QColor(255, 255, 255, 70) : QColor(Qt::transparent));
    QPainter g(&p);
    g.setPen(QPen(Qt::white, 1.5));
    // Any kind other than the three named ones falls through to the cross, which is what "close"
    // relies on.
    if (kind == QLatin1String("minimise")) {
      g.drawLine(8, 11, 16, 11);
    } else if (kind == QLatin1String("maximise")) {
      g.drawRect(7, 3, 10, 9);
    } else if (kind == QLatin1String("restore")) {
      g.drawRect(7, 5, 8, 7);
      g.drawLine(9, 3, 17, 3);
      g.drawLine(17, 3, 17, 10);
    } else {
      g.drawLine(8, 3, 16, 11);
      g.drawLine(16, 3, 8, 11);
    }
    // Painting is ended before the pixmap is handed to the icon, so the icon receives the finished
    // picture.
    g.end();
    icon.addPixmap(p, over ? QIcon::Active : QIcon::Normal);
  }
  return icon;
}

bool windowSystemRefusesPlacement() {
  // Wayland does not let a program place its own top-level window.
  return QGuiApplication::platformName().startsWith(QLatin1String("wayland"));
}

QRect workArea(const QWidget* w) {
  // Falls back to the primary screen, and to a fixed 1000 x 700 rectangle when there is no screen
  // at all.
  const QScreen* s = w->screen() ? w->screen() : QGuiApplication::primaryScreen();
  return s ? s->availableGeometry() : QRect(0, 0, 1000, 700);
}

}  // namespace

QString helpStartPage() {
  // The help start page is index.html inside the help folder under the program folder, joined with
  // forward slashes.
  return app().programFolder + QLatin1Char('/') + kHelpFolderName + QStringLiteral("/index.html");
}

template <class T>
T* MainWindow::add(QWidget* parent, const char* name, const QRect& geometry) {
  auto* w = new T(parent);
  const QString n = QString::fromUtf8(name);
  w->setObjectName(n);
  w->setGeometry(geometry);
  // Labels show names and patient data as typed, never as markup.
  if constexpr (std::is_same_v<T, QLabel>) w->setTextFormat(Qt::PlainText);
  units_.insert(n, w);
  return w;
}

// The order matters: theMainWindow is set before the units are built and bound, so code that calls
// mainWindow() during binding finds this window. The binders need the units to exist already, and
// OnMainWindowCreated runs after every hook has had its turn.
MainWindow::MainWindow(QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("MainWindow"));
  // Closing deletes the window, so anything holding it should go through mainWindow() rather than
  // keep a raw pointer.
  setAttribute(Qt::WA_DeleteOnClose);
  // With no system frame, this class draws the title band and its buttons itself and handles
  // dragging in mousePressEvent.
  setWindowFlags(Qt::Window | Qt::FramelessWindowHint);
  setWindowIcon(programIcon());
  resize(1000, 722);
  theMainWindow = this;
  buildUnits();
  InstallRecordEditor(*this);
  BindRecordViewUnits();
  BindRecordCommandUnits();
  BindPatientListUnits();
  BindPatientSelectionUnits();
  BindPatientMoveUnits();
  for (const Hooks::Routine& bind : hooks().mainWindowCreated) callHook(bind);
  OnMainWindowCreated();
}

MainWindow::~MainWindow() {
  // The global state may already be gone here (the program frees it when the
  // message loop ends); touch only this window's own objects.
  if (tray_) tray_->hide();
}

// Geometries here are for the 1000 x 722 design size; OnMainWindowResized later reflows them
// through layoutFor.
void MainWindow::buildUnits() {
  // Title area.
  auto* logo = add<QLabel>(this, "图片框3", QRect(19, 12, 32, 32));
  logo->setPixmap(iconPixmap(32));
  title_ = add<QLabel>(this, "主页标签", QRect(54, 12, 760, 20));
  {
    QFont f(QStringLiteral("宋体"), 12, QFont::Bold);
    title_->setFont(f);
    title_->setStyleSheet(QStringLiteral("color: white"));
  }
  // Its width is reset in OnMainWindowCreated to match the caption's length.
  auto* rule = add<QFrame>(this, "间隔线框", QRect(56, 34, 300, 2));
  rule->setStyleSheet(QStringLiteral("background: white"));
  // MainMenuBarWindow is embedded into this frame at offset (-1, 1) by EmbedInMenuFrame.
  menuFrame_ = add<QFrame>(this, "菜单框", QRect(9, 40, 456, 20));
  auto* mark = add<QLabel>(this, "标志框", QRect(820, 20, 120, 50));
  mark->setPixmap(iconPixmap(44));
  mark->setAlignment(Qt::AlignCenter);
  // The three title buttons sit flush with the right edge of the 1000-wide design: 898 + 27 = 925,
  // 925 + 28 = 953, and 953 + 46 = 999.
  auto* minimise = add<QToolButton>(this, "最小按钮", QRect(898, 1, 27, 20));
  minimise->setIcon(titleButtonIcon(QStringLiteral("minimise")));
  maximiseButton_ = add<QToolButton>(this, "最大按钮", QRect(925, 1, 28, 20));
  auto* closeButton = add<QToolButton>(this, "关闭按钮", QRect(953, 1, 46, 20));
  closeButton->setIcon(titleButtonIcon(QStringLiteral("close")));
  for (QToolButton* b : {minimise, maximiseButton_, closeButton}) {
    b->setAutoRaise(true);
    b->setIconSize(QSize(24, 16));
    b->setFocusPolicy(Qt::NoFocus);
  }
  setMaximiseButtonPictures(true);
  clock_ = add<QLabel>(this, "时间标签", QRect(820, 66, 120, 20));
  clock_->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
  // The timer is only started at the end of OnMainWindowCreated, so the clock label stays blank
  // until the first tick a second later.
  timer_ = new QTimer(this);
  timer_->setObjectName(QStringLiteral("时钟1"));
  timer_->setInterval(1000);

  connect(minimise, &QToolButton::clicked, this, &MainWindow::OnMinimizeButtonClicked);
  connect(maximiseButton_, &QToolButton::clicked, this, &MainWindow::ToggleMainWindowSize);
  connect(closeButton, &QToolButton::clicked, this, &MainWindow::CloseMainWindow);
  connect(timer_, &QTimer::timeout, this, &MainWindow::OnMainWindowTimer1Tick);

  // Tool bars.
  auto* home = add<QFrame>(this, "主页工具条", QRect(6, 62, 780, 30));
  {
    auto* b = add<QToolButton>(home, "登记按钮", QRect(4, 2, 88, 26));
    b->setText(QStringLiteral("登记患者"));
    // The lambda reads hooks() at click time, so whatever routine is installed at that moment is
    // the one that runs.
    connect(b, &QToolButton::clicked, this, [] { callHook(hooks().onRegisterButtonClicked); });
    b = add<QToolButton>(home, "删除患者按钮", QRect(96, 2, 88, 26));
    b->setText(QStringLiteral("删除患者"));
    connect(b, &QToolButton::clicked, this, [] { callHook(hooks().onDeletePatientButtonClicked); });
    struct Button {
      const char* name;
      int left;
      const char* picture;
      const char* tip;
    };
    // Positions step by 26 within a group and by 36 at a group break (216 to 252, 366 to 402),
    // which leaves a small gap between groups.
    const Button buttons[] = {{"打开按钮", 190, "open", "打开文件"},
                              {"保存按钮", 216, "save", "保存病历"},
                              {"剪切按钮", 252, "cut", "剪切 (Ctrl+X)"},
                              {"复制按钮", 278, "copy", "复制 (Ctrl+C)"},
                              {"粘贴按钮", 304, "paste", "粘贴 (Ctrl+V)"},
                              {"返回按钮", 340, "redo", "返回 (Ctrl+Y)"},
                              {"撤销按钮", 366, "undo", "撤销 (Ctrl+Z)"},
                              {"字体按钮", 402, "font", "字体"},
                              {"段落按钮", 428, "paragraph", "段落"},
                              {"图片按钮", 454, "picture", "图片"},
                              {"左对齐按钮", 490, "alignLeft", "左对齐"},
                              {"居中按钮", 516, "alignCenter", "居中"},
                              {"右对齐按钮", 542, "alignRight", "右对齐"},
                              {"分散对齐按钮", 568, "alignDistributed", "分散对齐"},
                              {"上标按钮", 602, "superscript", "上标"},
                              {"正标按钮", 628, "normalScript", "正常"},
                              {"下标按钮", 654, "subscript", "下标"},
                              {"打印按钮", 690, "print", "打印病历"},
                              {"续打印按钮", 716, "continuePrint", "续打病历"},
                              {"退出按钮", 752, "exit", "退出系统"}};
    for (const Button& d : buttons) {
      auto* t = add<QToolButton>(home, d.name, QRect(d.left, 2, 26, 26));
      const QString tip = QString::fromUtf8(d.tip);
      // For example, "剪切 (Ctrl+X)" becomes "剪切", while a tip without a space is used whole.
      t->setText(tip.section(QLatin1Char(' '), 0, 0));  // its name where a picture cannot show
      t->setIcon(wb::toolPicture(QString::fromLatin1(d.picture)));
      t->setIconSize(QSize(20, 20));
      t->setToolTip(tip);
      t->setAutoRaise(true);
    }
    // These lookups go through units_ by name, so each name must match an entry in the table
    // above.
    connect(unitAs<QToolButton>(QStringLiteral("打开按钮")), &QToolButton::clicked, this,
            [] { callHook(hooks().openFileIntoRecord); });
    connect(unitAs<QToolButton>(QStringLiteral("保存按钮")), &QToolButton::clicked, this,
            [] { callHook(hooks().onMainWindowSaveButtonClicked); });
    connect(unitAs<QToolButton>(QStringLiteral("打印按钮")), &QToolButton::clicked, this,
            [] { callHook(hooks().printRecord); });
    connect(unitAs<QToolButton>(QStringLiteral("续打印按钮")), &QToolButton::clicked, this,
            [] { callHook(hooks().continuePrintRecord); });
    connect(unitAs<QToolButton>(QStringLiteral("退出按钮")), &QToolButton::clicked, this,
            &MainWindow::OnMainWindowExitButtonClicked);
  }
  // The settings bar and the template bar occupy the same place as the home bar. Only one of the
  // three is meant to be visible, and both of these start hidden.
  auto* settingsBar = add<QFrame>(this, "系统设置工具条", QRect(6, 62, 380, 30));
  {
    int left = 4;
    for (const char* name : {"添加项目按钮", "删除项目按钮", "保存项目按钮", "退出系统设置按钮"}) {
      // Buttons are 88 wide and stepped by 92, giving lefts of 4, 96, 188 and 280. Each caption is
      // the button's name with "按钮" removed.
      auto* b = add<QToolButton>(settingsBar, name, QRect(left, 2, 88, 26));
      b->setText(QString::fromUtf8(name).remove(QStringLiteral("按钮")));
      b->setAutoRaise(true);
      left += 92;
    }
  }
  settingsBar->hide();
  auto* templateBar = add<QFrame>(this, "格式模板工具条", QRect(6, 62, 380, 30));
  {
    // These names end in 2 because units_ is keyed by name, and the home bar already uses 登记按钮 and
    // 删除患者按钮. The captions are therefore given separately.
    const std::pair<const char*, const char*> buttons[] = {{"登记按钮2", "新增模板"},
                                                           {"删除患者按钮2", "删除模板"},
                                                           {"保存按钮2", "保存模板"},
                                                           {"退出按钮2", "退出"}};
    int left = 4;
    for (const auto& [name, text] : buttons) {
      auto* b = add<QToolButton>(templateBar, name, QRect(left, 2, 88, 26));
      b->setText(QString::fromUtf8(text));
      b->setAutoRaise(true);
      left += 92;
    }
  }
  templateBar->hide();

  // Patient pane.
  auto* pane = add<QFrame>(this, "项目框", QRect(6, 94, 182, 602));
  auto* listFrame = add<QFrame>(pane, "列表外形框", QRect(0, 0, 178, 598));
  listFrame->setFrameShape(QFrame::Box);
  auto* patientTabs = add<QTabBar>(listFrame, "患者选择夹", QRect(1, 1, 176, 24));
  patientTabs->addTab(QStringLiteral(" 主管患者 "));
  patientTabs->addTab(QStringLiteral(" 科室患者 "));
  patientTabs->setExpanding(true);
  inHospital_ = add<QRadioButton>(listFrame, "在院单选框", QRect(4, 28, 48, 20));
  inHospital_->setText(PatientStatus::InHospital);
  pending_ = add<QRadioButton>(listFrame, "待结单选框", QRect(52, 28, 48, 20));
  pending_->setText(PatientStatus::AwaitingSettlement);
  discharged_ = add<QRadioButton>(listFrame, "出院单选框", QRect(100, 28, 48, 20));
  discharged_->setText(PatientStatus::Discharged);
  wb::makeExclusive({inHospital_, pending_, discharged_});
  // Each status radio lists its patients through a hook. OnMainWindowCreated checks inHospital_ in
  // code, which emits no clicked signal, so it calls the hook itself.
  connect(inHospital_, &QRadioButton::clicked, this,
          [] { callHook(hooks().listInHospitalPatients); });
  connect(pending_, &QRadioButton::clicked, this, [] { callHook(hooks().listPendingPatients); });
  connect(discharged_, &QRadioButton::clicked, this,
          [] { callHook(hooks().listDischargedPatients); });
  auto* query = add<QToolButton>(listFrame, "查询按钮", QRect(150, 28, 24, 20));
  query->setText(QStringLiteral("查"));
  query->setToolTip(QStringLiteral("查询"));
  auto* listLabel = add<QLabel>(listFrame, "透明标签5", QRect(4, 52, 64, 18));
  listLabel->setText(QStringLiteral("病人列表"));
  add<QLabel>(listFrame, "透明标签2", QRect(70, 52, 104, 18));
  // The search frame covers the two list labels (y 50 to 94) and starts hidden.
  auto* search = add<QFrame>(listFrame, "查询外形框", QRect(1, 50, 176, 44));
  add<QLineEdit>(search, "检索编辑框", QRect(2, 1, 118, 20));
  auto* searchButton = add<QToolButton>(search, "按钮8", QRect(122, 1, 50, 20));
  searchButton->setText(QStringLiteral("确 定"));
  auto* byName = add<QRadioButton>(search, "单选框6", QRect(2, 23, 56, 20));
  byName->setText(QStringLiteral("姓名"));
  auto* byDiagnosis = add<QRadioButton>(search, "单选框7", QRect(60, 23, 56, 20));
  byDiagnosis->setText(QStringLiteral("诊断"));
  wb::makeExclusive({byName, byDiagnosis});
  search->hide();
  auto* topRule = add<QFrame>(listFrame, "顶线框", QRect(1, 96, 176, 2));
  topRule->setFrameShape(QFrame::HLine);
  // The tree runs from y 98 to 436, and the information frame starts just below it at 440.
  patientTree_ = add<QTreeWidget>(listFrame, "病人列表框", QRect(1, 98, 176, 338));
  patientTree_->setHeaderHidden(true);
  patientTree_->setRootIsDecorated(false);
  patientTree_->setIconSize(QSize(16, 16));
  // One line and one picture a patient: a department's thousands of rows are
  // laid out without measuring each.
  patientTree_->setUniformRowHeights(true);
  auto* infoFrame = add<QFrame>(listFrame, "信息外形框", QRect(1, 440, 176, 156));
  infoFrame->setFrameShape(QFrame::Box);
  // Ten lines and more in 154 pixels: they stand apart, and scroll when long
  // values wrap past its foot.
  add<wb::LinesApartLabel>(infoFrame, "信息标签", QRect(1, 1, 174, 154));

  // Record frame: the record tabs over the record editor and the
  // general-information form.
  auto* recordFrame = add<QFrame>(this, "病历外形框", QRect(192, 94, 802, 602));
  // The record frame starts hidden; contentFrame_, which has the same rectangle, stands in its
  // place.
  auto* recordTabs = add<QTabBar>(recordFrame, "病历选择夹", QRect(1, 1, 799, 32));
  recordTabs->setExpanding(false);
  // The record editor stands here; the word-processing unit takes this place.
  add<QWidget>(recordFrame, "办公组件1", QRect(1, 34, 800, 567));
  // The general-information form and the editor's place share one rectangle, and they stand
  // stacked on each other.
  BuildGeneralInfoForm(*this, add<QFrame>(recordFrame, "一般信息框", QRect(1, 34, 800, 567)));
  recordFrame->hide();

  // Content and settings frames.
  contentFrame_ = add<QFrame>(this, "窗口框", QRect(192, 94, 802, 602));
  settingsFrame_ = add<QFrame>(this, "系统设置框", QRect(6, 94, 988, 602));
  settingsFrame_->hide();

  // Assistant pane: the template panel and its vertical tabs.
  auto* assistant = add<QFrame>(this, "助手外形框", QRect(994, 94, 28, 602));
  auto* panel = add<QFrame>(assistant, "模板外形框", QRect(0, 0, 0, 602));
  auto* own = add<QRadioButton>(panel, "个人单选框", QRect(8, 8, 60, 20));
  own->setText(QStringLiteral("个人"));
  auto* department = add<QRadioButton>(panel, "科室单选框", QRect(80, 8, 60, 20));
  department->setText(QStringLiteral("科室"));
  wb::makeExclusive({own, department});
  auto* templateTree = add<QTreeWidget>(panel, "模板列表框", QRect(1, 35, 168, 566));
  templateTree->setHeaderHidden(true);
  auto* assistantTabs = add<QTabBar>(assistant, "助手选择夹", QRect(-1, 0, 28, 602));
  // RoundedEast turns the tabs so they run down the pane's side.
  assistantTabs->setShape(QTabBar::RoundedEast);
  for (const char* t : {"疾病模板", "示例病历", "相似病历", "病历模块", "手术记录"})
    assistantTabs->addTab(QString::fromUtf8(t));
  assistant->hide();

  // Format-template page.
  auto* page = add<QFrame>(this, "格式模板框", QRect(6, 94, 988, 602));
  add<QFrame>(page, "工具条1", QRect(1, 1, 986, 28));
  add<QGroupBox>(page, "分组框1", QRect(0, 30, 988, 30));
  auto* listGroup = add<QGroupBox>(page, "列表分组框", QRect(0, 62, 180, 539));
  auto* formatTree = add<QTreeWidget>(listGroup, "格式模板列表框", QRect(4, 18, 172, 473));
  formatTree->setHeaderHidden(true);
  formatTree->setRootIsDecorated(false);
  auto* splitter = add<QFrame>(page, "分隔条", QRect(182, 62, 4, 538));
  splitter->setFrameShape(QFrame::VLine);
  splitter->setCursor(Qt::SplitHCursor);
  // The template editor stands here; the word-processing unit takes this place.
  add<QWidget>(page, "模板组件", QRect(187, 63, 801, 536));
  page->hide();

  // The pages and frames that stand over one another cover what lies beneath.
  for (QWidget* cover : {static_cast<QWidget*>(pane), static_cast<QWidget*>(recordFrame),
                         static_cast<QWidget*>(contentFrame_),
                         static_cast<QWidget*>(settingsFrame_), static_cast<QWidget*>(page)})
    cover->setAutoFillBackground(true);

  // Status line.
  add<QLabel>(this, "用户标签", QRect(16, 700, 180, 18));
  add<QLabel>(this, "医生标签", QRect(200, 700, 240, 18));
  auto* notice = add<QLabel>(this, "广告标签", QRect(540, 700, 360, 18));
  notice->setText(QStringLiteral("请及时保存病历，并定期备份数据。"));
  auto* version = add<QLabel>(this, "版本标签", QRect(906, 700, 90, 18));
  version->setText(QStringLiteral("版本 0.1"));

  // Popup menus: shown only on a right click or from the tray.
  for (const char* name :
       {"助手菜单", "列表菜单", "托盘菜单", "选择夹菜单1", "选择夹菜单2", "病历菜单", "新增"}) {
    // Popups are found later in popups_ by their object name. "新增" is created empty here.
    auto* m = new QMenu(this);
    m->setObjectName(QString::fromUtf8(name));
    popups_.insert(m->objectName(), m);
  }
  // Each action's object name is its caption, and ReapplyPatientMenuGating finds actions by that
  // name. Captions with inner spaces, such as "体 温 单", must be matched exactly as typed.
  auto item = [this](const char* menu, const char* caption) {
    QAction* a = popups_.value(QString::fromUtf8(menu))->addAction(QString::fromUtf8(caption));
    a->setObjectName(QString::fromUtf8(caption));
    return a;
  };
  // Of the items made here, only the two tray items are connected in this method.
  connect(item("托盘菜单", "最大化"), &QAction::triggered, this,
          &MainWindow::OnTrayPopupMaximizeSelected);
  connect(item("托盘菜单", "关  闭"), &QAction::triggered, this,
          &MainWindow::OnTrayPopupCloseSelected);
  item("列表菜单", "患者病历");
  item("列表菜单", "体 温 单");
  popups_.value(QStringLiteral("列表菜单"))->addSeparator();
  item("列表菜单", "患者待结");
  item("列表菜单", "患者出院");
  item("列表菜单", "患者返院");
  popups_.value(QStringLiteral("列表菜单"))->addSeparator();
  item("列表菜单", "患者转科");
  item("列表菜单", "删除患者");
  item("选择夹菜单1", "保存信息");
  item("选择夹菜单2", "保存病历");
  popups_.value(QStringLiteral("选择夹菜单2"))->addSeparator();
  item("选择夹菜单2", "删除病历");
  item("病历菜单", "剪切");
  item("病历菜单", "复制");
  item("病历菜单", "粘贴");
  popups_.value(QStringLiteral("病历菜单"))->addSeparator();
  item("病历菜单", "保存");
}

void MainWindow::OnMainWindowCreated() {
  AppState& s = app();
  // The clock stays blank until the timer's first tick.
  clock_->setText(QString());
  // The patient list is the coloured tree until another page names its own.
  wb::installTreeColours(patientTree_);
  wb::installTreeColours(unitAs<QTreeWidget>(QStringLiteral("格式模板列表框")));
  wb::installTreeColours(unitAs<QTreeWidget>(QStringLiteral("模板列表框")));
  wb::setCustomDrawTree(patientTree_);

  const QString caption = wb::shownInLine(s.hospitalName) +
                          QStringLiteral(" 电子病历书写系统    ") +
                          wb::shownInLine(s.currentDepartment);
  title_->setText(caption);
  // Without a system tray, tray_ stays null, which is why the destructor and
  // OnMainWindowWillBeDestroyed check it.
  if (QSystemTrayIcon::isSystemTrayAvailable()) {
    tray_ = new QSystemTrayIcon(programIcon(), this);
    tray_->setObjectName(QStringLiteral("托盘图标"));
    tray_->setToolTip(QStringLiteral("青禾电子病历"));
    tray_->setContextMenu(popups_.value(QStringLiteral("托盘菜单")));
    // A double click maps to tray event kind 2 and a context request to kind 3; other activation
    // reasons are ignored.
    connect(tray_, &QSystemTrayIcon::activated, this, [this](QSystemTrayIcon::ActivationReason r) {
      if (r == QSystemTrayIcon::DoubleClick) OnMainWindowTrayEvent(2);
      else if (r == QSystemTrayIcon::Context) OnMainWindowTrayEvent(3);
    });
    tray_->show();
  }
  setWindowTitle(caption);
  // The rule is sized from the caption's GBK length at 10.5 pixels each, using integer arithmetic;
  // for example, a length of 41 gives 861 / 2 = 430.
  unit(QStringLiteral("间隔线框"))->resize(wb::gbkLength(caption) * 21 / 2, 2);
  // The window starts out undraggable and only becomes draggable after a restore to 1000 x 700 in
  // ToggleMainWindowSize.
  dragAnywhere_ = false;
  unitAs<QLabel>(QStringLiteral("用户标签"))
      ->setText(QStringLiteral("当前用户：") + s.currentUserName);
  unitAs<QLabel>(QStringLiteral("医生标签"))->setText(QString());

  // mainWindow() already returns this window here, so LoadMainMenuBarWindow can hand it to the bar
  // as owner.
  LoadMainMenuBarWindow();

  unitAs<QTabBar>(QStringLiteral("患者选择夹"))->setCurrentIndex(0);
  // setChecked emits no clicked signal, so the list hook is called directly on the next line.
  inHospital_->setChecked(true);
  callHook(hooks().listInHospitalPatients);
  timer_->start();
}

bool MainWindow::replaceUnit(const QString& name, QWidget* replacement) {
  // Returns false and changes nothing for an unknown name, a null replacement or the same widget;
  // in that case the caller keeps ownership of the replacement.
  QWidget* old = units_.value(name);
  if (!old || !replacement || old == replacement) return false;
  replacement->setParent(old->parentWidget());
  replacement->setObjectName(name);
  replacement->setGeometry(old->geometry());
  // isHidden, rather than isVisible, keeps the old unit's own shown or hidden state even while its
  // parent frame is hidden.
  replacement->setVisible(!old->isHidden());
  // Stacking right under the old unit before deleting it leaves the replacement at the old unit's
  // place in the sibling order.
  replacement->stackUnder(old);
  units_.insert(name, replacement);
  delete old;
  return true;
}

MainMenuBarWindow* MainWindow::menuBar() const {
  const AppState& s = app();
  // Searches the menu frame's children for a loaded MainMenuBarWindow. If none is found it returns
  // null, and callers such as ReapplyPatientMenuGating then skip the bar.
  for (const FrameChild& c : s.menuFrameChildren)
    if (auto* bar = qobject_cast<MainMenuBarWindow*>(c.window.data()))
      if (wb::isWindowLoaded(bar)) return bar;
  return nullptr;
}

wb::UnitRects MainWindow::layoutFor(QSize client) const {
  // The layout depends on whether the assistant pane is showing, and it starts from the units'
  // current geometries.
  return LayOutMainWindow(client, !unit(QStringLiteral("助手外形框"))->isHidden(),
                          wb::readUnitGeometries(units_));
}

void MainWindow::resizeEvent(QResizeEvent* event) {
  // The base handling runs first, and then every unit is reflowed for the new size.
  QWidget::resizeEvent(event);
  OnMainWindowResized();
}

void MainWindow::OnMainWindowResized() {
  // Covering the work area belongs to the maximised state only: after a
  // restore the window keeps its 1000 x 700.
  if (maximised_) maximiseToWorkArea();
  // maximiseToWorkArea may call setGeometry and trigger another resize. Because it compares
  // geometry against the area first, the nested pass finds them equal and the calls stop there.
  wb::applyUnitGeometries(units_, layoutFor(size()));
}

void MainWindow::maximiseToWorkArea() {
  if (windowSystemRefusesPlacement()) {
    // On Wayland the window system does the maximising, and showMaximized is asked for only once.
    if (!isMaximized()) showMaximized();
    return;
  }
  const QRect area = workArea(this);
  // The work area is recorded in app().workAreaRect on each pass, so it follows a change of
  // screen.
  app().workAreaRect = area;
  if (geometry() != area) setGeometry(area);
}

void MainWindow::setMaximiseButtonPictures(bool restore) {
  maximiseButton_->setIcon(
      titleButtonIcon(restore ? QStringLiteral("restore") : QStringLiteral("maximise")));
  // The kind of picture shown is also kept as the "pictures" dynamic property.
  maximiseButton_->setProperty("pictures",
                               restore ? QStringLiteral("restore") : QStringLiteral("maximise"));
}

void MainWindow::ToggleMainWindowSize() {
  setFocus();
  if (!maximised_) {
    maximised_ = true;
    maximiseToWorkArea();
    dragAnywhere_ = false;
    setMaximiseButtonPictures(true);
    return;
  }
  maximised_ = false;
  const QRect area = workArea(this);
  app().workAreaRect = area;
  // Halves cut toward zero, as integer division does.
  const QRect restored(area.x() + (area.width() - 1000) / 2, area.y() + (area.height() - 700) / 2,
                       1000, 700);
  if (windowSystemRefusesPlacement()) {
    showNormal();
    resize(1000, 700);
  } else {
    setGeometry(restored);
  }
  setMaximiseButtonPictures(false);
  // The window is draggable by any empty spot only while restored.
  dragAnywhere_ = true;
}

void MainWindow::OnMainWindowTrayEvent(int kind) {
  // Kind 2 toggles the size. Kind 3 brings the window forward. Any other value does nothing.
  if (kind == 2) {
    ToggleMainWindowSize();
  } else if (kind == 3) {
    // The tray shows 托盘菜单 itself; bring the window forward with it.
    if (isMinimized()) showNormal();
    raise();
    activateWindow();
  }
}

void MainWindow::OnMinimizeButtonClicked() {
  setFocus();
  showMinimized();
}

// All three close paths go through close(), so the checks in closeEvent apply to each of them.
void MainWindow::CloseMainWindow() { close(); }
void MainWindow::OnMainWindowExitButtonClicked() { close(); }
void MainWindow::OnTrayPopupCloseSelected() { close(); }
void MainWindow::OnTrayPopupMaximizeSelected() { ToggleMainWindowSize(); }

void MainWindow::closeEvent(QCloseEvent* event) {
  // A modal window is running its own loop over this one: closing now would
  // pull the window out from under the routine that waits for the answer.
  QWidget* modal = QApplication::activeModalWidget();
  // closing_ is set while the save questions below are asked. A second close request arriving
  // during them, for example from the tray, is ignored instead of running the questions again.
  if (closing_ || (modal && modal != this)) {
    if (modal) {
      modal->raise();
      modal->activateWindow();
    }
    event->ignore();
    return;
  }
  closing_ = true;
  // Unsaved work in the record editor and in the format-template editor gets
  // its save question before the end; changes that could not be saved keep the
  // program open if the user says so.
  bool leave = true;
  // Each hook is called only while leave is still true, so a refusal from the record hook means
  // the template hook is never asked. A hook that is not set counts as agreeing to leave.
  for (const auto& mayLeave : {hooks().mayLeaveRecord, hooks().mayLeaveFormatTemplate})
    if (leave && mayLeave) leave = mayLeave();
  closing_ = false;
  if (!leave) {
    event->ignore();
    return;
  }
  OnMainWindowWillBeDestroyed();
  // Accepting closes the window, and WA_DeleteOnClose then deletes it.
  event->accept();
}

void MainWindow::OnMainWindowWillBeDestroyed() {
  // The clock and the tray icon are stopped before the window goes away.
  timer_->stop();
  if (tray_) tray_->hide();
}

void MainWindow::mousePressEvent(QMouseEvent* event) {
  // Only while restored: a left press on an area no child unit takes hands the move to the window
  // system.
  if (dragAnywhere_ && event->button() == Qt::LeftButton && windowHandle()) {
    windowHandle()->startSystemMove();
    event->accept();
    return;
  }
  QWidget::mousePressEvent(event);
}

void MainWindow::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.fillRect(rect(), QColor(236, 242, 248));
  // The band is 94 pixels tall, matching the top of the panes, so the title, menu frame and tool
  // bars all sit on it.
  QLinearGradient band(0, 0, 0, 94);
  band.setColorAt(0, kTitleBlue.darker(115));
  band.setColorAt(1, kTitleBlue.lighter(125));
  p.fillRect(QRect(0, 0, width(), 94), band);
  p.setPen(kTitleBlue);
  // The rectangle is shrunk by one pixel so the right and bottom lines fall inside the widget.
  p.drawRect(rect().adjusted(0, 0, -1, -1));
}

void MainWindow::OnMainWindowTimer1Tick() {
  const QTime t = wb::clock::now().time();
  // The separator is the full-width vertical two-dot character.
  const QString sep = QStringLiteral("︰");
  // Hours are not padded while minutes and seconds are; 9:05:07 shows as "9︰05︰07".
  clock_->setText(QString::number(t.hour()) + sep +
                  QStringLiteral("%1").arg(t.minute(), 2, 10, QLatin1Char('0')) + sep +
                  QStringLiteral("%1").arg(t.second(), 2, 10, QLatin1Char('0')));
}

void MainWindow::OnHelpMenuInstructionsSelected() {
  const QString page = helpStartPage();
  // The page is opened as a local file URL. If it cannot be opened, a dialog shows the file's
  // path.
  if (!wb::dialogs().openUrl(QUrl::fromLocalFile(page).toString()))
    ShowConfirmDialog(
        QStringLiteral("无法打开使用说明，请安装网页浏览器后再试。\r\n说明文件：") + page, 0);
}

void MainWindow::OnHelpMenuDownloadSite1Selected() {
  wb::dialogs().openUrl(DownloadSite::Address1);
}
void MainWindow::OnHelpMenuDownloadSite2Selected() {
  wb::dialogs().openUrl(DownloadSite::Address2);
}

void MainWindow::ApplyPatientMenuGating() {
  const AppState& s = app();
  // The current state is stored in gating_ so that ReapplyPatientMenuGating can be run again
  // later, for example after a menu bar reload, without rereading the radios.
  gating_.applied = true;
  // An exact string comparison: only the attending doctor counts as owning the patient.
  gating_.ownPatient = s.currentUserName == s.patientAttendingDoctor;
  gating_.inHospitalShown = inHospital_->isChecked();
  gating_.pendingShown = pending_->isChecked();
  gating_.dischargedShown = discharged_->isChecked();
  ReapplyPatientMenuGating();
}

void MainWindow::ReapplyPatientMenuGating() {
  // Does nothing until ApplyPatientMenuGating has run once.
  if (!gating_.applied) return;
  unit(QStringLiteral("删除患者按钮"))->setEnabled(gating_.ownPatient);
  QMenu* list = popups_.value(QStringLiteral("列表菜单"));
  auto listItem = [list](const char* caption) {
    // The actions were added to this menu and named by caption in buildUnits, which is why
    // findChild locates them here.
    return list->findChild<QAction*>(QString::fromUtf8(caption));
  };
  // The item for the list currently shown is hidden. For example, with the in-hospital list shown,
  // 患者返院 is hidden while 患者待结 and 患者出院 stay visible.
  if (QAction* a = listItem("患者返院")) a->setVisible(!gating_.inHospitalShown);
  if (QAction* a = listItem("患者待结")) a->setVisible(!gating_.pendingShown);
  if (QAction* a = listItem("患者出院")) a->setVisible(!gating_.dischargedShown);
  if (MainMenuBarWindow* bar = menuBar()) {
    bar->menu(QStringLiteral(" 病历 "))->setEnabled(gating_.ownPatient);
    bar->item(QStringLiteral(" 病历 "), QStringLiteral("患者返院"))
        ->setVisible(!gating_.inHospitalShown);
    bar->item(QStringLiteral(" 病历 "), QStringLiteral("患者待结"))
        ->setVisible(!gating_.pendingShown);
    // On the menu bar, the discharge item is named 病历出科 rather than 患者出院.
    bar->item(QStringLiteral(" 病历 "), QStringLiteral("病历出科"))
        ->setVisible(!gating_.dischargedShown);
  }
}

// Returns null once the window has been deleted, and also before one is made.
MainWindow* mainWindow() { return theMainWindow.data(); }

MainWindow* OpenMainWindow(QWidget* loginWindow) {
  // The window deletes itself on close, so no owner is kept here.
  auto* w = new MainWindow;
  w->show();
  if (loginWindow) {
    // Called from the login window's own button: hide it now, delete it once
    // its click has returned.
    loginWindow->hide();
    loginWindow->deleteLater();
  }
  return w;
}

namespace {
void embed(QFrame* frame, QVector<FrameChild>& children, QWidget* window, QPoint origin) {
  // Does nothing when either the frame or the window is null.
  if (!frame || !window) return;
  wb::placeInFrame(frame, window, origin);
  children.append(FrameChild{window->objectName(), window});
  // The frame holds one window: the one placed last.
  while (children.size() > 1) {
    const FrameChild old = children.takeFirst();
    if (old.window && old.window != window) wb::destroyWindow(old.window);
  }
}
}  // namespace

void EmbedInMenuFrame(QWidget* window) {
  // With no main window, nothing is placed. The menu frame uses an offset of (-1, 1); the other
  // frames use (0, 0).
  if (MainWindow* w = mainWindow())
    embed(w->menuFrame(), app().menuFrameChildren, window, QPoint(-1, 1));
}

void EmbedInContentFrame(QWidget* window) {
  if (MainWindow* w = mainWindow())
    embed(w->contentFrame(), app().contentFrameChildren, window, QPoint(0, 0));
}

void EmbedInSettingsFrame(QWidget* window) {
  if (MainWindow* w = mainWindow())
    embed(w->settingsFrame(), app().settingsFrameChildren, window, QPoint(0, 0));
}

void CloseContentFrameWindow() {
  QVector<FrameChild>& children = app().contentFrameChildren;
  // An empty list is left as it is. Otherwise the first window is destroyed and its entry removed.
  if (children.isEmpty()) return;
  const FrameChild first = children.takeFirst();
  wb::destroyWindow(first.window);
}

MainMenuBarWindow* LoadMainMenuBarWindow() {
  MainWindow* w = mainWindow();
  // Without a main window there is no frame to stand in.
  return w ? new MainMenuBarWindow(w) : nullptr;
}
