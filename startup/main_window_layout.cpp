#include "startup/main_window_layout.h"

const QStringList& mainWindowLayoutUnits() {
  static const QStringList names = {
      QStringLiteral("病历外形框"),     QStringLiteral("病历选择夹"),
      QStringLiteral("办公组件1"),      QStringLiteral("一般信息框"),
      QStringLiteral("系统设置框"),     QStringLiteral("格式模板框"),
      QStringLiteral("工具条1"),        QStringLiteral("分隔条"),
      QStringLiteral("分组框1"),        QStringLiteral("列表分组框"),
      QStringLiteral("格式模板列表框"), QStringLiteral("模板组件"),
      QStringLiteral("窗口框"),         QStringLiteral("助手外形框"),
      QStringLiteral("模板外形框"),     QStringLiteral("助手选择夹"),
      QStringLiteral("模板列表框"),     QStringLiteral("关闭按钮"),
      QStringLiteral("最大按钮"),       QStringLiteral("最小按钮"),
      QStringLiteral("标志框"),         QStringLiteral("时间标签"),
      QStringLiteral("菜单框"),         QStringLiteral("主页标签"),
      QStringLiteral("主页工具条"),     QStringLiteral("系统设置工具条"),
      QStringLiteral("格式模板工具条"), QStringLiteral("项目框"),
      QStringLiteral("列表外形框"),     QStringLiteral("顶线框"),
      QStringLiteral("信息外形框"),     QStringLiteral("信息标签"),
      QStringLiteral("病人列表框"),     QStringLiteral("医生标签"),
      QStringLiteral("用户标签"),       QStringLiteral("广告标签"),
      QStringLiteral("版本标签")};
  return names;
}

wb::UnitRects LayOutMainWindow(QSize client, bool assistantShown, const wb::UnitRects& current) {
  wb::UnitRects r;
  for (const QString& name : mainWindowLayoutUnits()) r.insert(name, current.value(name));
  const int W = client.width();
  const int H = client.height();
  auto at = [&](const char* name) -> QRect& { return r[QString::fromUtf8(name)]; };
  // A rule that gives only a position keeps the size, one that gives only a
  // width or a height keeps the position.
  auto place = [&](const char* name, int x, int y, int w, int h) { at(name) = QRect(x, y, w, h); };
  auto move = [&](const char* name, int x, int y) { at(name).moveTo(x, y); };
  auto width = [&](const char* name, int w) { at(name).setWidth(w); };
  auto height = [&](const char* name, int h) { at(name).setHeight(h); };

  // Record frame.
  place("病历外形框", 192, 94, W - 198, H - 120);
  place("病历选择夹", 1, 1, at("病历外形框").width() - 3, at("病历选择夹").height());
  for (const char* unit : {"办公组件1", "一般信息框"})
    place(unit, 1, 34, at("病历外形框").width() - 2, at("病历外形框").height() - 35);

  // Settings frame and the format-template page.
  place("系统设置框", 6, 94, W - 12, H - 120);
  place("格式模板框", 6, 94, at("系统设置框").width(), at("系统设置框").height());
  const int pageWidth = at("格式模板框").width();
  const int pageHeight = at("格式模板框").height();
  height("分隔条", pageHeight - at("工具条1").height() - 36);
  width("分组框1", pageWidth);
  height("列表分组框", pageHeight - at("列表分组框").top() - 1);
  height("格式模板列表框", at("列表分组框").height() - 66);
  {
    const int splitterLeft = at("分隔条").left();
    place("模板组件", splitterLeft + 5, at("模板组件").top(), pageWidth - splitterLeft - 5,
          pageHeight - at("工具条1").height() - 38);
  }
  width("工具条1", pageWidth - 2);

  // Content frame and the assistant pane; the template panel counts as
  // collapsed (only the tabs show) while it is at most 40 wide.
  const bool collapsed = at("模板外形框").width() <= 40;
  int contentWidth = W - 198;
  if (assistantShown) contentWidth = collapsed ? W - 226 : W - at("模板外形框").width() - 226;
  place("窗口框", 192, 94, contentWidth, H - 120);
  place("助手外形框", at("窗口框").left() + at("窗口框").width(), 94, collapsed ? 28 : 198,
        at("窗口框").height());
  place("模板外形框", 0, 0, collapsed ? 0 : 170, at("助手外形框").height());
  {
    const QRect& panel = at("模板外形框");
    place("助手选择夹", panel.left() + panel.width() - (collapsed ? 1 : 0), 0, 28,
          at("助手外形框").height());
  }
  place("模板列表框", 1, 35, 168, at("模板外形框").height() - 36);

  // Title area.
  move("关闭按钮", W - 47, 1);
  move("最大按钮", W - 75, 1);
  move("最小按钮", W - 102, 1);
  move("标志框", W - 180, 20);
  place("时间标签", W - 180, 66, 120, at("时间标签").height());
  width("菜单框", at("标志框").left() - 20);
  width("主页标签", at("标志框").left() - 20);

  for (const char* bar : {"主页工具条", "系统设置工具条", "格式模板工具条"}) move(bar, 6, 62);

  // Patient pane.
  place("项目框", 6, 94, 182, H - 120);
  place("列表外形框", 0, 0, at("项目框").width() - 4, at("项目框").height() - 4);
  const int listWidth = at("列表外形框").width();
  const int listHeight = at("列表外形框").height();
  width("顶线框", listWidth - 2);
  place("信息外形框", 1, listHeight - 158, listWidth - 2, at("信息外形框").height());
  width("信息标签", at("信息外形框").width() - 2);
  place("病人列表框", 1, at("顶线框").top() + 2, listWidth - 2, listHeight - 260);

  // Status line.
  move("医生标签", 200, H - 22);
  move("用户标签", 16, H - 22);
  move("广告标签", W - 460, H - 22);
  move("版本标签", W - 94, H - 22);
  return r;
}
