// The request tables and SoNumeros on their own, without a server.
#include "RecordingMessageBackend.h"

#include "boleto/BoletoOutput.h"
#include "boleto/BoletoRequest.h"
#include "debtwindow/UConsDivTAVO.h"
#include "shared/common/FormatSettings.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

using namespace tavo;

namespace {

// Field names in their declared order, so positions can be checked.
QStringList names(const FieldDefs &defs)
{
    QStringList out;
    for (const FieldDef &d : defs)
        out << d.name;
    return out;
}

// The lançamento record of a request, with `name` as the taxpayer and `empresa` first.
void loadLan(BoletoRequest &r, const QVariant &empresa, const QString &name, const QDateTime &now)
{
    // Only these fields are set; every other lançamento field is left for the table to hold as
    // null.
    LancamentoRecord lan;
    lan.COD_EMP_LAN = empresa;
    lan.DATA_LAN = now;
    lan.COD_CAD_LAN = QStringLiteral("5001");
    lan.VENCI_LAN = QDate(2026, 3, 11);
    lan.REQUE_LAN = name;
    lan.DTA_INC_LAN = now;
    r.CarregaCDSLAN(lan);
}

// A complete item with all twelve amounts set, varied only in PARCELA, so a single bad value makes
// the load fail.
ItemRecord item(const QVariant &parcela)
{
    ItemRecord it;
    it.COD_EMP_ITS = 1;
    it.COD_DIV_ITS = QStringLiteral("10011");
    it.PARCELA_ITS = parcela;
    it.TP_ITS = QStringLiteral("1");
    it.VALOR_ITS = 180.0;
    it.CORRE_ITS = 12.5;
    it.JUROS_ITS = 3.6;
    it.MULTA_ITS = 3.6;
    it.DESCO_ITS = 0.0;
    it.ACRE_ITS = 0.0;
    it.HONORA_ITS = 0.0;
    it.CUSTA_ITS = 0.0;
    it.DTA_INC_ITS = QDateTime(QDate(2026, 3, 10), QTime(9, 0));
    it.TP_PAR_TS = QStringLiteral("1");
    it.ANO_ITS = QStringLiteral("2024");
    it.COD_MOD_ITS = QStringLiteral("5");
    it.DESCOR_ITS = 0.0;
    it.DESCOC_ITS = 0.0;
    it.DESCOM_ITS = 0.0;
    it.DESCOJ_ITS = 0.0;
    return it;
}

} // namespace

class TestBoletoTables : public QObject
{
    Q_OBJECT

private slots:
    // Runs after each test function and each data row: both global request tables must be gone by
    // then.
    void cleanup()
    {
        QVERIFY(!cdsLAN);
        QVERIFY(!cdsITENS);
    }

    void tablesHaveTheLayoutsTheServerReads()
    {
        TFConsDivTavo w;
        BoletoRequest f(nullptr, w.msg);
        f.CriaCDSLAN();
        f.CriaCDSITENS();
        QVERIFY(cdsLAN && cdsLAN->active() && cdsLAN->isEmpty());
        QVERIFY(cdsITENS && cdsITENS->active() && cdsITENS->isEmpty());
        const FieldDefs lan = cdsLAN->fields();
        const FieldDefs its = cdsITENS->fields();
        QCOMPARE(lan.size(), 48);
        QCOMPARE(its.size(), 26);
        QCOMPARE(names(lan).first(), QStringLiteral("COD_EMP_LAN"));
        QCOMPARE(names(lan).last(), QStringLiteral("ENVIOUTJRJ_LAN"));
        QCOMPARE(names(its).indexOf(QStringLiteral("TP_PAR_TS")), 18);
        QCOMPARE(names(its).last(), QStringLiteral("DESCOJ_ITS"));
        // Every field is optional, and exactly the fixed-width text fields carry a size.
        for (const FieldDef &d : lan + its)
            QVERIFY2(!d.required && (d.type == FieldType::FixedChar) == (d.size > 0),
                     qPrintable(d.name));
        f.LiberaCDSLAN();
        f.LiberaCDSITENS();
        QVERIFY(!cdsLAN);
        QVERIFY(!cdsITENS);
    }

    void lancamentoRecordCutsTheNameAndKeepsTheDate()
    {
        // Records the messages the request shows, so their number and text can be checked.
        RecordingMessageBackend messages;
        TFConsDivTavo w;
        BoletoRequest f(nullptr, w.msg);
        f.CriaCDSLAN();
        const QString name70 = QStringLiteral(
            "DISTRIBUIDORA REGIONAL DE MATERIAIS DE CONSTRUCAO E FERRAGENS DO NORTE");
        QCOMPARE(name70.size(), 70);
        loadLan(f, 7, name70, QDateTime(QDate(2026, 3, 10), QTime(14, 25, 31)));
        QCOMPARE(messages.count(), 0);
        QCOMPARE(cdsLAN->recordCount(), 1);
        QCOMPARE(cdsLAN->fieldByName(u"REQUE_LAN").asString(), name70.left(60));
        // DATA_LAN keeps only the date (midnight), while DTA_INC_LAN keeps the full time.
        QCOMPARE(cdsLAN->fieldByName(u"DATA_LAN").asDateTime(),
                 QDateTime(QDate(2026, 3, 10), QTime(0, 0)));
        QCOMPARE(cdsLAN->fieldByName(u"DTA_INC_LAN").asDateTime(),
                 QDateTime(QDate(2026, 3, 10), QTime(14, 25, 31)));
        QVERIFY(cdsLAN->fieldByName(u"OBS_LAN").isNull());
    }

    // A record whose filling fails is reported and dropped whole: the next record, or the
    // packet taken for the server, never carries it half-filled.
    void failedRecordIsReportedAndDropped_data()
    {
        QTest::addColumn<bool>("lancamento");
        QTest::newRow("CarregaCDSLAN") << true;
        QTest::newRow("CarregaCDSITENS") << false;
    }

    void failedRecordIsReportedAndDropped()
    {
        QFETCH(bool, lancamento);
        RecordingMessageBackend messages;
        TFConsDivTavo w;
        BoletoRequest f(nullptr, w.msg);
        f.CriaCDSLAN();
        f.CriaCDSITENS();
        if (lancamento)
            loadLan(f, QStringLiteral("abc"), QStringLiteral("X"), QDateTime::currentDateTime());
        else {
            f.CarregaCDSITENS(item(QStringLiteral("1")));
            f.CarregaCDSITENS(item(QString())); // empty text into an integer field
            f.CarregaCDSITENS(item(QStringLiteral("3")));
        }
        // The data tag is also the function name in the message, e.g. "Erro na Execução da Função:
        // CarregaCDSLAN."
        const QString op = QString::fromLatin1(QTest::currentDataTag());
        QCOMPARE(messages.texts(),
                 QStringList{QStringLiteral("Erro na Execução da Função: %1.").arg(op)});
        QCOMPARE(messages.last().kind, MsgKind::Error);
        ClientDataSet *ds = lancamento ? cdsLAN : cdsITENS;
        // Back in Browse state: the failed record's insert was cancelled, not left open.
        QCOMPARE(ds->state(), ClientDataSet::State::Browse);
        const DataPacket packet = ds->data();
        // Of three item loads the failed middle one is dropped, leaving 2 rows with parcelas 1 and
        // 3; the failed lançamento leaves 0.
        QCOMPARE(packet.rowCount(), lancamento ? 0 : 2);
        if (!lancamento) {
            QCOMPARE(packet.value(0, packet.indexOf(u"PARCELA_ITS")).toInt(), 1);
            QCOMPARE(packet.value(1, packet.indexOf(u"PARCELA_ITS")).toInt(), 3);
        }
    }

    void soNumeros_data()
    {
        QTest::addColumn<QChar>("separator");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("expected");
        const QChar comma = QLatin1Char(','), stop = QLatin1Char('.');
        QTest::newRow("empty") << comma << QString() << QString();
        QTest::newRow("letters only") << comma << QStringLiteral("abc") << QString();
        QTest::newRow("leading minus") << comma << QStringLiteral("-123") << QStringLiteral("-123");
        QTest::newRow("leading plus") << stop << QStringLiteral("+7") << QStringLiteral("+7");
        // Only a leading sign is kept; "12-34+5" loses both signs and becomes "12345".
        QTest::newRow("sign in the middle")
            << comma << QStringLiteral("12-34+5") << QStringLiteral("12345");
        QTest::newRow("CNPJ, comma locale")
            << comma << QStringLiteral("11.222.333/0001-81") << QStringLiteral("11222333000181");
        QTest::newRow("CNPJ, full-stop locale")
            << stop << QStringLiteral("11.222.333/0001-81") << QStringLiteral("11222.333000181");
        // Only the last decimal separator is kept: "1,2,3" becomes "12,3", and with the full stop
        // "R$ 1.234.56" becomes "1234.56".
        QTest::newRow("last separator stays")
            << comma << QStringLiteral("1,2,3") << QStringLiteral("12,3");
        QTest::newRow("amount, full stop")
            << stop << QStringLiteral("R$ 1.234.56") << QStringLiteral("1234.56");
        QTest::newRow("other separator dropped")
            << comma << QStringLiteral("1.5") << QStringLiteral("15");
    }

    void soNumeros()
    {
        QFETCH(QChar, separator);
        QFETCH(QString, text);
        QFETCH(QString, expected);
        // The global separator is restored before QCOMPARE, because a failing QCOMPARE returns at
        // once and would leave the changed value for the next rows.
        const QChar saved = FormatSettings::global().decimalSeparator;
        FormatSettings::global().decimalSeparator = separator;
        TFConsDivTavo f;
        const QString got = f.SoNumeros(text);
        FormatSettings::global().decimalSeparator = saved;
        QCOMPARE(got, expected);
    }

    void boletoFileIsReplacedWhole()
    {
        // The temporary directory and its files are removed when `dir` goes out of scope.
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("quaro.pdf"));
        writeBoletoFile(path, QByteArray("first"));
        writeBoletoFile(path, QByteArray("second, longer"));
        writeBoletoFile(path, QByteArray()); // an empty RELATORIO gives an empty file
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(file.size(), 0);
        // Only the one file remains after three writes, so no other file is left behind in the
        // folder.
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files), QStringList{QStringLiteral("quaro.pdf")});

        const QString nowhere = dir.filePath(QStringLiteral("missing/quaro.pdf"));
        // A path whose folder does not exist raises EFCreateError rather than failing silently.
        QVERIFY_THROWS_EXCEPTION(EFCreateError, writeBoletoFile(nowhere, QByteArray("x")));
    }
};

QTEST_MAIN(TestBoletoTables)
#include "tst_boleto_tables.moc"
