#pragma once
// The window that shows one assistant-template entry over the content frame:
// read it, edit it, save it back, store it as a new template, delete it, open
// a file into it, or import it into the patient's record.

#include <QVariant>
#include <QWidget>

class QMenu;
class QToolButton;
namespace wb {
class DocumentEditor;
}

class TemplateDocumentWindow : public QWidget {
  Q_OBJECT
 public:
  explicit TemplateDocumentWindow(QWidget* parent = nullptr);
  wb::DocumentEditor* editor() const { return editor_; }  // 办公组件
  QMenu* popupMenu() const { return popup_; }             // 助手菜单
  QToolButton* button(const QString& name) const;
  // Which buttons the entry of `tab` allows.
  void applyButtonStates(int tab);
  // Shows the popup with the items the current tab allows (at `globalPos`).
  void OnOfficeComponentRightClicked(const QPoint& globalPos);
  // Sets the popup's items as OnOfficeComponentRightClicked would, without showing it.
  void preparePopup();
  // The entry's content as stored when the window opened it or last saved it:
  // a save writes only over that one.
  const QVariant& storedContent() const { return storedContent_; }
  void setStoredContent(const QVariant& content) { storedContent_ = content; }

 protected:
  void resizeEvent(QResizeEvent* event) override;

 private:
  void OnTemplateDocumentWindowCreated();
  void OnTemplateDocumentWindowResized();
  void OnTemplateDocumentWindowOpenButtonClicked();
  wb::DocumentEditor* editor_ = nullptr;
  QMenu* popup_ = nullptr;
  QVariant storedContent_;
};

// The loaded window, or nullptr.
TemplateDocumentWindow* templateDocumentWindow();
// Loads the window when it is not loaded and places it over the content frame.
TemplateDocumentWindow* LoadTemplateDocumentWindow();
// Unloads the window (if loaded): the home tool bar and the menu frame work again.
void UnloadTemplateDocumentWindow();

void SaveAssistantTemplate();
void DeleteSelectedTemplate();
