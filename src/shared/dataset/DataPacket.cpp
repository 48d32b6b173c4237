/*
 * Stores a table column by column and converts values between QVariant and the field types.
 * convertForField turns a supported QVariant into the kind a field holds, or throws EConvertError.
 * DataPacket::setValue runs it and then encodes the result into its Column: text as a 1-based code
 * into the column's pool with 0 for null, Integer, Boolean, Currency and Date as integers, Float
 * and DateTime as serial reals, and blobs as byte arrays. value() decodes the same way. Each
 * column sits behind its own shared pointer, so packets can share columns.
 */
#include "DataPacket.h"

#include "shared/common/Exceptions.h"
#include "shared/common/FormatSettings.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace tavo {

namespace {

// This is how a field type is held in Column; isNull, resize and reserve dispatch on it.
enum class Storage { Text, Int, Real, Blob };

// Currency and Date are held as integers, and DateTime as a real serial.
Storage storageOf(FieldType type)
{
    switch (type) {
    case FieldType::String:
    case FieldType::FixedChar:
    case FieldType::Memo:
        return Storage::Text;
    case FieldType::Integer:
    case FieldType::Boolean:
    case FieldType::Currency:
    case FieldType::Date:
        return Storage::Int;
    case FieldType::Float:
    case FieldType::DateTime:
        return Storage::Real;
    case FieldType::Blob:
        return Storage::Blob;
    }
    // Reached only for a value outside the enumeration.
    return Storage::Text;
}

[[noreturn]] void convertError(const QString &what)
{
    throw EConvertError(what);
}

bool isNumber(const QVariant &v)
{
    switch (v.typeId()) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Double:
    case QMetaType::Float:
    case QMetaType::Long:
    case QMetaType::Short:
        return true;
    default:
        return false;
    }
}

// Gives the text of a value for text and blob fields; whole numbers print without decimals, and
// doubles print with the locale's decimal separator.
QString toText(const QVariant &v)
{
    switch (v.typeId()) {
    case QMetaType::QString:
        return v.toString();
    case QMetaType::Double:
    case QMetaType::Float:
        return floatToStr(v.toDouble());
    case QMetaType::Bool:
        return v.toBool() ? QStringLiteral("True") : QStringLiteral("False");
    case QMetaType::QDate:
        return dateToStr(v.toDate());
    case QMetaType::QDateTime:
        return dateTimeToStr(v.toDateTime());
    case QMetaType::QByteArray:
        return QString::fromUtf8(v.toByteArray());
    default:
        if (isNumber(v))
            return QString::number(v.toLongLong());
        return v.toString();
    }
}

qint64 textToInteger(const QString &text)
{
    // Leading blanks are accepted, as the platform's integer reader does; nothing else.
    qsizetype i = 0;
    while (i < text.size() && text.at(i) == QLatin1Char(' '))
        ++i;
    bool ok = false;
    const qint64 n = QStringView(text).mid(i).toLongLong(&ok, 10);
    // The i == text.size() check makes empty or all-blank text fail.
    if (!ok || i == text.size())
        convertError(QStringLiteral("'%1' não é um valor inteiro válido").arg(text));
    return n;
}

qint64 toInteger(const QVariant &v)
{
    qint64 n = 0;
    switch (v.typeId()) {
    case QMetaType::QString:
        n = textToInteger(v.toString());
        break;
    case QMetaType::Bool:
        n = v.toBool() ? 1 : 0;
        break;
    case QMetaType::Double:
    case QMetaType::Float: {
        const double d = v.toDouble();
        if (!std::isfinite(d))
            convertError(QStringLiteral("Valor de ponto flutuante inválido para um inteiro"));
        // nearbyint rounds in the current rounding mode, which by default sends ties to even: 2.5
        // gives 2 and 3.5 gives 4.
        n = static_cast<qint64>(std::nearbyint(d));
        break;
    }
    default:
        if (!isNumber(v))
            convertError(QStringLiteral(
                             "Não é possível converter um valor do tipo (%1) para o tipo (Integer)")
                             .arg(QString::fromLatin1(v.typeName())));
        n = v.toLongLong();
    }
    // Every source must fit a 32-bit int, so "3000000000" as text or as a double is rejected here.
    if (n < std::numeric_limits<qint32>::min() || n > std::numeric_limits<qint32>::max())
        convertError(QStringLiteral("%1 não é um valor inteiro válido").arg(n));
    return n;
}

double toReal(const QVariant &v)
{
    switch (v.typeId()) {
    case QMetaType::QString:
        // Text goes through strToFloat, which expects the locale's decimal separator.
        return strToFloat(v.toString());
    case QMetaType::Bool:
        return v.toBool() ? 1.0 : 0.0;
    case QMetaType::QDate:
        // A date alone is taken at midnight, so its serial has no time fraction.
        return toSerialDateTime(v.toDate().startOfDay());
    case QMetaType::QDateTime:
        return toSerialDateTime(v.toDateTime());
    default:
        if (!isNumber(v))
            convertError(QStringLiteral(
                             "Não é possível converter um valor do tipo (%1) para o tipo (Double)")
                             .arg(QString::fromLatin1(v.typeName())));
        return v.toDouble();
    }
}

QDateTime toDateTime(const QVariant &v)
{
    switch (v.typeId()) {
    case QMetaType::QDateTime:
        return v.toDateTime();
    case QMetaType::QDate:
        return v.toDate().startOfDay();
    case QMetaType::QString:
        return strToDateTime(v.toString());
    default:
        if (!isNumber(v))
            convertError(
                QStringLiteral("Não é possível converter um valor do tipo (%1) para o tipo (Date)")
                    .arg(QString::fromLatin1(v.typeName())));
        // Plain numbers are read as serial date-times.
        return fromSerialDateTime(v.toDouble());
    }
}

bool toBool(const QVariant &v)
{
    if (v.typeId() == QMetaType::QString) {
        // Accepts true and false in any case, and 1 and 0, after trimming; text such as "2"
        // throws.
        const QString t = v.toString().trimmed();
        if (t.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0 || t == QLatin1String("1"))
            return true;
        if (t.compare(QLatin1String("false"), Qt::CaseInsensitive) == 0 || t == QLatin1String("0"))
            return false;
        convertError(QStringLiteral("'%1' não é um valor booleano válido").arg(t));
    }
    if (v.typeId() == QMetaType::Bool)
        return v.toBool();
    // Any nonzero number is true; 0.5, for example, is true.
    if (isNumber(v))
        return v.toDouble() != 0.0;
    convertError(
        QStringLiteral("Não é possível converter um valor do tipo (%1) para o tipo (Boolean)")
            .arg(QString::fromLatin1(v.typeName())));
}

qint64 serialDay(const QDate &date)
{
    return serialEpoch().daysTo(date);
}

} // namespace

QVariant convertForField(const QVariant &value, FieldType type, int size)
{
    // Invalid and null variants both become an invalid QVariant, which setValue stores as null.
    if (!value.isValid() || value.isNull())
        return QVariant();
    switch (type) {
    case FieldType::String:
    case FieldType::FixedChar: {
        QString text = toText(value);
        // A declared size limits String and FixedChar: with size 3, "ABCDE" is stored as "ABC".
        // Memo is never cut.
        if (size > 0 && text.size() > size)
            text.truncate(size);
        return text;
    }
    case FieldType::Memo:
        return toText(value);
    case FieldType::Integer:
        return static_cast<int>(toInteger(value));
    case FieldType::Float:
        return toReal(value);
    case FieldType::Currency:
        // Currency keeps four decimals: 12.34567 becomes 12.3457, which setValue then stores as
        // the integer 123457.
        return std::round(toReal(value) * 10000.0) / 10000.0;
    case FieldType::Boolean:
        return toBool(value);
    case FieldType::Date: {
        const QDateTime dt = toDateTime(value);
        // A result that is not a valid date-time is rejected here rather than stored.
        if (!dt.isValid())
            convertError(QStringLiteral("Data inválida"));
        return dt.date();
    }
    case FieldType::DateTime: {
        const QDateTime dt = toDateTime(value);
        if (!dt.isValid())
            convertError(QStringLiteral("Data e hora inválida"));
        return dt;
    }
    case FieldType::Blob:
        if (value.typeId() == QMetaType::QByteArray)
            return value.toByteArray();
        // Values that are not byte arrays are stored as the UTF-8 of their text.
        return toText(value).toUtf8();
    }
    return QVariant();
}

void Column::resize(size_t rows)
{
    // Text and blob columns mark null in their own data, with code 0 and a null QByteArray, so
    // they return before the null flags. New Int and Real rows start null with a flag of 1.
    switch (storageOf(type)) {
    case Storage::Text:
        codes.resize(rows, 0);
        return;
    case Storage::Int:
        ints.resize(rows, 0);
        break;
    case Storage::Real:
        reals.resize(rows, 0.0);
        break;
    case Storage::Blob:
        blobs.resize(rows);
        return;
    }
    nulls.resize(rows, 1);
}

void Column::reserve(size_t rows)
{
    switch (storageOf(type)) {
    case Storage::Text:
        codes.reserve(rows);
        return;
    case Storage::Int:
        ints.reserve(rows);
        break;
    case Storage::Real:
        reals.reserve(rows);
        break;
    case Storage::Blob:
        blobs.reserve(rows);
        return;
    }
    nulls.reserve(rows);
}

void Column::squeeze()
{
    // Frees spare capacity in every vector, the text pool included; the contents are unchanged.
    codes.shrink_to_fit();
    pool.shrink_to_fit();
    ints.shrink_to_fit();
    reals.shrink_to_fit();
    blobs.shrink_to_fit();
    nulls.shrink_to_fit();
}

bool Column::isNull(size_t row) const
{
    switch (storageOf(type)) {
    case Storage::Text:
        // Code 0 is the null text, and code k names pool[k - 1].
        return codes[row] == 0;
    case Storage::Blob:
        return blobs[row].isNull();
    default:
        return nulls[row] != 0;
    }
}

const QString &Column::nullText()
{
    // A single null QString for callers that need a reference to null text.
    static const QString null;
    return null;
}

void Column::setText(size_t row, const QString &text)
{
    // A null text becomes code 0; an empty but non-null text gets a pool entry like any other.
    if (text.isNull()) {
        codes[row] = 0;
        return;
    }
    // A text shared between cells is known by its data before its characters are compared.
    const auto holds = [this, &text](quint32 code) {
        const QString &pooled = pool[code - 1];
        return pooled.size() == text.size() &&
               (pooled.constData() == text.constData() || pooled == text);
    };
    // The row's own text, the row above's (texts come in runs down a column), then the first
    // texts of the pool: a mark set again and again stays one of "S" and "N".
    if (const quint32 current = codes[row]; current && holds(current))
        return;
    if (row > 0) {
        if (const quint32 above = codes[row - 1]; above && holds(above)) {
            codes[row] = above;
            return;
        }
    }
    // Only the first 16 pool entries are searched, which bounds the cost of each write. A text
    // found in none of these gets the code addText returns, so the same text can appear in the
    // pool more than once.
    const size_t look = std::min(pool.size(), size_t(16));
    for (size_t i = 0; i < look; ++i) {
        if (holds(quint32(i + 1))) {
            codes[row] = quint32(i + 1);
            return;
        }
    }
    codes[row] = addText(text);
}

// A column is shared on its own: a copy of a packet that rewrites one column (the marks of a
// loaded debt list) copies that column, not the whole table.
struct SharedColumn : QSharedData
{
    Column column;
};

// Fields, the name index and the row count belong to the packet; the columns are shared pointers
// that other packets may also hold.
struct DataPacket::Data : QSharedData
{
    FieldDefs fields;
    QHash<QString, int> index; // upper-case name -> column
    std::vector<QSharedDataPointer<SharedColumn>> columns;
    // Every column has this many entries in its storage vector.
    int rows = 0;
};

DataPacket::DataPacket() : d(new Data) {}
DataPacket::DataPacket(const DataPacket &other) = default;
DataPacket::DataPacket(DataPacket &&other) noexcept = default;
DataPacket &DataPacket::operator=(const DataPacket &other) = default;
DataPacket &DataPacket::operator=(DataPacket &&other) noexcept = default;
DataPacket::~DataPacket() = default;

DataPacket::DataPacket(const FieldDefs &fields) : d(new Data)
{
    // Creates one empty column per field, typed from its definition; the packet starts with zero
    // rows.
    d->fields = fields;
    d->columns.reserve(size_t(fields.size()));
    for (int c = 0; c < fields.size(); ++c) {
        d->columns.emplace_back(new SharedColumn);
        d->columns.back()->column.type = fields[c].type;
        d->index.insert(fields[c].name.toUpper(), c);
    }
}

bool DataPacket::hasFields() const
{
    return !d->fields.isEmpty();
}
const FieldDefs &DataPacket::fields() const
{
    return d->fields;
}
int DataPacket::fieldCount() const
{
    return int(d->fields.size());
}

int DataPacket::indexOf(QStringView name) const
{
    // The lookup is case-insensitive and returns -1 when the name is absent.
    return d->index.value(name.toString().toUpper(), -1);
}

int DataPacket::rowCount() const
{
    return d->rows;
}

void DataPacket::reserve(int rows)
{
    for (auto &c : d->columns)
        c->column.reserve(size_t(rows));
}

int DataPacket::appendRow()
{
    // Returns the 0-based index of the new row; every column grows by one null entry.
    const int row = d->rows++;
    for (auto &c : d->columns)
        c->column.resize(size_t(d->rows));
    return row;
}

void DataPacket::resize(int rows)
{
    // New rows are null; shrinking drops rows from the end.
    d->rows = rows;
    for (auto &c : d->columns)
        c->column.resize(size_t(rows));
}

void DataPacket::squeeze()
{
    for (auto &c : d->columns)
        c->column.squeeze();
}

void DataPacket::removeRow(int row)
{
    for (auto &shared : d->columns) {
        Column &c = shared->column;
        // Each column erases the row from whichever of its vectors are filled; texts stay in the
        // pool.
        if (!c.codes.empty())
            c.codes.erase(c.codes.begin() + row);
        if (!c.ints.empty())
            c.ints.erase(c.ints.begin() + row);
        if (!c.reals.empty())
            c.reals.erase(c.reals.begin() + row);
        if (!c.blobs.empty())
            c.blobs.erase(c.blobs.begin() + row);
        if (!c.nulls.empty())
            c.nulls.erase(c.nulls.begin() + row);
    }
    --d->rows;
}

bool DataPacket::isNull(int row, int col) const
{
    return column(col).isNull(size_t(row));
}

QVariant DataPacket::value(int row, int col) const
{
    const Column &c = column(col);
    const size_t r = size_t(row);
    // A null cell reads as an invalid QVariant for every type.
    if (c.isNull(r))
        return QVariant();
    switch (c.type) {
    case FieldType::String:
    case FieldType::FixedChar:
    case FieldType::Memo:
        return c.textAt(r);
    case FieldType::Integer:
        return int(c.ints[r]);
    case FieldType::Boolean:
        return c.ints[r] != 0;
    case FieldType::Currency:
        // Currency is stored in ten-thousandths, so 123457 reads as 12.3457.
        return double(c.ints[r]) / 10000.0;
    case FieldType::Date:
        // Date is stored as a count of days from serialEpoch.
        return serialEpoch().addDays(c.ints[r]);
    case FieldType::Float:
        return c.reals[r];
    case FieldType::DateTime:
        return fromSerialDateTime(c.reals[r]);
    case FieldType::Blob:
        return c.blobs[r];
    }
    return QVariant();
}

void DataPacket::setValue(int row, int col, const QVariant &value)
{
    const FieldDef &def = d->fields[col];
    // The value is converted to the field's type first, so an EConvertError leaves the cell
    // untouched.
    const QVariant v = convertForField(value, def.type, def.size);
    Column &c = column(col);
    const size_t r = size_t(row);
    const bool null = !v.isValid();
    switch (c.type) {
    case FieldType::String:
    case FieldType::FixedChar:
    case FieldType::Memo:
        c.setText(r,
                  null ? QString() : (v.toString().isNull() ? QStringLiteral("") : v.toString()));
        return;
    case FieldType::Blob:
        c.blobs[r] =
            null ? QByteArray() : (v.toByteArray().isNull() ? QByteArray("") : v.toByteArray());
        return;
    case FieldType::Integer:
        c.ints[r] = null ? 0 : v.toInt();
        break;
    case FieldType::Boolean:
        c.ints[r] = null ? 0 : (v.toBool() ? 1 : 0);
        break;
    case FieldType::Currency:
        // llround gives the integer count of ten-thousandths, with halves rounded away from zero.
        c.ints[r] = null ? 0 : std::llround(v.toDouble() * 10000.0);
        break;
    case FieldType::Date:
        c.ints[r] = null ? 0 : serialDay(v.toDate());
        break;
    case FieldType::Float:
        c.reals[r] = null ? 0.0 : v.toDouble();
        break;
    case FieldType::DateTime:
        c.reals[r] = null ? 0.0 : toSerialDateTime(v.toDateTime());
        break;
    }
    // Reached only by Int and Real columns, since text and blob columns returned above.
    c.nulls[r] = null ? 1 : 0;
}

const Column &DataPacket::column(int col) const
{
    // Const access leaves a shared column shared.
    return d->columns[size_t(col)]->column;
}
Column &DataPacket::column(int col)
{
    // Non-const access goes through QSharedDataPointer, which copies the column first when another
    // packet shares it, so a write never shows in the other packet.
    return d->columns[size_t(col)]->column;
}

void DataPacket::shareColumn(int col, const DataPacket &from, int fromCol)
{
    // Uses the const column() so that the check itself does not copy a shared column.
    Q_ASSERT(from.rowCount() == rowCount() &&
             from.column(fromCol).type == std::as_const(*this).column(col).type);
    // Afterwards both packets hold the same column until one of them writes to it.
    d->columns[size_t(col)] = from.d->columns[size_t(fromCol)];
}

DataPacket DataPacket::selectColumns(const FieldDefs &fields, const std::vector<int> &source) const
{
    // The new packet gets its own fields, index and row count, but holds the chosen columns of
    // this one in the order of source.
    DataPacket out;
    out.d->fields = fields;
    out.d->rows = d->rows;
    for (int c = 0; c < fields.size(); ++c) {
        Q_ASSERT(fields[c].type == column(source[size_t(c)]).type);
        out.d->columns.push_back(d->columns[size_t(source[size_t(c)])]);
        out.d->index.insert(fields[c].name.toUpper(), c);
    }
    return out;
}

void DataPacket::setColumn(int col, Column &&values)
{
    Q_ASSERT(values.type == std::as_const(*this).column(col).type);
    // A fresh column replaces the pointer, so a packet that shared the old column keeps the old
    // values.
    auto *fresh = new SharedColumn;
    fresh->column = std::move(values);
    d->columns[size_t(col)].reset(fresh); // the old values are not copied to be overwritten
}

bool DataPacket::operator==(const DataPacket &other) const
{
    // Packets holding the same shared data are equal without looking at the cells.
    if (d == other.d)
        return true;
    if (d->fields != other.d->fields || d->rows != other.d->rows)
        return false;
    // Otherwise every cell is compared as a decoded value, so packets whose text codes differ but
    // whose texts agree are equal.
    for (int c = 0; c < fieldCount(); ++c)
        for (int r = 0; r < d->rows; ++r)
            if (value(r, c) != other.value(r, c))
                return false;
    return true;
}

} // namespace tavo
