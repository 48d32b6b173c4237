// TLS between the desk client and tavo-server, with certificates this test makes with
// openssl: the whole desk path over it, a wire that carries nothing in clear, every
// handshake failure taken as an unreachable server, and the server refusing to start on
// files it cannot serve with.
#include "BoletoSession.h"
#include "ExeFolderOverride.h"
#include "RecordingMessageBackend.h"
#include "TavoServerProcess.h"
#include "TestCertificate.h"
#include "connection/AccessCode.h"
#include "connection/UDM.h"
#include "debtwindow/UConsDivTAVO.h"
#include "platform/dbx/DBXConnection.h"
#include "platform/vcl/Application.h"
#include "proxies/UClassePrincipal.h"
#include "shared/common/Exceptions.h"

#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

using namespace tavo;
using namespace tavo::test;

namespace {

const QString kPadaria = QStringLiteral("11.222.333/0001-81"); // company 1
const QString kOffline = QStringLiteral("O Servidor não está Ativo.");

void writeIni(const QString &folder, quint16 port, const QString &extraLines)
{
    QFile ini(folder + QStringLiteral("/quaro.ini"));
    QVERIFY(ini.open(QIODevice::WriteOnly | QIODevice::Truncate));
    ini.write(QStringLiteral("[TAVO]\r\nServidor=127.0.0.1\r\nPORTACON=%1\r\n%2")
                  .arg(port)
                  .arg(extraLines)
                  .toUtf8());
}

} // namespace

class TestTls : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;
    TestCertificate m_local; // names localhost and 127.0.0.1
    TestCertificate m_other; // names other.example only

    QStringList serverTls(const TestCertificate &c) const
    {
        return {QStringLiteral("--tls-cert"), c.certFile, QStringLiteral("--tls-key"), c.keyFile};
    }

private slots:
    void initTestCase()
    {
        if (serverBinary().isEmpty())
            QSKIP("tavo-server is not built");
        m_local = makeTestCertificate(m_dir.path(), QStringLiteral("local"),
                                      QStringLiteral("DNS:localhost,IP:127.0.0.1"));
        m_other = makeTestCertificate(m_dir.path(), QStringLiteral("other"),
                                      QStringLiteral("DNS:other.example"));
        QVERIFY(!m_local.certFile.isEmpty() && !m_other.certFile.isEmpty());
    }

    // Lookup, debt list and boleto through the relay; with TLS the relay sees neither the
    // access code nor the taxpayer, in clear they are there to be seen.
    void deskGetsItsBoletoAndTheWireIsEncrypted_data()
    {
        QTest::addColumn<bool>("tls");
        QTest::addColumn<bool>("ahead"); // the window's first calls made ahead, as at start-up
        QTest::newRow("TLS") << true << false;
        QTest::newRow("TLS, calls made ahead") << true << true;
        QTest::newRow("in clear, as a control") << false << false;
    }

    void deskGetsItsBoletoAndTheWireIsEncrypted()
    {
        QFETCH(bool, tls);
        QFETCH(bool, ahead);
        BoletoSession s;
        if (tls)
            s.useTls(m_local.certFile, m_local.keyFile, m_local.certFile);
        if (ahead)
            s.askAhead();
        QVERIFY(s.open(QStringLiteral("1"), kPadaria));
        s.mark({1});
        s.form().BtnImprimirClick();
        QCOMPARE(s.messages().texts(), QStringList());
        QCOMPARE(s.opener().opened(), QStringList{s.pdfPath()});
        QFile pdf(s.pdfPath());
        QVERIFY(pdf.open(QIODevice::ReadOnly));
        QVERIFY(pdf.read(5).startsWith("%PDF"));

        const QByteArray wire = s.relay().bytesSeen();
        QVERIFY(wire.size() > 10000); // the PDF went through it
        QCOMPARE(wire.contains(kAccessCode), !tls);
        QCOMPARE(wire.contains("DSAutentica"), !tls);
        QCOMPARE(wire.contains(kPadaria.toUtf8()), !tls);
        QCOMPARE(wire.contains("_RecuperaBoletoQUARO"), !tls);
        if (tls)
            QVERIFY(
                s.server().output().contains(QStringLiteral("sessão iniciada: 127.0.0.1 (TLS)")));
    }

    // The data module's start-up connection against each kind of TLS mismatch: the clerk
    // reads that the server is not active, as for a server that is down, and nothing hangs.
    void handshakeFailureIsTheOfflinePath_data()
    {
        QTest::addColumn<QString>("serverCert"); // local, other or none (in clear)
        QTest::addColumn<QString>("iniLines");
        QTest::addColumn<bool>("connects");
        const QString local = m_local.certFile;
        const QString other = m_other.certFile;
        QTest::newRow("trusted") << "local"
                                 << "TLS=1\r\nCAFILE=" + local + "\r\n"
                                 << true;
        QTest::newRow("trusted, CAFILE beside quaro.ini")
            << "local" << QStringLiteral("TLS=1\r\nCAFILE=ca.crt\r\n") << true;
        QTest::newRow("any value but off means on") << "local"
                                                    << "TLS=sim\r\nCAFILE=" + local + "\r\n"
                                                    << true;
        QTest::newRow("untrusted: system store") << "local" << QStringLiteral("TLS=1\r\n") << false;
        QTest::newRow("untrusted: another CAFILE") << "local"
                                                   << "TLS=1\r\nCAFILE=" + other + "\r\n"
                                                   << false;
        QTest::newRow("certificate of another name") << "other"
                                                     << "TLS=1\r\nCAFILE=" + other + "\r\n"
                                                     << false;
        QTest::newRow("CAFILE missing")
            << "local" << QStringLiteral("TLS=1\r\nCAFILE=missing.crt\r\n") << false;
        QTest::newRow("server in clear") << "none"
                                         << "TLS=1\r\nCAFILE=" + local + "\r\n"
                                         << false;
        QTest::newRow("client in clear") << "local" << QStringLiteral("TLS=0\r\n") << false;
    }

    void handshakeFailureIsTheOfflinePath()
    {
        QFETCH(QString, serverCert);
        QFETCH(QString, iniLines);
        QFETCH(bool, connects);
        TavoServerProcess server;
        QVERIFY(server.start(QString(), serverCert == u"local"   ? serverTls(m_local)
                                        : serverCert == u"other" ? serverTls(m_other)
                                                                 : QStringList()));
        QTemporaryDir exe;
        QVERIFY(QFile::copy(m_local.certFile, exe.filePath(QStringLiteral("ca.crt"))));
        writeIni(exe.path(), server.port(), iniLines);
        ExeFolderOverride folder(exe.path());
        RecordingMessageBackend messages;

        TDM dm;

        QCOMPARE(dm.ServidorAtivo, connects);
        QCOMPARE(messages.texts(), connects ? QStringList() : QStringList{kOffline});
        if (connects) {
            TdtmPrincipalClient principal(serverConnection());
            QVERIFY(
                principal._LocalizaCNT_CNPJ(QStringLiteral("1"), QStringLiteral("11222333000181")));
        }
    }

    // A desk connected over TLS whose server comes back with a certificate it does not
    // trust is told that the connection was lost; nothing is sent in clear instead.
    void reconnectChecksTheCertificateAgain()
    {
        TavoServerProcess server;
        QVERIFY(server.start(QString(), serverTls(m_local)));
        QTemporaryDir exe;
        writeIni(exe.path(), server.port(), "TLS=1\r\nCAFILE=" + m_local.certFile + "\r\n");
        ExeFolderOverride folder(exe.path());
        RecordingMessageBackend messages;
        TDM dm;
        QVERIFY(dm.ServidorAtivo);

        const quint16 port = server.port();
        server.kill();
        QVERIFY(server.start(server.dbFile(), serverTls(m_other), port));
        try {
            dm.ConexaoAtiva();
            QFAIL("a server with an untrusted certificate was used");
        } catch (const EDBXError &e) {
            QCOMPARE(e.message(), connectionLostText());
        }
    }

    // A peer that keeps failing the handshake is answered every time but logged once a
    // minute, so that it cannot fill the log.
    void repeatedRefusalsAreLoggedOnce()
    {
        TavoServerProcess server;
        QVERIFY(server.start(QString(), serverTls(m_local) + QStringList{"--log-level", "debug"}));
        for (int i = 0; i < 5; ++i) {
            TDBXConnection conn;
            try {
                conn.open(QStringLiteral("127.0.0.1"), server.port(),
                          {{QStringLiteral("DSAutentica"), QString::fromLatin1(kAccessCode)}},
                          ConnectTimeouts{});
                QFAIL("a connection in clear was served");
            } catch (const EDBXError &e) {
                QVERIFY2(e.message().contains(QStringLiteral("aceita apenas conexões TLS")),
                         qPrintable(e.message()));
            }
        }
        // Each connection's last line, at debug, comes after its refusal's.
        QString log;
        QTRY_COMPARE_WITH_TIMEOUT(
            (log += server.output()).count(QStringLiteral("conexão encerrada sem autenticar")), 5,
            10000);
        QCOMPARE(log.count(QStringLiteral("conexão sem TLS recusada: 127.0.0.1")), 1);
    }

    // Files the server cannot serve TLS with stop it at start, with the reason.
    void serverRefusesFilesItCannotServeWith_data()
    {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<QString>("reason");
        const QString cert = m_local.certFile;
        const QString key = m_local.keyFile;
        const QString missing = m_dir.filePath(QStringLiteral("missing.pem"));
        QTest::newRow("no certificate file")
            << QStringList{"--tls-cert", missing, "--tls-key", key}
            << QStringLiteral("não foi possível ler o certificado");
        QTest::newRow("no key file") << QStringList{"--tls-cert", cert, "--tls-key", missing}
                                     << QStringLiteral("não foi possível ler a chave");
        QTest::newRow("a key as certificate") << QStringList{"--tls-cert", key, "--tls-key", key}
                                              << QStringLiteral("não contém um certificado");
        QTest::newRow("a certificate as key") << QStringList{"--tls-cert", cert, "--tls-key", cert}
                                              << QStringLiteral("não contém uma chave privada");
        QTest::newRow("the key of another certificate")
            << QStringList{"--tls-cert", cert, "--tls-key", m_other.keyFile}
            << QStringLiteral("não serve ao certificado");
        QTest::newRow("a certificate without its key")
            << QStringList{"--tls-cert", cert} << QStringLiteral("vão juntos");
    }

    void serverRefusesFilesItCannotServeWith()
    {
        QFETCH(QStringList, args);
        QFETCH(QString, reason);
        QProcess p;
        p.setProcessChannelMode(QProcess::MergedChannels);
        p.start(serverBinary(),
                QStringList{"--port", "0", "--db", m_dir.filePath(QStringLiteral("refused.db"))} +
                    args);
        QVERIFY(p.waitForFinished(30000));
        const QString output = QString::fromUtf8(p.readAll());
        QCOMPARE(p.exitStatus(), QProcess::NormalExit);
        QVERIFY2(p.exitCode() != 0, qPrintable(output));
        QVERIFY2(output.contains(reason), qPrintable(output));
        QVERIFY2(!output.contains(QStringLiteral("escutando")), qPrintable(output));
    }
};

int main(int argc, char **argv)
{
    TavoApplication app(argc, argv);
    TestTls test;
    return QTest::qExec(&test, argc, argv);
}
#include "tst_tls.moc"
