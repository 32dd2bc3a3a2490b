#pragma once
// Column declarations of the catalog views the stand-in keeps as tables:
// "%N" in a type stands for sysname's, nvarchar(128) under the catalog's
// collation.
#include <initializer_list>

#include <QString>
#include <QStringList>

QString CatalogType(const char* type);
QString CatalogColumn(const char* name, const char* type);
// Each "name type" declaration with its type expanded.
QStringList CatalogColumns(std::initializer_list<const char*> declarations);
