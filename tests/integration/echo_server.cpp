// tavo-echo-server: tavo-server with every catalog method answered by one handler that
// records what arrived and answers by kind, so that tests can check over the real wire
// which value reached which position with which kind, and what the proxies read back.
//
// Record: with TAVO_ECHO_LOG set, each execute appends one JSON line to that file:
//   {"method":"Class.Method","values":[{"pos":0,"dir":"in","kind":"string","value":...},...]}
// (parameters only; currency as its ten-thousandths in text, date-time as the serial
// number, a data packet as {"packet":{fields,rows}}, null as null).
//
// Answers:
//   in/out string      "echo:" + what arrived
//   in/out integer     what arrived + 1
//   result of kind K   the last value of kind K this session received (this call's inputs
//                      included), so a value sent in one call comes back in a later one;
//                      none yet: string "result@<pos>", integer 1000 + pos, boolean true,
//                      double pos + 0.5, currency -12345678.9999, date-time
//                      15/06/1850 13:45:30.250, variant a packet (METODO, POSICAO), JSON
//                      array [{"METODO":..., "POSICAO": pos}].
// Methods refused by every server (_ExecDireto, ...) stay refused here.
#include "service/MethodCall.h"
#include "service/ServerMain.h"
#include "shared/common/FormatSettings.h"
#include "shared/wire/Messages.h"

#include <QFile>
#include <QHash>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMutex>

using namespace tavo;
using namespace tavo::server;

namespace {

QJsonValue recordOf(const WireValue &v)
{
    if (!v.data.isValid())
        return QJsonValue(QJsonValue::Null);
    if (v.data.userType() == qMetaTypeId<DataPacket>())
        return QJsonObject{
            {QStringLiteral("packet"),
             QJsonDocument::fromJson(encodePacket(v.data.value<DataPacket>())).object()}};
    switch (v.kind) {
    case ValueKind::Currency:
        return QString::number(v.data.value<Currency>().units);
    case ValueKind::JSONArray:
        return v.data.toJsonArray();
    case ValueKind::Variant:
        if (v.data.typeId() == QMetaType::QDateTime)
            return toSerialDateTime(v.data.toDateTime());
        if (v.data.typeId() == QMetaType::QByteArray)
            return QString::fromLatin1(v.data.toByteArray().toBase64());
        return QJsonValue::fromVariant(v.data);
    default:
        return QJsonValue::fromVariant(v.data);
    }
}

void record(const MethodInfo &method, MethodCall &call)
{
    static const QString path = qEnvironmentVariable("TAVO_ECHO_LOG");
    if (path.isEmpty())
        return;
    QJsonArray values;
    for (int pos = 0; pos < method.paramCount; ++pos) {
        const ParamInfo &p = method.params[pos];
        WireValue v{p.kind, call.variant(pos)};
        values.append(QJsonObject{{QStringLiteral("pos"), pos},
                                  {QStringLiteral("dir"), paramDirectionName(p.direction)},
                                  {QStringLiteral("kind"), valueKindName(p.kind)},
                                  {QStringLiteral("value"), recordOf(v)}});
    }
    const QJsonObject line{{QStringLiteral("method"), method.commandText},
                           {QStringLiteral("values"), values}};
    static QMutex mutex;
    const QMutexLocker lock(&mutex);
    QFile f(path);
    if (f.open(QIODevice::Append))
        f.write(QJsonDocument(line).toJson(QJsonDocument::Compact) + '\n');
}

QVariant defaultResult(const MethodInfo &method, ValueKind kind, int pos)
{
    switch (kind) {
    case ValueKind::String:
        return QStringLiteral("result@%1").arg(pos);
    case ValueKind::Integer:
        return 1000 + pos;
    case ValueKind::Boolean:
        return true;
    case ValueKind::Double:
        return pos + 0.5;
    case ValueKind::Currency:
        return QVariant::fromValue(Currency{-123456789999});
    case ValueKind::DateTime:
        return toSerialDateTime(QDateTime(QDate(1850, 6, 15), QTime(13, 45, 30, 250)));
    case ValueKind::Variant: {
        DataPacket p(FieldDefs{FieldDef{QStringLiteral("METODO"), FieldType::String, 60, false},
                               FieldDef{QStringLiteral("POSICAO"), FieldType::Integer, 0, false}});
        const int row = p.appendRow();
        p.setValue(row, 0, method.commandText);
        p.setValue(row, 1, pos);
        return QVariant::fromValue(p);
    }
    case ValueKind::JSONArray:
        return QJsonArray{QJsonObject{{QStringLiteral("METODO"), method.commandText},
                                      {QStringLiteral("POSICAO"), pos}}};
    default:
        return QVariant();
    }
}

void echo(MethodCall &call)
{
    const MethodInfo &method = call.method();
    record(method, call);
    thread_local QHash<int, QVariant> lastByKind; // one session per thread
    for (int pos = 0; pos < method.paramCount; ++pos)
        if (!call.isNull(pos))
            lastByKind.insert(int(method.params[pos].kind), call.variant(pos));
    for (int pos = 0; pos < method.paramCount; ++pos) {
        if (method.params[pos].direction != ParamDirection::InOut)
            continue;
        if (method.params[pos].kind == ValueKind::String)
            call.setOutput(pos, QStringLiteral("echo:") + call.string(pos));
        else if (method.params[pos].kind == ValueKind::Integer)
            call.setOutput(pos, call.integer(pos) + 1);
    }
    if (method.result != ValueKind::None) {
        const auto it = lastByKind.constFind(int(method.result));
        call.setResult(it != lastByKind.cend()
                           ? *it
                           : defaultResult(method, method.result, method.paramCount));
    }
}

} // namespace

int main(int argc, char **argv)
{
    answerEveryMethodWith(echo);
    return runServer(argc, argv);
}
