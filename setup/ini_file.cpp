#include "setup/ini_file.h"

#include <QFile>

#include "setup/replacing_file.h"

namespace wardsetup {

IniFile::Section* IniFile::find(const QString& section) {
  for (Section& s : sections_)
    if (s.name.compare(section, Qt::CaseInsensitive) == 0) return &s;
  return nullptr;
}

const IniFile::Section* IniFile::find(const QString& section) const {
  for (const Section& s : sections_)
    if (s.name.compare(section, Qt::CaseInsensitive) == 0) return &s;
  return nullptr;
}

void IniFile::setValue(const QString& section, const QString& key, const QString& value) {
  Section* s = find(section);
  if (!s) {
    sections_.append(Section{section, {}, {}});
    s = &sections_.last();
  }
  const QString folded = key.toLower();
  const auto at = s->index.constFind(folded);
  if (at != s->index.constEnd()) {
    s->entries[*at].second = value;
    return;
  }
  s->index.insert(folded, s->entries.size());
  s->entries.append({key, value});
}

QString IniFile::value(const QString& section, const QString& key) const {
  if (const Section* s = find(section)) {
    const auto at = s->index.constFind(key.toLower());
    if (at != s->index.constEnd()) return s->entries.at(*at).second;
  }
  return {};
}

bool IniFile::contains(const QString& section, const QString& key) const {
  const Section* s = find(section);
  return s && s->index.contains(key.toLower());
}

QVector<QString> IniFile::keys(const QString& section) const {
  QVector<QString> out;
  if (const Section* s = find(section))
    for (const auto& e : s->entries) out << e.first;
  return out;
}

QByteArray IniFile::toBytes() const {
  QString text;
  for (const Section& s : sections_) {
    if (!text.isEmpty()) text += u'\n';
    text += u'[' + s.name + QStringLiteral("]\n");
    for (const auto& e : s.entries) text += e.first + u'=' + e.second + u'\n';
  }
  return text.toUtf8();
}

bool IniFile::save(const QString& path) const { return replaceFileContents(path, toBytes()); }

bool IniFile::load(const QString& path) {
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) return false;
  sections_.clear();
  QString section;
  const QStringList lines = QString::fromUtf8(file.readAll()).split(u'\n');
  for (QString line : lines) {
    if (line.endsWith(u'\r')) line.chop(1);
    if (line.startsWith(u'[') && line.endsWith(u']')) {
      section = line.mid(1, line.size() - 2);
      if (!find(section)) sections_.append(Section{section, {}, {}});
      continue;
    }
    const qsizetype eq = line.indexOf(u'=');
    if (eq <= 0 || section.isEmpty()) continue;
    setValue(section, line.left(eq), line.mid(eq + 1));
  }
  return true;
}

}  // namespace wardsetup
