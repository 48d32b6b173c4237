// The Pix BR Code of a boleto: the CRC against published payloads, our payload parsed back
// field by field, the text rules of name and city, and the QR symbol read back by zbarimg.

#include "boletorender/PixBrCode.h"
#include "boletorender/QrModules.h"

#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

using namespace tavo::boleto;

namespace {

// Parses one level of EMV fields into a map from two-digit id to value. Nested templates such as
// 26 and 62 are read by calling it again on their value. QMap keeps the keys sorted, and insert
// replaces any earlier value under the same id.
QMap<QString, QString> fieldsOf(const QString &payload)
{
    QMap<QString, QString> out;
    for (const EmvField &f : parseEmv(payload))
        out.insert(f.id, f.value);
    return out;
}

// A charge that exercises the text rules. The key is punctuated, the name and city carry accents
// and run past their limits of 25 and 15 characters, and 84191 cents should print as "841.91".
PixCharge sampleCharge()
{
    PixCharge c;
    c.chave = QStringLiteral("12.345.678/0001-95");
    c.nome = QStringLiteral("Prefeitura Municipal de São José do Vale");
    c.cidade = QStringLiteral("São José do Vale");
    c.cents = 84191;
    c.txid = QStringLiteral("98765");
    return c;
}

} // namespace

class PixBrCodeTest : public QObject
{
    Q_OBJECT

private slots:
    void crcMatchesPublishedPayloads()
    {
        QCOMPARE(crc16Ccitt("123456789"), quint16(0x29B1)); // the CRC-16/CCITT-FALSE check value
        // Payloads published with Pix payload generators, CRC included.
        QVERIFY(pixCrcValid(QStringLiteral(
            "00020126330014BR.GOV.BCB.PIX011197212482404520400005303986540530.005802BR5918Victor "
            "Julio Rocha6006RECIFE62110507VIPSURF630425A1")));
        // This payload and the next differ only in the last hex digit of field 63, so the refusal
        // below shows that every CRC digit is compared.
        QVERIFY(
            pixCrcValid(QStringLiteral("00020126410014br.gov.bcb.pix0119rayane@alvoz.com."
                                       "br5204000053039865802BR5901N6001C62070503***63043A81")));
        QVERIFY(
            !pixCrcValid(QStringLiteral("00020126410014br.gov.bcb.pix0119rayane@alvoz.com."
                                        "br5204000053039865802BR5901N6001C62070503***63043A82")));
    }

    void payloadParsesBackFieldByField()
    {
        // The generated payload must carry a valid CRC before any field is examined.
        const QString payload = pixBrCode(sampleCharge());
        QVERIFY(pixCrcValid(payload));
        const QMap<QString, QString> f = fieldsOf(payload);
        // Because QMap sorts its keys, this checks that exactly these top-level ids occur and that
        // no other id appears.
        QCOMPARE(f.keys(),
                 (QStringList{"00", "26", "52", "53", "54", "58", "59", "60", "62", "63"}));
        QCOMPARE(f["00"], QStringLiteral("01"));
        const QMap<QString, QString> account = fieldsOf(f["26"]);
        QCOMPARE(account["00"], QStringLiteral("br.gov.bcb.pix"));
        // The key is stored with its dots, slash and dash removed, leaving only the fourteen
        // digits.
        QCOMPARE(account["01"], QStringLiteral("12345678000195"));
        QCOMPARE(f["52"], QStringLiteral("0000"));
        QCOMPARE(f["53"], QStringLiteral("986"));
        // 84191 cents becomes 84191 / 100 = 841 and 84191 % 100 = 91, written with a dot.
        QCOMPARE(f["54"], QStringLiteral("841.91"));
        QCOMPARE(f["58"], QStringLiteral("BR"));
        // The name is uppercased, stripped of accents and cut to 25 characters. "PREFEITURA
        // MUNICIPAL DE S" is exactly 25, so the cut falls inside a word.
        QCOMPARE(f["59"], QStringLiteral("PREFEITURA MUNICIPAL DE S"));
        // "SAO JOSE DO VALE" has 16 characters. Cutting it to 15 drops the final E.
        QCOMPARE(f["60"], QStringLiteral("SAO JOSE DO VAL"));
        QCOMPARE(fieldsOf(f["62"])["05"], QStringLiteral("98765"));
        // The CRC is four characters, and the payload must end with the id 63, the length 04 and
        // those characters, so field 63 comes last.
        QCOMPARE(f["63"].size(), 4);
        QVERIFY(payload.endsWith(QStringLiteral("6304") + f["63"]));

        // A single changed character is caught by the CRC.
        QString forged = payload;
        // Replacing one digit keeps every length unchanged, so the field structure still parses
        // and only the CRC can reveal the change.
        forged.replace(QStringLiteral("841.91"), QStringLiteral("841.01"));
        QVERIFY(!pixCrcValid(forged));
    }

    void amountAndTxidVariants()
    {
        PixCharge c = sampleCharge();
        // A zero amount removes field 54 entirely, and an empty txid is written as "***" inside
        // template 62.
        c.cents = 0; // the payer types the amount
        c.txid.clear();
        const QMap<QString, QString> f = fieldsOf(pixBrCode(c));
        QVERIFY(!f.contains(QStringLiteral("54")));
        QCOMPARE(fieldsOf(f["62"])["05"], QStringLiteral("***"));
        c.cents = 5;
        // Five cents shows the leading zero and the two-digit padding of the cents.
        QCOMPARE(fieldsOf(pixBrCode(c))["54"], QStringLiteral("0.05"));
    }

    void keysAndText()
    {
        // E-mail keys are lowercased.
        QCOMPARE(pixKey(QStringLiteral("Tributos@Prefeitura.SP.gov.br")),
                 QStringLiteral("tributos@prefeitura.sp.gov.br"));
        // A phone key with a plus sign passes through unchanged.
        QCOMPARE(pixKey(QStringLiteral("+5511943214321")), QStringLiteral("+5511943214321"));
        // Punctuation is stripped from a key made of digits.
        QCOMPARE(pixKey(QStringLiteral("123.456.789-09")), QStringLiteral("12345678909"));
        // A random key is lowercased, and its dashes are kept.
        QCOMPARE(pixKey(QStringLiteral("123E4567-E89B-12D3-A456-426614174000")),
                 QStringLiteral("123e4567-e89b-12d3-a456-426614174000"));
        // Each of these throws std::invalid_argument: an empty key, four digits, a phone number
        // with a space and a dash, an e-mail with nothing after the @, and a plus-number with +1
        // where the accepted one has +55.
        for (const char *bad : {"", "1234", "11 94321-4321", "fulano@", "+1555123456"})
            QVERIFY_THROWS_EXCEPTION(std::invalid_argument, pixKey(QString::fromLatin1(bad)));

        // The result shows the text rules at work. The outer blanks are trimmed, runs of blanks
        // collapse to one, Ç and í lose their accents, ™ becomes TM, and & and . are kept. The
        // result has 18 characters, under the limit of 25, so nothing is cut.
        QCOMPARE(pixText(QStringLiteral("  Açaí   & Cia.  Ltda™ "), 25),
                 QStringLiteral("ACAI & CIA. LTDATM"));
        QCOMPARE(pixText(QStringLiteral("Ribeirão Preto"), 15), QStringLiteral("RIBEIRAO PRETO"));
        // "MOGI DAS CRUZES" is exactly 15 characters, so the cut lands on a word end and leaves no
        // trailing blank.
        QCOMPARE(pixText(QStringLiteral("Mogi das Cruzes de Cima"), 15),
                 QStringLiteral("MOGI DAS CRUZES"));
    }

    void refusals()
    {
        PixCharge c = sampleCharge();
        // A txid containing a dash is refused, while the sample's all-digit "98765" is accepted.
        c.txid = QStringLiteral("debt-98765");
        QVERIFY_THROWS_EXCEPTION(std::invalid_argument, pixBrCode(c));
        c = sampleCharge();
        // A city made only of question marks is refused.
        c.cidade = QStringLiteral("???");
        QVERIFY_THROWS_EXCEPTION(std::invalid_argument, pixBrCode(c));
        c = sampleCharge();
        // A negative amount is refused. A zero amount is accepted and simply omits field 54.
        c.cents = -1;
        QVERIFY_THROWS_EXCEPTION(std::invalid_argument, pixBrCode(c));
        // After the field "000201", the id 26 is followed by only one length digit, so the header
        // is cut short.
        QVERIFY_THROWS_EXCEPTION(std::invalid_argument, parseEmv(QStringLiteral("000201260")));
        // The field declares 99 characters, but only "ab" follows.
        QVERIFY_THROWS_EXCEPTION(std::invalid_argument, parseEmv(QStringLiteral("0099ab")));
        // The length "-1" is not two digits.
        QVERIFY_THROWS_EXCEPTION(std::invalid_argument, parseEmv(QStringLiteral("00-1abc")));
    }

    // The QR symbol drawn from zint's modules reads back as the payload.
    void qrReadsBackWithZbarimg()
    {
        const QString payload = pixBrCode(sampleCharge());
        // The dark rectangles come back in module units, and the drawing code below scales them by
        // px.
        const QrModules qr = qrModules(payload, 1.0);
        // 21 by 21 is the smallest QR symbol, so any fewer modules could not be a QR code.
        QVERIFY(qr.modules >= 21);
        // Six pixels per module, and a blank margin four modules wide, the quiet zone QR readers
        // expect around the symbol.
        const int px = 6, quiet = 4;
        // The image is square. For example, a symbol of 41 modules would give (41 + 2 × 4) × 6 =
        // 294 pixels per side.
        QImage image((qr.modules + 2 * quiet) * px, (qr.modules + 2 * quiet) * px,
                     QImage::Format_Grayscale8);
        image.fill(Qt::white);
        QPainter painter(&image);
        for (const QRectF &r : qr.dark)
            painter.fillRect(
                QRectF((r.x() + quiet) * px, (r.y() + quiet) * px, r.width() * px, r.height() * px),
                Qt::black);
        // The painter must be ended before saving, or the image may be saved without the drawing.
        painter.end();
        // The directory and the PNG are removed when dir goes out of scope at the end of the test.
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("qr.png"));
        QVERIFY(image.save(path));
        QProcess zbar;
        // --raw prints only the decoded data, without the symbol-type prefix, so the output can be
        // compared with the payload directly.
        zbar.start(QStringLiteral("zbarimg"),
                   {QStringLiteral("--raw"), QStringLiteral("-q"), path});
        // If zbarimg cannot be started or takes more than 30 seconds, this check fails the test.
        QVERIFY(zbar.waitForFinished(30000));
        QCOMPARE(zbar.exitCode(), 0);
        // Trimming removes the newline zbarimg writes after the data.
        QCOMPARE(QString::fromUtf8(zbar.readAllStandardOutput()).trimmed(), payload);
    }
};

// QTEST_MAIN is used here instead of the GUI-less form, so a GUI application object exists for the
// QImage and QPainter work.
QTEST_MAIN(PixBrCodeTest)
#include "pix_brcode_test.moc"
