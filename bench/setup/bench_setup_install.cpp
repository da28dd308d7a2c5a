// Installing a 200 MB package of 2,000 files against a plain copy of the same
// files on the same disk. Target: the install takes at most 1.5 times the copy.
//   bench_setup_install [work folder]   (default: a temporary folder)
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTextStream>

#include <cstdio>
#include <memory>

#include "setup/engine.h"
#include "tests/setup/fakes.h"
#include "tests/setup/package_writer.h"

namespace {

constexpr int kFiles = 2000;
constexpr int kFileSize = 100 * 1024;  // 2,000 x 100 KiB = 200 MiB

// The wizard's side, as cheap as the real one without a screen: it lets events run.
struct BenchUi : wardsetup::EngineUi {
  void showProgress(const QString&, int) override {}
  bool keepGoing() override {
    QCoreApplication::processEvents();
    return true;
  }
};

// A plain copy as cp does it: read and write each file in 1 MiB pieces.
qint64 plainCopy(const QString& from, const QString& to) {
  QElapsedTimer t;
  t.start();
  QDir().mkpath(to + QStringLiteral("/tree"));
  QByteArray buffer(1 << 20, Qt::Uninitialized);
  for (int i = 0; i < kFiles; ++i) {
    const QString name =
        (i % 2 ? QStringLiteral("/tree/f%1.bin") : QStringLiteral("/f%1.bin")).arg(i);
    QFile in(from + name), out(to + name);
    if (!in.open(QIODevice::ReadOnly) || !out.open(QIODevice::WriteOnly)) qFatal("copy failed");
    for (qint64 n; (n = in.read(buffer.data(), buffer.size())) > 0;)
      if (out.write(buffer.constData(), n) != n) qFatal("copy failed");
  }
  return t.elapsed();
}

qint64 installOnce(const QString& package, const QString& to, const QString& root) {
  setuptest::FakeDesktop desk(root + QStringLiteral("/desk"));
  wardsetup::InstallerState state;
  if (wardsetup::ReadPackageHeader({package}, &state.header) != wardsetup::PackageError::None)
    qFatal("header");
  state.installDir = to;
  BenchUi ui;
  QElapsedTimer t;
  t.start();
  const wardsetup::InstallOutcome o = wardsetup::RunInstallEngine(state, ui, desk.services, root);
  if (o.status != wardsetup::InstallOutcome::Finished)
    qFatal("install failed: %s", qPrintable(o.message));
  return t.elapsed();
}

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  std::unique_ptr<QTemporaryDir> tmp;
  QString root;
  if (argc > 1) {
    root = QString::fromLocal8Bit(argv[1]);
    QDir().mkpath(root);
  } else {
    tmp = std::make_unique<QTemporaryDir>();
    root = tmp->path();
  }
  const QString source = root + QStringLiteral("/source");
  QDir().mkpath(source + QStringLiteral("/tree"));

  // Half the files in the package's file list, half in its tree.
  setuptest::Package p;
  p.files.reserve(kFiles / 2);
  p.tree.append({0, 0, QStringLiteral("tree"), {}});
  QRandomGenerator rng(8);
  for (int i = 0; i < kFiles; ++i) {
    QByteArray bytes(kFileSize, Qt::Uninitialized);
    rng.fillRange(reinterpret_cast<quint32*>(bytes.data()), kFileSize / 4);
    const QString name = QStringLiteral("f%1.bin").arg(i);
    QFile f(source + (i % 2 ? QStringLiteral("/tree/") : QStringLiteral("/")) + name);
    f.open(QIODevice::WriteOnly);
    f.write(bytes);
    if (i % 2) p.tree.append({1, 1, name, bytes});
    else p.files.append({0, name, {}, bytes});
  }
  const QString package = root + QStringLiteral("/setup.pkg");
  if (!setuptest::writePackage(package, p)) qFatal("cannot write the package");
  p = {};

  QTextStream out(stdout);
  qint64 bestCopy = -1, bestInstall = -1;
  for (int round = 0; round < 3; ++round) {
    const QString copyTo = root + QStringLiteral("/copy%1").arg(round);
    const QString installTo = root + QStringLiteral("/install%1").arg(round);
    const qint64 c = plainCopy(source, copyTo);
    const qint64 i = installOnce(package, installTo, root);
    out << "round " << round + 1 << ": plain copy " << c << " ms, install " << i << " ms\n";
    out.flush();
    bestCopy = bestCopy < 0 ? c : qMin(bestCopy, c);
    bestInstall = bestInstall < 0 ? i : qMin(bestInstall, i);
    QDir(copyTo).removeRecursively();
    QDir(installTo).removeRecursively();
  }
  const double ratio = bestCopy > 0 ? double(bestInstall) / double(bestCopy) : 0.0;
  out << "best: plain copy " << bestCopy << " ms, install " << bestInstall << " ms, ratio "
      << QString::number(ratio, 'f', 2) << " (target <= 1.50)\n";
  return ratio <= 1.5 ? 0 : 1;
}
