#pragma once
// The format templates a new hospital starts with, so that a filled record
// can be added at once.

#include <QByteArray>
#include <QString>
#include <QVector>

#include "schema/blanks.h"

namespace wb {
class Database;
}

namespace wb::schema {

struct StarterTemplate {
  QString key;          // 检索
  QString title;        // 标题
  QString recordTitle;  // 病历标题
  QString header;       // 页眉: 真 / 假
  QString repeatable;   // 添加: 是 / 否
  bool shown = true;    // 选中
  int order = 0;        // 顺序
  QByteArray data;      // 数据
};

QVector<StarterTemplate> starterTemplates(Paper paper);

// Gives the format templates of an older fwqdz.mdb the starter templates of
// this build where a row's document is byte for byte one that an earlier build
// shipped (their value cells have lost the field names the fill writes to); a
// template the ward edited is left as it is. Runs inside the caller's
// transaction; false when a write failed.
bool ReplaceShippedStarterTemplates(wb::Database& db);

}  // namespace wb::schema
