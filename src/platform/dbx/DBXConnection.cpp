#include "DBXConnection.h"

#include "shared/common/Exceptions.h"
#include "shared/wire/Frame.h"
#include "shared/wire/MemoryBudget.h"

#include <QDeadlineTimer>
#include <QFile>
#include <QSslCertificate>
#include <QSslConfiguration>
#include <QSslSocket>
#include <QTcpSocket>
#include <new>

namespace tavo {

// ---- TDBXCommand ----

TDBXCommand::TDBXCommand(TDBXConnection *connection) : m_connection(connection) {}

TDBXCommand::~TDBXCommand()
{
    // A handle of an earlier session is not ours to close in this one.
    if (m_handle == 0 || !m_connection || !m_connection->isOpen() ||
        m_connection->session() != m_session)
        return;
    try {
        Request r;
        r.op = Request::Op::Close;
        r.handle = m_handle;
        if (m_connection->callStyle() == CallStyle::Combined) {
            r.answer = false;
            m_connection->post(r);
        } else {
            m_connection->call(r);
        }
    } catch (...) {
        // Releasing a handle is best effort: the server frees it with the session anyway.
    }
}

void TDBXCommand::setParameters(const QList<ParamInfo> &params)
{
    m_params.clear();
    for (const ParamInfo &info : params) {
        auto p = std::make_unique<TDBXParameter>();
        p->Name = info.name;
        p->DataType = info.kind;
        p->ParameterDirection = info.direction;
        p->Value.setKind(info.kind);
        m_params.push_back(std::move(p));
    }
}

void TDBXCommand::Prepare()
{
    Request r;
    r.op = Request::Op::Prepare;
    r.text = Text;
    const Response answer = m_connection->call(r);
    setParameters(answer.params);
    m_handle = answer.handle;
    m_prepareWithExecute = false;
    m_session = m_connection->session();
    if (m_handle == 0)
        throw EDBXError(
            QStringLiteral("O servidor não devolveu o identificador do comando %1").arg(Text));
}

void TDBXCommand::Prepare(const QList<ParamInfo> &declared)
{
    if (m_connection->callStyle() == CallStyle::Stepwise) {
        Prepare();
        return;
    }
    setParameters(declared);
    m_handle = 0;
    m_prepareWithExecute = true;
    m_session = m_connection->session();
}

TDBXParameter &TDBXCommand::Parameter(int position)
{
    if (position < 0 || position >= int(m_params.size()))
        throw EDBXError(QStringLiteral("Parameter index %1 out of range for %2 (%3 parameters)")
                            .arg(position)
                            .arg(Text)
                            .arg(m_params.size()));
    return *m_params[size_t(position)];
}

void TDBXCommand::ExecuteUpdate()
{
    BeginExecute();
    FinishExecute();
}

void TDBXCommand::BeginExecute()
{
    if (m_handle == 0 && !m_prepareWithExecute)
        throw EDBXError(QStringLiteral("Command %1 is not prepared").arg(Text));
    if (m_connection->session() != m_session)
        throw EDBXError(connectionLostText());
    Request r;
    r.op = Request::Op::Execute;
    if (m_handle != 0)
        r.handle = m_handle;
    else
        r.text = Text;
    r.values.reserve(qsizetype(m_params.size()));
    for (const auto &p : m_params)
        r.values.append(p->ParameterDirection == ParamDirection::Return
                            ? WireValue{p->DataType, QVariant()}
                            : p->Value.toWire());
    m_connection->beginExchange(r);
}

void TDBXCommand::FinishExecute()
{
    const Response answer = m_connection->finishExchange();
    if (m_prepareWithExecute) {
        // The answer brings the handle when the prepare went through, even when the method
        // then failed; without one the command is left as a refused Prepare leaves it.
        m_prepareWithExecute = false;
        m_handle = answer.handle;
        if (m_handle == 0 && !answer.ok)
            m_params.clear();
        else if (m_handle == 0)
            throw EDBXError(
                QStringLiteral("O servidor não devolveu o identificador do comando %1").arg(Text));
    }
    if (!answer.ok)
        throw EDBXError(answer.error);
    if (answer.values.size() != qsizetype(m_params.size()))
        throw EDBXError(QStringLiteral("Resposta do servidor para %1 com %2 valores; esperados %3")
                            .arg(Text)
                            .arg(answer.values.size())
                            .arg(m_params.size()));
    for (size_t i = 0; i < m_params.size(); ++i) {
        TDBXParameter &p = *m_params[i];
        if (p.ParameterDirection != ParamDirection::In)
            p.Value.setFromWire(answer.values[qsizetype(i)]);
    }
}

// ---- TDBXConnection ----

QString connectionLostText()
{
    return QStringLiteral("A conexão com o servidor foi perdida.\r"
                          "Verifique se o servidor está ativo e tente novamente.");
}

TDBXConnection::TDBXConnection() = default;
TDBXConnection::~TDBXConnection()
{
    close();
}

bool TDBXConnection::isOpen() const
{
    return m_socket && m_socket->state() == QAbstractSocket::ConnectedState;
}

bool TDBXConnection::peerHasClosed()
{
    if (!isOpen())
        return true;
    if (m_owed)
        return false;
    // Takes in what the socket has pending without waiting: an end of stream closes it.
    if (m_buffer.isEmpty() && m_socket->bytesAvailable() == 0)
        m_socket->waitForReadyRead(0);
    if (m_socket->state() == QAbstractSocket::ConnectedState && m_buffer.isEmpty() &&
        m_socket->bytesAvailable() == 0)
        return false;
    close();
    return true;
}

void TDBXConnection::close()
{
    if (m_socket) {
        m_socket->abort();
        m_socket.reset();
    }
    m_buffer.clear();
    m_posted.clear();
    m_owed = false;
}

void TDBXConnection::fail(const QString &message)
{
    close();
    throw EDBXError(message);
}

void TDBXConnection::connectSocket(const QString &host, quint16 port, const TlsSettings &tls)
{
    const QString where = QStringLiteral("%1:%2").arg(host).arg(port);
    if (!tls.enabled) {
        m_socket = std::make_unique<QTcpSocket>();
        m_socket->connectToHost(host, port);
        if (!m_socket->waitForConnected(m_timeouts.connectMs))
            fail(QStringLiteral("Não foi possível conectar a %1: %2")
                     .arg(where, m_socket->errorString()));
        return;
    }
    if (!QSslSocket::supportsSsl())
        fail(QStringLiteral("Não foi possível conectar a %1: TLS indisponível nesta máquina")
                 .arg(where));
    QSslConfiguration config = QSslConfiguration::defaultConfiguration();
    config.setProtocol(QSsl::TlsV1_2OrLater);
    config.setPeerVerifyMode(QSslSocket::VerifyPeer);
    if (!tls.caFile.isEmpty()) {
        // A named file is the only trust: never the system's store behind the operator's back.
        QFile f(tls.caFile);
        const QList<QSslCertificate> cas = f.open(QIODevice::ReadOnly)
                                               ? QSslCertificate::fromData(f.readAll(), QSsl::Pem)
                                               : QList<QSslCertificate>();
        if (cas.isEmpty())
            fail(QStringLiteral("Não foi possível conectar a %1: sem certificados em %2")
                     .arg(where, tls.caFile));
        config.setCaCertificates(cas);
    }
    auto socket = std::make_unique<QSslSocket>();
    socket->setSslConfiguration(config);
    // The certificate must name `host`, as the desk was told to reach it.
    socket->connectToHostEncrypted(host, port);
    QSslSocket *s = socket.get();
    m_socket = std::move(socket);
    QDeadlineTimer deadline(m_timeouts.connectMs);
    if (!s->waitForConnected(m_timeouts.connectMs))
        fail(QStringLiteral("Não foi possível conectar a %1: %2").arg(where, s->errorString()));
    if (!s->waitForEncrypted(int(qMax<qint64>(1, deadline.remainingTime())))) {
        QString why = s->errorString();
        if (const QList<QSslError> errors = s->sslHandshakeErrors(); !errors.isEmpty())
            why = errors.first().errorString();
        fail(QStringLiteral("Não foi possível estabelecer a conexão segura com %1: %2")
                 .arg(where, why));
    }
}

void TDBXConnection::open(const QString &host, quint16 port,
                          const QList<std::pair<QString, QString>> &params,
                          const ConnectTimeouts &timeouts, const TlsSettings &tls)
{
    close();
    m_timeouts = timeouts;
    connectSocket(host, port, tls);
    m_socket->setSocketOption(QAbstractSocket::LowDelayOption, 1);
    Request r;
    r.op = Request::Op::Connect;
    r.connectParams = params;
    const int saved = m_timeouts.readMs;
    m_timeouts.readMs = timeouts.connectMs;
    try {
        call(r);
    } catch (...) {
        m_timeouts.readMs = saved;
        close();
        throw;
    }
    m_timeouts.readMs = saved;
    ++m_session;
}

TDBXCommand *TDBXConnection::CreateCommand()
{
    return new TDBXCommand(this);
}

QByteArray TDBXConnection::readFrame(int timeoutMs)
{
    QDeadlineTimer deadline(timeoutMs);
    while (m_buffer.size() < kFrameHeaderSize)
        readInto(m_buffer, kFrameHeaderSize, deadline, timeoutMs);
    // A length over the limit, or none, is refused before anything of it is read.
    const FrameParse header = parseFrame(m_buffer);
    if (header.status == FrameParse::BadRequest)
        fail(QStringLiteral("Resposta inválida do servidor: %1").arg(header.error));
    const qsizetype length = header.payloadLength;
    m_buffer.clear();
    // The payload is read straight into the array it is returned in, not gathered in a
    // buffer and copied out; room for a large one is taken as its bytes come.
    constexpr qsizetype kRoomUpFront = 16 * 1024 * 1024;
    QByteArray payload;
    payload.reserve(qMin(length, kRoomUpFront));
    while (payload.size() < length)
        readInto(payload, length, deadline, timeoutMs);
    return payload;
}

void TDBXConnection::readInto(QByteArray &into, qsizetype size, const QDeadlineTimer &deadline,
                              int timeoutMs)
{
    if (m_socket->bytesAvailable() == 0) {
        if (deadline.hasExpired())
            fail(QStringLiteral("O servidor não respondeu em %1 ms").arg(timeoutMs));
        if (!m_socket->waitForReadyRead(int(qMax<qint64>(1, deadline.remainingTime())))) {
            if (m_socket->state() != QAbstractSocket::ConnectedState &&
                m_socket->bytesAvailable() == 0)
                fail(QStringLiteral("A conexão com o servidor foi perdida: %1")
                         .arg(m_socket->errorString()));
            if (deadline.hasExpired())
                fail(QStringLiteral("O servidor não respondeu em %1 ms").arg(timeoutMs));
            return;
        }
    }
    // Never beyond this frame: what follows it stays in the socket for the next read.
    const qsizetype at = into.size();
    const qsizetype wanted = qsizetype(qMin<qint64>(size - at, m_socket->bytesAvailable()));
    into.resize(at + wanted);
    const qint64 got = m_socket->read(into.data() + at, wanted);
    into.resize(at + qsizetype(qMax<qint64>(0, got)));
}

void TDBXConnection::send(const Request &request)
{
    if (!isOpen())
        throw EDBXError(QStringLiteral("A conexão com o servidor não está aberta"));
    ++m_messages;
    QByteArray frame = encodeFrame(encodeRequest(request));
    if (!m_posted.isEmpty()) {
        frame.prepend(m_posted);
        m_posted.clear();
    }
    qint64 written = 0;
    QDeadlineTimer deadline(m_timeouts.readMs);
    while (written < frame.size()) {
        const qint64 n = m_socket->write(frame.constData() + written, frame.size() - written);
        if (n < 0)
            fail(QStringLiteral("A conexão com o servidor foi perdida: %1")
                     .arg(m_socket->errorString()));
        written += n;
    }
    while (m_socket->bytesToWrite() > 0) {
        if (deadline.hasExpired() ||
            !m_socket->waitForBytesWritten(int(qMax<qint64>(1, deadline.remainingTime()))))
            fail(QStringLiteral("Não foi possível enviar ao servidor: %1")
                     .arg(m_socket->errorString()));
    }
}

void TDBXConnection::post(const Request &request)
{
    Q_ASSERT(!expectsAnswer(request));
    if (!isOpen())
        throw EDBXError(QStringLiteral("A conexão com o servidor não está aberta"));
    ++m_messages;
    m_posted += encodeFrame(encodeRequest(request));
}

Response TDBXConnection::exchange(const Request &request)
{
    beginExchange(request);
    return finishExchange();
}

void TDBXConnection::beginExchange(const Request &request)
{
    if (m_owed)
        throw EDBXError(QStringLiteral("Uma resposta do servidor ainda não foi lida"));
    send(request);
    ++m_roundTrips;
    m_owed = true;
}

bool TDBXConnection::answerArrived(const QDeadlineTimer &deadline)
{
    while (m_owed && isOpen()) {
        const qint64 have = m_buffer.size() + m_socket->bytesAvailable();
        if (have >= kFrameHeaderSize) {
            const QByteArray head = m_buffer + m_socket->peek(kFrameHeaderSize - m_buffer.size());
            const FrameParse header = parseFrame(head);
            if (header.status == FrameParse::BadRequest ||
                have >= kFrameHeaderSize + header.payloadLength)
                return true;
        }
        if (deadline.hasExpired())
            return false;
        m_socket->waitForReadyRead(int(qMax<qint64>(1, deadline.remainingTime())));
    }
    // Taken at once, or gone with the connection: either way, nothing more to wait for.
    return true;
}

Response TDBXConnection::finishExchange()
{
    if (!m_owed)
        throw EDBXError(QStringLiteral("Nenhuma resposta do servidor é esperada"));
    m_owed = false;
    const QByteArray payload = readFrame(m_timeouts.readMs);
    Response answer;
    try {
        // What decoding an answer may take beyond its text: a debt list of 100,000 rows
        // needs a fraction of it; a hostile answer fails here instead of taking the
        // workstation's memory.
        static MemoryBudget answerMemory(512LL * 1024 * 1024);
        MemoryAllowance allowance(&answerMemory, 0);
        answer = decodeResponse(payload, &allowance);
    } catch (const WireError &e) {
        fail(QStringLiteral("Resposta inválida do servidor: %1").arg(e.message()));
    } catch (const std::bad_alloc &) {
        fail(QStringLiteral("Resposta do servidor grande demais para a memória livre"));
    }
    return answer;
}

Response TDBXConnection::call(const Request &request)
{
    Response answer = exchange(request);
    if (!answer.ok)
        throw EDBXError(answer.error);
    return answer;
}

} // namespace tavo
