#pragma once
// Edit boxes that never hold half a character.
//
// Qt cuts the text of an edit box at the box's length limit by UTF-16 code
// units, which can split a character pair (an emoji) and leave half of it,
// stored later as invalid text. A box kept whole drops such a half at once.

#include <QDateTime>

class QDateTimeEdit;
class QLineEdit;

namespace wb {

// Keeps `box` whole from now on.
void keepWholeCharacters(QLineEdit* box);

// Keeps every edit box of the application whole, each from the time it is
// first made ready to show (typing and pasting need a shown box). Installed
// once at start, after the application object exists.
void installWholeCharacterEditBoxes();

// The date and time `box` shows: parts its format does not show (the seconds
// of a box that shows minutes) are zero, not what the box held from the moment
// it was filled. What the user set is what is stored.
QDateTime shownDateTime(const QDateTimeEdit* box);

}  // namespace wb
