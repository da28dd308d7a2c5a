#include "schema/blanks.h"

namespace wb::schema {

// Until the document codec exists, the base documents are empty.
QByteArray blankDocument(Paper) { return QByteArray(""); }

}  // namespace wb::schema
