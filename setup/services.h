#pragma once
// What the installer needs from the desktop, each behind a small interface:
// the real ones for the program, fakes in the tests.

#include <QPair>
#include <QString>
#include <QVector>

class QWidget;

namespace wardsetup {

// The suffix of every shortcut file the installer makes or lists.
inline const QString kShortcutSuffix = QStringLiteral(".desktop");
// The uninstaller's file name, in the installer's folder and in the install folder.
inline const QString kUninstallerName = QStringLiteral("uninstall");
// The key under which an installation's uninstall entry is known.
inline const QString kUninstallKeyPrefix =
    QStringLiteral("SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\");

using Values = QVector<QPair<QString, QString>>;

class SystemFolders {
 public:
  virtual ~SystemFolders() = default;
  // The start menu's Programs folder with a trailing "/", or "" when there is none.
  virtual QString programsFolder() = 0;
  // The desktop folder with a trailing "/", or "" when there is none.
  virtual QString desktopFolder() = 0;
  // Where programs go by default (in place of "Program Files").
  virtual QString programBase() = 0;
  // The fallback of the default-folder rule (in place of "c:\").
  virtual QString homeFolder() = 0;
};

// The uninstall entries of installed products, one small store per product.
class UninstallRegistry {
 public:
  virtual ~UninstallRegistry() = default;
  // Sets the values (others kept); false when the store cannot be written.
  virtual bool setValues(const QString& product, const Values& values) = 0;
  virtual Values values(const QString& product) = 0;
  virtual bool remove(const QString& product) = 0;
};

class ShortcutMaker {
 public:
  virtual ~ShortcutMaker() = default;
  // Makes a shortcut file at `linkPath` (the suffix added when missing) that
  // opens `target`. Failures are not reported to the user.
  virtual bool create(const QString& linkPath, const QString& target) = 0;
};

// The setup library's calls.
class SetupLibrary {
 public:
  virtual ~SetupLibrary() = default;
  // Registers an installed component; non-zero means registered.
  virtual int regocx(const QString& componentPath, const QString& registrationText) = 0;
  // Makes the start-menu entries, desktop link and uninstall data that the
  // installer does not make itself, for the flags it receives as read.
  virtual void reg(const QString& productName, const QString& installDir,
                   const QString& mainProgramPath, qint32 startMenu, qint32 desktop,
                   qint32 uninstall) = 0;
};

class ProgramStarter {
 public:
  virtual ~ProgramStarter() = default;
  // Starts `program` in `workingFolder` without waiting for it.
  virtual bool start(const QString& program, const QString& workingFolder) = 0;
};

struct SetupServices {
  SystemFolders* folders = nullptr;
  UninstallRegistry* registry = nullptr;
  ShortcutMaker* shortcuts = nullptr;
  SetupLibrary* library = nullptr;
  ProgramStarter* starter = nullptr;
};

// The real services of this desktop (XDG folders, .desktop files, an INI store).
SetupServices& realServices();

// The setup library's folder picker: the chosen folder, or "" when cancelled.
QString ViewDir(QWidget* parent, const QString& prompt, const QString& current);
// Opens a folder in the desktop's file manager (the folder is one argument).
bool openFolder(const QString& folder);
// Adds execute permission where read permission is given, to the file itself
// (a link is left alone).
bool makeExecutable(const QString& path);

// Pieces of the real services that tests can point at their own folders.
class IniUninstallRegistry : public UninstallRegistry {
 public:
  explicit IniUninstallRegistry(QString storeFolder = QString());
  bool setValues(const QString& product, const Values& values) override;
  Values values(const QString& product) override;
  bool remove(const QString& product) override;
  QString fileFor(const QString& product) const;

 private:
  QString folder() const;
  QString folder_;
};

class DesktopFileShortcuts : public ShortcutMaker {
 public:
  bool create(const QString& linkPath, const QString& target) override;
};

// The file that a desktop entry of the form `DesktopFileShortcuts` writes opens:
// the program of an application entry, the local file of a link entry; "" for
// anything else (another kind, a key given twice, no absolute local path).
QString desktopEntryTarget(const QByteArray& entry);

// `reg` of this platform: a start-menu group with the main program (and the
// uninstaller), the desktop link desktop + product + suffix; what it made is
// recorded in the product's uninstall entry so that the uninstaller removes it.
class DesktopSetupLibrary : public SetupLibrary {
 public:
  DesktopSetupLibrary(SystemFolders* folders, ShortcutMaker* shortcuts,
                      UninstallRegistry* registry);
  int regocx(const QString&, const QString&) override { return 0; }  // nothing to register here
  void reg(const QString& productName, const QString& installDir, const QString& mainProgramPath,
           qint32 startMenu, qint32 desktop, qint32 uninstall) override;

 private:
  SystemFolders* folders_;
  ShortcutMaker* shortcuts_;
  UninstallRegistry* registry_;
};

}  // namespace wardsetup
