#include "setup/uninstaller.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>

#include "setup/ini_file.h"
#include "setup/paths.h"

namespace wardsetup {

namespace {

bool isInside(const QString& path, const QString& root) {
  if (root.isEmpty()) return false;
  const QString r = withTrailingSlash(QDir::cleanPath(root));
  return QDir::cleanPath(path).startsWith(r);
}

class Remover {
 public:
  Remover(QStringList roots, UninstallReport* report) : roots_(std::move(roots)), report_(report) {}

  void remove(const QString& path) {
    if (path.isEmpty()) return;
    if (!QDir::isAbsolutePath(path)) {
      report_->kept << path;
      return;
    }
    const QFileInfo info(path);
    if (!info.exists() && !info.isSymLink()) return;
    bool ok = false;
    if (info.isDir() && !info.isSymLink()) {
      ok = QDir().rmdir(path);  // only an empty folder goes
    } else if (std::any_of(roots_.begin(), roots_.end(),
                           [&](const QString& r) { return isInside(path, r); })) {
      ok = QFile::remove(path);
    }
    (ok ? report_->removed : report_->kept) << path;
  }

 private:
  QStringList roots_;
  UninstallReport* report_;
};

}  // namespace

UninstallReport RunUninstall(const QString& iniPath, SetupServices& services) {
  UninstallReport report;
  IniFile ini;
  if (!ini.load(iniPath)) return report;
  report.iniRead = true;
  const QString installRoot = QFileInfo(iniPath).absolutePath();
  const QString programs = services.folders->programsFolder();
  const QString desktop = services.folders->desktopFolder();
  Remover remover({installRoot, programs, desktop}, &report);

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
  return report;
}

}  // namespace wardsetup
