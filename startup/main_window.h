#pragma once
#include <QWidget>

class MainWindow : public QWidget {
  Q_OBJECT
 public:
  explicit MainWindow(QWidget* parent = nullptr);
  ~MainWindow() override;
};

// The one main window, or nullptr while none exists.
MainWindow* mainWindow();

// Creates and shows MainWindow; its creation ends `loginWindow`.
MainWindow* OpenMainWindow(QWidget* loginWindow);
