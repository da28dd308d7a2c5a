#pragma once
// The version of a record or template that another user stored, opened from
// the question before replacing it: read-only, beside the user's own, so that
// she can copy from it before and after she answers. Escape closes it.

#include <QRect>
#include <QVariant>
#include <QWidget>

namespace wb {
class DocumentEditor;
}
class QKeyEvent;

class StoredVersionWindow : public QWidget {
  Q_OBJECT
 public:
  // `stored` is document bytes or, for text templates, a text.
  StoredVersionWindow(const QString& what, const QVariant& stored, QWidget* parent);
  wb::DocumentEditor* editor() const { return editor_; }

 protected:
  void keyPressEvent(QKeyEvent* event) override;

 private:
  wb::DocumentEditor* editor_ = nullptr;
};

// Where the window stands beside the question whose frame is `question` and
// whose buttons are at `buttons` (both in screen coordinates), on a screen
// whose available area is `screen`: beside the question on the side with
// more room; where neither side has room for a readable page, above or below
// it; and where there is no room at all, beside it but ending above its
// buttons. It never covers the buttons.
QRect StoredVersionPlace(const QRect& screen, const QRect& question, const QRect& buttons);

// Opens `stored` read-only in place of the one opened before, beside
// `parent` (the question while it is asked).
StoredVersionWindow* OpenStoredVersionWindow(const QString& what, const QVariant& stored,
                                             QWidget* parent);
// The open one, or nullptr.
StoredVersionWindow* storedVersionWindow();
