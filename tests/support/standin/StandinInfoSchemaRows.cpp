#include "StandinInfoSchemaRows.h"

#include "StandinCollation.h"
#include "StandinColumnNumbers.h"
#include "StandinConstraintViews.h"
#include "StandinDomainViews.h"
#include "StandinModel.h"
#include "StandinParametersView.h"
#include "StandinViewUsage.h"

QVector<QPair<const char*, QVector<QVariantList>>> InformationSchemaRows(const SiDatabaseModel& m,
                                                                         const QVector<SiObjectRow>& objects,
                                                                         const QStringList& databases) {
  QVector<QPair<const char*, QVector<QVariantList>>> views;
  auto put = [&](const char* name, const QVector<QVariantList>& rows) { views.push_back({name, rows}); };
  const int major = m.major;
  const QString catalog = m.name;
  const SiModelIndex& index = m.index();
  {
    QVector<QVariantList> w;
    for (const SiObjectRow& o : objects)
      if (o.xtype == QLatin1String("U") || o.xtype == QLatin1String("V"))
        w << QVariantList{catalog, m.schemaName(o.schemaId), o.name,
                          o.xtype == QLatin1String("U") ? QStringLiteral("BASE TABLE") : QStringLiteral("VIEW")};
    put("TABLES", w);
  }
  {
    QVector<QVariantList> w;
    for (const SiModule& mod : m.modules)
      if (mod.xtype == QLatin1String("V"))
        w << QVariantList{catalog,
                          m.schemaName(mod.schemaId),
                          mod.name,
                          mod.text.left(4000),
                          mod.text.contains(QLatin1String("WITH CHECK OPTION"), Qt::CaseInsensitive)
                              ? QStringLiteral("CASCADE")
                              : QStringLiteral("NONE"),
                          QStringLiteral("NO")};
    put("VIEWS", w);
  }
  {
    QVector<QVariantList> w;
    for (const SiModule& mod : m.modules) {
      if (mod.xtype == QLatin1String("V") || mod.xtype == QLatin1String("TR")) continue;
      const bool proc = mod.xtype == QLatin1String("P");
      QVariant dataType;
      if (mod.xtype == QLatin1String("IF") || mod.xtype == QLatin1String("TF"))
        dataType = QStringLiteral("TABLE");
      else if (!proc)
        dataType = mod.returnType;
      const QString schema = m.schemaName(mod.schemaId);
      w << QVariantList{catalog,
                        schema,
                        mod.name,
                        catalog,
                        schema,
                        mod.name,
                        proc ? QStringLiteral("PROCEDURE") : QStringLiteral("FUNCTION"),
                        dataType,
                        QVariant(),
                        QVariant(),
                        QVariant(),
                        QStringLiteral("SQL"),
                        mod.text.left(4000),
                        QStringLiteral("NO"),
                        QStringLiteral("MODIFIES"),
                        mod.created,
                        mod.created};
    }
    put("ROUTINES", w);
  }
  if (major >= 9) {
    put("PARAMETERS", InfoParameterRows(m, catalog));
    const ViewUsageRows usage = ViewUsageRowsOf(m, catalog);
    put("VIEW_TABLE_USAGE", usage.tableUsage);
    put("VIEW_COLUMN_USAGE", usage.columnUsage);
    const DomainViewRows domains = DomainViewRowsOf(m, objects, catalog);
    put("DOMAINS", domains.domains);
    put("COLUMN_DOMAIN_USAGE", domains.columnDomainUsage);
  }
  {
    QVector<QVariantList> w;
    auto aliasSchema = [&](const SiColumn& c) {
      for (const SiUserType& u : m.userTypes)
        if (u.id == c.userTypeId) return m.schemaName(u.schemaId);
      return QString();
    };
    auto add = [&](int schemaId, const QString& owner, const SiColumn& c) {
      const InfoNumbers n = InfoNumbersOf(c.type);
      const bool text = n.charset.isValid();
      w << QVariantList{
          catalog,
          m.schemaName(schemaId),
          owner,
          c.name,
          c.colid,
          c.defaultId ? QVariant(c.defaultText) : QVariant(),
          c.nullable ? QStringLiteral("YES") : QStringLiteral("NO"),
          c.type.name == QLatin1String("sysname") ? QStringLiteral("nvarchar") : c.type.name,
          n.charMax,
          n.octet,
          n.precision,
          n.radix,
          n.scale,
          n.dtPrecision,
          n.charsetCatalog,
          QVariant(),
          n.charset,
          QVariant(),
          QVariant(),
          text ? QVariant(c.collation.isEmpty() ? QString::fromLatin1(kDefaultCollationName) : c.collation)
               : QVariant(),
          c.userTypeId ? QVariant(catalog) : QVariant(),
          c.userTypeId ? QVariant(aliasSchema(c)) : QVariant(),
          c.userTypeId ? QVariant(c.typeName)
                       : (c.typeName == QLatin1String("sysname") ? QVariant(QStringLiteral("sysname")) : QVariant())};
    };
    for (const SiObjectRow& o : objects) {
      if (o.xtype == QLatin1String("U")) {
        for (const SiColumn& c : index.tables.value(o.id)->columns) add(o.schemaId, o.name, c);
      } else if (o.xtype == QLatin1String("V")) {
        for (const SiColumn& c : index.modules.value(o.id)->columns) add(o.schemaId, o.name, c);
      }
    }
    put("COLUMNS", w);
  }
  {
    const ConstraintViewRows rows = ConstraintViewRowsOf(m, objects, catalog);
    put("TABLE_CONSTRAINTS", rows.tableConstraints);
    put("KEY_COLUMN_USAGE", rows.keyColumnUsage);
    put("REFERENTIAL_CONSTRAINTS", rows.referentialConstraints);
    put("CHECK_CONSTRAINTS", rows.checkConstraints);
    put("CONSTRAINT_TABLE_USAGE", rows.constraintTableUsage);
    put("CONSTRAINT_COLUMN_USAGE", rows.constraintColumnUsage);
  }
  {
    QVector<QVariantList> w;
    if (major >= 9) {
      for (const SiSchema& s : m.schemas) {
        const SiPrincipal* owner = m.principal(s.ownerId);
        w << QVariantList{catalog,    s.name,     owner ? owner->name : QString(),
                          QVariant(), QVariant(), QStringLiteral("iso_1")};
      }
    } else {
      // SQL Server 2000 lists one row per database here.
      for (const QString& n : databases)
        w << QVariantList{n,          QStringLiteral("dbo"),  QStringLiteral("dbo"), QVariant(),
                          QVariant(), QStringLiteral("iso_1")};
    }
    put("SCHEMATA", w);
  }
  return views;
}
