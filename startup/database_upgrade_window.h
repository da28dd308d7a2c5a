#pragma once
#include <QElapsedTimer>
#include <QWidget>

class QProgressBar;

// Shown while an older database file is brought up to this version of the
// program (on a large ward, making its indexes takes a while at the first
// start): it says that the database is being prepared, and its bar moves.
class DatabaseUpgradeWindow : public QWidget {
  Q_OBJECT
 public:
  // Shows itself at once, before the upgrade starts.
  DatabaseUpgradeWindow();
  // How far the upgrade has come, from 0 to 1. The window is painted anew
  // now and then (there is no event loop of its own while the upgrade runs).
  void setDone(double done);
  QProgressBar* bar() const { return bar_; }

 private:
  void paintNow();
  QProgressBar* bar_ = nullptr;
  QElapsedTimer sincePainted_;
  int paintedValue_ = 0;
};

// While a database file is upgraded (between `started` true and false): the
// window and the wait cursor, where the program has windows at all.
void ShowDatabaseUpgrade(bool started);
// How far the upgrade has come, from 0 to 1 (see DatabaseUpgradeWindow::setDone).
void ShowDatabaseUpgradeDone(double done);
