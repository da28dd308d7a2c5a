#include "platform/db/collation.h"

#include <QSqlDriver>
#include <QVariant>

#include <sqlite3.h>
#include <unicode/ucol.h>

#include <algorithm>
#include <cstring>

#include "platform/db/native_handle.h"

namespace wb {

namespace {

// ICU's Chinese rules order Han characters by pinyin; digits inside a name
// are read as numbers, so that 2病区 comes before 10病区. Opening a collator
// costs more than many a query, so each thread makes one and keeps it for its
// life, and every connection that thread opens uses it. A collator is never
// shared between threads: the comparison looks up the collator of the thread
// that runs the statement, whichever thread opened the connection.
struct PinyinCollator {
  UCollator* collator = nullptr;
  PinyinCollator() {
    UErrorCode status = U_ZERO_ERROR;
    collator = ucol_open("zh", &status);
    if (U_SUCCESS(status)) ucol_setAttribute(collator, UCOL_NUMERIC_COLLATION, UCOL_ON, &status);
    if (U_FAILURE(status) && collator) {
      ucol_close(collator);
      collator = nullptr;
    }
  }
  ~PinyinCollator() {
    if (collator) ucol_close(collator);
  }
  PinyinCollator(const PinyinCollator&) = delete;
  PinyinCollator& operator=(const PinyinCollator&) = delete;
};

UCollator* threadCollator() {
  thread_local const PinyinCollator pinyin;
  return pinyin.collator;
}

int compareUtf8(void*, int aLength, const void* a, int bLength, const void* b) {
  // The same text is equal without asking ICU: sorts by a column of few values
  // (a state, a department) compare mostly equal texts.
  if (aLength == bLength && std::memcmp(a, b, static_cast<size_t>(aLength)) == 0) return 0;
  if (UCollator* collator = threadCollator()) {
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

}  // namespace

QString likeEscaped(const QString& text) {
  QString out;
  out.reserve(text.size());
  for (QChar c : text) {
    if (c == u'%' || c == u'_' || c == u'\\') out += u'\\';
    out += c;
  }
  return out;
}

bool registerCollations(QSqlDatabase& db) { return registerCollations(nativeHandle(db)); }

bool registerCollations(sqlite3* connection) {
  if (!connection) return false;
  // Made here, not at the first comparison, so that a sort never pays for it.
  threadCollator();
  return sqlite3_create_collation_v2(connection, kPinyinCollation, SQLITE_UTF8, nullptr,
                                     compareUtf8, nullptr) == SQLITE_OK;
}

}  // namespace wb
