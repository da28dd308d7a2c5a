#pragma once
namespace wb {
// Makes Qt's own texts (the buttons of message boxes, the file, font and print
// dialogs) Chinese. Needs an application object; a second call does nothing.
void installQtTranslation();
}  // namespace wb
