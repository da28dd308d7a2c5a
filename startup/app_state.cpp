/*
 * Keeps the one AppState behind app(): InitGlobals replaces it with a fresh instance whose program
 * folder is the running application's, and FreeGlobals deletes it.
 */
#include "startup/app_state.h"

#include <QCoreApplication>

namespace {
AppState* instance = nullptr;
}

namespace PatientStatus {
// Only the three fixed states give a name: "在院" gives "在院病人", while any other text, even "", gives
// "".
QString patientTable(const QString& status) {
  if (status == InHospital || status == AwaitingSettlement || status == Discharged)
    return status + QStringLiteral("病人");
  return {};
}
QString recordTable(const QString& status) {
  if (status == InHospital || status == AwaitingSettlement || status == Discharged)
    return status + QStringLiteral("病历");
  return {};
}
}  // namespace PatientStatus

QString AppState::mainDatabasePath() const { return programFolder + QStringLiteral("/dzbl.mdb"); }
QString AppState::formatDatabasePath() const {
  return programFolder + QStringLiteral("/fwqdz.mdb");
}

AppState& app() {
  Q_ASSERT(instance);
  return *instance;
}

bool globalsInitialised() { return instance != nullptr; }

void InitGlobals() {
  // A second InitGlobals deletes the earlier instance, so any reference taken from app() before it
  // dangles.
  delete instance;
  instance = new AppState;
  // Without a QCoreApplication, programFolder stays empty and mainDatabasePath() gives
  // "/dzbl.mdb".
  if (QCoreApplication::instance())
    instance->programFolder = QCoreApplication::applicationDirPath();
}

void FreeGlobals() {
  delete instance;
  instance = nullptr;
}
