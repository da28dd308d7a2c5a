#pragma once
#include <QString>
#include <QUrl>

namespace wb {

// Hands `url` to the desktop's opener (`opener`, xdg-open by default) and says
// whether anything took it: the opener's own answer when it ends within
// `waitMs`, yes while it is still running after that (it then runs the viewer
// in its own place). Merely starting the opener is no proof: without any
// program for the page it starts, finds nothing and fails.
bool openWithDesktop(const QUrl& url, const QString& opener = QString(), int waitMs = 3000);

}  // namespace wb
