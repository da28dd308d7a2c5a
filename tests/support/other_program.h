#pragma once
// Another program on one database file, for the tests that need two programs:
// the test binary started again, driven line by line on its standard input.
// Its connection is a plain SQLite one, as another program on this computer
// would make. Commands, each answered "ok" or "failed": "open" (opens the file
// and puts it in write-ahead mode), "open rollback" (opens it in the rollback
// journal), "fold" (folds the log into the file and empties it), "write TEXT"
// (writes a department named TEXT, committed unless inside "begin"), "begin"
// (starts a transaction and reads, so that it holds the file), "commit",
// "close", "move 编号 FROM TO" (moves a patient row and its records from one
// state's tables to another's, as a move of the program does), "exec SQL"
// (runs the test's own statements, split at each ';', in one transaction).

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
