#pragma once
// A connection made with SQLite's own calls, for the few places that must know
// which lock SQLite took or refused, or must read a file that SQLite may hold
// locked: the journal of a file as it is opened, the file a restore replaces,
// and what keeps a file from being used. Only the database unit's own sources
// use it.

#include <QString>

#include <optional>

struct sqlite3;

namespace wb {

// How SQLite is told the file at `absolutePath`, opened in `mode` ("ro" or
// "rw": never created).
QString sqliteUri(const QString& absolutePath, const char* mode);

class SqliteConnection {
 public:
  // Opens the file that `uri` names for SQLite; a statement waits up to
  // `waitMs` for another connection's lock. `setup`, when given, runs first:
  // the connection fails without it.
  SqliteConnection(const QString& uri, int waitMs, const char* setup = nullptr);
  ~SqliteConnection();
  SqliteConnection(const SqliteConnection&) = delete;
  SqliteConnection& operator=(const SqliteConnection&) = delete;

  // The first column of the first row of `sql` ("" without rows), or nothing
  // when the connection or the statement failed.
  std::optional<QString> value(const QString& sql);
  // True when the last statement failed because another connection held the
  // file longer than the wait.
  bool busy() const;
  QString error() const;
  // SQLite's extended code of the last failure (of the open, when it failed).
  int errorCode() const;
  // The first `size` bytes of the file, read without a lock through SQLite's
  // own handle of it: a descriptor of the program's own on a file that SQLite
  // holds would drop SQLite's locks when it closes (they belong to the process
  // and the file), while SQLite keeps its descriptors as long as it must.
  bool readStart(unsigned char* bytes, int size);

 private:
  sqlite3* db_ = nullptr;
  bool ok_ = false;
};

}  // namespace wb
