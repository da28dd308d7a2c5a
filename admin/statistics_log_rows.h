#pragma once
// The operation-log lists of the statistics page. A year of the log may hold
// millions of rows, so the list holds only their IDs and reads the rows the
// grid shows, a block at a time.

#include <QString>

#include <vector>

#include "platform/db/database.h"
#include "platform/ui/grid_unit.h"

class LogRowsSource : public wb::GridRowSource {
 public:
  // Settings entries carry no in-patient number; record entries do.
  enum Kind { SettingsEntries, RecordEntries };

  // The IDs of the kind's entries logged between `start` and `end` (ISO
  // texts), read from `db`, in ID order. False when the read failed.
  static bool readIds(wb::Database& db, Kind kind, const QString& start, const QString& end,
                      std::vector<qint64>* ids);

  // Rows of the entries `ids` of the database file at `path`: 编号 (the row's
  // place), then the kind's columns.
  LogRowsSource(const QString& path, Kind kind, std::vector<qint64> ids);

  int rowCount() const override;
  QList<QStringList> readRows(int first, int count) override;

 private:
  QString path_;
  Kind kind_;
  std::vector<qint64> ids_;
  wb::Database db_;  // opened at the first read, kept while the list is shown
};
