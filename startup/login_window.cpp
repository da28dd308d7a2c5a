#include "startup/login_window.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QCryptographicHash>
#include <QLabel>
#include <QLinearGradient>
#include <QLineEdit>
#include <QPainter>
#include <QProxyStyle>
#include <QPushButton>
#include <QSignalBlocker>

#include "platform/db/file_state.h"
#include "platform/text/text.h"
#include "platform/ui/dialogs.h"
#include "startup/app_state.h"
#include "startup/database_access.h"
#include "startup/main_window.h"

namespace {

// Shows typed password characters as "*".
class StarPasswordStyle : public QProxyStyle {
 public:
  int styleHint(StyleHint hint, const QStyleOption* option, const QWidget* widget,
                QStyleHintReturn* ret) const override {
    if (hint == SH_LineEdit_PasswordCharacter) return '*';
    return QProxyStyle::styleHint(hint, option, widget, ret);
  }
};

QLabel* label(QWidget* parent, const char* name, const QString& text, const QRect& r) {
  auto* l = new QLabel(text, parent);
  l->setObjectName(QString::fromUtf8(name));
  l->setGeometry(r);
  l->setAttribute(Qt::WA_TranslucentBackground);
  return l;
}

// How long the login looks for another program's lock before it says that
// one holds the file: a commit of another computer takes less.
constexpr int kInUseProbeMs = 250;

}  // namespace

QString PasswordDigestSlice(const QString& password) {
  const QByteArray bytes = wb::toGb18030(wb::trimBlanks(password));
  const QByteArray hex = QCryptographicHash::hash(bytes, QCryptographicHash::Md5).toHex();
  return QString::fromLatin1(hex.mid(5, 8));
}

LoginWindow::LoginWindow(QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("LoginWindow"));
  setWindowTitle(QStringLiteral("用户登录"));
  setFixedSize(473, 312);

  departments_ = new QComboBox(this);
  departments_->setObjectName(QStringLiteral("组合框1"));
  departments_->setGeometry(224, 230, 104, 24);
  label(this, "透明标签2", QStringLiteral("用户科室"), QRect(152, 230, 72, 24));

  // A choice list only: a typed name can never log in without an account.
  users_ = new QComboBox(this);
  users_->setObjectName(QStringLiteral("组合框2"));
  users_->setGeometry(224, 254, 104, 24);
  users_->setEditable(false);
  label(this, "透明标签3", QStringLiteral("用户姓名"), QRect(152, 254, 72, 24));

  password_ = new QLineEdit(this);
  password_->setObjectName(QStringLiteral("编辑框1"));
  password_->setGeometry(224, 278, 104, 24);
  password_->setEchoMode(QLineEdit::Password);
  auto* star = new StarPasswordStyle;
  star->setParent(password_);
  password_->setStyle(star);
  label(this, "透明标签4", QStringLiteral("验证密码"), QRect(152, 278, 72, 24));

  hint_ = label(this, "透明标签1",
                QStringLiteral("     初始用户名、密码均为空  \n请进入程序后及时注册你自己的用户"),
                QRect(184, 88, 280, 32));

  ok_ = new QPushButton(QStringLiteral("确  定"), this);
  ok_->setObjectName(QStringLiteral("按钮1"));
  ok_->setGeometry(336, 278, 48, 24);
  ok_->setDefault(true);
  cancel_ = new QPushButton(QStringLiteral("取  消"), this);
  cancel_->setObjectName(QStringLiteral("按钮2"));
  cancel_->setGeometry(384, 278, 48, 24);

  connect(ok_, &QPushButton::clicked, this, &LoginWindow::OnLoginWindowButton1Clicked);
  connect(cancel_, &QPushButton::clicked, this, &LoginWindow::OnLoginWindowButton2Clicked);
  // Enter in the password box logs in, as the default button would in a dialog.
  connect(password_, &QLineEdit::returnPressed, ok_, &QPushButton::click);
  OnLoginWindowCreated();
  // Only a user's choice relists the users; the fill above has done its own listing.
  connect(departments_, &QComboBox::currentIndexChanged, this,
          &LoginWindow::OnLoginWindowComboBox1SelectionChanged);
}

void LoginWindow::paintEvent(QPaintEvent*) {
  QPainter p(this);
  QLinearGradient g(0, 0, 0, height());
  g.setColorAt(0, QColor(16, 117, 182));
  g.setColorAt(0.55, QColor(200, 226, 244));
  g.setColorAt(1, QColor(238, 244, 250));
  p.fillRect(rect(), g);
  p.setPen(Qt::white);
  QFont f(QStringLiteral("宋体"), 20, QFont::Bold);
  p.setFont(f);
  p.drawText(QRect(0, 24, width(), 48), Qt::AlignCenter, QStringLiteral("电子病历"));
}

bool LoginWindow::OpenLoginDatabase() { return db_.open(app().mainDatabasePath()); }

bool LoginWindow::sayDatabaseTrouble(const QString& text) {
  if (text.isEmpty()) return false;
  // Said once: a second look found what the first one told.
  if (text == told_) return true;
  told_ = text;
  wb::dialogs().messageBox(this, QCoreApplication::applicationName(), text, QMessageBox::Ok,
                           QMessageBox::Warning);
  return true;
}

bool LoginWindow::saidHeld(const QString& path) {
  if (wb::databaseFileTrouble(path, kInUseProbeMs, false) != wb::FileTrouble::InUse) return false;
  sayDatabaseTrouble(DatabaseTroubleText(path, wb::FileTrouble::InUse));
  return true;
}

bool LoginWindow::sayWhyDatabaseFailed() {
  db_.close();
  return sayDatabaseTrouble(DatabaseFileProblemText(app().mainDatabasePath()));
}

int LoginWindow::listUsers() {
  users_->clear();
  int n = 0;
  const QString department = departments_->currentText();
  // An account stored without any department is listed under the empty one.
  wb::Query q =
      db_.query(QStringLiteral("select * from 用户 where 科室=? or (?='' and 科室 is null) "
                               "order by 用户 COLLATE pinyin, 编号"),
                {department, department});
  while (q.next()) {
    users_->addItem(q.text(QStringLiteral("用户")), q.integer(QStringLiteral("编号")));
    ++n;
  }
  if (!q.ok()) return -1;
  // Filling the list chooses its first user, as a choice list does.
  users_->setCurrentIndex(n > 0 ? 0 : -1);
  return n;
}

bool LoginWindow::showFirstRunHint() {
  // The hint invites the empty login, so it shows exactly while that login
  // would be let in: while no account exists at all.
  const QVariant accounts = db_.scalar(QStringLiteral("select count(*) from 用户"));
  const bool firstRun = accounts.isValid() && accounts.toLongLong() == 0;
  hint_->setVisible(firstRun);
  return firstRun;
}

void LoginWindow::OnLoginWindowCreated() {
  listsRead_ = false;
  // Filling the department list is no choice of the user's (when it is read
  // again at 确定): the users are listed below, on this connection.
  const QSignalBlocker quiet(departments_);
  // Another program that holds the file is named at once, and nothing waits
  // for it: the window comes with empty lists, and 确定 reads them once the
  // file is free (as the message says).
  if (saidHeld(app().mainDatabasePath())) {
    departments_->clear();
    users_->clear();
    hint_->setVisible(false);
    return;
  }
  if (!OpenLoginDatabase()) {
    hint_->setVisible(false);
    sayWhyDatabaseFailed();
    return;
  }
  int defaultIndex = -1;
  qint64 defaultRow = -1;
  departments_->clear();
  {
    wb::Query q =
        db_.query(QStringLiteral("select * from 科室 order by 科室 COLLATE pinyin, 编号"));
    while (q.next()) {
      const qint64 row = q.integer(QStringLiteral("编号"));
      departments_->addItem(q.text(QStringLiteral("科室")), row);
      // The last row of the table marked "√" wins.
      if (wb::trimBlanks(q.text(QStringLiteral("默认"))) == QStringLiteral("√") &&
          row > defaultRow) {
        defaultRow = row;
        defaultIndex = departments_->count() - 1;
      }
    }
    if (!q.ok()) {
      q = wb::Query();  // done with before the connection closes
      return listsNotRead();
    }
  }
  {
    // A department that only accounts name (its row was removed from 科室)
    // is offered too: its users must still be able to log in.
    wb::Query q = db_.query(
        QStringLiteral("select ifnull(科室,'') from 用户 u where not exists (select 1 from 科室 k "
                       "where k.科室 = u.科室) group by 1 "
                       "order by ifnull(科室,'') = '', ifnull(科室,'') COLLATE pinyin"));
    while (q.next()) departments_->addItem(q.text(1), -1);
    if (!q.ok()) {
      q = wb::Query();  // done with before the connection closes
      return listsNotRead();
    }
  }
  departments_->setCurrentIndex(defaultIndex);
  if (listUsers() < 0) return listsNotRead();
  showFirstRunHint();
  listsRead_ = true;
}

void LoginWindow::listsNotRead() {
  // No list is offered from a file that could not be read through, and no
  // further list waits for it.
  departments_->clear();
  users_->clear();
  hint_->setVisible(false);
  sayWhyDatabaseFailed();
}

void LoginWindow::OnLoginWindowComboBox1SelectionChanged() {
  if (!OpenLoginDatabase()) {
    users_->clear();
    hint_->setVisible(false);
    sayWhyDatabaseFailed();
    return;
  }
  if (listUsers() < 0) {
    users_->clear();
    hint_->setVisible(false);
    sayWhyDatabaseFailed();
    return;
  }
  showFirstRunHint();
}

void LoginWindow::OnLoginWindowButton1Clicked() {
  auto cannotLogIn = [&] {
    // The file's own trouble is named; any other failure is the server's.
    if (!sayWhyDatabaseFailed())
      wb::dialogs().messageBox(this, QStringLiteral("服务器登录失败"),
                               QStringLiteral("请确认服务器连接真确或服务器开启。"),
                               QMessageBox::Ok);
  };
  told_.clear();  // each try of the user is answered
  if (!listsRead_) {
    // The lists could not be read before (the file was held, could not be
    // read or brought up to this version), so no account was chosen: they
    // are read now to choose from, an upgrade that failed tried again.
    wb::Database::retryUpgrade(app().mainDatabasePath());
    OnLoginWindowCreated();
    if (!listsRead_ && told_.isEmpty()) cannotLogIn();
    return;
  }
  if (!OpenLoginDatabase()) {
    cannotLogIn();
    return;
  }
  AppState& s = app();
  auto readHospitalName = [&] {
    wb::Query b = db_.query(QStringLiteral("select * from 备份"));
    s.hospitalName = b.next() ? b.text(QStringLiteral("医院名称")) : QString();
  };
  auto refuse = [&] {
    wb::dialogs().messageBox(this, QCoreApplication::applicationName(),
                             QStringLiteral("用户名或密码输入错误。"), QMessageBox::Ok);
  };

  if (hint_->isHidden()) {
    // Normal road: the account chosen in the user box, checked by its password.
    const QVariant id = users_->currentIndex() >= 0 ? users_->currentData() : QVariant(-1);
    wb::Query q = db_.query(QStringLiteral("select * from 用户 where 编号=?"), {id});
    const bool found = q.next();
    // A file that cannot be read is no wrong password.
    if (!q.ok()) {
      q = wb::Query();
      cannotLogIn();
      return;
    }
    if (!found || users_->currentText().isEmpty() ||
        q.text(QStringLiteral("密码")) != PasswordDigestSlice(password_->text())) {
      refuse();
      return;
    }
    s.rightSystemAdmin = q.boolean(QStringLiteral("XTGL"));
    s.rightWriteOthersRecords = q.boolean(QStringLiteral("SXBL"));
    s.rightReviseOthersRecords = q.boolean(QStringLiteral("XGBL"));
    s.rightReadDischargedRecords = q.boolean(QStringLiteral("CYBL"));
    s.rightDrawTemperatureChart = q.boolean(QStringLiteral("HZTW"));
    s.rightPrescribeOrders = q.boolean(QStringLiteral("YZCF"));
    s.rightMaintainOrderItems = q.boolean(QStringLiteral("YZWH"));
    s.rightStatisticsQuery = q.boolean(QStringLiteral("TJCX"));
    // The identity is the checked account's, not what the boxes show.
    s.currentUserName = q.text(QStringLiteral("用户"));
    s.currentDepartment = wb::trimBlanks(q.text(QStringLiteral("科室")));
    q = wb::Query();
    readHospitalName();
    db_.close();
    // The main window reads fwqdz.mdb as it opens: held by another program,
    // it would wait for it silently; 确定 tries again.
    if (saidHeld(app().formatDatabasePath())) return;
    OpenMainWindow(this);
    return;
  }

  // First-run road: only a database without any account lets one in, as administrator.
  const QVariant accounts = db_.scalar(QStringLiteral("select count(*) from 用户"));
  if (!accounts.isValid()) {
    cannotLogIn();
    return;
  }
  if (accounts.isNull() || accounts.toLongLong() > 0) {
    refuse();
    return;
  }
  readHospitalName();
  db_.close();
  if (saidHeld(app().formatDatabasePath())) return;
  s.currentDepartment = wb::trimBlanks(departments_->currentText());
  s.currentUserName = QStringLiteral("");
  s.rightSystemAdmin = s.rightWriteOthersRecords = s.rightReviseOthersRecords =
      s.rightReadDischargedRecords = s.rightDrawTemperatureChart = s.rightPrescribeOrders =
          s.rightMaintainOrderItems = s.rightStatisticsQuery = true;
  OpenMainWindow(this);
}

void LoginWindow::OnLoginWindowButton2Clicked() { close(); }
