// JSON encoding of messages, tagged values and data packets. RapidJSON on both sides:
// this code runs on every call and carries debt lists of 100,000 rows.
#include "Messages.h"

#include "MemoryBudget.h"
#include "shared/common/FormatSettings.h"
#include "shared/dataset/DataPacket.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <rapidjson/document.h>
#include <rapidjson/encodedstream.h>
#include <rapidjson/error/en.h>
#include <rapidjson/memorystream.h>
#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <new>

namespace tavo {

namespace {

using Writer = rapidjson::Writer<rapidjson::StringBuffer>;

[[noreturn]] void fail(const QString &what);

// Heap for the parsed document, charged to the message's allowance: a message whose
// document would outgrow the server's budget fails as a malformed one does, instead of
// taking the process's memory. Free() is static in RapidJSON, so every block carries its
// size and its allowance in a header.
class CountingAllocator
{
public:
    static const bool kNeedFree = true;

    CountingAllocator() = default;
    explicit CountingAllocator(MemoryAllowance *allowance) : m_allowance(allowance) {}

    void *Malloc(size_t size)
    {
        if (size == 0)
            return nullptr;
        charge(size);
        return place(std::malloc(sizeof(Header) + size), size);
    }

    void *Realloc(void *original, size_t originalSize, size_t newSize)
    {
        (void)originalSize;
        if (!original)
            return Malloc(newSize);
        if (newSize == 0) {
            Free(original);
            return nullptr;
        }
        Header *h = header(original);
        const size_t oldSize = h->size;
        if (newSize > oldSize)
            charge(newSize - oldSize);
        void *moved = std::realloc(h, sizeof(Header) + newSize);
        if (!moved) {
            if (m_allowance && newSize > oldSize)
                m_allowance->credit(qint64(newSize - oldSize));
            throw std::bad_alloc();
        }
        if (m_allowance && newSize < oldSize)
            m_allowance->credit(qint64(oldSize - newSize));
        auto *nh = static_cast<Header *>(moved);
        nh->size = newSize;
        return nh + 1;
    }

    static void Free(void *ptr)
    {
        if (!ptr)
            return;
        Header *h = header(ptr);
        if (h->allowance)
            h->allowance->credit(qint64(h->size));
        std::free(h);
    }

private:
    struct alignas(16) Header
    {
        size_t size;
        MemoryAllowance *allowance;
    };

    static Header *header(void *ptr) { return static_cast<Header *>(ptr) - 1; }

    void charge(size_t size)
    {
        if (m_allowance && !m_allowance->charge(qint64(size)))
            fail(QStringLiteral("Mensagem recusada: o servidor não tem memória livre para "
                                "decodificá-la agora"));
    }

    void *place(void *block, size_t size)
    {
        if (!block) {
            if (m_allowance)
                m_allowance->credit(qint64(size));
            throw std::bad_alloc();
        }
        auto *h = static_cast<Header *>(block);
        h->size = size;
        h->allowance = m_allowance;
        return h + 1;
    }

    MemoryAllowance *m_allowance = nullptr;
};

using Pool = rapidjson::MemoryPoolAllocator<CountingAllocator>;
using Document = rapidjson::GenericDocument<rapidjson::UTF8<>, Pool, CountingAllocator>;
using JValue = rapidjson::GenericValue<rapidjson::UTF8<>, Pool>;

// Chunks of the document's pool: small enough for the smallest message, large enough that
// a large document's chunks go back to the system when it is freed.
constexpr size_t kPoolChunk = 256 * 1024;

// A parsed message and the heap it lives on.
struct ParsedJson
{
    explicit ParsedJson(MemoryAllowance *allowance)
        : allocator(allowance), pool(kPoolChunk, &allocator), doc(&pool, 1024, &allocator)
    {
    }
    CountingAllocator allocator;
    Pool pool;
    Document doc;
};

// What reading a message may spend beyond its document: the columns of its packets and
// the arrays of its JSON values.
struct ReadContext
{
    MemoryAllowance *allowance = nullptr;

    void charge(qint64 bytes) const
    {
        if (allowance && !allowance->charge(bytes))
            fail(QStringLiteral("Mensagem recusada: o servidor não tem memória livre para "
                                "decodificá-la agora"));
    }
};

[[noreturn]] void fail(const QString &what)
{
    throw WireError(what);
}

// ---- writing ----

void writeString(Writer &w, const QString &s)
{
    // Most texts of a packet are short and ASCII: copied on the stack, not converted into
    // a new QByteArray each (a 5,000-row debt list has tens of thousands of them).
    constexpr qsizetype kOnStack = 128;
    if (s.size() <= kOnStack) {
        char buf[kOnStack];
        const QChar *in = s.constData();
        qsizetype n = 0;
        while (n < s.size() && in[n].unicode() < 0x80) {
            buf[n] = char(in[n].unicode());
            ++n;
        }
        if (n == s.size()) {
            w.String(buf, rapidjson::SizeType(n));
            return;
        }
    }
    const QByteArray u = s.toUtf8();
    w.String(u.constData(), rapidjson::SizeType(u.size()));
}

void writeKey(Writer &w, const char *key)
{
    w.Key(key, rapidjson::SizeType(strlen(key)));
}

void writeDouble(Writer &w, double v)
{
    if (!std::isfinite(v))
        fail(QStringLiteral("Valor numérico não finito não pode ser transmitido"));
    w.Double(v);
}

void writeIsoDate(Writer &w, qint64 serialDay)
{
    int y, m, d;
    serialEpoch().addDays(serialDay).getDate(&y, &m, &d);
    char buf[16];
    const int n = snprintf(buf, sizeof buf, "%04d-%02d-%02d", y, m, d);
    w.String(buf, rapidjson::SizeType(n));
}

void writeIsoDateTime(Writer &w, double serial)
{
    const QByteArray iso = fromSerialDateTime(serial).toString(Qt::ISODateWithMs).toLatin1();
    w.String(iso.constData(), rapidjson::SizeType(iso.size()));
}

void writePacket(Writer &w, const DataPacket &p)
{
    w.StartObject();
    writeKey(w, "fields");
    w.StartArray();
    for (const FieldDef &f : p.fields()) {
        w.StartObject();
        writeKey(w, "name");
        writeString(w, f.name);
        writeKey(w, "type");
        writeString(w, fieldTypeName(f.type));
        writeKey(w, "size");
        w.Int(f.size);
        writeKey(w, "required");
        w.Bool(f.required);
        w.EndObject();
    }
    w.EndArray();
    writeKey(w, "rows");
    w.StartArray();
    const int cols = p.fieldCount();
    for (int r = 0; r < p.rowCount(); ++r) {
        w.StartArray();
        for (int c = 0; c < cols; ++c) {
            const Column &col = p.column(c);
            const size_t i = size_t(r);
            if (col.isNull(i)) {
                w.Null();
                continue;
            }
            switch (col.type) {
            case FieldType::String:
            case FieldType::FixedChar:
            case FieldType::Memo:
                writeString(w, col.text[i]);
                break;
            case FieldType::Integer:
            case FieldType::Currency:
                w.Int64(col.ints[i]);
                break;
            case FieldType::Boolean:
                w.Bool(col.ints[i] != 0);
                break;
            case FieldType::Date:
                writeIsoDate(w, col.ints[i]);
                break;
            case FieldType::Float:
                writeDouble(w, col.reals[i]);
                break;
            case FieldType::DateTime:
                writeIsoDateTime(w, col.reals[i]);
                break;
            case FieldType::Blob: {
                const QByteArray b64 = col.blobs[i].toBase64();
                w.String(b64.constData(), rapidjson::SizeType(b64.size()));
                break;
            }
            }
        }
        w.EndArray();
    }
    w.EndArray();
    w.EndObject();
}

void writeVariant(Writer &w, const QVariant &v)
{
    w.StartObject();
    writeKey(w, "t");
    if (!v.isValid() || v.isNull()) {
        w.String("null");
    } else if (v.canConvert<DataPacket>() && v.userType() == qMetaTypeId<DataPacket>()) {
        w.String("packet");
        writeKey(w, "v");
        writePacket(w, v.value<DataPacket>());
    } else {
        switch (v.typeId()) {
        case QMetaType::Bool:
            w.String("bool");
            writeKey(w, "v");
            w.Bool(v.toBool());
            break;
        case QMetaType::Int:
        case QMetaType::LongLong:
        case QMetaType::UInt:
        case QMetaType::Short:
        case QMetaType::Long:
            w.String("int");
            writeKey(w, "v");
            w.Int64(v.toLongLong());
            break;
        case QMetaType::Double:
        case QMetaType::Float:
            w.String("double");
            writeKey(w, "v");
            writeDouble(w, v.toDouble());
            break;
        case QMetaType::QDateTime:
        case QMetaType::QDate:
            w.String("datetime");
            writeKey(w, "v");
            writeDouble(w, toSerialDateTime(v.toDateTime()));
            break;
        case QMetaType::QByteArray: {
            w.String("bytes");
            writeKey(w, "v");
            const QByteArray b64 = v.toByteArray().toBase64();
            w.String(b64.constData(), rapidjson::SizeType(b64.size()));
            break;
        }
        default:
            w.String("text");
            writeKey(w, "v");
            writeString(w, v.toString());
        }
    }
    w.EndObject();
}

void writeValue(Writer &w, const WireValue &value)
{
    w.StartObject();
    writeKey(w, "k");
    writeString(w, valueKindName(value.kind));
    writeKey(w, "v");
    const QVariant &d = value.data;
    if (!d.isValid() && value.kind != ValueKind::Variant) {
        w.Null();
    } else {
        switch (value.kind) {
        case ValueKind::None:
            w.Null();
            break;
        case ValueKind::String:
            writeString(w, d.toString());
            break;
        case ValueKind::Integer:
            w.Int(d.toInt());
            break;
        case ValueKind::Boolean:
            w.Bool(d.toBool());
            break;
        case ValueKind::Double:
        case ValueKind::DateTime:
            writeDouble(w, d.toDouble());
            break;
        case ValueKind::Currency:
            w.Int64(d.value<Currency>().units);
            break;
        case ValueKind::Variant:
            writeVariant(w, d);
            break;
        case ValueKind::DataSet:
            writePacket(w, d.value<DataPacket>());
            break;
        case ValueKind::JSONArray: {
            const QByteArray json = QJsonDocument(d.toJsonArray()).toJson(QJsonDocument::Compact);
            w.RawValue(json.constData(), size_t(json.size()), rapidjson::kArrayType);
            break;
        }
        }
    }
    w.EndObject();
}

QByteArray finish(const rapidjson::StringBuffer &sb)
{
    return QByteArray(sb.GetString(), qsizetype(sb.GetSize()));
}

// ---- reading ----

QString toQString(const JValue &v)
{
    return QString::fromUtf8(v.GetString(), qsizetype(v.GetStringLength()));
}

const JValue &member(const JValue &obj, const char *name)
{
    if (!obj.IsObject())
        fail(QStringLiteral("Mensagem malformada: objeto esperado"));
    const auto it = obj.FindMember(name);
    if (it == obj.MemberEnd())
        fail(QStringLiteral("Mensagem malformada: falta \"%1\"").arg(QLatin1String(name)));
    return it->value;
}

const JValue *optionalMember(const JValue &obj, const char *name)
{
    const auto it = obj.FindMember(name);
    return it == obj.MemberEnd() ? nullptr : &it->value;
}

QString stringMember(const JValue &obj, const char *name)
{
    const JValue &v = member(obj, name);
    if (!v.IsString())
        fail(QStringLiteral("Mensagem malformada: \"%1\" deve ser texto").arg(QLatin1String(name)));
    return toQString(v);
}

// Hands every SAX event on to the document, but reads numbers itself: RapidJSON's own
// full-precision conversion reads out of bounds on some long numbers, and its fast one is
// off by one unit in the last place for others. std::from_chars is exact and safe.
// Containers deeper than kMaxJsonDepth stop the parse: no message of ours nests beyond a
// handful of levels, and everything that walks a value afterwards may then recurse safely.
class ExactNumbers
{
public:
    explicit ExactNumbers(Document &doc) : m_doc(doc) {}
    bool tooDeep() const { return m_tooDeep; }

    bool RawNumber(const char *s, rapidjson::SizeType n, bool)
    {
        const char *end = s + n;
        if (std::find_if(s, end, [](char c) { return c == '.' || c == 'e' || c == 'E'; }) == end) {
            if (*s == '-') {
                int64_t i = 0;
                const auto r = std::from_chars(s, end, i);
                if (r.ec == std::errc() && r.ptr == end)
                    return m_doc.Int64(i);
            } else {
                uint64_t u = 0;
                const auto r = std::from_chars(s, end, u);
                if (r.ec == std::errc() && r.ptr == end)
                    return m_doc.Uint64(u);
            }
        }
        double d = 0.0;
        const auto r = std::from_chars(s, end, d);
        if (r.ec != std::errc() || r.ptr != end || !std::isfinite(d))
            return false; // beyond a double: no value of ours looks like that
        return m_doc.Double(d);
    }

    bool Null() { return m_doc.Null(); }
    bool Bool(bool b) { return m_doc.Bool(b); }
    bool Int(int i) { return m_doc.Int(i); }
    bool Uint(unsigned u) { return m_doc.Uint(u); }
    bool Int64(int64_t i) { return m_doc.Int64(i); }
    bool Uint64(uint64_t u) { return m_doc.Uint64(u); }
    bool Double(double d) { return m_doc.Double(d); }
    bool String(const char *s, rapidjson::SizeType n, bool copy)
    {
        return m_doc.String(s, n, copy);
    }
    bool StartObject() { return enter() && m_doc.StartObject(); }
    bool Key(const char *s, rapidjson::SizeType n, bool copy) { return m_doc.Key(s, n, copy); }
    bool EndObject(rapidjson::SizeType members)
    {
        --m_depth;
        return m_doc.EndObject(members);
    }
    bool StartArray() { return enter() && m_doc.StartArray(); }
    bool EndArray(rapidjson::SizeType elements)
    {
        --m_depth;
        return m_doc.EndArray(elements);
    }

private:
    bool enter()
    {
        if (++m_depth > kMaxJsonDepth)
            m_tooDeep = true;
        return !m_tooDeep;
    }

    Document &m_doc;
    int m_depth = 0;
    bool m_tooDeep = false;
};

void parse(ParsedJson &parsed, QByteArrayView json)
{
    // Iterative parsing: deep nesting from a hostile peer cannot exhaust the stack. Numbers
    // come as text to ExactNumbers, so amounts come back as the very doubles that were sent.
    rapidjson::ParseResult result;
    bool tooDeep = false;
    auto generator = [&](Document &handler) {
        rapidjson::MemoryStream stream(json.data(), size_t(json.size()));
        rapidjson::EncodedInputStream<rapidjson::UTF8<>, rapidjson::MemoryStream> input(stream);
        rapidjson::GenericReader<rapidjson::UTF8<>, rapidjson::UTF8<>, CountingAllocator> reader(
            &parsed.allocator);
        ExactNumbers exact(handler);
        result =
            reader.Parse<rapidjson::kParseIterativeFlag | rapidjson::kParseNumbersAsStringsFlag |
                         rapidjson::kParseValidateEncodingFlag>(input, exact);
        tooDeep = exact.tooDeep();
        return !result.IsError();
    };
    parsed.doc.Populate(generator);
    if (tooDeep)
        fail(QStringLiteral("JSON inválido na posição %1: aninhado além de %2 níveis")
                 .arg(result.Offset())
                 .arg(kMaxJsonDepth));
    if (result.IsError())
        fail(QStringLiteral("JSON inválido na posição %1: %2")
                 .arg(result.Offset())
                 .arg(QString::fromUtf8(rapidjson::GetParseError_En(result.Code()))));
}

bool parseDigits(const char *s, int n, int &out)
{
    int v = 0;
    for (int i = 0; i < n; ++i) {
        if (s[i] < '0' || s[i] > '9')
            return false;
        v = v * 10 + (s[i] - '0');
    }
    out = v;
    return true;
}

qint64 readIsoDate(const JValue &v)
{
    if (!v.IsString())
        fail(QStringLiteral("Data deve ser texto ISO 8601"));
    const char *s = v.GetString();
    int y, m, d;
    if (v.GetStringLength() < 10 || s[4] != '-' || s[7] != '-' || !parseDigits(s, 4, y) ||
        !parseDigits(s + 5, 2, m) || !parseDigits(s + 8, 2, d) || !QDate::isValid(y, m, d))
        fail(QStringLiteral("Data inválida: %1").arg(toQString(v)));
    return serialEpoch().daysTo(QDate(y, m, d));
}

double readIsoDateTime(const JValue &v)
{
    if (!v.IsString())
        fail(QStringLiteral("Data e hora devem ser texto ISO 8601"));
    const QString text = toQString(v);
    QDateTime dt = QDateTime::fromString(text, Qt::ISODateWithMs);
    if (!dt.isValid())
        dt = QDateTime::fromString(text, Qt::ISODate);
    if (!dt.isValid())
        fail(QStringLiteral("Data e hora inválidas: %1").arg(text));
    return toSerialDateTime(dt);
}

QByteArray readBase64(const JValue &v)
{
    if (!v.IsString())
        fail(QStringLiteral("Bytes devem vir em base64"));
    const auto r = QByteArray::fromBase64Encoding(
        QByteArray::fromRawData(v.GetString(), qsizetype(v.GetStringLength())),
        QByteArray::AbortOnBase64DecodingErrors);
    if (!r)
        fail(QStringLiteral("Base64 inválido"));
    QByteArray bytes = *r;
    if (bytes.isNull())
        bytes = QByteArray("");
    return bytes;
}

// Repeated short texts (marks, revenue names, kinds) share one string.
struct TextCache
{
    static constexpr int kSlots = 8;
    QByteArray keys[kSlots];
    QString values[kSlots];
    int next = 0;

    QString get(const char *s, rapidjson::SizeType n)
    {
        if (n > 64)
            return QString::fromUtf8(s, qsizetype(n));
        for (int i = 0; i < kSlots; ++i)
            if (keys[i].size() == qsizetype(n) && !keys[i].isNull() &&
                memcmp(keys[i].constData(), s, n) == 0)
                return values[i];
        const int slot = next;
        next = (next + 1) % kSlots;
        keys[slot] = QByteArray(s, qsizetype(n));
        values[slot] = QString::fromUtf8(s, qsizetype(n));
        if (values[slot].isNull())
            values[slot] = QStringLiteral("");
        return values[slot];
    }
};

// What a cell of each kind costs in the columns, beyond its text or bytes.
constexpr qint64 kCellBytes = qint64(sizeof(QString)) + 1;

DataPacket readPacket(const JValue &obj, const ReadContext &ctx)
{
    const JValue &fieldsJson = member(obj, "fields");
    const JValue &rowsJson = member(obj, "rows");
    if (!fieldsJson.IsArray() || !rowsJson.IsArray())
        fail(QStringLiteral("Pacote malformado: \"fields\" e \"rows\" devem ser listas"));
    FieldDefs defs;
    for (const JValue &f : fieldsJson.GetArray()) {
        FieldDef def;
        def.name = stringMember(f, "name");
        const auto type = fieldTypeFromName(stringMember(f, "type"));
        if (!type)
            fail(QStringLiteral("Pacote malformado: tipo de campo desconhecido em %1")
                     .arg(def.name));
        def.type = *type;
        if (const JValue *size = optionalMember(f, "size")) {
            if (!size->IsInt() || size->GetInt() < 0)
                fail(QStringLiteral("Pacote malformado: tamanho inválido em %1").arg(def.name));
            def.size = size->GetInt();
        }
        if (const JValue *req = optionalMember(f, "required")) {
            if (!req->IsBool())
                fail(
                    QStringLiteral("Pacote malformado: \"required\" inválido em %1").arg(def.name));
            def.required = req->GetBool();
        }
        if (def.name.isEmpty())
            fail(QStringLiteral("Pacote malformado: campo sem nome"));
        defs.append(def);
    }
    // Every row is checked before any column is sized: the cells then number no more than
    // the values that arrived, whatever counts the packet declares.
    const int cols = int(defs.size());
    int r = 0;
    for (const JValue &row : rowsJson.GetArray()) {
        if (!row.IsArray() || int(row.Size()) != cols)
            fail(QStringLiteral("Pacote malformado: a linha %1 não tem %2 valores")
                     .arg(r + 1)
                     .arg(cols));
        ++r;
    }
    const int rows = int(rowsJson.Size());
    ctx.charge(qint64(rows) * qMax(cols, 1) * kCellBytes);
    DataPacket p(defs);
    p.resize(rows);
    std::vector<TextCache> caches{size_t(cols)};
    r = 0;
    for (const JValue &row : rowsJson.GetArray()) {
        for (int c = 0; c < cols; ++c) {
            const JValue &v = row[rapidjson::SizeType(c)];
            Column &col = p.column(c);
            const size_t i = size_t(r);
            if (v.IsNull())
                continue; // rows start null
            const FieldDef &def = defs[c];
            switch (def.type) {
            case FieldType::String:
            case FieldType::FixedChar:
            case FieldType::Memo: {
                if (!v.IsString())
                    fail(QStringLiteral("Pacote malformado: %1 deve ser texto").arg(def.name));
                if (v.GetStringLength() > 64)
                    ctx.charge(2 * qint64(v.GetStringLength()));
                QString s = caches[size_t(c)].get(v.GetString(), v.GetStringLength());
                if (def.size > 0 && def.type != FieldType::Memo && s.size() > def.size)
                    s.truncate(def.size);
                col.text[i] = std::move(s);
                break;
            }
            case FieldType::Integer:
                if (!v.IsInt())
                    fail(QStringLiteral("Pacote malformado: %1 deve ser inteiro de 32 bits")
                             .arg(def.name));
                col.ints[i] = v.GetInt();
                col.nulls[i] = 0;
                break;
            case FieldType::Currency:
                if (!v.IsInt64())
                    fail(QStringLiteral("Pacote malformado: %1 deve ser inteiro").arg(def.name));
                col.ints[i] = v.GetInt64();
                col.nulls[i] = 0;
                break;
            case FieldType::Boolean:
                if (!v.IsBool())
                    fail(QStringLiteral("Pacote malformado: %1 deve ser lógico").arg(def.name));
                col.ints[i] = v.GetBool() ? 1 : 0;
                col.nulls[i] = 0;
                break;
            case FieldType::Float:
                if (!v.IsNumber())
                    fail(QStringLiteral("Pacote malformado: %1 deve ser número").arg(def.name));
                col.reals[i] = v.GetDouble();
                col.nulls[i] = 0;
                break;
            case FieldType::Date:
                col.ints[i] = readIsoDate(v);
                col.nulls[i] = 0;
                break;
            case FieldType::DateTime:
                col.reals[i] = readIsoDateTime(v);
                col.nulls[i] = 0;
                break;
            case FieldType::Blob:
                if (v.IsString())
                    ctx.charge(qint64(v.GetStringLength()));
                col.blobs[i] = readBase64(v);
                break;
            }
        }
        ++r;
    }
    return p;
}

QVariant readVariant(const JValue &obj, const ReadContext &ctx)
{
    const QString t = stringMember(obj, "t");
    if (t == u"null")
        return QVariant();
    const JValue &v = member(obj, "v");
    if (t == u"packet")
        return QVariant::fromValue(readPacket(v, ctx));
    if (t == u"text" && v.IsString()) {
        ctx.charge(2 * qint64(v.GetStringLength()));
        return toQString(v);
    }
    if (t == u"int" && v.IsInt64()) {
        const qint64 n = v.GetInt64();
        if (n >= INT_MIN && n <= INT_MAX)
            return int(n);
        return n;
    }
    if (t == u"double" && v.IsNumber())
        return v.GetDouble();
    if (t == u"bool" && v.IsBool())
        return v.GetBool();
    if (t == u"datetime" && v.IsNumber())
        return fromSerialDateTime(v.GetDouble());
    if (t == u"bytes") {
        if (v.IsString())
            ctx.charge(qint64(v.GetStringLength()));
        return readBase64(v);
    }
    fail(QStringLiteral("Variante malformada (%1)").arg(t));
}

QJsonValue toQJson(const JValue &v, const ReadContext &ctx);

// A JSON value of ours as Qt's. The parse stopped at kMaxJsonDepth, so the recursion is
// bounded.
QJsonArray toQJsonArray(const JValue &v, const ReadContext &ctx)
{
    ctx.charge(qint64(v.Size()) * 16);
    QJsonArray out;
    for (const JValue &e : v.GetArray())
        out.append(toQJson(e, ctx));
    return out;
}

QJsonValue toQJson(const JValue &v, const ReadContext &ctx)
{
    switch (v.GetType()) {
    case rapidjson::kNullType:
        return QJsonValue(QJsonValue::Null);
    case rapidjson::kFalseType:
        return false;
    case rapidjson::kTrueType:
        return true;
    case rapidjson::kStringType:
        ctx.charge(2 * qint64(v.GetStringLength()));
        return toQString(v);
    case rapidjson::kNumberType:
        if (v.IsInt64())
            return qint64(v.GetInt64());
        return v.GetDouble();
    case rapidjson::kArrayType:
        return toQJsonArray(v, ctx);
    case rapidjson::kObjectType: {
        ctx.charge(qint64(v.MemberCount()) * 32);
        QJsonObject o;
        for (auto it = v.MemberBegin(); it != v.MemberEnd(); ++it)
            o.insert(toQString(it->name), toQJson(it->value, ctx));
        return o;
    }
    }
    return QJsonValue();
}

WireValue readValue(const JValue &obj, const ReadContext &ctx)
{
    WireValue out;
    const auto kind = valueKindFromName(stringMember(obj, "k"));
    if (!kind)
        fail(QStringLiteral("Tipo de valor desconhecido"));
    out.kind = *kind;
    const JValue &v = member(obj, "v");
    if (v.IsNull())
        return out;
    auto bad = [&]() {
        fail(QStringLiteral("Valor malformado para o tipo %1").arg(valueKindName(out.kind)));
    };
    switch (out.kind) {
    case ValueKind::None:
        break;
    case ValueKind::String:
        if (!v.IsString())
            bad();
        ctx.charge(2 * qint64(v.GetStringLength()));
        out.data = toQString(v);
        break;
    case ValueKind::Integer:
        if (!v.IsInt())
            bad();
        out.data = v.GetInt();
        break;
    case ValueKind::Boolean:
        if (!v.IsBool())
            bad();
        out.data = v.GetBool();
        break;
    case ValueKind::Double:
    case ValueKind::DateTime:
        if (!v.IsNumber())
            bad();
        out.data = v.GetDouble();
        break;
    case ValueKind::Currency:
        if (!v.IsInt64())
            bad();
        out.data = QVariant::fromValue(Currency{v.GetInt64()});
        break;
    case ValueKind::Variant:
        out.data = readVariant(v, ctx);
        break;
    case ValueKind::DataSet:
        out.data = QVariant::fromValue(readPacket(v, ctx));
        break;
    case ValueKind::JSONArray:
        if (!v.IsArray())
            bad();
        out.data = toQJsonArray(v, ctx);
        break;
    }
    return out;
}

QList<WireValue> readValues(const JValue &arr, const ReadContext &ctx)
{
    if (!arr.IsArray())
        fail(QStringLiteral("Mensagem malformada: \"values\" deve ser lista"));
    QList<WireValue> out;
    out.reserve(arr.Size());
    for (const JValue &v : arr.GetArray())
        out.append(readValue(v, ctx));
    return out;
}

void writeValues(Writer &w, const QList<WireValue> &values)
{
    writeKey(w, "values");
    w.StartArray();
    for (const WireValue &v : values)
        writeValue(w, v);
    w.EndArray();
}

qint64 handleMember(const JValue &obj)
{
    const JValue &h = member(obj, "handle");
    if (!h.IsInt64())
        fail(QStringLiteral("Mensagem malformada: \"handle\" deve ser inteiro"));
    return h.GetInt64();
}

const char *opName(Request::Op op)
{
    switch (op) {
    case Request::Op::Connect:
        return "connect";
    case Request::Op::Prepare:
        return "prepare";
    case Request::Op::Execute:
        return "execute";
    case Request::Op::Close:
        return "close";
    }
    return "";
}

} // namespace

QByteArray encodeRequest(const Request &request)
{
    rapidjson::StringBuffer sb;
    Writer w(sb);
    w.StartObject();
    writeKey(w, "op");
    w.String(opName(request.op));
    switch (request.op) {
    case Request::Op::Connect:
        writeKey(w, "params");
        w.StartArray();
        for (const auto &p : request.connectParams) {
            w.StartArray();
            writeString(w, p.first);
            writeString(w, p.second);
            w.EndArray();
        }
        w.EndArray();
        break;
    case Request::Op::Prepare:
        writeKey(w, "text");
        writeString(w, request.text);
        break;
    case Request::Op::Execute:
        if (request.handle != 0) {
            writeKey(w, "handle");
            w.Int64(request.handle);
        } else {
            writeKey(w, "text");
            writeString(w, request.text);
        }
        writeValues(w, request.values);
        break;
    case Request::Op::Close:
        writeKey(w, "handle");
        w.Int64(request.handle);
        if (!request.answer) {
            writeKey(w, "answer");
            w.Bool(false);
        }
        break;
    }
    w.EndObject();
    return finish(sb);
}

Request decodeRequest(QByteArrayView json, MemoryAllowance *allowance)
{
    ParsedJson parsed(allowance);
    parse(parsed, json);
    const JValue &doc = parsed.doc;
    const ReadContext ctx{allowance};
    Request r;
    const QString op = stringMember(doc, "op");
    if (op == u"connect") {
        r.op = Request::Op::Connect;
        const JValue &params = member(doc, "params");
        if (!params.IsArray())
            fail(QStringLiteral("Mensagem malformada: \"params\" deve ser lista"));
        for (const JValue &p : params.GetArray()) {
            if (!p.IsArray() || p.Size() != 2 || !p[0].IsString() || !p[1].IsString())
                fail(QStringLiteral("Mensagem malformada: parâmetro de conexão"));
            r.connectParams.append({toQString(p[0]), toQString(p[1])});
        }
    } else if (op == u"prepare") {
        r.op = Request::Op::Prepare;
        r.text = stringMember(doc, "text");
    } else if (op == u"execute") {
        r.op = Request::Op::Execute;
        if (optionalMember(doc, "handle") || !optionalMember(doc, "text"))
            r.handle = handleMember(doc);
        else
            r.text = stringMember(doc, "text");
        r.values = readValues(member(doc, "values"), ctx);
    } else if (op == u"close") {
        r.op = Request::Op::Close;
        r.handle = handleMember(doc);
        if (const JValue *answer = optionalMember(doc, "answer")) {
            if (!answer->IsBool())
                fail(QStringLiteral("Mensagem malformada: \"answer\" deve ser booleano"));
            r.answer = answer->GetBool();
        }
    } else {
        fail(QStringLiteral("Operação desconhecida: %1").arg(op));
    }
    return r;
}

QByteArray encodeResponse(const Response &response)
{
    rapidjson::StringBuffer sb;
    Writer w(sb);
    w.StartObject();
    writeKey(w, "ok");
    w.Bool(response.ok);
    if (!response.ok) {
        writeKey(w, "error");
        writeString(w, response.error);
        if (response.handle != 0) {
            writeKey(w, "handle");
            w.Int64(response.handle);
        }
    } else {
        if (response.handle != 0) {
            writeKey(w, "handle");
            w.Int64(response.handle);
        }
        if (!response.params.isEmpty()) {
            writeKey(w, "params");
            w.StartArray();
            for (const ParamInfo &p : response.params) {
                w.StartObject();
                writeKey(w, "name");
                writeString(w, p.name);
                writeKey(w, "kind");
                writeString(w, valueKindName(p.kind));
                writeKey(w, "dir");
                writeString(w, paramDirectionName(p.direction));
                w.EndObject();
            }
            w.EndArray();
        }
        if (!response.values.isEmpty())
            writeValues(w, response.values);
    }
    w.EndObject();
    return finish(sb);
}

Response decodeResponse(QByteArrayView json, MemoryAllowance *allowance)
{
    ParsedJson parsed(allowance);
    parse(parsed, json);
    const JValue &doc = parsed.doc;
    const ReadContext ctx{allowance};
    Response r;
    const JValue &ok = member(doc, "ok");
    if (!ok.IsBool())
        fail(QStringLiteral("Resposta malformada: \"ok\""));
    r.ok = ok.GetBool();
    if (const JValue *h = optionalMember(doc, "handle")) {
        if (!h->IsInt64())
            fail(QStringLiteral("Resposta malformada: \"handle\""));
        r.handle = h->GetInt64();
    }
    if (!r.ok) {
        r.error = stringMember(doc, "error");
        return r;
    }
    if (const JValue *params = optionalMember(doc, "params")) {
        if (!params->IsArray())
            fail(QStringLiteral("Resposta malformada: \"params\""));
        for (const JValue &p : params->GetArray()) {
            ParamInfo info;
            info.name = stringMember(p, "name");
            const auto kind = valueKindFromName(stringMember(p, "kind"));
            const auto dir = paramDirectionFromName(stringMember(p, "dir"));
            if (!kind || !dir)
                fail(QStringLiteral("Resposta malformada: parâmetro %1").arg(info.name));
            info.kind = *kind;
            info.direction = *dir;
            r.params.append(info);
        }
    }
    if (const JValue *values = optionalMember(doc, "values"))
        r.values = readValues(*values, ctx);
    return r;
}

QByteArray encodePacket(const DataPacket &packet)
{
    rapidjson::StringBuffer sb;
    Writer w(sb);
    writePacket(w, packet);
    return finish(sb);
}

QJsonValue decodeJson(QByteArrayView json, MemoryAllowance *allowance)
{
    ParsedJson parsed(allowance);
    parse(parsed, json);
    return toQJson(parsed.doc, ReadContext{allowance});
}

DataPacket decodePacket(QByteArrayView json, MemoryAllowance *allowance)
{
    ParsedJson parsed(allowance);
    parse(parsed, json);
    return readPacket(parsed.doc, ReadContext{allowance});
}

} // namespace tavo
