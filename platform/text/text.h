#pragma once
// Text helpers that measure and format text as the stored records expect
// (widths counted in 8-bit GBK bytes), independent of the current locale.

#include <QByteArray>
#include <QDateTime>
#include <QString>

namespace wb {

// Bytes the text takes in GBK: one per ASCII character, two for every other
// character (a character GBK lacks counts as two as well).
int gbkLength(const QString& text);

// The longest start of `text` that fits in `bytes` GBK bytes. A double-byte
// character that would be split is left out whole.
QString gbkLeft(const QString& text, int bytes);

// The longest end of `text` that fits in `bytes` GBK bytes.
QString gbkRight(const QString& text, int bytes);

// The longest start of `text` of at most `units` UTF-16 code units that does
// not split a character pair (a character outside the basic plane, such as
// an emoji, takes two units). Every cut by QString length goes through here.
QString leftWhole(const QString& text, qsizetype units);

// `text` without the halves of character pairs that lost their partner (as a
// cut by code units leaves them): such a half is not text and cannot be stored.
QString withoutBrokenPairs(const QString& text);

// `text` followed by blanks up to `bytes` GBK bytes (unchanged when longer).
QString gbkPadRight(const QString& text, int bytes);

// Removes leading and trailing ASCII blanks and full-width blanks (U+3000).
QString trimBlanks(const QString& text);

// A name (of a patient, user, department, list item) without every kind of
// white space and invisible character at its ends: blanks of any width, the
// no-break space, TAB and line breaks, zero-width characters, the byte-order
// mark and other format characters. Names are compared in this form, so that
// "王医生" and "王医生\u200B" are one name.
QString trimName(const QString& text);
// The position of the first character a name may not hold (a control
// character such as TAB, a line break, ESC or NUL, a format character such as
// a zero-width space or a right-to-left override, a separator other than the
// plain and the full-width blank, half of a broken character pair, a character
// that shows nothing though it is no format character: a variation selector,
// the combining grapheme joiner, a Hangul filler, the Braille blank), or -1.
qsizetype forbiddenInName(const QString& text);
// The text in its compatibility form (NFKC): a full-width letter, a
// compatibility ideograph or a ligature is the character it stands for.
QString compatibilityForm(const QString& text);
// A name in the form two names are compared in: trimmed as trimName does and
// in its compatibility form (NFKC), so that a compatibility ideograph, a
// full-width letter or a ligature is the character it stands for.
QString nameForComparison(const QString& text);
// Whether `a` and `b` are one name: equal in the form above, case aside, or
// drawn alike (equal confusable skeletons, as ICU's spoof checker gives them,
// case aside), so that a radical such as U+2EE2 beside the ideograph 马, or a
// Cyrillic letter beside its Latin twin, makes no second name.
bool sameName(const QString& a, const QString& b);

// Why a value typed into a single-line field (a name, an address, a number)
// cannot be stored as typed.
enum class LineFault {
  None,       // it can: trimmed as trimName does
  Empty,      // nothing is left once trimmed, and the field needs a value
  Forbidden,  // it holds a character that forbiddenInName refuses
  TooLong,    // it takes more GBK bytes than the field's most
};
// The one check of every single-line field: `typed` trimmed as trimName does
// holds no character forbiddenInName refuses, is empty only where not
// `required`, and takes at most `mostBytes` GBK bytes (no limit at 0).
// `clean` gets the trimmed value, which is what is stored.
LineFault checkTypedLine(const QString& typed, bool required, int mostBytes,
                         QString* clean = nullptr);

// A stored text as it is shown inside a line of other text (a list row, a
// page header, a notice). A text an older file or another tool wrote may hold
// characters that turn the direction of what follows them (an embedding, an
// override, an isolate): they are left out, and a text that holds
// right-to-left letters or digits is set apart in an isolate of its own, so
// that nothing it holds reorders the bed or number shown after it. Plain text
// comes back as it is; what is stored is never changed.
QString shownInLine(const QString& text);

// Strict conversion to GB18030 (the same bytes as GBK for every GBK character).
QByteArray toGb18030(const QString& text);
// Strict GBK decoding; returns false (and leaves `out` untouched) on bytes that are not GBK.
bool fromGbk(const QByteArray& bytes, QString* out);

// The "empty" date of the platform: 1 January of year 100, 00:00:00.
QDateTime emptyDate();
bool isEmptyDate(const QDateTime& value);

// The platform's date text: 2013年5月6日 plus 8时, 8时30分 or 8时30分5秒,
// as far as the time is not zero. No leading zeros.
QString platformDateText(const QDateTime& value);
// The same of a day alone: 2013年5月6日.
QString platformDayText(const QDate& day);

// The one reader of dates, stored or typed: every form the program writes and
// an older file or another tool may hold. Year, month and day joined by "-",
// "/" or "." (one of them throughout) or as 2013年5月6日; then, if any, a time
// after blanks (or a "T", or straight after 日) as 8:07, 08:07:09 (parts of a
// second are dropped) or 8时7分9秒, with 上午/下午 or AM/PM before or after it;
// the whole may stand between "#" characters. Anything else gives emptyDate().
QDateTime ToDateTime(const QString& text);
// The same reading as the day and time written, without making a local date
// and time of them (which looks the time zone up: a list converts thousands):
// false where ToDateTime gives emptyDate(), the empty date itself included.
bool readDateTime(const QString& text, QDate* date, QTime* time);

// ISO text "YYYY-MM-DD HH:MM:SS" for storing in date-time columns; a null
// QString (bound as SQL NULL) for an empty or unreadable date.
QString isoDateTime(const QDateTime& value);
QString isoDateTimeFromText(const QString& text);

// The one reader of numbers in text, typed or stored: every conversion of
// text to a number goes through it. Reads the number the text starts with: a
// sign, digits with a decimal point ("5.", ".5") and, where `withExponent`
// allows, an exponent ("1e3"); digits, point and signs may be typed in full
// width (as asciiNumberForms reads them). Returns how many characters the
// number takes (0 when the text does not start with one, or when its value
// lies beyond a double) and the value in `value`.
qsizetype readNumber(QStringView text, double* value, bool withExponent = true);

// The platform's text-to-number conversion: the leading number of the text
// (after leading blanks, the full-width one included), else 0.
double toNumber(const QString& text);
int toInt(const QString& text);

// Full-width digits, decimal point and signs (as a Chinese input method
// types them: ０-９, ．or 。, －, ＋) in their ASCII forms; the rest unchanged.
QString asciiNumberForms(const QString& text);
// Full-width ASCII characters (Ａ-Ｚ, ０-９, －, ．...) and the full-width blank
// in their ASCII forms; the rest unchanged. Numbers and codes a Chinese input
// method may type in full width are kept and compared in this form.
QString asciiForms(const QString& text);
// Whether the text is one plain decimal number and nothing else (blanks
// around it allowed, full-width forms read as ASCII, the whole part grouped by
// thousands with "," or "，" allowed); its value in `value`.
bool readPlainNumber(const QString& text, double* value);
// Whether the text is a plain whole number from 0 to `most` (as readPlainNumber
// reads it, so "12.0" is 12); its value in `value`.
bool readWholeNumber(const QString& text, qint64 most, qint64* value);

// Days from `from` to `to`, with the time of day as a fraction.
double dayDifference(const QDateTime& from, const QDateTime& to);

// Upper-case pinyin initial of each Chinese character, a Latin letter as its
// upper-case self, everything else dropped, taken from the text's
// compatibility form (NFKC: "ＪＯＨＮ" has the initials of JOHN). Never a null
// QString.
QString MakePinyinInitials(const QString& text);

}  // namespace wb
