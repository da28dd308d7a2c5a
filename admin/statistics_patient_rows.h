#pragma once
// The patient lists of the statistics page. A department's year may list a
// hundred thousand patients: the press reads every row at once into one
// compact copy of its texts, and the grid makes cells of the rows it shows.

#include <QString>
#include <QVariantList>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "platform/db/database.h"
#include "platform/ui/grid_unit.h"

class PatientRowsSource : public wb::GridRowSource {
 public:
  // The states in the lists' order (by their pinyin: chu, dai, zai), each
  // with its patient table.
  static const std::vector<QString>& states();

  // Appends the patients of `state` whose row meets `condition` (bound with
  // `values`), in 编号 order. False when the read failed.
  bool append(wb::Database& db, int state, const QString& condition, const QVariantList& values);

  int rowCount() const override;
  // The thirteen cells of each row: its number, 状态, 姓名, 性别, 年龄, 诊断, the
  // admission day, 住址, 主管医生, 科室, the discharge day and the days between
  // (empty without a discharge), 费用.
  QList<QStringList> readRows(int first, int count) override;

 private:
  struct Row {
    const char* columns;  // in one of the blocks
    std::uint8_t state;
  };
  // Room for `size` bytes of one row in the last block, or in a new one.
  char* room(std::size_t size);

  std::vector<Row> rows_;
  // Each row's columns: a tag byte (NULL, floating-point number, text), then
  // the number's eight bytes or the text's length and its UTF-8 bytes. Kept in
  // blocks that never move, so that a long list is never copied as it grows.
  std::vector<std::unique_ptr<char[]>> blocks_;
  std::size_t used_ = 0;  // of the last block
};
