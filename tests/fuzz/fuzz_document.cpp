// libFuzzer target for the readers of document content (see README.md here). The
// first byte picks the reader; the rest is its input:
//   0  a stored document (a record's blob, a .wbd file, a template);
//   1  a piece in our own clipboard format;
//   2  a piece of HTML from outside (pasted, or what the .doc converter gives).
// Whatever a reader accepts must survive being written and read back: a record
// saved from it must open again with the same content.
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QTextDocumentFragment>

#include <cstdint>

#include "platform/document/document_import.h"
#include "tests/document/fixtures.h"

namespace {

void writeSeed(const QString& dir, const QString& name, char mode, const QByteArray& bytes) {
  QFile f(dir + u'/' + name);
  if (f.open(QIODevice::WriteOnly)) f.write(QByteArray(1, mode) + bytes);
}

// A start for each reader that already holds every kind of element it knows.
void writeSeeds(const QString& dir) {
  QDir().mkpath(dir);
  wb::Document rich;
  wbtest::buildRichDocument(rich);
  writeSeed(dir, QStringLiteral("document"), 0, rich.toBytes());
  wb::Document empty;
  writeSeed(dir, QStringLiteral("empty"), 0, empty.toBytes());
  writeSeed(dir, QStringLiteral("piece"), 1, wb::Document::encodePart(rich.body(), rich.images()));
  writeSeed(dir, QStringLiteral("html"), 2,
            "<p style='font-size:14pt'>a<b>b</b><br>c<sup>2</sup></p>"
            "<table border=1><tr><td colspan=2>x</td><td rowspan=2>y</td></tr>"
            "<tr><td><table><tr><td>in</td></tr></table></td><td>z</td></tr></table>"
            "<ul><li>one<li>two</ul><img src='data:image/png;base64,iVBORw0KGgo='>"
            "<a href='http://x/'>link</a><hr><pre>\tpre</pre>");
}

[[noreturn]] void lost(const char* what) {
  qWarning("fuzz_document: %s", what);
  __builtin_trap();
}

// What `bytes` as a whole document holds must be written and read back unchanged.
void documentRoundTrip(const QByteArray& bytes) {
  wb::Document d;
  if (!d.fromBytes(bytes)) return;
  const QByteArray once = d.toBytes();
  wb::Document again;
  QString error;
  if (!again.fromBytes(once, &error))
    lost(qPrintable(QStringLiteral("rewritten document refused: ") + error));
  if (again.toBytes() != once) lost("rewritten document changed");
}

// A piece that made it into the editor is saved with the record: it must read back.
void pieceRoundTrip(QTextDocument* part, const QHash<QString, QByteArray>& images) {
  const QByteArray once = wb::Document::encodePart(part, images);
  QHash<QString, QByteArray> back;
  wb::DocumentPart again(&back);
  QString error;
  if (!wb::Document::decodePart(once, &again, &back, &error))
    lost(qPrintable(QStringLiteral("rewritten piece refused: ") + error));
  if (wb::Document::encodePart(&again, back) != once) lost("rewritten piece changed");
  // And so must a document that holds it.
  wb::Document d;
  QTextCursor(d.body()).insertFragment(QTextDocumentFragment(part));
  for (auto it = images.cbegin(); it != images.cend(); ++it) d.addImageAs(it.key(), it.value());
  documentRoundTrip(d.toBytes());
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  // Lives until the process ends: libFuzzer leaves through exit(), after main's frame.
  new QApplication(*argc, *argv);
  const QString seeds = qEnvironmentVariable("WB_FUZZ_SEEDS");
  if (!seeds.isEmpty()) writeSeeds(seeds);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  const QByteArray bytes(reinterpret_cast<const char*>(data) + 1, qsizetype(size - 1));
  switch (data[0] % 3) {
    case 0:
      documentRoundTrip(bytes);
      break;
    case 1: {
      QHash<QString, QByteArray> images;
      wb::DocumentPart part(&images);
      if (wb::Document::decodePart(bytes, &part, &images, nullptr)) pieceRoundTrip(&part, images);
      break;
    }
    case 2: {
      QHash<QString, QByteArray> images;
      wb::DocumentPart part(&images);
      part.setHtml(QString::fromUtf8(bytes));
      wb::embedCarriedPictures(&part, &images);
      wb::sanitizePart(&part, images);
      // The editor refuses a piece that breaks the reader's limits.
      if (wb::Document::storageLimitError(&part).isEmpty()) pieceRoundTrip(&part, images);
      break;
    }
  }
  return 0;
}
