#pragma once

#include "shared/wire/WireValue.h"

#include <QDateTime>
#include <QJsonArray>
#include <QString>
#include <QVariant>
#include <memory>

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
    ~TDBXValue();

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
    // A dataset handed over as a table reader; its rows travel as a data packet. With
    // `instanceOwner` the value frees the dataset when it is replaced or destroyed.
    void SetDBXReader(ClientDataSet *dataSet, bool instanceOwner);
    // A JSON array; with `instanceOwner` the value frees it when replaced or destroyed.
    void SetJSONValue(QJsonArray *array, bool instanceOwner);
    // A new JSON array with the value's content. With `instanceOwner` the value keeps it
    // and frees it when replaced or destroyed; otherwise it is the caller's.
    QJsonArray *GetJSONValue(bool instanceOwner);

    // The wire side.
    WireValue toWire() const;
    void setFromWire(const WireValue &value);
    void setKind(ValueKind kind) { m_value.kind = kind; } // the declared kind before any write

private:
    void reset(ValueKind kind);
    void expect(ValueKind kind, const char *accessor) const;

    WireValue m_value;
    ClientDataSet *m_dataSet = nullptr;
    bool m_ownsDataSet = false;
    std::unique_ptr<QJsonArray> m_ownedJson;
};

} // namespace tavo
