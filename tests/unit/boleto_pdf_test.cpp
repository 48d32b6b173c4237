// The rendered boleto read back as a user's tools read it: pdftotext for the
// text, qpdf for the file's structure, and the page rasterised at 300 dpi with
// its Interleaved 2 of 5 bars decoded again to the 44 digits.

#include "BankSlipCases.h"
#include "boletorender/BoletoRenderer.h"
#include "boletorender/PixBrCode.h"

#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>

#include <algorithm>
#include <memory>

using namespace tavo::boleto;

namespace {

BoletoDocument sampleDocument(int tipoGuia, int itemCount = 3, qint64 divida = 98765)
{
    BoletoDocument doc;
    doc.tipoGuia = tipoGuia;
    doc.municipio = QStringLiteral("Prefeitura Municipal de São José do Vale");
    doc.municipioCnpj = QStringLiteral("12345678000195");
    doc.febrabanCode = QStringLiteral("0457");
    doc.banco = QStringLiteral("001");
    doc.agencia = QStringLiteral("1234");
    doc.conta = QStringLiteral("56789-0");
    doc.carteira = QStringLiteral("18");
    doc.convenio = QStringLiteral("1234567");
    doc.nossoNumero = QStringLiteral("2025000123");
    doc.contribuinte = QStringLiteral("Padaria Pão Quente Ltda");
    doc.contribuinteCnpj = QStringLiteral("11222333000181");
    doc.cadastro = QStringLiteral("000123");
    doc.divida = divida;
    doc.vencimento = QDate(2025, 3, 10);
    doc.emissao = QDate(2025, 3, 1);
    for (int i = 0; i < itemCount; ++i) {
        BoletoItem item;
        item.receita = QStringLiteral("ISS - Serviços");
        item.exercicio = QStringLiteral("2024");
        item.parcela = i + 1;
        item.tipo = QStringLiteral("P");
        item.vencimento = QDate(2024, 1 + i % 12, 10);
        item.original = 150.0 + i;
        item.correcao = 3.21;
        item.multa = 3.06;
        item.juros = 1.55;
        item.honorarios = 0.5;
        item.desconto = 0.25;
        item.total = item.original + 3.21 + 3.06 + 1.55 + 0.5 - 0.25;
        doc.itens.append(item);
    }
    return doc;
}

struct ToolResult
{
    int exitCode = -1;
    QByteArray out;
};

ToolResult runTool(const QString &program, const QStringList &args)
{
    QProcess process;
    process.start(program, args);
    ToolResult result;
    if (!process.waitForFinished(60000) || process.exitStatus() != QProcess::NormalExit)
        return result;
    result.exitCode = process.exitCode();
    result.out = process.readAllStandardOutput();
    return result;
}

QString pdfText(const QString &path, int page = 0)
{
    QStringList args;
    if (page > 0)
        args << QStringLiteral("-f") << QString::number(page) << QStringLiteral("-l")
             << QString::number(page);
    args << path << QStringLiteral("-");
    return QString::fromUtf8(runTool(QStringLiteral("pdftotext"), args).out).simplified();
}

// The bar code that a linha digitável stands for, rebuilt here without the library.
QString barcodeOfLinha(const QString &linha)
{
    if (linha.size() == 48) { // four blocks of 11 digits, each followed by its DV
        QString code;
        for (int i = 0; i < 4; ++i)
            code += linha.mid(i * 12, 11);
        return code;
    }
    // Bank slip: AAAC FFFFF d  FFFFFFFFFF d  FFFFFFFFFF d  K  UUUUVVVVVVVVVV
    return linha.left(4) + linha.mid(32, 1) + linha.mid(33, 14) + linha.mid(4, 5) +
           linha.mid(10, 10) + linha.mid(21, 10);
}

struct ItfRow
{
    QString digits;
    int firstBar = 0, lastBar = 0; // pixel columns
    int rightClear = 0;            // light pixels after the stop pattern
    double narrow = 0, wide = 0;   // mean widths in pixels
};

// Decodes one pixel row as Interleaved 2 of 5 (start nnnn, pairs of digits in
// bars and spaces, stop Wnn). Empty digits when the row is not a whole symbol.
ItfRow decodeItfRow(const QImage &image, int y)
{
    ItfRow row;
    const uchar *line = image.constScanLine(y);
    const int width = image.width();
    auto dark = [&](int x) { return line[x] < 128; };

    // Runs from the first dark pixel up to the quiet zone after the stop pattern
    // (a light run of ten narrow elements or more), as a scanner would read them.
    QList<int> runs;
    int x = 0;
    while (x < width && !dark(x))
        ++x;
    row.firstBar = x;
    while (x < width) {
        const bool colour = dark(x);
        const int start = x;
        while (x < width && dark(x) == colour)
            ++x;
        if (!colour && (x == width || (runs.size() >= 4 && x - start >= 10 * runs[0]))) {
            row.rightClear = x - start;
            break;
        }
        runs.append(x - start);
        if (colour)
            row.lastBar = x - 1;
    }
    if (runs.size() < 7 || (runs.size() - 7) % 10 != 0)
        return row;

    const double narrow = (runs[0] + runs[1] + runs[2] + runs[3]) / 4.0;
    if (narrow < 1)
        return row;
    auto isWide = [&](int run) { return run > 2 * narrow; };
    if (std::any_of(runs.begin(), runs.begin() + 4, isWide) || !isWide(runs[runs.size() - 3]) ||
        isWide(runs[runs.size() - 2]) || isWide(runs[runs.size() - 1]))
        return row;

    static const char *const patterns[10] = {"nnwwn", "wnnnw", "nwnnw", "wwnnn", "nnwnw",
                                             "wnwnn", "nwwnn", "nnnww", "wnnwn", "nwnwn"};
    auto digitOf = [&](const QByteArray &pattern) {
        for (int d = 0; d < 10; ++d)
            if (pattern == patterns[d])
                return d;
        return -1;
    };
    QString digits;
    double wideSum = 0, narrowSum = 0;
    int wideCount = 0, narrowCount = 0;
    for (qsizetype pair = 4; pair + 10 <= runs.size() - 3; pair += 10) {
        QByteArray bars, spaces;
        for (int i = 0; i < 10; ++i) {
            const int run = runs[pair + i];
            const bool w = isWide(run);
            (i % 2 == 0 ? bars : spaces) += w ? 'w' : 'n';
            (w ? wideSum : narrowSum) += run;
            ++(w ? wideCount : narrowCount);
        }
        const int a = digitOf(bars), b = digitOf(spaces);
        if (a < 0 || b < 0)
            return row;
        digits += QChar(u'0' + a);
        digits += QChar(u'0' + b);
    }
    row.digits = digits;
    row.narrow = narrowCount ? narrowSum / narrowCount : 0;
    row.wide = wideCount ? wideSum / wideCount : 0;
    return row;
}

// The 44 digits of the first pixel row, from the middle of the page down, that decodes as
// a whole Interleaved 2 of 5 symbol; empty when none does.
QString decodedBarcode(const QImage &page)
{
    for (int y = page.height() / 2; y < page.height(); ++y)
        if (const ItfRow row = decodeItfRow(page, y); !row.digits.isEmpty())
            return row.digits;
    return QString();
}

// What zbarimg reads from the QR codes of an image (bar codes of other kinds ignored).
QString decodedQr(const QString &imagePath)
{
    const ToolResult zbar =
        runTool(QStringLiteral("zbarimg"),
                {QStringLiteral("--raw"), QStringLiteral("-q"), QStringLiteral("-Sdisable"),
                 QStringLiteral("-Sqrcode.enable"), imagePath});
    return zbar.exitCode == 0 ? QString::fromUtf8(zbar.out).trimmed() : QString();
}

QString pixOf(const BoletoDocument &doc, qint64 cents)
{
    PixCharge charge;
    charge.chave = QStringLiteral("tributos@saojose.gov.br");
    charge.nome = doc.municipio;
    charge.cidade = QStringLiteral("São José do Vale");
    charge.cents = cents;
    charge.txid = QString::number(doc.divida);
    return pixBrCode(charge);
}

} // namespace

class BoletoPdfTest : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir dir;

    QString write(const QByteArray &pdf, const QString &name)
    {
        const QString path = dir.filePath(name);
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly) || file.write(pdf) != pdf.size())
            return QString();
        return path;
    }

    static void addKinds()
    {
        QTest::addColumn<int>("tipoGuia");
        QTest::addColumn<int>("linhaLength");
        QTest::newRow("arrecadação") << int(GuiaArrecadacao) << 48;
        QTest::newRow("bank slip") << int(GuiaBanco) << 47;
    }

private slots:
    void initTestCase() { QVERIFY(dir.isValid()); }

    // The reader sees the linha digitável, the taxpayer and the total, and the file is sound.
    void textAndStructure_data() { addKinds(); }
    void textAndStructure()
    {
        QFETCH(int, tipoGuia);
        QFETCH(int, linhaLength);
        const BoletoDocument doc = sampleDocument(tipoGuia);
        const RenderedBoleto boleto = renderBoleto(doc);
        QVERIFY(boleto.pdf.startsWith("%PDF-"));
        QCOMPARE(boleto.linhaDigitavel.size(), linhaLength);
        // 3 lines of 150/151/152 + 8.07 each
        QCOMPARE(boleto.totalCents, qint64(47721));

        const QString path = write(boleto.pdf, QStringLiteral("kind%1.pdf").arg(tipoGuia));
        QVERIFY(!path.isEmpty());
        const ToolResult check = runTool(QStringLiteral("qpdf"), {QStringLiteral("--check"), path});
        QVERIFY2(check.exitCode == 0, check.out.constData());

        const QString text = pdfText(path);
        QVERIFY2(text.contains(formatLinhaDigitavel(boleto.linhaDigitavel)), qPrintable(text));
        QVERIFY(text.contains(QStringLiteral("Padaria Pão Quente Ltda")));
        QVERIFY(text.contains(QStringLiteral("Prefeitura Municipal de São José do Vale")));
        QVERIFY(text.contains(QStringLiteral("477,21")));
        QVERIFY(text.contains(QStringLiteral("11.222.333/0001-81")));
        QVERIFY(text.contains(QStringLiteral("10/03/2025")));
        QVERIFY(text.contains(QStringLiteral("98765")));
        // One line per installment with its amounts, costs and surcharge apart from the fees:
        // 150 + 8.07 for the first.
        QVERIFY2(text.contains(QStringLiteral("150,00 3,21 3,06 1,55 0,50 0,00 0,00 0,25 158,07")),
                 qPrintable(text));
    }

    // The bars on the page carry the same 44 digits as the linha digitável, with
    // the proportions of the FEBRABAN symbol: narrow 0.254 mm, wide three times
    // that, about 13 mm tall, clear zones of at least 5 mm.
    void barsDecodeToLinhaDigitavel_data() { addKinds(); }
    void barsDecodeToLinhaDigitavel()
    {
        QFETCH(int, tipoGuia);
        QFETCH(int, linhaLength);
        const RenderedBoleto boleto = renderBoleto(sampleDocument(tipoGuia));
        QCOMPARE(boleto.linhaDigitavel.size(), linhaLength);
        const QString path = write(boleto.pdf, QStringLiteral("bars%1.pdf").arg(tipoGuia));
        const QString prefix = dir.filePath(QStringLiteral("bars%1").arg(tipoGuia));
        const ToolResult raster =
            runTool(QStringLiteral("pdftoppm"),
                    {QStringLiteral("-r"), QStringLiteral("300"), QStringLiteral("-gray"),
                     QStringLiteral("-singlefile"), path, prefix});
        QCOMPARE(raster.exitCode, 0);
        QImage page(prefix + QStringLiteral(".pgm"));
        QVERIFY(!page.isNull());
        page = page.convertToFormat(QImage::Format_Grayscale8);

        const double pxPerMm = 300 / 25.4;
        int decodedRows = 0;
        ItfRow first;
        for (int y = page.height() / 2; y < page.height(); ++y) {
            const ItfRow row = decodeItfRow(page, y);
            if (row.digits.isEmpty())
                continue;
            QCOMPARE(row.digits, boleto.barcode44);
            if (decodedRows++ == 0)
                first = row;
        }
        QCOMPARE(barcodeOfLinha(boleto.linhaDigitavel), boleto.barcode44);
        QVERIFY2(decodedRows >= 12.5 * pxPerMm, qPrintable(QString::number(decodedRows)));
        QVERIFY2(decodedRows <= 13.5 * pxPerMm, qPrintable(QString::number(decodedRows)));
        QVERIFY(qAbs(first.narrow - 0.254 * pxPerMm) < 0.5);
        const double ratio = first.wide / first.narrow;
        QVERIFY2(ratio > 2.8 && ratio < 3.2, qPrintable(QString::number(ratio)));
        QVERIFY(first.firstBar >= 5 * pxPerMm);
        QVERIFY(first.rightClear >= 5 * pxPerMm);
    }

    // Many installments flow over several pages; the slip is printed once, on the last.
    void longStatementPaginates()
    {
        const int count = 120;
        const RenderedBoleto boleto = renderBoleto(sampleDocument(GuiaArrecadacao, count));
        const QString path = write(boleto.pdf, QStringLiteral("long.pdf"));
        QCOMPARE(runTool(QStringLiteral("qpdf"), {QStringLiteral("--check"), path}).exitCode, 0);

        const QString all = pdfText(path);
        QCOMPARE(all.count(QStringLiteral("ISS - Serviços")), count);
        QCOMPARE(all.count(formatLinhaDigitavel(boleto.linhaDigitavel)), 1);
        const QString lastOf = QStringLiteral(" de ");
        const int pages =
            all.section(QStringLiteral("Página 1 de "), 1).section(u' ', 0, 0).toInt();
        QVERIFY2(pages >= 3, qPrintable(QString::number(pages)));
        const QString lastPage = pdfText(path, pages);
        QVERIFY(lastPage.contains(formatLinhaDigitavel(boleto.linhaDigitavel)));
        QVERIFY(lastPage.contains(QStringLiteral("TOTAL (120 parcelas)")));
        QVERIFY(lastPage.contains(QStringLiteral("Página %1%2%1").arg(pages).arg(lastOf)));
        QVERIFY(!pdfText(path, 1).contains(formatLinhaDigitavel(boleto.linhaDigitavel)));
    }

    // Session threads of the server render at the same time.
    void rendersOnWorkerThreads()
    {
        constexpr int threads = 4;
        RenderedBoleto results[threads];
        QString errors[threads];
        std::unique_ptr<QThread> workers[threads];
        for (int i = 0; i < threads; ++i) {
            workers[i].reset(QThread::create([&, i] {
                try {
                    results[i] = renderBoleto(sampleDocument(i % 2, 5, 1000 + i));
                } catch (const std::exception &e) {
                    errors[i] = QString::fromUtf8(e.what());
                }
            }));
            workers[i]->start();
        }
        for (auto &worker : workers)
            QVERIFY(worker->wait(60000));
        for (int i = 0; i < threads; ++i) {
            QVERIFY2(errors[i].isEmpty(), qPrintable(errors[i]));
            const QString path = write(results[i].pdf, QStringLiteral("thread%1.pdf").arg(i));
            QCOMPARE(runTool(QStringLiteral("qpdf"), {QStringLiteral("--check"), path}).exitCode,
                     0);
            const QString text = pdfText(path);
            QVERIFY(text.contains(formatLinhaDigitavel(results[i].linhaDigitavel)));
            QVERIFY(text.contains(QString::number(1000 + i)));
        }
    }

    // A superseded boleto says so where its codes would be, and carries none: no linha
    // digitável in the text, no bars on the page.
    void supersededBoletoCannotBePaid_data() { addKinds(); }
    void supersededBoletoCannotBePaid()
    {
        QFETCH(int, tipoGuia);
        BoletoDocument doc = sampleDocument(tipoGuia);
        const RenderedBoleto live = renderBoleto(doc);
        doc.substituidoPor = 98766;
        doc.substituidoEm = QDate(2025, 3, 2);
        const RenderedBoleto old = renderBoleto(doc);
        QVERIFY(old.linhaDigitavel.isEmpty() && old.barcode44.isEmpty());
        const QString path = write(old.pdf, QStringLiteral("superseded%1.pdf").arg(tipoGuia));
        const QString text = pdfText(path);
        QVERIFY2(text.contains(QStringLiteral("SUBSTITUÍDO – NÃO PAGAR")), qPrintable(text));
        QVERIFY(text.contains(
            QStringLiteral("Este boleto foi substituído pelo boleto nº 98766 em 02/03/2025.")));
        QVERIFY(!text.contains(formatLinhaDigitavel(live.linhaDigitavel)));
        const QString prefix = dir.filePath(QStringLiteral("superseded%1").arg(tipoGuia));
        const ToolResult raster =
            runTool(QStringLiteral("pdftoppm"),
                    {QStringLiteral("-r"), QStringLiteral("300"), QStringLiteral("-gray"),
                     QStringLiteral("-singlefile"), path, prefix});
        QCOMPARE(raster.exitCode, 0);
        QImage page(prefix + QStringLiteral(".pgm"));
        QVERIFY(!page.isNull());
        page = page.convertToFormat(QImage::Format_Grayscale8);
        for (int y = page.height() / 2; y < page.height(); ++y)
            QVERIFY(decodeItfRow(page, y).digits.isEmpty());
    }

    QImage rasterise(const QString &pdfPath, const QString &name)
    {
        const QString prefix = dir.filePath(name);
        if (runTool(QStringLiteral("pdftoppm"),
                    {QStringLiteral("-r"), QStringLiteral("300"), QStringLiteral("-gray"),
                     QStringLiteral("-singlefile"), pdfPath, prefix})
                .exitCode != 0)
            return QImage();
        return QImage(prefix + QStringLiteral(".pgm")).convertToFormat(QImage::Format_Grayscale8);
    }

    // The worked cases of each bank's layout on the rendered slip: the bars decode to the
    // manual's bar code, the page prints its linha digitável, nosso número and agency/code,
    // and the Pix QR beside the bars reads back as the payload printed under it.
    void bankLayoutsOnThePage_data()
    {
        QTest::addColumn<int>("index");
        const QList<BankSlipCase> cases = bankSlipCases();
        for (int i = 0; i < cases.size(); ++i)
            QTest::newRow(cases[i].name) << i;
    }
    void bankLayoutsOnThePage()
    {
        QFETCH(int, index);
        const BankSlipCase c = bankSlipCases().at(index);
        BoletoDocument doc = sampleDocument(GuiaBanco, 1, 700000 + index);
        doc.banco = QLatin1String(c.banco);
        doc.agencia = QLatin1String(c.agencia);
        doc.conta = QLatin1String(c.conta);
        doc.carteira = QLatin1String(c.carteira);
        doc.convenio = QLatin1String(c.convenio);
        doc.nossoNumero = QLatin1String(c.nossoNumero);
        doc.extras = c.extra;
        doc.vencimento = c.vencimento;
        const qint64 cents = qRound64(QByteArray(c.amount).toDouble() * 100);
        doc.itens[0].total = cents / 100.0;
        doc.pixBrCode = pixOf(doc, cents);

        const RenderedBoleto boleto = renderBoleto(doc);
        QCOMPARE(boleto.barcode44, QLatin1String(c.barcode));
        const QString path = write(boleto.pdf, QStringLiteral("bank%1.pdf").arg(index));
        const QString text = pdfText(path);
        QVERIFY(text.contains(QLatin1String(c.linha)));
        QVERIFY2(text.contains(QLatin1String(c.nossoImpresso)), qPrintable(text));
        if (*c.agenciaCodigo)
            QVERIFY2(text.contains(QString::fromUtf8(c.agenciaCodigo)), qPrintable(text));
        QVERIFY2(text.contains(doc.pixBrCode), qPrintable(text));

        const QImage page = rasterise(path, QStringLiteral("bank%1").arg(index));
        QVERIFY(!page.isNull());
        QCOMPARE(decodedBarcode(page), QLatin1String(c.barcode));
        const QString qr = decodedQr(dir.filePath(QStringLiteral("bank%1.pgm").arg(index)));
        QCOMPARE(qr, doc.pixBrCode);
        QVERIFY(pixCrcValid(qr));
        QMap<QString, QString> fields;
        for (const EmvField &f : parseEmv(qr))
            fields.insert(f.id, f.value);
        QCOMPARE(fields.value(QStringLiteral("54")),
                 cents > 0 ? QString::number(cents / 100.0, 'f', 2) : QString());
        QCOMPARE(parseEmv(fields.value(QStringLiteral("62"))).value(0).value,
                 QString::number(doc.divida));
    }

    // The collection slip carries the Pix code too; a superseded boleto carries none.
    void pixOnTheCollectionSlip()
    {
        BoletoDocument doc = sampleDocument(GuiaArrecadacao);
        const qint64 cents = boletoCodes(doc).totalCents;
        doc.pixBrCode = pixOf(doc, cents);
        const QString path = write(renderBoleto(doc).pdf, QStringLiteral("pix.pdf"));
        QVERIFY(pdfText(path).contains(doc.pixBrCode));
        const QImage page = rasterise(path, QStringLiteral("pix"));
        QCOMPARE(decodedBarcode(page), boletoCodes(doc).barcode44);
        QCOMPARE(decodedQr(dir.filePath(QStringLiteral("pix.pgm"))), doc.pixBrCode);

        doc.substituidoPor = 900777;
        doc.substituidoEm = QDate(2025, 3, 2);
        const QString old = write(renderBoleto(doc).pdf, QStringLiteral("old.pdf"));
        QVERIFY(!pdfText(old).contains(doc.pixBrCode));
        rasterise(old, QStringLiteral("old"));
        QVERIFY(decodedQr(dir.filePath(QStringLiteral("old.pgm"))).isEmpty());
    }

    // The type of the usual boleto is embedded, and what it says reads back exactly,
    // accents, typographic dashes and quotes included; a name too long for its cell is cut
    // with an ellipsis, never spilled over the next cell.
    void typeEmbeddedAndReadBack()
    {
        BoletoDocument doc = sampleDocument(GuiaArrecadacao);
        const QString accents = QStringLiteral("ÁÉÍÓÚ ÂÊÔ ÃÕ Ç àéíóú âêô ãõ ç ü ºª – “Açaí” ‘Ñ’ €");
        doc.municipio = QStringLiteral("Município de Sapucaí-Mirim");
        doc.contribuinte = accents;
        doc.cadastro = QStringLiteral("CAD ") + accents;
        doc.itens[0].receita = QStringLiteral("Taxa de Coleta de Resíduos Sólidos Domiciliares");
        const QString path = write(renderBoleto(doc).pdf, QStringLiteral("type.pdf"));
        QCOMPARE(runTool(QStringLiteral("qpdf"), {QStringLiteral("--check"), path}).exitCode, 0);
        const QString text = pdfText(path);
        QVERIFY2(text.contains(accents), qPrintable(text));
        QVERIFY(text.contains(QStringLiteral("Município de Sapucaí-Mirim")));
        QVERIFY2(text.contains(QRegularExpression(QStringLiteral("Taxa de Coleta[^…]*…"))),
                 qPrintable(text));
        QVERIFY(!text.contains(QStringLiteral("Domiciliares")));

        const QStringList fonts = QString::fromUtf8(runTool(QStringLiteral("pdffonts"), {path}).out)
                                      .split(u'\n', Qt::SkipEmptyParts)
                                      .mid(2);
        QVERIFY(fonts.size() >= 3);
        for (const QString &font : fonts) // name type encoding emb sub uni object id
            QVERIFY2(font.simplified().section(u' ', -5, -3) == QStringLiteral("yes yes yes"),
                     qPrintable(font));
    }

    // Characters beyond the type prepared for every boleto (Greek, Cyrillic) still print
    // and read back.
    void charactersBeyondThePreparedType()
    {
        BoletoDocument doc = sampleDocument(GuiaBanco);
        doc.contribuinte = QStringLiteral("Ωμέγα Москва Ltda");
        const QString path = write(renderBoleto(doc).pdf, QStringLiteral("beyond.pdf"));
        QCOMPARE(runTool(QStringLiteral("qpdf"), {QStringLiteral("--check"), path}).exitCode, 0);
        const QString text = pdfText(path);
        QVERIFY2(text.contains(doc.contribuinte), qPrintable(text));
    }

    void refusesFieldsThatDoNotFitTheCode()
    {
        BoletoDocument doc = sampleDocument(GuiaArrecadacao);
        doc.febrabanCode = QStringLiteral("45");
        QVERIFY_THROWS_EXCEPTION(std::invalid_argument, renderBoleto(doc));
        doc = sampleDocument(GuiaBanco);
        doc.vencimento = QDate(1999, 1, 1);
        QVERIFY_THROWS_EXCEPTION(std::invalid_argument, renderBoleto(doc));
    }
};

QTEST_MAIN(BoletoPdfTest)
#include "boleto_pdf_test.moc"
