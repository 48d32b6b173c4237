// The client between a broken or hostile network and the server: every fault gives an
// error within the time-outs (or the offline path at start-up), never a crash or a hang,
// and a boleto request is never half sent.
#include "ExeFolderOverride.h"
#include "HostileRelay.h"
#include "RecordingMessageBackend.h"
#include "RecordingShellOpener.h"
#include "TavoServerProcess.h"
#include "boleto/AguardeP.h"
#include "connection/UDM.h"
#include "debtwindow/TaxpayerLookahead.h"
#include "debtwindow/UConsDivTAVO.h"
#include "platform/vcl/Application.h"
#include "shared/common/Exceptions.h"
#include "startup/Startup.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTest>

using namespace tavo;
using Fault = test::HostileRelay::Fault;

// Registers Fault with QMetaType so that QTest::addColumn<Fault> and QFETCH can carry it as a
// column of data-driven rows.
Q_DECLARE_METATYPE(Fault)

namespace {

// The CNPJ each test looks up; the boleto test needs the server's data for it to give at least two
// debt rows.
const QString kEverydayCnpj = QStringLiteral("11222333000181");

// Counts the rows of LANCAMENTO in the server's SQLite file through a connection with a name of
// its own, so the default connection is left alone; returns -1 when the file does not open or the
// count gives no row.
int storedBoletos(const QString &dbFile)
{
    int n = -1;
    {
        // The inner block ends this handle before removeDatabase, because Qt requires that no
        // QSqlDatabase still uses a named connection when it is removed.
        QSqlDatabase db =
            QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("hostile-count"));
        db.setDatabaseName(dbFile);
        if (db.open()) {
            QSqlQuery q(QStringLiteral("SELECT COUNT(*) FROM LANCAMENTO"), db);
            if (q.next())
                n = q.value(0).toInt();
        }
    }
    QSqlDatabase::removeDatabase(QStringLiteral("hostile-count"));
    return n;
}

// True while any visible top-level widget is a TFAguardeP; used to check that a failed boleto
// request leaves no such window up.
bool pleaseWaitShown()
{
    for (QWidget *w : QApplication::topLevelWidgets())
        if (qobject_cast<TFAguardeP *>(w) && w->isVisible())
            return true;
    return false;
}

// The five faults as rows for a data function, each named by its fault.
void faultRows()
{
    QTest::addColumn<Fault>("fault");
    QTest::newRow("cut") << Fault::Cut;
    QTest::newRow("truncated") << Fault::Truncate;
    QTest::newRow("corrupted") << Fault::Corrupt;
    QTest::newRow("garbage") << Fault::Garbage;
    QTest::newRow("stalled") << Fault::Stall;
}

} // namespace

// m_server is one server process started in initTestCase and shared by the first two tests, each
// of which puts its own HostileRelay in front of it.
class TestHostilePeer : public QObject
{
    Q_OBJECT
    test::TavoServerProcess m_server;

    // A clerk's workstation: a temporary executable folder whose quaro.ini points at
    // `port`, and the messages the program shows, recorded.
    struct Workstation
    {
        QTemporaryDir exe;
        ExeFolderOverride folder;
        RecordingMessageBackend messages;

        // folder is built from withIni(exe, port), so exe must stay declared before folder: the
        // temporary directory has to exist when the ini is written into it.
        explicit Workstation(quint16 port) : folder(withIni(exe, port)) {}

        static QString withIni(const QTemporaryDir &dir, quint16 port)
        {
            QFile ini(dir.filePath(QStringLiteral("quaro.ini")));
            if (ini.open(QIODevice::WriteOnly))
                ini.write(QStringLiteral("[TAVO]\r\nServidor=127.0.0.1\r\nPORTACON=%1\r\n")
                              .arg(port)
                              .toUtf8());
            return dir.path();
        }
    };

private slots:
    void initTestCase() { QVERIFY(m_server.start()); }

    void faultWhileConnectingTakesTheOfflinePath_data() { faultRows(); }
    // The relay breaks the "connect" exchange, so start-up cannot reach the server: runStartup
    // must still return 0, show exactly the server-not-active message and then offlineMessage(),
    // finish within 8 s, and leave FConsDivTavo null.
    void faultWhileConnectingTakesTheOfflinePath()
    {
        QFETCH(Fault, fault);
        test::HostileRelay relay(m_server.port(), fault, QStringLiteral("connect"));
        Workstation desk(relay.port());
        QElapsedTimer t;
        t.start();
        QCOMPARE(runStartup({QStringLiteral("1"), kEverydayCnpj}), 0);
        QVERIFY(relay.triggered());
        QCOMPARE(desk.messages.texts(),
                 (QStringList{QStringLiteral("O Servidor não está Ativo."), offlineMessage()}));
        QVERIFY(t.elapsed() < 8000); // the connect time-out, not for ever
        QVERIFY(FConsDivTavo == nullptr);
    }

    // Each fault on the lookup, and on the debt list asked for ahead at start-up (its answer,
    // waited for while the window was built, taken when the window asks for the list).
    void faultDuringTheLookupIsAnErrorNotAHang_data()
    {
        QTest::addColumn<Fault>("fault");
        QTest::addColumn<bool>("listAhead");
        const std::pair<const char *, Fault> faults[] = {{"cut", Fault::Cut},
                                                         {"truncated", Fault::Truncate},
                                                         {"corrupted", Fault::Corrupt},
                                                         {"garbage", Fault::Garbage},
                                                         {"stalled", Fault::Stall}};
        for (const bool listAhead : {false, true})
            for (const auto &[name, fault] : faults)
                QTest::addRow("%s%s", name, listAhead ? ", on the list asked ahead" : "")
                    << fault << listAhead;
    }
    void faultDuringTheLookupIsAnErrorNotAHang()
    {
        QFETCH(Fault, fault);
        QFETCH(bool, listAhead);
        // The trigger names the exchange the relay breaks: the debt-list call when it is asked
        // ahead, otherwise the CNPJ lookup.
        test::HostileRelay relay(m_server.port(), fault,
                                 listAhead ? QStringLiteral("TdtmFinanceiro._RecuperaPRCDivida")
                                           : QStringLiteral("TdtmPrincipal._LocalizaCNT_CNPJ"));
        Workstation desk(relay.port());
        TDM dm;
        QVERIFY(dm.ServidorAtivo);
        // Short time-outs of 2000 and 1500 ms make a stalled exchange fail well inside the 5 s
        // checked below.
        dm.ConServer.DBXConnection()->setTimeouts(ConnectTimeouts{2000, 1500});
        TFConsDivTavo form;
        // The form lives on the stack, so it must not delete itself when closed.
        form.setAttribute(Qt::WA_DeleteOnClose, false);
        form.vEmpresa = QStringLiteral("1");
        form.vCNPJ = kEverydayCnpj;
        QElapsedTimer t;
        t.start();
        // With listAhead, a TaxpayerLookahead sends the debt-list request before FormShow; the 200
        // ms wait lets that request go out, so the relay breaks it while FormShow waits for its
        // answer.
        if (listAhead) {
            form.lookahead = std::make_unique<TaxpayerLookahead>(dm.ConServer.DBXConnection(),
                                                                 form.vEmpresa, form.vCNPJ);
            QTest::qWait(200); // the window being built
        }
        // FormShow has to throw EDBXError with a non-empty message; if it returns normally, the
        // test fails.
        try {
            form.FormShow();
            QFAIL("the lookup went on through a broken connection");
        } catch (const EDBXError &e) {
            QVERIFY(!e.message().isEmpty());
        }
        QVERIFY(t.elapsed() < 5000);
        QVERIFY(relay.triggered());
        // In both cases the failure must leave no lookahead behind on the form.
        QVERIFY(!form.lookahead);
        // The connection is closed after a broken exchange: later calls fail at once.
        QVERIFY(dm.ConServer.DBXConnection() == nullptr || !dm.ConServer.DBXConnection()->isOpen());
    }

    // Each row gives a fault, the call it hits, and whether one boleto should be stored: a cut
    // _GeraBoletoWEB request or a scrambled _Consultas answer stores none, while a truncated
    // _GeraBoletoWEB exchange or a broken PDF fetch leaves exactly one.
    void faultDuringTheBoletoRequestLeavesNothingHalfDone_data()
    {
        QTest::addColumn<Fault>("fault");
        QTest::addColumn<QString>("trigger");
        QTest::addColumn<bool>("stored"); // whether the server got the request whole
        QTest::newRow("request cut before the server")
            << Fault::Cut << "TdtmFinanceiro._GeraBoletoWEB" << false;
        QTest::newRow("timestamp answer scrambled")
            << Fault::Corrupt << "TdtmFinanceiro._Consultas" << false;
        QTest::newRow("debt number lost")
            << Fault::Truncate << "TdtmFinanceiro._GeraBoletoWEB" << true;
        QTest::newRow("PDF answer scrambled")
            << Fault::Corrupt << "TdtmFinanceiro._RecuperaBoletoQUARO" << true;
        QTest::newRow("PDF never comes")
            << Fault::Stall << "TdtmFinanceiro._RecuperaBoletoQUARO" << true;
    }

    void faultDuringTheBoletoRequestLeavesNothingHalfDone()
    {
        QFETCH(Fault, fault);
        QFETCH(QString, trigger);
        QFETCH(bool, stored);
        // A server of its own has a fresh database, so the counts before and after measure only
        // this request.
        test::TavoServerProcess server; // a database of its own, to count what is stored
        QVERIFY(server.start());
        const int before = storedBoletos(server.dbFile());
        test::HostileRelay relay(server.port(), fault, trigger);
        Workstation desk(relay.port());
        RecordingShellOpener opener;
        TDM dm;
        QVERIFY(dm.ServidorAtivo);
        dm.ConServer.DBXConnection()->setTimeouts(ConnectTimeouts{2000, 1500});
        TFConsDivTavo form;
        form.setAttribute(Qt::WA_DeleteOnClose, false);
        form.vEmpresa = QStringLiteral("1");
        form.vCNPJ = kEverydayCnpj;
        form.FormShow();
        // At least two rows are needed because records 1 and 2 are marked with MARCA set to S
        // before printing.
        QVERIFY(form.cdsVis.recordCount() >= 2);
        for (int recNo : {1, 2}) {
            form.cdsVis.setRecNo(recNo);
            form.cdsVis.edit();
            form.cdsVis.fieldByName(u"MARCA").setAsString(QStringLiteral("S"));
            form.cdsVis.post();
        }
        // BtnImprimirClick has to throw EDBXError; if it returns normally, the test fails.
        try {
            form.BtnImprimirClick();
            QFAIL("the request went on through a broken connection");
        } catch (const EDBXError &) {
        }
        QVERIFY(relay.triggered());
        // After the failure there must be no visible TFAguardeP, cdsLAN and cdsITENS must both be
        // null, no quaro.pdf may be in the executable folder, and the shell opener must have
        // opened nothing.
        QVERIFY(!pleaseWaitShown());
        QVERIFY(cdsLAN == nullptr && cdsITENS == nullptr);
        QVERIFY(!QFile::exists(desk.exe.filePath(QStringLiteral("quaro.pdf"))));
        QVERIFY(opener.opened().isEmpty());
        // The count rises by one only in the rows where the server got the request whole, and
        // otherwise stays as it was.
        QCOMPARE(storedBoletos(server.dbFile()), before + (stored ? 1 : 0));
    }
};

// QTEST_MAIN builds a QApplication, which the forms and topLevelWidgets() need.
QTEST_MAIN(TestHostilePeer)
#include "tst_hostile_peer.moc"
