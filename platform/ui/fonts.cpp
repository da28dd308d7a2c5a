#include "platform/ui/fonts.h"

#include <QFont>

namespace wb {
void installFontSubstitutions() {
  QFont::insertSubstitution(QStringLiteral("宋体"), QStringLiteral("AR PL UMing CN"));
  QFont::insertSubstitution(QStringLiteral("楷体_GB2312"), QStringLiteral("AR PL UKai CN"));
}
}  // namespace wb
