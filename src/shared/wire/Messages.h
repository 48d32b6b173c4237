#pragma once

#include "WireValue.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QList>
#include <QString>
#include <utility>

namespace tavo {

class DataPacket;
class MemoryAllowance;

// How deep JSON from a peer may nest: our deepest message (a packet in a variant in a
// value) uses five levels; a JSON array value may carry its own within the rest.
constexpr int kMaxJsonDepth = 64;

// A malformed message: not JSON, or JSON of the wrong shape.
class WireError : public std::exception
{
public:
    explicit WireError(QString message) : m_message(std::move(message)), m_utf8(m_message.toUtf8())
    {
    }
    const QString &message() const noexcept { return m_message; }
    const char *what() const noexcept override { return m_utf8.constData(); }

private:
    QString m_message;
    QByteArray m_utf8;
};

struct ParamInfo
{
    QString name;
    ValueKind kind = ValueKind::String;
    ParamDirection direction = ParamDirection::In;
    bool operator==(const ParamInfo &) const = default;
};

// An execute names its command by handle, or by text instead: then the server prepares
// the command and executes it in the same exchange (the first call of a command costs one
// round trip). A close may ask for no answer, so that releasing a command costs none.
struct Request
{
    enum class Op { Connect, Prepare, Execute, Close };
    Op op = Op::Connect;
    QList<std::pair<QString, QString>> connectParams; // Connect: name=value, in order
    QString text;            // Prepare, and Execute without a handle: "Class.Method"
    qint64 handle = 0;       // Execute (0: prepare `text` first), Close
    QList<WireValue> values; // Execute: every parameter, by position
    bool answer = true;      // Close: false when the client does not wait for an answer
};

// Whether the server answers `request` (it always answers one it refuses).
inline bool expectsAnswer(const Request &request)
{
    return request.op != Request::Op::Close || request.answer;
}

struct Response
{
    bool ok = true;
    QString error;           // when !ok: the server's message, shown unchanged
    qint64 handle = 0;       // Prepare; Execute by text: the new handle, with an error too
                             // when the prepare succeeded and the execution failed
    QList<ParamInfo> params; // Prepare: parameters, then the return value
    QList<WireValue> values; // Execute: every parameter after the call, then the result
};

// Decoding throws WireError for a malformed message, one nested beyond kMaxJsonDepth, or
// one whose decoding would take more than `allowance` can get from its budget (no
// allowance: no limit but the message's own size).
QByteArray encodeRequest(const Request &request);
Request decodeRequest(QByteArrayView json, MemoryAllowance *allowance = nullptr);
QByteArray encodeResponse(const Response &response);
// The same answer as a whole frame, header first, written in place (no copy of a large one).
QByteArray encodeResponseFrame(const Response &response);
Response decodeResponse(QByteArrayView json, MemoryAllowance *allowance = nullptr);

// Data packets as JSON: {"fields":[{"name","type","size","required"}...],"rows":[[...]...]}.
QByteArray encodePacket(const DataPacket &packet);
DataPacket decodePacket(QByteArrayView json, MemoryAllowance *allowance = nullptr);

// Any JSON document (a text a method receives), with the same limits as messages.
QJsonValue decodeJson(QByteArrayView json, MemoryAllowance *allowance = nullptr);

} // namespace tavo
