#include "setup/services.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QProcess>
#include <QStandardPaths>
#include <QUrl>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/ui/dialogs.h"
#include "setup/ini_file.h"
#include "setup/paths.h"
#include "setup/replacing_file.h"

namespace wardsetup {

namespace {

class XdgFolders : public SystemFolders {
 public:
  QString programsFolder() override {
    // A fresh account may not have it yet; the start menu reads it once it exists.
    const QString folder = QStandardPaths::writableLocation(QStandardPaths::ApplicationsLocation);
    if (folder.isEmpty() || !QDir().mkpath(folder)) return {};
    return withTrailingSlash(folder);
  }
  QString desktopFolder() override {
    return withTrailingSlash(QStandardPaths::writableLocation(QStandardPaths::DesktopLocation));
  }
  QString programBase() override { return QDir::homePath() + QStringLiteral("/Programs"); }
  QString homeFolder() override { return QDir::homePath(); }
};

class DetachedStarter : public ProgramStarter {
 public:
  bool start(const QString& program, const QString& workingFolder) override {
    return QProcess::startDetached(program, {}, workingFolder);
  }
};

// Exec= of a desktop entry: the program as one quoted argument.
QString execValue(const QString& program) {
  QString quoted;
  for (QChar c : program) {
    if (c == u'"' || c == u'`' || c == u'$' || c == u'\\') quoted += u'\\';
    quoted += c;
  }
  QString value = u'"' + quoted + u'"';
  value.replace(QStringLiteral("\\"), QStringLiteral("\\\\"));
  value.replace(QStringLiteral("%"), QStringLiteral("%%"));
  return value;
}

// A value of a desktop entry on one line.
QString entryValue(QString text) {
  text.replace(u'\\', QStringLiteral("\\\\"));
  text.replace(u'\n', QStringLiteral("\\n"));
  text.replace(u'\r', QStringLiteral("\\r"));
  return text;
}

}  // namespace

SetupServices& realServices() {
  static XdgFolders folders;
  static IniUninstallRegistry registry;
  static DesktopFileShortcuts shortcuts;
  static DesktopSetupLibrary library(&folders, &shortcuts, &registry);
  static DetachedStarter starter;
  static SetupServices services{&folders, &registry, &shortcuts, &library, &starter};
  return services;
}

QString ViewDir(QWidget* parent, const QString& prompt, const QString& current) {
  return wb::dialogs().existingDirectory(parent, prompt, current);
}

bool openFolder(const QString& folder) {
  return wb::dialogs().openUrl(QUrl::fromLocalFile(folder).toString());
}

bool makeExecutable(const QString& path) {
  // Opened without following a link, so that only the installed file itself changes.
  const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) return false;
  struct stat st {};
  bool ok = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode);
  if (ok) {
    mode_t mode = st.st_mode & 07777;
    if (mode & S_IRUSR) mode |= S_IXUSR;
    if (mode & S_IRGRP) mode |= S_IXGRP;
    if (mode & S_IROTH) mode |= S_IXOTH;
    ok = ::fchmod(fd, mode) == 0;
  }
  ::close(fd);
  return ok;
}

// --- uninstall entries ---

IniUninstallRegistry::IniUninstallRegistry(QString storeFolder) : folder_(std::move(storeFolder)) {}

QString IniUninstallRegistry::folder() const {
  if (!folder_.isEmpty()) return folder_;
  if (::geteuid() == 0) return QStringLiteral("/var/lib/wardsetup/uninstall");
  return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) +
         QStringLiteral("/wardsetup/uninstall");
}

QString IniUninstallRegistry::fileFor(const QString& product) const {
  // The product name never holds a separator (the package reader refuses it).
  return folder() + u'/' + product + QStringLiteral(".ini");
}

bool IniUninstallRegistry::setValues(const QString& product, const Values& values) {
  if (!isPlainName(product)) return false;
  QDir().mkpath(folder());
  IniFile ini;
  ini.load(fileFor(product));
  for (const auto& v : values) ini.setValue(QStringLiteral("Uninstall"), v.first, v.second);
  return ini.save(fileFor(product));
}

Values IniUninstallRegistry::values(const QString& product) {
  Values out;
  if (!isPlainName(product)) return out;
  IniFile ini;
  if (!ini.load(fileFor(product))) return out;
  for (const QString& key : ini.keys(QStringLiteral("Uninstall")))
    out.append({key, ini.value(QStringLiteral("Uninstall"), key)});
  return out;
}

bool IniUninstallRegistry::remove(const QString& product) {
  if (!isPlainName(product)) return false;
  return QFile::remove(fileFor(product));
}

// --- shortcuts ---

bool DesktopFileShortcuts::create(const QString& linkPath, const QString& target) {
  QString link = linkPath;
  if (!link.right(kShortcutSuffix.size()).toLower().endsWith(kShortcutSuffix))
    link += kShortcutSuffix;
  const QFileInfo targetInfo(target);
  QString name = QFileInfo(link).fileName();
  name.chop(kShortcutSuffix.size());

  QString text = QStringLiteral("[Desktop Entry]\n");
  // A target that is not there yet is the uninstaller, which arrives after its shortcut.
  if (!targetInfo.exists() || (targetInfo.isFile() && targetInfo.isExecutable())) {
    text += QStringLiteral("Type=Application\n");
    text += QStringLiteral("Name=") + entryValue(name) + u'\n';
    text += QStringLiteral("Exec=") + execValue(target) + u'\n';
    text += QStringLiteral("Path=") + entryValue(targetInfo.absolutePath()) + u'\n';
    text += QStringLiteral("Terminal=false\n");
  } else {
    text += QStringLiteral("Type=Link\n");
    text += QStringLiteral("Name=") + entryValue(name) + u'\n';
    text += QStringLiteral("URL=") + entryValue(QUrl::fromLocalFile(target).toString()) + u'\n';
  }
  // Desktops start only entries marked executable.
  return replaceFileContents(link, text.toUtf8(), true);
}

namespace {

// A string value of a desktop entry with its escapes undone; false on an escape
// that the format does not know.
bool unescapeValue(const QString& value, QString* out) {
  out->clear();
  for (qsizetype i = 0; i < value.size(); ++i) {
    if (value.at(i) != u'\\') {
      *out += value.at(i);
      continue;
    }
    if (++i == value.size()) return false;
    switch (value.at(i).unicode()) {
      case 's':
        *out += u' ';
        break;
      case 'n':
        *out += u'\n';
        break;
      case 't':
        *out += u'\t';
        break;
      case 'r':
        *out += u'\r';
        break;
      case '\\':
        *out += u'\\';
        break;
      default:
        return false;
    }
  }
  return true;
}

// The program of an Exec value: its first argument, quoted or bare.
QString execProgram(const QString& exec) {
  QString program;
  if (exec.startsWith(u'"')) {
    qsizetype i = 1;
    for (; i < exec.size() && exec.at(i) != u'"'; ++i) {
      if (exec.at(i) == u'\\' && i + 1 < exec.size()) ++i;
      program += exec.at(i);
    }
    if (i == exec.size()) return {};  // no closing quote
  } else {
    program = exec.section(u' ', 0, 0);
  }
  return program.replace(QStringLiteral("%%"), QStringLiteral("%"));
}

}  // namespace

QString desktopEntryTarget(const QByteArray& entry) {
  QHash<QString, QString> keys;
  bool inEntry = false, seenEntry = false;
  for (const QByteArray& raw : entry.split('\n')) {
    const QString line = QString::fromUtf8(raw).trimmed();
    if (line.isEmpty() || line.startsWith(u'#')) continue;
    if (line.startsWith(u'[')) {
      inEntry = line == QLatin1String("[Desktop Entry]");
      if (inEntry && seenEntry) return {};
      seenEntry = seenEntry || inEntry;
      continue;
    }
    if (!inEntry) continue;
    const qsizetype eq = line.indexOf(u'=');
    if (eq < 0) continue;
    const QString key = line.left(eq).trimmed();
    QString value;
    if (keys.contains(key) || !unescapeValue(line.mid(eq + 1).trimmed(), &value)) return {};
    keys.insert(key, value);
  }
  QString target;
  const QString type = keys.value(QStringLiteral("Type"));
  if (type == QLatin1String("Application")) {
    target = execProgram(keys.value(QStringLiteral("Exec")));
  } else if (type == QLatin1String("Link")) {
    const QUrl url(keys.value(QStringLiteral("URL")));
    if (url.isLocalFile()) target = url.toLocalFile();
  }
  return QDir::isAbsolutePath(target) ? target : QString();
}

// --- the setup library's reg ---

DesktopSetupLibrary::DesktopSetupLibrary(SystemFolders* folders, ShortcutMaker* shortcuts,
                                         UninstallRegistry* registry)
    : folders_(folders), shortcuts_(shortcuts), registry_(registry) {}

void DesktopSetupLibrary::reg(const QString& productName, const QString& installDir,
                              const QString& mainProgramPath, qint32 startMenu, qint32 desktop,
                              qint32 uninstall) {
  if (!isPlainName(productName)) return;
  QStringList made;
  const QString programs = folders_->programsFolder();
  if (startMenu != 0 && !programs.isEmpty()) {
    const QString group = programs + productName;
    QDir().mkpath(group);
    if (!mainProgramPath.isEmpty() &&
        shortcuts_->create(group + u'/' + productName, mainProgramPath))
      made << group + u'/' + productName + kShortcutSuffix;
    if (uninstall != 0 && shortcuts_->create(group + QStringLiteral("/卸载"),
                                             withTrailingSlash(installDir) + kUninstallerName))
      made << group + QStringLiteral("/卸载") + kShortcutSuffix;
    made << group;
  }
  const QString desk = folders_->desktopFolder();
  if (desktop != 0 && !desk.isEmpty() && !mainProgramPath.isEmpty()) {
    QDir().mkpath(desk);
    if (shortcuts_->create(desk + productName, mainProgramPath))
      made << desk + productName + kShortcutSuffix;
  }
  if (made.isEmpty()) return;
  Values values;
  for (int i = 0; i < made.size(); ++i)
    values.append({QStringLiteral("Link%1").arg(i + 1), made.at(i)});
  registry_->setValues(productName, values);
}

}  // namespace wardsetup
