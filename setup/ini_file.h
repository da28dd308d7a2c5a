#pragma once
// A small INI file that keeps sections and keys in the order they were first
// written and writes non-ASCII keys and values as they are (UTF-8).

#include <QHash>
#include <QString>
#include <QVector>

namespace wardsetup {

class IniFile {
 public:
  // A key written again keeps its place and takes the new value.
  void setValue(const QString& section, const QString& key, const QString& value);
  QString value(const QString& section, const QString& key) const;
  bool contains(const QString& section, const QString& key) const;
  // The keys of `section` in file order.
  QVector<QString> keys(const QString& section) const;
  bool isEmpty() const { return sections_.isEmpty(); }

  QByteArray toBytes() const;
  bool save(const QString& path) const;
  // Reads a file of this form; false when it cannot be read.
  bool load(const QString& path);

 private:
  struct Section {
    QString name;
    QVector<QPair<QString, QString>> entries;
    QHash<QString, qsizetype> index;  // lower-case key -> place in `entries`
  };
  Section* find(const QString& section);
  const Section* find(const QString& section) const;
  QVector<Section> sections_;
};

}  // namespace wardsetup
