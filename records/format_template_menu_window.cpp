/*
 * The format template window's menus and its editor toolbar, each item of which runs one command
 * on the template editor; most commands act only while guardedEditor finds that editor loaded and
 * shown, and do nothing otherwise. PlaceholderHelpWindow shows the placeholder codes on three
 * tabs, lined up as plain text by the table helper. BindFormatEditorToolbar lays buttons on 工具条1
 * and tags each with an "index" that counts separators too; toolbarButton finds a button again by
 * that tag, and OnToolbar1ButtonClicked dispatches on it, so the order of the button list and the
 * case numbers must agree. The bold state lives in app().templateToolbarFont, shared by toggleBold
 * and the 加粗 button.
 */
#include "records/format_template_menu_window.h"

#include <QFrame>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QTabWidget>
#include <QToolButton>

#include "platform/document/document_editor.h"
#include "platform/ui/tool_pictures.h"
#include "platform/text/text.h"
#include "platform/ui/dialogs.h"
#include "records/format_template_page.h"
#include "records/record_commands.h"
#include "startup/app_state.h"
#include "startup/confirm_dialog.h"
#include "startup/main_window.h"

namespace {

// The editor guard: a template has been loaded into 模板组件.
wb::DocumentEditor* guardedEditor() {
  wb::DocumentEditor* e = templateEditor();
  // A hidden editor counts as none, so every command routed through here is silently skipped while
  // no template is on show.
  return e && !e->isHidden() ? e : nullptr;
}

// Runs a no-argument editor member only when guardedEditor gives an editor; with none it does
// nothing and tells the user nothing.
void withEditor(void (wb::DocumentEditor::*op)()) {
  if (wb::DocumentEditor* e = guardedEditor()) (e->*op)();
}

// Applies the protection mode to the editor's current object, found by name; callers pass 1 to
// lock a table and 0 to unlock it. A null editor is ignored.
void setTableProtection(wb::DocumentEditor* e, int mode) {
  if (!e) return;
  e->SetObjectProtection(e->GetCurrentObjectName(), mode);
}

// Builds the font from every field of the shared toolbar font record, so whatever toggleBold last
// stored is what the selection receives.
QFont toolbarFont() {
  const TemplateToolbarFont& r = app().templateToolbarFont;
  QFont f(r.faceName);
  f.setPointSize(r.size);
  f.setBold(r.bold);
  f.setItalic(r.italic);
  f.setUnderline(r.underline);
  f.setStrikeOut(r.strikeOut);
  return f;
}

// Null when there is no main window, no 工具条1 unit or no button with that index. The index is the
// one BindFormatEditorToolbar stored, which counts separators, so 26 is 加粗.
QToolButton* toolbarButton(int index) {
  MainWindow* w = mainWindow();
  QWidget* bar = w ? w->unit(QStringLiteral("工具条1")) : nullptr;
  if (!bar) return nullptr;
  for (QToolButton* b : bar->findChildren<QToolButton*>())
    if (b->property("index").toInt() == index) return b;
  return nullptr;
}

// Flips the shared bold flag, keeps the 加粗 button's pressed look in step with it, and reapplies
// the whole record font to the selection.
void toggleBold() {
  TemplateToolbarFont& f = app().templateToolbarFont;
  QToolButton* button = toolbarButton(26);
  f.bold = !f.bold;
  if (button) button->setChecked(f.bold);
  // Every toggle also sets the record's size to 12, so any other size stored there is replaced
  // before the font is applied.
  f.size = 12;
  // Unlike the guarded commands, this uses templateEditor directly and does not skip a hidden
  // editor.
  if (wb::DocumentEditor* e = templateEditor()) e->SetSelectionFont(toolbarFont());
}

// Lines up the columns of a code table with blanks (byte widths, as the
// window's font shows them).
QString table(const QList<QStringList>& rows, const QList<int>& widths, int indent = 0) {
  // Each row becomes one line that starts with `indent` blanks; every cell but the last is padded
  // to its column's width, and the last is left as it is. A missing width reads as 0 through
  // widths.value.
  QStringList lines;
  for (const QStringList& row : rows) {
    QString line(indent, QLatin1Char(' '));
    for (int i = 0; i < row.size(); ++i)
      line += i + 1 < row.size() ? wb::gbkPadRight(row[i], widths.value(i)) : row[i];
    // A spacer row ({}) holds only the indent blanks, so it becomes a truly empty line rather than
    // a line of blanks.
    lines << (line.trimmed().isEmpty() ? QString() : line);
  }
  return lines.join(QLatin1Char('\n'));
}

}  // namespace

// ---- FormatTemplateMenuWindow ------------------------------------------------

FormatTemplateMenuWindow::FormatTemplateMenuWindow(QWidget* owner)
    : MenuBarWindow(owner, QStringLiteral("FormatTemplateMenuWindow"), QSize(617, 77)) {
  setWindowTitle(QStringLiteral("格式模板维护"));
  // Each entry pairs a caption with a free command function; Separator entries carry no command.
  addMenu(QStringLiteral(" 文件 "),
          {{QStringLiteral("打开"), &OpenFileInFormatEditor},
           {QStringLiteral("保存"), &SaveFormatTemplate},
           {QStringLiteral("另存"), &SaveFormatEditorAs},
           {Separator, {}},
           {QStringLiteral("页面设置"), &OnTemplateFileMenuPageSetupSelected},
           {Separator, {}},
           {QStringLiteral("退出"), &OnTemplateFileMenuExitSelected}});
  addMenu(QStringLiteral(" 编辑 "), {{QStringLiteral("剪切"), &CutInFormatEditor},
                                     {QStringLiteral("复制"), &CopyInFormatEditor},
                                     {QStringLiteral("粘贴"), &PasteInFormatEditor},
                                     {Separator, {}},
                                     {QStringLiteral("取消"), &OnTemplateEditMenuCancelSelected},
                                     {QStringLiteral("重复"), &OnTemplateEditMenuRepeatSelected},
                                     {Separator, {}},
                                     {QStringLiteral("替换"), &ReplaceInFormatEditor}});
  addMenu(QStringLiteral(" 插入 "),
          {{QStringLiteral("页眉"), &OnTemplateInsertMenuHeaderSelected},
           {QStringLiteral("页脚"), &OnTemplateInsertMenuFooterSelected},
           {QStringLiteral("页码"), &OnTemplateInsertMenuPageNumberSelected},
           {Separator, {}},
           {QStringLiteral("符号"), &OnTemplateInsertMenuSymbolSelected},
           {QStringLiteral("图片"), &OnTemplateInsertMenuPictureSelected},
           {QStringLiteral("文本框"), &OnTemplateInsertMenuTextBoxSelected}});
  addMenu(QStringLiteral(" 表格 "),
          {{QStringLiteral("新建"), &InsertTableInFormatEditor},
           {QStringLiteral("划线"), &DrawTableLineInFormatEditor},
           {QStringLiteral("擦除"), &EraseTableLineInFormatEditor},
           {QStringLiteral("合并"), &MergeCellsInFormatEditor},
           {Separator, {}},
           {QStringLiteral("删除行"), &OnTemplateTableMenuDeleteRowSelected},
           {QStringLiteral("删除列"), &OnTemplateTableMenuDeleteColumnSelected},
           {Separator, {}},
           {QStringLiteral("锁定"), &OnTemplateTableMenuLockSelected},
           {QStringLiteral("禁止"), &OnTemplateTableMenuForbidSelected}});
  addMenu(QStringLiteral(" 锁定 "),
          {{QStringLiteral("锁定单元格"), &OnTemplateLockMenuLockCellsSelected},
           {QStringLiteral("解锁单元格"), &OnTemplateLockMenuUnlockCellsSelected},
           {Separator, {}},
           {QStringLiteral("锁定表格"), &OnTemplateLockMenuLockTableSelected},
           {QStringLiteral("解锁表格"), &OnTemplateLockMenuUnlockTableSelected}});
  addMenu(QStringLiteral(" 格式 "),
          {{QStringLiteral("字体"), &ChooseFontInFormatEditor},
           {QStringLiteral("段落"), &OnTemplateFormatMenuParagraphSelected},
           {Separator, {}},
           {QStringLiteral("左对齐"), &AlignLeftInFormatEditor},
           {QStringLiteral("居中"), &CenterInFormatEditor},
           {QStringLiteral("右对齐"), &AlignRightInFormatEditor}});
  // Opening the 帮助 menu to read the codes must not change the document, so
  // the title itself runs nothing.
  addMenu(QStringLiteral(" 帮助 "),
          {{QStringLiteral("变量格式"), &OnTemplateHelpMenuVariableFormatSelected}});
  // Runs after all seven menus exist, so the window is placed with its full menu bar.
  OnFormatTemplateMenuWindowCreated();
}

// Called once, at the end of the constructor.
void FormatTemplateMenuWindow::OnFormatTemplateMenuWindowCreated() { placeInMenuFrame(); }

// ---- PlaceholderHelpWindow -----------------------------------------------------

QString PlaceholderHelpWindow::codeTable(int tab) {
  // The literals are UTF-8, so each cell is decoded explicitly rather than converted implicitly.
  auto row = [](const char* a, const char* b, const char* c) {
    return QStringList{QString::fromUtf8(a), QString::fromUtf8(b), QString::fromUtf8(c)};
  };
  // Tab 0 is the basic variables: the first two columns are padded to 16, and the third column
  // holds the content.
  if (tab == 0)
    return table({row("文本变量代号", "表格变量代号", "变量内容"),
                  {},
                  row("姓名", "XM", "姓名"),
                  row("性别", "XB", "性别"),
                  row("年龄", "NL", "年龄"),
                  row("住院号", "ZYH", "住院号"),
                  row("主诉", "ZS", "主诉"),
                  row("住址", "ZZ", "住址"),
                  row("诊断", "ZD", "诊断"),
                  row("科室", "KS", "科室"),
                  row("病室", "BS", "病室"),
                  row("床号", "CH", "床号"),
                  row("主管医生", "ZGYS", "主管医生"),
                  row("医疗证号", "YLZH", "医疗证号"),
                  row("天数", "TS", "住院天数")},
                 {16, 16});
  // Tab 1 is the time variables, in two groups of six separated by a spacer row; the group marks
  // drawn by the constructor stand beside these groups.
  if (tab == 1)
    return table({row("文本变量代号", "表格变量代号", "格式举例"),
                  {},
                  row("日期", "RQ", "2012-3-20 08:30"),
                  row("日期1", "RQ1", "2012-3-20 8Pm"),
                  row("日期2", "RQ2", "2012-3-20"),
                  row("日期3", "RQ3", "2012年3月28日8时30分"),
                  row("日期4", "RQ4", "2012年3月28日8时"),
                  row("日期5", "RQ5", "2012年3月28日"),
                  {},
                  row("入院日期", "RYRQ", "2012年3月28日"),
                  row("入院日期1", "RYRQ1", "2012年3月28日8时"),
                  row("入院日期2", "RYRQ2", "2012年3月28日8时30分"),
                  row("入院日期3", "RYRQ3", "2012-3-20"),
                  row("入院日期4", "RYRQ4", "2012-3-20 08:30"),
                  row("入院日期5", "RYRQ5", "2012-3-20 8Pm")},
                 // The rows start right of the rules that mark the two groups.
                 {16, 16}, 4);
  // Any other tab, negative ones included, gets the special variables; the empty first cells are
  // codes with no text form.
  return table({row("文本变量代号", "表格变量代号", "变量内容"),
                {},
                row("", "YYMC", "医院名称"),
                row("", "LSYZ", "医院名称+临时医嘱单"),
                row("", "CQYZ", "医院名称+长期医嘱单"),
                row("", "CSRQ", "出生日期"),
                row("天数", "TS", "住院天数"),
                row("职业", "ZY", "职业"),
                row("联系电话", "LXDH", "联系电话"),
                row("身份证号", "SFZH", "身份证号"),
                row("联系人", "LXR", "联系人"),
                row("患者关系", "HZGX", "患者关系"),
                row("T", "T", "体温"),
                row("P", "P", "脉搏"),
                row("R", "R", "呼吸"),
                row("Bp", "Bp", "血压")},
               {16, 16});
}

// Every widget is placed at fixed coordinates with no layout, and the dialog cannot be resized, so
// moving one element means checking the others by hand.
PlaceholderHelpWindow::PlaceholderHelpWindow(QWidget* parent) : QDialog(parent) {
  setObjectName(QStringLiteral("PlaceholderHelpWindow"));
  setWindowTitle(QStringLiteral("格式模板变量代码说明"));
  setFixedSize(517, 391);
  auto* top = new QFrame(this);
  top->setObjectName(QStringLiteral("顶部外形框"));
  top->setGeometry(3, 3, 405, 45);
  top->setFrameShape(QFrame::StyledPanel);
  auto* picture = new QLabel(this);
  picture->setObjectName(QStringLiteral("图片框3"));
  picture->setGeometry(13, 10, 24, 24);
  // The picture is the dialog's own window icon scaled to 24 by 24.
  picture->setPixmap(windowIcon().pixmap(24, 24));
  auto* title = new QLabel(QStringLiteral("格式模板变量代码说明"), this);
  title->setObjectName(QStringLiteral("主页标签"));
  title->setGeometry(48, 14, 229, 16);
  title->setFont(QFont(QStringLiteral("楷体_GB2312"), 12));
  auto* rule = new QFrame(this);
  rule->setObjectName(QStringLiteral("间隔线框"));
  rule->setGeometry(50, 36, 210, 2);
  rule->setFrameShape(QFrame::HLine);
  auto* close = new QToolButton(this);
  close->setObjectName(QStringLiteral("关闭按钮"));
  close->setGeometry(471, 0, 47, 24);
  close->setText(QStringLiteral("关闭"));
  connect(close, &QToolButton::clicked, this,
          &PlaceholderHelpWindow::OnPlaceholderHelpWindowCloseButtonClicked);
  tabs_ = new QTabWidget(this);
  tabs_->setObjectName(QStringLiteral("高级选择夹1"));
  tabs_->setGeometry(10, 56, 496, 328);
  // These three arrays are indexed by the tab number and must keep as many entries as the loop's
  // count of 3.
  const char* captions[] = {"基本变量", "时间变量", "特殊变量"};
  const char* headings[] = {"基本变量格式说明", "时间变量格式说明", "特殊变量格式说明"};
  const QRect bodies[] = {QRect(16, 72, 456, 248), QRect(16, 72, 456, 264),
                          QRect(40, 64, 416, 264)};
  for (int i = 0; i < 3; ++i) {
    auto* page = new QWidget;
    auto* heading = new QLabel(QString::fromUtf8(headings[i]), page);
    heading->setGeometry(0, 24, 496, 24);
    heading->setFont(QFont(QStringLiteral("楷体_GB2312"), 11));
    auto* line = new QFrame(page);
    // The rule sits 8 pixels above its tab's body: 64 above a body at 72 on tabs 0 and 1, and 56
    // above a body at 64 on tab 2.
    line->setGeometry(0, i == 2 ? 56 : 64, 496, 2);
    line->setFrameShape(QFrame::HLine);
    auto* body = new QLabel(codeTable(i), page);
    body->setObjectName(QStringLiteral("代码标签%1").arg(i + 1));
    body->setGeometry(bodies[i]);
    // Plain text, so the code table is never read as rich text.
    body->setTextFormat(Qt::PlainText);
    body->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    // The time tab's group marks (90 high from tops 106 and 220) stand beside
    // their six rows only at a 16-pixel line; the special tab's sixteen rows
    // fit above the foot of its page only a little tighter.
    QFont bodyFont(QStringLiteral("宋体"));
    bodyFont.setPixelSize(i == 2 ? 15 : 16);
    body->setFont(bodyFont);
    // The body's top moves on the third tab, so the time tab's group labels
    // stand beside their rows on the second only.
    if (i == 1) {
      // Only tab 1 gets group marks; their tops must stay in step with the rows of codeTable(1).
      const char* groups[] = {"现行时间", "入院时间"};
      const int tops[] = {106, 220};
      for (int g = 0; g < 2; ++g) {
        // Writes the group name down the page, one character per line. For example, "现行时间" splits
        // into "", 现, 行, 时, 间, ""; joined, that gives "\n现\n行\n时\n间\n", which trimmed becomes four
        // lines.
        auto* name = new QLabel(
            QString::fromUtf8(groups[g]).split(QString()).join(QLatin1Char('\n')).trimmed(), page);
        name->setGeometry(20, tops[g], 16, 90);
        auto* bar = new QFrame(page);
        // The bar at x 40 divides the vertical names from the rows, which codeTable(1) starts four
        // blanks in.
        bar->setGeometry(40, tops[g], 1, 90);
        bar->setFrameShape(QFrame::VLine);
      }
    }
    tabs_->addTab(page, QString::fromUtf8(captions[i]));
  }
}

// Closing only accepts the dialog; OnTemplateHelpMenuVariableFormatSelected ignores the result.
void PlaceholderHelpWindow::OnPlaceholderHelpWindowCloseButtonClicked() { accept(); }

// ---- commands --------------------------------------------------------------------

void OpenFileInFormatEditor() {
  // Unlike the other commands, this one tells the user when no template is open instead of doing
  // nothing.
  wb::DocumentEditor* e = guardedEditor();
  if (!e) {
    ShowConfirmDialog(QStringLiteral("模板未打开，无法打开文件！"), 0);
    return;
  }
  const QString path =
      wb::dialogs().openFileName(mainWindow(), QStringLiteral("病历模板"), QString(),
                                 QStringLiteral("病历(*.wbd);;病历(*.doc);;文件(*.txt)"));
  // An empty path means the file dialog was cancelled, so the editor is left untouched.
  if (path.isEmpty()) return;
  e->OpenDocumentFile(path);
}

// Passes null when no template is shown, and leaves that case to SaveEditorCopyAs.
void SaveFormatEditorAs() { SaveEditorCopyAs(guardedEditor()); }

void OnTemplateFileMenuPageSetupSelected() { withEditor(&wb::DocumentEditor::ShowPageSetupDialog); }
// The same as the toolbar's 退出, case 36 of OnToolbar1ButtonClicked.
void OnTemplateFileMenuExitSelected() { LeaveFormatTemplatePage(); }
void CutInFormatEditor() { withEditor(&wb::DocumentEditor::CutSelection); }
void CopyInFormatEditor() { withEditor(&wb::DocumentEditor::CopySelection); }
void PasteInFormatEditor() { withEditor(&wb::DocumentEditor::PasteClipboard); }
void OnTemplateEditMenuCancelSelected() { withEditor(&wb::DocumentEditor::UndoEdit); }
void OnTemplateEditMenuRepeatSelected() { withEditor(&wb::DocumentEditor::RedoEdit); }
void ReplaceInFormatEditor() { withEditor(&wb::DocumentEditor::ShowReplaceDialog); }
void OnTemplateInsertMenuHeaderSelected() { withEditor(&wb::DocumentEditor::EditPageHeader); }
void OnTemplateInsertMenuFooterSelected() { withEditor(&wb::DocumentEditor::EditPageFooter); }
void OnTemplateInsertMenuPageNumberSelected() {
  withEditor(&wb::DocumentEditor::ShowPageNumberDialog);
}
void OnTemplateInsertMenuSymbolSelected() {
  withEditor(&wb::DocumentEditor::InsertSymbolFromDialog);
}
void OnTemplateInsertMenuPictureSelected() {
  if (wb::DocumentEditor* e = guardedEditor()) e->InsertDocumentObject(11);
}
void OnTemplateInsertMenuTextBoxSelected() {
  if (wb::DocumentEditor* e = guardedEditor()) e->InsertDocumentObject(23);
}
void InsertTableInFormatEditor() {
  if (wb::DocumentEditor* e = guardedEditor()) e->InsertDocumentObject(21);
}
void DrawTableLineInFormatEditor() { withEditor(&wb::DocumentEditor::StartTableDrawing); }
void EraseTableLineInFormatEditor() { withEditor(&wb::DocumentEditor::StartTableLineErasing); }
void MergeCellsInFormatEditor() {
  if (wb::DocumentEditor* e = guardedEditor()) e->MergeTableCells();
}
void OnTemplateTableMenuDeleteRowSelected() {
  if (wb::DocumentEditor* e = guardedEditor()) e->DeleteTableRow();
}
void OnTemplateTableMenuDeleteColumnSelected() {
  if (wb::DocumentEditor* e = guardedEditor()) e->DeleteTableColumn();
}
// The 表格 menu's 锁定 and 禁止 run the same commands as 锁定单元格 and 锁定表格 in the 锁定 menu.
void OnTemplateTableMenuLockSelected() { OnTemplateLockMenuLockCellsSelected(); }
void OnTemplateTableMenuForbidSelected() { OnTemplateLockMenuLockTableSelected(); }
void OnTemplateLockMenuLockCellsSelected() {
  if (wb::DocumentEditor* e = guardedEditor()) e->SetCellLock(true);
}
void OnTemplateLockMenuUnlockCellsSelected() {
  if (wb::DocumentEditor* e = guardedEditor()) e->SetCellLock(false);
}
void OnTemplateLockMenuLockTableSelected() { setTableProtection(guardedEditor(), 1); }
void OnTemplateLockMenuUnlockTableSelected() { setTableProtection(guardedEditor(), 0); }
void ChooseFontInFormatEditor() { withEditor(&wb::DocumentEditor::ShowFontDialog); }
void OnTemplateFormatMenuParagraphSelected() {
  withEditor(&wb::DocumentEditor::ShowParagraphDialog);
}
void AlignLeftInFormatEditor() {
  if (wb::DocumentEditor* e = guardedEditor()) e->SetParagraphAlignment(0);
}
void CenterInFormatEditor() {
  if (wb::DocumentEditor* e = guardedEditor()) e->SetParagraphAlignment(1);
}
void AlignRightInFormatEditor() {
  if (wb::DocumentEditor* e = guardedEditor()) e->SetParagraphAlignment(2);
}
void OnTemplateHelpMenuSelected() {
  if (wb::DocumentEditor* e = guardedEditor()) e->SetParagraphAlignment(3);
}
// The dialog lives on the stack, so runModal must return before it is destroyed; its object name
// is passed along with it.
void OnTemplateHelpMenuVariableFormatSelected() {
  PlaceholderHelpWindow window(mainWindow());
  wb::dialogs().runModal(&window, window.objectName());
}
// The toolbar's lock commands use templateEditor without the hidden check, while the menu's lock
// commands go through guardedEditor.
void LockCellsInFormatEditor() {
  if (wb::DocumentEditor* e = templateEditor()) e->SetCellLock(true);
}
void UnlockCellsInFormatEditor() {
  if (wb::DocumentEditor* e = templateEditor()) e->SetCellLock(false);
}
void LockTableInFormatEditor() { setTableProtection(templateEditor(), 1); }
void UnlockTableInFormatEditor() { setTableProtection(templateEditor(), 0); }

// Each case number is the button's position in BindFormatEditorToolbar's list, separators
// included, so an entry added to that list shifts every number after it. Here `e` is unguarded,
// while some cases look up guardedEditor themselves.
void OnToolbar1ButtonClicked(int index) {
  wb::DocumentEditor* e = templateEditor();
  switch (index) {
    case 0:
      OpenFileInFormatEditor();
      break;
    case 1:
      SaveFormatTemplate();
      break;
    case 2:
      SaveFormatEditorAs();
      break;
    case 4:
      CutInFormatEditor();
      break;
    case 5:
      CopyInFormatEditor();
      break;
    case 6:
      PasteInFormatEditor();
      break;
    case 7:
      ReplaceInFormatEditor();
      break;
    case 9:
      AlignLeftInFormatEditor();
      break;
    case 10:
      CenterInFormatEditor();
      break;
    case 11:
      AlignRightInFormatEditor();
      break;
    case 12:
      // 分散 sets alignment 3 directly on the unguarded editor, whereas the three other alignments
      // go through guarded commands.
      if (e) e->SetParagraphAlignment(3);
      break;
    case 14:
      InsertTableInFormatEditor();
      break;
    case 15:
      DrawTableLineInFormatEditor();
      break;
    case 16:
      EraseTableLineInFormatEditor();
      break;
    case 17:
      MergeCellsInFormatEditor();
      break;
    case 19:
      LockCellsInFormatEditor();
      break;
    case 20:
      UnlockCellsInFormatEditor();
      break;
    case 21:
      LockTableInFormatEditor();
      break;
    case 22:
      UnlockTableInFormatEditor();
      break;
    case 24:
      ChooseFontInFormatEditor();
      break;
    case 25:
      // The colour button acts only on a shown editor, unlike the script buttons around it.
      if (wb::DocumentEditor* g = guardedEditor()) g->SetSelectionTextColor(255);
      break;
    case 26:
      toggleBold();
      break;
    case 28:
      if (e) e->SetTextScript(1);
      break;
    case 29:
      if (e) e->SetTextScript(2);
      break;
    case 30:
      if (e) e->SetTextScript(0);
      break;
    case 32:
      if (e) e->RunTextFrameCommand();
      break;
    case 33:
      if (wb::DocumentEditor* g = guardedEditor()) g->UndoEdit();
      break;
    case 34:
      if (wb::DocumentEditor* g = guardedEditor()) g->RedoEdit();
      break;
    // The editor bar's 退出 leaves the page as the page's own 退出 does: a
    // button with that caption that did nothing would leave the user stuck.
    case 36:
      LeaveFormatTemplatePage();
      break;
    // Separator positions 3, 8, 13, 18, 23, 27, 31 and 35 have no button and never click; any
    // other unknown index also does nothing.
    default:
      break;  // separators
  }
}

void BindFormatEditorToolbar() {
  MainWindow* w = mainWindow();
  QWidget* bar = w ? w->unit(QStringLiteral("工具条1")) : nullptr;
  // Without a main window or 工具条1, no buttons are made, and toolbarButton then finds none either.
  if (!bar) return;
  // Each button is a picture that names itself on hover; the words stay as its text.
  const std::pair<const char*, const char*> buttons[] = {{"打开", "open"},
                                                         {"保存", "save"},
                                                         {"另存", "saveAs"},
                                                         {"-", ""},
                                                         {"剪切", "cut"},
                                                         {"复制", "copy"},
                                                         {"粘贴", "paste"},
                                                         {"替换", "replace"},
                                                         {"-", ""},
                                                         {"左对齐", "alignLeft"},
                                                         {"居中", "alignCenter"},
                                                         {"右对齐", "alignRight"},
                                                         {"分散", "alignDistributed"},
                                                         {"-", ""},
                                                         {"表格", "table"},
                                                         {"划线", "drawLine"},
                                                         {"擦除", "eraseLine"},
                                                         {"合并", "mergeCells"},
                                                         {"-", ""},
                                                         {"锁定单元格", "lockCells"},
                                                         {"解锁单元格", "unlockCells"},
                                                         {"锁定表格", "lockTable"},
                                                         {"解锁表格", "unlockTable"},
                                                         {"-", ""},
                                                         {"字体", "font"},
                                                         {"颜色", "color"},
                                                         {"加粗", "bold"},
                                                         {"-", ""},
                                                         {"上标", "superscript"},
                                                         {"下标", "subscript"},
                                                         {"正常", "normalScript"},
                                                         {"-", ""},
                                                         {"文本菜单", "objectProperties"},
                                                         {"撤销", "undo"},
                                                         {"重复", "redo"},
                                                         {"-", ""},
                                                         {"退出", "exit"}};
  // Buttons are 24 wide and advance 25, and separators advance 6: the first three buttons stand at
  // x 2, 27 and 52, the separator is drawn at 78, and 剪切 starts at 83.
  int left = 2;
  int index = 0;
  for (const auto& [t, picture] : buttons) {
    const QString text = QString::fromUtf8(t);
    // An empty picture name marks a separator; its "-" caption is never shown.
    if (picture[0] == 0) {  // a separator
      auto* s = new QFrame(bar);
      s->setFrameShape(QFrame::VLine);
      s->setGeometry(left + 1, 3, 2, 22);
      left += 6;
    } else {
      auto* b = new QToolButton(bar);
      b->setObjectName(QStringLiteral("工具条1按钮%1").arg(index));
      // This tag is the only link back to the button, used by toolbarButton and by the click
      // handler's dispatch.
      b->setProperty("index", index);
      b->setText(text);
      b->setToolTip(text);
      b->setIcon(wb::toolPicture(QString::fromLatin1(picture)));
      b->setIconSize(QSize(20, 20));
      b->setToolButtonStyle(Qt::ToolButtonIconOnly);
      b->setAutoRaise(true);
      b->setFocusPolicy(Qt::NoFocus);
      b->setGeometry(left, 2, 24, 24);
      left += 25;
      // 加粗 is the only checkable button, so it is the only one whose pressed look has to be
      // managed.
      if (index == 26) b->setCheckable(true);
      // The handler is owned by the bar, so it lives no longer than the bar's buttons do.
      QObject::connect(b, &QToolButton::clicked, bar, [index, b] {
        // The pressed look of 加粗 follows the font record, not the click.
        if (index == 26) b->setChecked(app().templateToolbarFont.bold);
        OnToolbar1ButtonClicked(index);
      });
    }
    ++index;
  }
}
