#pragma once
// How the installer puts a file in place: the new file is written beside its
// target and renamed over it once complete. So the old file stays until its
// replacement is whole, and a symbolic link standing at the target's name is
// itself replaced, never written through.

#include <QByteArray>
#include <QString>
#include <QTemporaryFile>

#include <memory>

namespace wardsetup {

class ReplacingFile {
 public:
  enum class Commit { Done, WriteFailed, PlaceFailed };

  // An `executable` file is marked so before it takes the target's name: a
  // stop of the installer never leaves a program in place that cannot start.
  explicit ReplacingFile(QString path, bool executable = false);
  // Creates the new file beside the target; false when it cannot be made. New
  // files that an interrupted run left in that folder are removed first.
  bool open();
  QIODevice* device() { return temp_.get(); }
  // Writes the new file through to the disk and renames it over the target. An
  // uncommitted or failed new file is removed with this object.
  Commit commit();

 private:
  QString path_;
  bool executable_ = false;
  std::unique_ptr<QTemporaryFile> temp_;
};

// Whole-file forms of the above; false when anything failed (the target is then unchanged).
bool replaceFileContents(const QString& path, const QByteArray& bytes, bool executable = false);
bool replaceFileByCopy(const QString& source, const QString& path, bool executable = false);

// Where the absolute `path` really is: every link of its folder part resolved,
// its last part taken as it stands. Folders that do not exist (any more) are
// taken as written below the deepest one that does. "" for a relative path or
// one that passes through a link that leads nowhere.
QString realLocation(const QString& path);

// Whether the real path `path` lies below the real folder `root` (not the
// folder itself), on whole path components.
bool isBelow(const QString& path, const QString& root);

// Whether `path` names a place inside `canonicalFolder` (or the folder itself),
// by its real location and on whole path components.
bool liesInside(const QString& path, const QString& canonicalFolder);

// Whether `path` is the very same file as `other`: false when `path` is itself a link.
bool isSameFile(const QString& path, const QString& other);

}  // namespace wardsetup
