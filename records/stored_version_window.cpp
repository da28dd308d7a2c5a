#include "records/stored_version_window.h"

#include <QPointer>
#include <QVBoxLayout>

#include "platform/document/document_editor.h"
#include "startup/main_window.h"

namespace {
QPointer<StoredVersionWindow> theWindow;
}  // namespace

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
  // Beside the user's own document: the right half of the main window.
  if (const MainWindow* w = mainWindow()) {
    const QRect r = w->geometry();
    setGeometry(r.x() + r.width() / 2, r.y(), r.width() / 2, r.height());
  } else {
    resize(640, 720);
  }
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
