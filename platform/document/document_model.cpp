#include "platform/document/document_model.h"

#include <QBrush>
#include <QColor>
#include <QCryptographicHash>
#include <QHash>
#include <QImageReader>
#include <QBuffer>
#include <QPen>
#include <QSet>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocumentFragment>
#include <QTextFrame>
#include <QTextLayout>
#include <QTextLength>
#include <QTextTable>
#include <QtEndian>

#include <cmath>
#include <algorithm>
#include <cstring>
#include <limits>
#include <vector>

namespace wb {

int PageSetup::textWidth() const {
  const int w = (landscape ? paperHeight : paperWidth) - marginLeft - marginRight;
  return w < 100 ? 100 : w;
}

DocumentPart::DocumentPart(const QHash<QString, QByteArray>* images, QObject* parent)
    : QTextDocument(parent), images_(images) {
  setDefaultFont(bodyFont());
  connect(this, &QTextDocument::contentsChange, this,
          [this](int from, int, int added) { spreadDistributedLines(from, added); });
}

QFont DocumentPart::bodyFont() {
  QFont f(QStringLiteral("宋体"));
  f.setPointSizeF(10.5);
  return f;
}

// Qt's justification leaves the last line of a paragraph alone; a distributed
// paragraph (a form label such as 姓名 spread over its cell) needs every line
// spread. The flag stays with the block's layout, which the document keeps for
// as long as the block lives, and is set before the block is laid out again.
void DocumentPart::spreadDistributedLines(int from, int length) {
  for (QTextBlock b = findBlock(from); b.isValid() && b.position() <= from + length; b = b.next()) {
    if (b.blockFormat().boolProperty(docprop::Distributed))
      b.layout()->setFlags(Qt::TextJustificationForced);
  }
}

QVariant DocumentPart::loadResource(int type, const QUrl& name) {
  if (type == QTextDocument::ImageResource && images_) {
    auto it = images_->constFind(name.toString());
    if (it != images_->constEnd()) return *it;
  }
  // Anything that is not embedded stays unresolved: no file or network access.
  return QVariant();
}

namespace {

// The bytes begin with this and the version; the end carries kTrailer so a cut
// file is told from a whole one.
constexpr char kMagic[] = "WBDOC";
constexpr int kMagicLength = 5;
constexpr quint16 kVersion = 1;
constexpr quint32 kTrailer = 0x454E4421;    // "END!"
constexpr quint32 kPartMagic = 0x50415254;  // "PART"

constexpr int kMaxDepth = Document::kMaxNesting;
constexpr int kMaxTableRows = 5000;
constexpr int kMaxTableColumns = 100;
constexpr int kMaxTableCells = 50000;

enum ElementTag : quint8 { TagBlock = 1, TagTable = 2, TagFrame = 3 };

enum ValueTag : quint8 {
  VBool = 1,
  VInt = 2,
  VLongLong = 3,
  VDouble = 4,
  VString = 5,
  VColor = 6,
  VBrush = 7,
  VPen = 8,
  VLength = 9,
  VLengthList = 10,
  VStringList = 11
};

// UTF-8 as QString::toUtf8 writes it (stored records hold these bytes): a
// surrogate that is not half of a pair becomes '?'. Writes at most three bytes
// a code unit; returns the end.
char* putUtf8(char* out, QStringView text) {
  const char16_t* s = text.utf16();
  const char16_t* const end = s + text.size();
  while (s != end) {
    const char16_t u = *s++;
    if (u < 0x80) {
      *out++ = char(u);
    } else if (u < 0x800) {
      *out++ = char(0xC0 | (u >> 6));
      *out++ = char(0x80 | (u & 0x3F));
    } else if (!QChar::isSurrogate(u)) {
      *out++ = char(0xE0 | (u >> 12));
      *out++ = char(0x80 | ((u >> 6) & 0x3F));
      *out++ = char(0x80 | (u & 0x3F));
    } else if (QChar::isHighSurrogate(u) && s != end && QChar::isLowSurrogate(*s)) {
      const char32_t c = QChar::surrogateToUcs4(u, *s++);
      *out++ = char(0xF0 | (c >> 18));
      *out++ = char(0x80 | ((c >> 12) & 0x3F));
      *out++ = char(0x80 | ((c >> 6) & 0x3F));
      *out++ = char(0x80 | (c & 0x3F));
    } else {
      *out++ = '?';
    }
  }
  return out;
}

// The bytes being written. A long record is hundreds of thousands of small
// pieces: each goes straight into one buffer, which grows by doubling.
class Writer {
 public:
  explicit Writer(qsizetype room = 256) {
    buffer_.resize(std::max<qsizetype>(room, 64));
    base_ = buffer_.data();
  }

  void u8(quint8 v) {
    *room(1) = char(v);
    at_ += 1;
  }
  void u16(quint16 v) { little(v); }
  void u32(quint32 v) { little(v); }
  void i32(qint32 v) { u32(quint32(v)); }
  void i64(qint64 v) { little(quint64(v)); }
  void f64(double v) {
    quint64 b;
    std::memcpy(&b, &v, 8);
    i64(qint64(b));
  }
  void raw(const char* data, qsizetype n) {
    std::memcpy(room(n), data, size_t(n));
    at_ += n;
  }
  void bytes(const QByteArray& b) {
    u32(quint32(b.size()));
    raw(b.constData(), b.size());
  }
  void str(QStringView s) {
    char* const to = room(4 + 3 * s.size());
    char* const end = putUtf8(to + 4, s);
    qToLittleEndian(quint32(end - to - 4), to);
    at_ = end - base_;
  }
  // Writes again the `n` bytes written from `from` on.
  void repeat(qsizetype from, qsizetype n) {
    char* const to = room(n);  // may move the buffer: the source is found after
    std::memcpy(to, base_ + from, size_t(n));
    at_ += n;
  }
  qsizetype placeholder() {
    const qsizetype at = at_;
    u32(0);
    return at;
  }
  void patch(qsizetype at, quint32 v) { qToLittleEndian(v, base_ + at); }

  qsizetype size() const { return at_; }
  // Writing goes on at `at`: back over what was written, or on past a gap.
  void seek(qsizetype at) {
    if (at > at_) room(at - at_);
    at_ = at;
  }
  // The bytes written up to where the writer stands.
  QByteArray take() {
    buffer_.truncate(at_);
    base_ = nullptr;
    at_ = 0;
    return std::move(buffer_);
  }

 private:
  char* room(qsizetype n) {
    if (buffer_.size() - at_ < n) [[unlikely]] {
      buffer_.resize(std::max(buffer_.size() * 2, at_ + n));
      base_ = buffer_.data();
    }
    return base_ + at_;
  }
  template <typename T>
  void little(T v) {
    qToLittleEndian(v, room(sizeof(T)));
    at_ += qsizetype(sizeof(T));
  }

  QByteArray buffer_;
  char* base_ = nullptr;
  qsizetype at_ = 0;
};

class Reader {
 public:
  explicit Reader(const QByteArray& b) : data_(b) {}
  bool ok() const { return ok_; }
  QString error() const { return error_; }
  void fail(const QString& why) {
    if (ok_) error_ = why;
    ok_ = false;
  }
  qsizetype remaining() const { return data_.size() - pos_; }
  bool need(qsizetype n) {
    if (!ok_) return false;
    if (n < 0 || remaining() < n) {
      fail(QStringLiteral("文档数据不完整"));
      return false;
    }
    return true;
  }
  quint8 u8() {
    if (!need(1)) return 0;
    return quint8(data_[pos_++]);
  }
  quint16 u16() {
    quint16 a = u8();
    return quint16(a | (quint16(u8()) << 8));
  }
  quint32 u32() {
    if (!need(4)) return 0;
    quint32 v = 0;
    for (int i = 0; i < 4; ++i) v |= quint32(quint8(data_[pos_ + i])) << (8 * i);
    pos_ += 4;
    return v;
  }
  qint32 i32() { return qint32(u32()); }
  qint64 i64() {
    quint64 lo = u32();
    quint64 hi = u32();
    return qint64(lo | (hi << 32));
  }
  double f64() {
    quint64 b = quint64(i64());
    double v;
    std::memcpy(&v, &b, 8);
    return v;
  }
  // A count of items that each take at least `minSize` bytes: never more than the bytes left.
  quint32 count(int minSize) {
    const quint32 n = u32();
    if (ok_ && qsizetype(n) * minSize > remaining()) fail(QStringLiteral("文档数据的计数超出范围"));
    return ok_ ? n : 0;
  }
  QByteArray bytes() {
    const quint32 n = u32();
    if (!need(qsizetype(n))) return {};
    QByteArray b = data_.mid(pos_, n);
    pos_ += n;
    return b;
  }
  QString str() { return QString::fromUtf8(bytes()); }
  void skip() {
    const quint32 n = u32();
    if (need(qsizetype(n))) pos_ += n;
  }
  qsizetype position() const { return pos_; }
  void seek(qsizetype at) { pos_ = at; }
  // The bytes from `from` to where the reader stands, not copied.
  QByteArray span(qsizetype from) const {
    return QByteArray::fromRawData(data_.constData() + from, pos_ - from);
  }

 private:
  const QByteArray& data_;
  qsizetype pos_ = 0;
  bool ok_ = true;
  QString error_;
};

// Properties that must not travel: object indices point into one document only,
// and a document keeps no address of a file or of the web (links, background
// pictures by address, and the titles and tooltips that pasted HTML fills with
// them): what it shows, it holds.
bool travels(int id) {
  switch (id) {
    case QTextFormat::ObjectIndex:
    case QTextFormat::AnchorHref:
    case QTextFormat::AnchorName:
    case QTextFormat::IsAnchor:
    case QTextFormat::BackgroundImageUrl:
    case QTextFormat::ImageTitle:
    case QTextFormat::ImageAltText:
    case QTextFormat::TextToolTip:
      return false;
    default:
      return true;
  }
}

// Our pictures are named by their content; any other name is an address.
bool embeddedPictureName(const QString& name) { return name.startsWith(QLatin1String("wbimg:")); }

// Text that Qt inserts at the start of a cell takes the cell's object type and span
// into its own format; on text they mean nothing, so they are not kept.
bool meaningless(int id, const QVariant& v, bool onText) {
  if (!onText) return false;
  if (id == QTextFormat::ObjectType) return v.toInt() != QTextFormat::ImageObject;
  return id == QTextFormat::TableCellRowSpan || id == QTextFormat::TableCellColumnSpan;
}

void writeProps(Writer& w, const QTextFormat& f, bool onText = false) {
  const QMap<int, QVariant> props = f.properties();
  const qsizetype at = w.placeholder();
  quint32 n = 0;
  for (auto it = props.cbegin(); it != props.cend(); ++it) {
    if (!travels(it.key()) || meaningless(it.key(), it.value(), onText)) continue;
    const QVariant& v = it.value();
    const int type = v.userType();
    const qsizetype mark = w.size();
    w.i32(it.key());
    if (type == QMetaType::Bool) {
      w.u8(VBool);
      w.u8(v.toBool() ? 1 : 0);
    } else if (type == QMetaType::Int || type == QMetaType::UInt || type == QMetaType::Short ||
               type == QMetaType::UShort || type == QMetaType::Char || type == QMetaType::UChar) {
      w.u8(VInt);
      w.i32(v.toInt());
    } else if (type == QMetaType::LongLong || type == QMetaType::ULongLong) {
      w.u8(VLongLong);
      w.i64(v.toLongLong());
    } else if (type == QMetaType::Double || type == QMetaType::Float) {
      w.u8(VDouble);
      w.f64(v.toDouble());
    } else if (type == QMetaType::QString) {
      w.u8(VString);
      w.str(v.toString());
    } else if (type == QMetaType::QColor) {
      w.u8(VColor);
      w.u32(v.value<QColor>().rgba());
      w.u8(v.value<QColor>().isValid() ? 1 : 0);
    } else if (type == QMetaType::QBrush) {
      const QBrush b = v.value<QBrush>();
      w.u8(VBrush);
      Qt::BrushStyle style = b.style();
      if (style > Qt::DiagCrossPattern)
        style = Qt::SolidPattern;  // gradients and textures: plain colour
      w.i32(int(style));
      w.u32(b.color().rgba());
    } else if (type == QMetaType::QPen) {
      const QPen p = v.value<QPen>();
      w.u8(VPen);
      w.i32(int(p.style()));
      w.f64(p.widthF());
      w.u32(p.color().rgba());
    } else if (type == qMetaTypeId<QTextLength>()) {
      const QTextLength l = v.value<QTextLength>();
      w.u8(VLength);
      w.i32(int(l.type()));
      w.f64(l.rawValue());
    } else if (type == QMetaType::QVariantList) {
      // Qt keeps length lists (column widths) as a list of QTextLength variants.
      const QVariantList list = v.toList();
      bool lengths = true;
      for (const QVariant& item : list)
        lengths = lengths && item.userType() == qMetaTypeId<QTextLength>();
      if (!lengths) {
        w.seek(mark);
        continue;
      }
      w.u8(VLengthList);
      w.u32(quint32(list.size()));
      for (const QVariant& item : list) {
        const QTextLength l = item.value<QTextLength>();
        w.i32(int(l.type()));
        w.f64(l.rawValue());
      }
    } else if (type == QMetaType::QStringList) {
      const QStringList list = v.toStringList();
      w.u8(VStringList);
      w.u32(quint32(list.size()));
      for (const QString& s : list) w.str(s);
    } else {
      w.seek(mark);  // a kind of value we do not keep
      continue;
    }
    ++n;
  }
  w.patch(at, n);
}

double saneDouble(double v, int id) {
  if (!std::isfinite(v)) v = 0;
  double limit = 100000;
  if (id == QTextFormat::FontPointSize) return qBound(1.0, v, 1000.0);
  return qBound(-limit, v, limit);
}

int saneInt(qint32 v, int id) {
  if (id == QTextFormat::FontPixelSize) return qBound(1, int(v), 1000);
  if (id == QTextFormat::FontWeight) return qBound(1, int(v), 1000);
  return qBound(-1000000, int(v), 1000000);
}

QTextLength readLength(Reader& r, int id) {
  const int type = r.i32();
  const double value = saneDouble(r.f64(), id);
  if (type < QTextLength::VariableLength || type > QTextLength::PercentageLength)
    return QTextLength();
  return QTextLength(QTextLength::Type(type), value);
}

QColor readColor(quint32 rgba) { return QColor::fromRgba(rgba); }

// Without a format, only walks over the properties (as strictly as when reading them).
void readProps(Reader& r, QTextFormat* f) {
  const quint32 n = r.count(5);
  for (quint32 i = 0; i < n && r.ok(); ++i) {
    const int id = r.i32();
    const quint8 tag = r.u8();
    QVariant v;
    switch (tag) {
      case VBool:
        v = bool(r.u8());
        break;
      case VInt:
        v = saneInt(r.i32(), id);
        break;
      case VLongLong:
        v = qint64(qBound(qint64(-1000000000), r.i64(), qint64(1000000000)));
        break;
      case VDouble:
        v = saneDouble(r.f64(), id);
        break;
      case VString:
        if (f) v = r.str();
        else r.skip();
        break;
      case VColor: {
        const quint32 rgba = r.u32();
        v = r.u8() ? readColor(rgba) : QColor();
        break;
      }
      case VBrush: {
        int style = r.i32();
        const quint32 rgba = r.u32();
        if (style < Qt::NoBrush || style > Qt::DiagCrossPattern) style = Qt::SolidPattern;
        v = QBrush(readColor(rgba), Qt::BrushStyle(style));
        break;
      }
      case VPen: {
        int style = r.i32();
        const double width = qBound(0.0, saneDouble(r.f64(), id), 1000.0);
        const quint32 rgba = r.u32();
        if (style < Qt::NoPen || style > Qt::DashDotDotLine) style = Qt::SolidLine;
        QPen pen(QBrush(readColor(rgba)), width, Qt::PenStyle(style));
        v = pen;
        break;
      }
      case VLength:
        v = QVariant::fromValue(readLength(r, id));
        break;
      case VLengthList: {
        const quint32 m = r.count(12);
        QVariantList list;
        for (quint32 k = 0; k < m && r.ok(); ++k) list << QVariant::fromValue(readLength(r, id));
        v = list;
        break;
      }
      case VStringList: {
        const quint32 m = r.count(4);
        QStringList list;
        for (quint32 k = 0; k < m && r.ok(); ++k) {
          if (f) list << r.str();
          else r.skip();
        }
        v = list;
        break;
      }
      default:
        r.fail(QStringLiteral("文档数据含未知的格式值"));
        return;
    }
    if (!r.ok()) return;
    if (!f || !travels(id)) continue;
    // Font sizes and weight of another kind than Qt reads would reach QFont as 0.
    if ((id == QTextFormat::FontPixelSize || id == QTextFormat::FontWeight) && tag != VInt)
      continue;
    if (id == QTextFormat::FontPointSize && tag != VDouble) continue;
    // Only pictures may be inline objects; other object kinds would reach into
    // objects that this document does not have.
    if (id == QTextFormat::ObjectType &&
        !(f->isCharFormat() && v.toInt() == QTextFormat::ImageObject))
      continue;
    f->setProperty(id, v);
  }
}

// The formats of a part read so far, by their bytes: the writer repeats a
// format's properties for every fragment that has it, and one format object
// per format spares building and comparing it again for each of them.
struct FormatMemo {
  QHash<QByteArray, QTextCharFormat> chars;
  QHash<QByteArray, QTextBlockFormat> blocks;
};

template <class Format>
void readFormat(Reader& r, QHash<QByteArray, Format>* seen, Format* f) {
  const qsizetype from = r.position();
  readProps(r, nullptr);
  if (!r.ok()) return;
  const QByteArray key = r.span(from);
  const auto it = seen->constFind(key);
  if (it != seen->constEnd()) {
    *f = *it;
    return;
  }
  const qsizetype end = r.position();
  r.seek(from);
  readProps(r, f);
  r.seek(end);
  seen->insert(QByteArray(key.constData(), key.size()), *f);
}

// Text of one fragment as it may go back into a block: no paragraph or frame markers.
QString sanitizeFragment(const QString& text) {
  const auto marker = [](char16_t u) {
    return u == u'\n' || u == u'\r' || u == 0x2029 || u == 0xFDD0 || u == 0xFDD1 || u == 0xFDEF;
  };
  if (std::none_of(text.cbegin(), text.cend(), [&](QChar ch) { return marker(ch.unicode()); }))
    return text;  // the common case: kept as it is, not copied
  QString out;
  out.reserve(text.size());
  for (QChar ch : text) {
    const char16_t u = ch.unicode();
    if (u == u'\n' || u == u'\r' || u == 0x2029) out += QChar(0x2028);
    else if (u == 0xFDD0 || u == 0xFDD1 || u == 0xFDEF) continue;
    else out += ch;
  }
  return out;
}

// Writes one part (body, header or footer) of a document.
class PartWriter {
 public:
  // `pictures` collects the names of the pictures that the text holds: those
  // of text that was deleted stay in the part's format list, but are not
  // stored on.
  PartWriter(Writer& w, const QTextDocument* doc, QSet<QString>* pictures)
      : w_(w), doc_(doc), text_(doc->toRawText()), pictures_(pictures) {
    const QList<QTextFormat> formats = doc->allFormats();
    picture_.resize(size_t(formats.size()));
    for (qsizetype i = 0; i < formats.size(); ++i)
      picture_[size_t(i)] = formats.at(i).isImageFormat();
    written_.resize(2 * picture_.size());
  }

  void write() {
    w_.u32(kPartMagic);
    writeProps(w_, doc_->rootFrame()->frameFormat());
    writeChildren(doc_->rootFrame());
  }

 private:
  // Where the properties of a format were first written (by its number in the
  // part, on a paragraph or on text): a long record has tens of thousands of
  // fragments and only a few formats, and each fragment repeats its format's.
  struct Written {
    qsizetype from = -1;
    qsizetype size = 0;
  };

  template <typename Format>
  void writeFormat(int index, const Format& format, bool onText) {
    const size_t key = size_t(index) * 2 + (onText ? 1 : 0);
    if (index < 0 || key >= written_.size()) {  // not in the list the part had at the start
      writeProps(w_, format(), onText);
      return;
    }
    Written& written = written_[key];
    if (written.from >= 0) {
      w_.repeat(written.from, written.size);
      return;
    }
    written.from = w_.size();
    writeProps(w_, format(), onText);
    written.size = w_.size() - written.from;
  }

  void writeBlock(const QTextBlock& block, int position) {
    w_.u8(TagBlock);
    writeFormat(
        block.blockFormatIndex(), [&] { return block.blockFormat(); }, false);
    writeFormat(
        block.charFormatIndex(), [&] { return block.charFormat(); }, true);
    const qsizetype at = w_.placeholder();
    quint32 n = 0;
    // The fragments follow one another from the block's start: their text is
    // read in place from the part's raw text, not copied out one by one. An
    // empty paragraph (its separator alone) has none to look up.
    if (block.length() > 1) {
      for (auto f = block.begin(); !f.atEnd(); ++f) {
        const QTextFragment frag = f.fragment();
        if (!frag.isValid()) continue;
        const int length = frag.length();
        w_.str(QStringView(text_).mid(position, length));
        position += length;
        const int index = frag.charFormatIndex();
        if (index >= 0 && size_t(index) < picture_.size() && picture_[size_t(index)])
          pictures_->insert(frag.charFormat().toImageFormat().name());
        writeFormat(
            index, [&] { return frag.charFormat(); }, true);
        ++n;
      }
    }
    w_.patch(at, n);
  }

  void writeTable(QTextTable* t) {
    w_.u8(TagTable);
    writeProps(w_, t->format());
    w_.i32(t->rows());
    w_.i32(t->columns());
    const qsizetype at = w_.placeholder();
    quint32 n = 0;
    for (int r = 0; r < t->rows(); ++r) {
      for (int c = 0; c < t->columns(); ++c) {
        const QTextTableCell cell = t->cellAt(r, c);
        if (!cell.isValid() || cell.row() != r || cell.column() != c) continue;
        w_.i32(r);
        w_.i32(c);
        w_.i32(cell.rowSpan());
        w_.i32(cell.columnSpan());
        writeProps(w_, cell.format());
        writeChildren(cell.firstPosition(), cell.lastPosition() + 1, t->childFrames());
        ++n;
      }
    }
    w_.patch(at, n);
  }

  // The paragraphs, tables and text boxes of a frame or a table cell, in the
  // order QTextFrame::iterator gives them: the content runs from `from` to
  // `to` (just past its last paragraph), and `children` are the frames right
  // below the frame (of a cell: below its table), in the order of their
  // positions (Qt keeps them so: its own frameAt searches them by halves).
  // Each paragraph's position is counted on from the one before
  // instead of being looked up: in a long record the lookups cost more than
  // the writing.
  void writeChildren(int from, int to, const QList<QTextFrame*>& children) {
    const qsizetype at = w_.placeholder();
    quint32 n = 0;
    auto child =
        std::lower_bound(children.cbegin(), children.cend(), from,
                         [](const QTextFrame* f, int p) { return f->firstPosition() < p; });
    int childStart = child != children.cend() ? (*child)->firstPosition() : -1;
    int position = from;
    QTextBlock block = doc_->findBlock(from);
    while (position < to && block.isValid()) {
      if (position == childStart) {
        QTextFrame* const f = *child;
        if (auto* t = qobject_cast<QTextTable*>(f)) {
          writeTable(t);
        } else {
          w_.u8(TagFrame);
          writeProps(w_, f->frameFormat());
          writeChildren(f);
        }
        position = f->lastPosition() + 1;
        block = doc_->findBlock(position);
        ++child;
        childStart = child != children.cend() ? (*child)->firstPosition() : -1;
      } else {
        writeBlock(block, position);
        position += block.length();
        block = block.next();
      }
      ++n;
    }
    w_.patch(at, n);
  }
  void writeChildren(const QTextFrame* f) {
    writeChildren(f->firstPosition(), f->lastPosition() + 1, f->childFrames());
  }

  Writer& w_;
  const QTextDocument* doc_;
  const QString text_;  // the part's raw text; a fragment's text is a piece of it
  QSet<QString>* pictures_;
  std::vector<bool> picture_;  // by format number: a picture's format
  std::vector<Written> written_;
};

// Fills the container whose first (empty) block holds `cur`. After a table or a
// text box the cursor stands in the empty block that Qt keeps after every frame.
// In a table cell the first block's character format is the cell's own format:
// `inCell` keeps the cell format instead of overwriting it.
void readChildren(Reader& r, FormatMemo& memo, QTextCursor& cur, int depth, bool inCell = false);

void readBlock(Reader& r, FormatMemo& memo, QTextCursor& cur, bool fresh, bool keepCharFormat) {
  QTextBlockFormat bf;
  readFormat(r, &memo.blocks, &bf);
  QTextCharFormat cf;
  readFormat(r, &memo.chars, &cf);
  if (!r.ok()) return;
  if (fresh) {
    cur.setBlockFormat(bf);
    if (!keepCharFormat) cur.setBlockCharFormat(cf);
  } else {
    cur.insertBlock(bf, cf);
  }
  const quint32 n = r.count(8);
  for (quint32 i = 0; i < n && r.ok(); ++i) {
    const QString text = sanitizeFragment(r.str());
    QTextCharFormat ff;
    readFormat(r, &memo.chars, &ff);
    if (!r.ok()) return;
    if (ff.isImageFormat() && !embeddedPictureName(ff.toImageFormat().name())) continue;
    if (!text.isEmpty()) cur.insertText(text, ff);
  }
}

bool tableSizeOk(int rows, int cols) {
  return rows >= 1 && cols >= 1 && rows <= kMaxTableRows && cols <= kMaxTableColumns &&
         rows * cols <= kMaxTableCells;
}

// The first limit of the reader that the frames below `frame` (whose content is
// `depth` deep) break, or empty.
QString limitBrokenBelow(const QTextFrame* frame, int depth) {
  for (const QTextFrame* child : frame->childFrames()) {
    if (depth + 1 > kMaxDepth) return QStringLiteral("表格或文本框嵌套超过 %1 层").arg(kMaxDepth);
    if (auto* t = qobject_cast<const QTextTable*>(child);
        t && !tableSizeOk(t->rows(), t->columns()))
      return QStringLiteral("表格超过 %1 行、%2 列或 %3 个单元格")
          .arg(kMaxTableRows)
          .arg(kMaxTableColumns)
          .arg(kMaxTableCells);
    const QString below = limitBrokenBelow(child, depth + 1);
    if (!below.isEmpty()) return below;
  }
  return {};
}

void readTable(Reader& r, FormatMemo& memo, QTextCursor& cur, int depth) {
  QTextTableFormat tf;
  readProps(r, &tf);
  const int rows = r.i32();
  const int cols = r.i32();
  if (!r.ok()) return;
  if (!tableSizeOk(rows, cols)) {
    r.fail(QStringLiteral("文档中的表格大小无效"));
    return;
  }
  const quint32 n = r.count(24);
  if (!r.ok()) return;
  if (n > quint32(rows * cols)) {
    r.fail(QStringLiteral("文档中的表格单元格数无效"));
    return;
  }
  tf.clearProperty(QTextFormat::TableColumns);
  tf.setObjectType(QTextFormat::TableObject);
  if (tf.headerRowCount() < 0 || tf.headerRowCount() >= rows) tf.setHeaderRowCount(0);
  QTextTable* t = cur.insertTable(rows, cols, tf);
  QList<bool> covered(rows * cols, false);
  for (quint32 i = 0; i < n && r.ok(); ++i) {
    const int row = r.i32(), col = r.i32(), rs = r.i32(), cs = r.i32();
    QTextCharFormat cellFormat;
    readProps(r, &cellFormat);
    if (!r.ok()) return;
    if (row < 0 || col < 0 || row >= rows || col >= cols || rs < 1 || cs < 1 || rs > rows - row ||
        cs > cols - col) {
      r.fail(QStringLiteral("文档中的单元格位置无效"));
      return;
    }
    for (int y = row; y < row + rs; ++y) {
      for (int x = col; x < col + cs; ++x) {
        if (covered[y * cols + x]) {
          r.fail(QStringLiteral("文档中的合并单元格重叠"));
          return;
        }
        covered[y * cols + x] = true;
      }
    }
    if (rs > 1 || cs > 1) t->mergeCells(row, col, rs, cs);
    QTextTableCell cell = t->cellAt(row, col);
    cellFormat.setProperty(QTextFormat::TableCellRowSpan, rs);
    cellFormat.setProperty(QTextFormat::TableCellColumnSpan, cs);
    cell.setFormat(cellFormat);
    QTextCursor inner = cell.firstCursorPosition();
    readChildren(r, memo, inner, depth + 1, true);
  }
  cur.setPosition(t->lastPosition() + 1);
}

void readFrame(Reader& r, FormatMemo& memo, QTextCursor& cur, int depth) {
  QTextFrameFormat ff;
  readProps(r, &ff);
  if (!r.ok()) return;
  QTextFrame* f = cur.insertFrame(ff);
  QTextCursor inner = f->firstCursorPosition();
  readChildren(r, memo, inner, depth + 1);
  cur.setPosition(f->lastPosition() + 1);
}

void readChildren(Reader& r, FormatMemo& memo, QTextCursor& cur, int depth, bool inCell) {
  if (depth > kMaxDepth) {
    r.fail(QStringLiteral("文档嵌套过深"));
    return;
  }
  const quint32 n = r.count(1);
  bool fresh = true;
  for (quint32 i = 0; i < n && r.ok(); ++i) {
    const quint8 tag = r.u8();
    switch (tag) {
      case TagBlock:
        readBlock(r, memo, cur, fresh, fresh && inCell && i == 0);
        fresh = false;
        break;
      case TagTable:
        readTable(r, memo, cur, depth);
        fresh = true;
        break;
      case TagFrame:
        readFrame(r, memo, cur, depth);
        fresh = true;
        break;
      default:
        r.fail(QStringLiteral("文档数据含未知的元素"));
        return;
    }
  }
}

void readPart(Reader& r, QTextDocument* doc) {
  if (r.u32() != kPartMagic) {
    r.fail(QStringLiteral("文档数据已损坏"));
    return;
  }
  QTextFrameFormat root;
  readProps(r, &root);
  if (!r.ok()) return;
  QTextCursor cur(doc);
  cur.beginEditBlock();
  doc->rootFrame()->setFrameFormat(root);
  FormatMemo memo;
  readChildren(r, memo, cur, 0);
  cur.endEditBlock();
}

// What the bytes of a part will take at least: the text as UTF-8 at worst and
// a little for each paragraph, so that the buffer is not grown step by step.
qsizetype roughSize(const QTextDocument* doc) {
  return qsizetype(doc->characterCount()) * 3 + qsizetype(doc->blockCount()) * 48;
}

// The bytes of a document: `head`, the pictures of `images` that `parts` hold,
// the parts and the trailer. Which pictures the parts hold is known only once
// they are written, so the parts go in first, after room for every picture of
// the store, and the head and the pictures then go right before them.
QByteArray encode(const QByteArray& head, const QHash<QString, QByteArray>& images,
                  std::initializer_list<const QTextDocument*> parts) {
  const auto pictureSize = [&](const QString& name) {
    return 8 + name.toUtf8().size() + images.value(name).size();
  };
  qsizetype room = 4;
  for (auto it = images.cbegin(); it != images.cend(); ++it) room += pictureSize(it.key());
  qsizetype expected = head.size() + room + 4;
  for (const QTextDocument* part : parts) expected += roughSize(part);
  Writer w(expected);
  const qsizetype textAt = head.size() + room;
  w.seek(textAt);
  QSet<QString> used;
  for (const QTextDocument* part : parts) PartWriter(w, part, &used).write();
  w.u32(kTrailer);
  const qsizetype end = w.size();

  QStringList names;
  for (const QString& n : std::as_const(used)) {
    if (images.contains(n)) names << n;
  }
  names.sort();
  qsizetype pictures = 4;
  for (const QString& n : std::as_const(names)) pictures += pictureSize(n);
  const qsizetype start = textAt - pictures - head.size();
  w.seek(start);
  w.raw(head.constData(), head.size());
  w.u32(quint32(names.size()));
  for (const QString& n : std::as_const(names)) {
    w.bytes(n.toUtf8());
    w.bytes(images.value(n));
  }
  Q_ASSERT(w.size() == textAt);
  w.seek(end);
  QByteArray out = w.take();
  if (start > 0) out.remove(0, start);  // pictures of the store that the text no longer holds
  return out;
}

bool readImages(Reader& r, QHash<QString, QByteArray>* images) {
  const quint32 n = r.count(8);
  for (quint32 i = 0; i < n && r.ok(); ++i) {
    const QString name = r.str();
    const QByteArray data = r.bytes();
    if (r.ok()) images->insert(name, data);
  }
  return r.ok();
}

void resetPart(QTextDocument* doc) {
  doc->setUndoRedoEnabled(false);
  doc->clear();
  doc->rootFrame()->setFrameFormat(QTextFrameFormat());
}

void finishPart(QTextDocument* doc) {
  doc->setUndoRedoEnabled(true);  // a load starts with an empty undo history
  doc->setModified(false);
}

}  // namespace

Document::Document(QObject* parent) : QObject(parent) { makeParts(); }

Document::~Document() = default;

QString Document::defaultSheetName() { return QStringLiteral("文档1"); }

void Document::makeParts() {
  body_ = new DocumentPart(&images_, this);
  header_ = new DocumentPart(&images_, this);
  footer_ = new DocumentPart(&images_, this);
  for (QTextDocument* d : {static_cast<QTextDocument*>(body_), static_cast<QTextDocument*>(header_),
                           static_cast<QTextDocument*>(footer_)}) {
    d->setUndoRedoEnabled(true);
  }
  sheetName = defaultSheetName();
}

QString Document::addImage(const QByteArray& bytes) {
  const QString name = QStringLiteral("wbimg:%1")
                           .arg(QString::fromLatin1(
                               QCryptographicHash::hash(bytes, QCryptographicHash::Sha1).toHex()));
  addImageAs(name, bytes);
  return name;
}

void Document::addImageAs(const QString& name, const QByteArray& bytes) {
  images_.insert(name, bytes);
}

void Document::clear() {
  images_.clear();
  for (QTextDocument* d : {static_cast<QTextDocument*>(body_), static_cast<QTextDocument*>(header_),
                           static_cast<QTextDocument*>(footer_)}) {
    resetPart(d);
    finishPart(d);
  }
  page = PageSetup();
  sheetName = defaultSheetName();
  readOnly = false;
  trackRevisions = false;
}

QByteArray Document::toBytes() const {
  Writer head;
  head.raw(kMagic, kMagicLength);
  head.u16(kVersion);
  head.str(sheetName);
  head.u8((readOnly ? 1 : 0) | (trackRevisions ? 2 : 0));
  head.i32(page.paperWidth);
  head.i32(page.paperHeight);
  head.i32(page.marginLeft);
  head.i32(page.marginTop);
  head.i32(page.marginRight);
  head.i32(page.marginBottom);
  head.u8(page.landscape ? 1 : 0);
  return encode(head.take(), images_, {body_, header_, footer_});
}

bool Document::fromBytes(const QByteArray& bytes, QString* error) {
  Reader r(bytes);
  auto fail = [&](const QString& why) {
    clear();
    if (error) *error = why;
    return false;
  };
  if (bytes.size() < kMagicLength + 2 ||
      std::memcmp(bytes.constData(), kMagic, kMagicLength) != 0) {
    return fail(QStringLiteral("不是本程序的文档数据"));
  }
  for (int i = 0; i < kMagicLength; ++i) r.u8();
  const quint16 version = r.u16();
  if (version != kVersion) return fail(QStringLiteral("文档数据的版本 %1 无法读取").arg(version));
  QString label = r.str();
  const quint8 flags = r.u8();
  PageSetup p;
  p.paperWidth = r.i32();
  p.paperHeight = r.i32();
  p.marginLeft = r.i32();
  p.marginTop = r.i32();
  p.marginRight = r.i32();
  p.marginBottom = r.i32();
  p.landscape = r.u8() != 0;
  if (r.ok()) {
    const auto bad = [](int v, int lo, int hi) { return v < lo || v > hi; };
    if (bad(p.paperWidth, 100, 100000) || bad(p.paperHeight, 100, 100000) ||
        bad(p.marginLeft, 0, 50000) || bad(p.marginTop, 0, 50000) || bad(p.marginRight, 0, 50000) ||
        bad(p.marginBottom, 0, 50000)) {
      r.fail(QStringLiteral("文档的页面设置无效"));
    }
  }
  QHash<QString, QByteArray> images;
  readImages(r, &images);
  if (!r.ok()) return fail(r.error());
  // The text goes into fresh parts that no view lays out yet: building a large
  // document inside a shown editor would lay it out block by block.
  std::unique_ptr<DocumentPart> parts[3];
  for (auto& part : parts) {
    part = std::make_unique<DocumentPart>(&images_);
    resetPart(part.get());
    if (r.ok()) readPart(r, part.get());
  }
  if (r.ok() && r.u32() != kTrailer) r.fail(QStringLiteral("文档数据已损坏"));
  if (r.ok() && r.remaining() != 0) r.fail(QStringLiteral("文档数据的结尾有多余内容"));
  if (!r.ok()) return fail(r.error());
  for (auto& part : parts) finishPart(part.get());
  images_ = images;
  page = p;
  sheetName = label;
  readOnly = flags & 1;
  trackRevisions = flags & 2;
  const std::unique_ptr<QTextDocument> old[3] = {std::unique_ptr<QTextDocument>(body_),
                                                 std::unique_ptr<QTextDocument>(header_),
                                                 std::unique_ptr<QTextDocument>(footer_)};
  body_ = parts[0].release();
  header_ = parts[1].release();
  footer_ = parts[2].release();
  for (QTextDocument* d : {static_cast<QTextDocument*>(body_), static_cast<QTextDocument*>(header_),
                           static_cast<QTextDocument*>(footer_)}) {
    d->setParent(this);
  }
  Q_EMIT partsReplaced();  // views move to the new parts before the old ones go
  if (error) error->clear();
  return true;
}

QByteArray Document::encodePart(const QTextDocument* part,
                                const QHash<QString, QByteArray>& images) {
  Writer head;
  head.raw(kMagic, kMagicLength);
  head.u16(kVersion);
  return encode(head.take(), images, {part});
}

bool Document::decodePart(const QByteArray& bytes, QTextDocument* into,
                          QHash<QString, QByteArray>* images, QString* error) {
  Reader r(bytes);
  if (bytes.size() < kMagicLength + 2 ||
      std::memcmp(bytes.constData(), kMagic, kMagicLength) != 0) {
    if (error) *error = QStringLiteral("不是本程序的文档数据");
    return false;
  }
  for (int i = 0; i < kMagicLength; ++i) r.u8();
  if (r.u16() != kVersion) r.fail(QStringLiteral("文档数据的版本无法读取"));
  QHash<QString, QByteArray> found;
  readImages(r, &found);
  into->setUndoRedoEnabled(false);
  into->clear();
  readPart(r, into);
  if (r.ok() && r.u32() != kTrailer) r.fail(QStringLiteral("文档数据已损坏"));
  if (!r.ok()) {
    into->clear();
    if (error) *error = r.error();
    return false;
  }
  if (images) images->insert(found);
  return true;
}

QString Document::storageLimitError(const QTextDocument* part, int depth) {
  return limitBrokenBelow(part->rootFrame(), depth);
}

int Document::frameDepthAt(const QTextDocument* part, int position) {
  int depth = 0;
  for (QTextFrame* f = part->frameAt(position); f && f != part->rootFrame(); f = f->parentFrame())
    ++depth;
  return depth;
}

bool Document::tableSizeStorable(int rows, int columns) { return tableSizeOk(rows, columns); }

QTextFrame* innermostFrame(QTextDocument* doc, int position) {
  QTextFrame* f = doc->frameAt(position);
  return f == doc->rootFrame() ? nullptr : f;
}

QList<QTextFrame*> allFrames(QTextFrame* frame) {
  QList<QTextFrame*> out;
  for (QTextFrame* child : frame->childFrames()) {
    out << child;
    out << allFrames(child);
  }
  return out;
}

QString plainTextCrLf(const QTextDocument* doc) {
  QStringList paragraphs;
  for (QTextBlock b = doc->begin(); b.isValid(); b = b.next()) {
    QString text;
    for (auto it = b.begin(); !it.atEnd(); ++it) {
      const QTextFragment f = it.fragment();
      if (!f.isValid()) continue;
      if (f.charFormat().intProperty(docprop::RevisionKind) == RevisionDelete) continue;
      text += f.text();
    }
    text.remove(QChar::ObjectReplacementCharacter);
    text.replace(QChar(0x2028), QStringLiteral("\r\n"));
    paragraphs << text;
  }
  return paragraphs.join(QStringLiteral("\r\n"));
}

}  // namespace wb
