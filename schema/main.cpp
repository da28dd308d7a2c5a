// Writes the fresh database files that ship next to the program. Existing
// files are never touched, so rebuilding keeps every record.
#include <QCoreApplication>
#include <QTextStream>

#include "schema/blanks.h"
#include "schema/schema.h"

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  const QStringList args = app.arguments();
  if (args.size() != 2) {
    QTextStream(stderr) << "usage: wbschema FOLDER\n";
    return 2;
  }
  QString error;
  if (!wb::schema::writeShippedDatabases(
          args.at(1), wb::schema::blankDocument(wb::schema::Paper::A4),
          wb::schema::blankDocument(wb::schema::Paper::B5), &error)) {
    QTextStream(stderr) << "wbschema: " << error << "\n";
    return 1;
  }
  return 0;
}
