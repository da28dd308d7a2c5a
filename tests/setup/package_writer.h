#pragma once
// Writes setup data packages for the tests and the benchmark, straight from the
// format tables (little-endian, GBK texts). Written apart from the installer's
// reader so that a fault in one does not hide in the other.

#include <QByteArray>
#include <QIODevice>
#include <QString>
#include <QVector>

namespace setuptest {

struct MenuEntry {
  QString linkPath;
  QString targetPath;
  qint32 entryKind = 1;
};

struct ListFile {
  qint32 fileKind = 0;
  QString relativePath;
  QByteArray registrationText;  // raw bytes of the Blob
  QByteArray content;
  qint32 contentSize = -2;  // -2: the size of `content`; any other value is written as given
};

struct TreeNode {
  qint32 parentIndex = 0;
  qint32 nodeKind = 0;
  QString nodeName;
  QByteArray content;
};

struct Package {
  qint32 magic = 0x02BBF4F8;
  qint32 version = 4;
  QByteArray productName = "Product";  // raw bytes of the BlobText (GBK)
  QByteArray ignoredText1, ignoredText2;
  qint32 gradientOn = 0, gradientMode = 0, color1 = 0, color2 = 0, color3 = 0;
  qint32 pictureOn = 0;
  QByteArray picture;
  qint32 colorOn = 0, color = 0;
  qint32 captionWithProductName = 1;
  QByteArray adPicture;
  qint32 adPosition = -1;
  qint32 wizardOnly = 0;
  QByteArray ignoredBlob1, ignoredBlob2;
  qint32 skinOn = 0, skinStyle = 0;
  qint32 groupShortcut = 0;
  qint32 entryCount = -1000;  // -1000: the number of `entries`
  QVector<MenuEntry> entries;
  QString defaultInstallDir = QStringLiteral("Product");
  qint32 underProgramFiles = 1;
  qint32 uninstallSupport = 0;
  qint32 startMenuOn = 0;
  qint32 desktopShortcutOn = 0;
  qint32 offerRunAfterExit = 0;
  QVector<ListFile> files;
  QVector<TreeNode> tree;
  bool headerOnly = false;  // stop after field 31
};

// GBK bytes of `text`.
QByteArray gbk(const QString& text);

QByteArray buildPackage(const Package& package);
bool writePackage(const QString& path, const Package& package);

// Parses a hex dump: pairs of hex digits, blanks and line ends ignored, "#" to
// the end of a line a comment.
QByteArray parseHex(const QByteArray& dump);

}  // namespace setuptest
