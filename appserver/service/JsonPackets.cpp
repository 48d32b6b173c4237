/*
 * Converts between `DataPacket` and a JSON array of objects, one object per row.
 * `packetToJsonRows` writes every field of each row through `jsonOf`. `jsonRowsToPacket` first
 * reads every member once to collect field names in order of first appearance and a
 * `MemberSummary` each, then `inferField` picks types. A second pass fills the cells with
 * `valueFor`, and input whose keys vary too much between objects is refused.
 */
#include "service/JsonPackets.h"

#include "shared/common/Exceptions.h"

#include <QDateTime>
#include <QHash>
#include <QJsonDocument>
#include <QJsonObject>
#include <algorithm>
#include <cmath>
#include <limits>
#include <numeric>
#include <vector>

namespace tavo::server {

namespace {

QJsonValue jsonOf(const QVariant &v, FieldType type)
{
    if (!v.isValid())
        return QJsonValue(QJsonValue::Null);
    switch (type) {
    case FieldType::Integer:
        // Integer fields become JSON numbers, and an invalid QVariant has already become null.
        return v.toInt();
    case FieldType::Float:
    case FieldType::Currency:
        return v.toDouble();
    case FieldType::Boolean:
        return v.toBool();
    case FieldType::Date:
        // Dates go out as yyyy-MM-dd, which `isIsoDate` recognises when the text comes back in.
        return v.toDate().toString(Qt::ISODate);
    case FieldType::DateTime:
        return v.toDateTime().toString(Qt::ISODateWithMs);
    case FieldType::Blob:
        // Binary data travels as Base64 text. Read back, it is only a string field.
        return QString::fromLatin1(v.toByteArray().toBase64());
    default:
        return v.toString();
    }
}

bool isIsoDate(const QString &s)
{
    // The length check keeps out looser forms that `QDate` would still parse.
    return s.size() == 10 && QDate::fromString(s, Qt::ISODate).isValid();
}

bool isIsoDateTime(const QString &s)
{
    // Index 10 must be the 'T' right after a full yyyy-MM-dd date.
    return s.size() > 10 && s.at(10) == u'T' &&
           QDateTime::fromString(s, Qt::ISODateWithMs).isValid();
}

bool isInt32(double d)
{
    // 3.0 passes. 3.5 fails the trunc test, and 3e9 fails the range test.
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
        // 17 significant digits give back the same double when the text is read again.
        return QString::number(v.toDouble(), 'g', 17);
    case QJsonValue::Array:
        return QString::fromUtf8(QJsonDocument(v.toArray()).toJson(QJsonDocument::Compact));
    case QJsonValue::Object:
        return QString::fromUtf8(QJsonDocument(v.toObject()).toJson(QJsonDocument::Compact));
    default:
        return QString();
    }
}

// What the values of one member have in common, gathered one value at a time.
struct MemberSummary
{
    bool any = false;
    bool allBool = true, allInt = true, allNumber = true, allDate = true, allDateTime = true;
    int longest = 0;

    void add(const QJsonValue &v)
    {
        // Null and missing values leave every flag as it was. A member that is only ever null ends
        // with any false and becomes a one-character string field.
        if (v.isNull() || v.isUndefined())
            return;
        any = true;
        allBool &= v.isBool();
        allNumber &= v.isDouble();
        // allInt implies allNumber, so `inferField` only reaches Float when some number is
        // fractional or out of int range.
        allInt &= v.isDouble() && isInt32(v.toDouble());
        const bool text = v.isString();
        allDate &= text && isIsoDate(v.toString());
        allDateTime &= text && isIsoDateTime(v.toString());
        // longest is taken over every non-null value, numbers and booleans included, in their text
        // form.
        longest = qMax(longest, int(textOf(v).size()));
    }
};

// The field kind that holds every value of one member.
FieldDef inferField(const QString &name, const MemberSummary &s)
{
    FieldType type = FieldType::String;
    if (s.any) {
        // The order decides mixed cases. Values 1 and 2.5 give Float, and any mix of kinds falls
        // through to String or Memo.
        if (s.allBool)
            type = FieldType::Boolean;
        else if (s.allInt)
            type = FieldType::Integer;
        else if (s.allNumber)
            type = FieldType::Float;
        else if (s.allDate)
            type = FieldType::Date;
        else if (s.allDateTime)
            type = FieldType::DateTime;
        else if (s.longest > 255)
            type = FieldType::Memo;
    }
    // Only a String field carries a size, of at least 1. A member of 300 characters has already
    // become Memo.
    const int size = type == FieldType::String ? qMax(1, s.longest) : 0;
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
        // Integer is chosen only when every value passed `isInt32`, so this cast cannot overflow.
        return int(v.toDouble());
    case FieldType::Float:
        return v.toDouble();
    case FieldType::Date:
        // Date and DateTime are chosen only when every non-null value parsed as such, so these
        // parses succeed.
        return QDate::fromString(v.toString(), Qt::ISODate);
    case FieldType::DateTime:
        return QDateTime::fromString(v.toString(), Qt::ISODateWithMs);
    default:
        // A String or Memo field may hold numbers or booleans, which are stored as text through
        // `textOf`.
        return textOf(v);
    }
}

} // namespace

QJsonArray packetToJsonRows(const DataPacket &packet)
{
    QJsonArray rows;
    const FieldDefs &fields = packet.fields();
    // A JSON object keeps its members in name order: inserting them in that order appends
    // each one, where the fields' own order would make every row quadratic in the fields.
    // Equal names keep their order, so the last one still wins.
    std::vector<int> byName(size_t(fields.size()));
    std::iota(byName.begin(), byName.end(), 0);
    std::stable_sort(byName.begin(), byName.end(),
                     [&](int a, int b) { return fields[a].name < fields[b].name; });
    // Each row gets every field, with invalid values written as JSON null, so every object has the
    // same keys.
    for (int r = 0; r < packet.rowCount(); ++r) {
        QJsonObject row;
        for (const int c : byName)
            row.insert(fields[c].name, jsonOf(packet.value(r, c), fields[c].type));
        rows.append(row);
    }
    return rows;
}

DataPacket jsonRowsToPacket(const QJsonArray &rows)
{
    // One pass over every member to name and type the fields, one more to fill the rows:
    // the work follows the members given, not fields times rows.
    QHash<QString, int> fieldOf;
    QStringList names;
    std::vector<MemberSummary> summaries;
    qint64 members = 0;
    for (qsizetype i = 0; i < rows.size(); ++i) {
        // The error names the 0-based index of the first element that is not an object.
        if (!rows[i].isObject())
            throw Exception(QStringLiteral("O elemento %1 do array JSON não é um objeto").arg(i));
        const QJsonObject o = rows[i].toObject();
        for (auto it = o.constBegin(); it != o.constEnd(); ++it) {
            auto at = fieldOf.constFind(it.key());
            if (at == fieldOf.constEnd()) {
                // A new key gets the next field index, so fields keep the order in which keys
                // first appear.
                at = fieldOf.insert(it.key(), int(names.size()));
                names.append(it.key());
                summaries.emplace_back();
            }
            summaries[size_t(*at)].add(it.value());
            ++members;
        }
    }
    // The packet is dense: objects that each bring members of their own would make it
    // fields times rows, far beyond what was sent.
    const qint64 cells = qint64(names.size()) * rows.size();
    // members counts the cells actually sent. For example, 1000 objects each with its own key make
    // 1000 fields times 1000 rows, a million cells from 1000 members.
    if (cells > kMaxCellsPerMember * members + kFreeCells)
        throw Exception(QStringLiteral("Os objetos do array JSON têm membros diferentes demais "
                                       "entre si (%1 campos em %2 objetos) para formar uma "
                                       "tabela")
                            .arg(names.size())
                            .arg(rows.size()));
    FieldDefs fields;
    for (qsizetype c = 0; c < names.size(); ++c)
        fields.append(inferField(names[c], summaries[size_t(c)]));
    DataPacket packet(fields);
    // Every row exists up front. Members an object lacks leave their cells as `resize` made them.
    packet.resize(int(rows.size()));
    for (qsizetype r = 0; r < rows.size(); ++r) {
        const QJsonObject o = rows[r].toObject();
        for (auto it = o.constBegin(); it != o.constEnd(); ++it) {
            // Every key was added in the first pass, so value() always finds its index here.
            const int c = fieldOf.value(it.key());
            packet.setValue(int(r), c, valueFor(it.value(), fields[c].type));
        }
    }
    return packet;
}

} // namespace tavo::server
