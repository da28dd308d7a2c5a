#include "setup/installer.h"

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QLinearGradient>
#include <QMessageBox>
#include <QPainter>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QStackedWidget>
#include <QStyleFactory>

#include "platform/ui/dialogs.h"
#include "platform/ui/qt_translation.h"
#include "setup/paths.h"

namespace wardsetup {

namespace {

const QString kErrorTitle = QStringLiteral("错误");

// Texts break lines with CR LF; a label wants one line feed.
QString lines(QString text) { return text.replace(QStringLiteral("\r\n"), QStringLiteral("\n")); }

QLabel* makeLabel(QWidget* parent, const QString& name, const QString& text, const QRect& rect) {
  auto* label = new QLabel(text, parent);
  label->setObjectName(name);
  label->setGeometry(rect);
  label->setWordWrap(true);
  label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  return label;
}

QPushButton* makeButton(QWidget* parent, const QString& name, const QString& text,
                        const QRect& rect) {
  auto* b = new QPushButton(text, parent);
  b->setObjectName(name);
  b->setGeometry(rect);
  b->setAutoDefault(false);  // Enter belongs to the folder box
  return b;
}

void applySkin(qint32 style) {
  if (style < 1 || style > 3) return;
  static const char* const names[] = {"Fusion", "Windows", "Fusion"};
  if (QStyle* s = QStyleFactory::create(QString::fromLatin1(names[style - 1])))
    QApplication::setStyle(s);
}

}  // namespace

QRect advertisementRect(int position, const QSize& client, const QSize& picture) {
  const int W = client.width(), H = client.height(), w = picture.width(), h = picture.height();
  int left = W - w;
  if (position == 0 || position == 3 || position == 6) left = 0;
  else if (position == 1 || position == 4 || position == 7) left = (W - w) / 2;
  int top = (H - h) / 2;
  if (position <= 2) top = 0;
  else if (position > 5) top = H - h;
  return QRect(left, top, w, h);
}

QColor windowsColor(qint32 value) {
  const quint32 v = static_cast<quint32>(value);
  return QColor(v & 0xFF, (v >> 8) & 0xFF, (v >> 16) & 0xFF);
}

// --- backdrop ---

BackgroundLabel::BackgroundLabel(QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("背景标签"));
}

void BackgroundLabel::paintEvent(QPaintEvent*) {
  QPainter p(this);
  if (backGradientMode > 0) {
    // Odd modes run top to bottom, even ones left to right.
    QLinearGradient g(0, 0, backGradientMode % 2 ? 0 : width(),
                      backGradientMode % 2 ? height() : 0);
    g.setColorAt(0, gradient[0]);
    g.setColorAt(0.5, gradient[1]);
    g.setColorAt(1, gradient[2]);
    p.fillRect(rect(), g);
  } else if (!backPicture.isNull()) {
    p.drawPixmap(rect(), backPicture);
  } else if (backColor.isValid()) {
    p.fillRect(rect(), backColor);
  }
}

InstallerBackgroundWindow::InstallerBackgroundWindow(InstallerState& state) : state_(state) {
  setObjectName(QStringLiteral("InstallerBackgroundWindow"));
  background_ = new BackgroundLabel(this);
  advertisement_ = new QLabel(this);
  advertisement_->setObjectName(QStringLiteral("宣传板图片框"));
  advertisement_->hide();
  const PackageHeader& h = state_.header;
  setWindowTitle(h.captionWithProductName ? h.productName + QStringLiteral(" 安装") : QString());
  if (h.gradientOn) {
    background_->backGradientMode = h.gradientMode + 1;
    background_->gradient[0] = windowsColor(h.gradientColor1);
    background_->gradient[1] = windowsColor(h.gradientColor2);
    background_->gradient[2] = windowsColor(h.gradientColor3);
  } else if (h.backgroundPictureOn) {
    background_->backPicture.loadFromData(h.backgroundPicture);
  } else if (h.backgroundColorOn) {
    background_->backColor = windowsColor(h.backgroundColor);
  }
  QPixmap ad;
  if (h.adPosition >= 0 && !h.adPicture.isEmpty() && ad.loadFromData(h.adPicture)) {
    adSize_ = ad.size();
    advertisement_->resize(adSize_);
    advertisement_->setPixmap(ad);
    advertisement_->show();
  } else {
    state_.header.adPosition = -1;
  }
  const QRect screen = QGuiApplication::primaryScreen()
                           ? QGuiApplication::primaryScreen()->geometry()
                           : QRect(0, 0, 800, 600);
  setGeometry(0, 0, screen.width(), screen.height());
}

InstallerBackgroundWindow::~InstallerBackgroundWindow() {
  // Every orderly end of the installer deletes the package, installed or not.
  if (!state_.header.packagePath.isEmpty()) QFile::remove(state_.header.packagePath);
}

void InstallerBackgroundWindow::resizeEvent(QResizeEvent*) {
  background_->setGeometry(rect());
  if (state_.header.adPosition >= 0)
    advertisement_->setGeometry(advertisementRect(state_.header.adPosition, size(), adSize_));
}

// --- wizard ---

InstallerWizardWindow::InstallerWizardWindow(InstallerState& state, SetupServices& services,
                                             QString currentFolder, QWidget* backdrop)
    : QDialog(backdrop && backdrop->isVisible() ? backdrop : nullptr),
      state_(state),
      services_(services),
      currentFolder_(std::move(currentFolder)),
      backdrop_(backdrop) {
  setObjectName(QStringLiteral("InstallerWizardWindow"));
  const bool backdropShown = backdrop && backdrop->isVisible();
  Qt::WindowFlags flags = Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint;
  if (!backdropShown) flags |= Qt::WindowMinimizeButtonHint;
  setWindowFlags(flags);
  setFixedSize(480, 340);
  const QString name = state_.header.productName;
  setWindowTitle(name);

  pages_ = new QStackedWidget(this);
  pages_->setObjectName(QStringLiteral("选择夹1"));
  pages_->setGeometry(0, 0, 480, 290);
  const QStringList captions = {QStringLiteral("欢迎"), QStringLiteral("目录"),
                                QStringLiteral("准备"), QStringLiteral("进度"),
                                QStringLiteral("信息")};
  QVector<QWidget*> tab;
  for (int i = 0; i < 5; ++i) {
    auto* w = new QWidget;
    w->setObjectName(captions.at(i));
    pages_->addWidget(w);
    tab << w;
  }
  // Welcome.
  makeLabel(tab[0], QStringLiteral("欢迎标签1"), QStringLiteral("欢迎使用:"),
            QRect(30, 30, 420, 24));
  welcomeLabel_ =
      makeLabel(tab[0], QStringLiteral("欢迎标签"), windowTitle(), QRect(30, 60, 420, 30));
  QFont big = welcomeLabel_->font();
  big.setBold(true);
  big.setPointSize(big.pointSize() + 4);
  welcomeLabel_->setFont(big);
  makeLabel(
      tab[0], QStringLiteral("提示标签"),
      QStringLiteral("本向导将把“") + name +
          QStringLiteral(
              "”安装到您的计算机中。\n\n单击“下一步”按钮继续，或单击“取消”按钮退出安装程序。"),
      QRect(30, 110, 420, 120));
  // Folder.
  folderTextLabel_ = makeLabel(
      tab[1], QStringLiteral("安装目录标签"),
      lines(QStringLiteral("安装程序将安装“") + name +
            QStringLiteral(
                "”到下面的目录中。\r\n\r\n若想安装到不同的目录，请直接在编辑框中输入新的目录路径。"
                "\r\n\r\n您可以选择“取消”退出安装程序从而不安装“") +
            name + QStringLiteral("”")),
      QRect(30, 20, 420, 150));
  makeLabel(tab[1], QStringLiteral("目标目录标签"), QStringLiteral("目标目录："),
            QRect(30, 200, 80, 24));
  folderEdit_ = new QLineEdit(tab[1]);
  folderEdit_->setObjectName(QStringLiteral("目录编辑框"));
  folderEdit_->setGeometry(110, 198, 300, 26);
  auto* browse = makeButton(tab[1], QStringLiteral("浏览目录按钮"), QStringLiteral("..."),
                            QRect(415, 198, 35, 26));
  // Ready.
  readyLabel_ = makeLabel(
      tab[2], QStringLiteral("开始安装标签"),
      lines(QStringLiteral("现在准备安装“") + name +
            QStringLiteral(
                "”。\r\n\r\n单击“下一步”按钮开始安装或单击“上一步”按钮重新输入安装信息。")),
      QRect(30, 30, 420, 150));
  // Progress.
  makeLabel(tab[3], QStringLiteral("正在复制标签"), QStringLiteral("正在复制文件"),
            QRect(30, 30, 420, 24));
  copyLabel_ = makeLabel(tab[3], QStringLiteral("标签1"), QStringLiteral("复制文件："),
                         QRect(30, 70, 80, 24));
  fileNameLabel_ =
      makeLabel(tab[3], QStringLiteral("文件名标签"), QString(), QRect(110, 70, 340, 40));
  makeLabel(tab[3], QStringLiteral("进度标签"), QStringLiteral("进度："), QRect(30, 120, 60, 24));
  progressBar_ = new QProgressBar(tab[3]);
  progressBar_->setObjectName(QStringLiteral("复制进度条"));
  progressBar_->setRange(0, 100);
  progressBar_->setValue(0);
  progressBar_->setGeometry(90, 120, 360, 22);
  makeLabel(tab[3], QStringLiteral("取消提示标签"),
            QStringLiteral("您可以随时单击“取消”按钮中止复制进程。"), QRect(30, 170, 420, 24));
  // Finished.
  makeLabel(tab[4], QStringLiteral("安装成功标题"), QStringLiteral("安装成功!"),
            QRect(30, 30, 420, 24));
  finishedLabel_ =
      makeLabel(tab[4], QStringLiteral("安装成功标签"),
                lines(QStringLiteral("“") + name + QStringLiteral("”已经被成功安装。") +
                      QStringLiteral("\r\n\r\n") + QStringLiteral("单击“完成”按钮退出安装程序。")),
                QRect(30, 70, 420, 150));
  runAfterExitBox_ =
      new QCheckBox(QStringLiteral("退出安装程序后启动“") + name + QStringLiteral("”"), tab[4]);
  runAfterExitBox_->setObjectName(QStringLiteral("退出启动选择框"));
  runAfterExitBox_->setGeometry(30, 240, 420, 24);
  runAfterExitBox_->setChecked(true);
  runAfterExitBox_->hide();

  auto* line2 = new QFrame(this);
  line2->setObjectName(QStringLiteral("外形框2"));
  line2->setFrameShape(QFrame::HLine);
  line2->setGeometry(0, 290, 480, 2);
  line1_ = new QFrame(this);
  line1_->setObjectName(QStringLiteral("外形框1"));
  line1_->setFrameShape(QFrame::HLine);
  line1_->setGeometry(0, 292, 480, 2);
  line1_->raise();
  backButton_ = makeButton(this, QStringLiteral("上一步按钮"), QStringLiteral("< 上一步(&B)"),
                           QRect(200, 302, 85, 28));
  nextButton_ = makeButton(this, QStringLiteral("下一步按钮"), QStringLiteral("下一步(&N) >"),
                           QRect(288, 302, 85, 28));
  cancelButton_ = makeButton(this, QStringLiteral("取消按钮"), QStringLiteral("取消(&C)"),
                             QRect(385, 302, 85, 28));

  // The default folder.
  folderEdit_->setText(
      defaultInstallFolder(state_.header.defaultInstallDir, state_.header.underProgramFiles,
                           services_.folders->programBase(), services_.folders->homeFolder()));

  connect(nextButton_, &QPushButton::clicked, this, [this] { AdvanceWizard(); });
  connect(backButton_, &QPushButton::clicked, this, [this] { OnBackButtonClicked(); });
  connect(cancelButton_, &QPushButton::clicked, this, [this] { OnCancelButtonClicked(); });
  connect(browse, &QPushButton::clicked, this, [this] { OnBrowseDirectoryButtonClicked(); });
  connect(folderEdit_, &QLineEdit::returnPressed, this, [this] { AdvanceWizard(); });
  setPage(0);
}

int InstallerWizardWindow::page() const { return pages_->currentIndex(); }

void InstallerWizardWindow::setPage(int page) {
  if (pages_->currentIndex() != page) pages_->setCurrentIndex(page);
  UpdateWizardButtons();
}

void InstallerWizardWindow::UpdateWizardButtons() {
  const int p = page();
  const bool backOn = !(p == 0 || p > 4);
  if (backButton_->isEnabled() != backOn) backButton_->setEnabled(backOn);
  const bool nextOn = p != 4;
  if (nextButton_->isEnabled() != nextOn) nextButton_->setEnabled(nextOn);
}

void InstallerWizardWindow::StepWizardPage(bool forward) {
  const int next = qBound(0, page() + (forward ? 1 : -1), 3);
  if (next != page()) setPage(next);
}

void InstallerWizardWindow::AdvanceWizard() {
  const int p = page();
  if (p == 0 || p == 1) {
    StepWizardPage(true);
  } else if (p == 2) {
    if (!RunInstallation()) return;  // the wizard is closing: touch nothing more
  }
  copyLabel_->show();
  line1_->show();
}

void InstallerWizardWindow::OnBackButtonClicked() {
  if (page() <= 4) StepWizardPage(false);
  if (backdrop_ && page() == 0) {
    copyLabel_->hide();
    line1_->hide();
  }
}

void InstallerWizardWindow::OnBrowseDirectoryButtonClicked() {
  const QString chosen =
      ViewDir(this, QStringLiteral("请输入欲安装到的目录:"), folderEdit_->text());
  if (!chosen.isEmpty()) folderEdit_->setText(chosen);
  folderEdit_->setFocus();
}

int InstallerWizardWindow::ConfirmQuit() {
  if (state_.installFinished) return 0;
  QMessageBox box(
      QMessageBox::Question, QStringLiteral("询问"),
      lines(QStringLiteral(
          "您确定要退出吗？\r\n\r\n安装还没有完成，如果您现在关闭安装程序，本软件将不会被安装到您的"
          "计算机中。"
          "\r\n\r\n您也可以稍后运行安装程序来完成安装。\r\n\r\n要继续安装，请单击“否”按钮。\r\n"
          "要退出安装，请单击“是”按钮。")),
      QMessageBox::Yes | QMessageBox::No, this);
  box.setObjectName(QStringLiteral("询问"));
  box.button(QMessageBox::Yes)->setText(QStringLiteral("是"));
  box.button(QMessageBox::No)->setText(QStringLiteral("否"));
  box.setDefaultButton(QMessageBox::No);
  box.setEscapeButton(QMessageBox::No);
  wb::dialogs().runModal(&box, QStringLiteral("询问"));
  return box.clickedButton() == box.button(QMessageBox::Yes) ? 0 : 1;
}

void InstallerWizardWindow::OnCancelButtonClicked() {
  if (state_.copying) {
    state_.copying = false;  // the engine asks at its next file
    return;
  }
  if (ConfirmQuit() == 1) return;
  if (state_.installFinished && !runAfterExitBox_->isHidden() && runAfterExitBox_->isChecked() &&
      !state_.mainProgramPath.isEmpty())
    services_.starter->start(state_.mainProgramPath, state_.installDir);
  done(QDialog::Accepted);
}

void InstallerWizardWindow::reject() {
  // Closing during the copy is the cancel button: the question comes at the next file.
  if (state_.copying) {
    state_.copying = false;
    return;
  }
  if (ConfirmQuit() == 1) return;
  done(QDialog::Rejected);
}

void InstallerWizardWindow::showProgress(const QString& path, int percent) {
  fileNameLabel_->setText(path);
  progressBar_->setValue(percent);
  if (isVisible()) {
    fileNameLabel_->repaint();
    progressBar_->repaint();
  }
}

bool InstallerWizardWindow::keepGoing() {
  QCoreApplication::processEvents();
  if (state_.copying) return true;
  if (ConfirmQuit() == 1) {
    state_.copying = true;
    return true;
  }
  return false;
}

bool InstallerWizardWindow::RunInstallation() {
  const QString dir = cleanInstallFolder(folderEdit_->text());
  if (dir.isEmpty()) {
    wb::dialogs().messageBox(this, kErrorTitle, QStringLiteral("所输入安装目录不能为空。"),
                             QMessageBox::Ok, QMessageBox::Critical);
    return true;
  }
  backButton_->hide();
  nextButton_->hide();
  setPage(3);
  // A relative folder is taken from the current folder, so that the uninstall data name real
  // places.
  state_.installDir = QDir::cleanPath(QDir(currentFolder_).absoluteFilePath(dir));
  const InstallOutcome outcome = RunInstallEngine(state_, *this, services_, currentFolder_);
  if (outcome.status == InstallOutcome::Aborted) {
    done(QDialog::Rejected);
    return false;
  }
  if (outcome.status == InstallOutcome::Failed) {
    // Shown over the wizard while it is still on screen; the process ends after it.
    failure_ = outcome.message;
    wb::dialogs().messageBox(this, kErrorTitle, failure_, QMessageBox::Ok, QMessageBox::Critical);
    done(QDialog::Rejected);
    return false;
  }
  if (state_.header.offerRunAfterExit) runAfterExitBox_->show();
  state_.installFinished = true;
  cancelButton_->setText(QStringLiteral("完成(&F)"));
  QString text = finishedLabel_->text();
  for (const QString& kept : state_.keptDatabases)
    text += QStringLiteral("\n\n原有数据库“") + kept + QStringLiteral("”已保留，未被覆盖。");
  finishedLabel_->setText(text);
  setPage(4);
  return true;
}

// --- start ---

int StartInstaller(const QStringList& arguments, SetupServices& services,
                   const QString& currentFolder) {
  wb::installQtTranslation();
  InstallerState state;
  const PackageError error = ReadPackageHeader(arguments, &state.header);
  if (error != PackageError::None) {
    wb::dialogs().messageBox(nullptr, kErrorTitle, packageErrorMessage(error), QMessageBox::Ok,
                             QMessageBox::Critical);
    return 1;
  }
  if (state.header.skinOn) applySkin(state.header.skinStyle);

  auto* backdrop = new InstallerBackgroundWindow(state);
  const bool wizardOnly = state.header.wizardOnly;
  if (!wizardOnly) backdrop->show();
  auto* wizard = new InstallerWizardWindow(state, services, currentFolder, backdrop);
  if (wizardOnly) {
    QEventLoop loop;
    QObject::connect(wizard, &QDialog::finished, &loop, &QEventLoop::quit);
    wizard->show();
    loop.exec();
  } else {
    wb::dialogs().runModal(wizard, QStringLiteral("InstallerWizardWindow"));
  }
  // The windows go only now, after every loop that ran under them has returned.
  const QString failure = wizard->failure();
  delete wizard;
  if (!failure.isEmpty()) {
    backdrop->hide();
    // The process ends on an error: the package stays for another try.
    state.header.packagePath.clear();
    delete backdrop;
    return 1;
  }
  delete backdrop;
  return 0;
}

}  // namespace wardsetup
