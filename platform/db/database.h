#pragma once
// A database unit: one connection to one existing SQLite file. Several units
// may hold the same file at once (each has a connection of its own), so
// opening one never disturbs a query that another routine is still reading.

#include <QByteArray>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVariantList>

#include <functional>
#include <future>
#include <vector>

namespace wb {

// A yes/no value as the files hold it: any non-zero number, or the text
// "true" in any case, is yes; NULL, zero and other texts are no.
bool isYes(const QVariant& value);

// The rows of one statement, read forward. Columns by name or by 1-based position.
class Query {
 public:
  Query() = default;
  bool ok() const { return ok_; }
  const QString& error() const { return error_; }

  bool next();
  QVariant value(const QString& column) const;
  QVariant value(int position) const;  // 1-based
  // Text of a column; NULL and a missing column read as "".
  QString text(const QString& column) const;
  QString text(int position) const;
  // Yes/no: any non-zero number (or the text "true") is true.
  bool boolean(const QString& column) const;
  qint64 integer(const QString& column) const;
  QByteArray bytes(const QString& column) const;
  int columnCount() const;
  QString columnName(int position) const;  // 1-based

 private:
  friend class Database;
  QSqlQuery q_;
  QSqlRecord columns_;  // read once: a list reads thousands of values
  bool ok_ = false;
  QString error_;
};

// The row readRows hands over, valid during the call. Columns by 1-based position.
class RowView {
 public:
  // Text of a column; NULL reads as "".
  QString text(int position) const;
  qint64 integer(int position) const;
  int columnCount() const;
  // A column's text as SQLite holds it in UTF-8, null for NULL, with its byte
  // count in `size`: a long list copies it once, into a store of its own.
  const char* utf8(int position, int* size) const;
  // A floating-point value (whose text SQLite spells its own way, 1.0e+20).
  bool isReal(int position) const;
  double real(int position) const;
  // A column's value as a Query gives it (text as text, whole numbers as
  // qint64, NULL as a null text), and the column's name.
  QVariant value(int position) const;
  QString columnName(int position) const;

 private:
  friend class Database;
  explicit RowView(void* statement) : statement_(statement) {}
  void* statement_;
};

class Database {
 public:
  Database();
  ~Database();
  Database(const Database&) = delete;
  Database& operator=(const Database&) = delete;

  // Opens an existing database file for reading and writing. A missing,
  // unreadable or non-database file is a failed open, and no file is ever
  // created. An open connection of this unit is closed first.
  bool open(const QString& path);
  void close();
  bool isOpen() const;
  const QString& path() const { return path_; }
  const QString& lastError() const { return lastError_; }

  // Runs one statement with every value bound in order ("?" placeholders).
  bool exec(const QString& sql, const QVariantList& values = {}, int* rowsAffected = nullptr);
  Query query(const QString& sql, const QVariantList& values = {});
  // The first column of the first row, or an invalid QVariant.
  QVariant scalar(const QString& sql, const QVariantList& values = {});
  // Every row of the statement handed to `row` in turn, read with SQLite's own
  // calls: a list of thousands of rows without a value object per column.
  // False (and lastError) when the statement failed; the rows handed over
  // until then were read.
  bool readRows(const QString& sql, const QVariantList& values,
                const std::function<void(const RowView&)>& row);
  // The first column of every row, as whole numbers, appended to `out`: a list
  // of millions of keys. False (and lastError) when the statement failed; `out`
  // then holds what was read.
  bool readIntegers(const QString& sql, const QVariantList& values, std::vector<qint64>* out);

  // Runs `work` inside one write transaction; commits when it returns true and
  // rolls everything back otherwise. Nested calls join the outer transaction.
  bool transaction(const std::function<bool()>& work);
  // Runs `work` as an optional part of the current transaction: when it fails,
  // only what it wrote is undone and the transaction goes on (a log entry that
  // must never undo the action it records).
  bool optional(const std::function<bool()>& work);
  bool inTransaction() const { return depth_ > 0; }

  // Runs `read` on a connection of its own to this unit's file, in one read
  // transaction: inside this unit's write transaction, it reads the file as
  // it was when that began (what this unit wrote is not seen). In write-ahead
  // mode it runs in a thread of its own, beside this unit's work; in the
  // rollback journal, where a reader would hold off this unit's writes, it
  // runs here on this unit, at once. The result says whether it ran and
  // returned true; the future's end waits for it.
  std::future<bool> readAside(std::function<bool(Database& reader)> read);

  // Draws the next number of a shared sequence (never reused). Call it inside
  // the writing transaction so that a failed insert also gives the number back.
  qint64 nextNumber(const QString& sequence);

  QSqlDatabase& handle() { return db_; }

  // While set, `tick` is called from inside SQLite every kProgressSteps steps
  // of its machine in this unit's statements, a long one included, so that a
  // window can show that the work goes on; an empty function stops it. `tick`
  // must not use this unit.
  static constexpr int kProgressSteps = 20000;
  void setProgressHandler(const std::function<void()>& tick);

  // For one large write: freed pages are not zeroed (what they held is copied,
  // not gone) and the write-ahead log is folded into the file once the event
  // loop is idle again, in another thread, instead of while the user waits.
  class LargeWrite {
   public:
    explicit LargeWrite(Database& db);
    ~LargeWrite();

   private:
    Database& db_;
    QVariant secureDelete_, autoCheckpoint_;
  };

  // Closes every unit of the program that holds `path` open (before the file
  // is replaced), and lets go of the file. Returns how many units were closed.
  static int closeAllOn(const QString& path);

  // True when `path` names, through any link or under another name, a
  // database file that a unit has opened (and not yet let go of by
  // closeAllOn), one of `files`, or a journal of one (-wal, -shm, -journal):
  // a file that nothing but SQLite may open while the program runs.
  static bool isDatabaseFile(const QString& path, const QStringList& files = {});

  // Waits until the work handed to other threads when the event loop was last
  // idle (folding the logs of the files let go of) is done.
  static void waitForIdleWork();

  // The schema the program's files carry, recorded in SQLite's user_version.
  // The first open of a file by the program (and the first after the file was
  // replaced) brings an older file up to `version`: `upgrade` gets the file's
  // version and runs inside one transaction with it, in the journal the file
  // is in. When it fails (or the file cannot be written) the file is left as
  // it was, byte for byte, and no unit opens it: nobody works in a file that
  // is not of the program's version. The failure is remembered (failedUpgrade)
  // until retryUpgrade, or until the file is let go of by closeAllOn or
  // replaced. A file of a newer version is opened for reading only, and
  // `newerFile` is told once.
  // `upgrading` is told before an upgrade starts (true) and once it has ended,
  // committed or undone (false), so that the program can show it meanwhile;
  // `waiting` is told (with the file's path) once the upgrade has waited a
  // moment for another connection's lock, so that the program can say what it
  // waits for. `upgrade` runs in a thread of its own on a connection of its
  // own (it must not touch a window); until it ends, the thread that opens the
  // file waits in an event loop that handles everything but the user's input,
  // so a window that shows the upgrade is painted, and the two callbacks are
  // called there. The commit leaves the log it wrote to be folded at idle, in
  // another thread.
  struct Schema {
    int version = 0;
    std::function<bool(Database& db, int fileVersion)> upgrade;
    std::function<void(const QString& path)> newerFile;
    std::function<void(bool started)> upgrading = {};       // may be left out
    std::function<void(const QString& path)> waiting = {};  // may be left out
  };
  static void setSchema(const Schema& schema);
  // True when this unit's file is of a newer schema: nothing is written to it.
  bool newerThanProgram() const { return newer_; }
  // What SQLite said when the upgrade of the file at `path` failed; "" when it
  // did not fail (or was not tried). `inUse` (when given) tells whether it
  // gave up waiting for another connection's lock.
  static QString failedUpgrade(const QString& path, bool* inUse = nullptr);
  // The next open of the file at `path` tries its failed upgrade again.
  static void retryUpgrade(const QString& path);

 private:
  // An unlisted unit (closeAllOn does not reach it) serves another thread.
  explicit Database(bool listed);
  // Connects to `uri`, a file prepared by open().
  bool openConnection(const QString& uri);
  bool upgradeAside(const Schema& schema, bool* inUse);
  // Before the first write of this open: the journal the file's location
  // calls for, when prepareJournal left it to this moment.
  void settleBeforeWrite();

  QString name_;
  QString path_;
  QString key_;  // the file's canonical path, worked out once per open
  QSqlDatabase db_;
  QString lastError_;
  int depth_ = 0;
  bool failedInside_ = false;
  int lastCode_ = 0;  // SQLite's code of the last failure
  bool newer_ = false;
  bool network_ = false;        // the file lies in a network folder
  bool settleOnWrite_ = false;  // the journal is decided at the first write
  bool listed_ = true;
  std::function<void()> progress_;

  // After the connection is made: the schema version's consequences. False
  // (the connection closed) when the file cannot be brought up to it.
  bool adoptFile();
};

}  // namespace wb
