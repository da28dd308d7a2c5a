/*
 * Turns an opened file or carried data into a document part the editor can take in: a .doc goes
 * through an external converter to HTML, a .txt is decoded and inserted as plain text, and
 * anything else must parse as the program's own format and is handed back as raw bytes. Pictures
 * are keyed by the SHA-1 of their bytes ("wbimg:<hex>") in an image map that travels with the
 * part. renamePictures and embedCarriedPictures must run before sanitizePart, which drops every
 * picture whose name is not in the map. sanitizePart then strips deleted-revision text, revision
 * marks and address-bearing properties, and puts the part through the codec. The converter program
 * and its timeout are process-wide values changed through their setters.
 */
#include "platform/document/document_import.h"

#include <QBuffer>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImageReader>
#include <QProcess>
#include <QStandardPaths>
#include <QStringDecoder>
#include <QTemporaryDir>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextFrame>
#include <QTextTable>

#include "platform/text/text.h"

namespace wb {

namespace {

// Caps on a whole file, on a text file or the converter's HTML output, and on each picture.
constexpr qint64 kMaxFileBytes = 256LL * 1024 * 1024;
constexpr qint64 kMaxTextBytes = 64LL * 1024 * 1024;
constexpr qint64 kMaxPictureBytes = 32LL * 1024 * 1024;
// Empty means wvHtml is looked up on the PATH on every call.
QString g_converter;
int g_timeoutMs = 30000;

struct Piece {
  int pos;
  int len;
  QTextCharFormat format;
};

// A snapshot of every fragment in document order, with absolute positions. Changing only formats
// keeps these positions valid; removing text does not, so sanitizePart walks the list from its
// end.
QList<Piece> pieces(QTextDocument* doc) {
  QList<Piece> out;
  for (QTextBlock b = doc->begin(); b.isValid(); b = b.next()) {
    for (auto it = b.begin(); !it.atEnd(); ++it) {
      const QTextFragment f = it.fragment();
      if (f.isValid()) out.append({f.position(), f.length(), f.charFormat()});
    }
  }
  return out;
}

bool readLimited(const QString& path, qint64 limit, QByteArray* out, QString* error) {
  QFile f(path);
  if (!f.open(QIODevice::ReadOnly)) {
    *error = QStringLiteral("文件无法打开：%1").arg(path);
    return false;
  }
  // Over the limit, nothing is read and `out` is left untouched.
  if (f.size() > limit) {
    *error = QStringLiteral("文件太大，无法打开：%1").arg(path);
    return false;
  }
  *out = f.readAll();
  return true;
}

// Line ends are unified first, so "a\r\nb\rc" becomes "a\nb\nc". Other control characters are
// dropped, along with U+FDD0, U+FDD1 and the object replacement character, which the text document
// uses for frames and objects.
void insertPlainText(QTextDocument* part, QString text) {
  text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
  text.replace(QLatin1Char('\r'), QLatin1Char('\n'));
  QString clean;
  clean.reserve(text.size());
  for (QChar ch : text) {
    if (ch == QLatin1Char('\n') || ch == QLatin1Char('\t') ||
        ch.category() != QChar::Other_Control) {
      if (ch.unicode() != 0xFDD0 && ch.unicode() != 0xFDD1 &&
          ch != QChar::ObjectReplacementCharacter)
        clean += ch;
    }
  }
  // The cursor starts at position 0, so the text goes in ahead of anything the part already holds.
  QTextCursor(part).insertText(clean);
}

// Gives every picture of `part` a name by its content, so that pieces from
// different files never share a name.
void renamePictures(QTextDocument* part, QHash<QString, QByteArray>* images) {
  // Only pictures that both occur in the part and have bytes in the map end up in the new map. A
  // picture whose name is not in the map keeps that name, and sanitizePart removes it later.
  QHash<QString, QByteArray> renamed;
  QTextCursor c(part);
  c.beginEditBlock();
  for (const Piece& p : pieces(part)) {
    if (!p.format.isImageFormat()) continue;
    QTextImageFormat f = p.format.toImageFormat();
    const auto it = images->constFind(f.name());
    if (it == images->constEnd()) continue;
    // Same scheme as pictureName. Identical bytes from two sources get one name, so duplicates
    // collapse into one entry.
    const QString name = QStringLiteral("wbimg:%1")
                             .arg(QString::fromLatin1(
                                 QCryptographicHash::hash(*it, QCryptographicHash::Sha1).toHex()));
    renamed.insert(name, *it);
    f.setName(name);
    c.setPosition(p.pos);
    c.setPosition(p.pos + p.len, QTextCursor::KeepAnchor);
    c.setCharFormat(f);
  }
  c.endEditBlock();
  *images = renamed;
}

bool convertDoc(const QString& path, ImportedFile* out, QString* error) {
  const QString program = docConverterProgram();
  if (program.isEmpty()) {
    *error = QStringLiteral("无法打开 .doc 文件：本机没有安装转换程序 wvHtml（软件包 wv）。");
    return false;
  }
  QTemporaryDir dir;
  if (!dir.isValid()) {
    *error = QStringLiteral("无法打开 .doc 文件：不能建立临时文件夹。");
    return false;
  }
  // The converter only ever sees a copy under a fixed name in our private folder.
  const QString input = dir.filePath(QStringLiteral("in.doc"));
  // The folder is new, so the copy fails only when the source can't be read or the disk refuses
  // the write.
  if (!QFile::copy(path, input)) {
    *error = QStringLiteral("文件无法打开：%1").arg(path);
    return false;
  }
  QProcess p;
  p.setWorkingDirectory(dir.path());
  p.setProcessChannelMode(QProcess::MergedChannels);
  p.start(program, {QStringLiteral("--charset=utf-8"), QStringLiteral("--targetdir=") + dir.path(),
                    QStringLiteral("in.doc"), QStringLiteral("out.html")});
  if (!p.waitForStarted(5000)) {
    *error = QStringLiteral("无法打开 .doc 文件：转换程序不能启动。");
    return false;
  }
  // On timeout the process is killed and given two more seconds to exit before the error is
  // returned.
  if (!p.waitForFinished(g_timeoutMs)) {
    p.kill();
    p.waitForFinished(2000);
    *error = QStringLiteral("无法打开 .doc 文件：转换超时。");
    return false;
  }
  const QString html = dir.filePath(QStringLiteral("out.html"));
  QByteArray bytes;
  // Every failure here, including a too-large output, ends with this one message; any text
  // readLimited wrote is overwritten.
  if (p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0 || !QFileInfo(html).isFile() ||
      !readLimited(html, kMaxTextBytes, &bytes, error) || bytes.trimmed().isEmpty()) {
    *error = QStringLiteral("无法打开 .doc 文件：文件已损坏或不是 Word 文档。\r\n%1").arg(path);
    return false;
  }
  // Pictures the converter wrote next to its output; nothing outside the folder is read.
  const QFileInfoList files = QDir(dir.path()).entryInfoList(QDir::Files);
  for (const QFileInfo& fi : files) {
    if (fi.fileName() == QLatin1String("out.html") || fi.fileName() == QLatin1String("in.doc"))
      continue;
    // Files that are oversized, unreadable or not pictures are skipped without error. Entries are
    // keyed by file name so that the HTML's picture references find them.
    if (fi.size() > kMaxPictureBytes) continue;
    QFile f(fi.filePath());
    if (!f.open(QIODevice::ReadOnly)) continue;
    const QByteArray data = pictureBytes(f.readAll());
    if (!data.isEmpty()) out->images.insert(fi.fileName(), data);
  }
  // The decoder is chosen from the HTML's BOM or meta charset; without one the bytes are taken as
  // UTF-8.
  QStringDecoder decoder = QStringDecoder::decoderForHtml(bytes);
  const QString text = decoder.isValid() ? decoder.decode(bytes) : QString::fromUtf8(bytes);
  out->part->setHtml(text);
  // Named by content first: the cleaning keeps only pictures of our own naming.
  renamePictures(out->part.get(), &out->images);
  sanitizePart(out->part.get(), out->images);
  return true;
}

}  // namespace

QString docConverterProgram() {
  if (!g_converter.isEmpty()) return g_converter;
  return QStandardPaths::findExecutable(QStringLiteral("wvHtml"));
}

void setDocConverterProgram(const QString& program) { g_converter = program; }
void setDocConversionTimeout(int milliseconds) { g_timeoutMs = milliseconds; }

// Decoding order: a UTF-8 BOM (EF BB BF 41 gives "A"), then UTF-16 LE or BE BOMs, then strict
// UTF-8. After that comes fromGbk, then a GB18030 decoder if one exists, which turns bad sequences
// into replacement characters. Latin-1 is the last resort and always yields text.
QString decodeTextFile(const QByteArray& bytes) {
  if (bytes.startsWith("\xEF\xBB\xBF")) return QString::fromUtf8(bytes.mid(3));
  if (bytes.startsWith("\xFF\xFE"))
    return QStringDecoder(QStringConverter::Utf16LE).decode(bytes.mid(2));
  if (bytes.startsWith("\xFE\xFF"))
    return QStringDecoder(QStringConverter::Utf16BE).decode(bytes.mid(2));
  QStringDecoder utf8(QStringConverter::Utf8, QStringConverter::Flag::Stateless);
  QString text = utf8.decode(bytes);
  if (!utf8.hasError()) return text;
  if (fromGbk(bytes, &text)) return text;
  QStringDecoder lenient("GB18030");
  return lenient.isValid() ? QString(lenient.decode(bytes)) : QString::fromLatin1(bytes);
}

bool importDocumentFile(const QString& path, ImportedFile* out, QString* error) {
  // The suffix is lower-cased, so "A.TXT" takes the text route with the smaller size limit.
  const QString suffix = QFileInfo(path).suffix().toLower();
  if (suffix == QLatin1String("doc")) return convertDoc(path, out, error);
  QByteArray bytes;
  if (!readLimited(path, suffix == QLatin1String("txt") ? kMaxTextBytes : kMaxFileBytes, &bytes,
                   error))
    return false;
  if (suffix == QLatin1String("txt")) {
    insertPlainText(out->part.get(), decodeTextFile(bytes));
    return true;
  }
  // .wbd and anything else: our own format or nothing.
  Document probe;
  QString why;
  if (!probe.fromBytes(bytes, &why)) {
    *error = QStringLiteral("文件不是有效的病历文档：%1\r\n%2").arg(path, why);
    return false;
  }
  out->isDocument = true;
  out->documentBytes = bytes;
  return true;
}

namespace {
// Properties that name a place outside the document: a link, a background
// picture by address, and a picture's title and alternative text (ours never
// has them; from outside they are often the address of the picture), and a
// tooltip (an HTML title).
constexpr int kAddressProperties[] = {QTextFormat::AnchorHref, QTextFormat::IsAnchor,
                                      QTextFormat::AnchorName, QTextFormat::BackgroundImageUrl,
                                      QTextFormat::ImageTitle, QTextFormat::ImageAltText,
                                      QTextFormat::TextToolTip};

// Returns whether anything was cleared, so callers write a format back only when it changed.
template <typename Format>
bool withoutAddresses(Format& f) {
  bool changed = false;
  for (int id : kAddressProperties) {
    if (!f.hasProperty(id)) continue;
    f.clearProperty(id);
    changed = true;
  }
  return changed;
}
}  // namespace

// Only the image header is read to learn the size. Empty, oversized, unreadable or over 20000
// pixels on a side all yield empty bytes; otherwise the input is returned as given. QBuffer needs
// a non-const array, hence the copy.
QByteArray pictureBytes(const QByteArray& bytes) {
  if (bytes.isEmpty() || bytes.size() > kMaxPictureBytes) return QByteArray();
  QByteArray copy = bytes;
  QBuffer buffer(&copy);
  buffer.open(QIODevice::ReadOnly);
  QImageReader reader(&buffer);
  const QSize size = reader.size();
  if (!reader.canRead() || !size.isValid() || size.width() > 20000 || size.height() > 20000)
    return QByteArray();
  return bytes;
}

namespace {
QString pictureName(const QByteArray& bytes) {
  return QStringLiteral("wbimg:%1")
      .arg(QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Sha1).toHex()));
}

// The bytes of a data: address (base64 or percent-encoded), or empty.
QByteArray dataAddressBytes(const QString& address) {
  // For "data:image/png;base64,AAAA" the head is "image/png;base64" and the payload "AAAA". The
  // payload may be twice the picture cap because base64 and percent-encoding enlarge the bytes.
  if (!address.startsWith(QLatin1String("data:"), Qt::CaseInsensitive)) return QByteArray();
  const int comma = address.indexOf(QLatin1Char(','));
  if (comma < 0) return QByteArray();
  const QString head = address.mid(5, comma - 5);
  const QByteArray payload = address.mid(comma + 1).toLatin1();
  if (payload.size() > kMaxPictureBytes * 2) return QByteArray();
  if (head.endsWith(QLatin1String(";base64"), Qt::CaseInsensitive)) {
    const auto decoded =
        QByteArray::fromBase64Encoding(payload, QByteArray::AbortOnBase64DecodingErrors);
    // Malformed base64 yields empty bytes rather than partly decoded data.
    return decoded ? *decoded : QByteArray();
  }
  return QByteArray::fromPercentEncoding(payload);
}
}  // namespace

// Pictures already in the map are left alone. Pictures carried as data: addresses are decoded,
// checked and renamed by content. The rest are those named only by an address, and only these can
// be matched to the bytes in `beside`.
void embedCarriedPictures(QTextDocument* part, QHash<QString, QByteArray>* images,
                          const QByteArray& beside) {
  QTextCursor c(part);
  c.beginEditBlock();
  QList<Piece> byAddress;
  for (const Piece& p : pieces(part)) {
    if (!p.format.isImageFormat()) continue;
    QTextImageFormat f = p.format.toImageFormat();
    if (images->contains(f.name())) continue;
    const QByteArray bytes = pictureBytes(dataAddressBytes(f.name()));
    if (bytes.isEmpty()) {
      byAddress << p;
      continue;
    }
    f.setName(pictureName(bytes));
    images->insert(f.name(), bytes);
    c.setPosition(p.pos);
    c.setPosition(p.pos + p.len, QTextCursor::KeepAnchor);
    c.setCharFormat(f);
  }
  // The clipboard's picture is the one the piece names by address only when there
  // is exactly one such: otherwise which is which cannot be told.
  const QByteArray picture = pictureBytes(beside);
  if (byAddress.size() == 1 && !picture.isEmpty()) {
    const Piece& p = byAddress.first();
    QTextImageFormat f = p.format.toImageFormat();
    f.setName(pictureName(picture));
    images->insert(f.name(), picture);
    c.setPosition(p.pos);
    c.setPosition(p.pos + p.len, QTextCursor::KeepAnchor);
    c.setCharFormat(f);
  }
  c.endEditBlock();
}

// Runs backwards over the fragment snapshot so that removing a fragment never shifts the positions
// of those still to be visited.
void sanitizePart(QTextDocument* part, const QHash<QString, QByteArray>& images) {
  QTextCursor c(part);
  c.beginEditBlock();
  const QList<Piece> all = pieces(part);
  for (auto it = all.crbegin(); it != all.crend(); ++it) {
    const QTextCharFormat& f = it->format;
    c.setPosition(it->pos);
    c.setPosition(it->pos + it->len, QTextCursor::KeepAnchor);
    // Text marked deleted by a revision is removed outright rather than kept unmarked, and so is
    // any picture without bytes in the map.
    if (f.intProperty(docprop::RevisionKind) == RevisionDelete ||
        (f.isImageFormat() && !images.contains(f.toImageFormat().name()))) {
      c.removeSelectedText();
      continue;
    }
    QTextCharFormat clean = f;
    for (int id :
         {int(docprop::RevisionKind), int(docprop::RevisionAuthor), int(docprop::RevisionTime)})
      clean.clearProperty(id);
    withoutAddresses(clean);
    // The format is written back only on a real change, avoiding needless edits inside the edit
    // block.
    if (clean.properties() != f.properties()) c.setCharFormat(clean);
  }
  // Paragraphs, their empty-line formats, frames, tables and cells.
  for (QTextBlock b = part->begin(); b.isValid(); b = b.next()) {
    QTextBlockFormat bf = b.blockFormat();
    QTextCharFormat cf = b.charFormat();
    c.setPosition(b.position());
    // A block's own format and the char format of its empty line are cleaned separately, since
    // fragments don't carry them.
    if (withoutAddresses(bf)) c.setBlockFormat(bf);
    if (withoutAddresses(cf)) c.setBlockCharFormat(cf);
  }
  QList<QTextFrame*> frames = allFrames(part->rootFrame());
  // allFrames evidently omits the root frame; it is added so the document-level frame format is
  // cleaned too.
  frames.prepend(part->rootFrame());
  for (QTextFrame* frame : frames) {
    if (auto* table = qobject_cast<QTextTable*>(frame)) {
      QTextTableFormat tf = table->format();
      if (withoutAddresses(tf)) table->setFormat(tf);
      for (int r = 0; r < table->rows(); ++r) {
        for (int col = 0; col < table->columns(); ++col) {
          QTextTableCell cell = table->cellAt(r, col);
          // A merged cell answers for every grid position it spans; it is cleaned only at its
          // top-left position.
          if (cell.row() != r || cell.column() != col) continue;
          QTextCharFormat cellFormat = cell.format();
          if (withoutAddresses(cellFormat)) cell.setFormat(cellFormat);
        }
      }
    } else {
      QTextFrameFormat ff = frame->frameFormat();
      if (withoutAddresses(ff)) frame->setFrameFormat(ff);
    }
  }
  c.endEditBlock();
  // Clearing the document address and base URL leaves nothing in the part to resolve relative
  // names against.
  part->setMetaInformation(QTextDocument::DocumentUrl, QString());
  part->setBaseUrl(QUrl());
  // Values the codec would bring into range on the next read (a font of 10^12
  // points) are brought into range now: what shows is what the record keeps.
  // A piece the codec cannot hold at all is left for the caller to refuse.
  if (Document::storageLimitError(part).isEmpty()) {
    QHash<QString, QByteArray> kept;
    // Encoding and decoding clamps values into the codec's range. The part is rebuilt from the
    // result, while the image map stays as the caller passed it.
    Document::decodePart(Document::encodePart(part, images), part, &kept, nullptr);
  }
}

}  // namespace wb
