#include "StandinParameters.h"

#include <QByteArray>

QString StandinParameterType(const QVariant& value) {
  if (!value.isValid()) return {};
  const auto sized = [](const char* name, qsizetype length, qsizetype most) {
    if (length > most) return QStringLiteral("%1(max)").arg(QLatin1String(name));
    return QStringLiteral("%1(%2)").arg(QLatin1String(name)).arg(qMax<qsizetype>(length, 1));
  };
  switch (value.typeId()) {
    case QMetaType::Int:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::SChar:
    case QMetaType::UChar: return QStringLiteral("int");
    case QMetaType::UInt:
    case QMetaType::Long:
    case QMetaType::ULong:
    case QMetaType::LongLong:
    case QMetaType::ULongLong: return QStringLiteral("bigint");
    case QMetaType::Double: return QStringLiteral("float");
    case QMetaType::Float: return QStringLiteral("real");
    case QMetaType::Bool: return QStringLiteral("bit");
    case QMetaType::QByteArray: return sized("varbinary", value.toByteArray().size(), 8000);
    case QMetaType::QDate: return QStringLiteral("date");
    case QMetaType::QDateTime: return QStringLiteral("datetime");
    case QMetaType::QTime: return QStringLiteral("time");
    case QMetaType::QUuid: return QStringLiteral("uniqueidentifier");
    case QMetaType::QString: return sized("nvarchar", value.toString().size(), 4000);
    default: return value.canConvert<QString>() ? sized("nvarchar", value.toString().size(), 4000) : QString();
  }
}
