/*
 * Installs a package. It reads a file list and then a file tree from the package's file section,
 * and writes or copies each file into the install folder. It then registers the product, makes the
 * start-menu shortcuts, moves the uninstaller in, and lists everything it made in uninstall.ini.
 * RunInstallEngine runs these phases in order, sharing InstallerState with its caller (install
 * folder, main program path, kept databases, copying flag) and filling one IniFile as it goes. The
 * two database files and their SQLite companions are skipped wherever they already exist.
 */
#include "setup/engine.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include "platform/text/text.h"
#include "setup/ini_file.h"
#include "setup/paths.h"
#include "setup/replacing_file.h"

namespace wardsetup {

namespace {

const QString kMalformed = QStringLiteral("读取或解析数据文件失败!");
const QString kUninstallIni = QStringLiteral("uninstall.ini");
const QString kUninstallEntry = QStringLiteral("卸载");
const QString kUninstallMarker = QStringLiteral(" 卸载文件 ");
// Upper bound on a tree node's path length below the install folder, checked as each node is read.
constexpr qsizetype kMaxTreePath = 4096;

QString quoted(const QString& path) { return QStringLiteral("“") + path + QStringLiteral("”"); }

InstallOutcome failed(const QString& message) { return {InstallOutcome::Failed, message}; }

QString cannotCreate(const QString& path) {
  return QStringLiteral("创建文件") + quoted(path) + QStringLiteral("失败!");
}
QString cannotWrite(const QString& path) {
  return QStringLiteral("写出文件") + quoted(path) + QStringLiteral("失败!");
}
QString cannotCopy(const QString& path) {
  return QStringLiteral("复制文件") + quoted(path) + QStringLiteral("失败!");
}

// Writes `size` bytes of the package to `path`, in place of what was there.
InstallOutcome WriteTargetFile(const QString& path, PackageReader& reader, qint64 size,
                               bool executable = false) {
  // The bytes reach the target's name only through commit(); a copy that stops early returns
  // before commit.
  ReplacingFile out(path, executable);
  if (!out.open()) return failed(cannotCreate(path));
  bool writeFailed = false;
  // writeFailed tells a failed write apart from a package that ran out of bytes, which is reported
  // as malformed.
  if (!reader.copyTo(out.device(), size, &writeFailed))
    return failed(writeFailed ? cannotWrite(path) : kMalformed);  // a file cut short is dropped
  switch (out.commit()) {
    case ReplacingFile::Commit::Done:
      return {};
    case ReplacingFile::Commit::WriteFailed:
      return failed(cannotWrite(path));
    case ReplacingFile::Commit::PlaceFailed:
      break;
  }
  return failed(cannotCreate(path));
}

// The uninstall list of uninstall.ini, numbered without gaps.
class UninstallList {
 public:
  // Entries go under [uninstall] with keys 1, 2, 3 in call order; f_ counts them, so one list must
  // serve a whole install for the keys to have no gaps.
  explicit UninstallList(IniFile* ini) : ini_(ini) {}
  void add(const QString& path) {
    ++f_;
    ini_->setValue(QStringLiteral("uninstall"), QString::number(f_), path);
  }

 private:
  IniFile* ini_;
  int f_ = 0;
};

}  // namespace

// Compares the base name case-insensitively: "DZBL.MDB-wal" matches, "dzbl.mdb.bak" does not.
bool isProtectedDatabase(const QString& fileName) {
  for (const char* database : {"dzbl.mdb", "fwqdz.mdb"}) {
    // SQLite's companions hold committed data of the database beside them.
    for (const char* companion : {"", "-wal", "-shm", "-journal"}) {
      if (fileName.compare(QLatin1String(database) + QLatin1String(companion),
                           Qt::CaseInsensitive) == 0)
        return true;
    }
  }
  return false;
}

// Trims blanks and drops one trailing separator: "C:/Ward/ " gives "C:/Ward", and "C:/Ward//"
// keeps one slash.
QString cleanInstallFolder(const QString& typed) {
  QString dir = wb::trimBlanks(typed);
  if (dir.endsWith(u'/') || dir.endsWith(u'\\')) dir.chop(1);
  return dir;
}

// Scales done/total onto 0..span with integer division: 3 of 12 with span 50 gives 150/12 = 12. A
// total of zero or less gives 0 instead of dividing by it.
int progressPercent(qint64 done, qint64 total, int span) {
  if (total <= 0) return 0;
  return static_cast<int>(done * span / total);
}

InstallOutcome RunInstallEngine(InstallerState& state, EngineUi& ui, SetupServices& services,
                                const QString& currentFolder) {
  const PackageHeader& h = state.header;
  IniFile ini;
  QStringList createdFolders;  // deepest first
  QStringList installedFiles;
  QStringList treeFolders;

  // The folders of the install path that do not exist yet.
  {
    // Tries each prefix of the path in turn, "C:/a/b" giving "C:", "C:/a" and "C:/a/b". Empty
    // parts from a leading or doubled slash leave the prefix ending in '/' and are skipped.
    // Prepending keeps the created folders deepest first, so the uninstaller removes children
    // before parents.
    const QStringList parts = state.installDir.split(u'/');
    QString prefix;
    for (int i = 0; i < parts.size(); ++i) {
      prefix += parts.at(i);
      if (!prefix.isEmpty() && !prefix.endsWith(u'/') && !QFileInfo(prefix).isDir()) {
        if (QDir().mkdir(prefix)) createdFolders.prepend(prefix);
      }
      if (i + 1 < parts.size()) prefix += u'/';
    }
  }
  state.installDir = withTrailingSlash(state.installDir);
  const QString& dir = state.installDir;
  const QString iniPath = dir + kUninstallIni;
  // A leftover uninstall.ini, or a link by that name, is removed so that the list saved below
  // starts fresh.
  if (QFileInfo::exists(iniPath) || QFileInfo(iniPath).isSymLink()) QFile::remove(iniPath);
  // Every file goes into the install folder as it really is: a folder inside it
  // that is a link to elsewhere is not written through.
  const QString realDir = QFileInfo(dir).canonicalFilePath();
  auto inside = [&](const QString& path) { return liesInside(path, realDir); };

  QFile package(h.packagePath);
  if (!package.open(QIODevice::ReadOnly)) return failed(QStringLiteral("打开数据文件失败!"));
  if (!package.seek(h.fileSectionOffset)) return failed(kMalformed);
  state.copying = true;
  PackageReader reader(&package, /*strict=*/true);

  // Leaving mid-way keeps what is installed and whatever the ini already holds.
  auto stop = [&](InstallOutcome outcome) {
    package.close();
    // Every early return passes through stop. During the copy phases the ini holds only [ocx]
    // entries.
    state.copying = false;
    if (!ini.isEmpty()) ini.save(iniPath);
    return outcome;
  };
  // The outcome when ui.keepGoing() asks to stop; it carries no message.
  const InstallOutcome aborted{InstallOutcome::Aborted, QString()};

  // The file list.
  const qint32 m = reader.readInt32();
  // A record takes at least 16 bytes: a larger count cannot be in the file.
  if (reader.failed() || (m > 0 && m > reader.remaining() / 16)) return stop(failed(kMalformed));
  // Records are numbered from 1. The number also serves as the record's key in [ocx]; kind 2 marks
  // the main program.
  for (qint32 i = 1; i <= m; ++i) {
    if (!ui.keepGoing()) return stop(aborted);
    const qint32 kind = reader.readInt32();
    const QString relative = reader.readBlobText();
    qint32 registrationLength = 0;
    const QString registration = reader.readBlobText(&registrationLength);
    // The path is checked before any target is built from it; a failed read or an unconfined path
    // fails the whole install.
    if (reader.failed() || !isConfinedRelativePath(relative)) return stop(failed(kMalformed));
    const QString target = dir + fromPackagePath(relative);
    installedFiles << target;
    // The file list fills the first half of the bar, from 0 to 50.
    ui.showProgress(target, progressPercent(i, m, 50));
    if (kind == 2) state.mainProgramPath = target;

    // A negative size means the file is not in the package and is copied from currentFolder. A
    // non-negative size must fit in what remains of the package.
    const qint32 size = reader.readInt32();
    if (reader.failed() || (size >= 0 && size > reader.remaining()))
      return stop(failed(kMalformed));
    // An existing database is kept; its bytes are still skipped so that the reader stays at the
    // start of the next record.
    const bool keep =
        isProtectedDatabase(QFileInfo(target).fileName()) && QFileInfo::exists(target);
    if (keep) {
      state.keptDatabases << target;
      if (size >= 0 && !reader.skip(size)) return stop(failed(kMalformed));
    } else if (size >= 0) {
      if (!inside(target)) return stop(failed(cannotCreate(target)));
      const InstallOutcome written = WriteTargetFile(target, reader, size, kind == 2);
      if (written.status != InstallOutcome::Finished) return stop(written);
    } else {
      const QString source = withTrailingSlash(currentFolder) + fromPackagePath(relative);
      if (isSameFile(target, source)) {
        // Installed where it already lies: nothing is copied, yet the program must start.
        if (kind == 2) makeExecutable(target);
      } else if (!inside(target) || !replaceFileByCopy(source, target, kind == 2)) {
        return stop(failed(cannotCopy(target)));
      }
    }
    // When regocx returns nonzero, the registration text before any '#' is kept under [ocx]: "X#Y"
    // is stored as "X".
    if (kind == 6 && registrationLength > 0 &&
        services.library->regocx(target, registration) != 0) {
      const qsizetype hash = registration.indexOf(u'#');
      ini.setValue(QStringLiteral("ocx"), QString::number(i),
                   hash < 0 ? registration : registration.left(hash));
    }
  }

  // The file tree.
  const qint32 k = reader.readInt32();
  // A node takes at least 12 bytes.
  if (reader.failed() || (k > 0 && k > reader.remaining() / 12)) return stop(failed(kMalformed));
  QStringList names;
  QVector<qint32> parents;
  QVector<qsizetype> pathLengths;  // of each node's path below the install folder
  // A node's parent is the 1-based number of an earlier node, or 0 for the install folder itself.
  // Kind 0 is a folder; any other kind is a file followed by its size and bytes.
  for (qint32 i = 1; i <= k; ++i) {
    if (!ui.keepGoing()) return stop(aborted);
    const qint32 parent = reader.readInt32();
    const qint32 nodeKind = reader.readInt32();
    const QString name = reader.readBlobText();
    // A parent must be an earlier record, so the walk up always ends.
    if (reader.failed() || parent < 0 || parent >= i || !isPlainName(name))
      return stop(failed(kMalformed));
    // No file system holds a longer path, and the bound keeps the walk up short
    // however deep a package nests its folders.
    const qsizetype pathLength = (parent > 0 ? pathLengths.at(parent - 1) + 1 : 0) + name.size();
    if (pathLength > kMaxTreePath) return stop(failed(kMalformed));
    names << name;
    parents << parent;
    pathLengths << pathLength;
    QStringList levels{name};
    // Walks up through the parents and prepends their names: "c" under "b" under "a" gives
    // "a/b/c".
    for (qint32 p = parent; p > 0; p = parents.at(p - 1)) levels.prepend(names.at(p - 1));
    const QString full = dir + levels.join(u'/');
    // The tree fills the second half of the bar, from 50 to 100.
    ui.showProgress(full, progressPercent(i, k, 50) + 50);
    if (nodeKind == 0) {
      if (!inside(full)) return stop(failed(cannotCreate(full)));
      // An existing folder makes mkdir return false; it is listed for uninstalling all the same.
      QDir().mkdir(full);
      treeFolders << full;
    } else {
      installedFiles << full;
      const qint32 size = reader.readInt32();
      // Unlike the file list, a tree file must carry its bytes, so a negative size is malformed.
      if (reader.failed() || size < 0 || size > reader.remaining()) return stop(failed(kMalformed));
      if (isProtectedDatabase(name) && QFileInfo::exists(full)) {
        state.keptDatabases << full;
        if (!reader.skip(size)) return stop(failed(kMalformed));
      } else {
        if (!inside(full)) return stop(failed(cannotCreate(full)));
        const InstallOutcome written = WriteTargetFile(full, reader, size);
        if (written.status != InstallOutcome::Finished) return stop(written);
      }
    }
  }
  package.close();
  state.copying = false;

  // Shortcuts and registration.
  UninstallList uninstall(&ini);
  // Start menu, desktop shortcut, uninstall support and group shortcut flags from the package
  // header.
  const qint32 s = h.startMenuOn, d = h.desktopShortcutOn, un = h.uninstallSupport,
               g = h.groupShortcut;
  const qsizetype n = h.startMenu.size();
  SetupLibrary& library = *services.library;
  // Format 2 or below, and s other than 1, pass the flags to reg as they are. With no start-menu
  // entries, reg gets a start menu only when both s and g are set. Otherwise reg gets 0 for start
  // menu and uninstall, and the group is built from h.startMenu below.
  if (h.formatVersion < 3) {
    library.reg(h.productName, dir, state.mainProgramPath, s, d, un);
  } else if (n == 0) {
    library.reg(h.productName, dir, state.mainProgramPath, (s != 0 && g != 0) ? 1 : 0, d, un);
  } else if (s != 1) {
    library.reg(h.productName, dir, state.mainProgramPath, s, d, un);
  } else {
    library.reg(h.productName, dir, state.mainProgramPath, 0, d, 0);
    const QString q = services.folders->programsFolder();
    // Without a Programs folder nothing is made (the paths would fall into the current folder).
    const bool canMake = !q.isEmpty();
    ShortcutMaker& shortcuts = *services.shortcuts;
    // A first entry of kind 0 is the group folder, and the group shortcut and uninstall entry go
    // inside it; otherwise they go straight into the Programs folder.
    const StartMenuEntry& first = h.startMenu.front();
    const QString firstLink = fromPackagePath(first.linkPath);
    const bool firstIsFolder = first.entryKind == 0;
    const QString uninstaller = dir + kUninstallerName;
    for (const StartMenuEntry& e : h.startMenu) {
      const QString link = fromPackagePath(e.linkPath);
      // With un set, a marker entry is not treated here; it falls through to the branches below
      // like any other entry.
      if (GetPathLastPart(link) == kUninstallMarker && un == 0) {
        state.uninstallerWanted = true;
        const QString folder = q + GetPathFolderPart(link);
        if (canMake) shortcuts.create(folder + u'/' + kUninstallEntry, uninstaller);
        // Both paths are listed even when canMake is false and nothing was created.
        uninstall.add(folder + u'/' + kUninstallEntry + kShortcutSuffix);
        uninstall.add(folder);
      } else if (e.entryKind == 0) {
        if (canMake) QDir().mkdir(q + fromPackagePath(e.targetPath));
      } else {
        if (canMake) shortcuts.create(q + link, dir + fromPackagePath(e.targetPath));
      }
    }
    if (g == 1) {
      const QString link = q + firstLink + u'/' + h.productName;
      if (canMake) shortcuts.create(link, state.mainProgramPath);
      uninstall.add(link + kShortcutSuffix);
    }
    if (state.uninstallerWanted || un != 0) {
      const QString groupEntry =
          firstIsFolder ? q + firstLink + u'/' + kUninstallEntry : q + kUninstallEntry;
      if (un != 0 && canMake) shortcuts.create(groupEntry, uninstaller);
      ini.setValue(QStringLiteral("Info"), QStringLiteral("title"), h.productName);
      QString installDirText = dir;
      // Drops the slash that withTrailingSlash appended above.
      installDirText.chop(1);
      ini.setValue(QStringLiteral("Info"), QStringLiteral("InstallDir"), installDirText);
      if (d == 1) {
        const QString desktop = withTrailingSlash(services.folders->desktopFolder());
        ini.setValue(QStringLiteral("Info"), QStringLiteral("LinkFileName"),
                     desktop + h.productName + kShortcutSuffix);
      }
      // Lists the start-menu entries last first, the reverse of their order in the header.
      for (qsizetype j = n - 1; j >= 0; --j) {
        const StartMenuEntry& e = h.startMenu.at(j);
        if (e.entryKind == 0) uninstall.add(q + fromPackagePath(e.targetPath));
        else uninstall.add(q + fromPackagePath(e.linkPath) + kShortcutSuffix);
      }
      if (un != 0) {
        uninstall.add(groupEntry + kShortcutSuffix);
        if (firstIsFolder) uninstall.add(q + firstLink);
      }
    }
    const QString group = firstIsFolder ? q + firstLink : q;
    if (canMake) openFolder(group);
  }

  // The uninstaller moves into the install folder.
  if (state.uninstallerWanted || un != 0) {
    const QString source = withTrailingSlash(currentFolder) + kUninstallerName;
    const QString target = dir + kUninstallerName;
    if (isSameFile(target, source)) {
      makeExecutable(target);  // the copy below is made executable before it takes its name
    } else {
      if (!inside(target) || !replaceFileByCopy(source, target, true))
        return stop(failed(cannotCopy(target)));
      QFile::remove(source);
    }
  }

  // Files come first, then the uninstaller and the ini. Tree folders follow in reverse: a parent
  // always comes before its children in the tree, so reversing puts children first. The created
  // install folders come last, deepest first.
  for (const QString& file : installedFiles) uninstall.add(file);
  uninstall.add(dir + kUninstallerName);
  uninstall.add(iniPath);
  for (qsizetype i = treeFolders.size() - 1; i >= 0; --i) uninstall.add(treeFolders.at(i));
  for (const QString& folder : createdFolders) uninstall.add(folder);

  if (un != 0) {
    // Kept under [unreg] so the uninstaller can find the registry key written just below.
    ini.setValue(QStringLiteral("unreg"), QStringLiteral("1"), kUninstallKeyPrefix + h.productName);
    services.registry->setValues(
        h.productName,
        {{QStringLiteral("DisplayIcon"), state.mainProgramPath + QStringLiteral(",-0")},
         {QStringLiteral("DisplayName"), h.productName},
         {QStringLiteral("UninstallString"), dir + kUninstallerName}});
  }
  // The final save holds every section. An empty outcome is the Finished one that callers test
  // status against.
  ini.save(iniPath);
  return {};
}

}  // namespace wardsetup
