#include "startup/database_upgrade_window.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QProgressBar>
#include <QScreen>
#include <QVBoxLayout>

#include <algorithm>
#include <atomic>
#include <memory>

namespace {

// The last part of the bar is left for what follows the upgrade's steps: the
// commit.
constexpr int kSteps = 950;
constexpr int kWhole = 1000;

std::unique_ptr<DatabaseUpgradeWindow>& shownWindow() {
  static std::unique_ptr<DatabaseUpgradeWindow> window;
  return window;
}

// The last percent of the upgrade handed to the window's thread.
std::atomic<int> handedPercent{0};

}  // namespace

DatabaseUpgradeWindow::DatabaseUpgradeWindow()
    : QWidget(nullptr, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint) {
  setObjectName(QStringLiteral("DatabaseUpgradeWindow"));
  setWindowTitle(QStringLiteral("数据库升级"));
  setAttribute(Qt::WA_ShowWithoutActivating);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(24, 20, 24, 20);
  layout->setSpacing(12);
  label_ = new QLabel(
      QStringLiteral("正在为本版本的程序准备数据库，请稍候……\n这只在升级后第一次启动时进行一次。"),
      this);
  layout->addWidget(label_);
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
  // Painted before the upgrade starts; from then on the window's thread
  // handles its events while the upgrade runs in another.
  QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}

void DatabaseUpgradeWindow::setDone(double done) {
  bar_->setValue(std::max(bar_->value(), static_cast<int>(kSteps * std::clamp(done, 0.0, 1.0))));
}

void DatabaseUpgradeWindow::setWaitingFor(const QString& path) {
  label_->setText(QStringLiteral("数据库文件正被其他程序使用，正在等它用完……\n") +
                  QDir::toNativeSeparators(QFileInfo(path).absoluteFilePath()));
  adjustSize();
}

void ShowDatabaseUpgradeWaiting(const QString& path) {
  if (shownWindow()) shownWindow()->setWaitingFor(path);
}

void ShowDatabaseUpgrade(bool started) {
  if (!qobject_cast<QApplication*>(QCoreApplication::instance())) return;
  if (started) {
    if (shownWindow()) return;
    handedPercent = 0;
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
  QCoreApplication* app = QCoreApplication::instance();
  if (!qobject_cast<QApplication*>(app)) return;
  // SQLite's ticks come thousands of times a second: only a new percent is
  // handed over, and painted when the window's thread comes to it.
  const int percent = static_cast<int>(100 * std::clamp(done, 0.0, 1.0));
  int handed = handedPercent.load();
  do {
    if (percent <= handed) return;
  } while (!handedPercent.compare_exchange_weak(handed, percent));
  QMetaObject::invokeMethod(
      app,
      [done] {
        if (shownWindow()) shownWindow()->setDone(done);
      },
      Qt::QueuedConnection);
}
