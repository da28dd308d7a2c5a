#pragma once
// The setup data package: the header that the installer reads at start and the
// bounded reading of the two file sections that follow it.

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QVector>

class QIODevice;

namespace wardsetup {

constexpr qint32 kPackageMagic = 0x02BBF4F8;
constexpr qint32 kMaxFormatVersion = 4;

struct StartMenuEntry {
  QString linkPath;      // relative to the Programs folder, "\" separated
  QString targetPath;    // relative to the install folder (shortcut) or Programs (folder)
  qint32 entryKind = 0;  // 0 = folder, anything else = shortcut
};

struct PackageHeader {
  QString packagePath;
  qint32 formatVersion = 0;
  QString productName;
  bool gradientOn = false;
  qint32 gradientMode = 0;
  qint32 gradientColor1 = 0, gradientColor2 = 0, gradientColor3 = 0;
  bool backgroundPictureOn = false;
  QByteArray backgroundPicture;
  bool backgroundColorOn = false;
  qint32 backgroundColor = 0;
  bool captionWithProductName = false;
  QByteArray adPicture;
  qint32 adPosition = -1;
  bool wizardOnly = false;
  bool skinOn = false;
  qint32 skinStyle = 0;
  qint32 groupShortcut = 0;  // the switches keep their raw values: `reg` receives them as read
  qint32 startMenuEntryCount = 0;
  QVector<StartMenuEntry> startMenu;
  QString defaultInstallDir;
  bool underProgramFiles = false;
  qint32 uninstallSupport = 0;
  qint32 startMenuOn = 0;
  qint32 desktopShortcutOn = 0;
  bool offerRunAfterExit = false;
  qint64 fileSectionOffset = 0;
};

enum class PackageError { None, CommandLine, Missing, OpenFailed, Malformed };

// The message the installer shows for `error` (title "错误").
QString packageErrorMessage(PackageError error);

// Checks the command line (the arguments after the program's name, Qt's own
// options already taken) and reads the header of the package it names.
PackageError ReadPackageHeader(const QStringList& arguments, PackageHeader* header);

// Little-endian reading that never allocates beyond what the device still
// holds. Lenient (the header): reads past the end give zeros and empty values.
// Strict (the file sections): a short read or a length that runs past the end
// marks the reader failed, and every later read returns nothing.
class PackageReader {
 public:
  PackageReader(QIODevice* device, bool strict);

  qint32 readInt32();
  bool readBool32() { return readInt32() != 0; }
  QByteArray readBlob();
  // A Blob taken as GBK text up to its first 0 byte. `blobLength` receives N.
  QString readBlobText(qint32* blobLength = nullptr);
  QString readZText();
  // Reads `n` bytes (strict: all of them or fail).
  QByteArray readBytes(qint64 n);
  // Copies `n` bytes to `out` in pieces; false when the package or the target fails
  // (`writeFailed` tells which).
  bool copyTo(QIODevice* out, qint64 n, bool* writeFailed);
  bool skip(qint64 n);

  qint64 remaining() const;
  qint64 position() const;
  bool failed() const { return failed_; }
  // A text whose bytes are not GBK (strict only marks it failed).
  QString decode(const QByteArray& bytes);

 private:
  QIODevice* device_;
  bool strict_;
  bool failed_ = false;
};

}  // namespace wardsetup
