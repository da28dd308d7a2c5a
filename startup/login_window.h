#pragma once
#include <QWidget>

#include "platform/db/database.h"
#include "platform/db/file_state.h"

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;

// The password rule: characters 6 to 13 of the lower-case hexadecimal MD5 of
// the trimmed password's GBK (GB18030) bytes.
QString PasswordDigestSlice(const QString& password);

class LoginWindow : public QWidget {
  Q_OBJECT
 public:
  explicit LoginWindow(QWidget* parent = nullptr);

  QComboBox* departmentBox() const { return departments_; }
  QComboBox* userBox() const { return users_; }
  QLineEdit* passwordBox() const { return password_; }
  QLabel* firstRunHint() const { return hint_; }
  QPushButton* okButton() const { return ok_; }
  QPushButton* cancelButton() const { return cancel_; }

  bool OpenLoginDatabase();

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  void OnLoginWindowCreated();
  void OnLoginWindowComboBox1SelectionChanged();
  void OnLoginWindowButton1Clicked();
  void OnLoginWindowButton2Clicked();
  // The users of the chosen department; -1 when they could not be read.
  int listUsers();
  void listsNotRead();
  // Says `text`, what keeps the database file from being used, unless it was
  // said already; false when it is empty.
  bool sayDatabaseTrouble(const QString& text);
  // Looks for that after a failure (DatabaseFileProblemText), and says it;
  // false when nothing about the file explains the failure.
  bool sayWhyDatabaseFailed();
  // Whether another program holds the database file at `path` (a look that
  // waits kInUseProbeMs at the most); when it does, says so, naming the file.
  bool saidHeld(const QString& path);
  bool showFirstRunHint();

  QComboBox* departments_ = nullptr;
  QComboBox* users_ = nullptr;
  QLineEdit* password_ = nullptr;
  QLabel* hint_ = nullptr;
  QPushButton* ok_ = nullptr;
  QPushButton* cancel_ = nullptr;
  wb::Database db_;         // 外部数据库1
  QString told_;            // what the user was told of the file
  bool listsRead_ = false;  // the lists were read through from the file
};
