/*
 * Maps a method's command text to its handler and gives that handler position-checked, typed
 * access to the call's values. The handler table is built once, on first lookup, from the
 * registration functions. Every handler except those ending in ._Consultas is wrapped so that it
 * first takes a turn from a process-wide semaphore. A handler set by answerEveryMethodWith takes
 * precedence over the table for every lookup. Outputs and the result are written back into the
 * same value list the call was built on.
 */
#include "MethodCall.h"

#include "shared/common/Exceptions.h"
#include "shared/common/FormatSettings.h"
#include "store/Store.h"

#include <QHash>
#include <QThread>
#include <semaphore>

namespace tavo::server {

SessionContext::SessionContext(const ServerConfig &config, QString peerAddress)
    : m_config(config), m_peer(std::move(peerAddress)), m_clock(config.today)
{
}

SessionContext::~SessionContext() = default;

Store &SessionContext::store()
{
    // The store is opened lazily, so a session that calls no store method never opens the
    // database; once opened, it lives as long as the session context.
    if (!m_store)
        m_store = std::make_unique<Store>(m_config.dbFile);
    return *m_store;
}

MethodCall::MethodCall(const MethodInfo &method, QList<WireValue> &values, SessionContext &session)
    : m_method(method), m_values(values), m_session(session)
{
}

const WireValue &MethodCall::at(int pos) const
{
    if (pos < 0 || pos >= m_values.size())
        throw Exception(
            QStringLiteral("%1: posição %2 inexistente").arg(m_method.commandText).arg(pos));
    return m_values[pos];
}

bool MethodCall::isNull(int pos) const
{
    return !at(pos).data.isValid();
}
QString MethodCall::string(int pos) const
{
    return at(pos).data.toString();
}
int MethodCall::integer(int pos) const
{
    return at(pos).data.toInt();
}
double MethodCall::real(int pos) const
{
    return at(pos).data.toDouble();
}
Currency MethodCall::currency(int pos) const
{
    return at(pos).data.value<Currency>();
}
QDateTime MethodCall::dateTime(int pos) const
{
    // Date-times travel as a serial number held in a double and are converted by
    // fromSerialDateTime.
    return fromSerialDateTime(at(pos).data.toDouble());
}
QVariant MethodCall::variant(int pos) const
{
    return at(pos).data;
}
QJsonArray MethodCall::jsonArray(int pos) const
{
    return at(pos).data.toJsonArray();
}

DataPacket MethodCall::packet(int pos) const
{
    const QVariant &v = at(pos).data;
    // Only a value whose type is exactly DataPacket passes; any other variant is refused rather
    // than converted.
    if (v.userType() != qMetaTypeId<DataPacket>())
        throw Exception(QStringLiteral("%1: o parâmetro %2 (%3) deve ser um pacote de dados")
                            .arg(m_method.commandText)
                            .arg(pos)
                            .arg(m_method.params.value(pos).name));
    return v.value<DataPacket>();
}

void MethodCall::setOutput(int pos, const QVariant &data)
{
    // Out-of-range positions are ignored silently here, whereas reads through at() throw.
    if (pos < 0 || pos >= m_values.size())
        return;
    m_values[pos].data = data;
}

void MethodCall::setResult(const QVariant &data)
{
    // The result sits right after the parameters: with three parameters it goes to position 3.
    // Methods with no result write nothing.
    if (m_method.result != ValueKind::None)
        setOutput(m_method.paramCount, data);
}

namespace {

// The calls that run at once: a few per processor, the rest wait their turn. Fifty desks'
// calls all running together share the processors evenly, so the longest call (the largest
// debt list, a boleto) took fifty times its own work; in turn each runs at full speed after
// a short wait. Free queries keep out of it: one may run for seconds.
class Turn
{
public:
    Turn() { turns().acquire(); }
    ~Turn() { turns().release(); }
    Turn(const Turn &) = delete;
    Turn &operator=(const Turn &) = delete;

private:
    static std::counting_semaphore<256> &turns()
    {
        // Twice the processor count, kept between 2 and 256: 8 processors give 16 turns and one
        // processor gives 2. The upper bound matches the semaphore's maximum.
        static std::counting_semaphore<256> s(qBound(2, 2 * QThread::idealThreadCount(), 256));
        return s;
    }
};

struct HandlerTable
{
    QHash<QString, MethodHandler> handlers;
    HandlerTable()
    {
        auto add = [this](const QString &text, MethodHandler h) {
            if (text.endsWith(QLatin1String("._Consultas"))) { // bounded by its own time-out
                handlers.insert(text, std::move(h));
                return;
            }
            handlers.insert(text, [h = std::move(h)](MethodCall &call) {
                // The turn is held for the whole handler and released by its destructor, whether
                // the handler returns or throws.
                const Turn turn;
                h(call);
            });
        };
        registerTaxpayerMethods(add);
        registerFinanceMethods(add);
        registerBoletoMethods(add);
        registerCalendarMethods(add);
        registerCatalogMethods(add);
        registerBarcodeMethods(add);
    }
};

const HandlerTable &table()
{
    static const HandlerTable t;
    return t;
}

MethodHandler &everyMethodHandler()
{
    static MethodHandler h;
    return h;
}

} // namespace

void answerEveryMethodWith(MethodHandler handler)
{
    everyMethodHandler() = std::move(handler);
}

const MethodHandler *findHandler(const QString &commandText)
{
    // An installed catch-all handler wins over the table, and in that case the table is never
    // built.
    if (everyMethodHandler())
        return &everyMethodHandler();
    const auto &h = table().handlers;
    const auto it = h.constFind(commandText);
    return it == h.cend() ? nullptr : &it.value();
}

bool isRefusedMethod(const QString &methodName)
{
    static const QStringList refused{QStringLiteral("_ExecDireto"),
                                     QStringLiteral("_ExecDiretoLOG"), QStringLiteral("_Salvar")};
    return refused.contains(methodName);
}

} // namespace tavo::server
