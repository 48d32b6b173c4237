#include "service/JsonPackets.h"

#include "shared/common/Exceptions.h"

#include <QDateTime>
#include <QJsonDocument>
#include <QJsonObject>
#include <cmath>
#include <limits>

namespace tavo::server {

namespace {

QJsonValue jsonOf(const QVariant &v, FieldType type)
{
    if (!v.isValid())
        return QJsonValue(QJsonValue::Null);
    switch (type) {
    case FieldType::Integer:
        return v.toInt();
    case FieldType::Float:
    case FieldType::Currency:
        return v.toDouble();
    case FieldType::Boolean:
        return v.toBool();
    case FieldType::Date:
        return v.toDate().toString(Qt::ISODate);
    case FieldType::DateTime:
        return v.toDateTime().toString(Qt::ISODateWithMs);
    case FieldType::Blob:
        return QString::fromLatin1(v.toByteArray().toBase64());
    default:
        return v.toString();
    }
}

bool isIsoDate(const QString &s)
{
    return s.size() == 10 && QDate::fromString(s, Qt::ISODate).isValid();
}

bool isIsoDateTime(const QString &s)
{
    return s.size() > 10 && s.at(10) == u'T' &&
           QDateTime::fromString(s, Qt::ISODateWithMs).isValid();
}

bool isInt32(double d)
{
    return std::trunc(d) == d && d >= std::numeric_limits<int>::min() &&
           d <= std::numeric_limits<int>::max();
}

QString textOf(const QJsonValue &v)
{
    switch (v.type()) {
    case QJsonValue::String:
        return v.toString();
    case QJsonValue::Bool:
        return v.toBool() ? QStringLiteral("true") : QStringLiteral("false");
    case QJsonValue::Double:
        return QString::number(v.toDouble(), 'g', 17);
    case QJsonValue::Array:
        return QString::fromUtf8(QJsonDocument(v.toArray()).toJson(QJsonDocument::Compact));
    case QJsonValue::Object:
        return QString::fromUtf8(QJsonDocument(v.toObject()).toJson(QJsonDocument::Compact));
    default:
        return QString();
    }
}

// The field kind that holds every value of one member.
FieldDef inferField(const QString &name, const QList<QJsonValue> &values)
{
    bool allBool = true, allInt = true, allNumber = true, allDate = true, allDateTime = true;
    bool any = false;
    int longest = 0;
    for (const QJsonValue &v : values) {
        if (v.isNull() || v.isUndefined())
            continue;
        any = true;
        allBool &= v.isBool();
        allNumber &= v.isDouble();
        allInt &= v.isDouble() && isInt32(v.toDouble());
        allDate &= v.isString() && isIsoDate(v.toString());
        allDateTime &= v.isString() && isIsoDateTime(v.toString());
        longest = qMax(longest, int(textOf(v).size()));
    }
    FieldType type = FieldType::String;
    if (any) {
        if (allBool)
            type = FieldType::Boolean;
        else if (allInt)
            type = FieldType::Integer;
        else if (allNumber)
            type = FieldType::Float;
        else if (allDate)
            type = FieldType::Date;
        else if (allDateTime)
            type = FieldType::DateTime;
        else if (longest > 255)
            type = FieldType::Memo;
    }
    const int size = type == FieldType::String ? qMax(1, longest) : 0;
    return FieldDef{name, type, size, false};
}

QVariant valueFor(const QJsonValue &v, FieldType type)
{
    if (v.isNull() || v.isUndefined())
        return QVariant();
    switch (type) {
    case FieldType::Boolean:
        return v.toBool();
    case FieldType::Integer:
        return int(v.toDouble());
    case FieldType::Float:
        return v.toDouble();
    case FieldType::Date:
        return QDate::fromString(v.toString(), Qt::ISODate);
    case FieldType::DateTime:
        return QDateTime::fromString(v.toString(), Qt::ISODateWithMs);
    default:
        return textOf(v);
    }
}

} // namespace

QJsonArray packetToJsonRows(const DataPacket &packet)
{
    QJsonArray rows;
    const FieldDefs &fields = packet.fields();
    for (int r = 0; r < packet.rowCount(); ++r) {
        QJsonObject row;
        for (int c = 0; c < fields.size(); ++c)
            row.insert(fields[c].name, jsonOf(packet.value(r, c), fields[c].type));
        rows.append(row);
    }
    return rows;
}

DataPacket jsonRowsToPacket(const QJsonArray &rows)
{
    QStringList names;
    QList<QJsonObject> objects;
    objects.reserve(rows.size());
    for (qsizetype i = 0; i < rows.size(); ++i) {
        if (!rows[i].isObject())
            throw Exception(QStringLiteral("O elemento %1 do array JSON não é um objeto").arg(i));
        objects.append(rows[i].toObject());
        for (auto it = objects.last().constBegin(); it != objects.last().constEnd(); ++it)
            if (!names.contains(it.key()))
                names.append(it.key());
    }
    FieldDefs fields;
    for (const QString &name : names) {
        QList<QJsonValue> values;
        for (const QJsonObject &o : objects)
            values.append(o.value(name));
        fields.append(inferField(name, values));
    }
    DataPacket packet(fields);
    packet.reserve(int(objects.size()));
    for (const QJsonObject &o : objects) {
        const int row = packet.appendRow();
        for (int c = 0; c < fields.size(); ++c)
            packet.setValue(row, c, valueFor(o.value(fields[c].name), fields[c].type));
    }
    return packet;
}

} // namespace tavo::server
