#include "DBXValue.h"

#include "shared/common/Exceptions.h"
#include "shared/common/FormatSettings.h"
#include "shared/dataset/ClientDataSet.h"

namespace tavo {

TDBXValue::~TDBXValue()
{
    reset(ValueKind::None);
}

void TDBXValue::reset(ValueKind kind)
{
    if (m_ownsDataSet)
        delete m_dataSet;
    m_dataSet = nullptr;
    m_ownsDataSet = false;
    m_ownedJson.reset();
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

void TDBXValue::SetDBXReader(ClientDataSet *dataSet, bool instanceOwner)
{
    // Handed in again: kept alive through the reset, and still ours if it was.
    const bool ownedAlready = dataSet && dataSet == m_dataSet && m_ownsDataSet;
    if (ownedAlready)
        m_ownsDataSet = false;
    reset(ValueKind::DataSet);
    m_dataSet = dataSet;
    m_ownsDataSet = instanceOwner || ownedAlready;
    if (dataSet)
        m_value.data = QVariant::fromValue(dataSet->data());
}

void TDBXValue::SetJSONValue(QJsonArray *array, bool instanceOwner)
{
    // Handed in again: kept alive through the reset, and still ours if it was.
    const bool ownedAlready = array && array == m_ownedJson.get();
    if (ownedAlready)
        (void)m_ownedJson.release();
    reset(ValueKind::JSONArray);
    if (array)
        m_value.data = *array;
    if (instanceOwner || ownedAlready)
        m_ownedJson.reset(array);
}

QJsonArray *TDBXValue::GetJSONValue(bool instanceOwner)
{
    expect(ValueKind::JSONArray, "GetJSONValue");
    if (IsNull())
        return nullptr;
    auto *array = new QJsonArray(m_value.data.toJsonArray());
    if (instanceOwner)
        m_ownedJson.reset(array);
    return array;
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
