#include "StandinColumnNumbers.h"

InfoNumbers InfoNumbersOf(const TypeSpec& t) {
  InfoNumbers n;
  const QString& nm = t.name;
  const SqlTypeInfo* info = t.info();
  if (!info) return n;
  if (info->kind == SqlTypeInfo::Char || info->kind == SqlTypeInfo::NChar || info->kind == SqlTypeInfo::Binary) {
    n.charMax = t.prec();
    n.octet = t.bytes();
    if (info->kind != SqlTypeInfo::Binary)
      n.charset = info->kind == SqlTypeInfo::NChar ? QStringLiteral("UNICODE") : QStringLiteral("iso_1");
  } else if (nm == QLatin1String("text") || nm == QLatin1String("image")) {
    n.charMax = 2147483647;
    n.octet = 2147483647;
    if (nm == QLatin1String("text")) n.charset = QStringLiteral("iso_1");
  } else if (nm == QLatin1String("ntext")) {
    n.charMax = 1073741823;
    n.octet = 2147483646;
    n.charset = QStringLiteral("UNICODE");
  } else if (nm == QLatin1String("xml")) {
    n.charMax = -1;  // "-1 for xml and large-value type data"
    n.octet = -1;
  } else if (nm == QLatin1String("float") || nm == QLatin1String("real")) {
    n.precision = info->prec;
    n.radix = 2;
  } else if (info->kind == SqlTypeInfo::Decimal || nm == QLatin1String("int") || nm == QLatin1String("bigint") ||
             nm == QLatin1String("smallint") || nm == QLatin1String("tinyint") || nm == QLatin1String("money") ||
             nm == QLatin1String("smallmoney")) {
    n.precision = t.prec();
    n.radix = 10;
    n.scale = t.scaleValue();
  } else if (nm == QLatin1String("datetime")) {
    n.dtPrecision = 3;
  } else if (nm == QLatin1String("smalldatetime") || nm == QLatin1String("date")) {
    n.dtPrecision = 0;
  } else if (t.hasFractionScale()) {
    n.dtPrecision = t.scale;
  }
  if (n.charset.isValid()) n.charsetCatalog = QStringLiteral("master");
  return n;
}
