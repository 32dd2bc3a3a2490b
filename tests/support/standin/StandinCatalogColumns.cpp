#include "StandinCatalogColumns.h"

QString CatalogType(const char* type) {
  return QString::fromLatin1(type).replace(QLatin1String("%N"), QLatin1String("nvarchar(128) COLLATE SQLCI"));
}

QString CatalogColumn(const char* name, const char* type) { return QLatin1String(name) + u' ' + CatalogType(type); }

QStringList CatalogColumns(std::initializer_list<const char*> declarations) {
  QStringList out;
  for (const char* d : declarations) out << CatalogType(d);
  return out;
}
