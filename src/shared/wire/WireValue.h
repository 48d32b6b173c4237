#pragma once

#include <QJsonArray>
#include <QMetaType>
#include <QString>
#include <QVariant>
#include <optional>

namespace tavo {

// Kinds of server-method parameters and results.
enum class ValueKind : quint8 {
    None, // "no result" in the catalog
    String,
    Integer,
    Boolean,
    Double,
    Currency, // signed 64-bit count of ten-thousandths
    DateTime, // serial: days since 1899-12-30, time of day as the fraction
    Variant,  // null, number, text, date-time, bytes, boolean or a data packet
    DataSet,  // a data packet
    JSONArray,
};

QString valueKindName(ValueKind kind);
std::optional<ValueKind> valueKindFromName(QStringView name);

enum class ParamDirection : quint8 { In, InOut, Out, Return };
QString paramDirectionName(ParamDirection dir);
std::optional<ParamDirection> paramDirectionFromName(QStringView name);

// Fixed point with four decimals, exact.
struct Currency
{
    qint64 units = 0; // ten-thousandths
    static Currency fromDouble(double v);
    double toDouble() const { return double(units) / 10000.0; }
    bool operator==(const Currency &) const = default;
};

// One value on the wire, tagged with its kind. `data` holds, by kind:
//   String: QString; Integer: int; Boolean: bool; Double: double; Currency: tavo::Currency;
//   DateTime: double (serial); Variant: QVariant of null, int, qint64, double, bool, QString,
//   QDateTime, QByteArray or tavo::DataPacket; DataSet: tavo::DataPacket; JSONArray: QJsonArray.
// An invalid `data` is a value never set (null).
struct WireValue
{
    ValueKind kind = ValueKind::None;
    QVariant data;
};

} // namespace tavo

Q_DECLARE_METATYPE(tavo::Currency)
