#include "setup/paths.h"

#include <QStringList>

namespace wardsetup {

namespace {
bool isSeparator(QChar c) { return c == u'\\' || c == u'/'; }
// A line break in a name would split its line in uninstall.ini.
bool hasControl(const QString& text) {
  for (QChar c : text)
    if (c.unicode() < 0x20 || c.unicode() == 0x7F) return true;
  return false;
}
}  // namespace

bool isSafeName(const QString& text) { return !hasControl(text); }

QString fromPackagePath(const QString& path) {
  QString p = path;
  p.replace(u'\\', u'/');
  return p;
}

bool isConfinedOrEmpty(const QString& path) {
  if (path.isEmpty()) return true;
  if (isSeparator(path.front()) || hasControl(path)) return false;
  if (path.contains(u':')) return false;  // a drive, or a stream name
  const QStringList parts = fromPackagePath(path).split(u'/');
  for (const QString& part : parts) {
    if (part == QLatin1String("..")) return false;
  }
  return true;
}

bool isConfinedRelativePath(const QString& path) {
  return !path.isEmpty() && isConfinedOrEmpty(path);
}

bool isPlainName(const QString& name) {
  if (name.isEmpty() || name == QLatin1String(".") || name == QLatin1String("..")) return false;
  for (QChar c : name) {
    if (isSeparator(c)) return false;
  }
  if (hasControl(name)) return false;
  return !name.contains(u':');
}

QString GetPathLastPart(const QString& path) {
  const QString p = fromPackagePath(path);
  const qsizetype i = p.lastIndexOf(u'/');
  return i < 0 ? p : p.mid(i + 1);
}

QString GetPathFolderPart(const QString& path) {
  const QString p = fromPackagePath(path);
  const qsizetype i = p.lastIndexOf(u'/');
  return i < 0 ? p : p.left(i);
}

QString withTrailingSlash(const QString& folder) {
  if (folder.isEmpty() || folder.endsWith(u'/')) return folder;
  return folder + u'/';
}

QString defaultInstallFolder(const QString& defaultInstallDir, bool underProgramFiles,
                             const QString& programBase, const QString& home) {
  const QString dir = fromPackagePath(defaultInstallDir);
  const bool hasDrive = dir.size() >= 2 && dir.at(1) == u':';
  auto join = [](const QString& base, QString rest) {
    while (rest.startsWith(u'/')) rest.remove(0, 1);
    return rest.isEmpty() ? base : withTrailingSlash(base) + rest;
  };
  if (hasDrive) return join(programBase, dir.mid(2));  // "D:\x" -> base + "x"
  if (underProgramFiles && !dir.contains(u':') && !dir.startsWith(u'/') && !programBase.isEmpty())
    return join(programBase, dir);
  return join(home, dir);
}

}  // namespace wardsetup
