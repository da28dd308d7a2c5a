#include "platform/text/text.h"

#include "platform/text/pinyin_ranges.h"

#include <QHash>
#include <QMutex>
#include <QRegularExpression>

#include <cerrno>
#include <iconv.h>
#include <iterator>
#include <memory>

#include <unicode/normalizer2.h>
#include <unicode/translit.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>
#include <unicode/uspoof.h>

namespace wb {

namespace {

constexpr char16_t kFullWidthBlank = 0x3000;

bool isBlank(QChar c) { return c == u' ' || c == QChar(kFullWidthBlank); }

// Characters of the text as code points, so that a surrogate pair is one character.
int charBytes(char32_t cp) { return cp < 0x80 ? 1 : 2; }

QByteArray iconvConvert(const char* to, const char* from, const QByteArray& in, bool* ok) {
  *ok = false;
  iconv_t cd = iconv_open(to, from);
  if (cd == reinterpret_cast<iconv_t>(-1)) return {};
  QByteArray out;
  out.resize(in.size() * 4 + 16);
  char* inPtr = const_cast<char*>(in.constData());
  size_t inLeft = static_cast<size_t>(in.size());
  char* outPtr = out.data();
  size_t outLeft = static_cast<size_t>(out.size());
  const size_t r = iconv(cd, &inPtr, &inLeft, &outPtr, &outLeft);
  iconv_close(cd);
  if (r == static_cast<size_t>(-1) || inLeft != 0) return {};
  out.resize(out.size() - static_cast<int>(outLeft));
  *ok = true;
  return out;
}

}  // namespace

int gbkLength(const QString& text) {
  // Counted in place (a list measures thousands of texts): a surrogate pair is
  // one character, a lone half counts as the replacement character it reads as.
  int n = 0;
  for (qsizetype i = 0; i < text.size(); ++i) {
    const QChar c = text.at(i);
    if (c.isHighSurrogate() && i + 1 < text.size() && text.at(i + 1).isLowSurrogate()) ++i;
    n += charBytes(c.unicode());
  }
  return n;
}

QString gbkLeft(const QString& text, int bytes) {
  if (bytes <= 0) return {};
  QString out;
  int used = 0;
  for (char32_t cp : text.toUcs4()) {
    const int w = charBytes(cp);
    if (used + w > bytes) break;
    used += w;
    out += QString::fromUcs4(&cp, 1);
  }
  return out;
}

QString gbkRight(const QString& text, int bytes) {
  const QList<uint> cps = text.toUcs4();
  int used = 0;
  qsizetype i = cps.size();
  while (i > 0) {
    const int w = charBytes(cps.at(i - 1));
    if (used + w > bytes) break;
    used += w;
    --i;
  }
  QString out;
  for (qsizetype k = i; k < cps.size(); ++k) {
    const char32_t cp = cps.at(k);
    out += QString::fromUcs4(&cp, 1);
  }
  return out;
}

QString leftWhole(const QString& text, qsizetype units) {
  if (units <= 0) return QString(QLatin1String(""));
  if (units >= text.size()) return text;
  // A cut between the two halves of a pair takes the whole pair out.
  if (text.at(units - 1).isHighSurrogate() && text.at(units).isLowSurrogate()) --units;
  return text.left(units);
}

QString withoutBrokenPairs(const QString& text) {
  QString out;
  out.reserve(text.size());
  for (qsizetype i = 0; i < text.size(); ++i) {
    const QChar c = text.at(i);
    if (c.isHighSurrogate() && i + 1 < text.size() && text.at(i + 1).isLowSurrogate()) {
      out += c;
      out += text.at(++i);
    } else if (!c.isSurrogate()) {
      out += c;
    }
  }
  return out;
}

QString gbkPadRight(const QString& text, int bytes) {
  const int len = gbkLength(text);
  return len >= bytes ? text : text + QString(bytes - len, u' ');
}

QString trimBlanks(const QString& text) {
  qsizetype b = 0, e = text.size();
  while (b < e && isBlank(text.at(b))) ++b;
  while (e > b && isBlank(text.at(e - 1))) --e;
  return text.mid(b, e - b);
}

namespace {
// Characters that show nothing, or nothing but room, at a name's ends.
bool isInvisibleEnd(QChar c) {
  switch (c.category()) {
    case QChar::Other_Control:
    case QChar::Other_Format:
    case QChar::Separator_Space:
    case QChar::Separator_Line:
    case QChar::Separator_Paragraph:
      return true;
    default:
      return false;
  }
}
}  // namespace

QString trimName(const QString& text) {
  qsizetype b = 0, e = text.size();
  while (b < e && isInvisibleEnd(text.at(b))) ++b;
  while (e > b && isInvisibleEnd(text.at(e - 1))) --e;
  return text.mid(b, e - b);
}

namespace {
// Characters that take no ink though they are letters or marks to Unicode: a
// name holding one looks like another name. The default-ignorable ones
// (variation selectors, the grapheme joiner, the Hangul fillers) and the
// Braille blank, which shows as a blank.
bool showsNothing(char32_t cp) {
  return cp == 0x2800 ||
         u_hasBinaryProperty(static_cast<UChar32>(cp), UCHAR_DEFAULT_IGNORABLE_CODE_POINT);
}
}  // namespace

qsizetype forbiddenInName(const QString& text) {
  for (qsizetype i = 0; i < text.size(); ++i) {
    const QChar c = text.at(i);
    if (c.isHighSurrogate() && i + 1 < text.size() && text.at(i + 1).isLowSurrogate()) {
      if (showsNothing(QChar::surrogateToUcs4(c, text.at(i + 1)))) return i;
      ++i;
      continue;
    }
    if (c.isSurrogate()) return i;
    if (showsNothing(c.unicode())) return i;
    switch (c.category()) {
      case QChar::Other_Control:
      case QChar::Other_Format:
      case QChar::Separator_Line:
      case QChar::Separator_Paragraph:
        return i;
      case QChar::Separator_Space:
        if (c != QLatin1Char(' ') && c != QChar(0x3000)) return i;
        break;
      default:
        break;
    }
  }
  return -1;
}

namespace {

icu::UnicodeString toIcu(const QString& text) {
  return icu::UnicodeString(reinterpret_cast<const UChar*>(text.utf16()),
                            static_cast<int32_t>(text.size()));
}

QString fromIcu(const icu::UnicodeString& text) {
  return QString(reinterpret_cast<const QChar*>(text.getBuffer()),
                 static_cast<qsizetype>(text.length()));
}

}  // namespace

// The text as it is, should ICU fail.
QString compatibilityForm(const QString& text) {
  UErrorCode status = U_ZERO_ERROR;
  const icu::Normalizer2* nfkc = icu::Normalizer2::getNFKCInstance(status);
  if (U_FAILURE(status) || !nfkc) return text;
  const icu::UnicodeString in = toIcu(text);
  if (nfkc->isNormalized(in, status) && U_SUCCESS(status)) return text;
  status = U_ZERO_ERROR;
  const icu::UnicodeString out = nfkc->normalize(in, status);
  return U_FAILURE(status) ? text : fromIcu(out);
}

namespace {

// How a name is drawn, as far as a reader can tell two names apart: ICU's
// confusable skeleton of its case-folded form. One checker serves every
// thread: its checks are safe to run side by side once it is made.
QString skeletonOf(const QString& name) {
  static USpoofChecker* const checker = [] {
    UErrorCode status = U_ZERO_ERROR;
    USpoofChecker* c = uspoof_open(&status);
    return U_SUCCESS(status) ? c : nullptr;
  }();
  if (!checker) return name;
  icu::UnicodeString folded = toIcu(name);
  folded.foldCase();
  icu::UnicodeString skeleton;
  UErrorCode status = U_ZERO_ERROR;
  uspoof_getSkeletonUnicodeString(checker, 0, folded, skeleton, &status);
  return U_FAILURE(status) ? fromIcu(folded) : fromIcu(skeleton);
}

}  // namespace

QString nameForComparison(const QString& text) {
  // The compatibility form of a blank of another width is a plain blank,
  // which may now stand at an end.
  return trimName(compatibilityForm(trimName(text)));
}

bool sameName(const QString& a, const QString& b) {
  const QString x = nameForComparison(a), y = nameForComparison(b);
  return x.compare(y, Qt::CaseInsensitive) == 0 || skeletonOf(x) == skeletonOf(y);
}

LineFault checkTypedLine(const QString& typed, bool required, int mostBytes, QString* clean) {
  const QString line = trimName(typed);
  if (forbiddenInName(line) >= 0) return LineFault::Forbidden;
  if (required && line.isEmpty()) return LineFault::Empty;
  if (mostBytes > 0 && gbkLength(line) > mostBytes) return LineFault::TooLong;
  if (clean) *clean = line;
  return LineFault::None;
}

namespace {
// The characters that open or close a run of another direction.
bool turnsDirection(QChar::Direction d) {
  switch (d) {
    case QChar::DirLRE:
    case QChar::DirLRO:
    case QChar::DirRLE:
    case QChar::DirRLO:
    case QChar::DirPDF:
    case QChar::DirLRI:
    case QChar::DirRLI:
    case QChar::DirFSI:
    case QChar::DirPDI:
      return true;
    default:
      return false;
  }
}
}  // namespace

QString shownInLine(const QString& text) {
  bool rightToLeft = false, controls = false;
  for (qsizetype i = 0; i < text.size(); ++i) {
    char32_t cp = text.at(i).unicode();
    if (text.at(i).isHighSurrogate() && i + 1 < text.size() && text.at(i + 1).isLowSurrogate()) {
      cp = QChar::surrogateToUcs4(text.at(i), text.at(i + 1));
      ++i;
    }
    const QChar::Direction d = QChar::direction(cp);
    rightToLeft = rightToLeft || d == QChar::DirR || d == QChar::DirAL || d == QChar::DirAN;
    controls = controls || turnsDirection(d);
  }
  if (!rightToLeft && !controls) return text;
  QString shown = text;
  if (controls) shown.removeIf([](QChar c) { return turnsDirection(c.direction()); });
  // Set apart in a first-strong isolate (U+2068 to U+2069).
  if (rightToLeft) shown = QChar(0x2068) + shown + QChar(0x2069);
  return shown;
}

QByteArray toGb18030(const QString& text) {
  bool ok = false;
  QByteArray r = iconvConvert("GB18030", "UTF-8", text.toUtf8(), &ok);
  return r;
}

bool fromGbk(const QByteArray& bytes, QString* out) {
  bool ok = false;
  const QByteArray utf8 = iconvConvert("UTF-8", "GBK", bytes, &ok);
  if (!ok) return false;
  *out = QString::fromUtf8(utf8);
  return true;
}

QDateTime emptyDate() { return QDateTime(QDate(100, 1, 1), QTime(0, 0, 0)); }

bool isEmptyDate(const QDateTime& value) { return !value.isValid() || value == emptyDate(); }

QString platformDayText(const QDate& day) {
  // Written digit by digit: the lists write thousands of days.
  QString s;
  s.reserve(12);
  const auto put = [&s](int value, char16_t unit) {
    char16_t digits[12];
    int n = 0;
    unsigned v = value < 0 ? 0u - unsigned(value) : unsigned(value);
    do {
      digits[n++] = char16_t(u'0' + v % 10);
      v /= 10;
    } while (v != 0);
    if (value < 0) s += u'-';
    while (n > 0) s += QChar(digits[--n]);
    s += QChar(unit);
  };
  put(day.year(), u'年');
  put(day.month(), u'月');
  put(day.day(), u'日');
  return s;
}

QString platformDateText(const QDateTime& value) {
  const QTime t = value.time();
  QString s = platformDayText(value.date());
  if (t.second() != 0)
    s += QStringLiteral("%1时%2分%3秒").arg(t.hour()).arg(t.minute()).arg(t.second());
  else if (t.minute() != 0) s += QStringLiteral("%1时%2分").arg(t.hour()).arg(t.minute());
  else if (t.hour() != 0) s += QStringLiteral("%1时").arg(t.hour());
  return s;
}

namespace {

// A forward reader over a date text.
class DateReader {
 public:
  explicit DateReader(QStringView text) : s_(text) {}

  bool atEnd() const { return i_ >= s_.size(); }
  // 1 to `most` ASCII digits.
  bool number(int most, int* value) {
    int n = 0, v = 0;
    while (i_ < s_.size() && n < most && s_[i_] >= u'0' && s_[i_] <= u'9') {
      v = v * 10 + (s_[i_].unicode() - u'0');
      ++i_;
      ++n;
    }
    *value = v;
    return n > 0;
  }
  bool take(char16_t c) {
    if (i_ >= s_.size() || s_[i_] != c) return false;
    ++i_;
    return true;
  }
  bool take(QStringView word) {
    if (!s_.sliced(i_).startsWith(word, Qt::CaseInsensitive)) return false;
    i_ += word.size();
    return true;
  }
  bool blanks() {
    const qsizetype from = i_;
    while (i_ < s_.size() && isBlank(s_[i_])) ++i_;
    return i_ > from;
  }
  // 上午 / 下午 or AM / PM: -1 none, 0 before noon, 12 after.
  int halfDay() {
    if (take(u"上午") || take(u"AM")) return 0;
    if (take(u"下午") || take(u"PM")) return 12;
    return -1;
  }
  void skipDigits() {
    while (i_ < s_.size() && s_[i_] >= u'0' && s_[i_] <= u'9') ++i_;
  }

 private:
  QStringView s_;
  qsizetype i_ = 0;
};

}  // namespace

QDateTime ToDateTime(const QString& text) {
  QDate d;
  QTime t;
  return readDateTime(text, &d, &t) ? QDateTime(d, t) : emptyDate();
}

bool readDateTime(const QString& text, QDate* date, QTime* time) {
  QStringView s = QStringView(text);
  auto trim = [](QStringView v) {
    while (!v.isEmpty() && isBlank(v.front())) v = v.sliced(1);
    while (!v.isEmpty() && isBlank(v.back())) v.chop(1);
    return v;
  };
  s = trim(s);
  // A date literal as older statements and files write it: #…#.
  if (s.size() >= 2 && s.front() == u'#' && s.back() == u'#') s = trim(s.sliced(1, s.size() - 2));
  DateReader r(s);
  int year = 0, month = 0, day = 0;
  if (!r.number(4, &year)) return false;
  // 2013-5-6, 2013/5/6, 2013.5.6 (one separator throughout) or 2013年5月6日.
  bool chinese = false;
  char16_t separator = 0;
  for (char16_t c : {u'-', u'/', u'.'}) {
    if (r.take(c)) {
      separator = c;
      break;
    }
  }
  if (!separator) {
    if (!r.take(u'年')) return false;
    chinese = true;
  }
  if (!r.number(2, &month) || !(chinese ? r.take(u'月') : r.take(separator)) ||
      !r.number(2, &day) || (chinese && !r.take(u'日')))
    return false;
  int hour = 0, minute = 0, second = 0;
  // The time, if any: after blanks (or a T), or straight after 日; 8:07,
  // 08:07:09(.000) or 8时7分9秒, with 上午/下午 or AM/PM before or after it.
  const bool apart = r.blanks() || (!chinese && r.take(u'T'));
  if (!r.atEnd()) {
    if (!apart && !chinese) return false;
    int half = r.halfDay();
    r.blanks();
    if (!r.number(2, &hour)) return false;
    if (r.take(u':')) {
      if (!r.number(2, &minute)) return false;
      if (r.take(u':')) {
        if (!r.number(2, &second)) return false;
        if (r.take(u'.')) r.skipDigits();  // parts of a second are not kept
      }
    } else if (r.take(u'时')) {
      if (r.number(2, &minute)) {
        if (!r.take(u'分')) return false;
        if (r.number(2, &second) && !r.take(u'秒')) return false;
      }
    } else {
      return false;
    }
    r.blanks();
    if (half < 0) half = r.halfDay();
    if (!r.atEnd()) return false;
    if (half >= 0) {
      if (hour < 1 || hour > 12) return false;
      hour = hour % 12 + half;
    }
  }
  const QDate d(year, month, day);
  const QTime t(hour, minute, second);
  if (!d.isValid() || !t.isValid() || d.year() < 100) return false;
  // The empty date read from its text is empty all the same.
  if (d == QDate(100, 1, 1) && t == QTime(0, 0)) return false;
  *date = d;
  *time = t;
  return true;
}

QString isoDateTime(const QDateTime& value) {
  if (isEmptyDate(value)) return QString();
  return value.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
}

QString isoDateTimeFromText(const QString& text) { return isoDateTime(ToDateTime(text)); }

namespace {

// The ASCII form of a character of a number as a Chinese input method types
// it: ０-９, ．or 。, －, ＋ (and the minus sign); any other character unchanged.
char16_t asciiNumberForm(char16_t u) {
  if (u >= 0xFF10 && u <= 0xFF19) return char16_t(u - 0xFF10 + u'0');
  if (u == 0xFF0E || u == 0x3002) return u'.';
  if (u == 0xFF0D || u == 0x2212) return u'-';
  if (u == 0xFF0B) return u'+';
  return u;
}

}  // namespace

qsizetype readNumber(QStringView text, double* value, bool withExponent) {
  const qsizetype size = text.size();
  auto at = [&](qsizetype i) { return i < size ? asciiNumberForm(text[i].unicode()) : u'\0'; };
  auto isDigit = [](char16_t c) { return c >= u'0' && c <= u'9'; };
  // The number in ASCII, for the locale-free conversion.
  QByteArray ascii;
  qsizetype i = 0;
  auto takeDigits = [&](qsizetype from, QByteArray* into) {
    qsizetype j = from;
    while (isDigit(at(j))) *into += char(at(j++));
    return j - from;
  };
  if (at(0) == u'+' || at(0) == u'-') ascii += char(at(i++));
  qsizetype digits = takeDigits(i, &ascii);
  i += digits;
  if (at(i) == u'.') {
    QByteArray fraction(1, '.');
    const qsizetype after = takeDigits(i + 1, &fraction);
    // A point belongs to the number only beside a digit: "5." and ".5", never "." alone.
    if (digits + after > 0) {
      ascii += fraction;
      i += 1 + after;
      digits += after;
    }
  }
  if (digits == 0) return 0;
  if (withExponent && (at(i) == u'e' || at(i) == u'E')) {
    QByteArray exponent(1, 'e');
    qsizetype j = i + 1;
    if (at(j) == u'+' || at(j) == u'-') exponent += char(at(j++));
    const qsizetype n = takeDigits(j, &exponent);
    if (n > 0) {
      ascii += exponent;
      i = j + n;
    }
  }
  bool ok = false;
  const double v = ascii.toDouble(&ok);
  if (!ok) return 0;
  if (value) *value = v;
  return i;
}

double toNumber(const QString& text) {
  qsizetype start = 0;
  while (start < text.size() && (isBlank(text.at(start)) || text.at(start) == u'\t')) ++start;
  double v = 0;
  return readNumber(QStringView(text).sliced(start), &v) > 0 ? v : 0;
}

int toInt(const QString& text) {
  const double v = toNumber(text);
  if (v >= 2147483647.0) return 2147483647;
  if (v <= -2147483648.0) return -2147483647 - 1;
  return static_cast<int>(v);
}

QString asciiNumberForms(const QString& text) {
  QString out = text;
  for (QChar& c : out) c = QChar(asciiNumberForm(c.unicode()));
  return out;
}

QString asciiForms(const QString& text) {
  QString out = text;
  for (QChar& c : out) {
    const char16_t u = c.unicode();
    if (u >= 0xFF01 && u <= 0xFF5E) c = QChar(u - 0xFF01 + 0x21);
    else if (u == kFullWidthBlank) c = QLatin1Char(' ');
  }
  return out;
}

bool readPlainNumber(const QString& text, double* value) {
  // Thousands grouped as an accounting program or a bill writes them; a comma
  // anywhere else (a decimal comma, "12,34") is no number.
  static const QRegularExpression grouped(QStringLiteral(R"(^[+-]?\d{1,3}(?:,\d{3})+(?:\.\d*)?$)"));
  QString s = trimBlanks(asciiNumberForms(text));
  s.replace(QChar(0xFF0C), QLatin1Char(','));
  if (s.contains(QLatin1Char(','))) {
    if (!grouped.match(s).hasMatch()) return false;
    s.remove(QLatin1Char(','));
  }
  double v = 0;
  if (s.isEmpty() || readNumber(s, &v, false) != s.size()) return false;
  if (value) *value = v;
  return true;
}

bool readWholeNumber(const QString& text, qint64 most, qint64* value) {
  double v = 0;
  if (!readPlainNumber(text, &v) || v < 0 || v > double(most) || v != static_cast<qint64>(v))
    return false;
  if (value) *value = static_cast<qint64>(v);
  return true;
}

double dayDifference(const QDateTime& from, const QDateTime& to) {
  return static_cast<double>(from.msecsTo(to)) / 86400000.0;
}

namespace {
// The initial the build looked up for `cp` ('-' for none), or 0 outside its ranges.
char tabledInitial(char32_t cp) {
  for (std::size_t i = 0; i < std::size(pinyin::kRanges); ++i)
    if (cp >= pinyin::kRanges[i].first && cp <= pinyin::kRanges[i].last)
      return pinyin::kTables[i][cp - pinyin::kRanges[i].first];
  return 0;
}
}  // namespace

QString MakePinyinInitials(const QString& text) {
  static QMutex mutex;
  static std::unique_ptr<icu::Transliterator> translit;
  static bool triedTranslit = false;
  static QHash<char32_t, QChar> cache;
  // A name without initials gives an empty text, never a null one (which
  // would be stored as NULL and escape every search by initials).
  QString out(QLatin1String(""));
  for (char32_t cp : compatibilityForm(text).toUcs4()) {
    if (cp < 0x80) {
      const QChar c(static_cast<char16_t>(cp));
      if (c.isLetter()) out += c.toUpper();
      continue;
    }
    if (const char initial = tabledInitial(cp)) {
      if (initial != '-' && QChar::script(cp) == QChar::Script_Han) out += QLatin1Char(initial);
      continue;
    }
    QMutexLocker lock(&mutex);
    auto it = cache.constFind(cp);
    if (it == cache.constEnd()) {
      QChar initial;
      const bool han = QChar::script(cp) == QChar::Script_Han;
      if (han) {
        if (!triedTranslit) {
          triedTranslit = true;
          UErrorCode status = U_ZERO_ERROR;
          translit.reset(icu::Transliterator::createInstance(pinyin::kTransliteration,
                                                             UTRANS_FORWARD, status));
          if (U_FAILURE(status)) translit.reset();
        }
        if (translit) {
          icu::UnicodeString u(static_cast<UChar32>(cp));
          translit->transliterate(u);
          for (int i = 0; i < u.length(); ++i) {
            const UChar c = u.charAt(i);
            if (c < 0x80 && QChar(c).isLetter()) {
              initial = QChar(c).toUpper();
              break;
            }
          }
        }
      }
      it = cache.insert(cp, initial);
    }
    if (!it->isNull()) out += *it;
  }
  return out;
}

}  // namespace wb
