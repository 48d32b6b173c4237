// The marking rules and the seven totals, on a hand-made debt list in a window that is never
// shown (no server: the list is handed to the window as the load would receive it).
#include "DebtListFixture.h"
#include "FixedClock.h"
#include "RecordingMessageBackend.h"

#include "debtwindow/DebtGridModel.h"
#include "debtwindow/DebtList.h"
#include "debtwindow/UConsDivTAVO.h"
#include "shared/common/Exceptions.h"
#include "shared/common/FormatSettings.h"

#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QSignalSpy>
#include <QTableView>
#include <QTest>

#include <memory>

using namespace tavo;
using namespace tavo::test;

namespace {

// Fixed clock instant for the whole run: any due date before it counts as overdue ("V"), and any
// later date counts as not yet due ("A"). Row 5, due the next day, is therefore "A".
const QDateTime kNow(QDate(2025, 6, 15), QTime(10, 0));

// Rows by index: year, due state at kNow, blocked, Simples Nacional.
//   0: 2019 V --  1: 2019 A --  2: 2020 V blocked  3: 2020 A SN  4: 2021 V blocked+SN
//   5: 2019 A --  6: 2021 V (no due date), Simples Nacional neither "S" nor "N"
QList<FixtureRow> fixtureRows()
{
    // Each row's scale is a distinct power of two, so every set of marked rows adds up to a
    // different multiple of the base amounts. A total therefore shows exactly which rows were
    // counted. The scales of all seven rows add up to 127.
    return {
        {QStringLiteral("2019"), QDate(2019, 3, 15), 1},
        {QStringLiteral("2019"), QDate(2025, 7, 10), 2},
        {QStringLiteral("2020"), QDate(2020, 5, 20), 4, QStringLiteral("S")},
        {QStringLiteral("2020"), QDate(2025, 8, 1), 8, QStringLiteral("N"), QStringLiteral("S")},
        {QStringLiteral("2021"), QDate(2021, 6, 21), 16, QStringLiteral("S"), QStringLiteral("S")},
        {QStringLiteral("2019"), QDate(2025, 6, 16), 32},
        {QStringLiteral("2021"), QDate(), 64, QStringLiteral("N"), QString()},
    };
}

// Concatenates the MARCA value of each record in the list's current order, so the result changes
// with sorting, for example "SNNNNNN" when only the first record is marked.
QString marks(ClientDataSet &list)
{
    QString result;
    const int col = list.fieldByName(u"MARCA").index();
    for (int r = 0; r < list.recordCount(); ++r)
        result += list.valueAt(r, col).toString();
    return result;
}

// Finds the row of a fixture installment (PARCELA is its index + 1) in the current order.
int rowOf(ClientDataSet &list, int fixtureIndex)
{
    // Gives -1 when no record carries that PARCELA.
    const int col = list.fieldByName(u"PARCELA").index();
    for (int r = 0; r < list.recordCount(); ++r)
        if (list.valueAt(r, col).toInt() == fixtureIndex + 1)
            return r;
    return -1;
}

// The seven sums over the rows marked "S", worked out from the fixture's amounts.
MarkTotals sumsOfMarked(const QString &markString)
{
    // Position r of markString is a fixture index, not a grid row. Each sum adds kBaseAmounts[i]
    // times the row's scale, so "SNSNNNN" gives 1 + 4 = 5 times each base amount.
    const QList<FixtureRow> rows = fixtureRows();
    double sums[7] = {};
    for (int r = 0; r < markString.size(); ++r)
        if (markString.at(r) == QLatin1Char('S'))
            for (int i = 0; i < 7; ++i)
                sums[i] += kBaseAmounts[i] * rows[r].scale;
    return {sums[0], sums[1], sums[2], sums[3], sums[4], sums[5], sums[6]};
}

// A click where the clerk sees the cell: the mouse moves over it, the grid makes its row
// current, then the cell click.
void clickCell(TFConsDivTavo &w, int row, int logicalColumn)
{
    // Positions come from the logical column through the header, so a section that was dragged
    // elsewhere is still hit where it is drawn.
    QHeaderView *titles = w.DBGrid1->horizontalHeader();
    const int x =
        titles->sectionViewportPosition(logicalColumn) + titles->sectionSize(logicalColumn) / 2;
    // Four pixels below the row's top edge keeps the point inside that row.
    const int y = w.DBGrid1->rowViewportPosition(row) + 4;
    // The move must come first: it records the mouse position, which the cell click reads. Making
    // the row current before the click mirrors what the grid does.
    w.DBGrid1MouseMove(x, y);
    w.DBGrid1->setCurrentIndex(w.dsVis->index(row, logicalColumn));
    w.DBGrid1CellClick();
}

// Returns the first entry with that text. The list can hold the same year twice (2019 at entries 0
// and 3), and -1 means no entry has it.
int yearEntry(TFConsDivTavo &w, const QString &year)
{
    for (int i = 0; i < w.LSTAno->count(); ++i)
        if (w.LSTAno->item(i)->text() == year)
            return i;
    return -1;
}

// Runs "click:R", "todos", "desmarcar", "vencidas", "avencer", "ano:YYYY+" / "ano:YYYY-".
void run(TFConsDivTavo &w, const QString &operation)
{
    // "click:R" takes a fixture index, turns it into the current grid row through rowOf, and
    // clicks the mark column (logical 0). "ano:" reads four characters of year, and a trailing "+"
    // means check, anything else uncheck.
    if (operation.startsWith(u"click:"))
        clickCell(w, rowOf(w.cdsVis, operation.mid(6).toInt()), 0);
    else if (operation == u"todos")
        w.btnMarcaTodos->click();
    else if (operation == u"desmarcar")
        w.btnDesmarcar->click();
    else if (operation == u"vencidas")
        w.btnVencidas->click();
    else if (operation == u"avencer")
        w.btnAVencer->click();
    else if (operation.startsWith(u"ano:"))
        w.LSTAnoChange(yearEntry(w, operation.mid(4, 4)), operation.endsWith(u'+'));
    else
        QFAIL(qPrintable(QStringLiteral("unknown operation ") + operation));
}

// The fixture's packet with one value replaced by text; the field travels as text, as a
// server would send a value of the wrong kind.
DataPacket withTextValue(const QString &field, int row, const QString &text)
{
    // Rebuilds the fixture packet with the same rows. The chosen field is redeclared as a
    // 20-character string unless it already is one, and only the cell at (row, field) gets the
    // replacement text.
    const DataPacket good = debtListPacket(fixtureRows());
    FieldDefs defs = good.fields();
    const int col = good.indexOf(field);
    if (defs[col].type != FieldType::String)
        defs[col] = FieldDef{field, FieldType::String, 20, false};
    DataPacket packet(defs);
    packet.resize(good.rowCount());
    for (int r = 0; r < good.rowCount(); ++r)
        for (int c = 0; c < good.fieldCount(); ++c)
            packet.setValue(r, c, r == row && c == col ? QVariant(text) : good.value(r, c));
    return packet;
}

} // namespace

// Every test gets a fresh window and message recorder from init(). The clock is created once, so
// the due state of each row stays fixed for all tests.
class MarkingRulesTest : public QObject
{
    Q_OBJECT

    std::unique_ptr<FixedClock> m_clock;
    std::unique_ptr<TFConsDivTavo> m_window;
    std::unique_ptr<RecordingMessageBackend> m_messages;

    TFConsDivTavo &window() { return *m_window; }

    // Checks the seven numeric totals against the sums worked out from the fixture, then checks
    // that each total label shows its value formatted with "0.00".
    void verifyTotals(const QString &expectedMarks)
    {
        const MarkTotals expected = sumsOfMarked(expectedMarks);
        const MarkTotals got = window().totals();
        QCOMPARE(got.vOrig, expected.vOrig);
        QCOMPARE(got.vCorr, expected.vCorr);
        QCOMPARE(got.vMulta, expected.vMulta);
        QCOMPARE(got.vJuros, expected.vJuros);
        QCOMPARE(got.vHono, expected.vHono);
        QCOMPARE(got.vDescon, expected.vDescon);
        QCOMPARE(got.vTotal, expected.vTotal);
        const QString f = QStringLiteral("0.00");
        QCOMPARE(window().LValorOriginal->text(), formatFloat(f, expected.vOrig));
        QCOMPARE(window().LCorrecao->text(), formatFloat(f, expected.vCorr));
        QCOMPARE(window().LMulta->text(), formatFloat(f, expected.vMulta));
        QCOMPARE(window().LJuros->text(), formatFloat(f, expected.vJuros));
        QCOMPARE(window().LHonorarios->text(), formatFloat(f, expected.vHono));
        QCOMPARE(window().LDesconto->text(), formatFloat(f, expected.vDescon));
        QCOMPARE(window().lTotal->text(), formatFloat(f, expected.vTotal));
    }

private slots:
    // Created once before any test and kept until the end, so every window sees the same current
    // time.
    void initTestCase() { m_clock = std::make_unique<FixedClock>(kNow); }

    void init()
    {
        // The recorder exists before the window is built, and cleanup() destroys them in the
        // reverse order.
        m_messages = std::make_unique<RecordingMessageBackend>();
        m_window = std::make_unique<TFConsDivTavo>();
        QVERIFY(Carregando);
        QVERIFY(window().showDebtList(debtListPacket(fixtureRows())));
        Carregando = false; // what the end of the load does
    }

    void cleanup()
    {
        m_window.reset();
        m_messages.reset();
    }

    // Checks the state right after loading: marks reset to "N", due states, year entries, counters
    // and the grand total.
    void loadPreparesTheList()
    {
        ClientDataSet &list = window().cdsVis;
        QCOMPARE(marks(list), QStringLiteral("NNNNNNN")); // the packet said "S" everywhere
        QString venc;
        for (int r = 0; r < list.recordCount(); ++r)
            venc += list.valueAt(r, list.fieldByName(u"VENC").index()).toString();
        // Rows 0, 2, 4 and 6 are overdue; row 6 has no due date and still counts as overdue.
        QCOMPARE(venc, QStringLiteral("VAVAVAV"));
        QStringList years;
        for (int i = 0; i < window().LSTAno->count(); ++i) {
            years << window().LSTAno->item(i)->text();
            QCOMPARE(window().LSTAno->item(i)->checkState(), Qt::Unchecked);
        }
        // Years by row are 2019, 2019, 2020, 2020, 2021, 2019, 2021. A new entry appears only when
        // the year differs from the row before, which gives five entries.
        QCOMPARE(years, QStringList({"2019", "2020", "2021", "2019", "2021"}));
        QCOMPARE(window().LParcelas->text(), QStringLiteral("7"));
        // Four overdue rows (0, 2, 4, 6) and three not yet due (1, 3, 5), out of seven
        // installments.
        QCOMPARE(window().LVencidas->text(), QStringLiteral("4"));
        QCOMPARE(window().LAVencer->text(), QStringLiteral("3"));
        // Every row counts in the grand total, Simples Nacional and blocked ones too.
        QCOMPARE(window().lTotalGeral->text(), formatFloat(QStringLiteral("0.00"), 127 * 115.25));
        // recNo counts from 1, while the grid row counts from 0, so both point at the first
        // record.
        QCOMPARE(list.recNo(), 1);
        QCOMPARE(window().DBGrid1->currentIndex().row(), 0);
        verifyTotals(QStringLiteral("NNNNNNN"));
    }

    // Each case applies comma-separated operations in order. Expected marks are written in fixture
    // order, and refusals is the number of messages expected.
    void operations_data()
    {
        QTest::addColumn<QString>("operations");
        QTest::addColumn<QString>("expectedMarks");
        QTest::addColumn<int>("refusals"); // Simples Nacional messages

        QTest::newRow("click marks") << "click:0"
                                     << "SNNNNNN" << 0;
        QTest::newRow("click twice restores") << "click:0,click:0"
                                              << "NNNNNNN" << 0;
        QTest::newRow("click on blocked row") << "click:2"
                                              << "NNNNNNN" << 0;
        QTest::newRow("click on Simples Nacional row") << "click:3"
                                                       << "NNNNNNN" << 1;
        // A row that is both blocked and Simples Nacional still produces the message.
        QTest::newRow("click on blocked Simples Nacional row") << "click:4"
                                                               << "NNNNNNN" << 1;
        // Row 6 has an empty Simples Nacional value, and a click marks it.
        QTest::newRow("click on row of neither regime") << "click:6"
                                                        << "NNNNNNS" << 0;
        QTest::newRow("marcar todos") << "todos"
                                      << "SSSNNSN" << 0;
        QTest::newRow("marcar todos twice") << "todos,todos"
                                            << "SSSNNSN" << 0;
        QTest::newRow("marcar todos after clicks") << "click:0,click:1,todos"
                                                   << "SSSNNSN" << 0;
        QTest::newRow("desmarcar") << "todos,desmarcar"
                                   << "NNNNNNN" << 0;
        QTest::newRow("vencidas") << "vencidas"
                                  << "SNSNNNN" << 0;
        QTest::newRow("a vencer") << "avencer"
                                  << "NSNNNSN" << 0;
        QTest::newRow("vencidas then a vencer is marcar todos") << "vencidas,avencer"
                                                                << "SSSNNSN" << 0;
        // Vencidas adds to the marks already set: row 1, clicked before, stays marked.
        QTest::newRow("vencidas keeps clicked rows") << "click:1,vencidas"
                                                     << "SSSNNNN" << 0;
        QTest::newRow("a vencer after marcar todos") << "todos,avencer"
                                                     << "SSSNNSN" << 0;
        // Checking the first 2019 entry marks every 2019 row, including row 5, which belongs to
        // the later 2019 entry.
        QTest::newRow("year checked") << "ano:2019+"
                                      << "SSNNNSN" << 0;
        // Checking a year marks the blocked row 2 but not the Simples Nacional row 3 of that year.
        QTest::newRow("year checked marks blocked row") << "ano:2020+"
                                                        << "NNSNNNN" << 0;
        QTest::newRow("year checked after marcar todos") << "todos,ano:2019+"
                                                         << "SSSNNSN" << 0;
        // Unchecking a year unmarks its rows even when they were marked by a click.
        QTest::newRow("year unchecked unmarks clicked row") << "click:0,ano:2019-"
                                                            << "NNNNNNN" << 0;
        QTest::newRow("year unchecked after vencidas") << "vencidas,ano:2019-"
                                                       << "NNSNNNN" << 0;
        QTest::newRow("year unchecked unmarks blocked row") << "todos,ano:2020-"
                                                            << "SSNNNSN" << 0;
        // A row of neither regime keeps the totals equal to the sums over marked rows.
        QTest::newRow("desmarcar unmarks row of neither regime") << "click:6,desmarcar"
                                                                 << "NNNNNNN" << 0;
        QTest::newRow("marcar todos counts row of neither regime") << "click:6,todos"
                                                                   << "SSSNNSS" << 0;
        QTest::newRow("neither regime, marcar todos, click") << "click:6,todos,click:6"
                                                             << "SSSNNSN" << 0;
    }
    // Runs the case's operations on a freshly loaded window, then checks marks, totals and the
    // recorded messages.
    void operations()
    {
        QFETCH(QString, operations);
        QFETCH(QString, expectedMarks);
        QFETCH(int, refusals);
        for (const QString &op : operations.split(u','))
            run(window(), op);
        // Marks are compared in fixture order, whatever row the operations left current.
        QString got;
        // Each mark is read through rowOf, so an operation that re-sorted or moved the current row
        // does not change the comparison.
        for (int i = 0; i < int(expectedMarks.size()); ++i)
            got += window()
                       .cdsVis
                       .valueAt(rowOf(window().cdsVis, i),
                                window().cdsVis.fieldByName(u"MARCA").index())
                       .toString();
        QCOMPARE(got, expectedMarks);
        verifyTotals(expectedMarks);
        QCOMPARE(m_messages->count(), refusals);
        // Every recorded message must be the Simples Nacional refusal, shown as information.
        for (const MessageRequest &m : m_messages->questions()) {
            QCOMPARE(m.kind, MsgKind::Information);
            QCOMPARE(m.text, QStringLiteral(
                                 "Não não é possível selecionar os débitos do simples nacional."));
        }
    }

    // Marking follows the visual position of the clicked cell, not the logical column. With
    // Receita dragged to the front, a click on Receita toggles the mark and a click on the mark
    // column does not.
    void clickIsPositional_data()
    {
        QTest::addColumn<int>("dragFrom"); // visual index moved to the first data position; -1 none
        QTest::addColumn<int>("logicalColumn");
        QTest::addColumn<bool>("loading");
        QTest::addColumn<bool>("toggles");
        QTest::newRow("mark column") << -1 << 0 << false << true;
        QTest::newRow("due-state column") << -1 << 1 << false << false;
        QTest::newRow("Receita column") << -1 << 2 << false << false;
        QTest::newRow("last column") << -1 << 14 << false << false;
        QTest::newRow("Receita dragged first, clicked") << 2 << 2 << false << true;
        QTest::newRow("Receita dragged first, mark clicked") << 2 << 0 << false << false;
        QTest::newRow("while loading") << -1 << 0 << true << false;
    }
    // Clicks row 0 in the given column and checks the mark, the current record, and the recorded
    // mouse cell.
    void clickIsPositional()
    {
        QFETCH(int, dragFrom);
        QFETCH(int, logicalColumn);
        QFETCH(bool, loading);
        QFETCH(bool, toggles);
        if (dragFrom >= 0)
            window().DBGrid1->horizontalHeader()->moveSection(dragFrom, 0);
        // Carregando is set only around the click, so the checks after it run with loading off.
        Carregando = loading;
        clickCell(window(), 0, logicalColumn);
        Carregando = false;
        QCOMPARE(marks(window().cdsVis).at(0), toggles ? QLatin1Char('S') : QLatin1Char('N'));
        QCOMPARE(window().cdsVis.recNo(), 1);
        const int visual = window().DBGrid1->horizontalHeader()->visualIndex(logicalColumn);
        // posicaoMouse counts from 1: column visual + 1, row 1 for grid row 0. For Receita dragged
        // first this gives (1, 1).
        QCOMPARE(window().posicaoMouse(), QPoint(visual + 1, 1));
    }

    void mouseOffTheCellsIsNoCell()
    {
        // Forty pixels past the top of the last row's position, which the test treats as outside
        // any cell.
        const int belowLastRow = window().DBGrid1->rowViewportPosition(6) + 40;
        window().DBGrid1MouseMove(5, belowLastRow);
        // (-1, -1) means the mouse is over no cell, and the following click then marks nothing.
        QCOMPARE(window().posicaoMouse(), QPoint(-1, -1));
        window().DBGrid1CellClick();
        QCOMPARE(marks(window().cdsVis), QStringLiteral("NNNNNNN"));
    }

    void clickOnEmptyOrClosedListDoesNothing()
    {
        window().cdsVis.close();
        window().DBGrid1MouseMove(5, 5);
        window().DBGrid1CellClick(); // must not touch the closed list
        window().btnMarcaTodos->click();
        QCOMPARE(m_messages->count(), 0);
        verifyTotals(QStringLiteral("NNNNNNN"));
    }

    // Each bulk operation may emit dataChanged or modelReset, but exactly one of them, once.
    void bulkOperationRefreshesTheGridOnce_data()
    {
        QTest::addColumn<QString>("operation");
        for (const char *op : {"todos", "desmarcar", "vencidas", "avencer", "ano:2019+"})
            QTest::newRow(op) << QString::fromLatin1(op);
    }
    void bulkOperationRefreshesTheGridOnce()
    {
        QFETCH(QString, operation);
        if (operation == u"desmarcar")
            run(window(), QStringLiteral("todos"));
        QSignalSpy changed(window().dsVis, &QAbstractItemModel::dataChanged);
        QSignalSpy reset(window().dsVis, &QAbstractItemModel::modelReset);
        run(window(), operation);
        QCOMPARE(changed.count() + reset.count(), 1);
        // The walk ends on the last row, which stays current.
        QCOMPARE(window().cdsVis.recNo(), 7);
        QCOMPARE(window().DBGrid1->currentIndex().row(), 6);
    }

    // Only item changes emitted by the list count as the user's. Changes made from code during
    // desmarcar do not emit itemChanged and so do not mark or unmark.
    void yearListReactsToTheUserOnly()
    {
        QSignalSpy userChanges(window().LSTAno, &QListWidget::itemChanged);
        // A check by the user (the same item change a click on its box makes).
        window().LSTAno->item(0)->setCheckState(Qt::Checked);
        QCOMPARE(userChanges.count(), 1);
        QCOMPARE(marks(window().cdsVis), QStringLiteral("SSNNNSN"));
        verifyTotals(QStringLiteral("SSNNNSN"));
        // Desmarcar unchecks every entry from code: no change event.
        window().btnDesmarcar->click();
        QCOMPARE(userChanges.count(), 1);
        QCOMPARE(window().LSTAno->item(0)->checkState(), Qt::Unchecked);
        QCOMPARE(marks(window().cdsVis), QStringLiteral("NNNNNNN"));
        verifyTotals(QStringLiteral("NNNNNNN"));
        // Unchecking by the user unmarks the year again, also rows marked otherwise.
        window().LSTAno->item(0)->setCheckState(Qt::Checked);
        window().btnVencidas->click();
        // Vencidas has marked rows 0 and 2. Unchecking 2019 then unmarks 0, 1 and 5, so only row 2
        // stays marked.
        window().LSTAno->item(0)->setCheckState(Qt::Unchecked);
        QCOMPARE(marks(window().cdsVis), QStringLiteral("NNSNNNN"));
        verifyTotals(QStringLiteral("NNSNNNN"));
    }

    // Sorting by a title click reorders the records and makes the first one current, without
    // changing marks or totals.
    void titleClickSortsAndMakesFirstRowCurrent()
    {
        // Fixture row 1 is marked, so sorting by MARCA puts it last.
        run(window(), QStringLiteral("click:1"));
        window().DBGrid1TitleClick(0); // "....." of MARCA: "N" before "S"
        QCOMPARE(marks(window().cdsVis), QStringLiteral("NNNNNNS"));
        QCOMPARE(window().cdsVis.recNo(), 1);
        QCOMPARE(window().DBGrid1->currentIndex().row(), 0);
        window().DBGrid1TitleClick(1); // VENC: "A" before "V"
        const int venc = window().cdsVis.fieldByName(u"VENC").index();
        QString states;
        for (int r = 0; r < 7; ++r)
            states += window().cdsVis.valueAt(r, venc).toString();
        // Three rows not yet due come first, followed by the four overdue ones.
        QCOMPARE(states, QStringLiteral("AAAVVVV"));
        // Sorting changes neither marks nor totals.
        verifyTotals(QStringLiteral("NSNNNNN"));
    }

    // A list that cannot be read is not shown at all: no rows, zero counters and totals, no
    // years, marking off, also when it replaces a list the clerk was working on.
    void unreadableListLeavesNoListBehind_data()
    {
        // The expected messages count rows from 1 ("Linha 3" for row 2) and quote the offending
        // text.
        QTest::addColumn<QString>("field");
        QTest::addColumn<int>("row");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("message");
        QTest::newRow("year not a number")
            << "EXERCICIO" << 2 << "S/N"
            << "Não foi possível carregar a lista de débitos.\r"
               "Linha 3, campo EXERCICIO: 'S/N' não é um valor inteiro válido";
        QTest::newRow("year on the last row")
            << "EXERCICIO" << 6 << "20x1"
            << "Não foi possível carregar a lista de débitos.\r"
               "Linha 7, campo EXERCICIO: '20x1' não é um valor inteiro válido";
        QTest::newRow("no such day")
            << "VENCIMENTO" << 1 << "31/02/2026"
            << "Não foi possível carregar a lista de débitos.\r"
               "Linha 2, campo VENCIMENTO: '31/02/2026' não é uma data e hora válida";
        QTest::newRow("amount not a number")
            << "VRTOTAL" << 0 << "12,3,4"
            << "Não foi possível carregar a lista de débitos.\r"
               "Linha 1, campo VRTOTAL: '12,3,4' não é um valor de ponto flutuante válido";
    }
    // Before the bad load, every row is marked and the list is sorted by column 3. The checks
    // below show that none of that survives the failed load.
    void unreadableListLeavesNoListBehind()
    {
        QFETCH(QString, field);
        QFETCH(int, row);
        QFETCH(QString, text);
        QFETCH(QString, message);
        TFConsDivTavo &w = window();
        run(w, QStringLiteral("todos")); // the clerk was working on the loaded list
        w.DBGrid1TitleClick(3);
        try {
            // The conversion error escapes from showDebtList, so reaching QFAIL means the packet
            // was accepted.
            w.showDebtList(withTextValue(field, row, text));
            QFAIL("the list was shown");
        } catch (const EConvertError &e) {
            QCOMPARE(e.message(), message);
        }
        // The list is closed and the grid model holds no rows.
        QVERIFY(!w.cdsVis.active());
        QCOMPARE(w.dsVis->rowCount(), 0);
        QCOMPARE(w.LSTAno->count(), 0);
        for (QLabel *l : {w.LParcelas, w.LVencidas, w.LAVencer})
            QCOMPARE(l->text(), QStringLiteral("0"));
        QCOMPARE(w.lTotalGeral->text(), QStringLiteral("0.00"));
        verifyTotals(QStringLiteral("NNNNNNN"));
        // All marking controls and printing are disabled.
        for (QWidget *control :
             std::initializer_list<QWidget *>{w.btnMarcaTodos, w.btnDesmarcar, w.btnVencidas,
                                              w.btnAVencer, w.LSTAno, w.BtnImprimir})
            QVERIFY(!control->isEnabled());
        // Every marking operation is inert: nothing raised, nothing said, totals stay zero.
        w.btnMarcaTodosClick();
        // The handlers are called directly, bypassing the disabled buttons, and the Space key
        // below goes straight to the grid.
        w.btnDesmarcarClick();
        w.btnVencidasClick();
        w.btnAVencerClick();
        w.MarcaAno(QStringLiteral("2019"), true);
        w.DBGrid1MouseMove(5, 5);
        w.DBGrid1CellClick();
        QTest::keyClick(w.DBGrid1, Qt::Key_Space);
        QCOMPARE(m_messages->count(), 0);
        verifyTotals(QStringLiteral("NNNNNNN"));
        // Printing with no marks produces exactly one message.
        w.BtnImprimirClick(); // nothing is marked, and the clerk is told so
        QCOMPARE(m_messages->count(), 1);
        QCOMPARE(m_messages->last().text,
                 QStringLiteral("É necessário marcar os Lançamentos que constituirão o Boleto."));

        // A readable list afterwards is shown whole, in the server's order, marking on again.
        QVERIFY(w.showDebtList(debtListPacket(fixtureRows())));
        // Seven records with PARCELA 1 current shows the first record of the server's order, not
        // the column-3 sort from before.
        QCOMPARE(w.cdsVis.recordCount(), 7);
        QCOMPARE(w.cdsVis.fieldByName(u"PARCELA").asInteger(), 1);
        QCOMPARE(w.LSTAno->count(), 5);
        QVERIFY(w.btnMarcaTodos->isEnabled() && w.BtnImprimir->isEnabled());
        // Vencidas gives the same marks as on a freshly loaded window.
        run(w, QStringLiteral("vencidas"));
        verifyTotals(QStringLiteral("SNSNNNN"));
    }

    // Space on the grid toggles the current row's mark under the click's rules, whichever
    // cell of the row is current.
    void spaceMarksTheCurrentRow_data()
    {
        // The fixture row is turned into the current grid row through rowOf, and the column picks
        // which cell of that row is current.
        QTest::addColumn<int>("fixtureRow");
        QTest::addColumn<int>("column"); // the current cell's logical column
        QTest::addColumn<int>("presses");
        QTest::addColumn<QString>("expectedMarks");
        QTest::addColumn<int>("refusals");
        QTest::newRow("mark cell") << 0 << 0 << 1 << "SNNNNNN" << 0;
        QTest::newRow("Receita cell") << 1 << 2 << 1 << "NSNNNNN" << 0;
        // Two presses toggle the mark on and then off again.
        QTest::newRow("last cell, twice") << 5 << 14 << 2 << "NNNNNNN" << 0;
        QTest::newRow("blocked row") << 2 << 2 << 1 << "NNNNNNN" << 0;
        // The Simples Nacional refusal shows its message for the key as it does for a click.
        QTest::newRow("Simples Nacional row") << 3 << 6 << 1 << "NNNNNNN" << 1;
    }
    void spaceMarksTheCurrentRow()
    {
        QFETCH(int, fixtureRow);
        QFETCH(int, column);
        QFETCH(int, presses);
        QFETCH(QString, expectedMarks);
        QFETCH(int, refusals);
        TFConsDivTavo &w = window();
        // Moves the mouse away from every cell, so only the current row can decide the mark.
        w.DBGrid1MouseMove(-5, -5); // the mouse is elsewhere: the key does not depend on it
        w.DBGrid1->setCurrentIndex(w.dsVis->index(rowOf(w.cdsVis, fixtureRow), column));
        for (int i = 0; i < presses; ++i)
            QTest::keyClick(w.DBGrid1, Qt::Key_Space);
        QCOMPARE(marks(w.cdsVis), expectedMarks);
        verifyTotals(expectedMarks);
        QCOMPARE(m_messages->count(), refusals);
        // The current record matches the current grid row (recNo counts from 1).
        QCOMPARE(w.cdsVis.recNo(), rowOf(w.cdsVis, fixtureRow) + 1);
    }

    void spaceIsIgnoredWhileLoadingAndWhenHeldDown()
    {
        // The load leaves grid row 0 current, so an accepted press marks fixture row 0.
        TFConsDivTavo &w = window();
        Carregando = true;
        QTest::keyClick(w.DBGrid1, Qt::Key_Space);
        Carregando = false;
        QCOMPARE(marks(w.cdsVis), QStringLiteral("NNNNNNN"));
        QTest::keyClick(w.DBGrid1, Qt::Key_Space);
        // The final true marks this press as auto-repeat, which is what holding the key down
        // produces.
        QKeyEvent repeated(QEvent::KeyPress, Qt::Key_Space, Qt::NoModifier, QStringLiteral(" "),
                           true);
        QApplication::sendEvent(w.DBGrid1, &repeated);
        QCOMPARE(marks(w.cdsVis), QStringLiteral("SNNNNNN"));
        // With a modifier it is not the marking key.
        QTest::keyClick(w.DBGrid1, Qt::Key_Space, Qt::ControlModifier);
        QCOMPARE(marks(w.cdsVis), QStringLiteral("SNNNNNN"));
    }

    // One case per field, each removed from the declared list.
    void packetWithoutADeclaredFieldIsAClearError_data()
    {
        QTest::addColumn<QString>("missing");
        for (const char *f : {"MARCA", "VENC", "VRTOTAL", "SIMPLESNACIONAL"})
            QTest::newRow(f) << QString::fromLatin1(f);
    }
    void packetWithoutADeclaredFieldIsAClearError()
    {
        QFETCH(QString, missing);
        // Takes the full field list the window declares, then removes the missing field from it.
        ClientDataSet declared;
        declareDebtListFields(declared);
        FieldDefs defs = declared.fieldDefs();
        defs.removeIf([&](const FieldDef &d) { return d.name == missing; });
        DataPacket packet(defs);
        // The packet gets one row of default values.
        packet.appendRow();
        try {
            window().showDebtList(packet);
            QFAIL("the packet was opened");
        } catch (const EDatabaseError &e) {
            // The message names the dataset cdsVis and the field that is missing.
            QCOMPARE(e.message(), QStringLiteral("cdsVis: Field '%1' not found").arg(missing));
        }
        // The failed open leaves the list closed and the grid empty.
        QVERIFY(!window().cdsVis.active());
        QCOMPARE(window().dsVis->rowCount(), 0);
    }
};

// QTEST_MAIN builds the application and runs the private slots in the order declared, with init
// and cleanup around each test.
QTEST_MAIN(MarkingRulesTest)
#include "tst_markingrules.moc"
