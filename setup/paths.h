#pragma once
// Paths as the package writes them ("\" separated, relative to the install
// folder or the start-menu folder) and the checks that keep them there.

#include <QString>

namespace wardsetup {

// The one place where a package path's "\" separators become "/".
QString fromPackagePath(const QString& path);

// A path below some folder: not empty, no leading separator, no drive, no ".."
// part. Checked on the package's form (either separator).
bool isConfinedRelativePath(const QString& path);
// Same, but an empty path (the folder itself) is allowed.
bool isConfinedOrEmpty(const QString& path);
// A single folder or file name: not empty, no separator, not "." or "..".
bool isPlainName(const QString& name);

// No control characters (line breaks would corrupt the uninstall data).
bool isSafeName(const QString& text);

// The part after the last separator (the whole text when there is none).
QString GetPathLastPart(const QString& path);
// The part before the last separator (the whole text when there is none).
QString GetPathFolderPart(const QString& path);

// `folder` with exactly one trailing "/" (empty stays empty).
QString withTrailingSlash(const QString& folder);

// The default-folder rule: a Windows-style default becomes a folder of this
// machine. `programBase` stands for the "Program Files" folder, `home` for "c:\".
QString defaultInstallFolder(const QString& defaultInstallDir, bool underProgramFiles,
                             const QString& programBase, const QString& home);

}  // namespace wardsetup
