#include "startup/database_upgrade_window.h"

#include <QApplication>
#include <QLabel>
#include <QProgressBar>
#include <QScreen>
#include <QVBoxLayout>

#include <algorithm>
#include <memory>

namespace {

// The last part of the bar is left for what follows the upgrade's steps: the
// commit, and the log folded into the file.
constexpr int kSteps = 950;
constexpr int kWhole = 1000;

std::unique_ptr<DatabaseUpgradeWindow>& shownWindow() {
  static std::unique_ptr<DatabaseUpgradeWindow> window;
  return window;
}

}  // namespace

DatabaseUpgradeWindow::DatabaseUpgradeWindow()
    : QWidget(nullptr, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint) {
  setObjectName(QStringLiteral("DatabaseUpgradeWindow"));
  setWindowTitle(QStringLiteral("数据库升级"));
  setAttribute(Qt::WA_ShowWithoutActivating);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(24, 20, 24, 20);
  layout->setSpacing(12);
  layout->addWidget(new QLabel(
      QStringLiteral("正在为本版本的程序准备数据库，请稍候……\n这只在升级后第一次启动时进行一次。"),
      this));
  bar_ = new QProgressBar(this);
  bar_->setObjectName(QStringLiteral("升级进度条"));
  bar_->setRange(0, kWhole);
  bar_->setValue(0);
  bar_->setTextVisible(false);
  bar_->setMinimumWidth(360);
  layout->addWidget(bar_);
  adjustSize();
  if (const QScreen* screen = QGuiApplication::primaryScreen())
    move(screen->availableGeometry().center() - rect().center());
  show();
  paintNow();
}

void DatabaseUpgradeWindow::setDone(double done) {
  const int value = std::max(bar_->value(), static_cast<int>(kSteps * std::clamp(done, 0.0, 1.0)));
  bar_->setValue(value);
  // Painting is not free: at each percent the bar moves, and a few times a
  // second while it stands (the window stays drawn when something passes over it).
  if (value - paintedValue_ < kWhole / 100 && sincePainted_.elapsed() < 100) return;
  paintNow();
}

void DatabaseUpgradeWindow::paintNow() {
  sincePainted_.start();
  paintedValue_ = bar_->value();
  // The window's own events (shown, exposed, painted) and the timers; no
  // click or key reaches another window meanwhile.
  QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}

void ShowDatabaseUpgrade(bool started) {
  if (!qobject_cast<QApplication*>(QCoreApplication::instance())) return;
  if (started) {
    if (shownWindow()) return;
    QApplication::setOverrideCursor(Qt::WaitCursor);
    shownWindow() = std::make_unique<DatabaseUpgradeWindow>();
    return;
  }
  if (!shownWindow()) return;
  shownWindow()->bar()->setValue(kWhole);
  shownWindow().reset();
  QApplication::restoreOverrideCursor();
}

void ShowDatabaseUpgradeDone(double done) {
  if (shownWindow()) shownWindow()->setDone(done);
}
