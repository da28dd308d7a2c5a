#include "tests/support/kill_points.h"

// The file calls defined below take the place of the C library's for the
// whole test program (SQLite and Qt included), and forward to it. Each keeps
// the exception specification of the C library's own declaration, which the
// headers below bring in.
#include <dlfcn.h>
#include <signal.h>
#include <stdio.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>

namespace {

std::atomic<long> countdown{0};

void step() {
  if (countdown.load(std::memory_order_relaxed) <= 0) return;
  if (countdown.fetch_sub(1) == 1) ::kill(::getpid(), SIGKILL);
}

template <typename F>
F real(const char* name) {
  return reinterpret_cast<F>(::dlsym(RTLD_NEXT, name));
}

}  // namespace

extern "C" {

ssize_t write(int fd, const void* buffer, size_t n) {
  static const auto next = real<ssize_t (*)(int, const void*, size_t)>("write");
  if (fd > 2) step();
  return next(fd, buffer, n);
}

ssize_t pwrite(int fd, const void* buffer, size_t n, off_t offset) {
  static const auto next = real<ssize_t (*)(int, const void*, size_t, off_t)>("pwrite");
  step();
  return next(fd, buffer, n, offset);
}

ssize_t pwrite64(int fd, const void* buffer, size_t n, off_t offset) {
  static const auto next = real<ssize_t (*)(int, const void*, size_t, off_t)>("pwrite64");
  step();
  return next(fd, buffer, n, offset);
}

// A sync is a point to stop at, but it does not reach the disk: what a killed
// process wrote stays in the system's cache all the same (a power cut is
// another matter, not tried here), and the trials run many times faster.
int fsync(int) {
  step();
  return 0;
}

int fdatasync(int) {
  step();
  return 0;
}

int ftruncate(int fd, off_t length) noexcept {
  static const auto next = real<int (*)(int, off_t)>("ftruncate");
  step();
  return next(fd, length);
}

int ftruncate64(int fd, off_t length) noexcept {
  static const auto next = real<int (*)(int, off_t)>("ftruncate64");
  step();
  return next(fd, length);
}

int rename(const char* from, const char* to) noexcept {
  static const auto next = real<int (*)(const char*, const char*)>("rename");
  step();
  return next(from, to);
}

int renameat(int fromDir, const char* from, int toDir, const char* to) noexcept {
  static const auto next = real<int (*)(int, const char*, int, const char*)>("renameat");
  step();
  return next(fromDir, from, toDir, to);
}

int renameat2(int fromDir, const char* from, int toDir, const char* to, unsigned flags) noexcept {
  static const auto next = real<int (*)(int, const char*, int, const char*, unsigned)>("renameat2");
  step();
  return next(fromDir, from, toDir, to, flags);
}

int unlink(const char* path) noexcept {
  static const auto next = real<int (*)(const char*)>("unlink");
  step();
  return next(path);
}

int unlinkat(int dir, const char* path, int flags) noexcept {
  static const auto next = real<int (*)(int, const char*, int)>("unlinkat");
  step();
  return next(dir, path, flags);
}

}  // extern "C"

namespace wbtest {

void armKillPoint(long n) { countdown.store(n); }

KillRun runKilledAt(long n, const std::function<bool()>& action) {
  const pid_t child = ::fork();
  if (child == 0) {
    armKillPoint(n);
    const bool ok = action();
    // Straight out, as a process ends: nothing of the parent's is run on the way.
    ::_exit(ok ? 0 : 1);
  }
  if (child < 0) return KillRun::Failed;
  int status = 0;
  if (::waitpid(child, &status, 0) != child) return KillRun::Failed;
  if (WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) return KillRun::Killed;
  return WIFEXITED(status) && WEXITSTATUS(status) == 0 ? KillRun::Completed : KillRun::Failed;
}

int runKillTrials(const std::function<void()>& prepare, const std::function<bool()>& action,
                  const std::function<QString(KillRun run, long point)>& check, QString* failure,
                  long limit) {
  for (long n = 1; n <= limit; ++n) {
    prepare();
    const KillRun run = runKilledAt(n, action);

    if (run == KillRun::Failed) {
      *failure = QStringLiteral("the action failed when stopped at point %1").arg(n);
      return -1;
    }
    const QString wrong = check(run, n);

    if (!wrong.isEmpty()) {
      *failure = QStringLiteral("stopped at point %1: %2").arg(n).arg(wrong);
      return -1;
    }
    if (run == KillRun::Completed) return static_cast<int>(n);
  }
  *failure = QStringLiteral("the action never completed");
  return -1;
}

}  // namespace wbtest
