#pragma once
// Reading document files (.wbd, .txt, .doc) and cleaning pieces that come from outside.

#include <QByteArray>
#include <QHash>
#include <QString>

#include <memory>

#include "platform/document/document_model.h"

namespace wb {

struct ImportedFile {
  ImportedFile() : part(std::make_unique<DocumentPart>(&images)) {}
  ImportedFile(const ImportedFile&) = delete;
  ImportedFile& operator=(const ImportedFile&) = delete;

  bool isDocument = false;  // a .wbd: documentBytes holds the whole document
  QByteArray documentBytes;
  QHash<QString, QByteArray> images;   // pictures of `part`, by resource name
  std::unique_ptr<DocumentPart> part;  // the body read from a .txt or .doc
};

// Reads `path` by its ending (case ignored): .wbd as our own format, .txt as UTF-8
// or GBK, .doc through the converter. False with a message for the user otherwise.
bool importDocumentFile(const QString& path, ImportedFile* out, QString* error);

// Decodes text file bytes: UTF-8 (with or without BOM), UTF-16 with BOM, else GBK/GB18030.
QString decodeTextFile(const QByteArray& bytes);

// The converter for .doc files (wv's wvHtml); tests may point it elsewhere.
QString docConverterProgram();
void setDocConverterProgram(const QString& program);  // empty: look up wvHtml again
// How long a conversion may run, in milliseconds.
void setDocConversionTimeout(int milliseconds);

// Leaves in a piece from outside only what the codec keeps: no links, no pictures
// that are not embedded in `images` under our content names, no revision marks of
// the place it came from, and values brought into the codec's ranges.
void sanitizePart(QTextDocument* part, const QHash<QString, QByteArray>& images);

// Embeds the pictures that a piece from outside carries in itself: those written
// into it as data: addresses, and `beside` (picture bytes that came with the piece,
// as a clipboard gives them) in the place of its one picture that only has an
// address. Nothing is read from a file or the network; what does not decode as a
// picture is left for sanitizePart to drop.
void embedCarriedPictures(QTextDocument* part, QHash<QString, QByteArray>* images,
                          const QByteArray& beside = QByteArray());

// Bytes that decode as a picture of sane size, or empty.
QByteArray pictureBytes(const QByteArray& bytes);

}  // namespace wb
