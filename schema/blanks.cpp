#include "schema/blanks.h"

#include "platform/document/document_model.h"

namespace wb::schema {

// An empty page of the paper format in our own document format; the paper is
// given in tenths of a millimetre, as the page setup keeps it.
QByteArray blankDocument(Paper paper) {
  Document doc;
  if (paper == Paper::B5) {
    doc.page.paperWidth = 1850;
    doc.page.paperHeight = 2670;
  } else {
    doc.page.paperWidth = 2100;
    doc.page.paperHeight = 2970;
  }
  return doc.toBytes();
}

}  // namespace wb::schema
