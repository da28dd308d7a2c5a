#include "records/stored_version_window.h"

#include <QKeyEvent>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QVBoxLayout>

#include "platform/document/document_editor.h"
#include "startup/main_window.h"

namespace {
QPointer<StoredVersionWindow> theWindow;

// Between the question and the window (their frames lie outside these rectangles).
constexpr int kGap = 16;
// The least that still shows a readable page; the most that a page needs.
constexpr int kNarrowest = 360, kLowest = 240, kWidest = 900;
}  // namespace

QRect StoredVersionPlace(const QRect& screen, const QRect& question, const QRect& buttons) {
  const int left = question.left() - kGap - screen.left();
  const int right = screen.right() - question.right() - kGap;
  if (qMax(left, right) >= kNarrowest) {
    const int width = qMin(qMax(left, right), kWidest);
    const int x = right >= left ? question.right() + 1 + kGap : question.left() - kGap - width;
    return QRect(x, screen.top(), width, screen.height());
  }
  const int above = question.top() - kGap - screen.top();
  const int below = screen.bottom() - question.bottom() - kGap;
  if (qMax(above, below) >= kLowest) {
    const int y = below >= above ? question.bottom() + 1 + kGap : screen.top();
    return QRect(screen.left(), y, qMin(screen.width(), kWidest), qMax(above, below));
  }
  // No room around it: over the question's text, ending above its buttons.
  return QRect(screen.left(), screen.top(), qMin(screen.width(), kWidest),
               qMax(1, buttons.top() - kGap - screen.top()));
}

StoredVersionWindow::StoredVersionWindow(const QString& what, const QVariant& stored,
                                         QWidget* parent)
    : QWidget(parent, Qt::Window) {
  setObjectName(QStringLiteral("StoredVersionWindow"));
  setAttribute(Qt::WA_DeleteOnClose);
  setWindowTitle(QStringLiteral("现存版本（只读）：") + what);
  editor_ = new wb::DocumentEditor(this);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(editor_);
  if (stored.typeId() == QMetaType::QString) {
    editor_->StartBlankDocument();
    editor_->InsertDocumentText(stored.toString());
  } else if (!editor_->LoadDocumentBytes(stored.toByteArray())) {
    editor_->StartBlankDocument();
  }
  editor_->RenameSheet(QStringLiteral("现存版本（只读）"));
  editor_->SetDocumentProtection(1);
  editor_->SetDocumentModified(false);
  if (parent && parent->screen()) {
    // Beside the question, whose buttons stay in view.
    QRect buttons;
    for (const QPushButton* b : parent->findChildren<QPushButton*>())
      buttons |= QRect(b->mapToGlobal(QPoint(0, 0)), b->size());
    setGeometry(StoredVersionPlace(parent->screen()->availableGeometry(), parent->frameGeometry(),
                                   buttons));
  } else if (const MainWindow* w = mainWindow()) {
    // Beside the user's own document: the right half of the main window.
    const QRect r = w->geometry();
    setGeometry(r.x() + r.width() / 2, r.y(), r.width() / 2, r.height());
  } else {
    resize(640, 720);
  }
}

void StoredVersionWindow::keyPressEvent(QKeyEvent* event) {
  if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
    close();
    return;
  }
  QWidget::keyPressEvent(event);
}

StoredVersionWindow* OpenStoredVersionWindow(const QString& what, const QVariant& stored,
                                             QWidget* parent) {
  if (theWindow) theWindow->close();
  theWindow = new StoredVersionWindow(what, stored, parent);
  theWindow->show();
  theWindow->raise();
  return theWindow.data();
}

StoredVersionWindow* storedVersionWindow() { return theWindow.data(); }
