// Desks reaching two tavo-server nodes on one store through HAProxy, which tells each node
// the desk's own address with the PROXY protocol (send-proxy and send-proxy-v2). The desks
// are told apart by their loopback source addresses (127.0.0.2, 127.0.0.3); the balancer
// connects to the nodes from 127.0.0.9, the one address the nodes trust.
#include "TavoServerProcess.h"
#include "TestCertificate.h"
#include "connection/AccessCode.h"
#include "shared/wire/Frame.h"
#include "shared/wire/Messages.h"

#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QSslSocket>
#include <QStandardPaths>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTest>
#include <optional>

using namespace tavo;

namespace {

const QString kBalancer = QStringLiteral("127.0.0.9");
const QString kDeskA = QStringLiteral("127.0.0.2");
const QString kDeskB = QStringLiteral("127.0.0.3");

quint16 freePort()
{
    QTcpServer s;
    s.listen(QHostAddress::LocalHost, 0);
    return s.serverPort();
}

// One connection from `source`, speaking frames.
class Desk
{
public:
    Desk(const QString &source, quint16 port)
    {
        m_socket.bind(QHostAddress(source), 0);
        m_socket.connectToHost(QStringLiteral("127.0.0.1"), port);
        m_socket.waitForConnected(3000);
    }
    void sendRaw(const QByteArray &bytes) { m_socket.write(bytes); }
    // TLS from here on, trusting the certificate in `caFile`.
    bool startTls(const QString &caFile)
    {
        QSslConfiguration tls = m_socket.sslConfiguration();
        tls.setCaCertificates(QSslCertificate::fromPath(caFile));
        m_socket.setSslConfiguration(tls);
        m_socket.startClientEncryption();
        return m_socket.waitForEncrypted(5000);
    }
    bool closed() const { return m_socket.state() != QAbstractSocket::ConnectedState; }
    // The answer to `request`; nothing when the connection closed without one.
    std::optional<Response> call(const Request &request)
    {
        m_socket.write(encodeFrame(encodeRequest(request)));
        return answer();
    }
    std::optional<Response> answer()
    {
        QElapsedTimer t;
        t.start();
        while (t.elapsed() < 5000) {
            const FrameParse f = parseFrame(m_buffer);
            if (f.status == FrameParse::Ok) {
                const Response r = decodeResponse(f.payload);
                m_buffer.remove(0, f.frameSize);
                return r;
            }
            if (m_socket.bytesAvailable() == 0 && !m_socket.waitForReadyRead(100) &&
                m_socket.state() != QAbstractSocket::ConnectedState)
                return std::nullopt;
            m_buffer += m_socket.readAll();
        }
        return std::nullopt;
    }
    // Connects with `code`; the server's error text, empty when accepted.
    QString connect(const char *code = kAccessCode)
    {
        Request r;
        r.connectParams = {{QStringLiteral("DSAutentica"), QString::fromLatin1(code)}};
        const std::optional<Response> a = call(r);
        return !a ? QStringLiteral("closed") : a->ok ? QString() : a->error;
    }
    // The address the server serves this connection for (_Get_IPCliente).
    QString addressSeen()
    {
        Request prepare;
        prepare.op = Request::Op::Prepare;
        prepare.text = QStringLiteral("TdtmFinanceiro._Get_IPCliente");
        const std::optional<Response> p = call(prepare);
        if (!p || !p->ok)
            return QStringLiteral("prepare failed");
        Request execute;
        execute.op = Request::Op::Execute;
        execute.handle = p->handle;
        execute.values = {WireValue{ValueKind::String, QVariant()}};
        const std::optional<Response> e = call(execute);
        if (!e || !e->ok || e->values.isEmpty())
            return QStringLiteral("execute failed");
        return e->values.last().data.toString();
    }

private:
    QSslSocket m_socket; // in clear unless startTls()
    QByteArray m_buffer;
};

} // namespace

class TestBehindBalancer : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir m_dir;
    test::TavoServerProcess m_nodes[2];
    test::TavoServerProcess m_tlsNode; // a third node, on the same store, TLS only
    test::TestCertificate m_certificate;
    quint16 m_frontTls = 0; // send-proxy-v2 to the TLS node
    QProcess m_haproxy;
    quint16 m_front = 0;   // send-proxy (v1)
    quint16 m_frontV2 = 0; // send-proxy-v2

    QString m_log[2]; // what each node wrote so far (output() hands each line out once)

    QString nodeLog(int node)
    {
        m_log[node] += m_nodes[node].output();
        return m_log[node];
    }
    QString nodeLogs() { return nodeLog(0) + nodeLog(1); }

private slots:
    void initTestCase()
    {
        const QString haproxy = QStandardPaths::findExecutable(
            QStringLiteral("haproxy"), {QStringLiteral("/usr/sbin"), QStringLiteral("/usr/bin")});
        QVERIFY2(!haproxy.isEmpty(), "haproxy is not installed (scripts/install-deps)");
        const QStringList trust{QStringLiteral("--trusted-proxy"), kBalancer,
                                QStringLiteral("--auth-timeout"), QStringLiteral("2")};
        QVERIFY(m_nodes[0].start(QString(), trust));
        QVERIFY(m_nodes[1].start(m_nodes[0].dbFile(), trust)); // the same store

        m_certificate = test::makeTestCertificate(m_dir.path(), QStringLiteral("node"),
                                                  QStringLiteral("IP:127.0.0.1"));
        QVERIFY(!m_certificate.certFile.isEmpty());
        QVERIFY(m_tlsNode.start(
            m_nodes[0].dbFile(),
            trust + QStringList{QStringLiteral("--tls-cert"), m_certificate.certFile,
                                QStringLiteral("--tls-key"), m_certificate.keyFile}));

        m_front = freePort();
        m_frontV2 = freePort();
        m_frontTls = freePort();
        QString config = QStringLiteral("global\n  maxconn 200\n"
                                        "defaults\n  mode tcp\n  timeout connect 5s\n"
                                        "  timeout client 60s\n  timeout server 60s\n");
        for (const auto &[port, option] :
             {std::pair{m_front, "send-proxy"}, std::pair{m_frontV2, "send-proxy-v2"}}) {
            config += QStringLiteral("frontend f%1\n  bind 127.0.0.1:%1\n  default_backend b%1\n"
                                     "backend b%1\n  balance roundrobin\n  source %2\n")
                          .arg(port)
                          .arg(kBalancer);
            for (int i = 0; i < 2; ++i)
                config += QStringLiteral("  server n%1 127.0.0.1:%2 %3 check inter 500ms\n")
                              .arg(i)
                              .arg(m_nodes[i].port())
                              .arg(QLatin1String(option));
        }
        config += QStringLiteral("frontend tls\n  bind 127.0.0.1:%1\n  default_backend tls\n"
                                 "backend tls\n  source %2\n"
                                 "  server t 127.0.0.1:%3 send-proxy-v2 check inter 500ms\n")
                      .arg(m_frontTls)
                      .arg(kBalancer)
                      .arg(m_tlsNode.port());
        QFile file(m_dir.filePath(QStringLiteral("haproxy.cfg")));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(config.toUtf8());
        file.close();
        m_haproxy.setProcessChannelMode(QProcess::MergedChannels);
        m_haproxy.start(haproxy, {QStringLiteral("-f"), file.fileName(), QStringLiteral("-db")});
        QVERIFY2(m_haproxy.waitForStarted(5000), qPrintable(m_haproxy.errorString()));
        QTRY_VERIFY_WITH_TIMEOUT(Desk(kDeskA, m_frontV2).connect().isEmpty() &&
                                     Desk(kDeskA, m_front).connect().isEmpty(),
                                 10000);
    }

    void cleanupTestCase()
    {
        m_haproxy.kill();
        m_haproxy.waitForFinished(3000);
        const QByteArray out = m_haproxy.readAll();
        if (!out.isEmpty())
            qInfo("haproxy: %s", out.constData());
    }

    void eachNodeSeesTheDesksOwnAddress_data()
    {
        QTest::addColumn<bool>("v2");
        QTest::newRow("send-proxy") << false;
        QTest::newRow("send-proxy-v2") << true;
    }

    void eachNodeSeesTheDesksOwnAddress()
    {
        QFETCH(bool, v2);
        // Round robin: four desks' connections go to both nodes.
        for (int i = 0; i < 4; ++i) {
            const QString source = i % 2 ? kDeskB : kDeskA;
            Desk desk(source, v2 ? m_frontV2 : m_front);
            QCOMPARE(desk.connect(), QString());
            QCOMPARE(desk.addressSeen(), source);
        }
    }

    void theHeaderComesBeforeTls()
    {
        // The balancer passes the desk's TLS through: the node reads the header in clear,
        // then the handshake.
        Desk desk(kDeskB, m_frontTls);
        QVERIFY(desk.startTls(m_certificate.certFile));
        QCOMPARE(desk.connect(), QString());
        QCOMPARE(desk.addressSeen(), kDeskB);
    }

    void wrongCodesFromOneDeskDoNotLockOutAnother()
    {
        // Desk A guesses through the balancer until the nodes make it wait; desk B, behind
        // the same balancer, is let in on either node meanwhile.
        for (int round = 0; round < 4; ++round) {
            QTRY_VERIFY_WITH_TIMEOUT(Desk(kDeskA, m_front)
                                         .connect("WRONG-CODE")
                                         .contains(QStringLiteral("Tentativas de acesso demais")),
                                     10000);
            QCOMPARE(Desk(kDeskB, round % 2 ? m_frontV2 : m_front).connect(), QString());
        }
        // Both nodes had A's tries, and their logs name the desk, never the balancer.
        for (int node = 0; node < 2; ++node)
            QTRY_VERIFY_WITH_TIMEOUT(
                nodeLog(node).contains(QStringLiteral("recusado de ") + kDeskA), 3000);
        QVERIFY2(!nodeLogs().contains(kBalancer), qPrintable(nodeLogs()));
    }

    void theBalancerMustSendAHeader()
    {
        // Straight from the trusted address, without a header: closed, unanswered, logged.
        Desk noHeader(kBalancer, m_nodes[0].port());
        QCOMPARE(noHeader.connect(), QStringLiteral("closed"));
        QTRY_VERIFY_WITH_TIMEOUT(
            nodeLogs().contains(QStringLiteral("conexão de 127.0.0.9 fechada")), 3000);
        // A broken header is not believed either.
        Desk badHeader(kBalancer, m_nodes[0].port());
        badHeader.sendRaw("PROXY TCP4 10.1.1.1 127.0.0.1 99999 3063\r\n");
        QCOMPARE(badHeader.connect(), QStringLiteral("closed"));
        // Half a header, then silence: closed, unanswered, when the time to authenticate
        // (2 s here) is over. (Its log line is held back: one a minute per address.)
        Desk silent(kBalancer, m_nodes[0].port());
        silent.sendRaw("PROXY TCP4 10.1.1.1 ");
        QVERIFY(!silent.answer());
        QVERIFY(silent.closed());
        // A right header from it, then the session: served for the header's address.
        Desk header(kBalancer, m_nodes[0].port());
        header.sendRaw("PROXY TCP4 198.51.100.4 127.0.0.1 40000 3063\r\n");
        QCOMPARE(header.connect(), QString());
        QCOMPARE(header.addressSeen(), QStringLiteral("198.51.100.4"));
    }

    void aHeaderFromAnyoneElseIsJustBytes()
    {
        // A desk cannot claim another address: its header is read as a frame and refused.
        // (A desk of its own: desk A is still waiting after its wrong codes.)
        const QString desk = QStringLiteral("127.0.0.4");
        Desk forger(desk, m_nodes[1].port());
        forger.sendRaw("PROXY TCP4 198.51.100.4 127.0.0.1 40000 3063\r\n");
        const std::optional<Response> answer = forger.answer();
        QVERIFY(answer && !answer->ok);
        QVERIFY2(answer->error.contains(QStringLiteral("excede o limite")),
                 qPrintable(answer->error));
        Desk plain(desk, m_nodes[1].port());
        QCOMPARE(plain.connect(), QString());
        QCOMPARE(plain.addressSeen(), desk);
    }
};

QTEST_GUILESS_MAIN(TestBehindBalancer)
#include "tst_behind_balancer.moc"
