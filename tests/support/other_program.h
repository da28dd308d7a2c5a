#pragma once
// Another program on one database file, for the tests that need two programs:
// the test binary started again, driven line by line on its standard input.
// Its connection is a plain SQLite one, as another program on this computer
// would make. Commands, each answered "ok" or "failed": "open" (opens the file
// and puts it in write-ahead mode), "open rollback" (opens it in the rollback
// journal), "fold" (folds the log into the file and empties it), "write TEXT"
// (writes a department named TEXT, committed unless inside "begin"), "begin"
// (starts a transaction and reads, so that it holds the file), "hold" (locks
// the file for itself, so that no other program reads it), "commit",
// "close", "move 编号 FROM TO" (moves a patient row and its records from one
// state's tables to another's, as a move of the program does), "exec SQL"
// (runs the test's own statements, split at each ';', in one transaction);
// as another user's save would: "document TABLE COLUMN ID FILE"
// (stores the bytes of FILE in COLUMN of the row whose 编号 is ID), "text
// TABLE COLUMN ID FILE" (the same with FILE's UTF-8 text), and
// "log<TAB>CZSJ<TAB>ZYH<TAB>HZXM<TAB>CZSX<TAB>CZRY<TAB>CZNR[<TAB>CZDX<TAB>BBZY]"
// (adds an operation-log row, naming what it is about and the version it
// stored when given); and, each on a connection of its own that it closes
// again as a plain program reading the file would, "read" (reads a row), "has
// TEXT" (a department named TEXT is stored), "sound" (the integrity check
// passes), "is VALUE SQL" (the test's own statement SQL gives VALUE first);
// "locked" and "locked shm": another process holds a lock on SQLite's lock
// bytes of the file, or on the byte of its log's index that every connection
// using the log holds.

#include <QProcess>
#include <QString>

namespace wbtest {

class OtherProgram {
 public:
  // Starts it on the database file at `path`.
  explicit OtherProgram(const QString& path);
  // Ends it as it ends by itself (its connection closed), unless killed before.
  ~OtherProgram();
  OtherProgram(const OtherProgram&) = delete;
  OtherProgram& operator=(const OtherProgram&) = delete;

  bool started() const;
  // Sends one command; true when it answers "ok".
  bool tell(const QString& line);
  // Stops it dead (kill -9): whatever it holds open stays as it is on disk.
  void kill();

 private:
  QProcess process_;
};

// Called first in the test's main(): when this process was started as the
// other program, runs it and returns its exit code; otherwise returns -1.
int runAsOtherProgram(int argc, char** argv);

}  // namespace wbtest
