/*
 * Keeps line edits free of broken character-pair halves: keepWholeCharacters hooks one box, and an
 * application-wide event filter hooks each QLineEdit as it is polished. A property marks hooked
 * boxes so each gets one connection. shownDateTime reads a date-time edit as shown.
 */
#include "platform/ui/edit_boxes.h"

#include <QApplication>
#include <QDateTimeEdit>
#include <QEvent>
#include <QLineEdit>
#include <QPointer>

#include "platform/text/text.h"

namespace wb {

namespace {

const char* const kKeptWhole = "wbKeptWhole";

class WholeCharacterFilter : public QObject {
 public:
  using QObject::QObject;
  // Returns false so the Polish event still reaches the box.
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::Polish)
      if (auto* box = qobject_cast<QLineEdit*>(watched)) keepWholeCharacters(box);
    return false;
  }
};

}  // namespace

void keepWholeCharacters(QLineEdit* box) {
  if (!box || box->property(kKeptWhole).toBool()) return;
  box->setProperty(kKeptWhole, true);
  QObject::connect(box, &QLineEdit::textChanged, box, [box](const QString& text) {
    const QString whole = withoutBrokenPairs(text);
    // The setText below emits textChanged again; that second call finds nothing broken and returns
    // here.
    if (whole.size() == text.size()) return;
    // The caret stays after the same characters.
    const int cursor = box->cursorPosition();
    // For "a", a lone high half, then "b" with the caret at 2, the left part cleans to "a", so the
    // caret goes to 1.
    const int before = static_cast<int>(withoutBrokenPairs(text.left(cursor)).size());
    box->setText(whole);
    box->setCursorPosition(before);
  });
}

void installWholeCharacterEditBoxes() {
  // QPointer clears if the filter is deleted with its application, so a later application gets a
  // new one.
  static QPointer<WholeCharacterFilter> filter;
  if (filter || !qApp) return;
  filter = new WholeCharacterFilter(qApp);
  qApp->installEventFilter(filter);
}

QDateTime shownDateTime(const QDateTimeEdit* box) {
  const QDateTime value = box->dateTime();
  const QDateTimeEdit::Sections shown = box->displayedSections();
  const QTime t = value.time();
  // With hours and minutes shown, 8:30:45.120 becomes 8:30:00.000.
  const auto part = [&](QDateTimeEdit::Section section, int v) { return shown & section ? v : 0; };
  return QDateTime(value.date(), QTime(part(QDateTimeEdit::HourSection, t.hour()),
                                       part(QDateTimeEdit::MinuteSection, t.minute()),
                                       part(QDateTimeEdit::SecondSection, t.second()),
                                       part(QDateTimeEdit::MSecSection, t.msec())));
}

}  // namespace wb
