/*
 * Handles one connection's decoded requests: each payload is decoded, then dispatched by its
 * operation to connect, prepare, execute or close. Until a connect carries the configured access
 * code, any other operation ends the connection; guards, when present, limit attempts per peer and
 * admit the session. Prepared commands sit in a per-session table from handle to method, with
 * handles counting up from 1. Errors come back as framed responses whose flag tells the caller
 * whether to hang up.
 */
#include "Session.h"

#include "service/ServerGuards.h"
#include "service/ServerLog.h"
#include "shared/common/Exceptions.h"
#include "shared/wire/Messages.h"

#include <QDebug>
#include <QElapsedTimer>
#include <new>

namespace tavo::server {

// An error answer without a handle; `close` tells the connection loop to hang up once it is sent.
SessionReply errorReply(const QString &message, bool close)
{
    Response r;
    r.ok = false;
    r.error = message;
    return SessionReply{encodeResponseFrame(r), close};
}

namespace {

SessionReply okReply(const Response &r)
{
    return SessionReply{encodeResponseFrame(r), false};
}

// A value may be null (never set) or of exactly the declared kind.
QString checkValues(const MethodInfo &method, const QList<WireValue> &values)
{
    // The count includes the Return slots. For example, a method with two inputs and a result
    // expects three values.
    if (values.size() != method.params.size())
        return QStringLiteral("%1 espera %2 valores; recebidos %3")
            .arg(method.commandText)
            .arg(method.params.size())
            .arg(values.size());
    for (int i = 0; i < values.size(); ++i) {
        const ParamInfo &p = method.params[i];
        // Return slots are not checked, because run overwrites them with an empty value of the
        // declared kind.
        if (p.direction == ParamDirection::Return)
            continue;
        if (values[i].kind != p.kind)
            return QStringLiteral("%1: o parâmetro %2 (%3) deve ser do tipo %4, recebido %5")
                .arg(method.commandText)
                .arg(i)
                .arg(p.name, valueKindName(p.kind), valueKindName(values[i].kind));
    }
    return QString();
}

} // namespace

Session::Session(const ServerConfig &config, QString peerAddress, ServerGuards *guards,
                 quint64 ticket)
    : m_config(config), m_guards(guards), m_ticket(ticket),
      m_context(config, std::move(peerAddress))
{
}

SessionReply Session::handleFrame(QByteArrayView payload, MemoryAllowance *allowance)
{
    // Memory running out while serving one request ends that session with an answer, never
    // the process.
    try {
        Request request;
        try {
            request = decodeRequest(payload, allowance);
            // The allowance is attached only once decoding succeeds. It is cleared after dispatch,
            // because the caller frees it after each frame.
            m_context.setAllowance(allowance);
        } catch (const WireError &e) {
            // A frame that cannot be decoded closes the connection.
            return errorReply(QStringLiteral("Requisição inválida: %1").arg(e.message()), true);
        }
        SessionReply reply = dispatch(request);
        m_context.setAllowance(nullptr);
        return reply;
    } catch (const std::bad_alloc &) {
        m_context.setAllowance(nullptr);
        return errorReply(QStringLiteral("Servidor sem memória para esta requisição"), true);
    }
}

SessionReply Session::dispatch(Request &request)
{
    // Before authentication, any operation other than Connect closes the connection.
    if (!m_authenticated && request.op != Request::Op::Connect)
        return errorReply(QStringLiteral("Conexão não autenticada"), true);
    switch (request.op) {
    case Request::Op::Connect:
        return connect(request);
    case Request::Op::Prepare:
        return prepare(request);
    case Request::Op::Execute:
        return execute(request);
    case Request::Op::Close:
        return closeHandle(request);
    }
    // Reached only for an operation value outside the enumeration.
    return errorReply(QStringLiteral("Operação desconhecida"), true);
}

SessionReply Session::connect(const Request &request)
{
    // A repeated connect is refused but keeps the connection open.
    if (m_authenticated)
        return errorReply(QStringLiteral("Conexão já autenticada"), false);
    const QString &peer = m_context.peerAddress();
    qint64 waitMs = 0;
    // The wait is rounded up to whole seconds: 1500 ms gives (1500+999)/1000 = 2 s, and 1 ms gives
    // 1 s.
    if (m_guards && !m_guards->access.mayTry(peer, &waitMs))
        return errorReply(QStringLiteral("Tentativas de acesso demais deste endereço; tente de "
                                         "novo em %1 s")
                              .arg((waitMs + 999) / 1000),
                          true);
    QString code;
    bool found = false;
    // The key name matches in any case. If the key appears more than once, the last value wins.
    for (const auto &p : request.connectParams)
        if (p.first.compare(QLatin1String("DSAutentica"), Qt::CaseInsensitive) == 0) {
            code = p.second;
            found = true;
        }
    // A missing key and a wrong code are treated alike, and both count as a failed try for the
    // peer.
    if (!found || code != m_config.accessCode) {
        if (m_guards)
            m_guards->access.failed(peer);
        else
            qWarning().noquote() << "código de acesso recusado de" << peer;
        return errorReply(QStringLiteral("Código de acesso inválido"), true);
    }
    if (m_guards) {
        m_guards->access.succeeded(peer);
        // Admission is asked only after the code is correct, so a wrong code never takes an
        // admission slot.
        if (!m_guards->admission.authenticate(m_ticket))
            return errorReply(QStringLiteral("Servidor ocupado: conexões demais"), true);
    }
    m_authenticated = true;
    return okReply(Response{});
}

QString Session::newHandle(const QString &text, qint64 *handle, const MethodInfo **method)
{
    *method = findServerMethod(text);
    if (!*method)
        return QStringLiteral("Método desconhecido: %1").arg(text);
    // The limit is checked before insertion, so the table never exceeds maxHandlesPerSession.
    // Handles only increase, so a closed handle is never handed out again.
    if (m_handles.size() >= m_config.maxHandlesPerSession)
        return QStringLiteral("Comandos preparados demais nesta conexão");
    *handle = m_nextHandle++;
    m_handles.insert(*handle, *method);
    return QString();
}

SessionReply Session::prepare(const Request &request)
{
    qint64 handle = 0;
    const MethodInfo *method = nullptr;
    const QString refusal = newHandle(request.text, &handle, &method);
    // A refused prepare leaves the connection open.
    if (!refusal.isEmpty())
        return errorReply(refusal, false);
    Response r;
    r.handle = handle;
    r.params = method->params;
    return okReply(r);
}

namespace {

// An execution's error answer, with the handle of a command prepared in the same exchange.
SessionReply failedReply(const QString &error, qint64 handle)
{
    // Unlike errorReply, it carries the handle and never closes the connection.
    Response r;
    r.ok = false;
    r.error = error;
    r.handle = handle;
    return SessionReply{encodeResponseFrame(r), false};
}

} // namespace

SessionReply Session::callFailed(const MethodInfo &method, const QString &error, qint64 elapsedMs,
                                 qint64 handle)
{
    qCInfo(lcSession).noquote() << QStringLiteral("chamada com erro: %1 de %2, duração %3 ms: %4")
                                       .arg(method.commandText, m_context.peerAddress())
                                       .arg(elapsedMs)
                                       .arg(error);
    return failedReply(error, handle);
}

SessionReply Session::run(const MethodInfo &method, QList<WireValue> &values, qint64 handle)
{
    // The count rises before any check, so refused and failed calls count too.
    ++m_calls;
    QElapsedTimer elapsed;
    elapsed.start();
    const QString problem = checkValues(method, values);
    if (!problem.isEmpty())
        return callFailed(method, problem, elapsed.elapsed(), handle);
    // A refused method is logged at warning level, not through callFailed, and the client gets its
    // own message.
    if (isRefusedMethod(method.methodName)) {
        qWarning().noquote() << QStringLiteral("chamada recusada: %1 de %2")
                                    .arg(method.commandText, m_context.peerAddress());
        return failedReply(
            QStringLiteral("%1 não é permitido neste servidor").arg(method.commandText), handle);
    }
    const MethodHandler *handler = findHandler(method.commandText);
    if (!handler)
        return callFailed(
            method, QStringLiteral("%1 não está disponível neste servidor").arg(method.commandText),
            elapsed.elapsed(), handle);
    // Outputs are the in/out parameters and the result; inputs go back unchanged.
    for (int i = 0; i < values.size(); ++i)
        if (method.params[i].direction == ParamDirection::Return)
            values[i] = WireValue{method.params[i].kind, QVariant()};
    // An Exception's message goes to the client. Any other std::exception is logged as critical,
    // and the client sees only a generic internal error.
    try {
        MethodCall call(method, values, m_context);
        (*handler)(call);
    } catch (const Exception &e) {
        return callFailed(method, e.message(), elapsed.elapsed(), handle);
    } catch (const std::exception &e) {
        qCritical().noquote() << QStringLiteral("erro interno em %1 de %2, duração %3 ms: %4")
                                     .arg(method.commandText, m_context.peerAddress())
                                     .arg(elapsed.elapsed())
                                     .arg(QString::fromLocal8Bit(e.what()));
        return failedReply(QStringLiteral("%1: erro interno do servidor").arg(method.commandText),
                           handle);
    }
    Response r;
    r.handle = handle;
    r.values = std::move(values);
    // Encoding the outputs may throw WireError. That becomes a call error which still carries the
    // handle.
    try {
        SessionReply reply = okReply(r);
        qCDebug(lcSession).noquote() << QStringLiteral("chamada: %1 de %2, duração %3 ms")
                                            .arg(method.commandText, m_context.peerAddress())
                                            .arg(elapsed.elapsed());
        return reply;
    } catch (const WireError &e) {
        return callFailed(method, e.message(), elapsed.elapsed(), handle);
    }
}

SessionReply Session::execute(Request &request)
{
    // Handle 0 with text means prepare and run in one exchange. Handles start at 1, so 0 never
    // names a prepared command.
    if (request.handle == 0 && !request.text.isEmpty())
        return prepareAndExecute(request);
    const MethodInfo *method = m_handles.value(request.handle, nullptr);
    if (!method)
        return errorReply(QStringLiteral("Comando %1 não preparado").arg(request.handle), false);
    // The command was prepared earlier, so no handle goes back with the answer.
    return run(*method, request.values, 0);
}

// A refused prepare answers as a prepare of its own would, and nothing runs; once the
// command is prepared its handle goes with the answer, whatever the execution's outcome.
SessionReply Session::prepareAndExecute(Request &request)
{
    qint64 handle = 0;
    const MethodInfo *method = nullptr;
    const QString refusal = newHandle(request.text, &handle, &method);
    if (!refusal.isEmpty())
        return errorReply(refusal, false);
    return run(*method, request.values, handle);
}

SessionReply Session::closeHandle(const Request &request)
{
    // Removing an unknown handle does nothing and still succeeds.
    m_handles.remove(request.handle);
    // When the client does not wait for an answer, an empty reply with answer false makes the loop
    // send nothing.
    if (!request.answer)
        return SessionReply{QByteArray(), false, false};
    return okReply(Response{});
}

} // namespace tavo::server
