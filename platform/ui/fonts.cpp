#include "platform/ui/fonts.h"

#include <QFont>

namespace wb {
const QList<QPair<QString, QString>>& documentFaces() {
  // No Hei face is installed by default (Debian's take over the default face for
  // Chinese text); where a site installs this one, documents in 黑体 show in it.
  static const QList<QPair<QString, QString>> faces = {
      {QStringLiteral("宋体"), QStringLiteral("AR PL UMing CN")},
      {QStringLiteral("楷体_GB2312"), QStringLiteral("AR PL UKai CN")},
      {QStringLiteral("黑体"), QStringLiteral("WenQuanYi Zen Hei")}};
  return faces;
}

void installFontSubstitutions() {
  for (const auto& [name, face] : documentFaces()) QFont::insertSubstitution(name, face);
}
}  // namespace wb
