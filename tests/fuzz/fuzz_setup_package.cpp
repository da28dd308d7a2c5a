// libFuzzer target for the installer's package reader (see README.md here): the
// bytes are a setup package, read and installed into a throw-away folder. A file
// or folder that appears anywhere but that folder is a fault.
#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QTemporaryDir>

#include <cstdint>

#include "setup/engine.h"
#include "setup/package.h"
#include "tests/setup/fakes.h"
#include "tests/setup/package_writer.h"

namespace {

QTemporaryDir* g_box;  // holds only "run": the rest of it must stay empty
int g_runs = 0;

void writeSeed(const QString& dir, const QString& name, const setuptest::Package& p) {
  QFile f(dir + u'/' + name);
  if (f.open(QIODevice::WriteOnly)) f.write(setuptest::buildPackage(p));
}

void writeSeeds(const QString& dir) {
  QDir().mkpath(dir);
  setuptest::Package p;
  p.entries = {{QStringLiteral("Product"), QStringLiteral("Product"), 0},
               {QStringLiteral("Product\\Run"), QStringLiteral("app"), 1},
               {QStringLiteral("Product\\ 卸载文件 "), QString(), 1}};
  p.startMenuOn = 1;
  p.groupShortcut = 1;
  p.uninstallSupport = 1;
  p.files = {{2, QStringLiteral("app"), {}, "#!/bin/sh\n", -2},
             {6, QStringLiteral("lib.so"), "lib#x", "x", -2},
             {0, QStringLiteral("dzbl.mdb"), {}, "db", -2}};
  p.tree = {{0, 0, QStringLiteral("data"), {}},
            {1, 1, QStringLiteral("a.txt"), "a"},
            {1, 0, QStringLiteral("sub"), {}},
            {3, 1, QStringLiteral("b.txt"), "b"}};
  writeSeed(dir, QStringLiteral("full"), p);
  setuptest::Package old;
  old.version = 2;
  old.files = {{0, QStringLiteral("x"), {}, "x", -2}};
  writeSeed(dir, QStringLiteral("v2"), old);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
  new QCoreApplication(*argc, *argv);
  g_box = new QTemporaryDir;
  const QString seeds = qEnvironmentVariable("WB_FUZZ_SEEDS");
  if (!seeds.isEmpty()) writeSeeds(seeds);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const QString root = g_box->filePath(QStringLiteral("run"));
  QDir(root).removeRecursively();
  QDir().mkpath(root + QStringLiteral("/cwd"));
  const QString path = root + QStringLiteral("/cwd/setup.pkg");
  {
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly)) return 0;
    f.write(reinterpret_cast<const char*>(data), qint64(size));
  }
  {
    wardsetup::InstallerState state;
    if (wardsetup::ReadPackageHeader({path}, &state.header) == wardsetup::PackageError::None) {
      setuptest::FakeDesktop desk(root);
      setuptest::FakeUi ui;
      state.installDir = wardsetup::cleanInstallFolder(root + QStringLiteral("/inst/") +
                                                       QString::number(++g_runs % 2));
      wardsetup::RunInstallEngine(state, ui, desk.services, root + QStringLiteral("/cwd"));
    }
  }
  const QStringList left =
      QDir(g_box->path())
          .entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
  if (left != QStringList{QStringLiteral("run")}) {
    qWarning("fuzz_setup_package: written outside the install folder: %s",
             qPrintable(left.join(u' ')));
    __builtin_trap();
  }
  return 0;
}
