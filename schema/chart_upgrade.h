#pragma once
// Version 6 of dzbl.mdb's chart rows (体温单).

namespace wb {
class Database;
}

namespace wb::schema {

// Brings the chart rows of an older dzbl.mdb to version 6, inside the
// caller's transaction: the column 记录者明细, which keeps who recorded each
// value of a row, is added where missing; and each listed event stored in
// the other pair of columns than its item's (a 手术 in 事项2, a 外出 in 事项1)
// is moved into its own pair with its time, where that pair is free or holds
// the misplaced event of the other pair. An event whose pair holds something
// else stays where it is: which of the two the nurse meant cannot be told.
bool upgradeChartRows(wb::Database& db);

}  // namespace wb::schema
