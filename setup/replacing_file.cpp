#include "setup/replacing_file.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace wardsetup {

namespace {

// The mode a plainly created file gets (the temporary file starts owner-only).
mode_t plainFileMode() {
  static const mode_t mode = [] {
    const mode_t mask = ::umask(0);
    ::umask(mask);
    return static_cast<mode_t>(0666 & ~mask);
  }();
  return mode;
}

const QString kTempPrefix = QStringLiteral(".wardsetup-");

// Removes the new files that a run stopped before their rename left in
// `folder` (regular files of exactly our naming; a link of that name is left
// alone). A file still being written is locked by its writer, which may be
// another installer at work in the same folder (the uninstall entries of every
// product share one): only a file whose lock can be taken is abandoned.
void sweepFolder(const QString& folder) {
  static const QRegularExpression name(QStringLiteral("^\\.wardsetup-[A-Za-z0-9]{6}$"));
  const QDir dir(folder);
  for (const QString& entry :
       dir.entryList({kTempPrefix + QLatin1Char('*')}, QDir::Files | QDir::Hidden | QDir::System)) {
    if (!name.match(entry).hasMatch()) continue;
    const QByteArray path = QFile::encodeName(dir.filePath(entry));
    const int fd = ::open(path.constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) continue;
    struct stat opened {};
    struct stat named {};
    if (::fstat(fd, &opened) == 0 && S_ISREG(opened.st_mode) &&
        ::flock(fd, LOCK_EX | LOCK_NB) == 0 && ::lstat(path.constData(), &named) == 0 &&
        named.st_ino == opened.st_ino && named.st_dev == opened.st_dev)
      ::unlink(path.constData());
    ::close(fd);
  }
}

}  // namespace

ReplacingFile::ReplacingFile(QString path, bool executable)
    : path_(std::move(path)), executable_(executable) {}

bool ReplacingFile::open() {
  const QString folder = QFileInfo(path_).absolutePath();
  sweepFolder(folder);
  for (int attempt = 0; attempt < 8; ++attempt) {
    auto temp = std::make_unique<QTemporaryFile>(
        // Hidden, in the target's own folder, so that the rename stays on one file system.
        folder + u'/' + kTempPrefix + QStringLiteral("XXXXXX"));
    if (!temp->open() || ::flock(temp->handle(), LOCK_EX) != 0) return false;
    // Where the file system allows, Qt makes the file without a name and links it
    // in when its name is first asked: so it gets its name already locked. Where
    // it was named at once, another run's sweep may have taken it before the
    // lock; a file found unlinked is given up for a new one.
    temp->fileName();
    struct stat st {};
    if (::fstat(temp->handle(), &st) != 0) return false;
    if (st.st_nlink == 0) continue;
    mode_t mode = plainFileMode();
    // Executable by whoever may read it.
    if (executable_) mode |= (mode & 0444) >> 2;
    ::fchmod(temp->handle(), mode);
    temp_ = std::move(temp);
    return true;
  }
  return false;
}

ReplacingFile::Commit ReplacingFile::commit() {
  if (!temp_ || !temp_->isOpen()) return Commit::PlaceFailed;
  if (!temp_->flush() || ::fsync(temp_->handle()) != 0) return Commit::WriteFailed;
  // Renamed while still open, so that the lock keeps a sweep off it until it has its name.
  // rename() replaces the name itself: a link there goes, whatever it pointed at stays.
  if (::rename(QFile::encodeName(temp_->fileName()).constData(),
               QFile::encodeName(path_).constData()) != 0)
    return Commit::PlaceFailed;
  temp_->setAutoRemove(false);
  temp_->close();
  return Commit::Done;
}

bool replaceFileContents(const QString& path, const QByteArray& bytes, bool executable) {
  ReplacingFile file(path, executable);
  if (!file.open() || file.device()->write(bytes) != bytes.size()) return false;
  return file.commit() == ReplacingFile::Commit::Done;
}

bool replaceFileByCopy(const QString& source, const QString& path, bool executable) {
  QFile in(source);
  if (!in.open(QIODevice::ReadOnly)) return false;
  ReplacingFile file(path, executable);
  if (!file.open()) return false;
  char buffer[64 * 1024];
  for (;;) {
    const qint64 n = in.read(buffer, sizeof buffer);
    if (n < 0) return false;
    if (n == 0) break;
    if (file.device()->write(buffer, n) != n) return false;
  }
  return file.commit() == ReplacingFile::Commit::Done;
}

QString realLocation(const QString& path) {
  if (!QDir::isAbsolutePath(path)) return {};
  const QString clean = QDir::cleanPath(path);
  if (clean == QLatin1String("/")) return clean;
  QStringList rest{QFileInfo(clean).fileName()};
  for (QString folder = QFileInfo(clean).path();; folder = QFileInfo(folder).path()) {
    struct stat st {};
    if (::lstat(QFile::encodeName(folder).constData(), &st) == 0) {
      const QString real = QFileInfo(folder).canonicalFilePath();
      if (real.isEmpty()) return {};
      return (real.endsWith(u'/') ? real : real + u'/') + rest.join(u'/');
    }
    // Not there (a name too long to look up is not there either).
    const bool absent = errno == ENOENT || errno == ENAMETOOLONG || errno == ENOTDIR;
    if (!absent || folder == QLatin1String("/")) return {};
    rest.prepend(QFileInfo(folder).fileName());
  }
}

bool isBelow(const QString& path, const QString& root) {
  if (root.isEmpty()) return false;
  return path.startsWith(root == QLatin1String("/") ? root : root + u'/');
}

bool liesInside(const QString& path, const QString& canonicalFolder) {
  if (canonicalFolder.isEmpty()) return false;
  const QString real = realLocation(path);
  return !real.isEmpty() && (real == canonicalFolder || isBelow(real, canonicalFolder));
}

bool isSameFile(const QString& path, const QString& other) {
  const QFileInfo a(path), b(other);
  if (a.isSymLink() || !a.exists() || !b.exists()) return false;
  return a.canonicalFilePath() == b.canonicalFilePath();
}

}  // namespace wardsetup
