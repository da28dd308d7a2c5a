#include "platform/db/collation.h"

#include <QSqlDriver>
#include <QVariant>

#include <sqlite3.h>
#include <unicode/ucol.h>

#include <algorithm>
#include <cstring>

namespace wb {

namespace {

// ICU's Chinese rules order Han characters by pinyin. A collator is not shared
// between connections, so connections on other threads never share one.
UCollator* openPinyinCollator() {
  UErrorCode status = U_ZERO_ERROR;
  UCollator* c = ucol_open("zh", &status);
  if (U_FAILURE(status)) {
    if (c) ucol_close(c);
    return nullptr;
  }
  return c;
}

int compareUtf8(void* arg, int aLength, const void* a, int bLength, const void* b) {
  // The same text is equal without asking ICU: sorts by a column of few values
  // (a state, a department) compare mostly equal texts.
  if (aLength == bLength && std::memcmp(a, b, static_cast<size_t>(aLength)) == 0) return 0;
  auto* collator = static_cast<UCollator*>(arg);
  if (collator) {
    UErrorCode status = U_ZERO_ERROR;
    const UCollationResult r = ucol_strcollUTF8(collator, static_cast<const char*>(a), aLength,
                                                static_cast<const char*>(b), bLength, &status);
    if (U_SUCCESS(status) && r != UCOL_EQUAL) return r == UCOL_LESS ? -1 : 1;
  }
  // Texts that ICU ranks alike but that differ (an ignorable mark, another form of
  // an accent) keep a fixed order, so rows of one name are never split by rows of
  // its look-alike. Without ICU's data the order is that of the code points alone.
  const int n = std::memcmp(a, b, static_cast<size_t>(std::min(aLength, bLength)));
  return n != 0 ? n : aLength - bLength;
}

void closeCollator(void* arg) {
  if (arg) ucol_close(static_cast<UCollator*>(arg));
}

}  // namespace

bool registerCollations(QSqlDatabase& db) {
  if (!db.isOpen() || !db.driver()) return false;
  const QVariant handle = db.driver()->handle();
  if (qstrcmp(handle.typeName(), "sqlite3*") != 0) return false;
  sqlite3* connection = *static_cast<sqlite3* const*>(handle.constData());
  if (!connection) return false;
  UCollator* collator = openPinyinCollator();
  const int rc = sqlite3_create_collation_v2(connection, kPinyinCollation, SQLITE_UTF8, collator,
                                             compareUtf8, closeCollator);
  if (rc != SQLITE_OK) {
    closeCollator(collator);
    return false;
  }
  return true;
}

}  // namespace wb
