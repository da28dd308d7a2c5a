#pragma once
// The document model of the word-processing unit and its byte codec.

#include <QByteArray>
#include <QFont>
#include <QHash>
#include <QObject>
#include <QString>
#include <QTextDocument>
#include <QTextFormat>

#include <memory>

class QTextFrame;
class QTextTable;
class QTextTableCell;

namespace wb {

// Our own format properties. Their numbers are part of the stored bytes: never renumber.
namespace docprop {
enum : int {
  FieldName = QTextFormat::UserProperty + 1,  // QString: name of a cell, table or text box
  Locked = QTextFormat::UserProperty + 2,     // bool on a cell format: no editing inside
  Protected = QTextFormat::UserProperty + 3,  // bool on a table/text-box frame: no editing inside
  RevisionKind = QTextFormat::UserProperty + 4,    // int on a char format (RevisionInsert/Delete)
  RevisionAuthor = QTextFormat::UserProperty + 5,  // QString
  RevisionTime = QTextFormat::UserProperty + 6,    // QString, ISO date-time
  Distributed = QTextFormat::UserProperty + 7,     // bool on a block format: distributed alignment
  ObjectKind = QTextFormat::UserProperty + 8,  // int on a frame format (ObjectTable/ObjectTextBox)
  FieldKind = QTextFormat::UserProperty + 9,   // int on a char format (FieldPageNumber)
};
}  // namespace docprop

enum RevisionKindValue { RevisionNone = 0, RevisionInsert = 1, RevisionDelete = 2 };
enum ObjectKindValue { ObjectNone = 0, ObjectTable = 1, ObjectTextBox = 2 };
enum FieldKindValue { FieldNone = 0, FieldPageNumber = 1 };

// Page setup in tenths of a millimetre. The margins are always given in the order
// left, top, right, bottom (`SetPageMargins`, the dialog, the codec).
struct PageSetup {
  int paperWidth = 2100;
  int paperHeight = 2970;
  int marginLeft = 200;
  int marginTop = 250;
  int marginRight = 200;
  int marginBottom = 250;
  bool landscape = false;

  bool operator==(const PageSetup&) const = default;
  // The width that the text takes, in tenths of a millimetre (never below 100).
  int textWidth() const;
};

// A QTextDocument that serves pictures only from its owner's embedded store: a
// document (or a paste) must never make us read a local file or the network.
// Text without a face or size of its own shows in the documents' body font, and
// paragraphs with distributed alignment spread every line, the last included.
class DocumentPart : public QTextDocument {
  Q_OBJECT
 public:
  explicit DocumentPart(const QHash<QString, QByteArray>* images, QObject* parent = nullptr);

  // 宋体 at 10.5 points: the face and size of a document's body text.
  static QFont bodyFont();

 protected:
  QVariant loadResource(int type, const QUrl& name) override;

 private:
  void spreadDistributedLines(int from, int length);

  const QHash<QString, QByteArray>* images_;
};

class Document : public QObject {
  Q_OBJECT
 public:
  explicit Document(QObject* parent = nullptr);
  ~Document() override;

  QTextDocument* body() const { return body_; }
  QTextDocument* header() const { return header_; }
  QTextDocument* footer() const { return footer_; }

  PageSetup page;
  QString sheetName;
  bool readOnly = false;
  bool trackRevisions = false;

  // Embedded pictures by resource name; the parts show them through this store only.
  const QHash<QString, QByteArray>& images() const { return images_; }
  // Stores `bytes` (which must decode as a picture) and returns its resource name.
  QString addImage(const QByteArray& bytes);
  void addImageAs(const QString& name, const QByteArray& bytes);

  // Empties everything: blank body, no header or footer, default page, default label.
  void clear();

  // The codec. `toBytes` writes the current version; `fromBytes` accepts it or
  // fails with a message, leaving the document empty.
  QByteArray toBytes() const;
  bool fromBytes(const QByteArray& bytes, QString* error = nullptr);

  // The codec for a loose piece of text (copy and paste): only a body.
  static QByteArray encodePart(const QTextDocument* part, const QHash<QString, QByteArray>& images);
  static bool decodePart(const QByteArray& bytes, QTextDocument* into,
                         QHash<QString, QByteArray>* images, QString* error);

  // Why `part` could not be stored and read back where its content stands `depth`
  // tables or text boxes deep (nested too deep, a table too large), or empty when
  // it can: the reader refuses such data, so nothing may put it into a document.
  static QString storageLimitError(const QTextDocument* part, int depth = 0);
  // How many tables and text boxes enclose `position` of `part`.
  static int frameDepthAt(const QTextDocument* part, int position);
  // Whether a table of `rows` × `columns` can be stored.
  static bool tableSizeStorable(int rows, int columns);
  // How deep tables and text boxes may nest.
  static constexpr int kMaxNesting = 8;

  static QString defaultSheetName();

 Q_SIGNALS:
  // fromBytes put new QTextDocuments in place of body(), header() and footer().
  void partsReplaced();

 private:
  void makeParts();

  QHash<QString, QByteArray> images_;
  DocumentPart* body_ = nullptr;
  DocumentPart* header_ = nullptr;
  DocumentPart* footer_ = nullptr;
  int imageSerial_ = 0;
};

// Helpers that the editor and tests share.
// The innermost frame (table or text box) that holds `position`, or null for the root.
QTextFrame* innermostFrame(QTextDocument* doc, int position);
// Every frame below `frame`, depth first.
QList<QTextFrame*> allFrames(QTextFrame* frame);
// The text of a part with paragraphs joined by CR LF; text marked deleted left out.
QString plainTextCrLf(const QTextDocument* doc);

}  // namespace wb
