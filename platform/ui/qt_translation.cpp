#include "platform/ui/qt_translation.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QPointer>
#include <QTranslator>

namespace wb {

void installQtTranslation() {
  // Owned by the application object, so it goes with it.
  static QPointer<QTranslator> texts;
  if (texts) return;
  texts = new QTranslator(QCoreApplication::instance());
  if (texts->load(QLocale(QLocale::Chinese, QLocale::China), QStringLiteral("qtbase"),
                  QStringLiteral("_"), QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
    QCoreApplication::installTranslator(texts);
}

}  // namespace wb
