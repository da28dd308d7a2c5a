/*
 * Checks LayOutMainWindow, which takes the client size, whether the assistant pane is shown and
 * the units' current rectangles by name, and returns a rectangle for each unit; and
 * wb::applyUnitGeometries, which moves widgets to such rectangles. The input is the designed 1000
 * × 722 layout with only the template panel's width varied. The tests cover the whole result at
 * the designed size, the content frame and assistant pane over sizes and pane states,
 * size-following rules at several sizes, and the clamping of negative sizes.
 */
#include <QApplication>
#include <QTest>
#include <QWidget>

#include "platform/ui/unit_geometry.h"
#include "startup/main_window_layout.h"

namespace {

// The units' rectangles as designed (1000 x 722) with the template panel at `panelWidth`.
wb::UnitRects designed(int panelWidth) {
  // Only 模板外形框's width varies; the result also holds units absent here, which the layout adds from
  // the client size.
  return {{"病历选择夹", QRect(1, 1, 799, 32)},       {"工具条1", QRect(1, 1, 986, 28)},
          {"分组框1", QRect(0, 30, 988, 30)},         {"列表分组框", QRect(0, 62, 180, 539)},
          {"格式模板列表框", QRect(4, 18, 172, 473)}, {"分隔条", QRect(182, 62, 4, 538)},
          {"模板组件", QRect(187, 63, 801, 536)},     {"模板外形框", QRect(0, 0, panelWidth, 602)},
          {"关闭按钮", QRect(953, 1, 46, 20)},        {"最大按钮", QRect(925, 1, 28, 20)},
          {"最小按钮", QRect(898, 1, 27, 20)},        {"标志框", QRect(820, 20, 120, 50)},
          {"时间标签", QRect(820, 66, 120, 20)},      {"菜单框", QRect(9, 40, 456, 20)},
          {"主页标签", QRect(54, 12, 760, 20)},       {"主页工具条", QRect(6, 62, 780, 30)},
          {"系统设置工具条", QRect(6, 62, 380, 30)},  {"格式模板工具条", QRect(6, 62, 380, 30)},
          {"顶线框", QRect(1, 96, 176, 2)},           {"信息外形框", QRect(1, 440, 176, 156)},
          {"信息标签", QRect(1, 1, 174, 154)},        {"医生标签", QRect(200, 700, 240, 18)},
          {"用户标签", QRect(16, 700, 180, 18)},      {"广告标签", QRect(540, 700, 360, 18)},
          {"版本标签", QRect(906, 700, 90, 18)}};
}

}  // namespace

class TstMainWindowLayout : public QObject {
  Q_OBJECT
 private Q_SLOTS:
  // Every unit at the designed size, assistant pane hidden and collapsed.
  void designedSizeEveryUnit() {
    // At the designed size the result repeats the input except where the client sets it: 菜单框 and
    // 主页标签 widen to 1000 − 200 = 800, and absent units are added.
    const wb::UnitRects r = LayOutMainWindow(QSize(1000, 722), false, designed(0));
    const wb::UnitRects expected = {
        {"病历外形框", QRect(192, 94, 802, 602)},  {"病历选择夹", QRect(1, 1, 799, 32)},
        {"办公组件1", QRect(1, 34, 800, 567)},     {"一般信息框", QRect(1, 34, 800, 567)},
        {"系统设置框", QRect(6, 94, 988, 602)},    {"格式模板框", QRect(6, 94, 988, 602)},
        {"分隔条", QRect(182, 62, 4, 538)},        {"分组框1", QRect(0, 30, 988, 30)},
        {"列表分组框", QRect(0, 62, 180, 539)},    {"格式模板列表框", QRect(4, 18, 172, 473)},
        {"模板组件", QRect(187, 63, 801, 536)},    {"工具条1", QRect(1, 1, 986, 28)},
        {"窗口框", QRect(192, 94, 802, 602)},      {"助手外形框", QRect(994, 94, 28, 602)},
        {"模板外形框", QRect(0, 0, 0, 602)},       {"助手选择夹", QRect(-1, 0, 28, 602)},
        {"模板列表框", QRect(1, 35, 168, 566)},    {"关闭按钮", QRect(953, 1, 46, 20)},
        {"最大按钮", QRect(925, 1, 28, 20)},       {"最小按钮", QRect(898, 1, 27, 20)},
        {"标志框", QRect(820, 20, 120, 50)},       {"时间标签", QRect(820, 66, 120, 20)},
        {"菜单框", QRect(9, 40, 800, 20)},         {"主页标签", QRect(54, 12, 800, 20)},
        {"主页工具条", QRect(6, 62, 780, 30)},     {"系统设置工具条", QRect(6, 62, 380, 30)},
        {"格式模板工具条", QRect(6, 62, 380, 30)}, {"项目框", QRect(6, 94, 182, 602)},
        {"列表外形框", QRect(0, 0, 178, 598)},     {"顶线框", QRect(1, 96, 176, 2)},
        {"信息外形框", QRect(1, 440, 176, 156)},   {"信息标签", QRect(1, 1, 174, 154)},
        {"病人列表框", QRect(1, 98, 176, 338)},    {"医生标签", QRect(200, 700, 240, 18)},
        {"用户标签", QRect(16, 700, 180, 18)},     {"广告标签", QRect(540, 700, 360, 18)},
        {"版本标签", QRect(906, 700, 90, 18)}};
    // Sizes first, so an added or dropped unit fails even when every expected rectangle matches.
    QCOMPARE(r.size(), expected.size());
    // Each mismatch names the unit and prints what it got.
    for (auto it = expected.cbegin(); it != expected.cend(); ++it)
      QVERIFY2(r.value(it.key()) == it.value(), qPrintable(QStringLiteral("%1: got %2,%3 %4x%5")
                                                               .arg(it.key())
                                                               .arg(r.value(it.key()).x())
                                                               .arg(r.value(it.key()).y())
                                                               .arg(r.value(it.key()).width())
                                                               .arg(r.value(it.key()).height())));
  }

  // The content frame and the assistant pane over sizes and assistant states.
  void contentAndAssistant_data() {
    QTest::addColumn<QSize>("client");
    QTest::addColumn<bool>("shown");
    QTest::addColumn<int>("panelWidth");
    QTest::addColumn<QRect>("content");
    QTest::addColumn<QRect>("assistant");
    QTest::addColumn<QRect>("panel");
    QTest::addColumn<QRect>("tabs");
    QTest::addColumn<QRect>("templates");
    // Hidden and collapsed at 1280 × 984: content is 1280 − 198 = 1082 by 984 − 120 = 864, the
    // 28-wide pane starts at 192 + 1082 = 1274, and the template list is 36 shorter than the pane,
    // 828.
    QTest::newRow("hidden, collapsed")
        << QSize(1280, 984) << false << 0 << QRect(192, 94, 1082, 864) << QRect(1274, 94, 28, 864)
        << QRect(0, 0, 0, 864) << QRect(-1, 0, 28, 864) << QRect(1, 35, 168, 828);
    // Showing the collapsed pane takes its 28 from the content: 1054.
    QTest::newRow("shown, collapsed")
        << QSize(1280, 984) << true << 0 << QRect(192, 94, 1054, 864) << QRect(1246, 94, 28, 864)
        << QRect(0, 0, 0, 864) << QRect(-1, 0, 28, 864) << QRect(1, 35, 168, 828);
    // Open: 226 + the panel's width narrower than the client area.
    QTest::newRow("shown, open") << QSize(1280, 984) << true << 170 << QRect(192, 94, 884, 864)
                                 << QRect(1076, 94, 198, 864) << QRect(0, 0, 170, 864)
                                 << QRect(170, 0, 28, 864) << QRect(1, 35, 168, 828);
    // Panel widths up to 40 count as collapsed: the pane stays 28 wide and content is 1000 − 198 −
    // 28 = 774.
    QTest::newRow("40 wide counts as collapsed")
        << QSize(1000, 700) << true << 40 << QRect(192, 94, 774, 580) << QRect(966, 94, 28, 580)
        << QRect(0, 0, 0, 580) << QRect(-1, 0, 28, 580) << QRect(1, 35, 168, 544);
    // From 41 the pane opens: content is 1000 − 226 − 41 = 733, the pane 198 wide at 192 + 733 =
    // 925.
    QTest::newRow("41 wide counts as open")
        << QSize(1000, 700) << true << 41 << QRect(192, 94, 733, 580) << QRect(925, 94, 198, 580)
        << QRect(0, 0, 170, 580) << QRect(170, 0, 28, 580) << QRect(1, 35, 168, 544);
    // With the pane hidden the content keeps its full 802, while the open pane's rectangles still
    // follow it, past the client's right edge.
    QTest::newRow("hidden, open") << QSize(1000, 700) << false << 170 << QRect(192, 94, 802, 580)
                                  << QRect(994, 94, 198, 580) << QRect(0, 0, 170, 580)
                                  << QRect(170, 0, 28, 580) << QRect(1, 35, 168, 544);
    // A client this small gives negative sizes, passed on unclamped: 150 − 198 − 28 = −76 wide,
    // 100 − 120 = −20 high.
    QTest::newRow("too small") << QSize(150, 100) << true << 0 << QRect(192, 94, -76, -20)
                               << QRect(116, 94, 28, -20) << QRect(0, 0, 0, -20)
                               << QRect(-1, 0, 28, -20) << QRect(1, 35, 168, -56);
  }
  void contentAndAssistant() {
    QFETCH(QSize, client);
    QFETCH(bool, shown);
    QFETCH(int, panelWidth);
    const wb::UnitRects r = LayOutMainWindow(client, shown, designed(panelWidth));
    // Compares x, y, width and height one by one, so the negative sizes of the last row are
    // checked exactly as listed.
    auto same = [](const QRect& a, const QRect& b) {
      return a.x() == b.x() && a.y() == b.y() && a.width() == b.width() && a.height() == b.height();
    };
    QFETCH(QRect, content);
    QFETCH(QRect, assistant);
    QFETCH(QRect, panel);
    QFETCH(QRect, tabs);
    QFETCH(QRect, templates);
    QVERIFY(same(r.value("窗口框"), content));
    QVERIFY(same(r.value("助手外形框"), assistant));
    QVERIFY(same(r.value("模板外形框"), panel));
    QVERIFY(same(r.value("助手选择夹"), tabs));
    QVERIFY(same(r.value("模板列表框"), templates));
  }

  // The rest of the window follows the client size the same way at any size.
  void followsClientSize_data() {
    QTest::addColumn<QSize>("client");
    QTest::newRow("1024x738") << QSize(1024, 738);
    QTest::newRow("1366x728") << QSize(1366, 728);
    QTest::newRow("1920x1040") << QSize(1920, 1040);
    QTest::newRow("odd 1001x701") << QSize(1001, 701);
  }
  void followsClientSize() {
    QFETCH(QSize, client);
    const int W = client.width(), H = client.height();
    const wb::UnitRects r = LayOutMainWindow(client, false, designed(0));
    // The record frame leaves 198 of width and 120 of height for the rest: at 1000 × 722 that is
    // 802 × 602.
    QCOMPARE(r.value("病历外形框"), QRect(192, 94, W - 198, H - 120));
    QCOMPARE(r.value("办公组件1"), QRect(1, 34, W - 200, H - 155));
    QCOMPARE(r.value("模板组件"), QRect(187, 63, W - 12 - 187, H - 120 - 66));
    // At 722 high, 722 − 249 = 473, the designed height.
    QCOMPARE(r.value("格式模板列表框").height(), H - 120 - 62 - 1 - 66);
    QCOMPARE(r.value("关闭按钮").topLeft(), QPoint(W - 47, 1));
    QCOMPARE(r.value("菜单框").width(), W - 200);
    // The info frame keeps its 156 height and is anchored to the bottom: 722 − 282 = 440.
    QCOMPARE(r.value("信息外形框"), QRect(1, H - 124 - 158, 176, 156));
    // The patient list fills from 98 down to above the info frame: 722 − 384 = 338.
    QCOMPARE(r.value("病人列表框"), QRect(1, 98, 176, H - 124 - 260));
    // The status labels are anchored bottom right: at 1000 × 722, 版本标签 sits at (906, 700) and 广告标签
    // at (540, 700).
    QCOMPARE(r.value("版本标签").topLeft(), QPoint(W - 94, H - 22));
    QCOMPARE(r.value("广告标签").topLeft(), QPoint(W - 460, H - 22));
  }

  // Applying the rectangles never gives a unit a negative size.
  void applyClampsNegativeSizes() {
    QWidget root;
    auto* a = new QWidget(&root);
    const wb::Units units{{"窗口框", a}};
    // A name with no widget is skipped; the negative size becomes zero while the position is kept.
    wb::applyUnitGeometries(units,
                            {{"窗口框", QRect(192, 94, -76, -20)}, {"missing", QRect(1, 1, 1, 1)}});
    QCOMPARE(a->geometry(), QRect(192, 94, 0, 0));
  }
};

QTEST_MAIN(TstMainWindowLayout)
#include "tst_mainwindow_layout.moc"
