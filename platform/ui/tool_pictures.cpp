/*
 * Builds tool icons by painting vector shapes with QPainter instead of loading image files. Each
 * name maps, in one static table, to a lambda that draws on a 20 × 20 unit canvas, often through
 * shared helpers for pages, rules, grids, padlocks, arrows, pencils and letters. toolPicture looks
 * the name up, and render scales that canvas onto transparent pixmaps at one and two times the
 * size, each tagged with its device pixel ratio. Nothing is cached: every call draws the pixmaps
 * anew.
 */
#include "platform/ui/tool_pictures.h"

#include <QFont>
#include <QHash>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>

#include <functional>

namespace wb {

namespace {

// Every picture is drawn on a 20 × 20 grid with these few colours, so the bar
// reads as one set.
const QColor kInk(0x33, 0x33, 0x33);
const QColor kBlue(0x1F, 0x5F, 0xB8);
const QColor kRed(0xC8, 0x28, 0x28);
const QColor kGreen(0x2E, 0x8B, 0x3A);
const QColor kYellow(0xE8, 0xB4, 0x30);
const QColor kPaper(0xFF, 0xFF, 0xFF);
const QColor kShade(0xD8, 0xE4, 0xF4);

using Draw = std::function<void(QPainter&)>;

// The width is in canvas units, so it grows with the scale render sets; the ends and corners of
// strokes are rounded.
QPen pen(const QColor& c, qreal width = 1.2) {
  return QPen(c, width, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
}

// Letters come from DejaVu Sans, which the setup scripts install with the program's
// other faces, so they look the same wherever the program runs.
void letters(QPainter& p, const QRectF& box, const QString& text, qreal pixels, bool bold,
             const QColor& colour = kInk) {
  // The pixel size is in canvas units and is scaled by the painter, so 15 draws 30 device pixels
  // high at ratio 2; qRound turns a size such as 10.5 into 11.
  QFont f(QStringLiteral("DejaVu Sans"));
  f.setPixelSize(qRound(pixels));
  f.setBold(bold);
  f.setStyleHint(QFont::SansSerif);
  p.setFont(f);
  p.setPen(colour);
  p.drawText(box, Qt::AlignCenter, text);
}

// A sheet with grey rules every 2.5 units, from 3 below the top to 1.5 above the bottom and 2 in
// from each side. For the copy icon's back page QRectF(2, 2, 10, 12) the bottom is 14, so rules
// fall at y 5, 7.5 and 10; 12.5 is not below 12.5.
void page(QPainter& p, const QRectF& r) {
  p.setPen(pen(kInk, 1));
  p.setBrush(kPaper);
  p.drawRect(r);
  p.setPen(pen(QColor(0x90, 0x90, 0x90), 1));
  for (qreal y = r.top() + 3; y < r.bottom() - 1.5; y += 2.5)
    p.drawLine(QPointF(r.left() + 2, y), QPointF(r.right() - 2, y));
}

// Five rules 3.5 units apart, from y 3 to y 17; distributed gives each the full 16. Centred, the
// second rule, 11 wide, starts at 10 - 5.5 = 4.5 and ends at 15.5; right-aligned it starts at 18 -
// 11 = 7.
void lines(QPainter& p, int alignment) {  // 0 left 1 centre 2 right 3 distributed
  p.setPen(pen(kInk, 1.6));
  const qreal widths[] = {16, 11, 16, 8, 14};
  for (int i = 0; i < 5; ++i) {
    const qreal w = alignment == 3 ? 16 : widths[i];
    const qreal left = alignment == 0   ? 2
                       : alignment == 1 ? 10 - w / 2
                       : alignment == 2 ? 18 - w
                                        : 2;
    const qreal y = 3 + i * 3.5;
    p.drawLine(QPointF(left, y), QPointF(left + w, y));
  }
}

// An outer frame plus rows - 1 and columns - 1 dividers at even fractions, so one row draws no
// horizontal divider. The table icon's QRectF(2, 3, 16, 14) with 3 rows gets dividers at about y
// 7.67 and 12.33.
void grid(QPainter& p, const QRectF& r, int rows, int columns) {
  p.setPen(pen(kInk, 1));
  p.setBrush(kPaper);
  p.drawRect(r);
  for (int i = 1; i < rows; ++i) {
    const qreal y = r.top() + r.height() * i / rows;
    p.drawLine(QPointF(r.left(), y), QPointF(r.right(), y));
  }
  for (int i = 1; i < columns; ++i) {
    const qreal x = r.left() + r.width() * i / columns;
    p.drawLine(QPointF(x, r.top()), QPointF(x, r.bottom()));
  }
}

// The shackle is half a circle 4.4 across on legs. Open, it rises 2.5 and only its left leg is
// drawn, leaving the right side free; closed, the right leg comes back down to y 4.5. The body, 8
// × 5.6 from y 4.2, is paler when open.
void padlock(QPainter& p, const QPointF& at, bool closed) {  // `at`: top left of a 8 × 9 lock
  p.setBrush(Qt::NoBrush);
  p.setPen(pen(kInk, 1.4));
  QPainterPath shackle;
  const qreal lift = closed ? 0 : 2.5;
  shackle.moveTo(at + QPointF(1.8, 4.5));
  shackle.lineTo(at + QPointF(1.8, 2.5 - lift));
  shackle.arcTo(QRectF(at + QPointF(1.8, 0.2 - lift), QSizeF(4.4, 4.4)), 180, -180);
  if (closed) shackle.lineTo(at + QPointF(6.2, 4.5));
  p.drawPath(shackle);
  p.setPen(pen(kInk, 1));
  p.setBrush(closed ? kYellow : QColor(0xF4, 0xDC, 0x90));
  p.drawRoundedRect(QRectF(at + QPointF(0, 4.2), QSizeF(8, 5.6)), 1, 1);
}

void arrow(QPainter& p, bool turningRight) {
  // A curved arrow: a half circle that turns back, its head at the end.
  p.save();
  // Redo is undo mirrored: translating by 20 then scaling x by -1 maps x to 20 - x, so the head at
  // x 1.5 lands at 18.5 and the drawing stays on the canvas; restore keeps the mirror from
  // reaching later drawing.
  if (turningRight) {
    p.translate(20, 0);
    p.scale(-1, 1);
  }
  p.setPen(pen(kBlue, 2));
  p.setBrush(Qt::NoBrush);
  QPainterPath path;
  path.moveTo(15, 16);
  path.cubicTo(18, 10, 14, 5, 8, 6);
  path.lineTo(5, 6);
  p.drawPath(path);
  p.setPen(Qt::NoPen);
  p.setBrush(kBlue);
  QPolygonF head;
  head << QPointF(1.5, 6) << QPointF(6.5, 1.5) << QPointF(6.5, 10.5);
  p.drawPolygon(head);
  p.restore();
}

void printer(QPainter& p) {
  p.setPen(pen(kInk, 1));
  p.setBrush(kPaper);
  p.drawRect(QRectF(5, 2, 10, 6));
  p.setBrush(QColor(0xA0, 0xA8, 0xB4));
  p.drawRoundedRect(QRectF(1.5, 7.5, 17, 7.5), 1.5, 1.5);
  p.setBrush(kPaper);
  p.drawRect(QRectF(5, 12, 10, 6));
  p.setPen(pen(QColor(0x90, 0x90, 0x90), 1));
  p.drawLine(QPointF(6.5, 14.5), QPointF(13.5, 14.5));
  p.drawLine(QPointF(6.5, 16.3), QPointF(12, 16.3));
  p.setPen(Qt::NoPen);
  p.setBrush(kGreen);
  p.drawEllipse(QPointF(15.8, 9.8), 0.9, 0.9);
}

void pencil(QPainter& p, const QPointF& tip, qreal length = 9) {
  // The painter moves to the tip and turns -45 degrees, so the pencil runs up and to the right
  // from `tip`: a 2.5-unit triangular point, then the body for the rest of `length`; restore hands
  // the caller its own transform back.
  p.save();
  p.translate(tip);
  p.rotate(-45);
  p.setPen(pen(kInk, 0.8));
  p.setBrush(kYellow);
  p.drawRect(QRectF(2.5, -1.5, length - 2.5, 3));
  p.setBrush(QColor(0xF0, 0xD8, 0xB0));
  QPolygonF point;
  point << QPointF(0, 0) << QPointF(2.5, -1.5) << QPointF(2.5, 1.5);
  p.drawPolygon(point);
  p.restore();
}

// Built once, on the first call, as a function-local static; toolPicture matches names against
// these keys exactly, case included.
const QHash<QString, Draw>& drawings() {
  static const QHash<QString, Draw> all = {
      {QStringLiteral("open"),
       [](QPainter& p) {
         p.setPen(pen(kInk, 1));
         p.setBrush(QColor(0xC8, 0x96, 0x20));
         QPolygonF back;
         back << QPointF(1.5, 4) << QPointF(7, 4) << QPointF(8.5, 6) << QPointF(16.5, 6)
              << QPointF(16.5, 16.5) << QPointF(1.5, 16.5);
         p.drawPolygon(back);
         p.setBrush(kYellow);
         QPolygonF flap;
         flap << QPointF(4.5, 9) << QPointF(19, 9) << QPointF(16.5, 16.5) << QPointF(1.5, 16.5);
         p.drawPolygon(flap);
       }},
      {QStringLiteral("save"),
       [](QPainter& p) {
         p.setPen(pen(kInk, 1));
         p.setBrush(kBlue);
         p.drawRoundedRect(QRectF(2, 2, 16, 16), 1.5, 1.5);
         p.setBrush(kPaper);
         p.drawRect(QRectF(5, 2, 10, 6.5));
         p.setBrush(QColor(0xC0, 0xC8, 0xD4));
         p.drawRect(QRectF(5.5, 11.5, 9, 6.5));
         p.setBrush(kInk);
         p.drawRect(QRectF(11.5, 3, 2, 4));
       }},
      {QStringLiteral("saveAs"),
       [](QPainter& p) {
         p.setPen(pen(kInk, 1));
         p.setBrush(kBlue);
         p.drawRoundedRect(QRectF(1.5, 1.5, 14, 14), 1.5, 1.5);
         p.setBrush(kPaper);
         p.drawRect(QRectF(4, 1.5, 9, 5.5));
         p.setBrush(QColor(0xC0, 0xC8, 0xD4));
         p.drawRect(QRectF(4.5, 10, 8, 5.5));
         // The disk is smaller than in save, leaving the lower right for a pencil whose tip sits
         // at the bottom edge.
         pencil(p, QPointF(10, 19), 10);
       }},
      {QStringLiteral("cut"),
       [](QPainter& p) {
         p.setPen(pen(kInk, 1.6));
         p.drawLine(QPointF(6.5, 2), QPointF(13, 13));
         p.drawLine(QPointF(13.5, 2), QPointF(7, 13));
         p.setPen(pen(kRed, 1.6));
         p.setBrush(Qt::NoBrush);
         p.drawEllipse(QPointF(5.5, 15.5), 3, 3);
         p.drawEllipse(QPointF(14.5, 15.5), 3, 3);
       }},
      {QStringLiteral("copy"),
       [](QPainter& p) {
         page(p, QRectF(2, 2, 10, 12));
         // The second page is drawn after the first, so it covers the first one's lower right
         // corner.
         page(p, QRectF(8, 6, 10, 12));
       }},
      {QStringLiteral("paste"),
       [](QPainter& p) {
         p.setPen(pen(kInk, 1));
         p.setBrush(QColor(0xB0, 0x80, 0x48));
         p.drawRoundedRect(QRectF(2, 3, 12, 15), 1.5, 1.5);
         p.setBrush(QColor(0xA0, 0xA8, 0xB4));
         p.drawRoundedRect(QRectF(5, 1.5, 6, 3.5), 1, 1);
         page(p, QRectF(8, 8, 10, 11));
       }},
      {QStringLiteral("undo"), [](QPainter& p) { arrow(p, false); }},
      {QStringLiteral("redo"), [](QPainter& p) { arrow(p, true); }},
      {QStringLiteral("font"),
       [](QPainter& p) {
         letters(p, QRectF(0, 0, 13, 17), QStringLiteral("A"), 15, true);
         letters(p, QRectF(9, 5, 11, 14), QStringLiteral("a"), 11, false, kBlue);
       }},
      {QStringLiteral("paragraph"),
       [](QPainter& p) { letters(p, QRectF(0, 0, 20, 20), QStringLiteral("¶"), 17, true, kBlue); }},
      {QStringLiteral("picture"),
       [](QPainter& p) {
         p.setPen(pen(kInk, 1));
         p.setBrush(QColor(0xDC, 0xEE, 0xFA));
         p.drawRect(QRectF(1.5, 3.5, 17, 13));
         p.setPen(Qt::NoPen);
         p.setBrush(kYellow);
         p.drawEllipse(QPointF(14, 7.5), 2, 2);
         p.setBrush(kGreen);
         QPolygonF hills;
         hills << QPointF(2, 16) << QPointF(7.5, 8.5) << QPointF(11, 13) << QPointF(13, 11)
               << QPointF(18, 16);
         p.drawPolygon(hills);
       }},
      {QStringLiteral("alignLeft"), [](QPainter& p) { lines(p, 0); }},
      {QStringLiteral("alignCenter"), [](QPainter& p) { lines(p, 1); }},
      {QStringLiteral("alignRight"), [](QPainter& p) { lines(p, 2); }},
      {QStringLiteral("alignDistributed"),
       [](QPainter& p) {
         lines(p, 3);
         // Arrows out to both edges: even the last line is spread.
         p.setPen(pen(kBlue, 1.2));
         p.drawLine(QPointF(5, 19), QPointF(15, 19));
         p.drawLine(QPointF(5, 19), QPointF(7, 17.5));
         p.drawLine(QPointF(15, 19), QPointF(13, 17.5));
       }},
      {QStringLiteral("superscript"),
       [](QPainter& p) {
         letters(p, QRectF(0, 3, 13, 17), QStringLiteral("x"), 15, false);
         // Superscript and subscript differ only in the small digit's box, at the top (y 0 to 10)
         // or the bottom (y 10 to 20); normalScript sets both characters at one size on one line.
         letters(p, QRectF(11, 0, 8, 10), QStringLiteral("2"), 9, true, kBlue);
       }},
      {QStringLiteral("subscript"),
       [](QPainter& p) {
         letters(p, QRectF(0, 0, 13, 17), QStringLiteral("x"), 15, false);
         letters(p, QRectF(11, 10, 8, 10), QStringLiteral("2"), 9, true, kBlue);
       }},
      {QStringLiteral("normalScript"),
       [](QPainter& p) {
         letters(p, QRectF(0, 1, 11, 17), QStringLiteral("x"), 15, false);
         letters(p, QRectF(9, 1, 11, 17), QStringLiteral("2"), 15, false, kBlue);
       }},
      {QStringLiteral("print"), [](QPainter& p) { printer(p); }},
      {QStringLiteral("continuePrint"),
       [](QPainter& p) {
         p.save();
         // Shifted 1 left and shrunk to 85 %, the printer ends near x 14.7 and y 15.3, so the
         // triangle from x 13 sits mostly beside it.
         p.translate(-1, 0);
         p.scale(0.85, 0.85);
         printer(p);
         p.restore();
         // Going on from where the last print stopped.
         p.setPen(Qt::NoPen);
         p.setBrush(kGreen);
         QPolygonF go;
         go << QPointF(13, 12.5) << QPointF(19.5, 16) << QPointF(13, 19.5);
         p.drawPolygon(go);
       }},
      {QStringLiteral("exit"),
       [](QPainter& p) {
         p.setPen(pen(kInk, 1));
         p.setBrush(QColor(0xB0, 0x80, 0x48));
         p.drawRect(QRectF(2, 2, 9, 16));
         p.setBrush(kInk);
         p.drawEllipse(QPointF(9, 10), 0.8, 0.8);
         p.setPen(pen(kRed, 2));
         p.drawLine(QPointF(10, 10), QPointF(18, 10));
         p.setPen(Qt::NoPen);
         p.setBrush(kRed);
         QPolygonF head;
         head << QPointF(19.5, 10) << QPointF(15, 6) << QPointF(15, 14);
         p.drawPolygon(head);
       }},
      {QStringLiteral("replace"),
       [](QPainter& p) {
         letters(p, QRectF(0, 0, 10, 10), QStringLiteral("a"), 10, true);
         letters(p, QRectF(10, 10, 10, 10), QStringLiteral("b"), 10, true, kBlue);
         p.setPen(pen(kRed, 1.4));
         p.setBrush(Qt::NoBrush);
         QPainterPath path;
         // Two curved arrows with two-stroke heads: from a, over the top right, down to b, and
         // from b, along the lower left, back up to a.
         path.moveTo(11, 4);
         path.cubicTo(16, 4, 16, 6, 16, 9);
         p.drawPath(path);
         p.drawLine(QPointF(16, 9.5), QPointF(14, 7.5));
         p.drawLine(QPointF(16, 9.5), QPointF(18, 7.5));
         QPainterPath back;
         back.moveTo(9, 16);
         back.cubicTo(4, 16, 4, 14, 4, 11);
         p.drawPath(back);
         p.drawLine(QPointF(4, 10.5), QPointF(2, 12.5));
         p.drawLine(QPointF(4, 10.5), QPointF(6, 12.5));
       }},
      {QStringLiteral("table"), [](QPainter& p) { grid(p, QRectF(2, 3, 16, 14), 3, 3); }},
      {QStringLiteral("drawLine"),
       [](QPainter& p) {
         grid(p, QRectF(1.5, 1.5, 13, 12), 2, 2);
         pencil(p, QPointF(8, 18), 11);
       }},
      {QStringLiteral("eraseLine"),
       [](QPainter& p) {
         grid(p, QRectF(1.5, 1.5, 13, 12), 2, 2);
         p.save();
         // The eraser is turned -35 degrees about (13, 15), over the grid's lower right corner;
         // its left 3.5 units are filled again in white as a second band.
         p.translate(13, 15);
         p.rotate(-35);
         p.setPen(pen(kInk, 0.8));
         p.setBrush(QColor(0xF0, 0x9C, 0xB0));
         p.drawRoundedRect(QRectF(-5, -2.5, 10, 5), 1, 1);
         p.setBrush(kPaper);
         p.drawRoundedRect(QRectF(-5, -2.5, 3.5, 5), 1, 1);
         p.restore();
       }},
      {QStringLiteral("mergeCells"),
       [](QPainter& p) {
         grid(p, QRectF(1.5, 3, 17, 14), 1, 2);
         p.setPen(pen(kBlue, 1.4));
         p.drawLine(QPointF(3.5, 10), QPointF(8, 10));
         p.drawLine(QPointF(8, 10), QPointF(6, 8));
         p.drawLine(QPointF(8, 10), QPointF(6, 12));
         p.drawLine(QPointF(16.5, 10), QPointF(12, 10));
         p.drawLine(QPointF(12, 10), QPointF(14, 8));
         p.drawLine(QPointF(12, 10), QPointF(14, 12));
       }},
      {QStringLiteral("lockCells"),
       [](QPainter& p) {
         grid(p, QRectF(1, 1, 14, 11), 2, 2);
         p.setPen(Qt::NoPen);
         // Only the top left cell is filled with kShade, which the lockTable and unlockTable
         // pictures leave out.
         p.setBrush(kShade);
         p.drawRect(QRectF(1.5, 1.5, 6.5, 5));
         padlock(p, QPointF(10.5, 9.5), true);
       }},
      {QStringLiteral("unlockCells"),
       [](QPainter& p) {
         grid(p, QRectF(1, 1, 14, 11), 2, 2);
         p.setPen(Qt::NoPen);
         p.setBrush(kShade);
         p.drawRect(QRectF(1.5, 1.5, 6.5, 5));
         padlock(p, QPointF(10.5, 9.5), false);
       }},
      {QStringLiteral("lockTable"),
       [](QPainter& p) {
         grid(p, QRectF(1, 1, 14, 11), 3, 3);
         padlock(p, QPointF(10.5, 9.5), true);
       }},
      {QStringLiteral("unlockTable"),
       [](QPainter& p) {
         grid(p, QRectF(1, 1, 14, 11), 3, 3);
         padlock(p, QPointF(10.5, 9.5), false);
       }},
      {QStringLiteral("color"),
       [](QPainter& p) {
         letters(p, QRectF(0, 0, 20, 16), QStringLiteral("A"), 14, true);
         p.setPen(Qt::NoPen);
         p.setBrush(kRed);
         p.drawRect(QRectF(2, 15.5, 16, 3.5));
       }},
      {QStringLiteral("bold"),
       [](QPainter& p) { letters(p, QRectF(0, 0, 20, 20), QStringLiteral("B"), 17, true); }},
      {QStringLiteral("objectProperties"),
       [](QPainter& p) {
         // A text box with a name tag: the names, locks and protection of objects.
         p.setPen(QPen(kInk, 1, Qt::DashLine));
         p.setBrush(kPaper);
         p.drawRect(QRectF(1.5, 1.5, 14, 12));
         p.setPen(pen(QColor(0x90, 0x90, 0x90), 1));
         for (qreal y : {5.0, 7.5, 10.0}) p.drawLine(QPointF(4, y), QPointF(13, y));
         p.setPen(pen(kInk, 1));
         p.setBrush(kYellow);
         QPolygonF tag;
         tag << QPointF(9, 13) << QPointF(15, 13) << QPointF(19, 15.5) << QPointF(15, 18)
             << QPointF(9, 18);
         p.drawPolygon(tag);
         p.setBrush(kInk);
         p.drawEllipse(QPointF(11, 15.5), 0.8, 0.8);
       }},
  };
  return all;
}

QPixmap render(const Draw& draw, int pixels, qreal ratio) {
  // The pixmap is pixels × ratio device pixels square, and the painter is scaled so the 20-unit
  // canvas fills it: for 20 at ratio 2, a 40 × 40 pixmap at scale 2. It is filled transparent
  // first because a new pixmap's contents are undefined, and the painter lives in its own block so
  // it ends before the ratio is set and the pixmap returned.
  QPixmap pm(qRound(pixels * ratio), qRound(pixels * ratio));
  pm.fill(Qt::transparent);
  {
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::TextAntialiasing);
    p.scale(pixels * ratio / 20.0, pixels * ratio / 20.0);
    draw(p);
  }
  pm.setDevicePixelRatio(ratio);
  return pm;
}

}  // namespace

QIcon toolPicture(const QString& name) {
  const auto it = drawings().constFind(name);
  if (it == drawings().constEnd()) return QIcon();
  QIcon icon;
  // Both sizes go into one icon, and Qt picks the one that suits the screen's pixel ratio; an
  // unknown name has already returned a null icon without drawing.
  for (qreal ratio : {1.0, 2.0}) icon.addPixmap(render(*it, 20, ratio));
  return icon;
}

}  // namespace wb
