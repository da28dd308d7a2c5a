#include "setup/uninstaller.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/text/text.h"
#include "setup/engine.h"
#include "setup/ini_file.h"
#include "setup/paths.h"
#include "setup/replacing_file.h"

namespace wardsetup {

namespace {

QString realFolder(const QString& folder) {
  return folder.isEmpty() ? QString() : QFileInfo(folder).canonicalFilePath();
}

// Removes `relative` (parts without links, as found when the path was resolved)
// below the folder `root`, opening each folder on the way without following a
// link: a folder swapped for a link in the meantime stops the removal.
bool removeBelow(const QString& root, const QString& relative, bool folder) {
  const QStringList parts = relative.split(u'/', Qt::SkipEmptyParts);
  if (parts.isEmpty()) return false;
  int fd = ::open(QFile::encodeName(root).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  for (qsizetype i = 0; fd >= 0 && i + 1 < parts.size(); ++i) {
    const int next = ::openat(fd, QFile::encodeName(parts.at(i)).constData(),
                              O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    ::close(fd);
    fd = next;
  }
  if (fd < 0) return false;
  const bool ok =
      ::unlinkat(fd, QFile::encodeName(parts.last()).constData(), folder ? AT_REMOVEDIR : 0) == 0;
  ::close(fd);
  return ok;
}

// A desktop entry is a few hundred bytes; anything much larger is not one of ours.
constexpr qint64 kMaxEntrySize = 64 * 1024;

// The bytes of the regular file `path`, read without following a link; "" for
// anything else.
QByteArray readRegularFile(const QString& path) {
  const int fd =
      ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return {};
  QFile file;
  struct stat st {};
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_size > kMaxEntrySize ||
      !file.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
    ::close(fd);
    return {};
  }
  return file.read(kMaxEntrySize);
}

class Remover {
 public:
  Remover(QString installRoot, QString programsRoot, QStringList shortcutRoots,
          QStringList systemFolders, UninstallReport* report)
      : installRoot_(std::move(installRoot)),
        programsRoot_(std::move(programsRoot)),
        shortcutRoots_(std::move(shortcutRoots)),
        systemFolders_(std::move(systemFolders)),
        report_(report) {}

  void remove(const QString& listed) {
    if (listed.isEmpty()) return;
    // The installer lists absolute paths only: a relative one would name
    // something in whatever folder the uninstaller happens to run in.
    if (!QDir::isAbsolutePath(listed)) {
      report_->foreign << listed;
      return;
    }
    const QString real = realLocation(listed);
    if (real.isEmpty()) return;  // nothing there
    struct stat st {};
    if (::lstat(QFile::encodeName(real).constData(), &st) != 0) {
      if (errno != ENOENT) report_->kept << listed;
      return;
    }
    if (isBelow(real, installRoot_) && isProtectedDatabase(QFileInfo(real).fileName())) {
      report_->databases << real;
      return;
    }
    const bool isFolder = S_ISDIR(st.st_mode);
    bool ok = false;
    if (isBelow(real, installRoot_)) {
      ok = removeBelow(installRoot_, real.mid(installRoot_.size()), isFolder);
    } else if (isFolder && real == installRoot_ && !holdsSystemFolder(real)) {
      // The install folder goes when it is empty, unless the install went
      // straight into the desktop, the Programs folder or the home folder.
      ok = ::rmdir(QFile::encodeName(real).constData()) == 0;
    } else if (isFolder && real == installRoot_) {
      report_->kept << listed;
      return;
    } else if (isFolder && isBelow(installRoot_, real)) {
      // A folder above the install folder stays, even one the install made:
      // nothing tells it from a folder the user had there before (the
      // desktop, a home), whatever the ini says.
      report_->kept << listed;
      return;
    } else if (isFolder && heldShortcuts_.contains(real)) {
      const QString& root = heldShortcuts_.value(real);
      ok = removeBelow(root, real.mid(root.size()), true);
    } else if (const QString root = shortcutRootOf(real, st); !root.isEmpty()) {
      ok = removeBelow(root, real.mid(root.size()), false);
      // The folders it lay in below the Programs folder were this
      // installation's start-menu group; the desktop's folders are the user's.
      if (root == programsRoot_)
        for (QString folder = QFileInfo(real).path(); ok && isBelow(folder, root);
             folder = QFileInfo(folder).path())
          heldShortcuts_.insert(folder, root);
    } else {
      report_->foreign << listed;
      return;
    }
    (ok ? report_->removed : report_->kept) << listed;
  }

 private:
  // The Programs or desktop folder that holds `real` when it is a shortcut of
  // this installation: a desktop entry that opens something inside it.
  QString shortcutRootOf(const QString& real, const struct stat& st) const {
    if (!S_ISREG(st.st_mode) || !real.endsWith(kShortcutSuffix)) return {};
    const auto root = std::find_if(shortcutRoots_.begin(), shortcutRoots_.end(),
                                   [&](const QString& r) { return isBelow(real, r); });
    if (root == shortcutRoots_.end()) return {};
    const QString target = desktopEntryTarget(readRegularFile(real));
    return !target.isEmpty() && liesInside(target, installRoot_) ? *root : QString();
  }

  // Whether `folder` is one of the user's own folders or lies above one.
  bool holdsSystemFolder(const QString& folder) const {
    return std::any_of(systemFolders_.begin(), systemFolders_.end(),
                       [&](const QString& f) { return f == folder || isBelow(f, folder); });
  }

  QString installRoot_;
  QString programsRoot_;
  QStringList shortcutRoots_;
  QStringList systemFolders_;
  QHash<QString, QString> heldShortcuts_;  // folder -> the root it lies in
  UninstallReport* report_;
};

}  // namespace

UninstallReport RunUninstall(const QString& iniPath, SetupServices& services) {
  UninstallReport report;
  IniFile ini;
  if (!ini.load(iniPath)) return report;
  report.iniRead = true;
  const QString installRoot = realFolder(QFileInfo(iniPath).absolutePath());
  const QString programsRoot = realFolder(services.folders->programsFolder());
  QStringList shortcutRoots{programsRoot, realFolder(services.folders->desktopFolder())};
  shortcutRoots.removeAll(QString());
  QStringList systemFolders = shortcutRoots;
  systemFolders << realFolder(services.folders->homeFolder())
                << realFolder(services.folders->programBase());
  systemFolders.removeAll(QString());
  Remover remover(installRoot, programsRoot, shortcutRoots, systemFolders, &report);

  QVector<QString> keys = ini.keys(QStringLiteral("uninstall"));
  std::stable_sort(keys.begin(), keys.end(), [](const QString& a, const QString& b) {
    return wb::toNumber(a) < wb::toNumber(b);
  });
  for (const QString& key : keys) remover.remove(ini.value(QStringLiteral("uninstall"), key));

  const QString entry = ini.value(QStringLiteral("unreg"), QStringLiteral("1"));
  if (!entry.isEmpty()) {
    const QString product = entry.mid(entry.lastIndexOf(u'\\') + 1);
    const Values values = isPlainName(product) ? services.registry->values(product) : Values();
    QString uninstaller;
    for (const auto& v : values)
      if (v.first == QLatin1String("UninstallString")) uninstaller = v.second;
    // Only the entry of this very installation: another product's, or that of
    // the same product installed elsewhere, stays.
    if (!uninstaller.isEmpty() &&
        realLocation(uninstaller) == withTrailingSlash(installRoot) + kUninstallerName) {
      for (const auto& v : values)
        if (v.first.startsWith(QLatin1String("Link"))) remover.remove(v.second);
      services.registry->remove(product);
    } else if (!values.isEmpty()) {
      report.foreign << entry;
    }
  }

  remover.remove(ini.value(QStringLiteral("Info"), QStringLiteral("LinkFileName")));
  report.databases.removeDuplicates();
  return report;
}

QString uninstallSummary(const UninstallReport& report) {
  QString text = QStringLiteral("卸载完成。");
  if (!report.databases.isEmpty()) {
    QStringList folders;
    for (const QString& db : report.databases) folders << QFileInfo(db).absolutePath();
    folders.removeDuplicates();
    text += QStringLiteral("\n\n病历数据库没有删除，仍保留在“") +
            folders.join(QStringLiteral("”、“")) + QStringLiteral("”中：\n") +
            report.databases.join(u'\n') +
            QStringLiteral("\n\n其中保存着全部病历资料。确实不再需要时，请自行删除该文件夹。");
  }
  if (!report.foreign.isEmpty()) {
    text += QStringLiteral("\n\n卸载信息中的下列项目不是本次安装所建，已保留未删除：\n") +
            report.foreign.join(u'\n');
  }
  return text;
}

}  // namespace wardsetup
