/*
 * Keeps an in-memory table open behind a cursor. Opening copies or converts a loaded DataPacket
 * into m_table, rebuilds the upper-case name index and the per-column display formats, and applies
 * the optional sort order. m_order maps positions in the current order to physical rows, and when
 * it is empty a position is its own row; m_cursor is a position in that order. Field is a light
 * handle of dataset and column index that reads and writes through currentValue, storedColumn and
 * setCurrentValue, and its writes collect in m_pending until post() stores them. Every move posts
 * a pending edit first, and observers hear of changes unless controls are disabled.
 */
#include "ClientDataSet.h"

#include "shared/common/Exceptions.h"
#include "shared/common/FormatSettings.h"

#include <algorithm>
#include <numeric>

namespace tavo {

// ---- Field ----

QString Field::fieldName() const
{
    return m_ds->fields()[m_index].name;
}
FieldType Field::dataType() const
{
    return m_ds->fields()[m_index].type;
}
int Field::size() const
{
    return m_ds->fields()[m_index].size;
}
bool Field::required() const
{
    return m_ds->fields()[m_index].required;
}
QString Field::displayFormat() const
{
    return m_ds->m_columnFormats[size_t(m_index)];
}

QVariant Field::value() const
{
    return m_ds->currentValue(m_index);
}
bool Field::isNull() const
{
    return !value().isValid();
}

QString Field::asString() const
{
    // Straight from a text column: the bulk operations read a few of these per row.
    if (const Column *c = m_ds->storedColumn(m_index); c && isTextType(c->type)) {
        // storedColumn gives a column only for an open, non-empty table with no pending value for
        // this field; otherwise value() is used, and it sees the pending edit.
        const QString &s = c->textAt(size_t(m_ds->currentPhysicalRow()));
        // A present but null text reads as empty, the same as a null field.
        return s.isNull() ? QStringLiteral("") : s;
    }
    const QVariant v = value();
    if (!v.isValid())
        return QStringLiteral("");
    // Other types are rendered with the shared format helpers, so a Date reads as dd/mm/yyyy with
    // the locale's separator and a Boolean as True or False.
    switch (dataType()) {
    case FieldType::Float:
    case FieldType::Currency:
        return floatToStr(v.toDouble());
    case FieldType::Date:
        return dateToStr(v.toDate());
    case FieldType::DateTime:
        return dateTimeToStr(v.toDateTime());
    case FieldType::Boolean:
        return v.toBool() ? QStringLiteral("True") : QStringLiteral("False");
    case FieldType::Blob:
        return QString::fromUtf8(v.toByteArray());
    default:
        return v.toString();
    }
}

int Field::asInteger() const
{
    const QVariant v = value();
    if (!v.isValid())
        return 0;
    // This uses the same conversion as a write. Text such as "12" reads as 12, a Float of 2.5
    // rounds with std::nearbyint (to 2 in the default rounding mode), and text that is not a whole
    // number throws EConvertError.
    return convertForField(v, FieldType::Integer, 0).toInt();
}

double Field::asFloat() const
{
    // Straight from a float column: totals read seven of these per row.
    if (const Column *c = m_ds->storedColumn(m_index); c && c->type == FieldType::Float) {
        // A null float reads as 0.0 here, the same as on the slow path below.
        const size_t row = size_t(m_ds->currentPhysicalRow());
        return c->isNull(row) ? 0.0 : c->reals[row];
    }
    const QVariant v = value();
    if (!v.isValid())
        return 0.0;
    return convertForField(v, FieldType::Float, 0).toDouble();
}

bool Field::asBoolean() const
{
    const QVariant v = value();
    return v.isValid() && convertForField(v, FieldType::Boolean, 0).toBool();
}

QDateTime Field::asDateTime() const
{
    const QVariant v = value();
    // Null reads as serial 0, the epoch day at midnight, not as an invalid date-time.
    if (!v.isValid())
        return fromSerialDateTime(0.0);
    return convertForField(v, FieldType::DateTime, 0).toDateTime();
}

QDate Field::asDate() const
{
    // This takes the date of asDateTime, so a null field gives the epoch date rather than an
    // invalid QDate.
    return asDateTime().date();
}

QByteArray Field::asBytes() const
{
    const QVariant v = value();
    if (!v.isValid())
        return QByteArray();
    return convertForField(v, FieldType::Blob, 0).toByteArray();
}

QString Field::displayText() const
{
    // recNo() is 1-based, while displayTextAt wants the 0-based position in the current order.
    return m_ds->displayTextAt(m_ds->recNo() - 1, m_index);
}

void Field::setValue(const QVariant &value)
{
    // Throws EDatabaseError unless the dataset is in Edit or Insert, and EConvertError when the
    // value does not fit the field's type.
    m_ds->setCurrentValue(m_index, value);
}

// ---- ClientDataSet ----

EConvertError convertErrorAt(int rowNumber, const QString &fieldName, const QString &cause)
{
    // rowNumber is taken as given; openOn passes the 0-based packet row plus one.
    return EConvertError(
        QStringLiteral("Linha %1, campo %2: %3").arg(rowNumber).arg(fieldName, cause));
}

ClientDataSet::~ClientDataSet() = default;

void ClientDataSet::addFieldDef(const QString &fieldName, FieldType type, int size, bool required)
{
    m_fieldDefs.append(FieldDef{fieldName, type, size, required});
}

void ClientDataSet::setDisplayFormat(const QString &fieldName, const QString &format)
{
    // The format is kept by upper-case name, so it survives a close and openOn applies it to the
    // column again when it rebuilds m_columnFormats.
    m_displayFormats.insert(fieldName.toUpper(), format);
    // On a closed dataset m_table is an empty packet, so indexOf gives -1 and only the name
    // mapping changes.
    const int col = m_table.indexOf(fieldName);
    if (col >= 0)
        m_columnFormats[size_t(col)] = format;
}

void ClientDataSet::createDataSet()
{
    if (m_fieldDefs.isEmpty())
        throw EDatabaseError(QStringLiteral("%1: Missing data provider or data packet")
                                 .arg(name.isEmpty() ? QStringLiteral("ClientDataSet") : name));
    m_loaded = DataPacket(m_fieldDefs);
    // close() comes first because openOn does not check whether the dataset is already open; the
    // declared fields then match the fresh empty packet one to one.
    close();
    openOn(m_loaded);
}

void ClientDataSet::setData(const DataPacket &packet)
{
    // Closing first is needed because open() does nothing on an active dataset, and the new packet
    // would not be shown.
    close();
    m_loaded = packet;
    open();
}

DataPacket ClientDataSet::data()
{
    // Posting makes the returned packet include the edit in progress; post can throw when a
    // required field is empty.
    if (m_state == State::Edit || m_state == State::Insert)
        post();
    return m_table;
}

void ClientDataSet::open()
{
    if (active())
        return;
    openOn(m_loaded);
}

void ClientDataSet::openOn(const DataPacket &packet)
{
    if (!packet.hasFields())
        throw EDatabaseError(QStringLiteral("%1: Missing data provider or data packet")
                                 .arg(name.isEmpty() ? QStringLiteral("ClientDataSet") : name));
    // With no declared fields, the packet is used as it stands, with its own field definitions.
    if (m_fieldDefs.isEmpty()) {
        m_table = packet;
    } else {
        // Declared fields: each must be in the packet; the packet is converted to them.
        std::vector<int> source;
        for (const FieldDef &def : std::as_const(m_fieldDefs)) {
            const int col = packet.indexOf(def.name);
            if (col < 0)
                throw EDatabaseError(
                    QStringLiteral("%1: Field '%2' not found")
                        .arg(name.isEmpty() ? QStringLiteral("ClientDataSet") : name, def.name));
            source.push_back(col);
        }
        // A packet column can be reused only when it has the declared type and, if a size is
        // declared, the same size; a declared size of 0 accepts any size.
        const auto sameStorage = [&](int c) {
            const FieldDef &from = packet.fields()[source[size_t(c)]];
            const FieldDef &to = m_fieldDefs[c];
            return from.type == to.type && (to.size == 0 || from.size == to.size);
        };
        bool allSame = true;
        for (int c = 0; c < m_fieldDefs.size(); ++c)
            allSame = allSame && sameStorage(c);
        // The usual case, a packet of the declared kinds: its columns are taken as they are.
        DataPacket table =
            allSame ? packet.selectColumns(m_fieldDefs, source) : DataPacket(m_fieldDefs);
        if (!allSame)
            table.resize(packet.rowCount());
        // This loop runs only when some column differs. Matching columns are still shared one by
        // one, and the others are converted value by value through setValue into fresh columns.
        // When every column matches, selectColumns above shares them all and nothing is converted.
        for (int c = 0; c < m_fieldDefs.size() && !allSame; ++c) {
            const FieldDef &to = m_fieldDefs[c];
            if (sameStorage(c)) {
                table.shareColumn(c, packet, source[size_t(c)]);
            } else {
                for (int r = 0; r < packet.rowCount(); ++r) {
                    try {
                        table.setValue(r, c, packet.value(r, source[size_t(c)]));
                    } catch (const EConvertError &e) {
                        // r is 0-based, so a failure on the third row reads "Linha 3" and names
                        // the declared field.
                        throw convertErrorAt(r + 1, to.name, e.message());
                    }
                }
            }
        }
        m_table = table;
    }
    // The name lookup and display formats are rebuilt from the table's own fields, whichever
    // branch produced them.
    m_fieldIndex.clear();
    m_columnFormats.assign(size_t(m_table.fieldCount()), QString());
    for (int c = 0; c < m_table.fieldCount(); ++c) {
        const QString upper = m_table.fields()[c].name.toUpper();
        m_fieldIndex.insert(upper, c);
        m_columnFormats[size_t(c)] = m_displayFormats.value(upper);
    }
    m_pending.clear();
    m_state = State::Browse;
    // applyIndex throws EDatabaseError when a name in m_indexFieldNames is not a field of the new
    // table.
    applyIndex();
    m_cursor = 0;
    m_bof = true;
    // A fresh open stands on the first row with bof set; eof is also set only when there are no
    // rows.
    m_eof = m_table.rowCount() == 0;
    notifyReset();
}

void ClientDataSet::close()
{
    if (!active())
        return;
    // m_loaded is left in place, so a later open() shows the same packet again; pending edits are
    // dropped, not posted.
    m_pending.clear();
    m_state = State::Inactive;
    m_table = DataPacket();
    m_order.clear();
    m_cursor = 0;
    m_eof = m_bof = true;
    notifyReset();
}

int ClientDataSet::recordCount() const
{
    return active() ? m_table.rowCount() : 0;
}

int ClientDataSet::recNo() const
{
    // Returns 0 both when closed and when open with no rows.
    if (!active() || m_table.rowCount() == 0)
        return 0;
    return m_cursor + 1;
}

void ClientDataSet::checkActive() const
{
    if (!active())
        throw EDatabaseError(QStringLiteral("%1: Cannot perform this operation on a closed dataset")
                                 .arg(name.isEmpty() ? QStringLiteral("ClientDataSet") : name));
}

void ClientDataSet::checkBrowseMove()
{
    checkActive();
    // Posting before a move keeps an edit from being carried to another row. If post throws for a
    // missing required value, the move does not happen.
    if (m_state == State::Edit || m_state == State::Insert)
        post();
}

void ClientDataSet::setRecNo(int recNo)
{
    checkBrowseMove();
    const int n = m_table.rowCount();
    if (n == 0)
        return;
    // Out-of-range numbers are clamped: with 10 rows, 0 or -5 goes to row 1 and 99 goes to row 10.
    m_cursor = std::clamp(recNo - 1, 0, n - 1);
    m_bof = m_eof = false;
    notifyCurrent();
}

void ClientDataSet::first()
{
    checkBrowseMove();
    m_cursor = 0;
    m_bof = true;
    m_eof = m_table.rowCount() == 0;
    notifyCurrent();
}

void ClientDataSet::last()
{
    checkBrowseMove();
    // On an empty table the cursor stays at 0 and both bof and eof end up true.
    m_cursor = std::max(0, m_table.rowCount() - 1);
    m_eof = true;
    m_bof = m_table.rowCount() == 0;
    notifyCurrent();
}

void ClientDataSet::next()
{
    checkBrowseMove();
    if (m_cursor + 1 < m_table.rowCount()) {
        ++m_cursor;
        m_bof = false;
        notifyCurrent();
    } else {
        // Already on the last row: the cursor stays, only eof is raised, and no currentChanged is
        // sent.
        m_eof = true;
    }
}

void ClientDataSet::prior()
{
    checkBrowseMove();
    if (m_cursor > 0) {
        --m_cursor;
        m_eof = false;
        notifyCurrent();
    } else {
        // Already on the first row: the cursor stays and only bof is raised.
        m_bof = true;
    }
}

void ClientDataSet::append()
{
    checkBrowseMove();
    // The new row is always physically last. With an active order it is also placed last in that
    // order, so it shows at the end whatever its key. In either case m_cursor = rowCount - 1
    // points at it.
    const int row = m_table.appendRow();
    if (!m_order.empty())
        m_order.push_back(row);
    m_cursor = m_table.rowCount() - 1;
    m_state = State::Insert;
    m_bof = m_eof = false;
}

void ClientDataSet::edit()
{
    checkActive();
    if (m_state == State::Edit || m_state == State::Insert)
        return;
    // Editing an empty table starts an insert instead, since there is no row to edit.
    if (m_table.rowCount() == 0) {
        append();
        return;
    }
    m_state = State::Edit;
}

void ClientDataSet::post()
{
    checkActive();
    if (m_state != State::Edit && m_state != State::Insert)
        return;
    const int row = currentPhysicalRow();
    // Required fields are checked against the values the row will have.
    for (int c = 0; c < m_table.fieldCount(); ++c) {
        if (!m_table.fields()[c].required)
            continue;
        // A required field is checked on its pending value when it has one, and otherwise on the
        // stored value.
        bool null = m_table.isNull(row, c);
        for (const auto &p : m_pending)
            if (p.first == c)
                null = !p.second.isValid();
        // On this throw nothing has been written; the dataset stays in Edit or Insert and keeps
        // its pending values.
        if (null)
            throw EDatabaseError(
                QStringLiteral("Field '%1' must have a value").arg(m_table.fields()[c].name));
    }
    // Pending values were converted when they were set, and setValue converts them again for the
    // column's storage.
    for (const auto &p : m_pending)
        m_table.setValue(row, p.first, p.second);
    m_pending.clear();
    m_state = State::Browse;
    notifyRow(m_cursor);
}

void ClientDataSet::cancel()
{
    checkActive();
    if (m_state == State::Insert) {
        // Cancelling an insert removes the appended row completely.
        const int row = currentPhysicalRow();
        m_table.removeRow(row);
        // Physical rows after the removed one move up by one, so order entries above it shift
        // down. For example, removing row 1 from [2,0,3,1] gives [2,0,3] and then [1,0,2].
        if (!m_order.empty()) {
            m_order.erase(std::remove(m_order.begin(), m_order.end(), row), m_order.end());
            for (int &r : m_order)
                if (r > row)
                    --r;
        }
        // The cursor is clamped into range; on an emptied table this gives 0.
        m_cursor = std::max(0, std::min(m_cursor, m_table.rowCount() - 1));
        m_pending.clear();
        m_state = State::Browse;
        m_eof = m_table.rowCount() == 0;
        notifyReset();
        return;
    }
    // Cancelling an edit only drops the unposted values; the stored row was never touched.
    m_pending.clear();
    m_state = State::Browse;
}

int ClientDataSet::fieldCount() const
{
    return m_table.fieldCount();
}
const FieldDefs &ClientDataSet::fields() const
{
    return m_table.fields();
}

Field ClientDataSet::findField(QStringView fieldName)
{
    // Lookup is case-insensitive through the upper-case keys built in openOn.
    const auto it = m_fieldIndex.constFind(fieldName.toString().toUpper());
    if (it == m_fieldIndex.cend())
        return Field();
    return Field(this, it.value());
}

Field ClientDataSet::fieldByName(QStringView fieldName)
{
    Field f = findField(fieldName);
    if (!f.isValid())
        throw EDatabaseError(QStringLiteral("%1: Field '%2' not found")
                                 .arg(name.isEmpty() ? QStringLiteral("ClientDataSet") : name,
                                      fieldName.toString()));
    return f;
}

Field ClientDataSet::field(int index)
{
    return Field(this, index);
}

int ClientDataSet::physicalRow(int recIndex) const
{
    // Returns the position itself when no index order is active.
    return m_order.empty() ? recIndex : m_order[size_t(recIndex)];
}

int ClientDataSet::currentPhysicalRow() const
{
    return physicalRow(m_cursor);
}

const Column *ClientDataSet::storedColumn(int col) const
{
    // A null result tells Field to fall back to currentValue. That happens when the dataset is
    // closed or empty, or when a pending value for this column must not be hidden by the stored
    // one.
    if (!active() || m_table.rowCount() == 0)
        return nullptr;
    for (const auto &p : m_pending)
        if (p.first == col)
            return nullptr;
    return &m_table.column(col);
}

QVariant ClientDataSet::currentValue(int col) const
{
    checkActive();
    // A pending value wins over the stored one, so reads during Edit see what was set.
    for (const auto &p : m_pending)
        if (p.first == col)
            return p.second;
    if (m_table.rowCount() == 0)
        return QVariant();
    return m_table.value(currentPhysicalRow(), col);
}

void ClientDataSet::setCurrentValue(int col, const QVariant &value)
{
    checkActive();
    if (m_state != State::Edit && m_state != State::Insert)
        throw EDatabaseError(QStringLiteral("%1: Dataset not in edit or insert mode")
                                 .arg(name.isEmpty() ? QStringLiteral("ClientDataSet") : name));
    const FieldDef &def = m_table.fields()[col];
    // Converting here makes a bad value fail at assignment rather than at post. Each column has at
    // most one pending entry, and the latest value replaces an earlier one.
    QVariant converted = convertForField(value, def.type, def.size);
    for (auto &p : m_pending)
        if (p.first == col) {
            p.second = std::move(converted);
            return;
        }
    m_pending.emplace_back(col, std::move(converted));
}

void ClientDataSet::replaceColumn(int col, Column &&values)
{
    // Any pending edit is posted first, so it is not lost under the new column.
    checkBrowseMove();
    // The column must be of the field's type, and its largest storage vector must have one entry
    // per row; for a text column that vector is codes.
    if (values.type != m_table.fields()[col].type ||
        std::max({values.codes.size(), values.ints.size(), values.reals.size(),
                  values.blobs.size()}) != size_t(m_table.rowCount()))
        throw EDatabaseError(QStringLiteral("%1: Column does not fit field '%2'")
                                 .arg(name.isEmpty() ? QStringLiteral("ClientDataSet") : name,
                                      m_table.fields()[col].name));
    m_table.setColumn(col, std::move(values));
    // The index order taken earlier is kept as it is; the new values do not move rows.
    notifyReset();
}

QVariant ClientDataSet::valueAt(int recIndex, int col) const
{
    // For the current row with unposted edits, the pending values are shown, so a grid follows the
    // edit before it is posted.
    if (recIndex == m_cursor && !m_pending.empty())
        return currentValue(col);
    return m_table.value(physicalRow(recIndex), col);
}

QString ClientDataSet::displayTextAt(int recIndex, int col) const
{
    const QVariant v = valueAt(recIndex, col);
    if (!v.isValid())
        return QString();
    const FieldType type = m_table.fields()[col].type;
    const QString &format = m_columnFormats[size_t(col)];
    switch (type) {
    case FieldType::Float:
    case FieldType::Currency:
        // Float and Currency use the display format when one is set, and otherwise the shortest
        // text of the value.
        return format.isEmpty() ? floatToStr(v.toDouble()) : formatFloat(format, v.toDouble());
    case FieldType::Integer:
        return QString::number(v.toInt());
    case FieldType::Date:
        return dateToStr(v.toDate());
    case FieldType::DateTime:
        return dateTimeToStr(v.toDateTime());
    case FieldType::Boolean:
        return v.toBool() ? QStringLiteral("True") : QStringLiteral("False");
    case FieldType::Blob:
        // Blob contents are never shown as text in a grid.
        return QStringLiteral("(BLOB)");
    default:
        return v.toString();
    }
}

void ClientDataSet::setIndexFieldNames(const QString &names)
{
    // The names are stored even while closed, so openOn applies them on the next open.
    m_indexFieldNames = names;
    if (!active())
        return;
    checkBrowseMove();
    // The physical row under the cursor is remembered, so the same record stays current after
    // reordering.
    const int current = m_table.rowCount() ? currentPhysicalRow() : -1;
    applyIndex();
    if (current >= 0) {
        const auto it =
            m_order.empty() ? m_order.end() : std::find(m_order.begin(), m_order.end(), current);
        // Without an order, the physical row is its own position; otherwise its position in the
        // new order is looked up.
        m_cursor = it == m_order.end() ? current : int(it - m_order.begin());
    }
    notifyReset();
}

void ClientDataSet::applyIndex()
{
    m_order.clear();
    // Blank names or a closed dataset leave the packet order in place.
    if (m_indexFieldNames.trimmed().isEmpty() || !active())
        return;
    std::vector<int> cols;
    // Names are split at ';', empty parts are dropped and blanks trimmed, so "A; B;" sorts by two
    // fields.
    for (const QString &n : m_indexFieldNames.split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
        const int c = m_table.indexOf(n.trimmed());
        if (c < 0)
            throw EDatabaseError(
                QStringLiteral("%1: Field '%2' not found")
                    .arg(name.isEmpty() ? QStringLiteral("ClientDataSet") : name, n.trimmed()));
        cols.push_back(c);
    }
    m_order.resize(size_t(m_table.rowCount()));
    std::iota(m_order.begin(), m_order.end(), 0);
    const DataPacket &t = m_table;
    // Fields are compared in turn, stopping at the first difference; a null sorts before any
    // value.
    auto less = [&](int a, int b) {
        for (int c : cols) {
            const Column &col = t.column(c);
            const bool na = col.isNull(size_t(a)), nb = col.isNull(size_t(b));
            if (na != nb)
                return na; // nulls first
            if (na)
                continue;
            int cmp = 0;
            // The filled storage decides the comparison. Equal text codes mean equal text with no
            // string compare, and other texts compare case-insensitively. Integer, Boolean,
            // Currency and Date compare as stored integers, Float and DateTime as stored reals,
            // and blobs bytewise.
            if (!col.codes.empty())
                cmp = col.codes[size_t(a)] == col.codes[size_t(b)]
                          ? 0
                          : QString::compare(col.textAt(size_t(a)), col.textAt(size_t(b)),
                                             Qt::CaseInsensitive);
            else if (!col.ints.empty())
                cmp = col.ints[size_t(a)] < col.ints[size_t(b)]
                          ? -1
                          : (col.ints[size_t(a)] > col.ints[size_t(b)] ? 1 : 0);
            else if (!col.reals.empty())
                cmp = col.reals[size_t(a)] < col.reals[size_t(b)]
                          ? -1
                          : (col.reals[size_t(a)] > col.reals[size_t(b)] ? 1 : 0);
            else
                cmp = col.blobs[size_t(a)] < col.blobs[size_t(b)]
                          ? -1
                          : (col.blobs[size_t(b)] < col.blobs[size_t(a)] ? 1 : 0);
            if (cmp != 0)
                return cmp < 0;
        }
        return false;
    };
    // stable_sort keeps the packet order among rows with equal keys.
    std::stable_sort(m_order.begin(), m_order.end(), less);
}

void ClientDataSet::disableControls()
{
    // Calls nest, so each disableControls needs its own enableControls.
    ++m_disableCount;
}

void ClientDataSet::enableControls()
{
    // An unmatched enable is ignored rather than taking the count below zero.
    if (m_disableCount == 0)
        return;
    if (--m_disableCount == 0) {
        m_dirtyWhileDisabled = false;
        // Only the outermost enable tells the views, with one reset whatever happened while
        // disabled.
        notifyReset();
    }
}

void ClientDataSet::addObserver(DataSetObserver *observer)
{
    // Adding the same observer twice registers it only once.
    if (std::find(m_observers.begin(), m_observers.end(), observer) == m_observers.end())
        m_observers.push_back(observer);
}

void ClientDataSet::removeObserver(DataSetObserver *observer)
{
    m_observers.erase(std::remove(m_observers.begin(), m_observers.end(), observer),
                      m_observers.end());
}

void ClientDataSet::notifyReset()
{
    if (m_disableCount > 0) {
        m_dirtyWhileDisabled = true;
        return;
    }
    for (auto *o : m_observers)
        o->dataSetReset();
}

void ClientDataSet::notifyRow(int recIndex)
{
    if (m_disableCount > 0) {
        m_dirtyWhileDisabled = true;
        return;
    }
    for (auto *o : m_observers)
        o->rowChanged(recIndex);
}

void ClientDataSet::notifyCurrent()
{
    // Moves while disabled are not marked dirty, since enableControls always sends a reset that
    // covers them.
    if (m_disableCount > 0)
        return;
    for (auto *o : m_observers)
        o->currentChanged(m_cursor);
}

} // namespace tavo
