/*
 * Checks the text helpers used across the program: byte lengths and cuts in GBK, cuts that keep
 * UTF-16 surrogate pairs whole, trimming and comparing names, GB18030 and GBK conversion, reading
 * and writing dates, reading numbers, day differences and pinyin initials. Most checks are QtTest
 * data-driven pairs, where a slot ending in _data fills a table and the slot of the same name runs
 * once per row, fetching its columns with QFETCH. The last check sweeps Han code points and
 * compares each initial with what an ICU transliterator gives at run time. No widget is needed, so
 * the suite runs under QTEST_GUILESS_MAIN.
 */
#include <QTest>

#include <climits>
#include <memory>

#include <unicode/translit.h>

#include "platform/text/text.h"

using namespace wb;

class TstText : public QObject {
  Q_OBJECT
 private Q_SLOTS:
  // Each row gives the text's length in GBK bytes, its left part cut at cutAt bytes, and the text
  // padded with blanks to 6 bytes; in "A王B" the character takes two bytes, so the length is
  // 1+2+1=4, a cut at 2 would end halfway through it and keeps only "A", and padding adds two
  // blanks to reach 6.
  void gbkBytes_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("length");
    QTest::addColumn<int>("cutAt");
    QTest::addColumn<QString>("cut");
    QTest::addColumn<QString>("padded6");
    QTest::newRow("ascii") << "12" << 2 << 1 << "1"
                           << "12    ";
    QTest::newRow("chinese") << "王小明" << 6 << 3 << "王"
                             << "王小明";
    QTest::newRow("mixed cut before half") << "A王B" << 4 << 2 << "A"
                                           << "A王B  ";
    // The emoji has no GBK form yet counts as two bytes: the length is 2+1=3, and a cut at 2 keeps
    // the emoji whole.
    QTest::newRow("not in GBK counts two") << QString::fromUtf8("😀a") << 3 << 2
                                           << QString::fromUtf8("😀") << QString::fromUtf8("😀a   ");
    // An empty text has length 0, any cut of it is empty, and padding gives six blanks.
    QTest::newRow("empty") << "" << 0 << 4 << ""
                           << "      ";
  }
  void gbkBytes() {
    QFETCH(QString, text);
    QFETCH(int, length);
    QFETCH(int, cutAt);
    QFETCH(QString, cut);
    QFETCH(QString, padded6);
    QCOMPARE(gbkLength(text), length);
    QCOMPARE(gbkLeft(text, cutAt), cut);
    QCOMPARE(gbkPadRight(text, 6), padded6);
  }

  // No cut by code units splits a character pair; a half left by another's
  // cut is dropped, whole pairs and everything else kept.
  void wholeCharacters_data() {
    // This emoji is one character stored as two UTF-16 code units, a high and a low surrogate.
    const QString smile = QString::fromUtf8("😀");
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("units");
    QTest::addColumn<QString>("left");
    QTest::addColumn<QString>("repaired");
    // leftWhole counts code units, so 2 units end just before the pair, and a text without broken
    // pairs comes back unchanged.
    QTest::newRow("cut before the pair") << "ab" + smile << 2 << "ab"
                                         << "ab" + smile;
    // Three units would end between the two halves, so leftWhole drops back to the two units
    // before the pair.
    QTest::newRow("cut inside the pair") << "ab" + smile << 3 << "ab"
                                         << "ab" + smile;
    QTest::newRow("cut after the pair")
        << "ab" + smile + "c" << 4 << "ab" + smile << "ab" + smile + "c";
    // Asking for more units than the text has returns all of it.
    QTest::newRow("beyond the end") << "王" + smile << 9 << "王" + smile << "王" + smile;
    QTest::newRow("nothing") << smile << 0 << "" << smile;
    // A lone high half at the end survives a plain left cut, but withoutBrokenPairs drops it and
    // keeps "a".
    QTest::newRow("lone high half") << "a" + smile.left(1) << 9 << "a" + smile.left(1) << "a";
    // A low half with no high half before it is dropped from the middle, leaving "ab"; a cut at 1
    // unit keeps "a".
    QTest::newRow("lone low half inside") << "a" + smile.right(1) + "b" << 1 << "a"
                                          << "ab";
  }
  void wholeCharacters() {
    QFETCH(QString, text);
    QFETCH(int, units);
    QFETCH(QString, left);
    QFETCH(QString, repaired);
    // The same row checks two helpers: the cut by units and the repair of a text already cut.
    QCOMPARE(leftWhole(text, units), left);
    QCOMPARE(withoutBrokenPairs(text), repaired);
  }

  // Look-alike names are one name once trimmed; a character that shows
  // nothing or moves the text around is never part of a name.
  void namesTrimAndRefuseInvisibleCharacters_data() {
    // Columns: the name as typed, what trimName leaves, and the index of the first character
    // forbiddenInName refuses, or -1 when none is.
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("trimmed");
    QTest::addColumn<int>("forbiddenAt");
    QTest::newRow("plain") << QString("王医生") << QString("王医生") << -1;
    QTest::newRow("inner blanks") << QString("Mary Ann\u3000李") << QString("Mary Ann\u3000李")
                                  << -1;
    // The tab is trimmed from the end, yet the refusal is reported at index 3 of the typed text,
    // before trimming.
    QTest::newRow("tab end") << QString("王医生\t") << QString("王医生") << 3;
    QTest::newRow("no-break end") << QString("\u00A0王医生\u00A0") << QString("王医生") << 0;
    QTest::newRow("zero-width end") << QString("王医生\u200B") << QString("王医生") << 3;
    QTest::newRow("bom start") << QChar(0xFEFF) + QString("王医生") << QString("王医生") << 0;
    // A line break inside is not trimmed away but is still refused, at index 1.
    QTest::newRow("line break inside") << QString("王\n医生") << QString("王\n医生") << 1;
    QTest::newRow("escape inside") << QString("王\x1b医生") << QString("王\x1b医生") << 1;
    QTest::newRow("nul inside") << QString("王") + QChar(0) + "医生"
                                << QString("王") + QChar(0) + "医生" << 1;
    QTest::newRow("rtl override") << QString("王\u202E生医") << QString("王\u202E生医") << 1;
    // A lone high half is refused, while the same half followed by its low half (next row) is
    // allowed.
    QTest::newRow("broken pair") << QString("王") + QChar(0xD83D) << QString("王") + QChar(0xD83D)
                                 << 1;
    QTest::newRow("whole pair") << QString("王\U0001F600") << QString("王\U0001F600") << -1;
    // Letters and marks that take no ink: the name would look like another.
    for (const auto& [name, c] :
         {std::pair{"variation selector", u'\uFE0F'}, std::pair{"grapheme joiner", u'\u034F'},
          std::pair{"Hangul filler", u'\u3164'}, std::pair{"half-width Hangul filler", u'\uFFA0'},
          std::pair{"Hangul choseong filler", u'\u115F'}, std::pair{"Braille blank", u'\u2800'}}) {
      // Each invisible character sits at index 1, between the first and second characters, where
      // trimming cannot reach it.
      const QString typed = QString("李") + QChar(c) + "医生";
      QTest::addRow("%s inside", name) << typed << typed << 1;
    }
    // The selector here is itself a surrogate pair, so the refusal points at index 3, its first
    // code unit.
    QTest::newRow("variation selector of a pair")
        << QString("李医生") + QChar(0xDB40) + QChar(0xDD00)
        << QString("李医生") + QChar(0xDB40) + QChar(0xDD00) << 3;
    // A compatibility ideograph is a character of its own: it is compared as
    // the one it stands for, not refused.
    QTest::newRow("compatibility ideograph")
        << QString("\uF9E1医生") << QString("\uF9E1医生") << -1;
  }
  void namesTrimAndRefuseInvisibleCharacters() {
    QFETCH(QString, typed);
    QFETCH(QString, trimmed);
    QFETCH(int, forbiddenAt);
    // forbiddenInName is cast to int for the comparison, with -1 standing for no refused
    // character.
    QCOMPARE(wb::trimName(typed), trimmed);
    QCOMPARE(int(wb::forbiddenInName(typed)), forbiddenAt);
  }

  // Names are one name when their compatibility forms are, case aside, or
  // when they are drawn alike.
  void namesCompareInCompatibilityForm_data() {
    // Each row names two texts and whether sameName takes them as one name.
    QTest::addColumn<QString>("a");
    QTest::addColumn<QString>("b");
    QTest::addColumn<bool>("same");
    QTest::newRow("compatibility ideograph") << "\uF9E1医生"
                                             << "李医生" << true;
    QTest::newRow("full-width letters") << "Ｍａｒｙ"
                                        << "mary" << true;
    QTest::newRow("ligature") << "\uFB01sher"
                              << "fisher" << true;
    QTest::newRow("invisible end") << "李医生\u200B"
                                   << "李医生" << true;
    QTest::newRow("ideographic blank end") << "李医生\u3000"
                                           << "李医生" << true;
    // Drawn alike though no compatibility form makes them one: ICU's
    // confusable skeleton tells.
    QTest::newRow("radical beside its ideograph") << "\u2EE2医生"
                                                  << "马医生" << true;
    // The second letter is Cyrillic А in place of Latin A; the next row mixes case as well.
    QTest::newRow("Cyrillic letter") << "W\u0410NG"
                                     << "WANG" << true;
    QTest::newRow("Cyrillic letter, other case") << "w\u0430ng"
                                                 << "WANG" << true;
    // A different character that is not drawn alike keeps the names apart.
    QTest::newRow("another character") << "季医生"
                                       << "李医生" << false;
    // A blank inside is neither trimmed nor ignored, so the names differ.
    QTest::newRow("blank inside") << "李 医生"
                                  << "李医生" << false;
  }
  void namesCompareInCompatibilityForm() {
    QFETCH(QString, a);
    QFETCH(QString, b);
    QFETCH(bool, same);
    // Both orders are checked on every row, so sameName must give the same answer whichever text
    // comes first.
    QCOMPARE(sameName(a, b), same);
    QCOMPARE(sameName(b, a), same);
  }

  // trimBlanks strips ideographic blanks as well as ASCII blanks from both ends, keeps inner
  // blanks, and an all-blank text comes out empty.
  void trimmingRemovesFullWidthBlank() {
    QCOMPARE(trimBlanks(QString::fromUtf8("\u3000 √ \u3000")), QString::fromUtf8("√"));
    QCOMPARE(trimBlanks(QStringLiteral("a b")), QStringLiteral("a b"));
    QCOMPARE(trimBlanks(QStringLiteral("   ")), QString());
  }

  // ASCII letters and digits keep their single bytes in GB18030.
  void gb18030Bytes() {
    QCOMPARE(toGb18030(QStringLiteral("王")), QByteArray("\xcd\xf5"));
    QCOMPARE(toGb18030(QStringLiteral("a1")), QByteArray("a1"));
    // A character outside GBK still has GB18030 bytes (four of them).
    QCOMPARE(toGb18030(QString::fromUtf8("😀")).size(), 4);
    // fromGbk writes the decoded text into back and returns whether the bytes could be read as
    // GBK; the last call expects a refusal.
    QString back;
    QVERIFY(fromGbk(QByteArray("\xcd\xf5"
                               "a"),
                    &back));
    QCOMPARE(back, QStringLiteral("王a"));
    QVERIFY(!fromGbk(QByteArray("\xff\xff"), &back));
  }

  // Columns: the text read, the QDateTime ToDateTime should give, and platformDateText of that
  // value; every text that cannot be read gives emptyDate(), written as year 100, 1 January.
  void dateTextAndParser_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<QDateTime>("value");
    QTest::addColumn<QString>("written");  // platformDateText of value
    const QDate d(2013, 5, 6);
    // Month and day need no leading zero; at midnight the written text has no time part.
    QTest::newRow("dashed short") << "2013-5-6" << QDateTime(d, QTime(0, 0)) << "2013年5月6日";
    QTest::newRow("dashed padded") << "2013-05-06" << QDateTime(d, QTime(0, 0)) << "2013年5月6日";
    QTest::newRow("date text") << "2013年5月6日" << QDateTime(d, QTime(0, 0)) << "2013年5月6日";
    QTest::newRow("hour") << "2013年5月6日8时" << QDateTime(d, QTime(8, 0)) << "2013年5月6日8时";
    QTest::newRow("minute") << "2013年5月6日8时30分" << QDateTime(d, QTime(8, 30))
                            << "2013年5月6日8时30分";
    QTest::newRow("second") << "2013年5月6日8时30分5秒" << QDateTime(d, QTime(8, 30, 5))
                            << "2013年5月6日8时30分5秒";
    QTest::newRow("iso") << "2013-05-06 08:07:09" << QDateTime(d, QTime(8, 7, 9))
                         << "2013年5月6日8时7分9秒";
    // The writer shows hour, minute and second down to the last unit that is not zero, so 9
    // seconds past midnight writes all three.
    QTest::newRow("seconds only") << "2013-05-06 00:00:09" << QDateTime(d, QTime(0, 0, 9))
                                  << "2013年5月6日0时0分9秒";
    QTest::newRow("blanks around") << " 2013-5-6 " << QDateTime(d, QTime(0, 0)) << "2013年5月6日";
    // Forms an older file or another tool may hold.
    const QDate july(2013, 7, 25);
    QTest::newRow("dotted") << "2013.7.25 8:07" << QDateTime(july, QTime(8, 7))
                            << "2013年7月25日8时7分";
    QTest::newRow("slashed") << "2013/7/25 8:07" << QDateTime(july, QTime(8, 7))
                             << "2013年7月25日8时7分";
    QTest::newRow("slashed with seconds")
        << "2013/07/25 08:07:09" << QDateTime(july, QTime(8, 7, 9)) << "2013年7月25日8时7分9秒";
    QTest::newRow("iso with T and a fraction")
        << "2013-07-25T08:07:09.250" << QDateTime(july, QTime(8, 7, 9)) << "2013年7月25日8时7分9秒";
    // The afternoon mark before the clock adds 12 hours, turning 8:07 into 20:07.
    QTest::newRow("afternoon before")
        << "2013/7/25 下午 8:07:00" << QDateTime(july, QTime(20, 7)) << "2013年7月25日20时7分";
    // 12 PM stays 12, while 12 AM becomes hour 0 in the next row.
    QTest::newRow("PM after") << "2013-7-25 12:07 PM" << QDateTime(july, QTime(12, 7))
                              << "2013年7月25日12时7分";
    QTest::newRow("midnight AM") << "2013-7-25 12:07 am" << QDateTime(july, QTime(0, 7))
                                 << "2013年7月25日0时7分";
    QTest::newRow("date text, clock time")
        << "2013年7月25日 8:07" << QDateTime(july, QTime(8, 7)) << "2013年7月25日8时7分";
    // A date between # signs is read as the text inside them.
    QTest::newRow("literal") << "#2013-07-25 08:07:00#" << QDateTime(july, QTime(8, 7))
                             << "2013年7月25日8时7分";
    const QDateTime empty = emptyDate();
    QTest::newRow("garbage") << "abc" << empty << "100年1月1日";
    QTest::newRow("empty") << "" << empty << "100年1月1日";
    QTest::newRow("bad day") << "2013-02-30" << empty << "100年1月1日";
    QTest::newRow("bad hour") << "2013年5月6日25时" << empty << "100年1月1日";
    QTest::newRow("trailing text") << "2013-5-6x" << empty << "100年1月1日";
    QTest::newRow("mixed separators") << "2013-7/25" << empty << "100年1月1日";
    // A time must be separated from a dashed date; glued on, the day would read as 258.
    QTest::newRow("time glued to a dashed date") << "2013-7-258:07" << empty << "100年1月1日";
    // With an afternoon mark, an hour above 12 is refused rather than taken as is.
    QTest::newRow("afternoon past 12") << "2013-7-25 下午 13:07" << empty << "100年1月1日";
    QTest::newRow("time alone") << "8:07" << empty << "100年1月1日";
    QTest::newRow("five-digit year") << "20130-7-25" << empty << "100年1月1日";
    // The stored form of the empty date reads back as the empty date.
    QTest::newRow("the empty date written out") << "0100-01-01 00:00:00" << empty << "100年1月1日";
    // Shaped like the stored form, yet no day or time of a clock.
    QTest::newRow("stored form, hour 25") << "2013-07-30 25:00:00" << empty << "100年1月1日";
    QTest::newRow("stored form, 30 February") << "2013-02-30 08:00:00" << empty << "100年1月1日";
    QTest::newRow("stored form, minute 60") << "2013-07-30 08:60:00" << empty << "100年1月1日";
  }
  // Beyond matching the table, each value must survive writing and reading back, and readDateTime
  // must agree with ToDateTime.
  void dateTextAndParser() {
    QFETCH(QString, text);
    QFETCH(QDateTime, value);
    QFETCH(QString, written);
    QCOMPARE(ToDateTime(text), value);
    QCOMPARE(platformDateText(value), written);
    // At midnight the day's text alone is the whole text.
    if (value.time() == QTime(0, 0)) QCOMPARE(platformDayText(value.date()), written);
    // Whatever the writer produces, the parser reads back.
    QCOMPARE(ToDateTime(platformDateText(value)), value);
    // The reader of lists gives the same day and time, and nothing for the empty date.
    QDate date;
    QTime time;
    // readDateTime returns false for every text that gives the empty date, leaving date and time
    // unchecked.
    QCOMPARE(readDateTime(text, &date, &time), !isEmptyDate(value));
    if (!isEmptyDate(value)) QCOMPARE(QDateTime(date, time), value);
  }

  // isoDateTimeFromText turns readable date text into the stored "yyyy-MM-dd HH:mm:ss" form, and
  // gives a null text when it cannot read it.
  void isoForStorage() {
    QCOMPARE(isoDateTimeFromText(QStringLiteral("2013年5月6日8时")),
             QStringLiteral("2013-05-06 08:00:00"));
    QVERIFY(isoDateTimeFromText(QStringLiteral("nonsense")).isNull());
  }

  // toNumber reads the number at the start of the text and ignores what follows, giving 0 when
  // none is found; toInt drops the fraction toward zero, so 36.5 gives 36 and -36.5 gives -36.
  void numberConversion_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<double>("value");
    QTest::addColumn<int>("whole");
    QTest::newRow("plain") << "12" << 12.0 << 12;
    QTest::newRow("with unit") << "70岁" << 70.0 << 70;
    QTest::newRow("decimal") << "36.5℃" << 36.5 << 36;
    QTest::newRow("leading blanks") << "  -3" << -3.0 << -3;
    QTest::newRow("no number") << "岁" << 0.0 << 0;
    QTest::newRow("empty") << "" << 0.0 << 0;
    // Stored by another tool or typed: a whole number stays within int.
    QTest::newRow("past int") << "1e300" << 1e300 << INT_MAX;
    QTest::newRow("below int") << "-1e300岁" << -1e300 << INT_MIN;
    // A value past the range of double reads as 0, not infinity.
    QTest::newRow("past double") << "1e999" << 0.0 << 0;
    // As a Chinese input method types them: every reader takes full-width forms.
    QTest::newRow("full-width digits") << "１２" << 12.0 << 12;
    QTest::newRow("full-width age") << "４５岁" << 45.0 << 45;
    QTest::newRow("full-width blank, point, minus") << "　－３６．５℃" << -36.5 << -36;
    // The ideographic full stop serves as the decimal point, so the text reads 3.5.
    QTest::newRow("full-width plus, ideographic point") << "＋３。５" << 3.5 << 3;
    QTest::newRow("mixed widths") << "1２.5" << 12.5 << 12;
    QTest::newRow("point last") << "5." << 5.0 << 5;
    QTest::newRow("point first") << ".5" << 0.5 << 0;
    QTest::newRow("point alone") << ".岁" << 0.0 << 0;
    QTest::newRow("sign alone") << "－" << 0.0 << 0;
    // An e with no digits after it is not an exponent; reading stops before it and gives 2.
    QTest::newRow("exponent without digits") << "2e岁" << 2.0 << 2;
    QTest::newRow("tab before") << "\t7" << 7.0 << 7;
  }
  void numberConversion() {
    QFETCH(QString, text);
    QFETCH(double, value);
    QFETCH(int, whole);
    QCOMPARE(toNumber(text), value);
    QCOMPARE(toInt(text), whole);
  }

  // readPlainNumber takes the text only when all of it, blanks at the ends aside, is one number:
  // no unit, no exponent, no second point; read is compared only when it returns true.
  void plainNumbers_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("isNumber");
    QTest::addColumn<double>("value");
    QTest::newRow("decimal") << "37.5" << true << 37.5;
    QTest::newRow("full-width") << "３７．５" << true << 37.5;
    QTest::newRow("full-width minus, ideographic point") << "－１。５" << true << -1.5;
    QTest::newRow("blanks around") << "　 80 " << true << 80.0;
    QTest::newRow("point first") << ".5" << true << 0.5;
    QTest::newRow("letter inside") << "3x.5" << false << 0.0;
    QTest::newRow("unit after") << "37.5℃" << false << 0.0;
    QTest::newRow("two points") << "37.5.1" << false << 0.0;
    QTest::newRow("exponent") << "1e3" << false << 0.0;
    QTest::newRow("sign alone") << "-" << false << 0.0;
    QTest::newRow("empty") << "" << false << 0.0;
    // Four hundred nines are refused as too large.
    QTest::newRow("too large") << QString(400, '9') << false << 0.0;
    // Thousands grouped as a bill writes them; any other comma is no number.
    QTest::newRow("grouped") << "1,234.50" << true << 1234.5;
    QTest::newRow("grouped twice") << "-1,234,567" << true << -1234567.0;
    QTest::newRow("grouped in full width") << "１，２３４．５" << true << 1234.5;
    // A comma is accepted only as a thousands separator followed by exactly three digits; "12,5"
    // and "1,23,456" break that rule.
    QTest::newRow("decimal comma") << "12,5" << false << 0.0;
    QTest::newRow("group of two") << "1,23,456" << false << 0.0;
    QTest::newRow("comma after the point") << "1.234,5" << false << 0.0;
    QTest::newRow("comma first") << ",123" << false << 0.0;
  }
  void plainNumbers() {
    QFETCH(QString, text);
    QFETCH(bool, isNumber);
    QFETCH(double, value);
    double read = 0;
    QCOMPARE(readPlainNumber(text, &read), isNumber);
    if (isNumber) QCOMPARE(read, value);
  }

  // dayDifference gives the second time minus the first in days, fraction kept: 36 hours is 1.5
  // days, and the earlier time second gives a negative result.
  void dayDifferenceKeepsFraction() {
    const QDateTime a(QDate(2013, 5, 6), QTime(8, 0));
    QCOMPARE(dayDifference(a, a.addSecs(36 * 3600)), 1.5);
    QCOMPARE(dayDifference(a.addDays(2), a), -2.0);
  }

  // Each Han character gives the upper-case first letter of its pinyin, Latin letters are
  // upper-cased, and digits and blanks give nothing, so the letter, digit, character row gives
  // "LAH".
  void pinyinInitials_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("initials");
    QTest::newRow("common") << "王小明"
                            << "WXM";
    QTest::newRow("zhang") << "张三"
                           << "ZS";
    QTest::newRow("ouyang") << "欧阳修"
                            << "OYX";
    QTest::newRow("latin and digits") << "李a2号"
                                      << "LAH";
    QTest::newRow("rare") << "龘"
                          << "D";
    QTest::newRow("empty") << ""
                           << "";
    QTest::newRow("digits and blanks") << "12 3　"
                                       << "";
    // Taken from the compatibility form: full-width letters are letters.
    QTest::newRow("full-width letters") << "ＪＯＨＮ"
                                        << "JOHN";
    QTest::newRow("full-width letters after a character") << "李ｊｏｈｎ"
                                                          << "LJOHN";
  }
  // Besides the expected initials, the result must never be a null QString.
  void pinyinInitials() {
    QFETCH(QString, name);
    QFETCH(QString, initials);
    QCOMPARE(MakePinyinInitials(name), initials);
    // Stored as is: a null text would become NULL and escape every search.
    QVERIFY(!MakePinyinInitials(name).isNull());
  }

  // The initials the build looked up are those ICU gives now, character by
  // character, over the basic plane and beyond it.
  void pinyinInitialsAsIcuGivesThem() {
    // The ICU chain turns one Han character into ASCII pinyin; its first ASCII letter,
    // upper-cased, is the expected initial, or none when it has no letter.
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<icu::Transliterator> icu(
        icu::Transliterator::createInstance("Han-Latin; Latin-ASCII", UTRANS_FORWARD, status));
    QVERIFY(U_SUCCESS(status));
    int han = 0;
    // The sweep runs from U+2E80 to U+FAFF, jumps to U+20000, and stops after U+20100.
    for (char32_t cp = 0x2E80; cp <= 0x2FFFF; ++cp) {
      // On reaching U+FB00 the loop skips straight to U+20000.
      if (cp == 0xFB00) cp = 0x20000;
      // Only code points Qt puts in the Han script are checked; han counts them.
      if (QChar::script(cp) != QChar::Script_Han) continue;
      ++han;
      icu::UnicodeString u(static_cast<UChar32>(cp));
      icu->transliterate(u);
      QString expected(QLatin1String(""));
      // The loop stops at the first ASCII letter the transliteration holds.
      for (int i = 0; i < u.length() && expected.isEmpty(); ++i)
        if (u.charAt(i) < 0x80 && QChar(u.charAt(i)).isLetter())
          expected = QChar(u.charAt(i)).toUpper();
      const QString got = MakePinyinInitials(QString::fromUcs4(&cp, 1));
      // The failure message names the code point in hex with both initials.
      if (got != expected)
        QFAIL(qPrintable(QString("U+%1: %2, ICU %3").arg(uint(cp), 0, 16).arg(got, expected)));
      if (cp == 0x20100) break;  // a few beyond the plane: they go through ICU at run time
    }
    // More than 28000 Han characters must have been checked, so a sweep that found almost none
    // cannot pass.
    QVERIFY(han > 28000);
  }
};

// QTEST_GUILESS_MAIN runs the suite under a QCoreApplication, with no GUI.
QTEST_GUILESS_MAIN(TstText)
#include "tst_text.moc"
