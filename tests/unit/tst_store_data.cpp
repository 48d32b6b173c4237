// Demo data, taxpayer lookup, company record and the debt list with its amounts.
#include "TestDatabase.h"
#include "store/CorrectionIndex.h"
#include "store/DebtListLayout.h"
#include "store/DebtRules.h"
#include "store/DemoData.h"
#include "store/Identifiers.h"
#include "store/Schema.h"
#include "store/SqlSupport.h"
#include "store/Store.h"
#include "store/StoredDates.h"

#include "shared/common/FormatSettings.h"

#include <QSqlQuery>
#include <QTemporaryDir>
#include <QtTest>

using namespace tavo;
using namespace tavo::server;
using tavo::test::TestDatabase;

namespace {
// Fixed day passed as "today" to every debt-list call, so due states, days late and amounts below
// never depend on the real clock. For example, 31/05/2025 to this day is the 15 days late used in
// the amount cases.
const QDate kToday(2025, 6, 15);

// Collects one column of a packet as text, found by name, in row order. Tests can then compare a
// whole column with one joined string such as "VVVVAAV". An empty packet gives an empty list,
// which joins to the empty string the "nothing open" cases expect.
QStringList columnText(const DataPacket &p, const char *field)
{
    QStringList values;
    const int col = p.indexOf(QString::fromLatin1(field));
    for (int r = 0; r < p.rowCount(); ++r)
        values << p.value(r, col).toString();
    return values;
}

double amount(const DataPacket &p, int row, const char *field)
{
    return p.value(row, p.indexOf(QString::fromLatin1(field))).toDouble();
}
} // namespace

// Every slot shares one database file, made by TestDatabase in a temporary directory, and one
// Store opened on it after Store::initialize has run on that file. The upgrade slot builds its own
// second file, so the shared store is never the one being upgraded.
class TestStoreData : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;
    // create() returns the location to open; an empty result is treated as failure by
    // initTestCase.
    TestDatabase m_databases;
    // Kept so slots can run Store::initialize again on the same file or open their own connection
    // to it.
    QString m_file;
    // A pointer, so the Store is built only after Store::initialize has prepared the file, and
    // released in cleanupTestCase.
    std::unique_ptr<Store> m_store;

    // Debt list of one registration on kToday, with modulo defaulting to "5", the module most
    // expectations are written for.
    DataPacket debts(const char *empresa, const char *cadastro, const char *modulo = "5")
    {
        return m_store->recuperaPrcDivida(QString::fromLatin1(empresa),
                                          QString::fromLatin1(cadastro),
                                          QString::fromLatin1(modulo), kToday);
    }

private slots:
    // The order is required: the directory must exist, the file is created in it, initialize
    // prepares it, and only then is a Store opened on it.
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        m_file = m_databases.create(m_dir.filePath(QStringLiteral("tavo.db")));
        QVERIFY(!m_file.isEmpty());
        Store::initialize(m_file);
        m_store = std::make_unique<Store>(m_file);
    }
    // Releases the store before the members are destroyed, so QTemporaryDir removes a directory no
    // Store still uses.
    void cleanupTestCase() { m_store.reset(); }

    // A store of the first schema version, on either database, is taken to this one in
    // place by the same steps: afterwards it answers as a new store does.
    void aFirstVersionStoreIsUpgradedInPlace()
    {
        // A second TestDatabase and file, so the shared store keeps its current version while this
        // one starts old.
        TestDatabase databases;
        const QString location = databases.create(m_dir.filePath(QStringLiteral("v1.db")));
        QVERIFY(!location.isEmpty());
        {
            // Builds a version-1 store by hand in one committed write transaction: current schema,
            // demo data, then stored version 1. The block closes the connection before initialize
            // opens the file.
            ScopedConnection connection(QStringLiteral("make-v1"), location);
            WriteTransaction transaction(connection.db());
            createSchema(connection.db());
            fillDemoData(connection.db());
            setStoredSchemaVersion(connection.db(), 1);
            transaction.commit();
        }
        // Seeing version 1, initialize must bring the stored version up to kSchemaVersion, which
        // the next block reads back.
        Store::initialize(location);
        {
            ScopedConnection connection(QStringLiteral("check-v1"), location);
            QCOMPARE(storedSchemaVersion(connection.db()), kSchemaVersion);
        }
        // The upgraded store must give, for registration 1001, a packet equal to the one from the
        // shared new store, fields, rows and amounts alike.
        Store upgraded(location);
        QCOMPARE(upgraded.recuperaPrcDivida("1", "1001", "5", kToday),
                 m_store->recuperaPrcDivida("1", "1001", "5", kToday));
    }

    void initializeTwiceKeepsTheData()
    {
        // One row with four counts: EMPRESA, CONTRIBUINTE, PARCELA and INDICE_CORRECAO, taken
        // before and after a second initialize.
        const DataPacket before = m_store->consultas(QStringLiteral(
            "SELECT (SELECT COUNT(*) FROM EMPRESA) AS E, (SELECT COUNT(*) FROM CONTRIBUINTE) AS C,"
            " (SELECT COUNT(*) FROM PARCELA) AS P, (SELECT COUNT(*) FROM INDICE_CORRECAO) AS I"));
        // Running initialize again on a current store must neither reseed nor clear any table.
        Store::initialize(m_file);
        const DataPacket after = m_store->consultas(QStringLiteral(
            "SELECT (SELECT COUNT(*) FROM EMPRESA) AS E, (SELECT COUNT(*) FROM CONTRIBUINTE) AS C,"
            " (SELECT COUNT(*) FROM PARCELA) AS P, (SELECT COUNT(*) FROM INDICE_CORRECAO) AS I"));
        QCOMPARE(after, before);
        // Column 0 is the EMPRESA count: three companies, coded 1, 2 and 7 in companyRecord.
        QCOMPARE(before.value(0, 0).toInt(), 3);
        // Column 2 counts PARCELA rows; registration 6001 alone lists 5,200 installments.
        QVERIFY(before.value(0, 2).toInt() > 5200);
    }

    // Punctuation is optional, and a check digit off by one fails, whether first or second.
    // Thirteen digits fail, as does the empty string. Every demo CNPJ must pass so the seeded
    // companies and taxpayers stay valid.
    void cnpjCheckDigits_data()
    {
        QTest::addColumn<QString>("cnpj");
        QTest::addColumn<bool>("valid");
        QTest::newRow("formatted") << "11.222.333/0001-81" << true;
        QTest::newRow("digits only") << "11222333000181" << true;
        QTest::newRow("first check digit wrong") << "11.222.333/0001-91" << false;
        QTest::newRow("second check digit wrong") << "11.222.333/0001-82" << false;
        QTest::newRow("13 digits") << "1122233300018" << false;
        QTest::newRow("empty") << "" << false;
        // Every CNPJ of the demo data (docs/data.md).
        for (const char *demo : {"13.579.246/0001-01", "24.680.135/0001-03", "70.707.070/0001-60",
                                 "22.333.444/0001-81", "33.444.555/0001-81", "44.555.666/0001-81",
                                 "55.666.777/0001-81", "66.777.888/0001-81", "77.888.999/0001-81",
                                 "88.999.000/0001-98", "99.000.111/0001-65"})
            QTest::newRow(demo) << QString::fromLatin1(demo) << true;
    }
    // Checks isValidCnpj alone, with no store involved.
    void cnpjCheckDigits()
    {
        QFETCH(QString, cnpj);
        QFETCH(bool, valid);
        QCOMPARE(isValidCnpj(cnpj), valid);
    }

    // Each row gives the company code and CNPJ as typed, whether localizaCntCnpj finds the
    // taxpayer, and the registrations recuperaCntCnpj lists, joined by commas in listing order.
    // Company codes match as numbers ("001" as 1, "007" as 7), and CNPJs match by digits, with
    // blanks around them ignored. A code like "x1" or a CNPJ with no digits finds nothing without
    // throwing.
    void taxpayerLookup_data()
    {
        QTest::addColumn<QString>("empresa");
        QTest::addColumn<QString>("cnpj");
        QTest::addColumn<bool>("registered");
        QTest::addColumn<QString>("activeRegistrations");
        QTest::newRow("everyday") << "1"
                                  << "11.222.333/0001-81" << true << "1001";
        QTest::newRow("digits only") << "1"
                                     << "11222333000181" << true << "1001";
        QTest::newRow("blanks and zeros") << "001"
                                          << " 11.222.333/0001-81 " << true << "1001";
        QTest::newRow("several registrations") << "1"
                                               << "22.333.444/0001-81" << true << "2001,2002";
        // Registered, so localizaCntCnpj answers true, yet the listing is empty: the lookup does
        // not depend on an active registration.
        QTest::newRow("no active registration") << "1"
                                                << "33.444.555/0001-81" << true << "";
        QTest::newRow("not registered") << "1"
                                        << "44.555.666/0001-81" << false << "";
        // The same CNPJ as "everyday" under company 2 is not found: taxpayers are looked up within
        // their company only.
        QTest::newRow("other company's taxpayer") << "2"
                                                  << "11.222.333/0001-81" << false << "";
        QTest::newRow("company 2") << "2"
                                   << "88.999.000/0001-98" << true << "1001";
        QTest::newRow("company 007") << "007"
                                     << "99.000.111/0001-65" << true << "7001";
        QTest::newRow("no digits") << "1"
                                   << "abc" << false << "";
        QTest::newRow("company not a number") << "x1"
                                              << "11.222.333/0001-81" << false << "";
    }
    // Besides the registrations, the packet must carry COD_CNT, NOME_CNT and CNPJ_CNT even when
    // empty. Each listed CNPJ must equal the asked one digit for digit, whatever formatting either
    // side has.
    void taxpayerLookup()
    {
        QFETCH(QString, empresa);
        QFETCH(QString, cnpj);
        QFETCH(bool, registered);
        QFETCH(QString, activeRegistrations);
        QCOMPARE(m_store->localizaCntCnpj(empresa, cnpj), registered);
        const DataPacket found = m_store->recuperaCntCnpj(empresa, cnpj);
        QCOMPARE(columnText(found, "COD_CNT").join(u','), activeRegistrations);
        for (const char *field : {"COD_CNT", "NOME_CNT", "CNPJ_CNT"})
            QVERIFY2(found.indexOf(QString::fromLatin1(field)) >= 0, field);
        for (const QString &c : columnText(found, "CNPJ_CNT"))
            QCOMPARE(digitsOnly(c), digitsOnly(cnpj));
    }

    // Company code as typed, the COD_EMP expected back (0 for no company) and its PADRAOGUIA_EMP.
    void companyRecord_data()
    {
        QTest::addColumn<QString>("empresa");
        QTest::addColumn<int>("code");
        QTest::addColumn<QString>("padraoGuia");
        QTest::newRow("1") << "1" << 1 << "F";
        QTest::newRow("2") << "2" << 2 << "B";
        QTest::newRow("007") << "007" << 7 << "F";
        QTest::newRow("unknown") << "3" << 0 << "";
    }
    // All eight columns must exist even for an unknown company, which answers with zero rows
    // rather than an error.
    void companyRecord()
    {
        QFETCH(QString, empresa);
        QFETCH(int, code);
        QFETCH(QString, padraoGuia);
        const DataPacket company = m_store->carregaEmpresa(empresa);
        for (const char *field : {"COD_EMP", "NOME_EMP", "CNPJ_EMP", "PADRAOGUIA_EMP",
                                  "FEBRABAN_EMP", "BANCO_EMP", "AGENCIA_EMP", "CONTA_EMP"})
            QVERIFY2(company.indexOf(QString::fromLatin1(field)) >= 0, field);
        if (code == 0) {
            QCOMPARE(company.rowCount(), 0);
            return;
        }
        QCOMPARE(company.rowCount(), 1);
        auto text = [&](const char *f) {
            return company.value(0, company.indexOf(QString::fromLatin1(f))).toString();
        };
        // "007" comes back as the number 7, so codes are matched numerically.
        QCOMPARE(company.value(0, company.indexOf(u"COD_EMP")).toInt(), code);
        QCOMPARE(text("PADRAOGUIA_EMP"), padraoGuia);
        QVERIFY(isValidCnpj(text("CNPJ_EMP")));
        // The stored CNPJ is already in the form formatCnpj gives, so companies keep it
        // punctuated, not as bare digits.
        QCOMPARE(text("CNPJ_EMP"), formatCnpj(text("CNPJ_EMP")));
        // FEBRABAN_EMP is exactly four digits.
        QVERIFY(
            QRegularExpression(QStringLiteral("^\\d{4}$")).match(text("FEBRABAN_EMP")).hasMatch());
        QVERIFY(!text("NOME_EMP").isEmpty());
        QVERIFY(!text("BANCO_EMP").isEmpty());
    }

    // The record the client's grid is declared with; a change here breaks every client.
    void debtListRecordLayout()
    {
        // Each field is rendered as "name type size", with size 0 for the non-string types. The
        // whole layout is then compared at once, so any change to order, type or width fails.
        const DataPacket p = debts("1", "1001");
        QStringList layout;
        for (const FieldDef &f : p.fields())
            layout << QStringLiteral("%1 %2 %3").arg(f.name, fieldTypeName(f.type)).arg(f.size);
        QCOMPARE(layout.join(u", "),
                 QStringLiteral(
                     "MARCA string 1, VENC fixedchar 1, RECEITA string 60, EXERCICIO string 4, "
                     "PARCELA integer 0, VENCIMENTO date 0, TIPO string 30, VRORIGINAL float 0, "
                     "VRCORRECAO float 0, VRMULTA float 0, VRJUROS float 0, VRHONORARIOS float 0, "
                     "VRDESCONTO float 0, VRTOTAL float 0, DIVIDA integer 0, CADASTRO string 25, "
                     "TP integer 0, VRDESCOPRINCIPAL float 0, VRDESCOCORRECAO float 0, "
                     "VRDESCOMULTA float 0, VRDESCOJUROS float 0, VRCUSTA float 0, "
                     "VRACRESCIMO float 0, SEGUNDAVIA string 1, BLOQUEADA string 1, "
                     "SIMPLESNACIONAL string 1"));
    }

    // Each row gives the EXERCICIO values joined by commas and the VENC letters joined, in listing
    // order. The strings fix both how many rows come back and their order. The showcase lists
    // 2019, 2019, 2020, 2019, so the list is not ordered by year alone.
    void debtListOfEachDemoRegistration_data()
    {
        QTest::addColumn<QString>("empresa");
        QTest::addColumn<QString>("cadastro");
        QTest::addColumn<QString>("modulo");
        QTest::addColumn<QString>("years");
        QTest::addColumn<QString>("dueState");
        QTest::newRow("everyday") << "1"
                                  << "1001"
                                  << "5"
                                  << "2024,2025,2025,2025,2025,2025,2025"
                                  << "VVVVAAV";
        // Module "1" narrows registration 1001 to one row, against seven in module 5.
        QTest::newRow("everyday, module 1") << "1"
                                            << "1001"
                                            << "1"
                                            << "2025"
                                            << "A";
        QTest::newRow("showcase") << "1"
                                  << "5001"
                                  << "5"
                                  << "2019,2019,2020,2019,2021,2022,2023,2025"
                                  << "VVVVVVVA";
        QTest::newRow("several: store") << "1"
                                        << "2001"
                                        << "5"
                                        << "2024,2024"
                                        << "VV";
        QTest::newRow("several: warehouse") << "1"
                                            << "2002"
                                            << "5"
                                            << "2025"
                                            << "A";
        // A registration with nothing open and an unknown one both answer with an empty list, not
        // an error.
        QTest::newRow("nothing open") << "1"
                                      << "4001"
                                      << "5"
                                      << ""
                                      << "";
        QTest::newRow("company 2") << "2"
                                   << "1001"
                                   << "5"
                                   << "2024,2024,2025"
                                   << "VVA";
        QTest::newRow("company 007") << "007"
                                     << "7001"
                                     << "5"
                                     << "2025,2025"
                                     << "VA";
        QTest::newRow("unknown registration") << "1"
                                              << "9999"
                                              << "5"
                                              << ""
                                              << "";
    }
    // Each row must also carry MARCA "N" and, in CADASTRO, the registration asked for. Both are
    // read by the DL_ column positions, so those positions must match the layout checked above.
    void debtListOfEachDemoRegistration()
    {
        QFETCH(QString, empresa);
        QFETCH(QString, cadastro);
        QFETCH(QString, modulo);
        QFETCH(QString, years);
        QFETCH(QString, dueState);
        const DataPacket p = m_store->recuperaPrcDivida(empresa, cadastro, modulo, kToday);
        QCOMPARE(columnText(p, "EXERCICIO").join(u','), years);
        QCOMPARE(columnText(p, "VENC").join(QString()), dueState);
        for (int r = 0; r < p.rowCount(); ++r) {
            QCOMPARE(p.value(r, DL_MARCA).toString(), QStringLiteral("N"));
            QCOMPARE(p.value(r, DL_CADASTRO).toString(), cadastro);
        }
    }

    // Rows 3, 4 and 6 of registration 1001 are chosen because their due dates follow the day asked
    // rather than a fixed date.
    void everydayDueDatesFollowTheDayAsked()
    {
        const DataPacket p = debts("1", "1001");
        QCOMPARE(p.value(3, DL_VENCIMENTO).toDate(), kToday); // due today: overdue on the client
        // Row 4 falls due 30 days after the day asked.
        QCOMPARE(p.value(4, DL_VENCIMENTO).toDate(), kToday.addDays(30));
        QVERIFY(p.isNull(6, DL_VENCIMENTO));                // no due date
        QCOMPARE(p.value(6, DL_VRTOTAL).toDouble(), 35.00); // and no charges
        // Stored as days from the day asked: the demo keeps its shape on any day.
        const QDate later = kToday.addDays(40);
        // Forty days on, row 3 still falls due on the day asked, and the VENC letters keep the
        // same pattern.
        const DataPacket p2 = m_store->recuperaPrcDivida("1", "1001", "5", later);
        QCOMPARE(p2.value(3, DL_VENCIMENTO).toDate(), later);
        QCOMPARE(columnText(p2, "VENC").join(QString()), QStringLiteral("VVVVAAV"));
    }

    // The TIPO text of registration 5001 is returned as stored, with no trimming or case folding.
    // " DIVIDA ATIVA " keeps its blanks and "divida ajuizada" stays lower case. SIMPLESNACIONAL
    // and BLOQUEADA are one letter per row. VRCUSTA is null on row 0 but 85.00 on the judicial row
    // 2.
    void showcaseOddRows()
    {
        const DataPacket p = debts("1", "5001");
        QCOMPARE(
            columnText(p, "TIPO"),
            QStringList({"DIVIDA ATIVA", " DIVIDA ATIVA ", "DIVIDA AJUIZADA", "divida ajuizada",
                         "DIVIDA ATIVA", "DIVIDA ATIVA", "DIVIDA ATIVA", "DO EXERCICIO"}));
        QCOMPARE(columnText(p, "SIMPLESNACIONAL").join(QString()), QStringLiteral("NNNNSNSN"));
        QCOMPARE(columnText(p, "BLOQUEADA").join(QString()), QStringLiteral("NNNNNSSN"));
        QVERIFY(p.isNull(0, DL_VRCUSTA));
        QCOMPARE(p.value(2, DL_VRCUSTA).toDouble(), 85.0);
        // Column 1 of the taxpayer found by this CNPJ must come back 70 characters long, kept
        // whole.
        QCOMPARE(m_store->recuperaCntCnpj("1", "66.777.888/0001-81").value(0, 1).toString().size(),
                 70);
    }

    // Amounts worked out by hand from docs/data.md for 15/06/2025 (index June 2025:
    // 289.935854).
    void amountsOfKnownRows_data()
    {
        // Each row gives the registration, the row's position in its module-5 list for company 1,
        // and six amounts compared exactly as doubles. The store must therefore round to cents
        // exactly as written here. The total is original plus correction, fine, interest, fees,
        // costs and surcharge, less the discount. For row 0 that is 400.00 + 118.52 + 103.70 +
        // 388.89 = 1011.11. For row 2 it is 320.00 + 75.02 + 79.00 + 240.96 + 71.50 + 85.00 −
        // 159.98 = 711.50.
        QTest::addColumn<QString>("cadastro");
        QTest::addColumn<int>("row");
        QTest::addColumn<QList<double>>("expected"); // corr, fine, interest, fees, discount, total
        // 400.00 due 15/03/2019 (index 223.664226): 2284 days, 75 months late.
        QTest::newRow("divida ativa 2019")
            << "5001" << 0 << QList<double>{118.52, 103.70, 388.89, 0, 0, 1011.11};
        // 320.00 due 20/05/2020 (234.874993), judicial, costs 85.00, half off fine and interest.
        QTest::newRow("ajuizada with relief")
            << "5001" << 2 << QList<double>{75.02, 79.00, 240.96, 71.50, 159.98, 711.50};
        // 150.00 due 10/09/2019 (228.060772), "divida ajuizada" in lower case, surcharge 15.00.
        QTest::newRow("lower-case ajuizada")
            << "5001" << 3 << QList<double>{40.70, 38.14, 133.49, 36.23, 0, 413.56};
        // 500.00 not yet due, 5% off the principal.
        QTest::newRow("not yet due") << "5001" << 7 << QList<double>{0, 0, 0, 0, 25.00, 475.00};
        // 250.00 due 31/05/2025 (288.780731): 15 days, 1 month.
        QTest::newRow("15 days late")
            << "1001" << 2 << QList<double>{1.00, 12.42, 2.51, 0, 0, 265.93};
        // 180.00 due 15/02/2025 (286.197293): 120 days, 4 months.
        QTest::newRow("120 days late")
            << "1001" << 0 << QList<double>{2.35, 36.47, 7.29, 0, 0, 226.11};
        // Row 3 falls due on kToday itself, so nothing is added and the total stays at the
        // original 250.00.
        QTest::newRow("due today: no charges")
            << "1001" << 3 << QList<double>{0, 0, 0, 0, 0, 250.00};
    }
    // Every case is read from company 1, module 5, on kToday.
    void amountsOfKnownRows()
    {
        QFETCH(QString, cadastro);
        QFETCH(int, row);
        QFETCH(QList<double>, expected);
        const DataPacket p = m_store->recuperaPrcDivida("1", cadastro, "5", kToday);
        const QList<double> got{amount(p, row, "VRCORRECAO"), amount(p, row, "VRMULTA"),
                                amount(p, row, "VRJUROS"),    amount(p, row, "VRHONORARIOS"),
                                amount(p, row, "VRDESCONTO"), amount(p, row, "VRTOTAL")};
        QCOMPARE(got, expected);
    }

    // Whatever the row, the total is its parts, to the cent, and the discount is its four parts.
    void everyTotalIsTheSumOfItsParts()
    {
        // Registration 6001 brings its 5,200 rows into the check, so the rule is tested well
        // beyond the hand-worked rows.
        for (const char *cadastro : {"1001", "2001", "5001", "6001"}) {
            const DataPacket p = debts("1", cadastro);
            for (int r = 0; r < p.rowCount(); ++r) {
                // For example, row 3 of 5001 gives 150.00 + 40.70 + 38.14 + 133.49 + 36.23 + 15.00
                // = 413.56. A null costs or surcharge counts as 0.
                const double parts = amount(p, r, "VRORIGINAL") + amount(p, r, "VRCORRECAO") +
                                     amount(p, r, "VRMULTA") + amount(p, r, "VRJUROS") +
                                     amount(p, r, "VRHONORARIOS") + amount(p, r, "VRCUSTA") +
                                     amount(p, r, "VRACRESCIMO") - amount(p, r, "VRDESCONTO");
                const double discounts =
                    amount(p, r, "VRDESCOPRINCIPAL") + amount(p, r, "VRDESCOCORRECAO") +
                    amount(p, r, "VRDESCOMULTA") + amount(p, r, "VRDESCOJUROS");
                // Half a cent absorbs the float error of the sum, yet still catches any one-cent
                // mismatch.
                QVERIFY2(qAbs(parts - amount(p, r, "VRTOTAL")) < 0.005,
                         qPrintable(QStringLiteral("%1 row %2").arg(cadastro).arg(r)));
                QVERIFY(qAbs(discounts - amount(p, r, "VRDESCONTO")) < 0.005);
            }
        }
    }

    // The time is only logged, never asserted. The ordering check requires (EXERCICIO, DIVIDA,
    // PARCELA) to rise strictly from row to row, so no key repeats and no row is out of place.
    void largeTaxpayerInListingOrder()
    {
        QElapsedTimer timer;
        timer.start();
        const DataPacket p = debts("1", "6001");
        qInfo("5,200-installment debt list in %lld ms", timer.elapsed());
        QCOMPARE(p.rowCount(), 5200);
        for (int r = 1; r < p.rowCount(); ++r) {
            const auto key = [&](int row) {
                return std::tuple(p.value(row, DL_EXERCICIO).toInt(),
                                  p.value(row, DL_DIVIDA).toInt(),
                                  p.value(row, DL_PARCELA).toInt());
            };
            QVERIFY(key(r - 1) < key(r));
        }
        // Exactly 1,250 rows, that is 25 × 5 × 10, carry the judicial TIPO.
        QCOMPARE(columnText(p, "TIPO").count(QStringLiteral("DIVIDA AJUIZADA")), 25 * 5 * 10);
    }

    // The large list is worked out by more than one thread: every row must still hold its
    // own installment's amounts, worked out again here alone, as a boleto does.
    void largeListRowsHoldTheirOwnAmounts()
    {
        // Each listed row is looked up again in PARCELA by its DIVIDA, PARCELA and TP, then
        // recomputed alone with computeDebtAmounts. A row holding a neighbour's amounts, TIPO or
        // due date fails here.
        const DataPacket p = debts("1", "6001");
        ScopedConnection connection(QStringLiteral("own-amounts"), m_file);
        QSqlQuery q(connection.db());
        QVERIFY(q.prepare(QStringLiteral(
            "SELECT VENCIMENTO, VENC_DIAS, TIPO, VRORIGINAL, VRCUSTA, VRACRESCIMO, DESC_PRINCIPAL,"
            " DESC_CORRECAO, DESC_MULTA, DESC_JUROS FROM PARCELA"
            " WHERE COD_EMP = 1 AND COD_DIV = ? AND PARCELA = ? AND TP = ?")));
        // Built from the same demoIndexSeries the demo data uses, so both sides correct with equal
        // index values.
        CorrectionIndex index;
        for (const IndexEntry &e : demoIndexSeries())
            index.set(e.year, e.month, e.value);
        for (int r = 0; r < p.rowCount(); ++r) {
            q.addBindValue(p.value(r, DL_DIVIDA));
            q.addBindValue(p.value(r, DL_PARCELA));
            q.addBindValue(p.value(r, DL_TP));
            QVERIFY(q.exec() && q.next());
            InstallmentTerms terms;
            // The due date is resolved from VENCIMENTO and VENC_DIAS against kToday, the same day
            // the list was asked for.
            terms.dueDate = resolveDueDate(q.value(0), q.value(1), kToday);
            terms.tipo = q.value(2).toString();
            terms.original = q.value(3).toDouble();
            // Null costs and surcharge are left at the InstallmentTerms defaults instead of being
            // read as values.
            if (!q.value(4).isNull())
                terms.costs = q.value(4).toDouble();
            if (!q.value(5).isNull())
                terms.surcharge = q.value(5).toDouble();
            terms.discountPrincipalRate = q.value(6).toDouble();
            terms.discountCorrectionRate = q.value(7).toDouble();
            terms.discountFineRate = q.value(8).toDouble();
            terms.discountInterestRate = q.value(9).toDouble();
            const DebtAmounts a = computeDebtAmounts(terms, kToday, index);
            const QList<double> own{a.correction, a.fine, a.interest, a.fees, a.discount, a.total};
            const QList<double> listed{amount(p, r, "VRCORRECAO"), amount(p, r, "VRMULTA"),
                                       amount(p, r, "VRJUROS"),    amount(p, r, "VRHONORARIOS"),
                                       amount(p, r, "VRDESCONTO"), amount(p, r, "VRTOTAL")};
            // Exact equality: the list must hold precisely what a single-row computation gives.
            QVERIFY2(own == listed, qPrintable(QStringLiteral("row %1").arg(r)));
            QCOMPARE(p.value(r, DL_TIPO).toString(), terms.tipo);
            QCOMPARE(p.value(r, DL_VENCIMENTO).toDate(), terms.dueDate);
        }
    }

    // Any part of a month counts as a whole month: 15/01 to 16/01 is 1, and 15/01 to 16/02 is 2.
    // 31/01 to 28/02 is 1 month, and an invalid due date gives 0.
    void monthsLate_data()
    {
        QTest::addColumn<QDate>("due");
        QTest::addColumn<QDate>("today");
        QTest::addColumn<int>("months");
        QTest::newRow("not late") << QDate(2025, 1, 15) << QDate(2025, 1, 15) << 0;
        QTest::newRow("a day") << QDate(2025, 1, 15) << QDate(2025, 1, 16) << 1;
        QTest::newRow("a whole month") << QDate(2025, 1, 15) << QDate(2025, 2, 15) << 1;
        QTest::newRow("a month and a day") << QDate(2025, 1, 15) << QDate(2025, 2, 16) << 2;
        QTest::newRow("31st to end of February") << QDate(2025, 1, 31) << QDate(2025, 2, 28) << 1;
        QTest::newRow("across a year") << QDate(2024, 12, 10) << QDate(2025, 1, 5) << 1;
        QTest::newRow("no due date") << QDate() << QDate(2025, 1, 5) << 0;
    }
    void monthsLate()
    {
        QFETCH(QDate, due);
        QFETCH(QDate, today);
        QFETCH(int, months);
        QCOMPARE(tavo::server::monthsLate(due, today), months);
    }

    void correctionIndexByMonth()
    {
        // Months outside the table take its nearest end; a missing month takes the month
        // before; a value set after the index was read is the one read next.
        tavo::server::CorrectionIndex index;
        // An empty index answers 1.0 for any date.
        QCOMPARE(index.valueAt(QDate(2025, 1, 1)), 1.0);
        // Months are set out of order, and the lookups below must not depend on that order.
        index.set(2025, 3, 110.0);
        index.set(2025, 1, 100.0);
        index.set(2025, 4, 120.0);
        // December 2024 comes before the table and takes January's 100. February is missing and
        // takes January's 100 too. 2030 comes after the table and takes April's 120.
        const QList<QPair<QDate, double>> cases = {
            {QDate(2024, 12, 31), 100.0}, {QDate(2025, 1, 15), 100.0}, {QDate(2025, 2, 28), 100.0},
            {QDate(2025, 3, 1), 110.0},   {QDate(2025, 4, 30), 120.0}, {QDate(2030, 1, 1), 120.0}};
        for (const auto &[date, value] : cases)
            QCOMPARE(index.valueAt(date), value);
        // February is filled only now, and the very next read must return it rather than the
        // fallback.
        index.set(2025, 2, 105.0);
        QCOMPARE(index.valueAt(QDate(2025, 2, 10)), 105.0);
        // factor divides the value at the later date by the one at the earlier date: 120 / 100 =
        // 1.2.
        QCOMPARE(index.factor(QDate(2025, 1, 10), QDate(2025, 4, 10)), 1.2);
    }
};

// Builds a main with no GUI application that runs the private slots in declaration order.
QTEST_GUILESS_MAIN(TestStoreData)
#include "tst_store_data.moc"
