#pragma once
// An upgrade step of dzbl.mdb: the name initials that earlier versions took
// from a name's own characters rather than its compatibility form.

#include <QString>

namespace wb {
class Database;
}

namespace wb::schema {

// Gives every patient of `table` (one of the three states') whose name is not in its compatibility
// form (NFKC: a name typed with full-width letters, "ＪＯＨＮ", or a compatibility ideograph) the
// initials that form has, where its stored 姓名检索 differs: earlier versions stored none for such
// names, and the search by initials missed these patients. Every other row is left as it is. Inside
// the caller's transaction.
bool retakeCompatibilityInitials(wb::Database& db, const QString& table);

}  // namespace wb::schema
