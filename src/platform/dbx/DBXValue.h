#pragma once

#include "shared/wire/WireValue.h"

#include <QDateTime>
#include <QJsonArray>
#include <QString>
#include <QVariant>
#include <optional>

namespace tavo {

class ClientDataSet;

// The value of one server-method parameter, with the typed accessors of its kind.
// Writing with an accessor sets the value's kind; reading with the accessor of another
// kind raises EDBXError.
class TDBXValue
{
public:
    TDBXValue() = default;
    TDBXValue(const TDBXValue &) = delete;
    TDBXValue &operator=(const TDBXValue &) = delete;

    ValueKind kind() const { return m_value.kind; }
    bool IsNull() const { return !m_value.data.isValid(); }

    void SetWideString(const QString &v);
    QString GetWideString() const;
    void SetInt32(int v);
    int GetInt32() const;
    void SetBoolean(bool v);
    bool GetBoolean() const;
    void SetDouble(double v);
    double GetDouble() const;
    void SetCurrency(Currency v);
    Currency GetCurrency() const;
    void SetTimeStamp(const QDateTime &v);
    QDateTime GetTimeStamp() const;
    void SetAsVariant(const QVariant &v);
    QVariant AsVariant() const;
    // A dataset handed over as a table reader: its rows are taken now, as a data packet,
    // and the dataset stays the caller's.
    void SetDBXReader(ClientDataSet &dataSet);
    // A JSON array, copied (Qt's arrays share their data until written); none is null.
    void SetJSONValue(const std::optional<QJsonArray> &array);
    // The value's JSON array; nothing for a null value.
    std::optional<QJsonArray> GetJSONValue() const;

    // The wire side.
    WireValue toWire() const;
    void setFromWire(const WireValue &value);
    void setKind(ValueKind kind) { m_value.kind = kind; } // the declared kind before any write

private:
    void reset(ValueKind kind);
    void expect(ValueKind kind, const char *accessor) const;

    WireValue m_value;
};

} // namespace tavo
