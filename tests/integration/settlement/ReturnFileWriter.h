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

} // namespace tavo::test
