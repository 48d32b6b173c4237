#include "StoreCheck.h"

#include <QSet>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QVariant>

namespace tavo::load {

StoreCheckResult checkStore(const QString &dbFile, const QStringList &journal, qint64 since)
{
    StoreCheckResult out;
    const QString name = QStringLiteral("tavo-load-check");
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
        db.setDatabaseName(dbFile);
        db.setConnectOptions(QStringLiteral("QSQLITE_OPEN_READONLY"));
        if (!db.open()) {
            out.problems << QStringLiteral("cannot open %1").arg(dbFile);
            return out;
        }
        QSqlQuery q(db);
        q.exec(QStringLiteral("PRAGMA integrity_check"));
        out.integrity = q.next() ? q.value(0).toString() : QStringLiteral("(no answer)");
        if (out.integrity != u"ok")
            out.problems << QStringLiteral("integrity_check: %1").arg(out.integrity);

        QSet<qint64> seen;
        QSqlQuery lan(db), items(db);
        lan.prepare(QStringLiteral("SELECT COUNT(*) FROM LANCAMENTO WHERE BOLETO_DIV = ?"));
        items.prepare(QStringLiteral("SELECT COD_DIV_ITS, PARCELA_ITS, TP_ITS FROM LANCAMENTO_ITEM "
                                     "WHERE BOLETO_DIV = ? ORDER BY ITEM"));
        for (const QString &line : journal) {
            const QStringList parts = line.split(QLatin1Char(' '));
            if (parts.size() != 4)
                continue;
            const qint64 divida = parts[0].toLongLong();
            if (seen.contains(divida))
                out.problems << QStringLiteral("boleto %1 given twice").arg(divida);
            seen.insert(divida);
            lan.addBindValue(divida);
            lan.exec();
            const int count = lan.next() ? lan.value(0).toInt() : -1;
            if (count != 1) {
                out.problems << QStringLiteral("boleto %1 stored %2 times").arg(divida).arg(count);
                continue;
            }
            items.addBindValue(divida);
            items.exec();
            QStringList stored;
            while (items.next())
                stored << QStringLiteral("%1/%2/%3")
                              .arg(items.value(0).toString(), items.value(1).toString(),
                                   items.value(2).toString());
            if (stored.join(QLatin1Char(',')) != parts[3])
                out.problems << QStringLiteral("boleto %1 has items %2, expected %3")
                                    .arg(divida)
                                    .arg(stored.join(QLatin1Char(',')), parts[3]);
            else
                ++out.acknowledged;
        }
        q.prepare(QStringLiteral(
            "SELECT COUNT(*) FROM LANCAMENTO l WHERE l.BOLETO_DIV > ? AND NOT EXISTS "
            "(SELECT 1 FROM LANCAMENTO_ITEM i WHERE i.BOLETO_DIV = l.BOLETO_DIV)"));
        q.addBindValue(since);
        q.exec();
        if (q.next() && q.value(0).toInt() != 0)
            out.problems
                << QStringLiteral("%1 boletos stored without items").arg(q.value(0).toInt());
        q.prepare(QStringLiteral(
            "SELECT COUNT(*) FROM LANCAMENTO_ITEM i WHERE i.BOLETO_DIV > ? AND NOT EXISTS "
            "(SELECT 1 FROM LANCAMENTO l WHERE l.BOLETO_DIV = i.BOLETO_DIV)"));
        q.addBindValue(since);
        q.exec();
        if (q.next() && q.value(0).toInt() != 0)
            out.problems << QStringLiteral("%1 items without their boleto").arg(q.value(0).toInt());
        q.prepare(QStringLiteral("SELECT BOLETO_DIV FROM LANCAMENTO WHERE BOLETO_DIV > ?"));
        q.addBindValue(since);
        q.exec();
        while (q.next())
            if (!seen.contains(q.value(0).toLongLong()))
                ++out.unacknowledged;
    }
    QSqlDatabase::removeDatabase(name);
    return out;
}

} // namespace tavo::load
