#include <QComboBox>
#include <QDateEdit>
#include <QHeaderView>
#include <QLineEdit>
#include <QSignalSpy>
#include <QTableView>
#include <QTest>

#include "platform/ui/grid_unit.h"

using wb::GridUnit;

namespace {

// A grid of `rows` rows (the header row included) and `columns` columns,
// every cell holding "r,c".
void fill(GridUnit& g, int rows, int columns) {
  g.setColumnCount(columns);
  g.setRowCount(rows);
  for (int r = 0; r < rows; ++r)
    for (int c = 0; c < columns; ++c) g.SetGridCell(r, c, QStringLiteral("%1,%2").arg(r).arg(c));
}

QStringList column(const GridUnit& g, int c) {
  QStringList out;
  for (int r = 0; r < g.rowCount(); ++r) out << g.GetGridCell(r, c);
  return out;
}

void closeEditors() { QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete); }

// `rows` rows of two cells "r,c" (row 7 has only its first), counting the reads.
class CountingSource : public wb::GridRowSource {
 public:
  CountingSource(int rows, int* reads) : rows_(rows), reads_(reads) {}
  int rowCount() const override { return rows_; }
  QList<QStringList> readRows(int first, int count) override {
    ++*reads_;
    QList<QStringList> out;
    for (int r = first; r < first + count; ++r)
      out << (r == 7 ? QStringList{"7,0"}
                     : QStringList{QStringLiteral("%1,0").arg(r), QStringLiteral("%1,1").arg(r)});
    return out;
  }

 private:
  int rows_;
  int* reads_;
};

}  // namespace

class TstGridUnit : public QObject {
  Q_OBJECT

 private Q_SLOTS:
  // Grid coordinates are the same in both styles; only where row 0 is shown differs.
  void headerRowInBothStyles_data() {
    QTest::addColumn<int>("style");
    QTest::newRow("in body") << int(GridUnit::HeaderInBody);
    QTest::newRow("as caption") << int(GridUnit::HeaderAsCaption);
  }
  void headerRowInBothStyles() {
    QFETCH(int, style);
    GridUnit g(nullptr, GridUnit::HeaderStyle(style));
    fill(g, 3, 2);
    QAbstractItemModel* m = g.view()->model();
    const int shift = style == GridUnit::HeaderAsCaption ? 1 : 0;
    QCOMPARE(m->rowCount(), 3 - shift);
    QCOMPARE(m->index(0, 1).data().toString(), QStringLiteral("%1,1").arg(shift));
    if (shift) QCOMPARE(m->headerData(1, Qt::Horizontal).toString(), QStringLiteral("0,1"));

    QSignalSpy moved(&g, &GridUnit::currentCellChanged);
    g.setCurrentCell(2, 1);
    QCOMPARE(g.currentRow(), 2);
    QCOMPARE(g.currentColumn(), 1);
    QCOMPARE(moved.last(), QVariantList({2, 1}));
    QCOMPARE(g.view()->currentIndex().row(), 2 - shift);
    g.setCurrentCell(-1, -1);
    QCOMPARE(g.currentRow(), -1);

    // The header row is never edited or deleted, and always there.
    QVERIFY(g.isCellReadOnly(0, 0));
    g.EditGridCell(0, 0);
    QVERIFY(!g.findChild<QLineEdit*>());
    g.DeleteGridRow(0);
    g.setRowCount(0);
    QCOMPARE(g.rowCount(), 1);
    QCOMPARE(g.GetGridCell(0, 1), QStringLiteral("0,1"));
  }

  // Outside the grid nothing is written and "" is read; empty cells read "".
  void outsideTheGrid() {
    GridUnit g;
    fill(g, 2, 2);
    g.SetGridCell(2, 0, "x");
    g.SetGridCell(0, 2, "x");
    g.SetGridCell(-1, 0, "x");
    g.SetGridCheck(5, 5, true);
    g.setRowData(9, 1);
    QCOMPARE(g.rowCount(), 2);
    QCOMPARE(g.columnCount(), 2);
    for (const QPoint& at : {QPoint(2, 0), QPoint(0, 2), QPoint(-1, -1)}) {
      QCOMPARE(g.GetGridCell(at.x(), at.y()), QStringLiteral(""));
      QVERIFY(!g.GetGridCell(at.x(), at.y()).isNull());
    }
    QVERIFY(!g.GetGridCheck(5, 5));
    QVERIFY(!g.rowData(9).isValid());
    const int r = g.InsertGridRow();
    QCOMPARE(r, 2);
    QVERIFY(!g.GetGridCell(r, 1).isNull());
  }

  // A deleted row takes its texts, marks, checks and key with it; the rows
  // below keep theirs. Fewer and more columns keep the cells that remain.
  void rowsAndColumnsKeepTheirCells() {
    GridUnit g;
    fill(g, 5, 3);
    g.SetGridColumnInputKind(2, GridUnit::CheckInput);
    for (int r = 1; r < 5; ++r) g.setRowData(r, r * 10);
    g.SetGridRangeReadOnly(2, 0, 2, 2);
    g.SetGridCheck(3, 2, true);
    g.DeleteGridRow(2);
    QCOMPARE(column(g, 0), QStringList({"0,0", "1,0", "3,0", "4,0"}));
    QCOMPARE(g.rowData(2).toInt(), 30);
    QVERIFY(!g.isCellReadOnly(2, 1));
    QVERIFY(g.GetGridCheck(2, 2) && !g.GetGridCheck(3, 2));

    g.setColumnWidth(0, 77);
    g.setColumnCount(2);
    g.setColumnCount(4);
    QCOMPARE(g.GetGridCell(3, 1), QStringLiteral("4,1"));
    QCOMPARE(g.GetGridCell(3, 2), QStringLiteral(""));
    QCOMPARE(g.columnWidth(0), 77);
    QCOMPARE(g.columnInputKind(2), GridUnit::TextInput);  // the dropped column's editor went

    g.ResetGridFormatting();
    QCOMPARE(g.rowCount(), 1);
    QCOMPARE(g.columnCount(), 1);
    QCOMPARE(g.GetGridCell(0, 0), QStringLiteral(""));
  }

  // Each input kind's editor starts from the cell's text and writes back what
  // was chosen; only the user's change is reported.
  void editors_data() {
    QTest::addColumn<int>("kind");
    QTest::addColumn<QString>("stored");
    QTest::addColumn<QString>("typed");  // "" leaves the editor as it opened
    QTest::addColumn<QString>("shown");  // the editor's text when opened
    QTest::addColumn<QString>("result");
    QTest::newRow("text") << int(GridUnit::TextInput) << "a'b"
                          << "c\"d"
                          << "a'b"
                          << "c\"d";
    QTest::newRow("date") << int(GridUnit::DateInput) << "2013-5-6"
                          << "2013-06-07"
                          << "2013-05-06"
                          << "2013-06-07";
    QTest::newRow("date kept") << int(GridUnit::DateInput) << "2013-5-6"
                               << ""
                               << "2013-05-06"
                               << "2013-05-06";
    QTest::newRow("list typed") << int(GridUnit::ListInput) << "下4"
                                << "中午"
                                << "下4"
                                << "中午";
    QTest::newRow("list unlisted kept") << int(GridUnit::ListInput) << "中午"
                                        << ""
                                        << "中午"
                                        << "中午";
    QTest::newRow("choice chosen") << int(GridUnit::ChoiceInput) << "上4"
                                   << "下4"
                                   << "上4"
                                   << "下4";
    QTest::newRow("choice unlisted kept") << int(GridUnit::ChoiceInput) << "主任"
                                          << ""
                                          << ""
                                          << "主任";
  }
  void editors() {
    QFETCH(int, kind);
    QFETCH(QString, stored);
    QFETCH(QString, typed);
    QFETCH(QString, shown);
    QFETCH(QString, result);
    GridUnit g(nullptr, GridUnit::HeaderAsCaption);
    g.setColumnCount(2);
    g.setRowCount(2);
    g.SetGridColumnInputKind(1, GridUnit::InputKind(kind), {"上4", "下4"});
    QSignalSpy edited(&g, &GridUnit::cellEdited);
    g.SetGridCell(1, 1, stored);
    QCOMPARE(edited.count(), 0);

    g.EditGridCell(1, 1);
    if (auto* e = g.findChild<QDateEdit*>()) {
      QCOMPARE(e->text(), shown);
      if (!typed.isEmpty()) e->setDate(QDate::fromString(typed, Qt::ISODate));
    } else if (auto* e = g.findChild<QComboBox*>()) {
      QCOMPARE(e->isEditable(), kind == GridUnit::ListInput);
      QCOMPARE(e->currentText(), shown);
      if (!typed.isEmpty()) e->setCurrentText(typed);
    } else {
      auto* line = g.findChild<QLineEdit*>();
      QVERIFY(line);
      QCOMPARE(line->text(), shown);
      line->setText(typed);
    }
    g.CommitOpenEditor();
    closeEditors();
    QCOMPARE(g.GetGridCell(1, 1), result);
    if (result == stored) QCOMPARE(edited.count(), 0);
    else QCOMPARE(edited.takeFirst(), QVariantList({1, 1, result}));
  }

  // A million rows from a source: only the blocks read are held, a few at a
  // time; their cells are read-only; changing the rows lets the source go.
  void rowSourceIsReadAsShown() {
    GridUnit g;
    g.setColumnCount(3);
    g.SetGridCell(0, 0, "编号");
    int reads = 0;
    g.setRowSource(std::make_unique<CountingSource>(1000000, &reads));
    QCOMPARE(g.rowCount(), 1000001);
    QCOMPARE(g.view()->model()->rowCount(), 1000001);
    QCOMPARE(reads, 0);
    QCOMPARE(g.GetGridCell(0, 0), QStringLiteral("编号"));
    QCOMPARE(g.GetGridCell(1, 1), QStringLiteral("0,1"));
    QCOMPARE(g.GetGridCell(256, 0), QStringLiteral("255,0"));  // the same block
    QCOMPARE(reads, 1);
    QCOMPARE(g.GetGridCell(1000000, 0), QStringLiteral("999999,0"));
    QCOMPARE(g.GetGridCell(1000000, 2), QStringLiteral(""));  // a column the source lacks
    QCOMPARE(g.GetGridCell(8, 1), QStringLiteral(""));        // a short row
    QVERIFY(!g.GetGridCell(8, 1).isNull());
    QCOMPARE(reads, 2);
    // Many blocks later the first has been let go and is read again.
    for (int block = 1; block <= 64; ++block) g.GetGridCell(1 + block * 256, 0);
    reads = 0;
    QCOMPARE(g.GetGridCell(1, 0), QStringLiteral("0,0"));
    QCOMPARE(reads, 1);

    g.SetGridColumnAlignment(1, Qt::AlignRight);
    QCOMPARE(g.view()->model()->index(4, 1).data(Qt::TextAlignmentRole).toInt(),
             int(Qt::AlignRight | Qt::AlignVCenter));
    QVERIFY(g.isCellReadOnly(5, 0));
    g.SetGridCell(5, 0, "x");
    g.EditGridCell(5, 0);
    QVERIFY(!g.findChild<QLineEdit*>());
    g.DeleteGridRow(5);
    QCOMPARE(g.GetGridCell(5, 0), QStringLiteral("4,0"));
    QCOMPARE(g.rowCount(), 1000001);

    QCOMPARE(g.AppendGridRows({{"a", "b", "c"}, {"d"}}), 1);
    QCOMPARE(g.rowCount(), 3);
    QCOMPARE(column(g, 0), QStringList({"编号", "a", "d"}));
    QCOMPARE(g.GetGridCell(2, 2), QStringLiteral(""));
    QVERIFY(!g.isCellReadOnly(1, 0));
  }

  // Read-only cells and a grid that may not be edited open no editor and take
  // no check from the user; the program still writes them.
  void readOnlyCells() {
    GridUnit g;
    fill(g, 3, 2);
    g.SetGridColumnInputKind(1, GridUnit::CheckInput);
    QAbstractItemModel* m = g.view()->model();
    g.SetGridRangeReadOnly(1, 0, 1, 1);
    g.EditGridCell(1, 0);
    QVERIFY(!g.findChild<QLineEdit*>());
    QVERIFY(!m->setData(m->index(1, 1), Qt::Checked, Qt::CheckStateRole));
    QVERIFY(m->setData(m->index(2, 1), Qt::Checked, Qt::CheckStateRole));
    QVERIFY(g.GetGridCheck(2, 1));
    g.SetGridCell(1, 0, "by program");
    QCOMPARE(g.GetGridCell(1, 0), QStringLiteral("by program"));
    g.SetGridRangeReadOnly(1, 0, 1, 1, false);
    QVERIFY(!g.isCellReadOnly(1, 0));

    g.setGridEditable(false);
    g.EditGridCell(2, 0);
    QVERIFY(!g.findChild<QLineEdit*>());
    QVERIFY(!m->setData(m->index(2, 1), Qt::Unchecked, Qt::CheckStateRole));
    QVERIFY(g.GetGridCheck(2, 1));
  }
};

QTEST_MAIN(TstGridUnit)
#include "tst_grid_unit.moc"
