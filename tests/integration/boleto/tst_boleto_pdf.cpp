// The boleto file a real request writes, read back with the user's tools: pdftotext for
// what it says, qpdf for its structure.
#include "BoletoSession.h"

#include "debtwindow/UConsDivTAVO.h"
#include "platform/vcl/Application.h"

#include <QLocale>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTest>

using namespace tavo;
using namespace tavo::test;

namespace {

// Result of one tool run; the default of -1 with empty output stands for "no result", which is
// what `run` returns when the tool does not finish in time.
struct ToolRun
{
    int exitCode = -1;
    QString out;
};

// Waits at most 30 seconds and then returns the default {-1, ""}. A crash also gives -1, so only a
// normal exit passes its code on. Standard output and standard error are joined, so a failed check
// shows the tool's complaint in the failure message.
ToolRun run(const QString &tool, const QStringList &args)
{
    QProcess p;
    p.start(tool, args);
    if (!p.waitForFinished(30000))
        return {};
    return {p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1,
            QString::fromUtf8(p.readAllStandardOutput() + p.readAllStandardError())};
}

} // namespace

class TestBoletoPdf : public QObject
{
    Q_OBJECT

private slots:
    // Skips the whole test, rather than failing it, when the server binary or either reading tool
    // is missing, since every case needs all three.
    void initTestCase()
    {
        if (serverBinary().isEmpty())
            QSKIP("tavo-server is not built");
        for (const char *tool : {"pdftotext", "qpdf"})
            if (QStandardPaths::findExecutable(QString::fromLatin1(tool)).isEmpty())
                QSKIP(qPrintable(QStringLiteral("%1 is not installed").arg(QLatin1String(tool))));
    }

    // The company's slip standard decides the kind of slip: "F" the arrecadação slip with
    // its 48-digit line, anything else the bank slip with 47.
    void boletoOfTheMarkedInstallment_data()
    {
        QTest::addColumn<QString>("empresa");
        QTest::addColumn<QString>("cnpj");
        QTest::addColumn<QString>("taxpayer");
        QTest::addColumn<QString>("tipoGuia");
        QTest::addColumn<QString>("linhaPattern");
        // An "F" slip: four groups of 11 digits and a check digit each, 4 × 12 = 48 digits,
        // separated by single spaces after `simplified`.
        QTest::newRow("PADRAOGUIA_EMP F")
            << QStringLiteral("1") << QStringLiteral("11.222.333/0001-81")
            << QStringLiteral("PADARIA PAO QUENTE LTDA") << QStringLiteral("1")
            << QStringLiteral("(\\d{11}-\\d ){3}\\d{11}-\\d");
        // A bank slip: 5+5+5+6+5+6+1+14 = 47 digits, in the dotted and spaced grouping the pattern
        // spells out.
        QTest::newRow("PADRAOGUIA_EMP B")
            << QStringLiteral("2") << QStringLiteral("88.999.000/0001-98")
            << QStringLiteral("AUTO POSTO ESTRELA LTDA") << QStringLiteral("0")
            << QStringLiteral("\\d{5}\\.\\d{5} \\d{5}\\.\\d{6} \\d{5}\\.\\d{6} \\d \\d{14}");
    }

    void boletoOfTheMarkedInstallment()
    {
        QFETCH(QString, empresa);
        QFETCH(QString, cnpj);
        QFETCH(QString, taxpayer);
        QFETCH(QString, tipoGuia);
        QFETCH(QString, linhaPattern);
        BoletoSession s;
        QVERIFY(s.open(empresa, cnpj));
        s.mark({1});
        s.form().cdsVis.first();
        // The amount is read before the click from the first row of the list, the one just marked,
        // so it can be looked for on the printed page.
        const double total = s.form().cdsVis.fieldByName(u"VRTOTAL").asFloat();
        // Clearing the relay makes `executed().last()` and `executedValues().last()` refer to the
        // calls of this click only.
        s.relay().clear();

        QString error;
        // The exception is caught, not left to escape, so the call log is checked first and the
        // error text then shows up in the failure message.
        try {
            s.form().BtnImprimirClick();
        } catch (const std::exception &e) {
            error = QString::fromUtf8(e.what());
        }

        QCOMPARE(s.relay().executed().last(),
                 QStringLiteral("TdtmFinanceiro._RecuperaBoletoQUARO"));
        // The sixth argument of the retrieve call carries the slip kind: "1" for company 1's "F"
        // slips and "0" for the other.
        QCOMPARE(s.relay().executedValues().last().value(5).toString(), tipoGuia);
        QVERIFY2(error.isEmpty(), qPrintable(error));
        QCOMPARE(s.messages().count(), 0);
        // Exactly one open was asked, and only for the file the request wrote.
        QCOMPARE(s.opener().opened(), QStringList{s.pdfPath()});

        // An exit code of 0 from `qpdf --check` means the file's structure passed qpdf's own
        // check.
        const ToolRun check = run(QStringLiteral("qpdf"), {QStringLiteral("--check"), s.pdfPath()});
        QVERIFY2(check.exitCode == 0, qPrintable(check.out));
        const ToolRun text = run(QStringLiteral("pdftotext"),
                                 {QStringLiteral("-layout"), s.pdfPath(), QStringLiteral("-")});
        QCOMPARE(text.exitCode, 0);
        // `simplified` collapses the column spacing of `-layout` into single spaces, which the
        // line patterns and the `contains` checks depend on.
        const QString page = text.out.simplified();
        QVERIFY2(page.contains(taxpayer), qPrintable(page));
        // Brazilian formatting uses a full stop for thousands and a comma for decimals, e.g.
        // 1234.5 becomes "1.234,50", as the slip prints it.
        const QString amount =
            QLocale(QLocale::Portuguese, QLocale::Brazil).toString(total, 'f', 2);
        QVERIFY2(page.contains(amount), qPrintable(amount + QStringLiteral(" not in: ") + page));
        const QRegularExpressionMatch linha = QRegularExpression(linhaPattern).match(page);
        QVERIFY2(linha.hasMatch(), qPrintable(page));
    }
};

int main(int argc, char **argv)
{
    // The application object is made before the test object and stays alive for the whole run.
    TavoApplication app(argc, argv);
    TestBoletoPdf test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_boleto_pdf.moc"
