// What tavo-server and the tools tell their operator: the log lines of sessions and failed
// calls at each --log-level, and --version.
#include "TavoServerProcess.h"
#include "connection/AccessCode.h"
#include "platform/dbx/DBXConnection.h"
#include "proxies/UClassePrincipal.h"
#include "shared/common/Exceptions.h"

#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

using namespace tavo;
using namespace tavo::test;

namespace {

// Opens a DataSnap connection to the local server with the given access code and default
// time-outs; the tests expect a refused code to throw EDBXError out of this call.
std::unique_ptr<TDBXConnection> connectTo(quint16 port, const QString &code)
{
    auto c = std::make_unique<TDBXConnection>();
    c->open(QStringLiteral("127.0.0.1"), port,
            {{QStringLiteral("DriverName"), QStringLiteral("DataSnap")},
             {QStringLiteral("DSAutentica"), code}},
            ConnectTimeouts{});
    return c;
}

// The lines one session makes: its start, a call that works, one that fails, its end.
const QString kStart = QStringLiteral("^tavo-server: info: sessão iniciada: 127\\.0\\.0\\.1$");
// Each pattern is anchored to a whole line, with its dots escaped and its durations matched as any
// digits, so only the shape of each line is checked.
const QString kCall = QStringLiteral("^tavo-server: depuração: chamada: "
                                     "TdtmFinanceiro\\._CarregaEmpresa de 127\\.0\\.0\\.1, "
                                     "duração \\d+ ms$");
const QString kFailed = QStringLiteral("^tavo-server: info: chamada com erro: "
                                       "TdtmFinanceiro\\._Consultas de 127\\.0\\.0\\.1, "
                                       "duração \\d+ ms: .+$");
// The session's end gives seconds with one decimal and exactly two calls: the _CarregaEmpresa and
// the failing _Consultas made below.
const QString kEnd = QStringLiteral("^tavo-server: info: sessão encerrada: 127\\.0\\.0\\.1, "
                                    "duração \\d+\\.\\d s, chamadas 2$");
// The refusal is the only warning, so at --log-level warning it is the only line left.
const QString kRefused =
    QStringLiteral("^tavo-server: aviso: código de acesso recusado de 127\\.0\\.0\\.1$");

// MultilineOption makes ^ and $ match at each line of the gathered log, not only at its two ends.
bool hasLine(const QString &log, const QString &pattern)
{
    return log.contains(QRegularExpression(pattern, QRegularExpression::MultilineOption));
}

} // namespace

class TestOperator : public QObject
{
    Q_OBJECT

private slots:
    // Skips every test when serverBinary() is empty.
    void initTestCase()
    {
        if (serverBinary().isEmpty())
            QSKIP("tavo-server is not built");
    }

    // Each level shows its own lines and those ranked above it: debug shows all five, info hides
    // only the call line, warning keeps only the refusal, and error hides all five.
    void logLinesFollowTheLevel_data()
    {
        QTest::addColumn<QString>("level"); // empty: the default
        QTest::addColumn<QStringList>("shown");
        QTest::addColumn<QStringList>("hidden");
        QTest::newRow("default: info")
            << QString() << QStringList{kStart, kFailed, kEnd, kRefused} << QStringList{kCall};
        QTest::newRow("debug") << QStringLiteral("debug")
                               << QStringList{kStart, kCall, kFailed, kEnd, kRefused}
                               << QStringList();
        QTest::newRow("warning") << QStringLiteral("warning") << QStringList{kRefused}
                                 << QStringList{kStart, kCall, kFailed, kEnd};
        QTest::newRow("error") << QStringLiteral("error") << QStringList()
                               << QStringList{kStart, kCall, kFailed, kEnd, kRefused};
    }

    void logLinesFollowTheLevel()
    {
        QFETCH(QString, level);
        QFETCH(QStringList, shown);
        QFETCH(QStringList, hidden);
        TavoServerProcess server;
        // An empty level starts the server with no --log-level flag, so the default is what gets
        // tested.
        QVERIFY(server.start(QString(), level.isEmpty()
                                            ? QStringList()
                                            : QStringList{QStringLiteral("--log-level"), level}));
        {
            // The block closes the connection when it ends, so the session ends after one good
            // call and one failed query.
            auto conn = connectTo(server.port(), QString::fromLatin1(kAccessCode));
            TdtmFinanceiroClient fin(conn.get());
            fin._CarregaEmpresa(QStringLiteral("1"));
            QVERIFY_THROWS_EXCEPTION(
                EDBXError, fin._Consultas(QStringLiteral("SELECT nada FROM lugar_algum")));
        }
        // log gathers server.output() at each read, and every pattern is checked against the whole
        // of it at the end.
        QString log;
        // The session's end is written once the server has seen the client go.
        if (shown.contains(kEnd))
            QTRY_VERIFY_WITH_TIMEOUT(hasLine(log += server.output(), kEnd), 10000);
        // A wrong access code must throw; the refusal line is waited for only at the levels that
        // show it.
        QVERIFY_THROWS_EXCEPTION(EDBXError, connectTo(server.port(), QStringLiteral("errado")));
        if (shown.contains(kRefused))
            QTRY_VERIFY_WITH_TIMEOUT(hasLine(log += server.output(), kRefused), 10000);
        // The last read of output comes after the server is stopped, so the patterns are checked
        // against the output read after it stopped as well.
        server.stop();
        log += server.output();
        for (const QString &pattern : shown)
            QVERIFY2(hasLine(log, pattern), qPrintable(pattern + QStringLiteral(" in:\n") + log));
        for (const QString &pattern : hidden)
            QVERIFY2(!hasLine(log, pattern), qPrintable(pattern + QStringLiteral(" in:\n") + log));
    }

    // Started by systemd, standard error is the journal stream it names in JOURNAL_STREAM:
    // each line then starts with its syslog priority, which journald takes off and keeps.
    void journalGetsThePriority()
    {
        QTemporaryDir dir;
        QProcess p;
        p.setProcessChannelMode(QProcess::MergedChannels);
        // The shell sets JOURNAL_STREAM to the device and inode of its own standard error, then
        // execs the server ($0 is serverBinary(), $@ its flags) with stderr merged into stdout, so
        // the server sees its stream named there.
        p.start(QStringLiteral("sh"),
                {QStringLiteral("-c"),
                 QStringLiteral("JOURNAL_STREAM=$(stat -L -c %d:%i /proc/self/fd/2) "
                                "exec \"$0\" \"$@\" 2>&1"),
                 serverBinary(), QStringLiteral("--port"), QStringLiteral("0"),
                 QStringLiteral("--db"), dir.filePath(QStringLiteral("tavo.db")),
                 QStringLiteral("--port-file"), dir.filePath(QStringLiteral("port"))});
        // With port 0 the server picks a free port and writes it to the port file; the test waits
        // up to 30 s for that file to appear.
        QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(dir.filePath(QStringLiteral("port"))), 30000);
        QFile portFile(dir.filePath(QStringLiteral("port")));
        QVERIFY(portFile.open(QIODevice::ReadOnly));
        const quint16 port = quint16(portFile.readAll().trimmed().toUInt());
        QVERIFY_THROWS_EXCEPTION(EDBXError, connectTo(port, QStringLiteral("errado")));
        QString log;
        // <4> is the syslog priority of a warning, the level at which the refused code is logged.
        QTRY_VERIFY_WITH_TIMEOUT(
            hasLine(log += QString::fromUtf8(p.readAll()),
                    QStringLiteral("^<4>tavo-server: aviso: código de acesso recusado de ")),
            10000);
        p.terminate();
        p.waitForFinished(5000);
    }

    void unknownLevelIsRefused()
    {
        QProcess p;
        p.setProcessChannelMode(QProcess::MergedChannels);
        // An unknown level must make the server exit with code 2 and name --log-level in its
        // output.
        p.start(serverBinary(), {QStringLiteral("--log-level"), QStringLiteral("verbose")});
        QVERIFY(p.waitForFinished(30000));
        QCOMPARE(p.exitCode(), 2);
        QVERIFY(p.readAll().contains("--log-level"));
    }

    // One line, the program's name and the project's version, and nothing else done.
    void versionOfEachProgram_data()
    {
        QTest::addColumn<QString>("program");
        QTest::addColumn<QString>("binary");
        QTest::newRow("tavo-server") << "tavo-server" << serverBinary();
        // tool + 5 skips the "tavo-" prefix, so tavo-call reads TAVO_BIN_CALL; an unset variable
        // leaves the binary empty, which fails the test with the program's name.
        for (const char *tool : {"tavo-call", "tavo-load", "tavo-barcode"})
            QTest::newRow(tool) << tool
                                << qEnvironmentVariable(QByteArray("TAVO_BIN_") +
                                                        QByteArray(tool + 5).toUpper());
    }

    void versionOfEachProgram()
    {
        QFETCH(QString, program);
        QFETCH(QString, binary);
        QVERIFY2(!binary.isEmpty(), qPrintable(program));
        QProcess p;
        p.start(binary, {QStringLiteral("--version")});
        QVERIFY(p.waitForFinished(30000));
        QCOMPARE(p.exitCode(), 0);
        // Standard output must be exactly the name, a space, TAVO_VERSION_TEXT and a newline.
        QCOMPARE(QString::fromUtf8(p.readAllStandardOutput()),
                 program + QStringLiteral(" " TAVO_VERSION_TEXT "\n"));
    }
};

QTEST_MAIN(TestOperator)
#include "tst_operator.moc"
