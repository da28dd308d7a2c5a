#include "tests/setup/package_writer.h"

#include <QBuffer>
#include <QFile>

#include <cctype>
#include <iconv.h>

namespace setuptest {

namespace {

class Out {
 public:
  explicit Out(QIODevice* d) : d_(d) {}
  void i32(qint32 v) {
    const quint32 u = static_cast<quint32>(v);
    const char b[4] = {char(u & 0xFF), char((u >> 8) & 0xFF), char((u >> 16) & 0xFF),
                       char((u >> 24) & 0xFF)};
    d_->write(b, 4);
  }
  void blob(const QByteArray& bytes) {
    i32(static_cast<qint32>(bytes.size()));
    d_->write(bytes);
  }
  void ztext(const QString& text) {
    d_->write(gbk(text));
    d_->write("\0", 1);
  }
  void raw(const QByteArray& bytes) { d_->write(bytes); }

 private:
  QIODevice* d_;
};

void write(QIODevice* device, const Package& p) {
  Out o(device);
  o.i32(p.magic);
  o.i32(p.version);
  o.blob(p.productName);
  o.blob(p.ignoredText1);
  o.blob(p.ignoredText2);
  o.i32(p.gradientOn);
  o.i32(p.gradientMode);
  o.i32(p.color1);
  o.i32(p.color2);
  o.i32(p.color3);
  o.i32(p.pictureOn);
  o.blob(p.picture);
  o.i32(p.colorOn);
  o.i32(p.color);
  o.i32(p.captionWithProductName);
  o.blob(p.adPicture);
  o.i32(p.adPosition);
  o.i32(p.wizardOnly);
  o.blob(p.ignoredBlob1);
  o.blob(p.ignoredBlob2);
  o.i32(p.skinOn);
  o.i32(p.skinStyle);
  if (p.version >= 4) o.i32(p.groupShortcut);
  if (p.version >= 3) {
    o.i32(p.entryCount == -1000 ? static_cast<qint32>(p.entries.size()) : p.entryCount);
    for (const MenuEntry& e : p.entries) {
      o.ztext(e.linkPath);
      o.ztext(e.targetPath);
      o.i32(e.entryKind);
    }
  }
  o.blob(gbk(p.defaultInstallDir));
  o.i32(p.underProgramFiles);
  o.i32(p.uninstallSupport);
  o.i32(p.startMenuOn);
  o.i32(p.desktopShortcutOn);
  o.i32(p.offerRunAfterExit);
  if (p.headerOnly) return;
  o.i32(static_cast<qint32>(p.files.size()));
  for (const ListFile& f : p.files) {
    o.i32(f.fileKind);
    o.blob(gbk(f.relativePath));
    o.blob(f.registrationText);
    const qint32 size = f.contentSize == -2 ? static_cast<qint32>(f.content.size()) : f.contentSize;
    o.i32(size);
    if (size >= 0) o.raw(f.content);
  }
  o.i32(static_cast<qint32>(p.tree.size()));
  for (const TreeNode& n : p.tree) {
    o.i32(n.parentIndex);
    o.i32(n.nodeKind);
    o.blob(gbk(n.nodeName));
    if (n.nodeKind != 0) o.blob(n.content);
  }
}

}  // namespace

QByteArray gbk(const QString& text) {
  const QByteArray utf8 = text.toUtf8();
  iconv_t cd = iconv_open("GBK", "UTF-8");
  QByteArray out(utf8.size() * 2 + 4, '\0');
  char* in = const_cast<char*>(utf8.constData());
  size_t inLeft = static_cast<size_t>(utf8.size());
  char* o = out.data();
  size_t outLeft = static_cast<size_t>(out.size());
  iconv(cd, &in, &inLeft, &o, &outLeft);
  iconv_close(cd);
  out.resize(out.size() - static_cast<qsizetype>(outLeft));
  return out;
}

QByteArray buildPackage(const Package& package) {
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  write(&buffer, package);
  return bytes;
}

bool writePackage(const QString& path, const Package& package) {
  QFile file(path);
  if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)) return false;
  write(&file, package);
  return file.error() == QFileDevice::NoError;
}

QByteArray parseHex(const QByteArray& dump) {
  QByteArray digits;
  for (const QByteArray& line : dump.split('\n')) {
    const qsizetype hash = line.indexOf('#');
    for (char c : (hash < 0 ? line : line.left(hash)))
      if (std::isxdigit(static_cast<unsigned char>(c))) digits.append(c);
  }
  return QByteArray::fromHex(digits);
}

}  // namespace setuptest
