#pragma once
// The blank base documents that the 基础模板 row of a fresh fwqdz.mdb carries.
#include <QByteArray>

namespace wb::schema {
enum class Paper { A4, B5 };
QByteArray blankDocument(Paper paper);
}  // namespace wb::schema
