#include "DBXValue.h"

#include "shared/common/Exceptions.h"
#include "shared/common/FormatSettings.h"
#include "shared/dataset/ClientDataSet.h"

namespace tavo {

void TDBXValue::reset(ValueKind kind)
{
    m_value = WireValue{kind, QVariant()};
}

void TDBXValue::expect(ValueKind kind, const char *accessor) const
{
    if (m_value.kind != kind)
        throw EDBXError(QStringLiteral("%1 cannot read a value of kind %2")
                            .arg(QLatin1String(accessor), valueKindName(m_value.kind)));
}

void TDBXValue::SetWideString(const QString &v)
{
    reset(ValueKind::String);
    m_value.data = v.isNull() ? QStringLiteral("") : v;
}

QString TDBXValue::GetWideString() const
{
    expect(ValueKind::String, "GetWideString");
    return m_value.data.toString();
}

void TDBXValue::SetInt32(int v)
{
    reset(ValueKind::Integer);
    m_value.data = v;
}

int TDBXValue::GetInt32() const
{
    expect(ValueKind::Integer, "GetInt32");
    return m_value.data.toInt();
}

void TDBXValue::SetBoolean(bool v)
{
    reset(ValueKind::Boolean);
    m_value.data = v;
}

bool TDBXValue::GetBoolean() const
{
    expect(ValueKind::Boolean, "GetBoolean");
    return m_value.data.toBool();
}

void TDBXValue::SetDouble(double v)
{
    reset(ValueKind::Double);
    m_value.data = v;
}

double TDBXValue::GetDouble() const
{
    expect(ValueKind::Double, "GetDouble");
    return m_value.data.toDouble();
}

void TDBXValue::SetCurrency(Currency v)
{
    reset(ValueKind::Currency);
    m_value.data = QVariant::fromValue(v);
}

Currency TDBXValue::GetCurrency() const
{
    expect(ValueKind::Currency, "GetCurrency");
    return m_value.data.value<Currency>();
}

void TDBXValue::SetTimeStamp(const QDateTime &v)
{
    reset(ValueKind::DateTime);
    m_value.data = toSerialDateTime(v);
}

QDateTime TDBXValue::GetTimeStamp() const
{
    expect(ValueKind::DateTime, "GetTimeStamp");
    return fromSerialDateTime(m_value.data.toDouble());
}

void TDBXValue::SetAsVariant(const QVariant &v)
{
    reset(ValueKind::Variant);
    m_value.data = v;
}

QVariant TDBXValue::AsVariant() const
{
    expect(ValueKind::Variant, "AsVariant");
    return m_value.data;
}

void TDBXValue::SetDBXReader(ClientDataSet &dataSet)
{
    reset(ValueKind::DataSet);
    m_value.data = QVariant::fromValue(dataSet.data());
}

void TDBXValue::SetJSONValue(const std::optional<QJsonArray> &array)
{
    reset(ValueKind::JSONArray);
    if (array)
        m_value.data = *array;
}

std::optional<QJsonArray> TDBXValue::GetJSONValue() const
{
    expect(ValueKind::JSONArray, "GetJSONValue");
    if (IsNull())
        return std::nullopt;
    return m_value.data.toJsonArray();
}

WireValue TDBXValue::toWire() const
{
    return m_value;
}

void TDBXValue::setFromWire(const WireValue &value)
{
    reset(value.kind);
    m_value = value;
}

} // namespace tavo
