#pragma once
// The one frame of the program after login: its own title area, three tool
// bars, the patient pane, the record frame, the assistant pane, three host
// frames into which other windows are placed, the status line, the popup
// menus and the tray icon. The pages (HomePage, FormatTemplatePage,
// SystemSettingsPage) are groups of these units that other windows show and
// hide; every unit is reachable by its name through unit().

#include <QHash>
#include <QPointer>
#include <QRect>
#include <QWidget>

#include "platform/db/database.h"
#include "platform/ui/unit_geometry.h"

class QAbstractButton;
class QFrame;
class QLabel;
class QMenu;
class QRadioButton;
class QSystemTrayIcon;
class QTabBar;
class QTimer;
class QToolButton;
class QTreeWidget;
class MainMenuBarWindow;

// The two download pages of the help menu (the project's own addresses).
namespace DownloadSite {
inline const QString Caption1 = QStringLiteral("下载站点一");
inline const QString Caption2 = QStringLiteral("下载站点二");
inline const QString Address1 = QStringLiteral("https://download.example.com/wardbook/");
inline const QString Address2 = QStringLiteral("https://mirror.example.net/wardbook/");
}  // namespace DownloadSite

// The folder of help pages in the program's folder, and its first page.
inline const QString kHelpFolderName = QStringLiteral("青禾电子病历书写帮助");
QString helpStartPage();

class MainWindow : public QWidget {
  Q_OBJECT
 public:
  explicit MainWindow(QWidget* parent = nullptr);
  ~MainWindow() override;

  // A unit of this window by its name (nullptr when there is none).
  QWidget* unit(const QString& name) const { return units_.value(name); }
  template <class T>
  T* unitAs(const QString& name) const {
    return qobject_cast<T*>(unit(name));
  }
  const wb::Units& units() const { return units_; }

  // Puts `replacement` in the place of the unit `name` (same parent, name,
  // rectangle and visibility; the layout moves it from now on) and deletes
  // the unit that stood there. This is how the word-processing units take
  // the places of 办公组件1 and 模板组件. False when there is no such unit.
  bool replaceUnit(const QString& name, QWidget* replacement);
  // Makes `widget` reachable through unit() under its object name.
  void registerUnit(QWidget* widget) { units_.insert(widget->objectName(), widget); }

  // The host frames.
  QFrame* menuFrame() const { return menuFrame_; }          // 菜单框
  QFrame* contentFrame() const { return contentFrame_; }    // 窗口框
  QFrame* settingsFrame() const { return settingsFrame_; }  // 系统设置框

  QTreeWidget* patientTree() const { return patientTree_; }  // 病人列表框
  QLabel* clockLabel() const { return clock_; }              // 时间标签
  QLabel* titleLabel() const { return title_; }              // 主页标签
  QTimer* clockTimer() const { return timer_; }              // 时钟1
  QRadioButton* inHospitalButton() const { return inHospital_; }
  QRadioButton* pendingButton() const { return pending_; }
  QRadioButton* dischargedButton() const { return discharged_; }

  // The popup menus, by name: 助手菜单, 列表菜单, 托盘菜单, 选择夹菜单1,
  // 选择夹菜单2, 病历菜单, 新增.
  QMenu* popupMenu(const QString& name) const { return popups_.value(name); }
  QSystemTrayIcon* trayIcon() const { return tray_; }

  // The window's database units (外部数据库1, 外部数据库2, 数据库连接).
  wb::Database& externalDatabase1() { return database1_; }
  wb::Database& externalDatabase2() { return database2_; }
  wb::Database& databaseConnection() { return connection_; }

  // The menu bar that stands in the menu frame now, if any.
  MainMenuBarWindow* menuBar() const;

  // True while the window covers the work area (false after a restore).
  bool isMaximisedLayout() const { return maximised_; }
  bool dragAnywhere() const { return dragAnywhere_; }

  // Routines bound to the window's events and units.
  void OnMainWindowResized();
  void OnMainWindowTrayEvent(int kind);  // 2 double click, 3 context click
  void ToggleMainWindowSize();
  void OnMinimizeButtonClicked();
  void CloseMainWindow();
  void OnMainWindowExitButtonClicked();
  void OnTrayPopupCloseSelected();
  void OnTrayPopupMaximizeSelected();
  void OnMainWindowTimer1Tick();
  void OnHelpMenuInstructionsSelected();
  void OnHelpMenuDownloadSite1Selected();
  void OnHelpMenuDownloadSite2Selected();

  // Enables the 病历 menu and 删除患者按钮 only for the attending doctor of the
  // current patient, and hides the move entries of the state on show; called
  // whenever a patient is chosen. A menu bar created later gets the same.
  void ApplyPatientMenuGating();
  void ReapplyPatientMenuGating();

  // The layout's rectangles for a client size (what OnMainWindowResized applies).
  wb::UnitRects layoutFor(QSize client) const;

 protected:
  void resizeEvent(QResizeEvent* event) override;
  void closeEvent(QCloseEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void paintEvent(QPaintEvent* event) override;

 private:
  void OnMainWindowCreated();
  void OnMainWindowWillBeDestroyed();
  void buildUnits();
  void maximiseToWorkArea();
  void setMaximiseButtonPictures(bool restore);
  template <class T>
  T* add(QWidget* parent, const char* name, const QRect& geometry);

  wb::Units units_;
  wb::Database database1_, database2_, connection_;
  QHash<QString, QMenu*> popups_;
  QFrame* menuFrame_ = nullptr;
  QFrame* contentFrame_ = nullptr;
  QFrame* settingsFrame_ = nullptr;
  QTreeWidget* patientTree_ = nullptr;
  QLabel* clock_ = nullptr;
  QLabel* title_ = nullptr;
  QTimer* timer_ = nullptr;
  QRadioButton* inHospital_ = nullptr;
  QRadioButton* pending_ = nullptr;
  QRadioButton* discharged_ = nullptr;
  QToolButton* maximiseButton_ = nullptr;
  QSystemTrayIcon* tray_ = nullptr;
  bool maximised_ = true;
  bool dragAnywhere_ = false;
  bool closing_ = false;

  // The last patient gating applied, so that a new menu bar gets it again.
  struct Gating {
    bool applied = false;
    bool ownPatient = true;
    bool inHospitalShown = false;
    bool pendingShown = false;
    bool dischargedShown = false;
  } gating_;
};

// The one main window, or nullptr while none exists (or after it was closed).
MainWindow* mainWindow();

// Creates and shows MainWindow; its creation ends `loginWindow`.
MainWindow* OpenMainWindow(QWidget* loginWindow);

// Places `window` into a frame of the main window: it becomes a child of the
// frame, fills it (the menu frame at (-1, 1)), and the window that stood there
// before is gone at once. The frame's list keeps the window's object name.
void EmbedInMenuFrame(QWidget* window);
void EmbedInContentFrame(QWidget* window);
void EmbedInSettingsFrame(QWidget* window);

// Closes the window that stands in the content frame (the temperature chart),
// if any: it is gone at once and the frame's list is empty.
void CloseContentFrameWindow();

// Creates a new MainMenuBarWindow, which places itself into the menu frame
// (at start and whenever the format-template page is left).
MainMenuBarWindow* LoadMainMenuBarWindow();
