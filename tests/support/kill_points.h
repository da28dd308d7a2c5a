#pragma once
// Stops a process dead (SIGKILL, as `kill -9` does) just before its n-th
// change to a file: a write, a sync, a truncation, a rename or a removal,
// whoever makes it (our code, Qt or SQLite). A test runs an action in a forked
// child with the point armed, for n = 1, 2, ... until the action completes,
// and looks at what every stop left behind. Syncs do not reach the disk in a
// program that links this.

#include <QString>

#include <functional>

namespace wbtest {

// The child stops before its n-th change to a file; 0 disarms.
void armKillPoint(long n);

// What one run of `action` came to.
enum class KillRun { Killed, Completed, Failed };

// Runs `action` in a forked child armed to stop before its n-th change to a
// file, and waits for it. The child exits 0 when `action` returns true. The
// caller holds no database connection across the call (SQLite forbids a
// connection that crosses a fork), nor any work left to another thread (the
// child has none of its threads): Database::closeAllOn waits for that work.
KillRun runKilledAt(long n, const std::function<bool()>& action);

// Runs `action` killed at every point in turn, from the first change to a
// file until a run completes. `prepare` makes the files of a run afresh (the
// state before the action); `check` looks at them after each run and returns
// what is wrong ("" when nothing). Returns how many points were tried, or a
// negative number after the first failure (reported in `failure`).
int runKillTrials(const std::function<void()>& prepare, const std::function<bool()>& action,
                  const std::function<QString(KillRun run, long point)>& check, QString* failure,
                  long limit = 5000);

}  // namespace wbtest
