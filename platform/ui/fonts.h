#pragma once
#include <QList>
#include <QPair>
#include <QString>

namespace wb {
// The faces that documents and layouts name, each with the installed face that
// stands in for it: ASCII exactly half as wide as Chinese for 宋体 and 楷体_GB2312.
const QList<QPair<QString, QString>>& documentFaces();
// Maps those names onto their stand-ins; called once at start.
void installFontSubstitutions();
}  // namespace wb
