#pragma once
// A throw-away program folder with fresh database files, fresh global state,
// a fixed clock and a scripted dialog seam: the fixture of every program test.

#include <QDateTime>
#include <QList>
#include <QPair>
#include <QRect>
#include <QString>
#include <QTemporaryDir>
#include <QVariantList>

#include <memory>

#include "platform/db/database.h"
#include "tests/support/scripted_dialogs.h"

class QWidget;

namespace wbtest {

class TestProgram {
 public:
  // `withDatabases` false leaves the folder empty (no dzbl.mdb, no fwqdz.mdb).
  explicit TestProgram(bool withDatabases = true);
  ~TestProgram();

  QString folder() const { return dir_.path(); }
  QString mainPath() const;
  QString formatPath() const;
  ScriptedDialogs& dialogs() { return *dialogs_; }

  // A connection of the test's own to look into dzbl.mdb / fwqdz.mdb.
  wb::Database& mainDb();
  wb::Database& formatDb();

  // Inserts a department and a user with a password and the given rights
  // (XTGL, SXBL, XGBL, CYBL, HZTW, YZCF, YZWH, TJCX in that order).
  qint64 addDepartment(const QString& name, const QString& isDefault = QString());
  qint64 addUser(const QString& name, const QString& password, const QString& department,
                 const QList<bool>& rights = {});

  static const QDateTime& fixedNow();

 private:
  QTemporaryDir dir_;
  std::unique_ptr<ScriptedDialogs> dialogs_;
  std::unique_ptr<wb::Database> main_, format_;
};

// The place of template `key` in the record add menu (1-based, as its handler takes it).
int addMenuPosition(const QString& key);

// Types `text` at the end of the open record as a user types: one key event a character.
void typeIntoRecord(const QString& text);

// The bands of pixel rows of `area` of `w` (all of it when empty) that hold
// ink, top to bottom, each as its first and last row: one band a line of
// text whose lines stand apart. Ink is any colour but the most common one.
QList<QPair<int, int>> inkBands(QWidget* w, const QRect& area = {});

// Checks that every scripted step was used and nothing unexpected was asked.
#define WB_VERIFY_DIALOGS(program)                                                   \
  do {                                                                               \
    QVERIFY2((program).dialogs().failures().isEmpty(),                               \
             qPrintable((program).dialogs().failures().join(QStringLiteral("; ")))); \
    QCOMPARE((program).dialogs().pending(), 0);                                      \
  } while (0)

}  // namespace wbtest
