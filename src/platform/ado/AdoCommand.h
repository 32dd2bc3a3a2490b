#pragma once
// ADODB.Command with its Parameters. Text commands bind their parameters, in
// collection order, to the "?" markers of the text; a return-value parameter is
// then left as it is (a text has no marker for it). Stored procedures run as
// {? = call name(?, ...)} with the return value first.
#include "platform/ado/AdoConnection.h"

#include <QList>
#include <QVariant>

class AdoParameter {
 public:
  AdoParameter(QString name, DataTypeEnum type, ParameterDirectionEnum direction, qint32 size, QVariant value)
      : m_name(std::move(name)), m_type(type), m_direction(direction), m_size(size), m_value(std::move(value)) {}

  QString Name() const { return m_name; }
  void SetName(const QString& name) { m_name = name; }
  DataTypeEnum Type() const { return m_type; }
  void SetType(DataTypeEnum type) { m_type = type; }
  ParameterDirectionEnum Direction() const { return m_direction; }
  void SetDirection(ParameterDirectionEnum direction) { m_direction = direction; }
  qint32 Size() const { return m_size; }
  void SetSize(qint32 size) { m_size = size; }
  quint8 Precision() const { return m_precision; }
  void SetPrecision(quint8 precision) { m_precision = precision; }
  quint8 NumericScale() const { return m_scale; }
  void SetNumericScale(quint8 scale) { m_scale = scale; }
  // NULL is QVariant(); after Execute, output directions hold what the server sent.
  QVariant Value() const { return m_value; }
  void SetValue(const QVariant& value) { m_value = value; }

 private:
  QString m_name;
  DataTypeEnum m_type;
  ParameterDirectionEnum m_direction;
  qint32 m_size;
  quint8 m_precision = 0;
  quint8 m_scale = 0;
  QVariant m_value;
};

class AdoParameters {
 public:
  void Append(const AdoParameterPtr& parameter);
  qint32 Count() const { return qint32(m_items.size()); }
  // adErrItemNotFound for an index out of range or an unknown name (case-insensitive).
  AdoParameterPtr Item(qint32 index) const;
  AdoParameterPtr Item(const QString& name) const;
  AdoParameterPtr operator[](qint32 index) const { return Item(index); }
  AdoParameterPtr operator[](const QString& name) const { return Item(name); }
  void Delete(const QString& name);
  QList<AdoParameterPtr>::const_iterator begin() const { return m_items.begin(); }
  QList<AdoParameterPtr>::const_iterator end() const { return m_items.end(); }

 private:
  QList<AdoParameterPtr> m_items;
};

class AdoCommand : public std::enable_shared_from_this<AdoCommand> {
 public:
  AdoConnectionPtr ActiveConnection() const { return m_connection; }
  void SetActiveConnection(AdoConnectionPtr connection) { m_connection = std::move(connection); }
  QString CommandText() const { return m_text; }
  void SetCommandText(const QString& text) { m_text = text; }
  CommandTypeEnum CommandType() const { return m_type; }
  void SetCommandType(CommandTypeEnum type) { m_type = type; }
  qint32 CommandTimeout() const { return m_timeout; }  // seconds, 0 = no limit
  void SetCommandTimeout(qint32 seconds) { m_timeout = seconds; }

  AdoParameterPtr CreateParameter(const QString& name = {}, DataTypeEnum type = adEmpty,
                                  ParameterDirectionEnum direction = adParamInput, qint32 size = 0,
                                  const QVariant& value = {}) const;
  AdoParameters& Parameters() { return m_parameters; }

  // A recordset holding the first result with rows (read-only), a closed one when
  // there is none, nullptr with adExecuteNoRecords. Output parameters are filled.
  AdoRecordsetPtr Execute(qint64* recordsAffected = nullptr, qint32 options = adOptionUnspecified);
  // Stops the command running on this command's connection (from another thread).
  void Cancel();

  // For the recordset: the statement as the back end runs it, and its outputs.
  AdoStatement Statement(qint32 options = adOptionUnspecified) const;
  void TakeOutputs(const QList<QVariant>& values);

 private:
  AdoConnectionPtr m_connection;
  QString m_text;
  CommandTypeEnum m_type = adCmdUnknown;
  qint32 m_timeout = 30;
  AdoParameters m_parameters;
};
