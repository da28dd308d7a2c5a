#pragma once
// The modal windows of the word-processing unit. Their fields are public so that
// the editor reads them after the dialog seam ran them, and tests fill them in.

#include <QDialog>

#include "platform/document/document_model.h"

class QCheckBox;
class QComboBox;
class QDoubleSpinBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QSpinBox;
class QTableWidget;
class QTextEdit;

namespace wb {

// Face, size and style of the selection. Only what the user changed applies: a
// new size alone keeps every face of the selection. A property that differs
// within the selection shows empty (a face or size) or half ticked (a style), so
// that any value chosen for it, the one at the caret included, is a change.
// Faces that stand in for a document's own family (宋体, 楷体_GB2312, 黑体) are
// offered under that name.
class FontDialog : public QDialog {
  Q_OBJECT
 public:
  // `selection` holds the formats of the selected text (the caret's alone when
  // nothing is selected); what they leave unset shows as `base`.
  FontDialog(const QList<QTextCharFormat>& selection, const QFont& base, QWidget* parent = nullptr);
  QTextCharFormat changes() const;
  // The documents' family names that an installed face stands in for, then the
  // other installed faces (the stand-ins themselves left out).
  static QStringList families();
  // The name under which `family` is offered.
  static QString shownFamily(const QString& family);
  QComboBox* family;  // no current item when the selection mixes faces
  QComboBox* size;    // points, editable; empty when the selection mixes sizes
  QCheckBox* bold;
  QCheckBox* italic;
  QCheckBox* underline;
  QCheckBox* strikeOut;

 private:
  // What the dialog showed at first: an empty face, a size of 0 or a half tick
  // for a property that the selection mixes.
  QString shownFace_;
  double shownSize_ = 0;
  Qt::CheckState shownStyles_[4] = {};
};

class ParagraphDialog : public QDialog {
  Q_OBJECT
 public:
  explicit ParagraphDialog(QWidget* parent = nullptr);
  QDoubleSpinBox* leftIndent;  // millimetres
  QDoubleSpinBox* rightIndent;
  QDoubleSpinBox* firstLineIndent;
  QDoubleSpinBox* spaceBefore;  // points
  QDoubleSpinBox* spaceAfter;
  QSpinBox* lineSpacing;  // percent of single spacing
  QComboBox* alignment;   // 0 left 1 centre 2 right 3 distributed
};

class ReplaceDialog : public QDialog {
  Q_OBJECT
 public:
  explicit ReplaceDialog(QWidget* parent = nullptr);
  QLineEdit* findText;
  QLineEdit* replaceText;
  QCheckBox* matchCase;
  QPushButton* findNextButton;
  QPushButton* replaceButton;
  QPushButton* replaceAllButton;
  QPushButton* closeButton;
  QLabel* status;
};

class SymbolDialog : public QDialog {
  Q_OBJECT
 public:
  explicit SymbolDialog(QWidget* parent = nullptr);
  // The signs a clinical record uses, by group.
  static QList<QPair<QString, QStringList>> groups();
  QComboBox* group;
  QTableWidget* table;
  QString chosen() const;
  void choose(const QString& symbol);  // selects it in the table (for keyboards and tests)

 private:
  void fill(int groupIndex);
};

class PageSetupDialog : public QDialog {
  Q_OBJECT
 public:
  explicit PageSetupDialog(const PageSetup& page, QWidget* parent = nullptr);
  PageSetup page() const;
  QComboBox* paper;            // A4, B5, 自定义
  QDoubleSpinBox* paperWidth;  // millimetres
  QDoubleSpinBox* paperHeight;
  QDoubleSpinBox* marginLeft;
  QDoubleSpinBox* marginTop;
  QDoubleSpinBox* marginRight;
  QDoubleSpinBox* marginBottom;
  QRadioButton* portrait;
  QRadioButton* landscape;
};

class PageNumberDialog : public QDialog {
  Q_OBJECT
 public:
  explicit PageNumberDialog(QWidget* parent = nullptr);
  QComboBox* position;   // 0 page header, 1 page footer
  QComboBox* alignment;  // 0 left 1 centre 2 right
};

class TableSizeDialog : public QDialog {
  Q_OBJECT
 public:
  explicit TableSizeDialog(QWidget* parent = nullptr);
  QSpinBox* rows;
  QSpinBox* columns;
};

// Edits a copy of the page header or footer.
class PartEditDialog : public QDialog {
  Q_OBJECT
 public:
  PartEditDialog(const QString& title, QWidget* parent = nullptr);
  QTextEdit* editor;
  QComboBox* alignment;  // 0 left 1 centre 2 right 3 distributed
};

// Names the cell, table and text box at the caret and sets their lock and protection.
class ObjectPropertiesDialog : public QDialog {
  Q_OBJECT
 public:
  explicit ObjectPropertiesDialog(QWidget* parent = nullptr);
  QLineEdit* cellName;
  QCheckBox* cellLocked;
  QLineEdit* tableName;
  QCheckBox* tableProtected;
  QLineEdit* textBoxName;
  QCheckBox* textBoxProtected;
};

}  // namespace wb
