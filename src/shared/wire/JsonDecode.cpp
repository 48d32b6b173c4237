// Decoding of messages, tagged values and data packets: one pass over the text with
// JsonReader, each value written straight where it belongs (a packet's rows into its typed
// columns), with no parsed document in between. A 100,000-row debt list costs its columns
// and little else.
#include "JsonReader.h"
#include "MemoryBudget.h"
#include "Messages.h"
#include "shared/common/FormatSettings.h"
#include "shared/dataset/DataPacket.h"
#include "shared/wire/WireFormat.h"

#include <QJsonArray>
#include <QJsonObject>

#include <algorithm>
#include <climits>
#include <string>
#include <vector>

namespace tavo {

namespace {

using Type = JsonReader::Type;

// Decodes the JSON text of requests, responses, tagged values and data packets in one forward pass
// of a JsonReader, writing each value straight into its destination rather than into a parsed
// document. Each public decoder runs its reading inside readWhole, which reports a fault in the
// text itself ahead of any semantic error. readObject walks members in any order; Member marks a
// member whose reading depends on another that may come later, such as "op", "ok", "t", "k" or
// "fields", and comes back to it through readAt once the object is done. A ReadContext carries an
// optional MemoryAllowance that is charged before each allocation, and a refused charge, like
// every other failure, leaves as a WireError. Packets go through readFields and then readRows,
// which grows typed columns as rows arrive and shares repeated short texts through one TextPool
// per column.
[[noreturn]] void fail(const QString &what)
{
    throw WireError(what);
}

// What reading a message may spend: its texts, the columns of its packets, its JSON values.
struct ReadContext
{
    // Null means no limit: charge then does nothing.
    MemoryAllowance *allowance = nullptr;

    void charge(qint64 bytes) const
    {
        // Throws as soon as the allowance refuses. Callers charge before they build what the bytes
        // pay for, so a refused message stops before that allocation is made.
        if (allowance && !allowance->charge(bytes))
            fail(QStringLiteral("Mensagem recusada: o servidor não tem memória livre para "
                                "decodificá-la agora"));
    }
};

QString toQString(std::string_view s)
{
    // The size is passed explicitly, so the view need not be null-terminated.
    return QString::fromUtf8(s.data(), qsizetype(s.size()));
}

// A text value, charged at its size as a QString.
QString readText(JsonReader &in, const ReadContext &ctx)
{
    const std::string_view s = in.readString();
    // Two bytes per input byte bound the result, because a text never has more UTF-16 code units
    // than UTF-8 bytes. For example, "abc" is charged 6 bytes.
    ctx.charge(2 * qint64(s.size()));
    return toQString(s);
}

QString textMember(JsonReader &in, const char *name, const ReadContext &ctx)
{
    // The type is checked here so that the error names the member.
    if (in.peek() != Type::String)
        fail(QStringLiteral("Mensagem malformada: \"%1\" deve ser texto").arg(QLatin1String(name)));
    // In the caller's lambda this consumes the value, so the lambda must return true to stop
    // readObject from skipping it.
    return readText(in, ctx);
}

[[noreturn]] void missing(const char *name)
{
    // Used for a required member absent from its object once the whole object has been walked.
    fail(QStringLiteral("Mensagem malformada: falta \"%1\"").arg(QLatin1String(name)));
}

// Walks an object's members; `onMember(key)` reads the member's value and returns true, or
// returns false and the value is stepped over.
template <class OnMember> void readObject(JsonReader &in, OnMember &&onMember)
{
    if (in.peek() != Type::Object)
        fail(QStringLiteral("Mensagem malformada: objeto esperado"));
    // A lambda that returns true must already have consumed the whole value, or the reader is left
    // inside it. take() only marks the member, so its callers return false and the value is
    // stepped over.
    in.beginObject();
    std::string_view key;
    while (in.nextMember(key))
        if (!onMember(key))
            in.skipValue();
}

// A member that may have to wait for another: read in place when it can be, else its place
// is kept and it is read once the object is done. The first of duplicate members counts.
struct Member
{
    // Set on the first occurrence only, so later duplicates are skipped.
    bool seen = false;
    // Set by the caller when the value was read in place, which makes readLater do nothing.
    bool done = false;
    // The position of the value, taken before readObject skips it.
    JsonReader::Mark at;

    // True when this is the member's first occurrence; keeps its place.
    bool take(JsonReader &in)
    {
        // A repeated member is ignored and stepped over, so the first occurrence is the one read.
        if (seen)
            return false;
        seen = true;
        at = in.mark();
        return true;
    }
    template <class Read> void readLater(JsonReader &in, Read &&read)
    {
        // A member never seen is left alone: callers that require it check seen themselves, and
        // optional members keep their defaults.
        if (seen && !done)
            in.readAt(at, read);
    }
};

// ---- packets ----

qint64 readIsoDate(std::string_view s)
{
    qint64 day = 0;
    // The day number is whatever readIsoDateText gives; any text it rejects is a WireError.
    if (!readIsoDateText(s.data(), qsizetype(s.size()), day))
        fail(QStringLiteral("Data inválida: %1").arg(toQString(s)));
    return day;
}

double readIsoDateTime(std::string_view s)
{
    const QString text = toQString(s);
    // ISO 8601 with milliseconds is tried first, then without them; only text that fails both
    // forms is rejected.
    QDateTime dt = QDateTime::fromString(text, Qt::ISODateWithMs);
    if (!dt.isValid())
        dt = QDateTime::fromString(text, Qt::ISODate);
    if (!dt.isValid())
        fail(QStringLiteral("Data e hora inválidas: %1").arg(text));
    return toSerialDateTime(dt);
}

QByteArray readBase64(std::string_view s)
{
    // fromRawData wraps the view without copying it. AbortOnBase64DecodingErrors makes any invalid
    // character fail the whole decode rather than be dropped.
    const auto r =
        QByteArray::fromBase64Encoding(QByteArray::fromRawData(s.data(), qsizetype(s.size())),
                                       QByteArray::AbortOnBase64DecodingErrors);
    if (!r)
        fail(QStringLiteral("Base64 inválido"));
    QByteArray bytes = *r;
    // Empty base64 may decode to a null array; it is replaced by an empty one, so a present but
    // empty blob is not null.
    if (bytes.isNull())
        bytes = QByteArray("");
    return bytes;
}

// The texts of one column as they arrive: a short text already pooled (marks, years,
// revenue names, kinds) takes its code again, so that each is held once. Every new text is
// charged for its QString.
class TextPool
{
public:
    // cut is the longest text kept, in characters; 0 or less keeps texts whole.
    TextPool(Column &column, int cut) : m_column(&column), m_cut(cut) {}

    // The code of the column's next text, read from `in`.
    quint32 read(JsonReader &in, const ReadContext &ctx)
    {
        // Equal texts come in runs down a column, or take turns (a few revenues, a few
        // kinds): the last few, as they were written, are tried before the text is read.
        for (size_t i = 0; i < m_recentCount; ++i) {
            // Compares against the raw written form, escapes and all. On a match the string is
            // passed over without being decoded again.
            if (in.skipStringWritten(m_recent[i].written)) {
                // The hit is swapped to the front, so a run of the same text matches on the first
                // try.
                if (i > 0)
                    std::swap(m_recent[i], m_recent[0]);
                return m_recent[0].code;
            }
        }
        std::string_view written;
        // written points into the JSON text being read, so the recent entries stay valid only
        // while that text lives, which is for the one decode.
        const std::string_view s = in.readString(written);
        const quint32 c = code(s, ctx);
        if (m_recentCount < kRecent)
            ++m_recentCount;
        // Shifts the held entries back one place, dropping the oldest once four are held. With A,
        // B, C, D held, reading E leaves E, A, B, C.
        std::move_backward(m_recent, m_recent + m_recentCount - 1, m_recent + m_recentCount);
        m_recent[0] = Recent{written, c};
        return c;
    }

    static constexpr size_t kLongest = 64;

private:
    quint32 code(std::string_view s, const ReadContext &ctx)
    {
        // Long texts bypass the table: each is added as a new text and never shared.
        if (s.size() > kLongest)
            return add(s, ctx);
        uint32_t h = 2166136261u; // FNV-1a
        for (char c : s)
            h = (h ^ uint8_t(c)) * 16777619u;
        if (m_slots.empty())
            m_slots.resize(kSlots);
        // kSlots is a power of two, so masking keeps the index in 0..511; collisions probe
        // linearly and wrap around.
        size_t i = h & (kSlots - 1);
        // A slot with code 0 is free, and the probe ends there or at an equal key.
        while (m_slots[i].code) {
            if (m_slots[i].hash == h && same(m_slots[i].key, s))
                return m_slots[i].code;
            i = (i + 1) & (kSlots - 1);
        }
        // The table takes no more than 256 entries (half of 512), so a free slot always remains to
        // end the probe loop and probes stay short. After that, texts already in the table still
        // match, but new ones are added unshared.
        if (size_t(m_used) >= kSlots / 2)
            return add(s, ctx); // a column of many distinct texts: no sharing to be had
        Slot &slot = m_slots[i];
        slot.hash = h;
        slot.key.assign(s);
        slot.code = add(s, ctx);
        ++m_used;
        return slot.code;
    }

    // Must stay a power of two for the mask in code().
    static constexpr size_t kSlots = 512;
    struct Slot
    {
        quint32 code = 0; // 0: a free slot
        uint32_t hash = 0;
        std::string key;
    };

    // Short keys: a plain loop beats a call to memcmp.
    static bool same(const std::string &key, std::string_view s)
    {
        // Sizes are compared first, so unequal lengths never reach the loop.
        if (key.size() != s.size())
            return false;
        for (size_t i = 0; i < s.size(); ++i)
            if (key[i] != s[i])
                return false;
        return true;
    }

    quint32 add(std::string_view s, const ReadContext &ctx)
    {
        // The charge is sizeof(QString), plus 32 bytes, plus 2 per input byte, taken before the
        // text is cut. A 10-byte text thus costs sizeof(QString) + 52.
        ctx.charge(qint64(sizeof(QString)) + 32 + 2 * qint64(s.size()));
        QString text = toQString(s);
        // Truncation counts UTF-16 code units of the decoded text, not input bytes.
        if (m_cut > 0 && text.size() > m_cut)
            text.truncate(m_cut);
        if (text.isNull())
            text = QStringLiteral(""); // empty text is not null
        // The returned code is what readCell stores in the column's codes.
        return m_column->addText(text);
    }

    Column *m_column;
    int m_cut;
    int m_used = 0;
    struct Recent
    {
        std::string_view written; // into the JSON text being read
        quint32 code = 0;
    };
    static constexpr size_t kRecent = 4;
    Recent m_recent[kRecent];
    size_t m_recentCount = 0;
    std::vector<Slot> m_slots;
};

// What a cell costs in the columns at most, beyond its text or bytes: a value and its null
// flag (a text's code is less).
constexpr qint64 kCellBytes = qint64(sizeof(double)) + 1;

FieldDefs readFields(JsonReader &in, const ReadContext &ctx)
{
    if (in.peek() != Type::Array)
        fail(QStringLiteral("Pacote malformado: \"fields\" e \"rows\" devem ser listas"));
    FieldDefs defs;
    in.beginArray();
    while (in.nextElement()) {
        FieldDef def;
        QString typeName;
        bool haveName = false, haveType = false;
        // size and required are only marked during the walk and read afterwards, so their error
        // messages can name the field even when "name" comes after them.
        Member size, required;
        readObject(in, [&](std::string_view key) {
            if (key == "name" && !haveName) {
                def.name = textMember(in, "name", ctx);
                haveName = true;
                return true;
            }
            if (key == "type" && !haveType) {
                typeName = textMember(in, "type", ctx);
                haveType = true;
                return true;
            }
            if (key == "size")
                size.take(in);
            else if (key == "required")
                required.take(in);
            return false;
        });
        if (!haveName)
            missing("name");
        if (!haveType)
            missing("type");
        const auto type = fieldTypeFromName(typeName);
        // An unknown type name is rejected naming the field; fieldTypeFromName decides what is
        // known.
        if (!type)
            fail(QStringLiteral("Pacote malformado: tipo de campo desconhecido em %1")
                     .arg(def.name));
        def.type = *type;
        size.readLater(in, [&] {
            const JsonNumber n =
                in.peek() == Type::Number ? in.readNumber() : JsonNumber{JsonNumber::Kind::Real};
            // The size must pass isInt and be at least 0, so the int cast keeps the value.
            if (!n.isInt() || n.toInt64() < 0)
                fail(QStringLiteral("Pacote malformado: tamanho inválido em %1").arg(def.name));
            def.size = int(n.toInt64());
        });
        required.readLater(in, [&] {
            const Type t = in.peek();
            // Only true or false is accepted; 0, 1 or a string is rejected.
            if (t != Type::True && t != Type::False)
                fail(
                    QStringLiteral("Pacote malformado: \"required\" inválido em %1").arg(def.name));
            def.required = in.readBool();
        });
        // This is checked after the walk, so "name": "" fails here rather than as a missing
        // member.
        if (def.name.isEmpty())
            fail(QStringLiteral("Pacote malformado: campo sem nome"));
        // The field is charged once fully read, for its struct and its name as a QString.
        ctx.charge(qint64(sizeof(FieldDef)) + 2 * def.name.size());
        defs.append(def);
    }
    return defs;
}

[[noreturn]] void shortRow(qint64 row, int cols)
{
    fail(QStringLiteral("Pacote malformado: a linha %1 não tem %2 valores").arg(row).arg(cols));
}

[[noreturn]] void badCell(const FieldDef &def, const char *what)
{
    fail(
        QStringLiteral("Pacote malformado: %1 deve ser %2").arg(def.name, QString::fromUtf8(what)));
}

void readCell(JsonReader &in, Column &col, const FieldDef &def, size_t row, TextPool &texts,
              const ReadContext &ctx)
{
    const Type t = in.peek();
    // JSON null is accepted for every field type, including fields marked required.
    if (t == Type::Null) {
        in.readNull();
        return; // rows start null
    }
    switch (def.type) {
    case FieldType::String:
    case FieldType::FixedChar:
    case FieldType::Memo: {
        if (t != Type::String)
            badCell(def, "texto");
        // Text cells hold the pool's code, so equal short texts in a column share one stored
        // QString.
        col.codes[row] = texts.read(in, ctx);
        return;
    }
    case FieldType::Integer: {
        const JsonNumber n =
            t == Type::Number ? in.readNumber() : JsonNumber{JsonNumber::Kind::Real};
        if (!n.isInt())
            badCell(def, "inteiro de 32 bits");
        col.ints[row] = n.toInt64();
        break;
    }
    case FieldType::Currency: {
        const JsonNumber n =
            t == Type::Number ? in.readNumber() : JsonNumber{JsonNumber::Kind::Real};
        // Currency accepts any integer that passes isInt64, while Integer takes only those that
        // pass isInt; both are stored in ints.
        if (!n.isInt64())
            badCell(def, "inteiro");
        col.ints[row] = n.toInt64();
        break;
    }
    case FieldType::Boolean:
        if (t != Type::True && t != Type::False)
            badCell(def, "lógico");
        // Booleans are stored as 1 or 0 in ints.
        col.ints[row] = in.readBool() ? 1 : 0;
        break;
    case FieldType::Float:
        if (t != Type::Number)
            badCell(def, "número");
        col.reals[row] = in.readDouble();
        break;
    case FieldType::Date:
        if (t != Type::String)
            fail(QStringLiteral("Data deve ser texto ISO 8601"));
        // Dates are stored as day numbers in ints; date-times are stored as serial numbers in
        // reals.
        col.ints[row] = readIsoDate(in.readString());
        break;
    case FieldType::DateTime:
        if (t != Type::String)
            fail(QStringLiteral("Data e hora devem ser texto ISO 8601"));
        col.reals[row] = readIsoDateTime(in.readString());
        break;
    case FieldType::Blob: {
        if (t != Type::String)
            fail(QStringLiteral("Bytes devem vir em base64"));
        const std::string_view s = in.readString();
        // The charge is the base64 text's length, which is more than the roughly three quarters of
        // it that the decoded bytes take.
        ctx.charge(qint64(s.size()));
        col.blobs[row] = readBase64(s);
        return;
    }
    }
    // Only the integer, currency, boolean, float, date and date-time cases reach this line; text
    // and blob cells return above with only their value written.
    col.nulls[row] = 0;
}

DataPacket readRows(JsonReader &in, const FieldDefs &defs, const ReadContext &ctx)
{
    if (in.peek() != Type::Array)
        fail(QStringLiteral("Pacote malformado: \"fields\" e \"rows\" devem ser listas"));
    const int cols = int(defs.size());
    // qMax makes a packet with no fields still charge per row.
    const qint64 cellBytes = qMax(cols, 1) * kCellBytes;
    // The columns are sized as rows arrive, each row checked against the fields first: the
    // cells number no more than the values that came, whatever the packet declares. After
    // the first rows, the rest is sized at once from their length in bytes, never beyond
    // what the text left could hold (a value and a comma per cell at the least).
    const size_t rowsStart = in.offset();
    // A row takes at least 2 bytes per cell plus one: with 3 fields, "[1,2,3]" is 7 bytes, which
    // is what this gives.
    const qint64 leastRowBytes = 2 * qint64(cols) + 1;
    DataPacket p(defs);
    std::vector<Column *> columns;
    std::vector<TextPool> texts;
    for (int c = 0; c < cols; ++c) {
        columns.push_back(&p.column(c));
        // Memo fields pass 0 and are never cut; other text fields are cut at their declared size.
        texts.emplace_back(*columns.back(), defs[c].type == FieldType::Memo ? 0 : defs[c].size);
    }
    // Runs only when the next row would not fit. It sizes the columns to a target estimated from
    // the bytes left, charges for the new rows, and then resizes.
    auto grow = [&](int r) {
        const double left = double(in.bytesLeft());
        double target = 64;
        if (r >= 64) // the rows so far tell the rest, with a little to spare
            target = r + 1.02 * left * r / double(in.offset() - rowsStart) + 16;
        // The cap stops a packet with short rows from being charged for more rows than its
        // remaining text could hold.
        target = qMin(target, r + left / double(leastRowBytes) + 1);
        if (target > INT_MAX)
            fail(QStringLiteral("Pacote malformado: linhas demais"));
        // At least r + 1, so the row about to be read always fits.
        const int rows = qMax(r + 1, int(target));
        // Only the rows beyond those already held are charged.
        ctx.charge((rows - p.rowCount()) * cellBytes);
        p.reserve(rows); // exactly: a resize alone may double what the columns hold
        p.resize(rows);
    };
    in.beginArray();
    int r = 0;
    while (in.nextElement()) {
        // Each row must itself be an array; anything else is reported as a short row.
        if (in.peek() != Type::Array)
            shortRow(r + 1, cols);
        if (r >= p.rowCount())
            grow(r);
        in.beginArray();
        for (int c = 0; c < cols; ++c) {
            if (!in.nextElement())
                shortRow(r + 1, cols);
            readCell(in, *columns[size_t(c)], defs[c], size_t(r), texts[size_t(c)], ctx);
        }
        // A row with more values than fields is rejected with the same message.
        if (in.nextElement())
            shortRow(r + 1, cols);
        ++r;
    }
    if (r < p.rowCount()) {
        // The spare space is freed only when more than a sixteenth of the rows went unused. Of
        // 1,000 held, 900 read is squeezed (the limit is 938), while 950 read keeps its capacity.
        const bool spare = r < p.rowCount() - p.rowCount() / 16;
        p.resize(r);
        if (spare) // sized far beyond the rows that came
            p.squeeze();
    }
    return p;
}

DataPacket readPacket(JsonReader &in, const ReadContext &ctx)
{
    FieldDefs defs;
    bool haveFields = false;
    Member rows;
    DataPacket packet;
    readObject(in, [&](std::string_view key) {
        if (key == "fields" && !haveFields) {
            defs = readFields(in, ctx);
            haveFields = true;
            return true;
        }
        // take runs for every "rows" key, so only the first counts. Rows are read in place only
        // when "fields" came before them; otherwise their place is kept.
        if (key == "rows" && rows.take(in) && haveFields) {
            packet = readRows(in, defs, ctx);
            rows.done = true;
            return true;
        }
        return false;
    });
    if (!haveFields)
        missing("fields");
    if (!rows.seen)
        missing("rows");
    // Does nothing when the rows were already read in place.
    rows.readLater(in, [&] { packet = readRows(in, defs, ctx); });
    return packet;
}

// ---- values ----

QJsonValue readJson(JsonReader &in, const ReadContext &ctx);

// A JSON value of ours as Qt's. The reader stops at kMaxJsonDepth, so the recursion is
// bounded. Each element is charged twice its size in the array: the array grows by doubling.
QJsonArray readJsonArray(JsonReader &in, const ReadContext &ctx)
{
    QJsonArray out;
    in.beginArray();
    while (in.nextElement()) {
        // 32 bytes are charged before each element is read, so a refused charge stops before the
        // element is built.
        ctx.charge(32);
        out.append(readJson(in, ctx));
    }
    return out;
}

QJsonValue readJson(JsonReader &in, const ReadContext &ctx)
{
    switch (in.peek()) {
    case Type::Null:
        in.readNull();
        return QJsonValue(QJsonValue::Null);
    case Type::True:
    case Type::False:
        return in.readBool();
    case Type::String:
        return readText(in, ctx);
    case Type::Number: {
        const JsonNumber n = in.readNumber();
        // Integers that pass isInt64 stay qint64; every other number becomes its double.
        if (n.isInt64())
            return qint64(n.toInt64());
        return n.d;
    }
    case Type::Array:
        return readJsonArray(in, ctx);
    case Type::Object: {
        QJsonObject o;
        in.beginObject();
        std::string_view key;
        while (in.nextMember(key)) {
            // Each member is charged 64 bytes plus its key as a QString. On duplicate keys, insert
            // replaces the earlier value, so the last one wins here, unlike Member, where the
            // first does.
            ctx.charge(64 + 2 * qint64(key.size()));
            const QString name = toQString(key);
            o.insert(name, readJson(in, ctx));
        }
        return o;
    }
    }
    return QJsonValue();
}

QVariant readVariantValue(JsonReader &in, const QString &t, const ReadContext &ctx)
{
    const Type type = in.peek();
    // Packets are accepted whatever the JSON type; readPacket rejects anything but an object
    // itself.
    if (t == u"packet")
        return QVariant::fromValue(readPacket(in, ctx));
    if (t == u"text" && type == Type::String)
        return readText(in, ctx);
    if (t == u"int" && type == Type::Number) {
        const JsonNumber n = in.readNumber();
        if (n.isInt64()) {
            const qint64 v = n.toInt64();
            // An int when the value fits in 32 bits, else qint64: 3000000000 comes back as qint64,
            // and 1.5 falls through to the failure below.
            if (v >= INT_MIN && v <= INT_MAX)
                return int(v);
            return v;
        }
    } else if (t == u"double" && type == Type::Number) {
        return in.readNumber().d;
    } else if (t == u"bool" && (type == Type::True || type == Type::False)) {
        return in.readBool();
    } else if (t == u"datetime" && type == Type::Number) {
        // The number is a serial date-time, turned back by fromSerialDateTime.
        return fromSerialDateTime(in.readNumber().d);
    } else if (t == u"bytes") {
        if (type != Type::String)
            fail(QStringLiteral("Bytes devem vir em base64"));
        const std::string_view s = in.readString();
        ctx.charge(qint64(s.size()));
        return readBase64(s);
    }
    // Every mismatch of tag and JSON type ends here, as does an unknown tag.
    fail(QStringLiteral("Variante malformada (%1)").arg(t));
}

QVariant readVariant(JsonReader &in, const ReadContext &ctx)
{
    QString t;
    bool haveT = false;
    Member v;
    QVariant out;
    readObject(in, [&](std::string_view key) {
        if (key == "t" && !haveT) {
            t = textMember(in, "t", ctx);
            haveT = true;
            return true;
        }
        // "v" is read in place only when "t" came first and is not "null"; otherwise its place is
        // kept or, for "null", it is simply skipped.
        if (key == "v" && v.take(in) && haveT && t != u"null") {
            out = readVariantValue(in, t, ctx);
            v.done = true;
            return true;
        }
        return false;
    });
    if (!haveT)
        missing("t");
    // A "null" tag needs no "v", and any "v" given with it is ignored.
    if (t == u"null")
        return QVariant();
    if (!v.seen)
        missing("v");
    v.readLater(in, [&] { out = readVariantValue(in, t, ctx); });
    return out;
}

void readValueData(JsonReader &in, WireValue &out, const ReadContext &ctx)
{
    const Type t = in.peek();
    // A JSON null leaves out.data at its default for every kind.
    if (t == Type::Null) {
        in.readNull();
        return;
    }
    auto bad = [&]() {
        fail(QStringLiteral("Valor malformado para o tipo %1").arg(valueKindName(out.kind)));
    };
    switch (out.kind) {
    case ValueKind::None:
        // The None kind accepts and discards any value.
        in.skipValue();
        break;
    case ValueKind::String:
        if (t != Type::String)
            bad();
        out.data = readText(in, ctx);
        break;
    case ValueKind::Integer: {
        if (t != Type::Number)
            bad();
        const JsonNumber n = in.readNumber();
        // Integer requires isInt, while Currency below accepts any isInt64 integer.
        if (!n.isInt())
            bad();
        out.data = int(n.toInt64());
        break;
    }
    case ValueKind::Boolean:
        if (t != Type::True && t != Type::False)
            bad();
        out.data = in.readBool();
        break;
    case ValueKind::Double:
    // Date-times travel as plain numbers and are stored as the double, unconverted.
    case ValueKind::DateTime:
        if (t != Type::Number)
            bad();
        out.data = in.readNumber().d;
        break;
    case ValueKind::Currency: {
        if (t != Type::Number)
            bad();
        const JsonNumber n = in.readNumber();
        if (!n.isInt64())
            bad();
        out.data = QVariant::fromValue(Currency{n.toInt64()});
        break;
    }
    case ValueKind::Variant:
        out.data = readVariant(in, ctx);
        break;
    case ValueKind::DataSet:
        out.data = QVariant::fromValue(readPacket(in, ctx));
        break;
    case ValueKind::JSONArray:
        if (t != Type::Array)
            bad();
        out.data = readJsonArray(in, ctx);
        break;
    }
}

WireValue readValue(JsonReader &in, const ReadContext &ctx)
{
    WireValue out;
    bool haveKind = false;
    Member v;
    readObject(in, [&](std::string_view key) {
        if (key == "k" && !haveKind) {
            const auto kind = valueKindFromName(textMember(in, "k", ctx));
            if (!kind)
                fail(QStringLiteral("Tipo de valor desconhecido"));
            out.kind = *kind;
            haveKind = true;
            return true;
        }
        // The data can be read only once the kind is known, so a "v" that comes before "k" is kept
        // and read after the walk.
        if (key == "v" && v.take(in) && haveKind) {
            readValueData(in, out, ctx);
            v.done = true;
            return true;
        }
        return false;
    });
    if (!haveKind)
        missing("k");
    if (!v.seen)
        missing("v");
    v.readLater(in, [&] { readValueData(in, out, ctx); });
    return out;
}

QList<WireValue> readValues(JsonReader &in, const ReadContext &ctx)
{
    if (in.peek() != Type::Array)
        fail(QStringLiteral("Mensagem malformada: \"values\" deve ser lista"));
    QList<WireValue> out;
    in.beginArray();
    while (in.nextElement()) {
        // Each element is charged before its value is read.
        ctx.charge(qint64(sizeof(WireValue)));
        out.append(readValue(in, ctx));
    }
    return out;
}

qint64 readHandle(JsonReader &in, const char *error)
{
    // Non-numbers and numbers that fail isInt64 both fail with the caller's message.
    if (in.peek() != Type::Number)
        fail(QString::fromUtf8(error));
    const JsonNumber n = in.readNumber();
    if (!n.isInt64())
        fail(QString::fromUtf8(error));
    return n.toInt64();
}

// Reads the whole text with `read`. When something is wrong, what is wrong with the text
// itself is told first, wherever it lies, as a reader that looked at the whole text first
// would tell it.
template <class Read> auto readWhole(QByteArrayView json, Read &&read)
{
    // finish runs after the value has been read, so it applies to what remains of the text once a
    // complete value is done.
    JsonReader in(json);
    try {
        auto result = read(in);
        in.finish();
        return result;
    } catch (const WireError &) {
        // A second reader walks the whole text. If the text itself is faulty, that error is thrown
        // from here instead; only when the text is well formed is the original error rethrown.
        // Exceptions other than WireError pass through untouched.
        JsonReader check(json);
        check.skipValue();
        check.finish();
        throw;
    }
}

} // namespace

Request decodeRequest(QByteArrayView json, MemoryAllowance *allowance)
{
    return readWhole(json, [&](JsonReader &in) {
        const ReadContext ctx{allowance};
        Request r;
        QString op;
        bool haveOp = false;
        Member params, text, handle, values, answer;
        readObject(in, [&](std::string_view key) {
            // The kind of request is decided only after the walk, so "op" may come anywhere; only
            // "values" depends on seeing it first.
            if (key == "op" && !haveOp) {
                op = textMember(in, "op", ctx);
                haveOp = true;
                return true;
            }
            // "values" is read in place only for an "execute" whose "op" came earlier; otherwise
            // its place is kept.
            if (key == "values" && values.take(in) && haveOp && op == u"execute") {
                r.values = readValues(in, ctx);
                values.done = true;
                return true;
            }
            if (key == "params")
                params.take(in);
            else if (key == "text")
                text.take(in);
            else if (key == "handle")
                handle.take(in);
            else if (key == "answer")
                answer.take(in);
            return false;
        });
        if (!haveOp)
            missing("op");
        auto need = [&](const Member &m, const char *name) {
            if (!m.seen)
                missing(name);
        };
        // The op chooses which kept members are read; members that op does not use are never read
        // and so never checked.
        if (op == u"connect") {
            r.op = Request::Op::Connect;
            need(params, "params");
            params.readLater(in, [&] {
                if (in.peek() != Type::Array)
                    fail(QStringLiteral("Mensagem malformada: \"params\" deve ser lista"));
                in.beginArray();
                while (in.nextElement()) {
                    const auto bad = [] {
                        fail(QStringLiteral("Mensagem malformada: parâmetro de conexão"));
                    };
                    // Each parameter must be an array of exactly two strings, which become one
                    // pair.
                    if (in.peek() != Type::Array)
                        bad();
                    in.beginArray();
                    QString pair[2];
                    for (QString &s : pair) {
                        if (!in.nextElement() || in.peek() != Type::String)
                            bad();
                        s = readText(in, ctx);
                    }
                    if (in.nextElement())
                        bad();
                    r.connectParams.append({pair[0], pair[1]});
                }
            });
        } else if (op == u"prepare") {
            r.op = Request::Op::Prepare;
            need(text, "text");
            text.readLater(in, [&] { r.text = textMember(in, "text", ctx); });
        } else if (op == u"execute") {
            r.op = Request::Op::Execute;
            // By handle, or by the method's text when there is no handle: prepared and
            // executed in one exchange.
            if (handle.seen || !text.seen) {
                // A request with neither "handle" nor "text" is reported as missing "handle". When
                // both are present, the handle is used and the text is ignored.
                need(handle, "handle");
                handle.readLater(in, [&] {
                    r.handle = readHandle(in, "Mensagem malformada: \"handle\" deve ser inteiro");
                });
            } else {
                text.readLater(in, [&] { r.text = textMember(in, "text", ctx); });
            }
            need(values, "values");
            values.readLater(in, [&] { r.values = readValues(in, ctx); });
        } else if (op == u"close") {
            r.op = Request::Op::Close;
            need(handle, "handle");
            handle.readLater(in, [&] {
                r.handle = readHandle(in, "Mensagem malformada: \"handle\" deve ser inteiro");
            });
            // "answer" is optional for close; without it, r.answer keeps its default.
            answer.readLater(in, [&] {
                const Type t = in.peek();
                if (t != Type::True && t != Type::False)
                    fail(QStringLiteral("Mensagem malformada: \"answer\" deve ser booleano"));
                r.answer = in.readBool();
            });
        } else {
            // An unknown op fails only after the whole object has been walked.
            fail(QStringLiteral("Operação desconhecida: %1").arg(op));
        }
        return r;
    });
}

Response decodeResponse(QByteArrayView json, MemoryAllowance *allowance)
{
    return readWhole(json, [&](JsonReader &in) {
        const ReadContext ctx{allowance};
        Response r;
        bool haveOk = false;
        Member error, handle, params, values;
        readObject(in, [&](std::string_view key) {
            // "values" is read in place only when "ok" came first and was true.
            if (key == "ok" && !haveOk) {
                const Type t = in.peek();
                if (t != Type::True && t != Type::False)
                    fail(QStringLiteral("Resposta malformada: \"ok\""));
                r.ok = in.readBool();
                haveOk = true;
                return true;
            }
            // The values, the debt list among them, are read in place once the answer is
            // known to be a success.
            if (key == "values" && values.take(in) && haveOk && r.ok) {
                r.values = readValues(in, ctx);
                values.done = true;
                return true;
            }
            if (key == "error")
                error.take(in);
            else if (key == "handle")
                handle.take(in);
            else if (key == "params")
                params.take(in);
            return false;
        });
        if (!haveOk)
            missing("ok");
        // A refusal may carry the handle of a command prepared in the same exchange.
        handle.readLater(in, [&] { r.handle = readHandle(in, "Resposta malformada: \"handle\""); });
        if (!r.ok) {
            if (!error.seen)
                missing("error");
            // A refusal reads only "error"; "params" and "values" are then never read.
            error.readLater(in, [&] { r.error = textMember(in, "error", ctx); });
            return r;
        }
        params.readLater(in, [&] {
            if (in.peek() != Type::Array)
                fail(QStringLiteral("Resposta malformada: \"params\""));
            in.beginArray();
            while (in.nextElement()) {
                ParamInfo info;
                QString kindName, dirName;
                bool haveName = false, haveKind = false, haveDir = false;
                // Each parameter object needs "name", "kind" and "dir", and the first of each
                // counts.
                readObject(in, [&](std::string_view key) {
                    if (key == "name" && !haveName) {
                        info.name = textMember(in, "name", ctx);
                        // The assignment yields true, so this marks the member as present and
                        // tells readObject its value was consumed.
                        return haveName = true;
                    }
                    if (key == "kind" && !haveKind) {
                        kindName = textMember(in, "kind", ctx);
                        return haveKind = true;
                    }
                    if (key == "dir" && !haveDir) {
                        dirName = textMember(in, "dir", ctx);
                        return haveDir = true;
                    }
                    return false;
                });
                if (!haveName)
                    missing("name");
                if (!haveKind)
                    missing("kind");
                if (!haveDir)
                    missing("dir");
                const auto kind = valueKindFromName(kindName);
                const auto dir = paramDirectionFromName(dirName);
                // An unknown kind or direction rejects the response, naming the parameter.
                if (!kind || !dir)
                    fail(QStringLiteral("Resposta malformada: parâmetro %1").arg(info.name));
                info.kind = *kind;
                info.direction = *dir;
                r.params.append(info);
            }
        });
        // Does nothing when the values were already read in place.
        values.readLater(in, [&] { r.values = readValues(in, ctx); });
        return r;
    });
}

QJsonValue decodeJson(QByteArrayView json, MemoryAllowance *allowance)
{
    // Any JSON value is accepted at the top level and converted to Qt's form.
    return readWhole(json, [&](JsonReader &in) { return readJson(in, ReadContext{allowance}); });
}

DataPacket decodePacket(QByteArrayView json, MemoryAllowance *allowance)
{
    // The top level must be a packet object with "fields" and "rows".
    return readWhole(json, [&](JsonReader &in) { return readPacket(in, ReadContext{allowance}); });
}

} // namespace tavo
