// Start-up and the data module as a user meets them: quaro.ini, the connection, the offline
// path and the diagnostic window.
#include "ExeFolderOverride.h"
#include "RecordingMessageBackend.h"
#include "TavoServerProcess.h"
#include "connection/AccessCode.h"
#include "connection/UDM.h"
#include "debtwindow/UConsDivTAVO.h"
#include "diagnostics/PackForm.h"
#include "platform/vcl/Application.h"
#include "startup/Startup.h"

#include <QFile>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QTest>

using namespace tavo;

namespace {

// Truncate replaces any quaro.ini already in the folder, so a test's content is the whole file.
void writeIni(const QString &folder, const QByteArray &content)
{
    QFile f(folder + QStringLiteral("/quaro.ini"));
    QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(content);
}

// A port nothing listens on.
quint16 closedPort()
{
    // Listening on port 0 makes the system pick a free port. The server closes when s goes out of
    // scope, leaving that port with no listener.
    QTcpServer s;
    s.listen(QHostAddress::LocalHost, 0);
    return s.serverPort();
}

// Notes every top-level window that is shown, in order.
class ShowLog : public QObject
{
public:
    QStringList *log;
    explicit ShowLog(QStringList *l) : log(l) { qApp->installEventFilter(this); }
    bool eventFilter(QObject *o, QEvent *e) override
    {
        if (e->type() == QEvent::Show && o->isWidgetType() &&
            static_cast<QWidget *>(o)->isWindow()) {
            // className includes the namespace, so TFrmPKG is logged as "window:tavo::TFrmPKG".
            const QString entry =
                QStringLiteral("window:") + QString::fromLatin1(o->metaObject()->className());
            if (log->isEmpty() ||
                log->constLast() != entry) // a minimized window may be shown twice
                log->append(entry);
        }
        // Returning false lets every event go on to its target; the filter only watches.
        return false;
    }
};

} // namespace

class TestStartup : public QObject
{
    Q_OBJECT

private slots:
    void serverAddressFromIni_data()
    {
        QTest::addColumn<QByteArray>("ini"); // empty: no file
        QTest::addColumn<QString>("host");
        QTest::addColumn<QString>("port");
        // An empty ini column writes no file. With no file, the host becomes "localhost" and the
        // port stays empty.
        QTest::newRow("no quaro.ini") << QByteArray() << "localhost"
                                      << "";
        QTest::newRow("QUARO only") << QByteArray("[QUARO]\r\nServidor=srv1\r\n") << "srv1"
                                    << "";
        QTest::newRow("TAVO wins")
            << QByteArray("[QUARO]\nServidor=srv1\n[TAVO]\nServidor=srv2\n") << "srv2"
            << "";
        // An empty Servidor in [TAVO] does not fall back to [QUARO]; it gives "localhost".
        QTest::newRow("TAVO empty, no fallback")
            << QByteArray("[QUARO]\nServidor=srv1\n[TAVO]\nServidor=\n") << "localhost"
            << "";
        QTest::newRow("port with blanks")
            << QByteArray("[TAVO]\nPORTACON=  3063  \n") << "localhost"
            << "3063";
        QTest::newRow("names in any case, quotes")
            << QByteArray("[tavo]\nservidor=\"srv3\"\nportacon='4000'\n") << "srv3"
            << "4000";
        // The port is not checked as a number; the text is passed through as written.
        QTest::newRow("port not a number") << QByteArray("[TAVO]\nPORTACON=abc\n") << "localhost"
                                           << "abc";
    }

    void serverAddressFromIni()
    {
        QFETCH(QByteArray, ini);
        QFETCH(QString, host);
        QFETCH(QString, port);
        QTemporaryDir dir;
        if (!ini.isEmpty())
            writeIni(dir.path(), ini);
        const QStringList params =
            connectionParams(readServerAddress(dir.filePath(QStringLiteral("quaro.ini"))));
        QCOMPARE(params,
                 (QStringList{QStringLiteral("DriverName=DataSnap"),
                              QStringLiteral("HostName=") + host, QStringLiteral("port=") + port,
                              QStringLiteral("DSAutentica=") + QLatin1String(kAccessCode)}));
    }

    void accessCodeFromIni()
    {
        // The operator's code when quaro.ini names one; blank or absent: the built-in one.
        const QList<std::pair<QByteArray, QString>> cases{
            {"[TAVO]\nCodigoAcesso= OUTRO-123 \n", QStringLiteral("OUTRO-123")},
            {"[TAVO]\nCodigoAcesso=\n", QString::fromLatin1(kAccessCode)},
            {"[QUARO]\nCodigoAcesso=OUTRO\n", QString::fromLatin1(kAccessCode)},
        };
        for (const auto &[ini, code] : cases) {
            // Each case gets its own folder, so a file from one case cannot leak into the next.
            QTemporaryDir dir;
            writeIni(dir.path(), ini);
            const QStringList params =
                connectionParams(readServerAddress(dir.filePath(QStringLiteral("quaro.ini"))));
            QCOMPARE(params.last(), QStringLiteral("DSAutentica=") + code);
        }
    }

    void iniInTheWorkingDirectoryIsNotRead()
    {
        QTemporaryDir exe, cwd;
        writeIni(cwd.path(), "[TAVO]\nServidor=elsewhere\nPORTACON=1\n");
        ExeFolderOverride folder(exe.path());
        const QString before = QDir::currentPath();
        QDir::setCurrent(cwd.path());
        const ServerAddress a =
            readServerAddress(Application::exeFolder() + QStringLiteral("quaro.ini"));
        // The working folder is restored before the checks, because a failing QVERIFY would return
        // before reaching this line.
        QDir::setCurrent(before);
        QVERIFY(a.host.isEmpty());
        QVERIFY(a.port.isEmpty());
    }

    void successfulStartKeepsExactlyTheFourParameters()
    {
        test::TavoServerProcess server;
        QVERIFY(server.start());
        QTemporaryDir exe;
        server.writeClientIni(exe.path());
        ExeFolderOverride folder(exe.path());
        RecordingMessageBackend messages;
        TDM dm;
        // ServidorAtivo is set once the connection to the real local server succeeds.
        QVERIFY(dm.ServidorAtivo);
        QCOMPARE(DM, &dm);
        QCOMPARE(messages.count(), 0);
        QCOMPARE(dm.ConServer.Params,
                 (QStringList{QStringLiteral("DriverName=DataSnap"),
                              QStringLiteral("HostName=127.0.0.1"),
                              QStringLiteral("port=%1").arg(server.port()),
                              QStringLiteral("DSAutentica=") + QLatin1String(kAccessCode)}));
        QVERIFY(dm.ConServer.DBXConnection() != nullptr);
    }

    void serverDownGivesTwoMessagesAndNoWindow_data()
    {
        QTest::addColumn<QString>("cnpj");
        QTest::addColumn<bool>("packageWindow");
        // Only the exact lowercase "design" shows the package window before the messages; other
        // spellings do not.
        QTest::newRow("plain") << "11222333000181" << false;
        QTest::newRow("design") << "design" << true;
        QTest::newRow("DESIGN") << "DESIGN" << false;
        QTest::newRow("Design") << "Design" << false;
    }

    void serverDownGivesTwoMessagesAndNoWindow()
    {
        QFETCH(QString, cnpj);
        QFETCH(bool, packageWindow);
        QTemporaryDir exe;
        writeIni(
            exe.path(),
            QStringLiteral("[TAVO]\nServidor=127.0.0.1\nPORTACON=%1\n").arg(closedPort()).toUtf8());
        ExeFolderOverride folder(exe.path());
        QStringList log;
        ShowLog shows(&log);
        RecordingMessageBackend messages;
        // Questions are written to the same log as shown windows, so the check below covers their
        // order as well.
        messages.onQuestion(
            [&](const MessageRequest &r) { log.append(QStringLiteral("message:") + r.text); });

        // Start-up returns 0 even when the server cannot be reached.
        QCOMPARE(runStartup({QStringLiteral("1"), cnpj}), 0);

        QStringList expected;
        if (packageWindow)
            expected << QStringLiteral("window:tavo::TFrmPKG");
        expected << QStringLiteral("message:O Servidor não está Ativo.")
                 << QStringLiteral("message:") + offlineMessage();
        QVERIFY2(log == expected, qPrintable(log.join(QStringLiteral(" | "))));
        QCOMPARE(messages.questions().at(0).source, MsgSource::MsgComponent);
        QCOMPARE(messages.questions().at(0).kind, MsgKind::Error);
        QCOMPARE(messages.questions().at(1).source, MsgSource::PlatformMessageBox);
        QCOMPARE(messages.questions().at(1).kind, MsgKind::Error);
        QCOMPARE(messages.questions().at(1).caption, QStringLiteral("Consulta Débitos TAVO"));
        // After the offline path, the debt window, data module and package window are all gone,
        // and the application is marked terminated.
        QVERIFY(FConsDivTavo == nullptr);
        QVERIFY(DM == nullptr);
        QVERIFY(FrmPKG == nullptr);
        QVERIFY(Application::terminated());
    }

    // What looks like Qt's own options belongs to the program: "-reverse" is a company code.
    void argumentsAreTheProgramsOwn()
    {
        const char *argv[] = {"quaro",    "-reverse", "11.222.333/0001-81", "-style", "fusion",
                              "São José", nullptr};
        // argc is 6, so the trailing nullptr is left out. argv[0] is dropped and everything else,
        // options included, is kept as written.
        QCOMPARE(programArguments(6, argv),
                 (QStringList{QStringLiteral("-reverse"), QStringLiteral("11.222.333/0001-81"),
                              QStringLiteral("-style"), QStringLiteral("fusion"),
                              QStringLiteral("São José")}));
        QCOMPARE(programArguments(1, argv), QStringList());
    }

    void offlineMessageText()
    {
        // The lines of the message are separated by '\r'; the empty third element comes from two
        // '\r' in a row.
        QCOMPARE(offlineMessage().split(QLatin1Char('\r')),
                 (QStringList{
                     QStringLiteral(
                         "Não será possível iniciar o sistema, pois o servidor está OFFLINE."),
                     QStringLiteral("Entre em contato com o Administrador da Rede para ativação do "
                                    "Servidor (diradarivo)."),
                     QString(), QStringLiteral("O sistema será Finalizado.")}));
    }
};

QTEST_MAIN(TestStartup)
#include "tst_startup.moc"
