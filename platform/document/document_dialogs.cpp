#include "platform/document/document_dialogs.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QDoubleSpinBox>
#include <QFontDatabase>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTableWidget>
#include <QTextEdit>
#include <QVBoxLayout>

#include <functional>
#include <optional>

#include "platform/text/text.h"
#include "platform/ui/fonts.h"

namespace wb {

namespace {

QDialogButtonBox* okCancel(QDialog* d) {
  auto* box = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, d);
  box->button(QDialogButtonBox::Ok)->setText(QStringLiteral("确定"));
  box->button(QDialogButtonBox::Cancel)->setText(QStringLiteral("取消"));
  QObject::connect(box, &QDialogButtonBox::accepted, d, &QDialog::accept);
  QObject::connect(box, &QDialogButtonBox::rejected, d, &QDialog::reject);
  return box;
}

QDoubleSpinBox* spin(QWidget* parent, double lo, double hi, double step, int decimals) {
  auto* s = new QDoubleSpinBox(parent);
  s->setRange(lo, hi);
  s->setSingleStep(step);
  s->setDecimals(decimals);
  return s;
}

QComboBox* alignmentBox(QWidget* parent, bool distributed) {
  auto* c = new QComboBox(parent);
  c->addItems({QStringLiteral("左对齐"), QStringLiteral("居中"), QStringLiteral("右对齐")});
  if (distributed) c->addItem(QStringLiteral("分散对齐"));
  return c;
}

}  // namespace

QStringList FontDialog::families() {
  const QStringList installed = QFontDatabase::families();
  QStringList out;
  QStringList standIns;
  for (const auto& [name, face] : documentFaces()) {
    if (!installed.contains(face)) continue;
    out << name;
    standIns << face;
  }
  for (const QString& face : installed) {
    if (!standIns.contains(face) && !out.contains(face) && !QFontDatabase::isPrivateFamily(face))
      out << face;
  }
  return out;
}

QString FontDialog::shownFamily(const QString& family) {
  for (const auto& [name, face] : documentFaces()) {
    if (family.compare(face, Qt::CaseInsensitive) == 0 ||
        family.compare(name, Qt::CaseInsensitive) == 0)
      return name;
  }
  return family;
}

FontDialog::FontDialog(const QList<QTextCharFormat>& selection, const QFont& base, QWidget* parent)
    : QDialog(parent) {
  setObjectName(QStringLiteral("FontDialog"));
  setWindowTitle(QStringLiteral("字体"));
  QList<QTextCharFormat> formats = selection;
  if (formats.isEmpty()) formats << QTextCharFormat();
  // One value for every format, or nothing when they differ.
  const auto common = [&formats](auto valueOf) -> std::optional<decltype(valueOf(formats[0]))> {
    const auto first = valueOf(formats.first());
    for (const QTextCharFormat& f : formats)
      if (valueOf(f) != first) return std::nullopt;
    return first;
  };

  family = new QComboBox(this);
  family->addItems(families());
  const auto face = common([&base](const QTextCharFormat& f) {
    const QStringList faces = f.fontFamilies().toStringList();
    if (!faces.isEmpty()) return shownFamily(faces.first());
    if (f.hasProperty(QTextFormat::FontFamily))
      return shownFamily(f.stringProperty(QTextFormat::FontFamily));
    return shownFamily(base.family());
  });
  if (face) {
    shownFace_ = *face;
    if (family->findText(shownFace_) < 0) family->insertItem(0, shownFace_);  // kept unless chosen
    family->setCurrentIndex(family->findText(shownFace_));
  } else {
    family->setCurrentIndex(-1);
  }

  size = new QComboBox(this);
  size->setEditable(true);
  for (const char* s : {"8", "9", "10", "10.5", "11", "12", "14", "16", "18", "20", "22", "24",
                        "26", "28", "36", "48", "72"})
    size->addItem(QString::fromLatin1(s));
  const auto points = common([&base](const QTextCharFormat& f) {
    const double p =
        f.hasProperty(QTextFormat::FontPointSize) ? f.fontPointSize() : base.pointSizeF();
    return p > 0 ? p : 10.5;
  });
  size->setCurrentText(points ? QString::number(*points) : QString());
  shownSize_ = size->currentText().toDouble();

  bold = new QCheckBox(QStringLiteral("加粗"), this);
  italic = new QCheckBox(QStringLiteral("倾斜"), this);
  underline = new QCheckBox(QStringLiteral("下划线"), this);
  strikeOut = new QCheckBox(QStringLiteral("删除线"), this);
  const std::function<bool(const QTextCharFormat&)> styleOf[4] = {
      [&base](const QTextCharFormat& f) {
        return f.hasProperty(QTextFormat::FontWeight) ? f.fontWeight() >= QFont::Bold : base.bold();
      },
      [](const QTextCharFormat& f) { return f.fontItalic(); },
      [](const QTextCharFormat& f) { return f.fontUnderline(); },
      [](const QTextCharFormat& f) { return f.fontStrikeOut(); }};
  QCheckBox* const boxes[4] = {bold, italic, underline, strikeOut};
  for (int i = 0; i < 4; ++i) {
    const auto on = common(styleOf[i]);
    QCheckBox* box = boxes[i];
    if (!on) {
      // Half ticked until the user decides; then only on or off.
      box->setTristate(true);
      connect(box, &QCheckBox::stateChanged, box, [box](int state) {
        if (state != Qt::PartiallyChecked) box->setTristate(false);
      });
    }
    shownStyles_[i] = on ? (*on ? Qt::Checked : Qt::Unchecked) : Qt::PartiallyChecked;
    box->setCheckState(shownStyles_[i]);
  }

  auto* form = new QFormLayout;
  form->addRow(QStringLiteral("字体"), family);
  form->addRow(QStringLiteral("字号"), size);
  auto* styles = new QHBoxLayout;
  for (QCheckBox* b : boxes) styles->addWidget(b);
  form->addRow(QStringLiteral("字形"), styles);
  auto* v = new QVBoxLayout(this);
  v->addLayout(form);
  v->addWidget(okCancel(this));
}

QTextCharFormat FontDialog::changes() const {
  QTextCharFormat f;
  // Only a value that differs from what was shown is applied, whatever the
  // selection holds elsewhere.
  if (family->currentIndex() >= 0 && family->currentText() != shownFace_)
    f.setFontFamilies(QStringList{family->currentText()});
  double points = 0;
  const bool ok = wb::readPlainNumber(size->currentText(), &points);
  if (ok && points >= 1 && points <= 1000 && points != shownSize_) f.setFontPointSize(points);
  const QCheckBox* const boxes[4] = {bold, italic, underline, strikeOut};
  for (int i = 0; i < 4; ++i) {
    const Qt::CheckState state = boxes[i]->checkState();
    if (state == Qt::PartiallyChecked || state == shownStyles_[i]) continue;
    const bool on = state == Qt::Checked;
    switch (i) {
      case 0:
        f.setFontWeight(on ? QFont::Bold : QFont::Normal);
        break;
      case 1:
        f.setFontItalic(on);
        break;
      case 2:
        f.setFontUnderline(on);
        break;
      default:
        f.setFontStrikeOut(on);
        break;
    }
  }
  return f;
}

ParagraphDialog::ParagraphDialog(QWidget* parent) : QDialog(parent) {
  setObjectName(QStringLiteral("ParagraphDialog"));
  setWindowTitle(QStringLiteral("段落"));
  auto* form = new QFormLayout;
  leftIndent = spin(this, 0, 500, 1, 1);
  rightIndent = spin(this, 0, 500, 1, 1);
  firstLineIndent = spin(this, -500, 500, 1, 1);
  spaceBefore = spin(this, 0, 500, 1, 1);
  spaceAfter = spin(this, 0, 500, 1, 1);
  lineSpacing = new QSpinBox(this);
  lineSpacing->setRange(50, 500);
  lineSpacing->setSuffix(QStringLiteral(" %"));
  lineSpacing->setValue(100);
  alignment = alignmentBox(this, true);
  form->addRow(QStringLiteral("左缩进(毫米)"), leftIndent);
  form->addRow(QStringLiteral("右缩进(毫米)"), rightIndent);
  form->addRow(QStringLiteral("首行缩进(毫米)"), firstLineIndent);
  form->addRow(QStringLiteral("段前(磅)"), spaceBefore);
  form->addRow(QStringLiteral("段后(磅)"), spaceAfter);
  form->addRow(QStringLiteral("行距"), lineSpacing);
  form->addRow(QStringLiteral("对齐方式"), alignment);
  auto* v = new QVBoxLayout(this);
  v->addLayout(form);
  v->addWidget(okCancel(this));
}

ReplaceDialog::ReplaceDialog(QWidget* parent) : QDialog(parent) {
  setObjectName(QStringLiteral("ReplaceDialog"));
  setWindowTitle(QStringLiteral("查找和替换"));
  findText = new QLineEdit(this);
  replaceText = new QLineEdit(this);
  matchCase = new QCheckBox(QStringLiteral("区分大小写"), this);
  findNextButton = new QPushButton(QStringLiteral("查找下一个"), this);
  replaceButton = new QPushButton(QStringLiteral("替换"), this);
  replaceAllButton = new QPushButton(QStringLiteral("全部替换"), this);
  closeButton = new QPushButton(QStringLiteral("关闭"), this);
  status = new QLabel(this);
  auto* form = new QFormLayout;
  form->addRow(QStringLiteral("查找内容"), findText);
  form->addRow(QStringLiteral("替换为"), replaceText);
  form->addRow(QString(), matchCase);
  auto* buttons = new QHBoxLayout;
  for (QPushButton* b : {findNextButton, replaceButton, replaceAllButton, closeButton}) {
    b->setAutoDefault(false);
    buttons->addWidget(b);
  }
  auto* v = new QVBoxLayout(this);
  v->addLayout(form);
  v->addLayout(buttons);
  v->addWidget(status);
  connect(closeButton, &QPushButton::clicked, this, &QDialog::reject);
}

QList<QPair<QString, QStringList>> SymbolDialog::groups() {
  auto split = [](const QString& s) {
    QStringList out;
    for (const QString& part : s.split(QLatin1Char(' '), Qt::SkipEmptyParts)) out << part;
    return out;
  };
  return {
      {QStringLiteral("常用符号"),
       split(QStringLiteral(
           "℃ ℉ ± × ÷ ≈ ≠ ≤ ≥ < > ∞ ‰ % ° ′ ″ √ ∑ ∵ ∴ ～ · … — ※ § № ★ ☆ ○ ● △ ▲ □ ■ ◇ ◆ ✓ ✗"))},
      {QStringLiteral("箭头"), split(QStringLiteral("↑ ↓ → ← ↗ ↘ ↙ ↖ ⇧ ⇩ ⇒ ⇐ ↔ ↕"))},
      {QStringLiteral("希腊字母"),
       split(QStringLiteral("α β γ δ ε ζ η θ ι κ λ μ ν ξ ο π ρ σ τ υ φ χ ψ ω Α Β Γ Δ Ε Ζ Η Θ Ι Κ Λ "
                            "Μ Ν Ξ Ο Π Ρ Σ Τ Υ Φ Χ Ψ Ω"))},
      {QStringLiteral("罗马数字"),
       split(QStringLiteral("Ⅰ Ⅱ Ⅲ Ⅳ Ⅴ Ⅵ Ⅶ Ⅷ Ⅸ Ⅹ Ⅺ Ⅻ ⅰ ⅱ ⅲ ⅳ ⅴ ⅵ ⅶ ⅷ ⅸ ⅹ"))},
      {QStringLiteral("带圈数字"),
       split(QStringLiteral("① ② ③ ④ ⑤ ⑥ ⑦ ⑧ ⑨ ⑩ ⑪ ⑫ ⑬ ⑭ ⑮ ⑯ ⑰ ⑱ ⑲ ⑳ ⑴ ⑵ ⑶ ⑷ ⑸ ⑹ ⑺ ⑻ ⑼ ⑽"))},
      {QStringLiteral("单位"),
       split(QStringLiteral("mmHg kPa cmH₂O mmol/L μmol/L mg/dL g/L U/L IU ml mL L μg mg g kg mm "
                            "cm m² cm² ㎎ ㎏ ㎜ ㎝ ㎡ ㏄ ㎖ ㎕ bpm 次/分 滴/分 ×10⁹/L ×10¹²/L"))},
      {QStringLiteral("上下标"),
       split(QStringLiteral("⁰ ¹ ² ³ ⁴ ⁵ ⁶ ⁷ ⁸ ⁹ ⁺ ⁻ ₀ ₁ ₂ ₃ ₄ ₅ ₆ ₇ ₈ ₉ ₊ ₋"))},
  };
}

SymbolDialog::SymbolDialog(QWidget* parent) : QDialog(parent) {
  setObjectName(QStringLiteral("SymbolDialog"));
  setWindowTitle(QStringLiteral("符号"));
  group = new QComboBox(this);
  for (const auto& g : groups()) group->addItem(g.first);
  table = new QTableWidget(this);
  table->setSelectionMode(QAbstractItemView::SingleSelection);
  table->setEditTriggers(QAbstractItemView::NoEditTriggers);
  table->horizontalHeader()->hide();
  table->verticalHeader()->hide();
  auto* v = new QVBoxLayout(this);
  v->addWidget(group);
  v->addWidget(table);
  v->addWidget(okCancel(this));
  connect(group, &QComboBox::currentIndexChanged, this, &SymbolDialog::fill);
  connect(table, &QTableWidget::cellDoubleClicked, this, [this] { accept(); });
  fill(0);
  resize(480, 320);
}

void SymbolDialog::fill(int groupIndex) {
  const auto all = groups();
  if (groupIndex < 0 || groupIndex >= all.size()) return;
  const QStringList& items = all[groupIndex].second;
  const int cols = 10;
  table->clear();
  table->setColumnCount(cols);
  table->setRowCount((items.size() + cols - 1) / cols);
  for (int i = 0; i < items.size(); ++i) {
    auto* item = new QTableWidgetItem(items[i]);
    item->setTextAlignment(Qt::AlignCenter);
    table->setItem(i / cols, i % cols, item);
  }
  table->resizeColumnsToContents();
}

QString SymbolDialog::chosen() const {
  const QTableWidgetItem* item = table->currentItem();
  return item ? item->text() : QString();
}

void SymbolDialog::choose(const QString& symbol) {
  const auto all = groups();
  for (int g = 0; g < all.size(); ++g) {
    const int i = all[g].second.indexOf(symbol);
    if (i < 0) continue;
    group->setCurrentIndex(g);
    fill(g);
    table->setCurrentCell(i / 10, i % 10);
    return;
  }
}

PageSetupDialog::PageSetupDialog(const PageSetup& p, QWidget* parent) : QDialog(parent) {
  setObjectName(QStringLiteral("PageSetupDialog"));
  setWindowTitle(QStringLiteral("页面设置"));
  paper = new QComboBox(this);
  paper->addItems({QStringLiteral("A4 (210×297毫米)"), QStringLiteral("B5 (185×267毫米)"),
                   QStringLiteral("自定义")});
  paperWidth = spin(this, 10, 10000, 1, 1);
  paperHeight = spin(this, 10, 10000, 1, 1);
  marginLeft = spin(this, 0, 5000, 1, 1);
  marginTop = spin(this, 0, 5000, 1, 1);
  marginRight = spin(this, 0, 5000, 1, 1);
  marginBottom = spin(this, 0, 5000, 1, 1);
  portrait = new QRadioButton(QStringLiteral("纵向"), this);
  landscape = new QRadioButton(QStringLiteral("横向"), this);
  paperWidth->setValue(p.paperWidth / 10.0);
  paperHeight->setValue(p.paperHeight / 10.0);
  marginLeft->setValue(p.marginLeft / 10.0);
  marginTop->setValue(p.marginTop / 10.0);
  marginRight->setValue(p.marginRight / 10.0);
  marginBottom->setValue(p.marginBottom / 10.0);
  (p.landscape ? landscape : portrait)->setChecked(true);
  paper->setCurrentIndex(p.paperWidth == 2100 && p.paperHeight == 2970   ? 0
                         : p.paperWidth == 1850 && p.paperHeight == 2670 ? 1
                                                                         : 2);
  connect(paper, &QComboBox::currentIndexChanged, this, [this](int i) {
    if (i == 0) {
      paperWidth->setValue(210);
      paperHeight->setValue(297);
    }
    if (i == 1) {
      paperWidth->setValue(185);
      paperHeight->setValue(267);
    }
  });
  auto* form = new QFormLayout;
  form->addRow(QStringLiteral("纸张"), paper);
  form->addRow(QStringLiteral("宽度(毫米)"), paperWidth);
  form->addRow(QStringLiteral("高度(毫米)"), paperHeight);
  form->addRow(QStringLiteral("左边距(毫米)"), marginLeft);
  form->addRow(QStringLiteral("上边距(毫米)"), marginTop);
  form->addRow(QStringLiteral("右边距(毫米)"), marginRight);
  form->addRow(QStringLiteral("下边距(毫米)"), marginBottom);
  auto* orient = new QHBoxLayout;
  orient->addWidget(portrait);
  orient->addWidget(landscape);
  form->addRow(QStringLiteral("方向"), orient);
  auto* v = new QVBoxLayout(this);
  v->addLayout(form);
  v->addWidget(okCancel(this));
}

PageSetup PageSetupDialog::page() const {
  PageSetup p;
  p.paperWidth = qRound(paperWidth->value() * 10);
  p.paperHeight = qRound(paperHeight->value() * 10);
  p.marginLeft = qRound(marginLeft->value() * 10);
  p.marginTop = qRound(marginTop->value() * 10);
  p.marginRight = qRound(marginRight->value() * 10);
  p.marginBottom = qRound(marginBottom->value() * 10);
  p.landscape = landscape->isChecked();
  return p;
}

PageNumberDialog::PageNumberDialog(QWidget* parent) : QDialog(parent) {
  setObjectName(QStringLiteral("PageNumberDialog"));
  setWindowTitle(QStringLiteral("页码"));
  position = new QComboBox(this);
  position->addItems({QStringLiteral("页眉"), QStringLiteral("页脚")});
  position->setCurrentIndex(1);
  alignment = alignmentBox(this, false);
  alignment->setCurrentIndex(1);
  auto* form = new QFormLayout;
  form->addRow(QStringLiteral("位置"), position);
  form->addRow(QStringLiteral("对齐方式"), alignment);
  auto* v = new QVBoxLayout(this);
  v->addLayout(form);
  v->addWidget(okCancel(this));
}

TableSizeDialog::TableSizeDialog(QWidget* parent) : QDialog(parent) {
  setObjectName(QStringLiteral("TableSizeDialog"));
  setWindowTitle(QStringLiteral("插入表格"));
  rows = new QSpinBox(this);
  rows->setRange(1, 500);
  rows->setValue(2);
  columns = new QSpinBox(this);
  columns->setRange(1, 50);
  columns->setValue(2);
  auto* form = new QFormLayout;
  form->addRow(QStringLiteral("行数"), rows);
  form->addRow(QStringLiteral("列数"), columns);
  auto* v = new QVBoxLayout(this);
  v->addLayout(form);
  v->addWidget(okCancel(this));
}

PartEditDialog::PartEditDialog(const QString& title, QWidget* parent) : QDialog(parent) {
  setWindowTitle(title);
  editor = new QTextEdit(this);
  alignment = alignmentBox(this, true);
  alignment->setCurrentIndex(1);
  auto* form = new QFormLayout;
  form->addRow(QStringLiteral("对齐方式"), alignment);
  auto* v = new QVBoxLayout(this);
  v->addWidget(editor);
  v->addLayout(form);
  v->addWidget(okCancel(this));
  resize(560, 220);
}

ObjectPropertiesDialog::ObjectPropertiesDialog(QWidget* parent) : QDialog(parent) {
  setObjectName(QStringLiteral("ObjectPropertiesDialog"));
  setWindowTitle(QStringLiteral("对象属性"));
  cellName = new QLineEdit(this);
  cellLocked = new QCheckBox(QStringLiteral("锁定单元格"), this);
  tableName = new QLineEdit(this);
  tableProtected = new QCheckBox(QStringLiteral("禁止编辑表格"), this);
  textBoxName = new QLineEdit(this);
  textBoxProtected = new QCheckBox(QStringLiteral("禁止编辑文本框"), this);
  auto group = [this](const QString& title, QLineEdit* name, QCheckBox* flag) {
    auto* g = new QGroupBox(title, this);
    auto* f = new QFormLayout(g);
    f->addRow(QStringLiteral("名称"), name);
    f->addRow(QString(), flag);
    return g;
  };
  auto* v = new QVBoxLayout(this);
  v->addWidget(group(QStringLiteral("单元格"), cellName, cellLocked));
  v->addWidget(group(QStringLiteral("表格"), tableName, tableProtected));
  v->addWidget(group(QStringLiteral("文本框"), textBoxName, textBoxProtected));
  v->addWidget(okCancel(this));
}

}  // namespace wb
