#pragma once
// The version of a record or template that another user stored, opened from
// the question before replacing it: read-only, beside the user's own, so that
// she can copy from it before and after she answers.

#include <QVariant>
#include <QWidget>

namespace wb {
class DocumentEditor;
}

class StoredVersionWindow : public QWidget {
  Q_OBJECT
 public:
  // `stored` is document bytes or, for text templates, a text.
  StoredVersionWindow(const QString& what, const QVariant& stored, QWidget* parent);
  wb::DocumentEditor* editor() const { return editor_; }

 private:
  wb::DocumentEditor* editor_ = nullptr;
};

// Opens `stored` read-only in place of the one opened before (over `parent`,
// the question while it is asked).
StoredVersionWindow* OpenStoredVersionWindow(const QString& what, const QVariant& stored,
                                             QWidget* parent);
// The open one, or nullptr.
StoredVersionWindow* storedVersionWindow();
