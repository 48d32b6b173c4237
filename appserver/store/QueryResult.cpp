/*
 * Gives each column of a raw SQLite result a packet field type, then converts its values to fit
 * that type. packetFromResult first builds every FieldDef with fieldFor. fieldFor notes which
 * kinds of value a column holds and tries the declared type before falling back to the values
 * alone. Rows are then filled, and valueFor converts each cell according to the type chosen. A
 * DateTime column read through its declared type and one found by value parse text differently, so
 * fieldFor and valueFor must agree on when the declared type is empty.
 */
#include "store/QueryResult.h"

#include "store/StoredDates.h"

#include <QDateTime>
#include <QTimeZone>
#include <limits>

namespace tavo::server {

namespace {

struct ValueSummary
{
    bool ints = false, reals = false, texts = false, blobs = false;
    // Set when any integer falls outside qint32; an Integer column then becomes Float.
    bool intsOutOf32Bits = false;
    // Width of the widest value as text: numbers count their printed characters, blobs count
    // nothing, and the result sizes a String column.
    int longestText = 0;
};

ValueSummary summarize(const std::vector<QVariant> &values)
{
    ValueSummary s;
    for (const QVariant &v : values) {
        switch (v.typeId()) {
        case QMetaType::LongLong: {
            s.ints = true;
            const qint64 n = v.toLongLong();
            if (n < std::numeric_limits<qint32>::min() || n > std::numeric_limits<qint32>::max())
                s.intsOutOf32Bits = true;
            s.longestText = std::max(s.longestText, int(QString::number(n).size()));
            break;
        }
        case QMetaType::Double:
            s.reals = true;
            s.longestText = std::max(s.longestText, int(QString::number(v.toDouble()).size()));
            break;
        case QMetaType::QString:
            s.texts = true;
            s.longestText = std::max(s.longestText, int(v.toString().size()));
            break;
        case QMetaType::QByteArray:
            s.blobs = true;
            break;
        default:
            break; // null
        }
    }
    return s;
}

QDateTime utcTimestamp(const QString &text)
{
    // Only two exact shapes pass: 19 characters without milliseconds or 23 with .zzz. Any other
    // length gives an invalid QDateTime, so the column is not taken as a timestamp.
    if (text.size() != 19 && text.size() != 23)
        return {};
    const QDate date = QDate::fromString(text.left(10), QStringLiteral("yyyy-MM-dd"));
    const QTime time =
        QTime::fromString(text.mid(11), text.size() == 19 ? QStringLiteral("HH:mm:ss")
                                                          : QStringLiteral("HH:mm:ss.zzz"));
    if (text.at(10) != u' ' || !date.isValid() || !time.isValid())
        return {};
    // The text is read as UTC and shifted to the server's local zone.
    return QDateTime(date, time, QTimeZone::utc()).toLocalTime();
}

template <typename Convert>
bool allTextConverts(const std::vector<QVariant> &values, Convert convert)
{
    // Nulls are skipped, so a column of only nulls passes; any number or blob fails at once.
    for (const QVariant &v : values)
        if (!v.isNull() && (v.typeId() != QMetaType::QString || !convert(v).isValid()))
            return false;
    return true;
}

enum class Declared { None, Integer, Float, Text, Blob, Boolean, Date, DateTime };

Declared declaredKind(const QString &declared)
{
    const QString d = declared.toUpper();
    if (d.isEmpty())
        return Declared::None;
    // DATETIME and TIMESTAMP are tested before DATE because DATETIME contains DATE. Because
    // matching is by substring, BIGINT gives Integer and VARCHAR(10) gives Text.
    if (d.contains(u"DATETIME") || d.contains(u"TIMESTAMP"))
        return Declared::DateTime;
    if (d.contains(u"DATE"))
        return Declared::Date;
    if (d.contains(u"BOOL"))
        return Declared::Boolean;
    if (d.contains(u"INT"))
        return Declared::Integer;
    if (d.contains(u"CHAR") || d.contains(u"CLOB") || d.contains(u"TEXT"))
        return Declared::Text;
    if (d.contains(u"BLOB"))
        return Declared::Blob;
    return Declared::Float; // REAL, FLOAT, DOUBLE, NUMERIC, DECIMAL and the rest
}

FieldDef fieldFor(const RawColumn &column)
{
    FieldDef f{column.name, FieldType::String, 0, false};
    const ValueSummary s = summarize(column.values);
    const bool onlyNumbers = !s.texts && !s.blobs;
    switch (declaredKind(column.declaredType)) {
    case Declared::DateTime:
        if (allTextConverts(column.values,
                            [](const QVariant &v) { return fromStoredDateTime(v); })) {
            f.type = FieldType::DateTime;
            return f;
        }
        break;
    case Declared::Date:
        if (allTextConverts(column.values, [](const QVariant &v) { return fromStoredDate(v); })) {
            f.type = FieldType::Date;
            return f;
        }
        break;
    case Declared::Boolean:
        if (onlyNumbers && !s.reals) {
            f.type = FieldType::Boolean;
            return f;
        }
        break;
    case Declared::Integer:
        if (onlyNumbers && !s.reals) {
            // Example: an INTEGER column holding 3000000000 exceeds qint32 and becomes Float.
            f.type = s.intsOutOf32Bits ? FieldType::Float : FieldType::Integer;
            return f;
        }
        break;
    case Declared::Float:
        if (onlyNumbers) {
            f.type = FieldType::Float;
            return f;
        }
        break;
    case Declared::Blob:
        if (!s.ints && !s.reals && !s.texts) {
            f.type = FieldType::Blob;
            return f;
        }
        break;
    case Declared::Text:
    case Declared::None:
        break;
    }
    // Reaching here means the declared type did not fit the values. For example, an INTEGER column
    // with one text value becomes String, sized by its longest text. An all-null column without a
    // declared type also becomes String, of size 1.
    if (column.declaredType.isEmpty() && s.texts && !s.ints && !s.reals && !s.blobs &&
        allTextConverts(column.values,
                        [](const QVariant &v) { return utcTimestamp(v.toString()); })) {
        f.type = FieldType::DateTime;
    } else if (s.blobs && !s.texts && !s.ints && !s.reals) {
        f.type = FieldType::Blob;
    } else if (s.texts || s.blobs || !(s.ints || s.reals)) {
        f.type = FieldType::String;
        f.size = std::max(1, s.longestText);
    } else if (s.reals || s.intsOutOf32Bits) {
        f.type = FieldType::Float;
    } else {
        f.type = FieldType::Integer;
    }
    return f;
}

QVariant valueFor(const QVariant &v, const FieldDef &field, const RawColumn &column)
{
    if (v.isNull())
        return {};
    switch (field.type) {
    case FieldType::DateTime:
        // This must mirror fieldFor: only an undeclared column reaches DateTime through
        // utcTimestamp, and a declared one through fromStoredDateTime.
        return column.declaredType.isEmpty() ? QVariant(utcTimestamp(v.toString()))
                                             : QVariant(fromStoredDateTime(v));
    case FieldType::Date:
        return fromStoredDate(v);
    case FieldType::String:
        // A String column can mix blobs with text; their bytes are decoded as UTF-8. Doubles are
        // printed the same way summarize measured them.
        if (v.typeId() == QMetaType::QByteArray)
            return QString::fromUtf8(v.toByteArray());
        if (v.typeId() == QMetaType::Double)
            return QString::number(v.toDouble());
        return v.toString();
    default:
        // Integer, Float, Boolean and Blob keep the variant exactly as read.
        return v;
    }
}

} // namespace

DataPacket packetFromResult(const std::vector<RawColumn> &columns, int rowCount)
{
    FieldDefs fields;
    for (const RawColumn &c : columns)
        fields << fieldFor(c);
    DataPacket packet(fields);
    packet.reserve(rowCount);
    // Each column must hold at least rowCount values. setValue writes into the row that appendRow
    // has just added.
    for (int r = 0; r < rowCount; ++r) {
        packet.appendRow();
        for (int c = 0; c < int(columns.size()); ++c)
            packet.setValue(r, c, valueFor(columns[c].values[size_t(r)], fields[c], columns[c]));
    }
    return packet;
}

} // namespace tavo::server
