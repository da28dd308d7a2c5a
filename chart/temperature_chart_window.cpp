/*
 * Builds and runs the temperature chart window: three tabs of record grids with add, browse,
 * modify, save and cancel buttons, a paged chart drawn on a canvas, and a read-only tab of writing
 * instructions. buildUnits creates every widget, registers each in units_ under its object name
 * and binds signals to the On* handlers, which later look widgets up by those names. Showing the
 * chart tab counts the stay's pages and draws one through ChartPage, which fills state_ from app
 * state and the main database. A hand-made scroll bar moves the page from the wheel, its buttons
 * or a timer-polled drag, and printing replays the canvas onto a sheet sized from the paper
 * setting.
 */
#include "chart/temperature_chart_window.h"

#include <QApplication>
#include <QCursor>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPageSize>
#include <QPainter>
#include <QPrinter>
#include <QPushButton>
#include <QPointer>
#include <QSignalBlocker>
#include <QTabBar>
#include <QTabWidget>
#include <QTextEdit>
#include <QTimer>
#include <QWheelEvent>

#include "chart/chart_canvas.h"
#include "platform/text/text.h"
#include "platform/ui/dialogs.h"
#include "platform/ui/frame_hosting.h"
#include "platform/ui/grid_unit.h"
#include "records/record_view.h"
#include "startup/app_state.h"
#include "startup/main_window.h"
#include "startup/patient_list.h"

namespace chart {

namespace {

// The writing instructions; what they say of the drawing is what the page
// draws (the days after an operation, the marks and lines).
QString instructions() {
  // QString::arg replaces every %1, so both day counts in the operation-date rule show
  // kDaysAfterOperation.
  return QStringLiteral(
             "体温单书写说明\n\n"
             "体温单由护士填写，归入病历时排在病历的最前面。\n\n"
             "1.日期：每页第一日填写年-月-日，其余六日只写日；遇到新的月份写月-日，遇到新的年度写"
             "年-月-日。\n\n"
             "2.手术日期：手术当日写“手术”，自次日起写1、2、3……，连续写%1天；再次手术时，"
             "手术当日重写“手术”，自次日起重新从1写起，连续写%1天。\n\n"
             "3."
             "时间：每四小时一格（上午4、8、12时，下午4、8、12时）。入院、手术、分娩、出院、转入、"
             "转出、死亡等事项用红笔纵写在40℃至42℃之间相应的时间格内；请假、外出、拒测写在35℃以下，"
             "前后两次的曲线不相连。测量次数按护理常规执行。\n\n"
             "体温单画法：每小格为0."
             "2℃；口温为蓝点，腋温为蓝叉，肛温为蓝圈，相邻两次用蓝线相连。物理"
             "降温后的体温用红圈表示，以红色细实线与降温前的体温相连。体温在35℃及以下时，在35℃线上"
             "画"
             "蓝点并向下画箭头，曲线与该点相连。请假、外出、拒测写在35℃以下，曲线断开。\n\n"
             "脉搏画法：每小格为4次/"
             "分；脉搏为红点，相邻两次用红线相连；心率与脉搏不同时，心率画红圈，"
             "以红色细线与同一时间的脉搏相连，相邻两次心率用红线相连。与体温重叠时，体温的标记画在"
             "脉搏"
             "的红点之上。\n\n"
             "呼吸填写：将次数填在呼吸一栏相应的时间格内，相邻两次上下错开填写。\n\n"
             "其他内容填写：大便次数、尿量、其他排出量、总液体量、血压、体重填在相应各栏内；药物过"
             "敏用"
             "红笔填写在皮试栏；身高等其他需要记录的内容填写在其他一栏。")
      .arg(kDaysAfterOperation);
}

// Background of the frame behind the canvas; it shows wherever that frame is not covered by the
// page.
const QColor kShadow(128, 128, 128);

// The chart window opened last: asking whether one is loaded (on every choice
// of a patient) must not walk all the widgets of the program.
QPointer<TemperatureChartWindow> theWindow;

}  // namespace

// ---- ScrollPiece ---------------------------------------------------------

void ScrollPiece::mousePressEvent(QMouseEvent* event) {
  // The signal goes out before the base handler runs, and the press is still passed on to QFrame.
  if (event->button() == Qt::LeftButton) Q_EMIT leftButtonDown();
  QFrame::mousePressEvent(event);
}

void ScrollPiece::mouseReleaseEvent(QMouseEvent* event) {
  if (event->button() == Qt::LeftButton) Q_EMIT leftButtonUp();
  QFrame::mouseReleaseEvent(event);
}

void ScrollPiece::wheelEvent(QWheelEvent* event) {
  // Qt reports the wheel in eighths of a degree, 120 per notch, so one notch up gives 1.0 and a
  // half notch gives 0.5. Accepting the event stops it from reaching the parent.
  Q_EMIT mouseWheel(event->angleDelta().y() / 120.0);
  event->accept();
}

// ---- construction ----------------------------------------------------------

std::function<int()>& TemperatureChartWindow::mouseScreenY() {
  // A single static reader, returned by reference so that it can be replaced; every drag reads the
  // cursor through it.
  static std::function<int()> read = [] { return QCursor::pos().y(); };
  return read;
}

template <class T>
T* TemperatureChartWindow::add(QWidget* parent, const char* name, const QRect& geometry) {
  // Every widget made here is registered in units_ under its object name, which is the only way
  // the handlers find it again.
  auto* w = new T(parent);
  w->setObjectName(QString::fromUtf8(name));
  w->setGeometry(geometry);
  units_.insert(w->objectName(), w);
  return w;
}

QPushButton* TemperatureChartWindow::button(const char* name) const {
  return unitAs<QPushButton>(QString::fromUtf8(name));
}

wb::GridUnit* TemperatureChartWindow::grid(const char* name) const {
  return unitAs<wb::GridUnit>(QString::fromUtf8(name));
}

TemperatureChartWindow::TemperatureChartWindow(QWidget* owner) : QWidget(owner) {
  // Widgets are built and the window is sized before OnTemperatureChartWindowCreated, which embeds
  // the window and draws the empty chart frame on the canvas.
  setObjectName(QStringLiteral("TemperatureChartWindow"));
  buildUnits();
  resize(836, 527);
  OnTemperatureChartWindowCreated();
}

void TemperatureChartWindow::buildUnits() {
  auto* outer = add<QFrame>(this, "体温外形框", QRect(2, 2, 832, 523));
  tabs_ = add<QTabWidget>(outer, "体温选择夹", QRect(1, 1, 830, 519));
  tabs_->setFont(QFont(QStringLiteral("宋体"), 9));
  // Tab order matters: ShowTemperatureChartTab switches on the indexes 0 to 4 in this order, and
  // the patient-list entry selects index 3.
  const char* captions[] = {"体温\\脉搏", "其他数据", "记录事项", "体温单预览", "书写说明"};
  QWidget* pages[5];
  for (int i = 0; i < 5; ++i) {
    pages[i] = new QWidget;
    tabs_->addTab(pages[i], QString::fromUtf8(captions[i]));
  }

  // The three grid tabs: five buttons above the grid.
  struct GridTab {
    const char* gridName;
    const char* what;
    const char* hint;
  };
  const GridTab gridTabs[] = {{"体温表格", "体温", nullptr},
                              {"数据表格", "数据", "数据提示标签"},
                              {"事项表格", "事项", "事项提示标签"}};
  const char* ops[] = {"新增", "浏览", "修改", "保存", "取消"};
  for (int t = 0; t < 3; ++t) {
    for (int i = 0; i < 5; ++i) {
      // Button names are built as operation plus tab word plus "按钮", for example "新增" + "体温" +
      // "按钮" gives "新增体温按钮", the exact name the bindings below look up.
      const QByteArray name = QByteArray(ops[i]) + gridTabs[t].what + "按钮";
      auto* b = add<QPushButton>(pages[t], name.constData(), QRect(2 + 60 * i, 3, 56, 24));
      b->setText(QString::fromUtf8(ops[i]));
    }
    // Only the data and event tabs have a hint label; the temperature tab's entry is null.
    if (gridTabs[t].hint) {
      auto* hint = add<QLabel>(pages[t], gridTabs[t].hint, QRect(310, 6, 500, 20));
      hint->setText(
          t == 1
              ? QStringLiteral("一次保存的各项须为同一日期、同一时刻；可连续新增多项后一起保存。")
              : QStringLiteral(
                    "一次保存的各事项须为同一日期、同一时刻；请假、外出、拒测写在35℃以下。"));
    }
    // The header row stays in place above the rows it names.
    auto* g = new wb::GridUnit(pages[t], wb::GridUnit::HeaderAsCaption);
    // The grid is not made through add because it takes a constructor flag, so it is named and
    // registered by hand in the same way.
    g->setObjectName(QString::fromUtf8(gridTabs[t].gridName));
    g->setGeometry(0, 30, 826, 460);
    units_.insert(g->objectName(), g);
  }
  // Modify, save and cancel start disabled on all three tabs, leaving only add and browse usable
  // at first.
  for (const char* name :
       {"保存体温按钮", "取消体温按钮", "修改体温按钮", "保存数据按钮", "取消数据按钮",
        "修改数据按钮", "保存事项按钮", "取消事项按钮", "修改事项按钮"})
    button(name)->setEnabled(false);

  // The chart tab: the page bar, then the bordered area with the page and its scroll bar.
  QWidget* p = pages[3];
  auto* count = add<QLabel>(p, "透明标签10", QRect(3, 4, 56, 20));
  count->setText(QStringLiteral("共1页"));
  count->setFont(QFont(QStringLiteral("楷体_GB2312"), 10));
  auto* divider = add<QFrame>(p, "外形框1", QRect(60, 0, 2, 28));
  divider->setFrameShape(QFrame::VLine);
  add<QLabel>(p, "透明标签11", QRect(72, 4, 16, 20))->setText(QStringLiteral("第"));
  add<QLineEdit>(p, "页码编辑框", QRect(88, 4, 20, 20))->setText(QStringLiteral("1"));
  add<QLabel>(p, "透明标签8", QRect(112, 4, 16, 20))->setText(QStringLiteral("页"));
  add<QPushButton>(p, "按钮7", QRect(136, 4, 56, 20))->setText(QStringLiteral("上一页"));
  add<QPushButton>(p, "按钮6", QRect(192, 4, 56, 20))->setText(QStringLiteral("下一页"));
  add<QPushButton>(p, "按钮9", QRect(256, 4, 56, 20))->setText(QStringLiteral("打印"));
  add<QFrame>(p, "打印外形框", QRect(424, 1, 317, 28));
  // Holds the days-after-operation counter; it is state, not something to read.
  auto* counter = add<QLabel>(p, "透明标签3", QRect(430, 6, 100, 20));
  // Seeded from state_ here and rewritten after each plot, so the counter carries over between
  // pages.
  counter->setText(state_.operationCounter);
  counter->hide();
  auto* border = add<QFrame>(p, "边线框", QRect(0, 30, 826, 460));
  border->setFrameShape(QFrame::Box);
  auto* frame = add<QFrame>(border, "体温滚动框", QRect(1, 2, 824, 456));
  frame->setFocusPolicy(Qt::ClickFocus);
  auto* shadow = add<QFrame>(frame, "阴影框", QRect(5, 20, kShadowWidth, kShadowHeight));
  shadow->setAutoFillBackground(true);
  QPalette pal = shadow->palette();
  pal.setColor(QPalette::Window, kShadow);
  shadow->setPalette(pal);
  // The canvas sits at 0,0 inside the shadow frame, so scrolling moves the shadow frame and the
  // page moves with it.
  canvas_ = new ChartCanvas(shadow);
  canvas_->setObjectName(QStringLiteral("体温画板"));
  canvas_->setGeometry(0, 0, kPageWidth, kPageHeight);
  units_.insert(canvas_->objectName(), canvas_);
  auto* bar = add<QFrame>(frame, "体温滚动条", QRect(804, 1, 20, 454));
  bar->setFrameShape(QFrame::Panel);
  add<QPushButton>(bar, "上按钮", QRect(0, 0, 20, 20))->setText(QStringLiteral("▲"));
  // The thumb and the grip are both ScrollPiece, so both report press, release and wheel; their
  // handlers below treat them alike.
  auto* thumb = add<ScrollPiece>(bar, "移动条", QRect(0, 24, 20, 128));
  thumb->setFrameShape(QFrame::Panel);
  thumb->setFrameShadow(QFrame::Raised);
  // The thumb stands out from its track, so that it can be seen and dragged.
  bar->setAutoFillBackground(true);
  bar->setBackgroundRole(QPalette::Mid);
  thumb->setAutoFillBackground(true);
  thumb->setBackgroundRole(QPalette::Button);
  auto* grip = add<ScrollPiece>(bar, "中间体", QRect(2, 96, 16, 16));
  grip->setFrameShape(QFrame::StyledPanel);
  grip->setFocusPolicy(Qt::ClickFocus);
  add<QPushButton>(bar, "下按钮", QRect(0, 152, 20, 20))->setText(QStringLiteral("▼"));
  auto* info = add<QLabel>(p, "信息标签", QRect(300, 200, 240, 24));
  info->setText(QStringLiteral("数据加载… … 请稍后"));
  info->setFont(QFont(QStringLiteral("楷体_GB2312"), 12));
  info->hide();

  auto* notes = add<QTextEdit>(pages[4], "说明编辑框", QRect(0, 0, 826, 485));
  notes->setReadOnly(true);
  notes->setFont(QFont(QStringLiteral("楷体_GB2312"), 11));
  notes->setPlainText(instructions());

  timer_ = new QTimer(this);
  timer_->setObjectName(QStringLiteral("时钟1"));
  // The timer is only configured here; it is started by a press on the grip or thumb and stopped
  // on release.
  timer_->setInterval(10);

  // Bindings.
  connect(tabs_, &QTabWidget::currentChanged, this, [this] { ShowTemperatureChartTab(); });
  // "按钮6" is next page, "按钮7" previous page and "按钮9" print, going by the texts set above.
  connect(button("按钮6"), &QPushButton::clicked, this, [this] { OnButton6Clicked(); });
  connect(button("按钮7"), &QPushButton::clicked, this, [this] { OnButton7Clicked(); });
  connect(button("按钮9"), &QPushButton::clicked, this, [this] { OnButton9Clicked(); });
  connect(button("下按钮"), &QPushButton::clicked, this, [this] { OnDownButtonClicked(); });
  connect(button("上按钮"), &QPushButton::clicked, this, [this] { OnUpButtonClicked(); });
  connect(grip, &ScrollPiece::mouseWheel, this, [this](double d) { OnMiddlePieceMouseWheel(d); });
  connect(thumb, &ScrollPiece::mouseWheel, this, [this](double d) { OnMovingBarMouseWheel(d); });
  connect(grip, &ScrollPiece::leftButtonDown, this, [this] { OnMiddlePieceLeftButtonDown(); });
  connect(thumb, &ScrollPiece::leftButtonDown, this, [this] { OnMovingBarLeftButtonDown(); });
  connect(grip, &ScrollPiece::leftButtonUp, this, [this] { OnMiddlePieceLeftButtonUp(); });
  connect(thumb, &ScrollPiece::leftButtonUp, this, [this] { OnMovingBarLeftButtonUp(); });
  connect(timer_, &QTimer::timeout, this, [this] { OnTemperatureChartWindowTimer1Tick(); });
  connect(canvas_, &ChartCanvas::leftButtonDown, this,
          [this] { OnTemperatureCanvasLeftButtonDown(); });
  // The wheel reaches the window that has the focus on the platform; here it
  // goes to the widget under the mouse, so the page's own area passes it on.
  frame->installEventFilter(this);
  // All three filtered widgets turn the wheel into a scroll; only a press on the scroll frame also
  // moves the focus.
  shadow->installEventFilter(this);
  canvas_->installEventFilter(this);

  connect(button("新增体温按钮"), &QPushButton::clicked, this,
          [this] { OnAddTemperatureButtonClicked(); });
  connect(button("浏览体温按钮"), &QPushButton::clicked, this,
          [this] { OnBrowseTemperatureButtonClicked(); });
  connect(button("修改体温按钮"), &QPushButton::clicked, this,
          [this] { OnModifyTemperatureButtonClicked(); });
  connect(button("保存体温按钮"), &QPushButton::clicked, this,
          [this] { OnSaveTemperatureButtonClicked(); });
  connect(button("取消体温按钮"), &QPushButton::clicked, this,
          [this] { OnCancelTemperatureButtonClicked(); });
  connect(grid("体温表格"), &wb::GridUnit::currentCellChanged, this,
          [this](int r, int c) { OnTemperatureGridCurrentCellChanged(r, c); });
  connect(button("新增数据按钮"), &QPushButton::clicked, this,
          [this] { OnAddDataButtonClicked(); });
  connect(button("浏览数据按钮"), &QPushButton::clicked, this,
          [this] { OnBrowseDataButtonClicked(); });
  connect(button("修改数据按钮"), &QPushButton::clicked, this,
          [this] { OnModifyDataButtonClicked(); });
  connect(button("保存数据按钮"), &QPushButton::clicked, this,
          [this] { OnSaveDataButtonClicked(); });
  connect(button("取消数据按钮"), &QPushButton::clicked, this,
          [this] { OnCancelDataButtonClicked(); });
  connect(button("新增事项按钮"), &QPushButton::clicked, this,
          [this] { OnAddEventButtonClicked(); });
  connect(button("浏览事项按钮"), &QPushButton::clicked, this,
          [this] { OnBrowseEventButtonClicked(); });
  connect(button("修改事项按钮"), &QPushButton::clicked, this,
          [this] { OnModifyEventButtonClicked(); });
  connect(button("保存事项按钮"), &QPushButton::clicked, this,
          [this] { OnSaveEventButtonClicked(); });
  connect(button("取消事项按钮"), &QPushButton::clicked, this,
          [this] { OnCancelEventButtonClicked(); });
  connect(grid("事项表格"), &wb::GridUnit::cellEdited, this,
          [this](int r, int c, const QString& t) { OnEventGridCellEdited(r, c, t); });
}

// Wheel events are consumed here so they do not reach the filtered widget; every other event goes
// on to the default handling after the optional focus change.
bool TemperatureChartWindow::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() == QEvent::Wheel) {
    OnMovingBarMouseWheel(static_cast<QWheelEvent*>(event)->angleDelta().y() / 120.0);
    return true;
  }
  if (event->type() == QEvent::MouseButtonPress && watched == unit(QStringLiteral("体温滚动框")) &&
      static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton)
    OnTemperatureScrollFrameLeftButtonDown();
  return QWidget::eventFilter(watched, event);
}

void TemperatureChartWindow::selectTab(int index) {
  // Blocking currentChanged keeps the tab change from running ShowTemperatureChartTab, so the
  // caller decides when it runs; the patient-list entry calls it right after.
  const QSignalBlocker block(tabs_);
  tabs_->setCurrentIndex(index);
}

void TemperatureChartWindow::resizeEvent(QResizeEvent* event) {
  // The base class handles the event first, then every unit is laid out again for the new size.
  QWidget::resizeEvent(event);
  OnTemperatureChartWindowResized();
}

// ---- window and tabs -------------------------------------------------------

void TemperatureChartWindow::OnTemperatureChartWindowCreated() {
  EmbedInContentFrame(this);
  DrawChartFrame();
}

void TemperatureChartWindow::OnTemperatureChartWindowResized() {
  const wb::UnitRects current = wb::readUnitGeometries(units_);
  // The first layout is kept for every unit; only the chart area may be replaced below.
  wb::UnitRects rects = layoutChartWindow(current, size());
  // Our tab strip and page frame take more height than the page control the
  // numbers were made for, which would cut off the bottom of the chart area
  // and its down button: the chart area alone is laid out for a window
  // lower by what would be cut off.
  const int pageHeight =
      rects.value(QStringLiteral("体温选择夹")).height() - tabs_->tabBar()->sizeHint().height() - 4;
  // Example: if the layout gives the tab widget 519 high and a 30-high tab bar, pageHeight is 519
  // - 30 - 4 = 485; a border ending at 489 ends at 490, so overflow is 5 and the chart area is
  // laid out for a window 5 lower.
  const int overflow = rects.value(QStringLiteral("边线框")).bottom() + 1 - pageHeight;
  if (overflow > 0) {
    const wb::UnitRects fitted = layoutChartWindow(current, QSize(width(), height() - overflow));
    // Only these five units take the fitted rects; the tabs, grids and page bar keep the full-size
    // layout.
    for (const char* name : {"边线框", "体温滚动框", "阴影框", "体温滚动条", "下按钮"})
      rects.insert(QString::fromUtf8(name), fitted.value(QString::fromUtf8(name)));
  }
  wb::applyUnitGeometries(units_, rects);
  QWidget* bar = unit(QStringLiteral("体温滚动条"));
  QWidget* frame = unit(QStringLiteral("体温滚动框"));
  QWidget* thumb = unit(QStringLiteral("移动条"));
  QWidget* grip = unit(QStringLiteral("中间体"));
  // The thumb is recomputed from the new bar and frame heights and the shadow frame's fresh top,
  // and the offset is reset to 0 so it matches that freshly laid-out page position.
  thumb_ = layoutThumb(bar->height(), frame->height(), unit(QStringLiteral("阴影框"))->y());
  scrollOffset_ = 0;
  thumb->setVisible(thumb_.visible);
  grip->setVisible(thumb_.visible);
  thumb->setGeometry(0, thumb_.top, 20, thumb_.height);
  grip->move(2, thumb_.gripTop);
  // The grip is raised so it stays drawn above the thumb it sits on.
  grip->raise();
}

void TemperatureChartWindow::setHeader(wb::GridUnit* g, const QStringList& headers,
                                       const QList<int>& widths) {
  // Row 0 is the header row; widths must have at least as many entries as headers, since each
  // column takes widths[c].
  g->setColumnCount(static_cast<int>(headers.size()));
  for (int c = 0; c < headers.size(); ++c) {
    g->SetGridCell(0, c, headers[c]);
    g->setColumnWidth(c, widths[c]);
  }
  g->SetGridRangeAlignment(0, 0, 0, static_cast<int>(headers.size()) - 1, Qt::AlignHCenter);
}

void TemperatureChartWindow::ShowTemperatureChartTab() {
  AppState& s = app();
  // Without the right to draw the chart, add, modify and save are hidden on all three grid tabs,
  // while browse and cancel stay.
  if (!s.rightDrawTemperatureChart) {
    for (const char* name :
         {"新增体温按钮", "修改体温按钮", "保存体温按钮", "新增事项按钮", "修改事项按钮",
          "保存事项按钮", "新增数据按钮", "修改数据按钮", "保存数据按钮"})
      button(name)->setVisible(false);
  }
  const QRect tabsRect = tabs_->geometry();
  auto sizeGrid = [&](wb::GridUnit* g) {
    // The grid fills the tab below the button row, and setting the row count to 1 leaves only the
    // header row, which setHeader then fills.
    g->resize(tabsRect.width() - 2, tabsRect.height() - 54);
    g->setRowCount(1);
  };
  switch (tabs_->currentIndex()) {
    case 0: {
      wb::GridUnit* g = grid("体温表格");
      sizeGrid(g);
      setHeader(
          g,
          {"编号", "日期", "时刻", "体温类型", "体温", "降温后", "脉搏", "心率", "呼吸", "记录者"},
          {60, 100, 40, 80, 60, 60, 60, 60, 60, 60});
      break;
    }
    case 1: {
      wb::GridUnit* g = grid("数据表格");
      sizeGrid(g);
      setHeader(g, {"编号", "日期", "时刻", "项目名称", "项目数值", "记录者"},
                {60, 100, 40, 100, 100, 60});
      break;
    }
    case 2: {
      wb::GridUnit* g = grid("事项表格");
      sizeGrid(g);
      setHeader(g, {"编号", "日期", "时刻", "事项", "事项时间", "事项类型", "记录者"},
                {60, 100, 40, 100, 120, 60, 60});
      break;
    }
    case 3: {
      QWidget* info = unit(QStringLiteral("信息标签"));
      info->show();
      // The admission date and the current clock give the day count that lastPageIndex turns into
      // a zero-based last page index.
      const QDateTime admitted = wb::ToDateTime(s.patientAdmissionDate);
      const QDateTime now = wb::clock::now();
      // Nobody chosen, or no admission day to count from: one empty page, not
      // a count of days from an empty date.
      lastPage_ = pageInputs().hasStay() ? lastPageIndex(wb::dayDifference(admitted, now),
                                                         admitted.date() > now.date())
                                         : 0;
      unitAs<QLabel>(QStringLiteral("透明标签10"))
          ->setText(QStringLiteral("共 ") + QString::number(lastPage_ + 1) + QStringLiteral(" 页"));
      // Next is enabled only when there is a second page; previous starts disabled because the
      // page box is reset to 1.
      button("按钮6")->setEnabled(lastPage_ > 0);
      button("按钮7")->setEnabled(false);
      unitAs<QLineEdit>(QStringLiteral("页码编辑框"))->setText(QStringLiteral("1"));
      info->hide();
      // The page box is set to 1 before drawing, because pageInputs reads the page number from
      // that box.
      drawPage();
      unit(QStringLiteral("体温滚动框"))->setFocus();
      break;
    }
    case 4:
      // The instruction text fills the tab except for a 30-pixel margin below.
      unit(QStringLiteral("说明编辑框"))->resize(tabsRect.width() - 2, tabsRect.height() - 30);
      break;
    default:
      break;
  }
}

// ---- drawing ---------------------------------------------------------------

ChartPageInputs TemperatureChartWindow::pageInputs() const {
  const AppState& s = app();
  ChartPageInputs in;
  in.hospitalName = s.hospitalName;
  in.patientName = s.patientName;
  in.patientDepartment = s.patientDepartment;
  in.patientBed = s.patientBed;
  in.patientInpatientNo = s.patientInpatientNo;
  in.admissionDate = s.patientAdmissionDate;
  // The drawn page is whatever the page box holds at this moment, so callers must write the box
  // before drawing.
  in.pageText = unitAs<QLineEdit>(QStringLiteral("页码编辑框"))->text();
  return in;
}

void TemperatureChartWindow::DrawChartFrame() {
  // A fresh ChartPage each time works on the shared canvas and state_, so state carries from frame
  // drawing to plotting.
  ChartPage(*canvas_, state_).DrawChartFrame(pageInputs());
}

void TemperatureChartWindow::PlotChartData() {
  // If the main database cannot be opened, only the frame drawn before stays on the canvas and no
  // patient value changes.
  if (!database_.open(app().mainDatabasePath())) return;
  ChartPage(*canvas_, state_).PlotChartData(database_, pageInputs());
  // The hidden counter label is refreshed from whatever the plot left in state_.
  unitAs<QLabel>(QStringLiteral("透明标签3"))->setText(state_.operationCounter);
  if (state_.rowDrawn) {
    // The last chart row's values become the patient's current ones; a value
    // the row left empty does not blank the known one (the information form
    // shows these fields and its save writes them back to the patient).
    AppState& s = app();
    if (!state_.lastPulse.isEmpty()) s.patientPulse = state_.lastPulse;
    if (!state_.lastRespiration.isEmpty()) s.patientRespiration = state_.lastRespiration;
    if (!state_.lastBloodPressure.isEmpty()) s.patientBloodPressure = state_.lastBloodPressure;
  }
}

void TemperatureChartWindow::drawPage() {
  // The frame is drawn first so the plotted marks and lines lie on top of it.
  DrawChartFrame();
  PlotChartData();
}

// ---- paging ----------------------------------------------------------------

void TemperatureChartWindow::OnButton6Clicked() { turnPage(1); }

void TemperatureChartWindow::OnButton7Clicked() { turnPage(-1); }

void TemperatureChartWindow::turnPage(int step) {
  // The buttons start from whatever the page box holds, but a number typed
  // there (0, a negative one, one past the stay, a word) never takes them
  // off the stay's pages: the page reached is held within 1 and the last.
  auto* box = unitAs<QLineEdit>(QStringLiteral("页码编辑框"));
  // Example: with lastPage_ 2 there are three pages; from "1" a step of +1 gives 2, so next stays
  // enabled (2 < 3) and previous turns on (2 > 1).
  const int page = boundedPage(pageNumber(box->text()) + step, lastPage_);
  box->setText(QString::number(page));
  button("按钮6")->setEnabled(page < lastPage_ + 1);
  button("按钮7")->setEnabled(page > 1);
  // The whole page is cleared first so marks from the page before do not show through the new one.
  canvas_->clear(QRect(0, 0, kPageWidth, kPageHeight));
  drawPage();
  // Focus returns to the scroll frame, matching what showing the chart tab does.
  unit(QStringLiteral("体温滚动框"))->setFocus();
}

// ---- scrolling -------------------------------------------------------------

void TemperatureChartWindow::scrollBy(double pageMove) {
  // Each event moves the page by its share of the travel; the thumb follows
  // from where the page stands, so the two never drift apart.
  if (thumb_.pageTravel == 0) return;
  // scrollPosition derives the offset and the thumb, grip and page positions together, and each
  // moved widget keeps its x.
  const ScrollPosition p = scrollPosition(scrollOffset_ + pageMove, thumb_);
  scrollOffset_ = p.offset;
  QWidget* thumb = unit(QStringLiteral("移动条"));
  thumb->move(thumb->x(), p.thumbTop);
  unit(QStringLiteral("中间体"))->move(2, p.gripTop);
  QWidget* shadow = unit(QStringLiteral("阴影框"));
  shadow->move(shadow->x(), p.pageTop);
}

// Twenty pixels of thumb, scaled by ratio into page movement; up is the same step backwards.
void TemperatureChartWindow::OnDownButtonClicked() { scrollBy(20 * thumb_.ratio); }

void TemperatureChartWindow::OnUpButtonClicked() { scrollBy(-20 * thumb_.ratio); }

void TemperatureChartWindow::OnMiddlePieceMouseWheel(double d) {
  // Parts of a notch move the page by their part: the offset keeps the
  // fraction, so small steps add up to what whole notches do.
  scrollBy(-20.0 * d * thumb_.ratio);
}

void TemperatureChartWindow::OnMovingBarMouseWheel(double d) { OnMiddlePieceMouseWheel(d); }

void TemperatureChartWindow::OnMiddlePieceLeftButtonDown() {
  // The flag is what the timer checks; while it is not 1, each tick does nothing.
  dragging_ = 1;
  // The start point is the cursor's screen y, so each tick measures movement since the last tick.
  lastMouseY_ = mouseScreenY()();
  // The timer only has work while the thumb is held.
  timer_->start();
}

void TemperatureChartWindow::OnMovingBarLeftButtonDown() { OnMiddlePieceLeftButtonDown(); }

void TemperatureChartWindow::OnMiddlePieceLeftButtonUp() {
  dragging_ = 0;
  timer_->stop();
}

void TemperatureChartWindow::OnMovingBarLeftButtonUp() { OnMiddlePieceLeftButtonUp(); }

void TemperatureChartWindow::OnTemperatureChartWindowTimer1Tick() {
  if (dragging_ != 1) return;
  const int y = mouseScreenY()();
  // Example: a cursor moving from y 300 to 306 between ticks scrolls by 6 * ratio, and 306 becomes
  // the new base.
  const int dy = y - lastMouseY_;
  lastMouseY_ = y;
  scrollBy(dy * thumb_.ratio);
}

void TemperatureChartWindow::OnTemperatureScrollFrameLeftButtonDown() {
  // A press on the frame or canvas moves the focus to the grip.
  unit(QStringLiteral("中间体"))->setFocus();
}

void TemperatureChartWindow::OnTemperatureCanvasLeftButtonDown() {
  unit(QStringLiteral("中间体"))->setFocus();
}

// ---- printing --------------------------------------------------------------

void TemperatureChartWindow::SetUpPrinter(QPrinter& printer, const PrintLayout& layout) {
  printer.setFullPage(true);
  // The sheet is in tenths of a millimetre, so a 2100 by 2970 sheet becomes a 210 by 297 mm page.
  printer.setPageSize(QPageSize(QSizeF(layout.sheet.width() / 10.0, layout.sheet.height() / 10.0),
                                QPageSize::Millimeter, QString(), QPageSize::ExactMatch));
  printer.setPageOrientation(QPageLayout::Portrait);
  // Full page and zero margins put position 0,0 at the sheet's corner, which is what
  // PaintChartSheet measures from.
  printer.setPageMargins(QMarginsF(0, 0, 0, 0), QPageLayout::Millimeter);
}

void TemperatureChartWindow::PaintChartSheet(QPainter& painter, const ChartCanvas& canvas,
                                             const PrintLayout& layout, double dotsPerInch) {
  // Positions are tenths of a millimetre from the sheet's top left; the page
  // is stretched over the picture's place as the picture was, but drawn
  // afresh at the sheet's resolution rather than enlarged from the screen's.
  const double perTenth = dotsPerInch / 254.0;
  const QRect& r = layout.picture;
  painter.save();
  painter.translate(r.x() * perTenth, r.y() * perTenth);
  // The scale maps the whole kPageWidth by kPageHeight page onto the picture rectangle, whatever
  // its aspect.
  painter.scale(r.width() * perTenth / kPageWidth, r.height() * perTenth / kPageHeight);
  canvas.replay(painter);
  // save and restore leave the painter's transform as it was for anything drawn after.
  painter.restore();
}

bool TemperatureChartWindow::PrintChartPage(QPrinter& printer, const ChartCanvas& canvas,
                                            const PrintLayout& layout) {
  QPainter painter;
  // Nothing is painted if the painter cannot start on the printer; the result is then false,
  // otherwise it is whatever ending the painter returns.
  if (!painter.begin(&printer)) return false;
  PaintChartSheet(painter, canvas, layout, printer.resolution());
  return painter.end();
}

void TemperatureChartWindow::OnButton9Clicked() {
  const PrintLayout layout = printLayoutFor(app().paperField);
  // An invalid layout for the paper setting stops printing before any dialog opens.
  if (!layout.valid()) return;
  QPrinter printer(QPrinter::HighResolution);
  SetUpPrinter(printer, layout);
  // A cancelled print dialog prints nothing.
  if (!wb::dialogs().printDialog(this, &printer)) return;
  // The dialog sets a paper of its own lists (Letter where it knows none of
  // the sheet's size): the sheet is set again for what it chose.
  SetUpPrinter(printer, layout);
  PrintChartPage(printer, *canvas_, layout);
}

}  // namespace chart

chart::TemperatureChartWindow* temperatureChartWindow() {
  // theWindow is a QPointer, so it reads null once the window is deleted, and a window that still
  // exists is only returned when isWindowLoaded accepts it.
  return wb::isWindowLoaded(chart::theWindow.data()) ? chart::theWindow.data() : nullptr;
}

void OnPatientListPopupTemperatureChartSelected() {
  MainWindow* w = mainWindow();
  if (!w) return;
  QWidget* record = w->unit(QStringLiteral("病历外形框"));
  // If the record frame may not be left, nothing changes: the record stays and no chart window
  // opens.
  if (!MayLeaveRecordFrame()) return;
  if (record && !record->isHidden()) {
    record->hide();
    record->lower();
    // The record frame goes under the content frame, which comes to the front, and the list view
    // is laid out again.
    w->contentFrame()->raise();
    LayoutListView();
  }
  // An open chart window is left as it is; only one is created.
  if (temperatureChartWindow()) return;
  chart::theWindow = new chart::TemperatureChartWindow(w);
  // The chart tab is selected with signals blocked and then shown explicitly, so page counting and
  // drawing run once for the new window.
  chart::theWindow->selectTab(3);
  chart::theWindow->ShowTemperatureChartTab();
}
