#pragma once
// Damaged rows against every reading path of the program: a small ward made by
// the fixture generator, hostile values written into its columns as another
// tool, a disk fault or an older program would leave them, and a walk through
// the windows that only read. A walk must end (no crash, no hang, no sanitizer
// report) and must leave every table of both files as it found it.
//
// Shared by the test (a bounded set of damages) and bench/rows (random damages
// for as long as it is let run).

#include <QByteArray>
#include <QMap>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVector>

#include <functional>

namespace wbtest::rows {

// One kind of hostile value. `text` stores the bytes of `value` as TEXT as they
// are (invalid UTF-8 included); `cellsPerTable` bounds how many cells of a
// table get it (a megabyte in every cell would only measure the disk).
struct Hostile {
  QString name;
  QVariant value;
  bool text = false;
  int cellsPerTable = -1;
};
QVector<Hostile> hostileValues();

// Writes dzbl.mdb and fwqdz.mdb into `folder`: a few patients in each state
// with records, chart and log rows, and rows in every other table the program
// reads (admission log, assistant templates, dictionary settings).
bool makeWard(const QString& folder, QString* error);

// Every table of our two files with the columns that may be damaged (all but
// the row number itself).
struct TableColumns {
  QString file;  // "dzbl.mdb" or "fwqdz.mdb"
  QString table;
  QStringList columns;
};
QVector<TableColumns> damageableColumns(const QString& folder);

// Writes into each cell of `folder`'s files the hostile value that `pick`
// chooses for it (table index, row index in rowid order, column index; nullptr
// leaves the cell). The first row of every table is left whole, so that joins
// still find damaged rows beside it. Returns the number of cells written.
using CellPick = std::function<const Hostile*(int table, int row, int column)>;
int damage(const QString& folder, const CellPick& pick);

// A digest of every row of every table of a file, read by SQLite alone.
QMap<QString, QByteArray> tableDigests(const QString& path);

// What a walk saw: the texts of the messages and windows it was shown, and
// what went wrong (an unexpected window, a table changed by reading).
struct WalkReport {
  QStringList shown;
  QStringList faults;
  int steps = 0;
};

// Logs in and walks every reading path over the program folder `folder`
// (the program's globals already set up by a TestProgram on it).
WalkReport walk(const QString& folder);

}  // namespace wbtest::rows
