#include "setup/replacing_file.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

#include <cstdio>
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
// alone). Files are written one at a time, so none of them is in use.
void sweepFolder(const QString& folder) {
  static const QRegularExpression name(QStringLiteral("^\\.wardsetup-[A-Za-z0-9]{6}$"));
  const QDir dir(folder);
  for (const QString& entry :
       dir.entryList({kTempPrefix + QLatin1Char('*')}, QDir::Files | QDir::Hidden | QDir::System)) {
    if (!name.match(entry).hasMatch()) continue;
    const QByteArray path = QFile::encodeName(dir.filePath(entry));
    struct stat st {};
    if (::lstat(path.constData(), &st) == 0 && S_ISREG(st.st_mode)) ::unlink(path.constData());
  }
}

}  // namespace

ReplacingFile::ReplacingFile(QString path, bool executable)
    : path_(std::move(path)), executable_(executable) {
  // Hidden, in the target's own folder, so that the rename stays on one file system.
  temp_.setFileTemplate(QFileInfo(path_).absolutePath() + u'/' + kTempPrefix +
                        QStringLiteral("XXXXXX"));
}

bool ReplacingFile::open() {
  sweepFolder(QFileInfo(path_).absolutePath());
  if (!temp_.open()) return false;
  mode_t mode = plainFileMode();
  // Executable by whoever may read it.
  if (executable_) mode |= (mode & 0444) >> 2;
  ::fchmod(temp_.handle(), mode);
  return true;
}

ReplacingFile::Commit ReplacingFile::commit() {
  if (!temp_.isOpen()) return Commit::PlaceFailed;
  if (!temp_.flush() || ::fsync(temp_.handle()) != 0) return Commit::WriteFailed;
  temp_.close();
  if (temp_.error() != QFileDevice::NoError) return Commit::WriteFailed;
  // rename() replaces the name itself: a link there goes, whatever it pointed at stays.
  if (::rename(QFile::encodeName(temp_.fileName()).constData(),
               QFile::encodeName(path_).constData()) != 0)
    return Commit::PlaceFailed;
  temp_.setAutoRemove(false);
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

bool liesInside(const QString& path, const QString& canonicalFolder) {
  if (canonicalFolder.isEmpty()) return false;
  const QFileInfo info(path);
  const QString folder = QFileInfo(info.absolutePath()).canonicalFilePath();
  if (folder.isEmpty()) return false;
  const QString real =
      folder.endsWith(u'/') ? folder + info.fileName() : folder + u'/' + info.fileName();
  const QString root = canonicalFolder.endsWith(u'/') ? canonicalFolder : canonicalFolder + u'/';
  return real == canonicalFolder || real.startsWith(root);
}

bool isSameFile(const QString& path, const QString& other) {
  const QFileInfo a(path), b(other);
  if (a.isSymLink() || !a.exists() || !b.exists()) return false;
  return a.canonicalFilePath() == b.canonicalFilePath();
}

}  // namespace wardsetup
