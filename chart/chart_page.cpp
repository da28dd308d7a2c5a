#include "chart/chart_page.h"

#include <QFontMetrics>
#include <QSet>
#include <QStringDecoder>

#include <algorithm>
#include <cmath>
#include <tuple>

#include "chart/chart_canvas.h"
#include "chart/chart_geometry.h"
#include "chart/chart_rows.h"
#include "platform/db/database.h"
#include "platform/text/text.h"

namespace chart {

namespace {

const QColor kBlack(0, 0, 0);
const QColor kRed(255, 0, 0);
const QColor kBlue(0, 0, 255);
const QColor kWhite(255, 255, 255);

// The slot digit of a 时刻 cell. A stored number that is no slot is drawn where
// it points, as before; one past any page (1e300) stays far off the page
// instead of an int it cannot be.
int slotIndex(const QString& slotText) { return qBound(-1000000, wb::toInt(slotText), 1000000); }

QString v(const ChartRow& row, const char* column) { return row.value(QString::fromUtf8(column)); }

// A measurement of `column` as a number (full-width forms read as ASCII), or
// an empty text when the cell holds something else or a value the scale
// cannot show: drawn at the scale's edge it would read as a reading it is not.
QString plottedValue(const QString& column, const QString& text) {
  double value = 0;
  return wb::readPlainNumber(text, &value) && readingRange(column).holds(value)
             ? QString::number(value, 'g', 15)
             : QString();
}

// Each piece decoded on its own: a piece that cuts a character shows what
// its bytes make, as the platform's byte cutting did.
QString decodePiece(const QByteArray& bytes) {
  QStringDecoder decoder("GB18030", QStringDecoder::Flag::Stateless);
  return decoder.decode(bytes);
}

// The width a text takes on the panel, in pixels.
int drawnWidth(const QString& text, int size, bool bold) {
  return QFontMetrics(panelFont(size, bold)).horizontalAdvance(text);
}

// A line written from `left` that would run past `right` loses characters
// from the end of `cut` (marked with …) until the whole line fits. `cut` is
// stored text, shown so that it cannot reorder what follows it.
QString fitByCutting(const QString& before, const QString& cut, const QString& after, int left,
                     int right, int size, bool bold) {
  const QString whole = before + wb::shownInLine(cut) + after;
  if (left + drawnWidth(whole, size, bold) <= right) return whole;
  const QString mark = QStringLiteral("…");
  // Every character takes at least a pixel: no more of them can fit.
  for (qsizetype n = qMin(cut.size() - 1, qsizetype(qMax(0, right - left))); n >= 0; --n) {
    const QString line = before + wb::shownInLine(wb::leftWhole(cut, n) + mark) + after;
    if (left + drawnWidth(line, size, bold) <= right) return line;
  }
  return before + mark + after;
}

}  // namespace

int pageNumber(const QString& pageText) {
  // A page number typed far beyond any stay is held where the day
  // arithmetic of a page (page × 7) still fits an int.
  // Digits typed with a Chinese input method are full-width.
  return qBound(-kMaxPageNumber, wb::toInt(wb::trimBlanks(wb::asciiNumberForms(pageText))),
                kMaxPageNumber);
}

QString verticalText(const QString& text) {
  const QByteArray bytes = wb::toGb18030(text);
  QStringList pieces;
  pieces << decodePiece(bytes.left(2));
  const int n = static_cast<int>(bytes.size() / 2.0 - 1);
  for (int j = 1; j <= n; ++j) pieces << decodePiece(bytes.mid(2 * j, 2));
  return pieces.join(QLatin1Char('\r'));
}

void ChartPage::DrawChartDot(int x, int y, const QColor& colour) {
  c_.penWidth = 5;
  c_.penColor = colour;
  c_.ellipse(x - 3, y - 3, x + 3, y + 3);
}

void ChartPage::DrawChartCross(int x, int y, const QColor& colour) {
  c_.penWidth = 2;
  c_.penColor = colour;
  c_.line(x - 3, y + 3, x + 3, y - 3);
  c_.line(x - 3, y - 3, x + 3, y + 3);
}

void ChartPage::DrawChartCircle(int x, int y, const QColor& colour) {
  c_.penWidth = 2;
  c_.penColor = colour;
  c_.ellipse(x - 5, y - 5, x + 5, y + 5);
}

void ChartPage::DrawChartLine(int x1, int y1, int x2, int y2, const QColor& colour) {
  c_.penWidth = 1;
  c_.penColor = colour;
  c_.line(x1, y1, x2, y2);
}

void ChartPage::DrawChartFrame(const ChartPageInputs& in) {
  const int W = kPageWidth, H = kPageHeight;
  c_.clear(QRect(0, 0, W, H));
  c_.fontSize = 20;
  c_.textColor = kBlack;
  c_.fontBold = true;
  const QString title = wb::shownInLine(in.hospitalName) + QStringLiteral("体温单");
  c_.text(static_cast<int>((W - wb::gbkLength(title) * 13) / 2.0), 35, title);
  c_.fontSize = 10;
  c_.fontBold = false;
  // A long name would push 科室, 床号 and 住院号 off the page: the name is
  // cut so that the line ends at the border's right edge.
  c_.text(30, 70,
          fitByCutting(
              QStringLiteral("姓名:"), in.patientName,
              QStringLiteral("              科室:") + wb::shownInLine(in.patientDepartment) +
                  QStringLiteral("               床号:") + wb::shownInLine(in.patientBed) +
                  QStringLiteral("             住院号:") + wb::shownInLine(in.patientInpatientNo),
              30, 590, c_.fontSize, c_.fontBold));
  c_.text(static_cast<int>(W / 2.0 - 10), static_cast<int>(H - 35.0),
          QStringLiteral("第 ") + in.pageText + QStringLiteral(" 页"));

  auto pen = [&](int width, const QColor& colour) {
    c_.penWidth = width;
    c_.penColor = colour;
  };
  pen(2, kBlack);
  c_.rectangle(30, 85, 590, 830);
  pen(1, kBlack);
  for (int y : {104, 123, 142, 165}) c_.line(30, y, 590, y);
  for (int i = 1; i <= 9; ++i) {
    const int y = 826 - 20 * i;
    c_.line(i == 4 || i == 5 ? 50 : 30, y, 590, y);
  }
  c_.line(50, 706, 50, 766);
  c_.line(95, 165, 95, 646);
  for (int i = 1; i <= 9; ++i) {
    pen(2, i == 6 ? kRed : kBlack);
    c_.line(128, 145 + 50 * i, 588, 145 + 50 * i);
  }
  for (int i = 1; i <= 49; ++i) {
    if (i <= 42 && i % 6 != 0) {
      const bool noon = i % 3 == 0;
      pen(noon ? 2 : 1, kBlack);
      c_.line(590 - 11 * i, noon ? 142 : 155, 590 - 11 * i, 666);
    }
    if (i != 30) {
      pen(1, kBlack);
      c_.line(128, 145 + 10 * i, 590, 145 + 10 * i);
    }
  }
  for (int i = 1; i <= 7; ++i) {
    if (i <= 6) pen(2, kRed);
    else pen(1, kBlack);
    c_.line(590 - 66 * i, 86, 590 - 66 * i, 827);
  }

  auto write = [&](int x, int y, int size, const QColor& colour, const QString& text) {
    c_.fontSize = size;
    c_.textColor = colour;
    c_.text(x, y, text);
  };
  const char* headers[] = {"日    期", "住院日数", "手术日数", "时    间"};
  for (int i = 0; i < 4; ++i) write(55, 88 + 20 * i, 10, kBlack, QString::fromUtf8(headers[i]));
  write(35, 167, 9, kRed, QStringLiteral("脉搏"));
  write(35, 179, 9, kRed, QStringLiteral("(次/分)"));
  write(98, 167, 9, kRed, QStringLiteral("体温"));
  write(98, 179, 9, kRed, QStringLiteral("℃"));
  for (int i = 1; i <= 14; ++i)
    write(592 - 33 * i, 145, 8, kBlack, i % 2 ? QStringLiteral("下午") : QStringLiteral("上午"));
  for (int i = 1; i <= 14; ++i) write(613 - 33 * i, 155, 7, kBlack, QStringLiteral("12"));
  for (int i = 1; i <= 14; ++i) {
    write(592 - 33 * i, 155, 8, kRed, QStringLiteral("4"));
    write(603 - 33 * i, 155, 8, kRed, QStringLiteral("8"));
  }
  for (int i = 1; i <= 9; ++i) write(75, 142 + 50 * i, 8, kRed, QString::number(200 - 20 * i));
  for (int i = 1; i <= 9; ++i) write(105, 142 + 50 * i, 8, kBlack, QString::number(43 - i));
  const char* lower1[] = {"呼吸(次/分)", "血压(mmHg)", "总液体量(ml)"};
  for (int i = 0; i < 3; ++i) write(35, 652 + 20 * i, 10, kBlack, QString::fromUtf8(lower1[i]));
  const char* lower2[] = {"大便(次)", "尿量(ml)", "其他"};
  for (int i = 0; i < 3; ++i) write(60, 712 + 20 * i, 10, kBlack, QString::fromUtf8(lower2[i]));
  const char* lower3[] = {"排", "出", "量"};
  for (int i = 0; i < 3; ++i) write(35, 710 + 20 * i, 10, kBlack, QString::fromUtf8(lower3[i]));
  const char* lower4[] = {"体 重(Kg)", "皮    试", "其    他"};
  for (int i = 0; i < 3; ++i) write(35, 772 + 20 * i, 10, kBlack, QString::fromUtf8(lower4[i]));
  const char* legend[] = {"口表", "腋表", "肛表", "脉搏", "心率"};
  for (int i = 0; i < 5; ++i) write(32, 548 + 20 * i, 9, kBlack, QString::fromUtf8(legend[i]));
  DrawChartDot(62, 553, kBlue);
  DrawChartCross(62, 573, kBlue);
  DrawChartCircle(62, 593, kBlue);
  DrawChartDot(62, 613, kRed);
  DrawChartCircle(62, 633, kRed);
}

void ChartPage::DrawDateRow(const ChartPageInputs& in) {
  const int page = pageNumber(in.pageText);
  const QDateTime admission = midnight(wb::ToDateTime(in.admissionDate));
  c_.textColor = kBlack;
  c_.fontSize = 10;
  for (int i = 1; i <= 7; ++i) {
    const QDateTime day = admission.addDays((page - 1) * 7 + i - 1);
    const int Y = day.date().year(), M = day.date().month(), D = day.date().day();
    const QString full = QStringLiteral("%1-%2-%3").arg(Y).arg(M).arg(D);
    QString text;
    int d = 5;
    if (wholeDays(admission, day) % 7 == 0) {
      text = full;
      d = 3;
    } else if (M == 1 && D == 1) {
      text = full;
    } else if (D == 1) {
      text = QStringLiteral("%1-%2").arg(M).arg(D);
    } else {
      // Also the other days of January: the day alone, as in every month.
      text = QString::number(D);
    }
    writeInDay(i, centredDayTextX(i, wb::gbkLength(text), d), 88, text);
  }
}

void ChartPage::writeInDay(int i, int x, int y, const QString& text) {
  // A full date is wider than its day by the byte count the places are
  // reckoned with (10 bytes of 8 px in 66 px), so the first day's date would
  // start inside the caption column. A text that would leave the room between
  // its day's lines is centred in that room instead, in a smaller size when it
  // is still too wide.
  const int left = 128 + (i - 1) * 66 + 1;
  const int room = 66 - 3;  // the day line on the left, 2 px of the next on the right
  const int size = c_.fontSize;
  int width = drawnWidth(text, size, c_.fontBold);
  if (x >= left && x + width <= left + room) {
    c_.text(x, y, text);
    return;
  }
  int fitted = size;
  while (width > room && fitted > 6) width = drawnWidth(text, --fitted, c_.fontBold);
  c_.fontSize = fitted;
  c_.text(left + qMax(0, (room - width) / 2), y, text);
  c_.fontSize = size;
}

void ChartPage::DrawHospitalDayRow(const ChartPageInputs& in) {
  const int page = pageNumber(in.pageText);
  c_.textColor = kBlack;
  c_.fontSize = 10;
  for (int i = 1; i <= 7; ++i) {
    const QString text = QString::number(page * 7 - 7 + i);
    c_.text(centredDayTextX(i, wb::gbkLength(text), 5), 108, text);
  }
}

void ChartPage::DrawDaysAfterOperation(const ChartPageInputs& in, const QList<QDate>& operations) {
  const int page = pageNumber(in.pageText);
  const QDate first = pageStartDate(wb::ToDateTime(in.admissionDate), page);
  c_.textColor = kRed;
  c_.fontSize = 10;
  st_.operationCounter = QStringLiteral("手术日期记录");
  for (int i = 1; i <= 7; ++i) {
    const QDate day = first.addDays(i - 1);
    // The latest operation on or before this day counts; a second operation
    // starts the count again.
    QDate operation;
    for (const QDate& d : operations)
      if (d <= day && (!operation.isValid() || d > operation)) operation = d;
    if (!operation.isValid()) continue;
    const qint64 n = operation.daysTo(day);
    if (n > kDaysAfterOperation) continue;
    if (n == 0) c_.text(centredDayTextX(i, 1, -5), 128, QStringLiteral("手术"));
    else c_.text(centredDayTextX(i, wb::gbkLength(QString::number(n)), 5), 128, QString::number(n));
    st_.operationCounter = QString::number(n);
  }
}

int ChartPage::slotXOf(ChartRow& row, int k) {
  // The slot's digit replaces the slot text; later painters find the digit.
  QString& slot = row[QStringLiteral("时刻")];
  slot = slotColumnText(slot);
  return slotX(k, slotIndex(slot));
}

void ChartPage::DrawChartEventText(ChartRow& row, int k) {
  const int x = slotXOf(row, k);
  c_.textColor = kRed;
  c_.fontSize = 7;
  const QString cr(QLatin1Char('\r'));
  const QString e1 = v(row, "事项1"), e2 = v(row, "事项2");
  if (!e1.isEmpty()) {
    const int y = temperatureY(41.95);
    const QString t1 = v(row, "事项时间1");
    c_.clear(QRect(x - 4, y, 9, 5 * wb::gbkLength(e1 + QStringLiteral("  ") + t1)));
    c_.text(x - 4, y - 1, verticalText(e1) + cr + cr + verticalText(t1));
  }
  if (!e2.isEmpty()) {
    const int y = temperatureY(34.95);
    c_.clear(QRect(x - 4, y, 9, 5 * wb::gbkLength(e2)));
    c_.text(x - 3, y - 1, verticalText(e2) + cr + cr + verticalText(v(row, "事项时间2")));
  }
}

void ChartPage::PlotHeartRateAtPulse(ChartRow& row, int k) {
  const int x = slotXOf(row, k);
  if (k == 1) return;
  DrawChartLine(st_.prevHeartRate.x(), st_.prevHeartRate.y(), x,
                pulseY(wb::toNumber(v(row, "脉搏"))), kRed);
}

void ChartPage::PlotHeartRate(ChartRow& row, int k) {
  const int x = slotXOf(row, k);
  const int yp = pulseY(wb::toNumber(v(row, "脉搏")));
  const int yh = pulseY(wb::toNumber(v(row, "心率")));
  if (k == 1) {
    st_.prevPulse = QPoint(x, yh);
    DrawChartDot(x, yh, kRed);
  } else if (st_.prevHeartRateX != 0) {
    DrawChartLine(st_.prevHeartRate.x(), st_.prevHeartRate.y(), x, yh, kRed);
  } else if (st_.pulseLinked == 1) {
    // Only a pulse point drawn on this page can be joined: without one there
    // is nothing to start the line from.
    DrawChartLine(st_.prevPulse.x(), st_.prevPulse.y(), x, yh, kRed);
  }
  c_.penWidth = 2;
  c_.penColor = kRed;
  c_.ellipse(x - 5, yh - 5, x + 5, yh + 5);
  c_.penColor = kWhite;
  c_.ellipse(x - 3, yh - 3, x + 3, yh + 3);
  c_.penWidth = 0;
  c_.penColor = kRed;
  c_.line(x, yp, x, yh + 4);
  st_.prevHeartRate = QPoint(x, yh);
  st_.prevHeartRateX = x;
}

void ChartPage::PlotPulse(ChartRow& row, int k) {
  const int x = slotXOf(row, k);
  const int y = pulseY(wb::toNumber(v(row, "脉搏")));
  const bool same = v(row, "心率") == v(row, "脉搏");
  if (k == 1) {
    if (same) st_.prevHeartRateX = 0;
    st_.prevPulse = QPoint(x, y);
    st_.pulseLinked = 1;
    DrawChartDot(x, y, kRed);
    return;
  }
  DrawChartDot(x, y, kRed);
  if (st_.pulseLinked == 1) DrawChartLine(st_.prevPulse.x(), st_.prevPulse.y(), x, y, kRed);
  st_.prevPulse = QPoint(x, y);
  if (same) st_.prevHeartRateX = 0;
  st_.pulseLinked = k == 7 ? 0 : 1;
}

void ChartPage::DrawLowTemperatureArrow(ChartRow& row, int k) {
  const int x = slotXOf(row, k);
  const int y = 545;
  c_.penColor = kBlue;
  c_.penWidth = 4;
  c_.ellipse(x - 3, y - 3, x + 3, y + 3);
  c_.penWidth = 1;
  c_.line(x, y + 3, x, y + 20);
  c_.line(x, y + 20, x - 3, y + 15);
  c_.line(x, y + 20, x + 3, y + 15);
}

void ChartPage::PlotTemperature(ChartRow& row, int k) {
  const int x = slotXOf(row, k);
  const double t = wb::toNumber(v(row, "体温1"));
  const int y = temperatureY(t);
  if (k == 1) {
    st_.temperatureLinked = 1;
  } else {
    if (st_.temperatureLinked == 1)
      DrawChartLine(st_.prevTemperature.x(), st_.prevTemperature.y(), x, y, kBlue);
    st_.temperatureLinked = k == 7 ? 0 : 1;
  }
  if (t > 35) {
    const QString kind = v(row, "体温类型");
    if (kind == QStringLiteral("腋温")) DrawChartCross(x, y, kBlue);
    else if (kind == QStringLiteral("口温")) DrawChartDot(x, y, kBlue);
    else if (kind == QStringLiteral("肛温")) DrawChartCircle(x, y, kBlue);
  }
  st_.prevTemperature = QPoint(x, y);
}

void ChartPage::PlotCooledTemperature(ChartRow& row, int k) {
  const int x = slotXOf(row, k);
  const int y1 = temperatureY(wb::toNumber(v(row, "体温1")));
  const int y2 = temperatureY(wb::toNumber(v(row, "体温2")));
  c_.penColor = kRed;
  c_.penWidth = 0;
  c_.line(x, y1 + 4, x, y2);
  c_.penWidth = 2;
  c_.ellipse(x - 5, y2 - 5, x + 5, y2 + 5);
  c_.penColor = kWhite;
  c_.ellipse(x - 3, y2 - 3, x + 3, y2 + 3);
}

namespace {

// `text` cut into lines no wider than `width` at `size`; nothing is left out.
// A line breaks between Chinese characters or before a run of ASCII
// characters ("(+)", "120/80"), which is cut only when it is wider than a
// line by itself.
QStringList wrapped(const QString& text, int width, int size) {
  const QFontMetrics fm(panelFont(size, false));
  QStringList pieces;
  for (qsizetype i = 0; i < text.size();) {
    qsizetype n = text[i].isHighSurrogate() && i + 1 < text.size() ? 2 : 1;
    const auto ascii = [&](qsizetype at) {
      return text[at].unicode() > 32 && text[at].unicode() < 127;
    };
    if (ascii(i))
      while (i + n < text.size() && ascii(i + n)) ++n;
    pieces << text.mid(i, n);
    i += n;
  }
  QStringList lines{QString()};
  for (const QString& piece : pieces) {
    if (lines.last().isEmpty() || fm.horizontalAdvance(lines.last() + piece) <= width) {
      lines.last() += piece;
      if (fm.horizontalAdvance(lines.last()) <= width) continue;
    } else {
      lines << piece;
      if (fm.horizontalAdvance(piece) <= width) continue;
    }
    // One character stands whole on its line however narrow the line; a run
    // wider than a line is cut by its characters.
    if (piece.size() == 1 || piece[0].isHighSurrogate()) continue;
    const QString run = lines.takeLast();
    lines << QString();
    for (const QChar c : run) {
      if (!lines.last().isEmpty() && fm.horizontalAdvance(lines.last() + c) > width)
        lines << QString();
      lines.last() += c;
    }
  }
  return lines;
}

// The width a line takes on the panel and on the printed sheet, whichever is
// wider: the sheet draws the face unhinted at its own resolution, a little
// wider or narrower than the panel's pixel glyphs.
int lineWidth(const QString& line, int size) {
  QFont printed = panelFont(size, false);
  printed.setHintingPreference(QFont::PreferNoHinting);
  printed.setStyleStrategy(QFont::PreferAntialias);
  const qreal sheet = QFontMetricsF(printed).horizontalAdvance(line);
  return qMax(drawnWidth(line, size, false), static_cast<int>(std::ceil(sheet)));
}

bool linesFit(const QStringList& lines, int size, const RowPlace& place) {
  const int room = place.right - place.x;
  for (const QString& line : lines)
    if (lineWidth(line, size) > room) return false;
  const int spacing = QFontMetrics(panelFont(size, false)).lineSpacing();
  return static_cast<int>(lines.size()) * spacing <= place.bottom - place.top;
}

}  // namespace

FittedRowValue fitRowValue(const QString& value, const RowPlace& place, int smallest) {
  // On one line where the row puts it when it fits there, else smaller, or
  // on further lines centred in the row, down to `smallest`.
  const int room = qMax(1, place.right - place.x);
  for (int size = place.size; size >= smallest; --size) {
    if (lineWidth(value, size) <= room) return {{value}, size, place.y, true};
    const QStringList lines = wrapped(value, room, size);
    if (linesFit(lines, size, place)) {
      const int height =
          static_cast<int>(lines.size()) * QFontMetrics(panelFont(size, false)).lineSpacing();
      return {lines, size, place.top + (place.bottom - place.top - height) / 2, true};
    }
  }
  return {{}, smallest, place.top, false};
}

qsizetype readableLength(const QString& value, const RowPlace& place) {
  qsizetype n = 0;
  while (n < value.size()) {
    const qsizetype next = n + (value[n].isHighSurrogate() && n + 1 < value.size() ? 2 : 1);
    if (!fitRowValue(value.left(next), place, kSmallestReadable).whole) break;
    n = next;
  }
  return n;
}

void ChartPage::drawRowValue(const QString& value, const RowPlace& place) {
  c_.textColor = kRed;
  // A value too wide for its place is written smaller or on further lines
  // within it. Entry refuses what cannot be read so; a value stored before
  // that is written at the smallest size the printed sheet still shows
  // clearly, on as many lines as the row holds, and the end of what does not
  // fit is left off behind a … (the grid's list shows it whole).
  FittedRowValue fitted = fitRowValue(value, place, kSmallestReadable);
  if (!fitted.whole) fitted = fitRowValue(value, place, kSmallestPrinted);
  if (!fitted.whole) {
    const int size = kSmallestPrinted;
    const int room = qMax(1, place.right - place.x);
    const int spacing = QFontMetrics(panelFont(size, false)).lineSpacing();
    const int held = qMax(1, (place.bottom - place.top) / spacing);
    QStringList lines = wrapped(value, room, size).mid(0, held);
    const QString mark = QStringLiteral("…");
    QString& last = lines.last();
    while (!last.isEmpty() && lineWidth(last + mark, size) > room) last.chop(1);
    if (!last.isEmpty() && last.back().isHighSurrogate()) last.chop(1);
    last += mark;
    fitted = {lines, size, place.top + (place.bottom - place.top - held * spacing) / 2, false};
  }
  const int font = c_.fontSize;
  c_.fontSize = fitted.size;
  c_.text(place.x, fitted.top, fitted.lines.join(QLatin1Char('\r')));
  c_.fontSize = font;
}

void ChartPage::plotRow(ChartRow& row, int k) {
  // A measurement that is not a number (3x.5, a word) would read as its
  // leading digits or as 0: a temperature would show as one below 35 ℃ with
  // its arrow, a pulse would sit on the curve area's bottom edge. Such a
  // stored cell is drawn as if it were empty, and so is one beyond the scale
  // (386 for 38.6); full-width digits count.
  for (const char* column : {"体温1", "体温2", "脉搏", "心率"}) {
    const QString name = QString::fromUtf8(column);
    row[name] = plottedValue(name, row.value(name));
  }
  const QString pulse = v(row, "脉搏"), heart = v(row, "心率");
  if (!v(row, "事项1").isEmpty() || !v(row, "事项2").isEmpty()) {
    const QString e2 = v(row, "事项2");
    if (e2 == QStringLiteral("请假") || e2 == QStringLiteral("外出") ||
        e2 == QStringLiteral("拒测")) {
      st_.temperatureLinked = 0;
      st_.pulseLinked = 0;
    }
    DrawChartEventText(row, k);
  }
  // Only a pulse can stand for the heart rate: a row without either (an
  // event, other data) draws no heart-rate line down to the zero line.
  if (st_.prevHeartRateX != 0 && !pulse.isEmpty() && heart == pulse) PlotHeartRateAtPulse(row, k);
  if (!pulse.isEmpty() && !heart.isEmpty() && heart != pulse) PlotHeartRate(row, k);
  if (!pulse.isEmpty()) PlotPulse(row, k);
  if (!v(row, "体温1").isEmpty()) {
    if (wb::toNumber(v(row, "体温1")) <= 35 + 0.0000001) {
      DrawLowTemperatureArrow(row, k);
      row[QStringLiteral("体温1")] = QStringLiteral("35");
    }
    PlotTemperature(row, k);
  }
  if (!v(row, "体温1").isEmpty() && !v(row, "体温2").isEmpty()) PlotCooledTemperature(row, k);

  const int s = slotIndex(slotColumnText(v(row, "时刻")));
  const QString respiration = v(row, "呼吸");
  if (!respiration.isEmpty()) {
    // Neighbouring numbers alternate up and down; the row's lines hold both.
    const int y = st_.lastRespirationY != 646 ? 646 : 656;
    drawRowValue(respiration, lowerRowPlace(QStringLiteral("呼吸"), k, s, y));
    st_.lastRespirationY = y;
  }
  for (const char* column :
       {"药物过敏", "大便次数", "小便次数", "总入量", "总出量", "体重", "血压", "扩展1"}) {
    const QString value = v(row, column);
    if (!value.isEmpty()) keepForPlace(value, lowerRowPlace(QString::fromUtf8(column), k, s));
  }
}

void ChartPage::keepForPlace(const QString& value, const RowPlace& place) {
  for (PlaceValues& p : placeValues_)
    if (p.place == place) {
      p.values << value;
      return;
    }
  placeValues_.append({place, {value}});
}

void ChartPage::resetForPage() {
  // Nothing of the page drawn before is on this one: no point to join, and
  // the respiration numbers start their alternation afresh.
  st_.temperatureLinked = 0;
  st_.pulseLinked = 0;
  st_.prevTemperature = st_.prevPulse = st_.prevHeartRate = QPoint();
  st_.prevHeartRateX = 0;
  st_.lastRespirationY = 0;
  st_.rowDrawn = false;
}

QList<ChartRow> slotRows(const QList<ChartRow>& rows) {
  // In the order of the day and its time slots, whatever the sort keys say
  // (the other grids write none, so a 外出 would otherwise come before the
  // day's readings and break the curve in the wrong place). A row without a
  // day or one of the six slots has no place on the page.
  struct Placed {
    QDate day;
    int slot;
    qint64 id;
    ChartRow row;
  };
  QList<Placed> placed;
  for (const ChartRow& row : rows) {
    const QDateTime date = wb::ToDateTime(v(row, "日期"));
    const int slot = slotNumber(v(row, "时刻"));
    if (wb::isEmptyDate(date) || slot == 0) continue;
    placed.append({date.date(), slot, v(row, "编号").toLongLong(), row});
  }
  std::stable_sort(placed.begin(), placed.end(), [](const Placed& a, const Placed& b) {
    return std::tie(a.day, a.slot, a.id) < std::tie(b.day, b.slot, b.id);
  });
  // Two rows of one slot (stored before a slot had one key) show as one:
  // each kind of value comes from the newest row that holds it, the values
  // that are drawn together (a temperature with its kind and its cooled
  // value, a pulse with its heart rate, an event with its time) from one row.
  static const QList<QStringList> together = {{"体温1", "体温类型", "体温2"},
                                              {"脉搏", "心率"},
                                              {"事项1", "事项时间1"},
                                              {"事项2", "事项时间2"},
                                              {"扩展1", "扩展名称1"}};
  QList<ChartRow> out;
  for (int i = 0; i < placed.size(); ++i) {
    const bool sameSlot =
        i > 0 && placed[i].day == placed[i - 1].day && placed[i].slot == placed[i - 1].slot;
    if (!sameSlot) {
      out << placed[i].row;
      continue;
    }
    const ChartRow older = out.takeLast();
    ChartRow merged = placed[i].row;
    QSet<QString> grouped;
    for (const QStringList& group : together) {
      for (const QString& column : group) grouped.insert(column);
      if (merged.value(group.first()).isEmpty() && !older.value(group.first()).isEmpty())
        for (const QString& column : group) merged[column] = older.value(column);
    }
    for (auto it = older.constBegin(); it != older.constEnd(); ++it)
      if (!grouped.contains(it.key()) && merged.value(it.key()).isEmpty())
        merged[it.key()] = it.value();
    out << merged;
  }
  return out;
}

void ChartPage::PlotRows(const ChartPageInputs& in, const QList<ChartRow>& rows) {
  const int page = pageNumber(in.pageText);
  const QDateTime admission = wb::ToDateTime(in.admissionDate);
  resetForPage();
  // Nobody's page is the empty frame: no days counted from an empty date.
  if (!in.hasStay()) return;
  QList<QDate> operations;
  for (ChartRow row : slotRows(rows)) {
    const QDateTime date = wb::ToDateTime(v(row, "日期"));
    const int day = stayDay(admission, date);
    // A reading dated before the admission (a date picked wrongly, or a row
    // of an earlier stay under the same key) is on none of the stay's pages.
    if (day < 1) continue;
    if (v(row, "事项1") == QStringLiteral("手术")) operations << date.date();
    if ((day - 1) / 7 != page - 1) continue;
    const int k = dayPlace(day);
    st_.rowDrawn = true;
    st_.lastPulse = v(row, "脉搏");
    st_.lastRespiration = v(row, "呼吸");
    st_.lastBloodPressure = v(row, "血压");
    st_.lastOperationDays = v(row, "手术日数");
    plotRow(row, k);
  }
  // A place holds one value a day; where a file holds more (a weight at 上8
  // and another at 下4), all of them are written together in it, legibly,
  // never one over the other.
  for (const PlaceValues& p : std::as_const(placeValues_))
    drawRowValue(p.values.join(QStringLiteral("、")), p.place);
  placeValues_.clear();
  DrawDateRow(in);
  DrawHospitalDayRow(in);
  DrawDaysAfterOperation(in, operations);
}

bool ChartPageInputs::hasStay() const {
  return hasPatient() && !wb::isEmptyDate(wb::ToDateTime(admissionDate));
}

QDate pageStartDate(const QDateTime& admission, int page) {
  return admission.date().addDays((qint64(page) - 1) * 7);
}

bool ChartPage::PlotChartData(wb::Database& db, const ChartPageInputs& in) {
  // Only the page's week is read, with the days before it that an operation
  // can still be counted from; the page test below stays the judge of what
  // is drawn.
  const QDate first = pageStartDate(wb::ToDateTime(in.admissionDate), pageNumber(in.pageText));
  const QString from = dayStart(first.addDays(-kDaysAfterOperation));
  const QString to = dayStart(first.addDays(7));
  QList<ChartRow> rows;
  if (in.hasStay() && !from.isNull() && !to.isNull() && from.size() == to.size()) {
    wb::Query q = db.query(
        QStringLiteral("select * from 体温单 where 检索=? and 日期>=? and 日期<? order by 日期 "
                       "ASC,排序4 ASC"),
        {in.patientName + in.patientInpatientNo, from, to});
    if (!q.ok()) return false;
    while (q.next()) {
      ChartRow row;
      for (int i = 1; i <= q.columnCount(); ++i) row.insert(q.columnName(i), q.text(i));
      rows << row;
    }
  }
  PlotRows(in, rows);
  return true;
}

}  // namespace chart
