#include "setup/package.h"

#include <QFile>
#include <QFileInfo>
#include <QtEndian>

#include "platform/text/text.h"
#include "setup/paths.h"

namespace wardsetup {

QString packageErrorMessage(PackageError error) {
  switch (error) {
    case PackageError::None:
      return {};
    case PackageError::CommandLine:
      return QStringLiteral("命令行错误!");
    case PackageError::Missing:
      return QStringLiteral("数据文件名不存在!");
    case PackageError::OpenFailed:
      return QStringLiteral("打开数据文件失败!");
    case PackageError::Malformed:
      return QStringLiteral("读取或解析数据文件失败!");
  }
  return {};
}

PackageReader::PackageReader(QIODevice* device, bool strict) : device_(device), strict_(strict) {}

qint64 PackageReader::remaining() const {
  const qint64 r = device_->size() - device_->pos();
  return r < 0 ? 0 : r;
}

qint64 PackageReader::position() const { return device_->pos(); }

QByteArray PackageReader::readBytes(qint64 n) {
  if (failed_ || n <= 0) return {};
  if (n > remaining()) {
    if (strict_) {
      failed_ = true;
      return {};
    }
    n = remaining();
  }
  QByteArray bytes = device_->read(n);
  if (strict_ && bytes.size() != n) {
    failed_ = true;
    return {};
  }
  return bytes;
}

bool PackageReader::skip(qint64 n) {
  if (failed_) return false;
  if (n < 0 || n > remaining()) {
    if (strict_) failed_ = true;
    return false;
  }
  return device_->seek(device_->pos() + n);
}

bool PackageReader::copyTo(QIODevice* out, qint64 n, bool* writeFailed) {
  *writeFailed = false;
  if (failed_ || n < 0 || n > remaining()) {
    failed_ = true;
    return false;
  }
  constexpr qint64 kPiece = 1 << 20;
  QByteArray buffer;
  while (n > 0) {
    const qint64 want = qMin(n, kPiece);
    buffer.resize(want);
    const qint64 got = device_->read(buffer.data(), want);
    if (got != want) {
      failed_ = true;
      return false;
    }
    if (out->write(buffer.constData(), got) != got) {
      *writeFailed = true;
      return false;
    }
    n -= got;
  }
  return true;
}

qint32 PackageReader::readInt32() {
  const QByteArray b = readBytes(4);
  if (b.size() != 4) {
    if (strict_) failed_ = true;
    return 0;
  }
  return qFromLittleEndian<qint32>(b.constData());
}

QByteArray PackageReader::readBlob() {
  const qint32 n = readInt32();
  if (failed_) return {};
  if (n < 0) {
    if (strict_) failed_ = true;
    return {};
  }
  return readBytes(n);
}

QString PackageReader::decode(const QByteArray& bytes) {
  // Most names are plain ASCII, which GBK leaves as it is.
  bool ascii = true;
  for (char c : bytes) {
    if (static_cast<unsigned char>(c) >= 0x80) {
      ascii = false;
      break;
    }
  }
  if (ascii) return QString::fromLatin1(bytes);
  QString text;
  if (wb::fromGbk(bytes, &text)) return text;
  if (strict_) {
    failed_ = true;
    return {};
  }
  // A header text that is not GBK still shows, with the foreign bytes replaced.
  text.clear();
  for (char c : bytes) text += (static_cast<unsigned char>(c) < 0x80) ? QChar(c) : QChar(0xFFFD);
  return text;
}

QString PackageReader::readBlobText(qint32* blobLength) {
  QByteArray bytes = readBlob();
  if (blobLength) *blobLength = bytes.size();
  const qsizetype nul = bytes.indexOf('\0');
  if (nul >= 0) bytes.truncate(nul);
  return decode(bytes);
}

QString PackageReader::readZText() {
  QByteArray bytes;
  char c = 0;
  while (!failed_) {
    if (remaining() <= 0 || !device_->getChar(&c)) {
      if (strict_) failed_ = true;
      break;
    }
    if (c == '\0') break;
    bytes.append(c);
  }
  return decode(bytes);
}

PackageError ReadPackageHeader(const QStringList& arguments, PackageHeader* h) {
  if (arguments.size() != 1) return PackageError::CommandLine;
  *h = PackageHeader();
  h->packagePath = arguments.front();
  const QFileInfo info(h->packagePath);
  if (!info.exists() || info.isDir()) return PackageError::Missing;
  QFile file(h->packagePath);
  if (!file.open(QIODevice::ReadOnly)) return PackageError::OpenFailed;

  PackageReader r(&file, /*strict=*/false);
  if (file.size() < 8) return PackageError::Malformed;
  const qint32 magic = r.readInt32();
  const qint32 version = r.readInt32();
  if (magic != kPackageMagic || version > kMaxFormatVersion) return PackageError::Malformed;
  h->formatVersion = version;

  h->productName = wb::trimBlanks(r.readBlobText());
  r.readBlobText();  // two texts the installer does not use
  r.readBlobText();
  h->gradientOn = r.readBool32();
  h->gradientMode = r.readInt32();
  h->gradientColor1 = r.readInt32();
  h->gradientColor2 = r.readInt32();
  h->gradientColor3 = r.readInt32();
  h->backgroundPictureOn = r.readBool32();
  h->backgroundPicture = r.readBlob();
  h->backgroundColorOn = r.readBool32();
  h->backgroundColor = r.readInt32();
  h->captionWithProductName = r.readBool32();
  h->adPicture = r.readBlob();
  h->adPosition = r.readInt32();
  h->wizardOnly = r.readBool32();
  r.readBlob();  // two pictures the installer does not use
  r.readBlob();
  h->skinOn = r.readBool32();
  h->skinStyle = r.readInt32();

  if (version >= 3) {
    if (version >= 4) h->groupShortcut = r.readInt32();
    h->startMenuEntryCount = r.readInt32();
    // An entry takes at least six bytes, so a count beyond that cannot be in the file.
    for (qint32 j = 0; j < h->startMenuEntryCount && r.remaining() >= 6; ++j) {
      StartMenuEntry e;
      e.linkPath = r.readZText();
      e.targetPath = r.readZText();
      e.entryKind = r.readInt32();
      h->startMenu.append(e);
    }
  }
  h->defaultInstallDir = wb::trimBlanks(r.readBlobText());
  h->underProgramFiles = r.readBool32();
  h->uninstallSupport = r.readInt32();
  h->startMenuOn = r.readInt32();
  h->desktopShortcutOn = r.readInt32();
  h->offerRunAfterExit = r.readBool32();
  h->fileSectionOffset = r.position();

  // Names that become files must stay inside their folders.
  if (h->productName.contains(u'/') || h->productName.contains(u'\\') ||
      !isSafeName(h->productName) || h->productName == QLatin1String(".") ||
      h->productName == QLatin1String(".."))
    return PackageError::Malformed;
  for (const StartMenuEntry& e : h->startMenu) {
    if (!isConfinedOrEmpty(e.linkPath) || !isConfinedOrEmpty(e.targetPath))
      return PackageError::Malformed;
  }
  return PackageError::None;
}

}  // namespace wardsetup
