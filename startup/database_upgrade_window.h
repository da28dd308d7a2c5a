#pragma once
#include <QWidget>

class QLabel;
class QProgressBar;

// Shown while an older database file is brought up to this version of the
// program (on a large ward, making its indexes takes a while at the first
// start): it says that the database is being prepared, and its bar moves.
class DatabaseUpgradeWindow : public QWidget {
  Q_OBJECT
 public:
  // Shows itself at once, painted before the upgrade starts.
  DatabaseUpgradeWindow();
  // How far the upgrade has come, from 0 to 1; the bar never goes back.
  void setDone(double done);
  // The upgrade waits for another program that holds the file at `path`.
  void setWaitingFor(const QString& path);
  QProgressBar* bar() const { return bar_; }
  QLabel* label() const { return label_; }

 private:
  QLabel* label_ = nullptr;
  QProgressBar* bar_ = nullptr;
};

// While a database file is upgraded (between `started` true and false): the
// window and the wait cursor, where the program has windows at all.
void ShowDatabaseUpgrade(bool started);
// The upgrade waits for another program that holds the file at `path`: the
// window says so.
void ShowDatabaseUpgradeWaiting(const QString& path);
// How far the upgrade has come, from 0 to 1. Called from the thread that runs
// the upgrade: each percent is handed to the window's thread, which paints it.
void ShowDatabaseUpgradeDone(double done);
