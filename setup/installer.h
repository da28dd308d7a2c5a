#pragma once
// The installer's two windows (the full-screen backdrop and the wizard) and its start.

#include <QDialog>
#include <QPointer>
#include <QWidget>

#include "setup/engine.h"

class QCheckBox;
class QFrame;
class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QStackedWidget;

namespace wardsetup {

// Where the advertisement picture of size `picture` stands in a client area of
// size `client` for board cell `position` (0..8 row by row; above 8 as 8).
QRect advertisementRect(int position, const QSize& client, const QSize& picture);

// A Windows colour value 0x00BBGGRR.
QColor windowsColor(qint32 value);

// Paints the package's background: gradient, picture or plain colour.
class BackgroundLabel : public QWidget {
 public:
  explicit BackgroundLabel(QWidget* parent);
  int backGradientMode = 0;  // 0 = none
  QColor gradient[3];
  QPixmap backPicture;
  QColor backColor;  // invalid = none

 protected:
  void paintEvent(QPaintEvent*) override;
};

class InstallerBackgroundWindow : public QWidget {
 public:
  explicit InstallerBackgroundWindow(InstallerState& state);
  ~InstallerBackgroundWindow() override;
  BackgroundLabel* background() const { return background_; }
  QLabel* advertisement() const { return advertisement_; }

 protected:
  void resizeEvent(QResizeEvent*) override;

 private:
  InstallerState& state_;
  BackgroundLabel* background_;
  QLabel* advertisement_;
  QSize adSize_;
};

class InstallerWizardWindow : public QDialog, public EngineUi {
 public:
  InstallerWizardWindow(InstallerState& state, SetupServices& services, QString currentFolder,
                        QWidget* backdrop);

  int page() const;
  // The message of an install that failed (shown over the wizard; the process ends
  // after it), else "".
  QString failure() const { return failure_; }

  int ConfirmQuit();
  void AdvanceWizard();
  void OnBackButtonClicked();
  void OnCancelButtonClicked();
  void OnBrowseDirectoryButtonClicked();

  // Esc and the title bar's close button.
  void reject() override;

  void showProgress(const QString& path, int percent) override;
  bool keepGoing() override;

 private:
  void StepWizardPage(bool forward);
  void UpdateWizardButtons();
  void setPage(int page);
  bool RunInstallation();  // false when the wizard must close at once

  InstallerState& state_;
  SetupServices& services_;
  QString currentFolder_;
  QPointer<QWidget> backdrop_;
  QString failure_;

  QStackedWidget* pages_;
  QLabel* welcomeLabel_;
  QLabel* folderTextLabel_;
  QLineEdit* folderEdit_;
  QLabel* readyLabel_;
  QLabel* fileNameLabel_;
  QProgressBar* progressBar_;
  QLabel* copyLabel_;
  QLabel* finishedLabel_;
  QCheckBox* runAfterExitBox_;
  QPushButton* backButton_;
  QPushButton* nextButton_;
  QPushButton* cancelButton_;
  QFrame* line1_;
};

// Reads the package named by `arguments` (Qt's own options already taken),
// shows the backdrop and the wizard and runs them; returns the exit status.
// An error shows its message and returns a non-zero status.
int StartInstaller(const QStringList& arguments, SetupServices& services,
                   const QString& currentFolder);

}  // namespace wardsetup
