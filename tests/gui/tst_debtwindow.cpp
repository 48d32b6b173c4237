// The debt query window against a real tavo-server with its demo data (docs/data.md),
// through a relay that notes which server methods the window calls.
#include "ExeFolderOverride.h"
#include "FixedClock.h"
#include "ModalDialogAction.h"
#include "RecordingMessageBackend.h"
#include "TavoServerProcess.h"
#include "WireRelay.h"

#include "connection/UDM.h"
#include "debtwindow/DebtGridModel.h"
#include "debtwindow/TaxpayerLookahead.h"
#include "debtwindow/UConsDivTAVO.h"
#include "debtwindow/USelecao.h"
#include "platform/dbx/DBXConnection.h"
#include "platform/vcl/Application.h"
#include "platform/vcl/DateEdit.h"
#include "proxies/UClassePrincipal.h"
#include "shared/common/Exceptions.h"
#include "shared/common/FormatSettings.h"

#include <QFile>
#include <QHeaderView>
#include <QLabel>
#include <QListWidget>
#include <QPointer>
#include <QPushButton>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>

#include <memory>
#include <optional>

using namespace tavo;
using namespace tavo::test;

namespace {

// Qualified server method names as the relay records them: the CNPJ lookup, the registration fetch
// and the debt list, called in that order by a full load.
const QString kLocaliza = QStringLiteral("TdtmPrincipal._LocalizaCNT_CNPJ");
const QString kRecupera = QStringLiteral("TdtmPrincipal._RecuperaCNT_CNPJ");
const QString kDebitos = QStringLiteral("TdtmFinanceiro._RecuperaPRCDivida");
// The window title FormShow sets before it raises any message.
const QString kVersionCaption =
    QStringLiteral("Consulta de Débitos na Tributação - Versão.: 7.5.15.2");

// Demo taxpayers of company 1.
const QString kOneRegistration = QStringLiteral("11.222.333/0001-81"); // 1001
// Offered for selection with two rows; a closed third registration is left out, as
// severalRegistrations checks.
const QString kSeveral = QStringLiteral("22.333.444/0001-81");         // 2001, 2002 active
// Registered, but the registration fetch returns an empty packet, which the window reports as
// having no debts.
const QString kInactive = QStringLiteral("33.444.555/0001-81");
// The lookup finds nothing, so the window stops after one call.
const QString kNotRegistered = QStringLiteral("44.555.666/0001-81");
// Found and fetched, but the debt list has no open installments.
const QString kNoDebts = QStringLiteral("55.666.777/0001-81");
// Eight installments, with some blocked or flagged SIMPLESNACIONAL, so the grand total exceeds
// what can be marked.
const QString kShowcase = QStringLiteral("66.777.888/0001-81");

// Writes the client ini so that the data module reaches the relay's port. A failed open is
// recorded as a test failure, but the QVERIFY returns only from this helper.
void writeIni(const QString &folder, quint16 port)
{
    QFile f(folder + QStringLiteral("/quaro.ini"));
    QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(QStringLiteral("[TAVO]\r\nServidor=127.0.0.1\r\nPORTACON=%1\r\n").arg(port).toUtf8());
}

// Concatenates one field's values for every record, one after another, so a mark column reads as a
// string such as NSNNNNN with one letter per row.
QString column(ClientDataSet &list, const char *field)
{
    QString values;
    const int col = list.fieldByName(QString::fromLatin1(field)).index();
    for (int r = 0; r < list.recordCount(); ++r)
        values += list.valueAt(r, col).toString();
    return values;
}

// The VENC of the row of a debt and installment, "?" when there is no such row.
QString vencOf(ClientDataSet &list, int divida, int parcela)
{
    // Column indexes are looked up once. The scan then returns the first row with the given debt
    // and installment.
    const int d = list.fieldByName(u"DIVIDA").index();
    const int p = list.fieldByName(u"PARCELA").index();
    const int v = list.fieldByName(u"VENC").index();
    for (int r = 0; r < list.recordCount(); ++r)
        if (list.valueAt(r, d).toInt() == divida && list.valueAt(r, p).toInt() == parcela)
            return list.valueAt(r, v).toString();
    return QStringLiteral("?");
}

// The year list's entries top to bottom, with duplicates kept.
QStringList yearEntries(const TFConsDivTavo &w)
{
    QStringList years;
    for (int i = 0; i < w.LSTAno->count(); ++i)
        years << w.LSTAno->item(i)->text();
    return years;
}

// A server of the test's own, with a data module connected to it standing in for the
// shared one while it lives.
struct OwnServer
{
    // A process separate from the test case's server, so killing it leaves the shared one running.
    TavoServerProcess server;
    // Holds the client ini naming this server; the folder override points the executable folder
    // here while this object lives.
    QTemporaryDir exeDir;
    std::optional<ExeFolderOverride> folder;
    // The global data module as it was before dm stood in for it; the destructor puts it back.
    TDM *shared = DM;
    std::unique_ptr<TDM> dm;

    // False when the server does not start or the new data module finds no server. The ini is
    // written and the folder overridden before the data module is built, because the data module
    // is built from that folder.
    bool start()
    {
        if (!server.start())
            return false;
        server.writeClientIni(exeDir.path());
        folder.emplace(exeDir.path());
        dm = std::make_unique<TDM>();
        return dm->ServidorAtivo;
    }
    ~OwnServer()
    {
        // The body runs before the members are destroyed: dm goes first and the global is
        // restored. Then, in reverse member order, the folder override ends before the temporary
        // folder is removed and the server is stopped last.
        dm.reset();
        DM = shared;
    }
};

} // namespace

// The server's day, fixed so that the demo's due dates (relative to it) and the client's
// clock agree whatever the machine's date, also across midnight.
const QDate kServerDay(2026, 3, 10);

class DebtWindowTest : public QObject
{
    Q_OBJECT

    TavoServerProcess m_server;
    std::unique_ptr<FixedClock> m_clock; // the workstation on the server's day
    // Sits between the client and the server and records each executed method with its values. The
    // ini names its port, not the server's.
    std::unique_ptr<WireRelay> m_relay;
    // The temporary folder holding the ini; m_exeFolder makes it the client's executable folder.
    QTemporaryDir m_exeDir;
    std::unique_ptr<ExeFolderOverride> m_exeFolder;
    // The data module shared by every test of the case, connected through the relay.
    std::unique_ptr<TDM> m_dm;
    // Rebuilt for each test, so counts and the last message belong to that test alone.
    std::unique_ptr<RecordingMessageBackend> m_messages;
    // Turns null once the window is destroyed, which lets tests and cleanup wait for a window that
    // frees itself on close.
    QPointer<TFConsDivTavo> m_window;

    // Sets the global FConsDivTavo, the company and the CNPJ as start-up does, but does not show
    // the window. Each test then either calls FormShow directly or shows the window.
    TFConsDivTavo *newWindow(const QString &cnpj, const QString &empresa = QStringLiteral("1"))
    {
        auto *w = new TFConsDivTavo;
        FConsDivTavo = w;
        w->vEmpresa = empresa;
        w->vCNPJ = cnpj;
        m_window = w;
        return w;
    }

private slots:
    // The order matters: the server starts with its day fixed, the relay forwards to the server's
    // port, the ini names the relay, and only then is the data module built from that folder.
    void initTestCase()
    {
        QVERIFY(m_server.start(QString(),
                               {QStringLiteral("--today"), kServerDay.toString(Qt::ISODate)}));
        m_clock = std::make_unique<FixedClock>(QDateTime(kServerDay, QTime(10, 0)));
        m_relay = std::make_unique<WireRelay>(m_server.port());
        writeIni(m_exeDir.path(), m_relay->port());
        m_exeFolder = std::make_unique<ExeFolderOverride>(m_exeDir.path());
        m_dm = std::make_unique<TDM>();
        QVERIFY(m_dm->ServidorAtivo);
    }

    void cleanupTestCase()
    {
        // Teardown in reverse. The data module goes before the folder it was built from. The
        // server member stops when the test object is destroyed.
        m_dm.reset();
        m_exeFolder.reset();
        m_relay.reset();
        m_clock.reset();
    }

    void init()
    {
        // Each test starts with no recorded messages and an empty call log.
        m_messages = std::make_unique<RecordingMessageBackend>();
        m_relay->clear();
    }

    void cleanup()
    {
        // Deleting a null pointer does nothing, so a window that has already closed needs no work
        // here. The wait then checks that the window's destruction also cleared the global
        // pointer.
        delete m_window.data();
        QTRY_VERIFY(FConsDivTavo == nullptr);
        m_messages.reset();
    }

    void lookupAndLoadFailures_data()
    {
        QTest::addColumn<QString>("cnpj");
        QTest::addColumn<MsgKind>("kind");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QStringList>("calls");
        QTest::addColumn<bool>("ahead"); // start-up made the calls before the window showed
        // Every case below runs twice, with and without lookups asked ahead, and must give the
        // same message and the same calls both times.
        struct Case
        {
            const char *name;
            QString cnpj;
            MsgKind kind;
            QString text;
            QStringList calls;
        };
        // A blank or control-only CNPJ fails before any server call. A CNPJ is echoed with its
        // blanks kept. Each later case gets one method further before it stops.
        const Case cases[] = {
            {"empty", QString(), MsgKind::Error, "Atenção !!!\rO CNPJ não foi informado.", {}},
            {"blanks and control characters",
             " \t\r ",
             MsgKind::Error,
             "Atenção !!!\rO CNPJ não foi informado.",
             {}},
            {"not registered",
             kNotRegistered,
             MsgKind::Information,
             "O CNPJ [44.555.666/0001-81] não foi localizado no cadastro do TAVO.",
             {kLocaliza}},
            {"not registered, blanks kept",
             " " + kNotRegistered + " ",
             MsgKind::Information,
             "O CNPJ [ 44.555.666/0001-81 ] não foi localizado no cadastro do TAVO.",
             {kLocaliza}},
            {"registered, empty lookup packet",
             kInactive,
             MsgKind::Information,
             "Atenção !!!\rO CNPJ [33.444.555/0001-81] não possui débitos.",
             {kLocaliza, kRecupera}},
            {"no open debts",
             kNoDebts,
             MsgKind::Information,
             "Atenção !!!\rO CNPJ [55.666.777/0001-81] LIVRARIA LEITURA EM DIA LTDA\rNão "
             "possui débitos.",
             {kLocaliza, kRecupera, kDebitos}},
        };
        for (const bool ahead : {false, true}) {
            for (const Case &c : cases) {
                QTest::addRow("%s%s", c.name, ahead ? ", asked ahead" : "")
                    << c.cnpj << c.kind << c.text << c.calls << ahead;
            }
        }
    }
    void lookupAndLoadFailures()
    {
        QFETCH(QString, cnpj);
        QFETCH(MsgKind, kind);
        QFETCH(QString, text);
        QFETCH(QStringList, calls);
        QFETCH(bool, ahead);
        TFConsDivTavo *w = newWindow(cnpj);
        if (ahead)
            w->lookahead = std::make_unique<TaxpayerLookahead>(serverConnection(), "1", cnpj);
        QString captionBehindMessage;
        // Captures the title at the moment the message is raised, to prove that the version
        // caption came first.
        m_messages->onQuestion(
            [&](const MessageRequest &) { captionBehindMessage = w->windowTitle(); });
        // Runs the show handler directly without showing the window, so the test continues only
        // once the handler has finished.
        w->FormShow();

        QCOMPARE(m_messages->count(), 1);
        // Exactly one message: from the message component, with the caption for its kind and only
        // an OK button.
        const MessageRequest expected{MsgSource::MsgComponent, kind, msgCaption(kind), text,
                                      MsgButton::OK};
        QCOMPARE(m_messages->last(), expected);
        QCOMPARE(m_relay->executed(), calls);
        if (!calls.isEmpty()) {
            // The CNPJ goes to the server exactly as it came, and the version caption is up
            // before any message.
            QCOMPARE(m_relay->executedValues().first().value(1).toString(), cnpj);
            QCOMPARE(captionBehindMessage, kVersionCaption);
        }
        // A run that reached the debt list must have cleared the loading flag; runs that stopped
        // earlier are not checked here.
        QVERIFY(!Carregando || !calls.contains(kDebitos));
        // Every failure closes the window; QTRY keeps the event loop running until the window has
        // been destroyed.
        QTRY_VERIFY(m_window.isNull()); // closed, freed
    }

    void oneRegistrationNeedsNoChoice_data()
    {
        QTest::addColumn<int>("aheadWaitMs"); // -1: nothing asked ahead
        QTest::newRow("asked when shown") << -1;
        QTest::newRow("asked ahead") << 250;
        // The lookup's answer not waited for at start-up: the window takes it when shown.
        QTest::newRow("asked ahead, answers taken when shown") << 0;
    }
    void oneRegistrationNeedsNoChoice()
    {
        QFETCH(int, aheadWaitMs);
        // The expected due date below is the day after this clock's day, so this clock, not the
        // test case's, is the one in force.
        FixedClock clock(QDateTime(QDate(2025, 3, 31), QTime(9, 30)));
        TFConsDivTavo *w = newWindow(kOneRegistration);
        if (aheadWaitMs >= 0)
            w->lookahead = std::make_unique<TaxpayerLookahead>(serverConnection(), "1",
                                                               kOneRegistration, aheadWaitMs);
        // Any dialog would be rejected. With one registration none must appear, and cancelling
        // afterwards stops the poll before it can catch a later test's dialog.
        const auto dialog = onModalDialog([](QDialog *d) { d->reject(); });
        w->FormShow();
        dialog->cancelled = true;
        QVERIFY(!dialog->seen);
        QCOMPARE(m_messages->count(), 0);
        QCOMPARE(m_relay->executed(), QStringList({kLocaliza, kRecupera, kDebitos}));
        // The debt list call takes the company, the registration found and the module as its first
        // three values.
        QCOMPARE(m_relay->executedValues().at(2).mid(0, 3),
                 QVariantList({QStringLiteral("1"), QStringLiteral("1001"), QStringLiteral("5")}));
        QCOMPARE(w->cadastro(), QStringLiteral("1001"));
        QCOMPARE(w->modulo(), QStringLiteral("5"));
        QCOMPARE(w->Label2->text(),
                 QStringLiteral("Consulta Débitos .: PADARIA PAO QUENTE LTDA :."));
        QCOMPARE(w->windowTitle(), kVersionCaption);
        QCOMPARE(w->edVencimento->text(), QStringLiteral("01/04/2025")); // tomorrow
        QVERIFY(!Carregando);
        QVERIFY(!m_window.isNull());
        QCOMPARE(w->cdsVis.recordCount(), 7);
        // What was asked ahead serves the first load only: a reload asks the server again.
        QVERIFY(!w->lookahead);
        w->RecarregaDebitos();
        // A reload calls only the debt list again; the lookup and the registration from the first
        // show are kept.
        QCOMPARE(m_relay->executed(), QStringList({kLocaliza, kRecupera, kDebitos, kDebitos}));
        QCOMPARE(w->cdsVis.recordCount(), 7);
    }

    // A list asked ahead and never taken (the window gone first) leaves the connection fit
    // for the next call.
    void aListAskedAheadAndNotTaken()
    {
        // For both a waiting and a non-waiting lookahead, the lookahead is destroyed unused inside
        // the inner block. A direct lookup on the same connection must then still answer.
        for (const int waitMs : {250, 0}) {
            {
                TaxpayerLookahead ahead(serverConnection(), "1", kOneRegistration, waitMs);
            }
            TdtmPrincipalClient principal(serverConnection());
            QVERIFY(principal._LocalizaCNT_CNPJ("1", kOneRegistration));
        }
    }

    void severalRegistrations_data()
    {
        QTest::addColumn<QString>("action");
        QTest::addColumn<QString>("cadastro"); // empty: nothing chosen
        QTest::addColumn<bool>("ahead");       // the lookups made before the window showed
        // With no click, the current row is the first one, so confirming takes 2001.
        QTest::newRow("confirma takes the first row") << "confirma"
                                                      << "2001" << false;
        QTest::newRow("double click on the second row") << "double click"
                                                        << "2002" << false;
        // After the sort by name, the current row holds 2002, so confirming takes it.
        QTest::newRow("sorted by name, confirma") << "sort by name"
                                                  << "2002" << false;
        QTest::newRow("sair") << "sair"
                              << "" << false;
        QTest::newRow("escape") << "escape"
                                << "" << false;
        QTest::newRow("confirma, lookups asked ahead") << "confirma"
                                                       << "2001" << true;
    }

    void severalRegistrations()
    {
        QFETCH(QString, action);
        QFETCH(QString, cadastro);
        QFETCH(bool, ahead);
        TFConsDivTavo *w = newWindow(kSeveral);
        if (ahead)
            w->lookahead = std::make_unique<TaxpayerLookahead>(serverConnection(), "1", kSeveral);
        int rowsListed = 0;
        // Runs while FormShow is blocked in the selection dialog's exec(). Any other kind of modal
        // dialog is left alone, to be rejected by the timeout.
        const auto dialog = onModalDialog([&](QDialog *d) {
            auto *selecao = qobject_cast<TFSelecao *>(d);
            if (!selecao)
                return;
            rowsListed = selecao->cdsCons.recordCount();
            QTableView *grid = selecao->DBGrid1;
            if (action == u"confirma") {
                selecao->BtnConfirma->click();
            } else if (action == u"double click") {
                // The single click makes the second row current before the double click selects
                // it.
                const QRect cell = grid->visualRect(selecao->dsCons->index(1, 1));
                QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, cell.center());
                QTest::mouseDClick(grid->viewport(), Qt::LeftButton, {}, cell.center());
            } else if (action == u"sort by name") {
                selecao->DBGrid1TitleClick(1);
                selecao->BtnConfirma->click();
            } else if (action == u"sair") {
                selecao->BtnSair->click();
            } else if (action == u"escape") {
                // Escape sent to the grid must close the dialog with no choice, like Sair.
                QTest::keyClick(grid, Qt::Key_Escape);
            }
        });
        w->FormShow();
        QVERIFY(dialog->seen);
        QVERIFY(!dialog->leftOpen);
        QCOMPARE(rowsListed, 2); // the closed registration is not offered
        // Every way out without a choice gives one information message, no debt list call and a
        // window that closes.
        if (cadastro.isEmpty()) {
            QCOMPARE(m_messages->count(), 1);
            QCOMPARE(m_messages->last().kind, MsgKind::Information);
            QCOMPARE(m_messages->last().text,
                     QStringLiteral("Nenhum CNPJ foi selecionado, a consulta será interrompida."));
            QVERIFY(!m_relay->executed().contains(kDebitos));
            QTRY_VERIFY(m_window.isNull());
            return;
        }
        QCOMPARE(m_messages->count(), 0);
        QCOMPARE(w->cadastro(), cadastro);
        QCOMPARE(w->modulo(), QStringLiteral("5"));
        const QString name = cadastro == u"2001"
                                 ? QStringLiteral("COMERCIAL HORIZONTE LTDA - LOJA CENTRO")
                                 : QStringLiteral("COMERCIAL HORIZONTE LTDA - DEPOSITO");
        QCOMPARE(w->proprietario(), name);
        QCOMPARE(w->Label2->text(), "Consulta Débitos .: " + name + " :.");
        // The last call is the debt list, and it carries the chosen registration as its second
        // value.
        QCOMPARE(m_relay->executedValues().last().value(1).toString(), cadastro);
    }

    void selectionDialogLooksAsDesigned()
    {
        TFSelecao d;
        QCOMPARE(d.windowTitle(), QStringLiteral("Selecione"));
        QCOMPARE(d.LNome->text(), QStringLiteral("Selecione um Cadastro"));
        QCOMPARE(d.BtnConfirma->text(), QStringLiteral("&Confirma"));
        QCOMPARE(d.BtnSair->text(), QStringLiteral("&Sair"));
        // The hint keeps carriage returns; the tooltip check below shows them turned into line
        // feeds.
        QCOMPARE(TFSelecao::gridHint(),
                 QStringLiteral("Clique 2x para Selecionar um Registro.\r"
                                "Ou Marque o Registro Clicando 1x e Clique em [Confirma]."));
        // Shown on two lines: a lone carriage return is no line break to Qt.
        QCOMPARE(d.DBGrid1->toolTip(),
                 QStringLiteral("Clique 2x para Selecionar um Registro.\n"
                                "Ou Marque o Registro Clicando 1x e Clique em [Confirma]."));
        // The model's headers name the two columns; the widths follow.
        QCOMPARE(d.dsCons->headerData(0, Qt::Horizontal, Qt::DisplayRole).toString(),
                 QStringLiteral("CNPJ"));
        QCOMPARE(d.dsCons->headerData(1, Qt::Horizontal, Qt::DisplayRole).toString(),
                 QStringLiteral("NOME"));
        QCOMPARE(d.DBGrid1->columnWidth(0), 140);
        QCOMPARE(d.DBGrid1->columnWidth(1), 416);
        // With neither a close button nor a system menu, the dialog is left by its buttons or by
        // Escape.
        QVERIFY(!(d.windowFlags() & Qt::WindowCloseButtonHint));
        QVERIFY(!(d.windowFlags() & Qt::WindowSystemMenuHint));
    }

    // Only Control on its own, with or without the keypad flag, counts as the swallowed chord. Any
    // further modifier lets Delete through to the grid.
    void selectionGridKeys_data()
    {
        QTest::addColumn<Qt::KeyboardModifiers>("modifiers");
        QTest::addColumn<bool>("swallowed");
        QTest::newRow("ctrl+delete") << Qt::KeyboardModifiers(Qt::ControlModifier) << true;
        QTest::newRow("ctrl+delete on the keypad")
            << Qt::KeyboardModifiers(Qt::ControlModifier | Qt::KeypadModifier) << true;
        QTest::newRow("ctrl+shift+delete") << (Qt::ControlModifier | Qt::ShiftModifier) << false;
        QTest::newRow("ctrl+alt+delete") << (Qt::ControlModifier | Qt::AltModifier) << false;
        QTest::newRow("shift+delete") << Qt::KeyboardModifiers(Qt::ShiftModifier) << false;
        QTest::newRow("alt+delete") << Qt::KeyboardModifiers(Qt::AltModifier) << false;
    }
    void selectionGridKeys()
    {
        QFETCH(Qt::KeyboardModifiers, modifiers);
        QFETCH(bool, swallowed);
        // The event goes straight to the grid of a dialog that is never shown. isAccepted then
        // tells whether the key was consumed before it reached the grid's own handling.
        TFSelecao d;
        // A key the grid does not use comes back ignored from it; a swallowed one never gets there.
        QKeyEvent press(QEvent::KeyPress, Qt::Key_Delete, modifiers);
        QApplication::sendEvent(d.DBGrid1, &press);
        QCOMPARE(press.isAccepted(), swallowed);
    }

    void dueStatesAgainstTheClock_data()
    {
        // The demo's due dates are relative to the server's day.
        const QDate today = kServerDay;
        QTest::addColumn<QDateTime>("now");
        QTest::addColumn<QString>("dueToday");    // installment 4 of debt 10012
        QTest::addColumn<QString>("dueIn30Days"); // installment 5 of debt 10012
        QTest::addColumn<int>("vencidas");
        // A due date becomes overdue only once the clock passes its midnight. At midnight itself
        // installment 4 is still A and four are overdue; one second later it is V and five are.
        QTest::newRow("midnight of the due day") << QDateTime(today, QTime(0, 0)) << "A"
                                                 << "A" << 4;
        QTest::newRow("one second into the due day") << QDateTime(today, QTime(0, 0, 1)) << "V"
                                                     << "A" << 5;
        // Twenty-nine days on, one second before midnight, installment 5 is still A. The next row,
        // on its due day at noon, makes it V, so six are overdue.
        QTest::newRow("due tomorrow") << QDateTime(today.addDays(29), QTime(23, 59, 59)) << "V"
                                      << "A" << 5;
        QTest::newRow("due today at noon") << QDateTime(today.addDays(30), QTime(12, 0)) << "V"
                                           << "V" << 6;
    }
    void dueStatesAgainstTheClock()
    {
        QFETCH(QDateTime, now);
        QFETCH(QString, dueToday);
        QFETCH(QString, dueIn30Days);
        QFETCH(int, vencidas);
        FixedClock clock(now);
        TFConsDivTavo *w = newWindow(kOneRegistration);
        w->FormShow();
        ClientDataSet &list = w->cdsVis;
        QCOMPARE(list.recordCount(), 7);
        QCOMPARE(vencOf(list, 10012, 4), dueToday);
        QCOMPARE(vencOf(list, 10012, 5), dueIn30Days);
        QCOMPARE(vencOf(list, 10013, 1), QStringLiteral("V")); // no due date
        QCOMPARE(w->LParcelas->text(), QStringLiteral("7"));
        QCOMPARE(w->LVencidas->text(), QString::number(vencidas));
        // The overdue and not-yet-due counts always add up to the seven installments.
        QCOMPARE(w->LAVencer->text(), QString::number(7 - vencidas));
        // The due date field offers the day after the clock's date, in the format of dateToStr.
        QCOMPARE(w->edVencimento->text(), dateToStr(now.date().addDays(1)));
    }

    void showcaseList()
    {
        TFConsDivTavo *w = newWindow(kShowcase);
        w->FormShow();
        ClientDataSet &list = w->cdsVis;
        // The server's order, with a year repeated and the entries unchecked.
        QCOMPARE(yearEntries(*w),
                 QStringList({"2019", "2020", "2019", "2021", "2022", "2023", "2025"}));
        // Nothing is marked after a load, not even rows that could be.
        QCOMPARE(column(list, "MARCA"), QStringLiteral("NNNNNNNN"));
        QCOMPARE(w->LParcelas->text(), QStringLiteral("8"));
        QCOMPARE(w->LVencidas->text().toInt() + w->LAVencer->text().toInt(), 8);
        // all sums every row's total. markable sums only rows that are neither flagged
        // SIMPLESNACIONAL nor blocked, and all > markable proves the showcase holds rows that
        // cannot be marked.
        double all = 0, markable = 0;
        const int total = list.fieldByName(u"VRTOTAL").index();
        const QString sn = column(list, "SIMPLESNACIONAL");
        const QString blocked = column(list, "BLOQUEADA");
        for (int r = 0; r < list.recordCount(); ++r) {
            all += list.valueAt(r, total).toDouble();
            if (sn.at(r) == u'N' && blocked.at(r) == u'N')
                markable += list.valueAt(r, total).toDouble();
        }
        QVERIFY(all > markable);
        // The grand total counts every row, while each marked total stays at zero until something
        // is marked.
        QCOMPARE(w->lTotalGeral->text(), formatFloat(QStringLiteral("0.00"), all));
        for (QLabel *l : {w->LValorOriginal, w->LCorrecao, w->LMulta, w->LJuros, w->LHonorarios,
                          w->LDesconto, w->lTotal})
            QCOMPARE(l->text(), QStringLiteral("0.00"));
        // recNo counts from 1, so the first record is current and the grid's current index is on
        // row 0.
        QCOMPARE(list.recNo(), 1);
        QCOMPARE(w->DBGrid1->currentIndex().row(), 0);
    }

    // The real thing: the window shown, its first show runs the lookup and the load once, and
    // the clerk's mouse marks a row in the first data column only.
    void shownWindowLoadsOnceAndTakesClicks()
    {
        TFConsDivTavo *w = newWindow(kOneRegistration);
        // A real show: the first show event runs the lookup and the load, and the loading flag
        // clears when both are done.
        w->show();
        QTRY_VERIFY(!Carregando);
        QCOMPARE(m_relay->executed(), QStringList({kLocaliza, kRecupera, kDebitos}));
        QCOMPARE(w->size(), QSize(865, 562));
        // The minimum size equals the maximum, so the window cannot be resized.
        QCOMPARE(w->minimumSize(), w->maximumSize());
        // A second show must not load again; the short wait gives any queued show handling time to
        // run before the calls are counted.
        w->hide();
        w->show();
        QTest::qWait(50);
        QCOMPARE(m_relay->executed().size(), 3);

        QTableView *grid = w->DBGrid1;
        const auto clickAt = [&](int row, int column) {
            const QRect cell = grid->visualRect(w->dsVis->index(row, column));
            QTest::mouseMove(grid->viewport(), cell.center());
            QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, cell.center());
        };
        clickAt(1, 2); // Receita: the row becomes current, its mark stays
        // Grid row 1 is record 2, since recNo counts from 1.
        QCOMPARE(w->cdsVis.recNo(), 2);
        QCOMPARE(column(w->cdsVis, "MARCA"), QStringLiteral("NNNNNNN"));
        // Column 0 is the mark column, and a click there toggles that row's mark.
        clickAt(1, 0);
        QCOMPARE(column(w->cdsVis, "MARCA"), QStringLiteral("NSNNNNN"));
        // The clicked row is current and is the only one marked, so the marked total equals its
        // own VRTOTAL.
        const double rowTotal = w->cdsVis.fieldByName(u"VRTOTAL").asFloat();
        QCOMPARE(w->lTotal->text(), formatFloat(QStringLiteral("0.00"), rowTotal));
        QTest::mouseClick(w->BtnSair, Qt::LeftButton);
        QTRY_VERIFY(m_window.isNull());
    }

    // F5: the taxpayer's list asked for again; marks, totals and order start afresh.
    void f5ReloadsTheList()
    {
        TFConsDivTavo *w = newWindow(kShowcase);
        w->show();
        QTRY_VERIFY(!Carregando);
        QVERIFY(QTest::qWaitForWindowActive(w));
        const QStringList years = yearEntries(*w);
        // Marks, a checked year and a sort on column 2 give the reload something to undo.
        w->btnMarcaTodosClick();
        w->LSTAno->item(0)->setCheckState(Qt::Checked);
        w->DBGrid1TitleClick(2);
        QVERIFY(w->totals().vTotal > 0);
        // Only F5's calls are counted: the debt list alone, with no new lookup.
        m_relay->clear();
        QTest::keyClick(w->DBGrid1, Qt::Key_F5);
        QCOMPARE(m_relay->executed(), QStringList{kDebitos});
        QCOMPARE(column(w->cdsVis, "MARCA"), QStringLiteral("NNNNNNNN"));
        // Every marked total is back at its default.
        QCOMPARE(w->totals(), MarkTotals{});
        QCOMPARE(w->lTotal->text(), QStringLiteral("0.00"));
        QCOMPARE(yearEntries(*w), years); // the server's order again, all unchecked
        QCOMPARE(w->LSTAno->item(0)->checkState(), Qt::Unchecked);
        QCOMPARE(w->cdsVis.recNo(), 1);
        QVERIFY(!Carregando);
        QCOMPARE(m_messages->count(), 0);
    }

    // The server goes away and comes back between two actions of the window: the next action
    // connects again with the parameters of quaro.ini; while no server answers the clerk is
    // told that the connection was lost.
    void lostServerIsFoundAgain()
    {
        OwnServer own;
        QVERIFY(own.start());
        TFConsDivTavo *w = newWindow(kOneRegistration);
        w->FormShow();
        QCOMPARE(w->cdsVis.recordCount(), 7);
        // Kept to prove that reconnecting reuses this connection object; the session number shows
        // that a new session was opened on it.
        TDBXConnection *const connection = own.dm->ConServer.DBXConnection();
        QVERIFY(connection);
        const quint64 firstSession = connection->session();

        // Gone, and the event loop has seen the socket close, as between two clicks.
        own.server.kill();
        QTRY_VERIFY(!own.dm->ConServer.Connected());
        // Marks everything, so the failed reload can be shown to leave the list and its marks as
        // they were.
        w->btnMarcaTodosClick();
        // With no server answering, the reload raises the data-access error carrying the
        // connection-lost text.
        try {
            w->RecarregaDebitos();
            QFAIL("reloaded without a server");
        } catch (const EDBXError &e) {
            QCOMPARE(e.message(), connectionLostText());
        }
        // The loading flag is cleared even though the reload threw.
        QVERIFY(!Carregando);
        QCOMPARE(column(w->cdsVis, "MARCA"), QStringLiteral("SSSSSSS")); // the list stays

        // Back on its port: the next action works, on the same connection object.
        QVERIFY(own.server.restart());
        w->RecarregaDebitos();
        QCOMPARE(w->cdsVis.recordCount(), 7);
        // A successful reload clears the marks.
        QCOMPARE(column(w->cdsVis, "MARCA"), QStringLiteral("NNNNNNN"));
        QCOMPARE(own.dm->ConServer.DBXConnection(), connection);
        QVERIFY(connection->session() > firstSession);

        // Gone and back before the event loop ran: the socket is found closed before anything
        // is sent on it, and the four parameters are rebuilt from quaro.ini, now naming
        // another server.
        TavoServerProcess other;
        // A second server on another port. The ini now names it, and the first server is killed
        // without the event loop running in between.
        QVERIFY(other.start());
        other.writeClientIni(own.exeDir.path());
        own.server.kill();
        w->RecarregaDebitos();
        QCOMPARE(w->cdsVis.recordCount(), 7);
        // Rebuilt from the rewritten ini, in this order: driver, host, the second server's port
        // and the access code.
        QCOMPARE(own.dm->ConServer.Params,
                 (QStringList{QStringLiteral("DriverName=DataSnap"),
                              QStringLiteral("HostName=127.0.0.1"),
                              QStringLiteral("port=%1").arg(other.port()),
                              QStringLiteral("DSAutentica=") + QLatin1String(kAccessCode)}));
        // No message box at all: the lost connection came out as an exception, caught by the test.
        QCOMPARE(m_messages->count(), 0);
    }

    // The server gone once the calls made ahead were sent: the first of the window's calls
    // that meets it raises, as it would have, and nothing is left owed.
    void serverGoneAfterTheCallsAhead()
    {
        OwnServer own;
        QVERIFY(own.start());

        TFConsDivTavo *w = newWindow(kOneRegistration);
        // Asked ahead without waiting, so the answers are still owed when the server is killed.
        w->lookahead =
            std::make_unique<TaxpayerLookahead>(serverConnection(), "1", kOneRegistration, 0);
        own.server.kill();
        // FormShow raises from the first call that meets the dead server.
        QVERIFY_THROWS_EXCEPTION(tavo::Exception, w->FormShow());
        // The lookahead is dropped even when taking its answers fails.
        QVERIFY(!w->lookahead);
        QVERIFY(!own.dm->ConServer.Connected()); // gone with its server, owing nothing
        // The window stays open; the exception is left to whoever called FormShow.
        QVERIFY(!m_window.isNull());
    }

    // A server that goes away during the load: the error leaves FormShow for the default
    // handler, and the grid takes clicks again.
    void serverErrorDuringTheLoad()
    {
        OwnServer own;
        QVERIFY(own.start());

        TFConsDivTavo *w = newWindow(kSeveral);
        // The server dies while the selection dialog is up, so the confirm leads into a debt load
        // that then fails.
        const auto dialog = onModalDialog([&](QDialog *d) {
            own.server.kill();
            qobject_cast<TFSelecao *>(d)->BtnConfirma->click();
        });
        QVERIFY_THROWS_EXCEPTION(tavo::Exception, w->FormShow());
        QVERIFY(dialog->seen);
        // The loading flag is reset on the way out, so the grid takes clicks again.
        QVERIFY(!Carregando);
        QVERIFY(!m_window.isNull()); // still there, for the clerk to close
    }
};

QTEST_MAIN(DebtWindowTest)
#include "tst_debtwindow.moc"
