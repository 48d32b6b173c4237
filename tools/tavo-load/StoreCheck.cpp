#include "StoreCheck.h"

#include "store/SqlSupport.h"

#include <QHash>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QVariant>

namespace tavo::load {

StoreCheckResult checkStore(const QString &dbFile, const QStringList &journal, qint64 since)
{
    StoreCheckResult out;
    const QString name = QStringLiteral("tavo-load-check");
    {
        // Read-only: the SQLite file opened so, or PostgreSQL's read-only role.
        QSqlDatabase db;
        try {
            db = server::openConnection(name, dbFile, true);
        } catch (const Exception &e) {
            out.problems << QStringLiteral("cannot open %1: %2").arg(dbFile, e.message());
            return out;
        }
        QSqlQuery q(db);
        if (server::dialectOf(db) == server::Dialect::SQLite) {
            q.exec(QStringLiteral("PRAGMA integrity_check"));
            out.integrity = q.next() ? q.value(0).toString() : QStringLiteral("(no answer)");
            if (out.integrity != u"ok")
                out.problems << QStringLiteral("integrity_check: %1").arg(out.integrity);
        } else {
            out.integrity = QStringLiteral("ok"); // PostgreSQL keeps its own pages whole
        }

        QHash<qint64, QString> seen; // number -> installments
        QSqlQuery lan(db), items(db);
        lan.prepare(QStringLiteral("SELECT COUNT(*) FROM LANCAMENTO WHERE BOLETO_DIV = ?"));
        items.prepare(QStringLiteral("SELECT COD_DIV_ITS, PARCELA_ITS, TP_ITS FROM LANCAMENTO_ITEM "
                                     "WHERE BOLETO_DIV = ? ORDER BY ITEM"));
        for (const QString &line : journal) {
            const QStringList parts = line.split(QLatin1Char(' '));
            if (parts.size() != 4)
                continue;
            const qint64 divida = parts[0].toLongLong();
            if (seen.contains(divida)) {
                if (seen.value(divida) != parts[3])
                    out.problems << QStringLiteral("boleto %1 given for %2 and for %3")
                                        .arg(divida)
                                        .arg(seen.value(divida), parts[3]);
                ++out.repeats;
            }
            seen.insert(divida, parts[3]);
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
        const auto countOf = [&q, since](const char *sql) {
            q.prepare(QString::fromLatin1(sql));
            q.addBindValue(since);
            q.exec();
            return q.next() ? q.value(0).toInt() : -1;
        };
        if (const int n = countOf("SELECT COUNT(*) FROM (SELECT 1 FROM LANCAMENTO_ITEM"
                                  " WHERE VIVO = 1 AND BOLETO_DIV > ? GROUP BY COD_EMP_ITS,"
                                  " COD_DIV_ITS, PARCELA_ITS, TP_ITS HAVING COUNT(*) > 1) AS dup"))
            out.problems << QStringLiteral("%1 installments in more than one live boleto").arg(n);
        if (const int n = countOf(
                "SELECT COUNT(*) FROM LANCAMENTO l WHERE l.BOLETO_DIV > ?"
                " AND l.SUBSTITUIDO_POR IS NOT NULL AND NOT EXISTS (SELECT 1 FROM LANCAMENTO_ITEM a"
                " JOIN LANCAMENTO_ITEM b ON b.COD_EMP_ITS = a.COD_EMP_ITS"
                " AND b.COD_DIV_ITS = a.COD_DIV_ITS AND b.PARCELA_ITS = a.PARCELA_ITS"
                " AND b.TP_ITS = a.TP_ITS WHERE a.BOLETO_DIV = l.BOLETO_DIV"
                " AND b.BOLETO_DIV = l.SUBSTITUIDO_POR)"))
            out.problems
                << QStringLiteral("%1 boletos superseded by one that shares no installment").arg(n);
        if (const int n = countOf("SELECT COUNT(*) FROM LANCAMENTO_ITEM i JOIN LANCAMENTO l"
                                  " ON l.BOLETO_DIV = i.BOLETO_DIV WHERE i.BOLETO_DIV > ?"
                                  " AND i.VIVO = 1 AND l.SUBSTITUIDO_POR IS NOT NULL"))
            out.problems << QStringLiteral("%1 items of superseded boletos still live").arg(n);
        out.superseded = countOf(
            "SELECT COUNT(*) FROM LANCAMENTO WHERE BOLETO_DIV > ? AND SUBSTITUIDO_POR IS NOT NULL");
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
