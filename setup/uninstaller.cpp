#include "setup/uninstaller.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "setup/engine.h"
#include "setup/ini_file.h"
#include "setup/paths.h"

namespace wardsetup {

namespace {

QString realFolder(const QString& folder) {
  return folder.isEmpty() ? QString() : QFileInfo(folder).canonicalFilePath();
}

bool isBelow(const QString& path, const QString& root) {
  if (root.isEmpty()) return false;
  return path.startsWith(root == QLatin1String("/") ? root : root + u'/');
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

class Remover {
 public:
  Remover(QStringList roots, QString installRoot, UninstallReport* report)
      : roots_(std::move(roots)), installRoot_(std::move(installRoot)), report_(report) {}

  void remove(const QString& listed) {
    if (listed.isEmpty()) return;
    if (!QDir::isAbsolutePath(listed)) {
      report_->kept << listed;
      return;
    }
    const QString path = QDir::cleanPath(listed);
    const QFileInfo info(path);
    // Where the entry really is: its folder with every link resolved, its own name as it stands.
    const QString folder = realFolder(info.absolutePath());
    if (folder.isEmpty() || info.fileName().isEmpty()) return;  // nothing there
    const QString real =
        folder.endsWith(u'/') ? folder + info.fileName() : folder + u'/' + info.fileName();
    struct stat st {};
    if (::lstat(QFile::encodeName(real).constData(), &st) != 0) {
      if (errno != ENOENT) report_->kept << listed;
      return;
    }
    if (isProtectedDatabase(info.fileName())) {
      report_->databases << real;
      return;
    }
    const bool isFolder = S_ISDIR(st.st_mode);
    bool ok = false;
    const auto root = std::find_if(roots_.begin(), roots_.end(),
                                   [&](const QString& r) { return isBelow(real, r); });
    if (root != roots_.end()) {
      ok = removeBelow(*root, real.mid(root->size()), isFolder);
    } else if (isFolder && (real == installRoot_ || isBelow(installRoot_, real))) {
      // The install folder and those the install made above it go when they are empty.
      ok = ::rmdir(QFile::encodeName(real).constData()) == 0;
    }
    (ok ? report_->removed : report_->kept) << listed;
  }

 private:
  QStringList roots_;
  QString installRoot_;
  UninstallReport* report_;
};

}  // namespace

UninstallReport RunUninstall(const QString& iniPath, SetupServices& services) {
  UninstallReport report;
  IniFile ini;
  if (!ini.load(iniPath)) return report;
  report.iniRead = true;
  const QString installRoot = realFolder(QFileInfo(iniPath).absolutePath());
  QStringList roots{installRoot, realFolder(services.folders->programsFolder()),
                    realFolder(services.folders->desktopFolder())};
  roots.removeAll(QString());
  Remover remover(roots, installRoot, &report);

  QVector<QString> keys = ini.keys(QStringLiteral("uninstall"));
  std::stable_sort(keys.begin(), keys.end(), [](const QString& a, const QString& b) {
    return a.toLongLong() < b.toLongLong();
  });
  for (const QString& key : keys) remover.remove(ini.value(QStringLiteral("uninstall"), key));

  const QString entry = ini.value(QStringLiteral("unreg"), QStringLiteral("1"));
  if (!entry.isEmpty()) {
    const QString product = entry.mid(entry.lastIndexOf(u'\\') + 1);
    if (isPlainName(product)) {
      for (const auto& v : services.registry->values(product))
        if (v.first.startsWith(QLatin1String("Link"))) remover.remove(v.second);
      services.registry->remove(product);
    }
  }

  const QString link = ini.value(QStringLiteral("Info"), QStringLiteral("LinkFileName"));
  if (link.endsWith(kShortcutSuffix)) remover.remove(link);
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
  return text;
}

}  // namespace wardsetup
