#pragma once
// The events a nurse records on the chart and the pair of 体温单 columns each
// belongs in: the page writes 事项1 above 42 ℃ (and counts a 手术 there as the
// operation) and 事项2 below 35 ℃, where the curves break. Entry, correction
// and the upgrade of an older file all place an event by this one rule. Kept
// free of everything but Qt's text, so that the schema's upgrade can use it.

#include <QString>
#include <QStringList>

namespace chart {

// The events offered on entry, in their order.
inline const QStringList& listedEvents() {
  static const QStringList events = {"入院", "手术", "分娩", "出院", "转入",
                                     "转出", "死亡", "请假", "外出", "拒测"};
  return events;
}

// The type an event takes: "2" (事项2) for those written below 35 ℃, "1"
// (事项1) for any other.
inline QString eventType(const QString& event) {
  const bool second = event == QStringLiteral("拒测") || event == QStringLiteral("请假") ||
                      event == QStringLiteral("外出");
  return second ? QStringLiteral("2") : QStringLiteral("1");
}

}  // namespace chart
