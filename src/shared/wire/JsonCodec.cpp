// JSON encoding of messages, tagged values and data packets (RapidJSON's writer): this code
// runs on every call and carries debt lists of 100,000 rows. Decoding is in JsonDecode.cpp.
#include "Messages.h"

#include "shared/common/FormatSettings.h"
#include "shared/common/SecondThread.h"
#include "shared/dataset/DataPacket.h"
#include "shared/wire/WireFormat.h"

#include "shared/wire/FrameStream.h"
#include <QJsonDocument>

#include <rapidjson/writer.h>

#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <vector>

namespace tavo {

namespace {

// The writer with its output at hand, so that a packet can size the buffer for its rows.
class Writer : public rapidjson::Writer<FrameStream>
{
public:
    explicit Writer(FrameStream &out) : rapidjson::Writer<FrameStream>(out), out(out) {}
    FrameStream &out;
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
    char cents[kWireFormatBuffer];
    if (const int n = writeCentsText(v, cents)) {
        w.RawValue(cents, size_t(n), rapidjson::kNumberType);
        return;
    }
    if (!std::isfinite(v))
        fail(QStringLiteral("Valor numérico não finito não pode ser transmitido"));
    w.Double(v);
}

// A text as a JSON string, escaped as the writer escapes it.
QByteArray stringJson(const QString &text)
{
    FrameStream out(false);
    Writer alone(out);
    writeString(alone, text);
    return out.take();
}

// A text column's pooled texts, each written out once as its JSON string and copied from
// there on every row that holds it; only where they repeat enough to be worth it.
class PooledTexts
{
public:
    void prepare(const Column &col, size_t rows)
    {
        const bool text = col.type == FieldType::String || col.type == FieldType::FixedChar ||
                          col.type == FieldType::Memo;
        if (text && !col.pool.empty() && col.pool.size() * 4 <= rows)
            m_json.resize(col.pool.size());
    }
    bool used() const { return !m_json.empty(); }
    // The row's text as JSON (written out the first time it is asked for).
    const QByteArray &json(const Column &col, size_t row)
    {
        const quint32 code = col.codes[row];
        QByteArray &json = m_json[code - 1];
        if (json.isEmpty())
            json = stringJson(col.pool[code - 1]);
        return json;
    }

private:
    std::vector<QByteArray> m_json; // by code - 1; empty until first written
};

// Text that needs no escaping (base64, ISO dates) as a JSON string.
void appendQuoted(FrameStream &out, const char *text, size_t size)
{
    out.Put('"');
    out.append(text, size);
    out.Put('"');
}

// One value of a packet's row as JSON text, as the writer would put it.
void writeCell(FrameStream &out, const Column &col, PooledTexts &texts, size_t i)
{
    static constexpr char kNull[] = "null";
    switch (col.type) {
    case FieldType::String:
    case FieldType::FixedChar:
    case FieldType::Memo:
        if (col.isNull(i)) {
            out.append(kNull, 4);
        } else if (texts.used()) {
            const QByteArray &json = texts.json(col, i);
            out.append(json.constData(), size_t(json.size()));
        } else {
            Writer direct(out); // a lone string: escaped straight into the stream
            writeString(direct, col.textAt(i));
        }
        return;
    case FieldType::Blob:
        if (col.isNull(i)) {
            out.append(kNull, 4);
        } else {
            const QByteArray b64 = col.blobs[i].toBase64();
            appendQuoted(out, b64.constData(), size_t(b64.size()));
        }
        return;
    default:
        break;
    }
    // The other kinds keep a null flag per row.
    if (col.nulls[i]) {
        out.append(kNull, 4);
        return;
    }
    char text[kWireFormatBuffer];
    switch (col.type) {
    case FieldType::Integer:
    case FieldType::Currency: {
        const auto end = std::to_chars(text, text + sizeof text, col.ints[i]).ptr;
        out.append(text, size_t(end - text));
        return;
    }
    case FieldType::Boolean:
        if (col.ints[i] != 0)
            out.append("true", 4);
        else
            out.append("false", 5);
        return;
    case FieldType::Float: {
        const double v = col.reals[i];
        int n = writeCentsText(v, text);
        if (n == 0) {
            if (!std::isfinite(v))
                fail(QStringLiteral("Valor numérico não finito não pode ser transmitido"));
            n = int(rapidjson::internal::dtoa(v, text) - text); // as Writer::Double
        }
        out.append(text, size_t(n));
        return;
    }
    case FieldType::Date: {
        const qint64 day = col.ints[i];
        if (const int n = writeIsoDateText(day, text)) {
            appendQuoted(out, text, size_t(n));
            return;
        }
        int y, m, d;
        serialEpoch().addDays(day).getDate(&y, &m, &d);
        const int n = snprintf(text, sizeof text, "\"%04d-%02d-%02d\"", y, m, d);
        out.append(text, size_t(n));
        return;
    }
    case FieldType::DateTime: {
        const QByteArray iso =
            fromSerialDateTime(col.reals[i]).toString(Qt::ISODateWithMs).toLatin1();
        appendQuoted(out, iso.constData(), size_t(iso.size()));
        return;
    }
    default:
        return;
    }
}

// Below this many values a packet is written by one thread: starting a second costs more
// than it saves.
constexpr size_t kCellsForTwoWriters = 40000;

// Rows [begin, end) of a packet of `rows` rows, as the JSON array's elements.
void writeRows(FrameStream &out, const std::vector<const Column *> &columns, size_t rows,
               size_t begin, size_t end)
{
    // Each writer has its own written texts: they are filled in as they are first met.
    std::vector<PooledTexts> texts(columns.size());
    for (size_t c = 0; c < columns.size(); ++c)
        texts[c].prepare(*columns[c], rows);
    for (size_t i = begin; i < end; ++i) {
        out.append(i == 0 ? "[" : ",[", i == 0 ? 1 : 2);
        for (size_t c = 0; c < columns.size(); ++c) {
            if (c > 0)
                out.Put(',');
            writeCell(out, *columns[c], texts[c], i);
        }
        out.Put(']');
    }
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
    const int cols = p.fieldCount();
    // About seven bytes a value in a debt list: room for eight, grown once if short.
    w.out.reserve(size_t(p.rowCount()) * size_t(cols + 1) * 8);
    std::vector<const Column *> columns(size_t(cols), nullptr);
    for (int c = 0; c < cols; ++c)
        columns[size_t(c)] = &p.column(c);
    // The rows go straight into the stream as JSON text: a debt list's hundred thousand
    // values would each pass through the writer's bookkeeping. The writer is told of the
    // array as a raw value of no bytes, so that it knows the member has its value.
    w.RawValue("", 0, rapidjson::kArrayType);
    FrameStream &out = w.out;
    out.Put('[');
    const size_t rows = size_t(p.rowCount());
    // A large packet is written by two threads, the second half into a stream of its own
    // that is then copied in after the first: the caller waits for its answer. Without a
    // thread to spare, one writes it all.
    const size_t half = rows / 2;
    std::future<QByteArray> secondHalf;
    if (rows * columns.size() >= kCellsForTwoWriters)
        secondHalf = onSecondThread([&columns, rows, half] {
            FrameStream tail(false);
            tail.reserve((rows - half) * (columns.size() + 1) * 8);
            writeRows(tail, columns, rows, half, rows);
            return tail.take();
        });
    writeRows(out, columns, rows, 0, secondHalf.valid() ? half : rows);
    if (secondHalf.valid()) {
        const QByteArray tail = secondHalf.get();
        out.append(tail.constData(), size_t(tail.size()));
    }
    out.Put(']');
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

void writeValues(Writer &w, const QList<WireValue> &values)
{
    writeKey(w, "values");
    w.StartArray();
    for (const WireValue &v : values)
        writeValue(w, v);
    w.EndArray();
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
    FrameStream out(false);
    Writer w(out);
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
    return out.take();
}

namespace {

QByteArray writeResponse(const Response &response, bool framed)
{
    FrameStream out(framed);
    Writer w(out);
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
    return out.take();
}

} // namespace

QByteArray encodeResponse(const Response &response)
{
    return writeResponse(response, false);
}

QByteArray encodeResponseFrame(const Response &response)
{
    return writeResponse(response, true);
}

QByteArray encodePacket(const DataPacket &packet)
{
    FrameStream out(false);
    Writer w(out);
    writePacket(w, packet);
    return out.take();
}

} // namespace tavo
