#pragma once

#include <QByteArray>
#include <QDate>
#include <QList>
#include <QString>

namespace tavo::test {

// One payment as the bank reports it in a FEBRABAN collection return (record G).
struct ReturnPayment
{
    QString barcode; // 44 digits
    QDate paidOn;
    qint64 cents = 0;
    QString authentication = QStringLiteral("AUT0001");
};

// A FEBRABAN collection return file (150-character records A, G..., Z; CR LF line ends) as
// a bank writes it: agreement code, bank 001, file sequence `nsa`, credited a day after paid.
inline QByteArray febrabanReturn(const QString &agreement, int nsa,
                                 const QList<ReturnPayment> &payments,
                                 const QDate &generated = QDate(2026, 12, 13))
{
    auto pad = [](const QString &s, int width) { return s.leftJustified(width, u' ', true); };
    auto num = [](qint64 n, int width) {
        return QStringLiteral("%1").arg(n, width, 10, QLatin1Char('0')).right(width);
    };
    QByteArray out;
    auto record = [&](const QString &r) {
        out += r.toLatin1();
        out += "\r\n";
    };
    record(QStringLiteral("A2") + pad(agreement, 20) + pad(QStringLiteral("MUNICIPIO"), 20) +
           QStringLiteral("001") + pad(QStringLiteral("BANCO DO BRASIL"), 20) +
           generated.toString(QStringLiteral("yyyyMMdd")) + num(nsa, 6) + QStringLiteral("05") +
           pad(QStringLiteral("CODIGO DE BARRAS"), 17) + pad(QString(), 52));
    qint64 sum = 0;
    int nsr = 0;
    for (const ReturnPayment &p : payments) {
        sum += p.cents;
        record(QStringLiteral("G") + pad(QStringLiteral("3306000104567"), 20) +
               p.paidOn.toString(QStringLiteral("yyyyMMdd")) +
               p.paidOn.addDays(1).toString(QStringLiteral("yyyyMMdd")) + p.barcode +
               num(p.cents, 12) + num(0, 7) + num(++nsr, 8) + num(3306, 8) + QStringLiteral("1") +
               pad(p.authentication, 23) + QStringLiteral("1") + pad(QString(), 9));
    }
    record(QStringLiteral("Z") + num(payments.size() + 2, 6) + num(sum, 17) + pad(QString(), 126));
    return out;
}

// One title as the bank reports it in a CNAB 240 collection return (segments T and U).
struct Cnab240Title
{
    QString ourNumber; // nosso número as segment T carries it (Caixa: 17 digits)
    QDate paidOn;
    qint64 cents = 0;                        // amount paid (segment U)
    qint64 faceCents = -1;                   // the title's value (segment T); -1: the amount paid
    QString movement = QStringLiteral("06"); // 06: liquidation
    bool complement = false; // a further segment W after the U, as some returns carry
};

// A CNAB 240 collection return of Caixa (bank 104): file header, one lot of T/U pairs
// with its trailer (titles in simple collection filled in), file trailer; CR LF line ends.
inline QByteArray cnab240Return(const QString &beneficiary, int nsa,
                                const QList<Cnab240Title> &titles,
                                const QDate &generated = QDate(2026, 12, 13))
{
    auto pad = [](const QString &s, int width) { return s.leftJustified(width, u' ', true); };
    auto num = [](qint64 n, int width) {
        return QStringLiteral("%1").arg(n, width, 10, QLatin1Char('0')).right(width);
    };
    auto dmy = [](const QDate &d) { return d.toString(QStringLiteral("ddMMyyyy")); };
    QByteArray out;
    auto record = [&](const QString &r) {
        out += pad(r, 240).toLatin1();
        out += "\r\n";
    };
    const QString code = num(beneficiary.toLongLong(), 6);
    record(QStringLiteral("10400000") + pad(QString(), 9) + QStringLiteral("2") +
           QStringLiteral("24680135000107") + num(0, 20) + QStringLiteral("007120") + code +
           num(0, 8) + pad(QStringLiteral("MUNICIPIO DE VILA SERENA"), 30) +
           pad(QStringLiteral("CAIXA ECONOMICA FEDERAL"), 30) + pad(QString(), 10) +
           QStringLiteral("2") + dmy(generated) + QStringLiteral("063000") + num(nsa, 6) +
           QStringLiteral("050"));
    record(QStringLiteral("10400011T01  050 2") + num(24680135000107LL, 15) + code);
    int seq = 0;
    qint64 faces = 0;
    for (const Cnab240Title &t : titles) {
        const qint64 face = t.faceCents < 0 ? t.cents : t.faceCents;
        faces += face;
        record(QStringLiteral("10400013") + num(++seq, 5) + QStringLiteral("T ") + t.movement +
               QStringLiteral("007120") + code + num(0, 10) + t.ourNumber.leftJustified(17, u'0') +
               QStringLiteral(" 1") + pad(QStringLiteral("DOC"), 15) + dmy(generated) +
               num(face, 15) + QStringLiteral("104") + QStringLiteral("007120") +
               pad(QString(), 25) + QStringLiteral("092") + num(88999000000198LL, 15) +
               pad(QStringLiteral("AUTO POSTO ESTRELA LTDA"), 40) + num(0, 10) + num(250, 15));
        record(QStringLiteral("10400013") + num(++seq, 5) + QStringLiteral("U ") + t.movement +
               num(0, 60) + num(t.cents, 15) + num(t.cents, 15) + num(0, 30) + dmy(t.paidOn) +
               dmy(t.paidOn.addDays(1)));
        if (t.complement)
            record(QStringLiteral("10400013") + num(++seq, 5) + QStringLiteral("W ") + t.movement);
    }
    record(QStringLiteral("10400015") + pad(QString(), 9) + num(seq + 2, 6) +
           num(titles.size(), 6) + num(faces, 17));
    record(QStringLiteral("10499999") + pad(QString(), 9) + num(1, 6) + num(seq + 4, 6));
    return out;
}

} // namespace tavo::test
