/*
 * Reads patient rows, one state at a time, into a compact copy that the statistics grid decodes
 * only for the rows it shows. append runs one query against the state's patient table and packs
 * each row's eleven columns as tagged bytes into large blocks allocated by room. rows_ holds, for
 * each row, where its bytes start and which state it came from, so the list keeps the order of the
 * append calls. readRows decodes a range of rows into the thirteen text cells that the patient
 * columns' headers name, and derives the admission day, the discharge day and the days between
 * them.
 */
#include "admin/statistics_patient_rows.h"

#include <QDate>
#include <QTime>

#include <algorithm>
#include <cstring>

#include "admin/statistics_window.h"
#include "platform/text/text.h"

namespace {

// The first byte of each stored column. A column beyond the ones the query returned is written as
// Null, so readRows finds eleven tags for every row.
enum Tag : char { Null = 0, Real = 1, Text = 2 };

// The columns a list reads, in the order they are kept.
const QString kColumns = QStringLiteral(
    "姓名, 性别, 年龄, 诊断, 入院日期, 日期部分, 住址, 主管医生, 科室, 出院日期, 费用");
// Must equal the number of names in kColumns. The enum below gives each name's position, and
// readRows indexes the decoded cells by it.
constexpr int kColumnCount = 11;
enum Column {
  Name,
  Sex,
  Age,
  Diagnosis,
  Admitted,
  AdmittedPart,
  Address,
  Doctor,
  Department,
  Discharged,
  Cost
};

// Copies a value's bytes to p and moves p past them. memcpy is used because a column's bytes have
// no alignment: a number may follow a text of any length.
template <typename T>
void put(char*& p, const T& value) {
  std::memcpy(p, &value, sizeof(T));
  p += sizeof(T);
}

// The reading counterpart of put: copies sizeof(T) bytes out of p and moves p past them.
template <typename T>
T take(const char*& p) {
  T value;
  std::memcpy(&value, p, sizeof(T));
  p += sizeof(T);
  return value;
}

}  // namespace

// The order matters: Row.state and the state passed to append are indexes into this list, and
// readRows shows the state through it.
const std::vector<QString>& PatientRowsSource::states() {
  static const std::vector<QString> states{QStringLiteral("出院"), QStringLiteral("待结"),
                                           QStringLiteral("在院")};
  return states;
}

bool PatientRowsSource::append(wb::Database& db, int state, const QString& condition,
                               const QVariantList& values) {
  // An index outside the three states is refused before it can name a table.
  if (state < 0 || state >= static_cast<int>(states().size())) return false;
  // Each state's table on its own, in 编号 order: the department's index gives
  // its rows in that order, so no sort of the whole list is needed.
  const QString sql = QStringLiteral("SELECT ") + kColumns + QStringLiteral(" FROM ") +
                      states()[static_cast<size_t>(state)] + QStringLiteral("病人 WHERE ") +
                      condition + QStringLiteral(" ORDER BY 编号");
  return db.readRows(sql, values, [&](const wb::RowView& r) {
    const int count = std::min(r.columnCount(), kColumnCount);
    struct Column {
      const char* text = nullptr;
      int size = 0;
      bool real = false;
    } columns[kColumnCount];
    // One tag byte per column. Each value read adds 8 bytes for a number, or 4 length bytes plus
    // its UTF-8 bytes for a text. A row whose only non-NULL columns are 姓名 张三 (6 bytes) and a 费用
    // of 1200.5 takes 11 + 10 + 8 = 29 bytes.
    std::size_t size = kColumnCount;
    for (int i = 0; i < count; ++i) {
      Column& c = columns[i];
      c.real = r.isReal(i + 1);
      c.text = r.utf8(i + 1, &c.size);
      if (c.text) size += c.real ? sizeof(double) : sizeof(std::int32_t) + c.size;
    }
    // The size is known before any room is taken, so each row lies whole in one block.
    char* p = room(size);
    rows_.push_back(Row{p, static_cast<std::uint8_t>(state)});
    // All eleven columns are written, including the ones past count, which are still null here and
    // get the Null tag.
    for (int i = 0; i < kColumnCount; ++i) {
      const Column& c = columns[i];
      if (!c.text) {
        *p++ = Null;
      } else if (c.real) {
        *p++ = Real;
        put(p, r.real(i + 1));
      } else {
        *p++ = Text;
        put(p, static_cast<std::int32_t>(c.size));
        std::memcpy(p, c.text, static_cast<std::size_t>(c.size));
        p += c.size;
      }
    }
  });
}

char* PatientRowsSource::room(std::size_t size) {
  constexpr std::size_t kBlock = 1 << 20;
  // A new block is taken when there is none yet or the row does not fit in what is left of the
  // last one; the rest of the old block stays unused.
  if (blocks_.empty() || used_ + size > kBlock) {
    // Not filled with zeros: every byte of it is written before it is read.
    blocks_.emplace_back(new char[std::max(kBlock, size)]);
    // A row larger than a block gets a block of its own size. used_ then exceeds kBlock, so the
    // next row starts another block.
    used_ = 0;
  }
  char* p = blocks_.back().get() + used_;
  used_ += size;
  return p;
}

int PatientRowsSource::rowCount() const { return static_cast<int>(rows_.size()); }

QList<QStringList> PatientRowsSource::readRows(int first, int count) {
  QList<QStringList> out;
  if (first < 0 || count <= 0 || first + count > rowCount()) return out;
  out.reserve(count);
  for (int r = first; r < first + count; ++r) {
    const Row& row = rows_[static_cast<size_t>(r)];
    QString cell[kColumnCount];
    const char* p = row.columns;
    // The tags are read back in the same order append wrote them, and p follows the same byte
    // layout.
    for (QString& text : cell) {
      const char tag = *p++;
      if (tag == Real) {
        text = FormatStatisticsNumber(take<double>(p));
      } else if (tag == Text) {
        const auto size = take<std::int32_t>(p);
        text = QString::fromUtf8(p, size);
        p += size;
      } else {
        text = QStringLiteral("");
      }
    }
    // The admission as its text gives it, else as the range compares it (the
    // empty date's day when neither is read). Only the days are shown.
    QDate admitted, discharged;
    QTime unused;
    if (!wb::readDateTime(cell[Admitted], &admitted, &unused) &&
        !wb::readDateTime(cell[AdmittedPart], &admitted, &unused))
      admitted = wb::emptyDate().date();
    QString dischargedText, days;
    if (wb::readDateTime(cell[Discharged], &discharged, &unused)) {
      dischargedText = wb::platformDayText(discharged);
      // The difference counts calendar days: an admission on 2013-03-05 and a discharge on
      // 2013-03-08 give 3.
      days = QString::number(admitted.daysTo(discharged));
    }
    // These cells are in the same order as the headers of the patient lists' columns.
    out << QStringList{QString::number(r + 1),
                       states()[row.state],
                       cell[Name],
                       cell[Sex],
                       cell[Age],
                       cell[Diagnosis],
                       wb::platformDayText(admitted),
                       cell[Address],
                       cell[Doctor],
                       cell[Department],
                       dischargedText,
                       days,
                       cell[Cost]};
  }
  return out;
}
