#pragma once
// Stand-ins for the desktop in the installer's tests: folders in a temporary
// tree, a registry in memory, and records of what the setup library was asked.

#include <QDir>
#include <QMap>
#include <QStringList>

#include <functional>

#include "setup/engine.h"
#include "setup/services.h"

namespace setuptest {

struct FakeFolders : wardsetup::SystemFolders {
  QString programs, desktop, base, home;
  explicit FakeFolders(const QString& root)
      : programs(root + QStringLiteral("/programs/")),
        desktop(root + QStringLiteral("/desktop/")),
        base(root + QStringLiteral("/base")),
        home(root + QStringLiteral("/home")) {
    QDir().mkpath(programs);
    QDir().mkpath(desktop);
    QDir().mkpath(base);
    QDir().mkpath(home);
  }
  QString programsFolder() override { return programs; }
  QString desktopFolder() override { return desktop; }
  QString programBase() override { return base; }
  QString homeFolder() override { return home; }
};

struct FakeRegistry : wardsetup::UninstallRegistry {
  QMap<QString, wardsetup::Values> entries;
  bool setValues(const QString& product, const wardsetup::Values& values) override {
    wardsetup::Values& e = entries[product];
    for (const auto& v : values) {
      bool found = false;
      for (auto& old : e)
        if (old.first == v.first) old.second = v.second, found = true;
      if (!found) e.append(v);
    }
    return true;
  }
  wardsetup::Values values(const QString& product) override { return entries.value(product); }
  bool remove(const QString& product) override { return entries.remove(product) > 0; }
};

// Real .desktop files, with a record of each request.
struct RecordingShortcuts : wardsetup::ShortcutMaker {
  wardsetup::DesktopFileShortcuts real;
  QStringList made;  // "link -> target"
  bool create(const QString& link, const QString& target) override {
    made << link + QStringLiteral(" -> ") + target;
    return real.create(link, target);
  }
};

// The platform's `reg` behind a record of its calls; `regocx` answers as told.
struct RecordingLibrary : wardsetup::SetupLibrary {
  wardsetup::DesktopSetupLibrary real;
  int regocxAnswer = 1;
  QStringList regocxCalls;
  QStringList regCalls;  // "product|dir|main|S|D|Un"
  RecordingLibrary(wardsetup::SystemFolders* f, wardsetup::ShortcutMaker* s,
                   wardsetup::UninstallRegistry* r)
      : real(f, s, r) {}
  int regocx(const QString& path, const QString& text) override {
    regocxCalls << path + u'|' + text;
    return regocxAnswer;
  }
  void reg(const QString& product, const QString& dir, const QString& main, qint32 s, qint32 d,
           qint32 un) override {
    regCalls << QStringList{product,
                            dir,
                            main,
                            QString::number(s),
                            QString::number(d),
                            QString::number(un)}
                    .join(u'|');
    real.reg(product, dir, main, s, d, un);
  }
};

struct RecordingStarter : wardsetup::ProgramStarter {
  QStringList started;
  bool start(const QString& program, const QString& folder) override {
    started << program + u'|' + folder;
    return true;
  }
};

struct FakeDesktop {
  FakeFolders folders;
  FakeRegistry registry;
  RecordingShortcuts shortcuts;
  RecordingLibrary library{&folders, &shortcuts, &registry};
  RecordingStarter starter;
  wardsetup::SetupServices services{&folders, &registry, &shortcuts, &library, &starter};
  explicit FakeDesktop(const QString& root) : folders(root) {}
};

// The engine's view of the wizard: records progress, answers as told.
struct FakeUi : wardsetup::EngineUi {
  QVector<int> progress;
  QStringList shown;
  std::function<bool(int call)> keep = [](int) { return true; };
  int calls = 0;
  void showProgress(const QString& path, int percent) override {
    shown << path;
    progress << percent;
  }
  bool keepGoing() override { return keep(++calls); }
};

}  // namespace setuptest
