// Importing a FEBRABAN collection return of 100,000 payments with tavo-server
// --import-return: wall time of the whole command, its peak resident memory, and how long
// it kept the store's write lock, which is what a desk asking for a boleto meanwhile waits
// for. The store holds 100,000 live boletos of one installment each; every payment settles
// its boleto except one in a hundred, short by a centavo, which is reported.
#include "service/BoletoDocument.h"
#include "store/SqlSupport.h"
#include "store/Store.h"

#include <benchmark/benchmark.h>

#include <QElapsedTimer>
#include <QFile>
#include <QGuiApplication>
#include <QProcess>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <sys/resource.h>

using namespace tavo;
using namespace tavo::server;

namespace {

constexpr int kPayments = 100000;
constexpr int kFirstBoleto = 500000;

// The store: company 1 of the demo, one debt of 100,000 open installments, each in a live
// boleto of its own due on 2026-12-20, written in bulk with SQL.
void fillStore(const QString &dbFile)
{
    Store::initialize(dbFile);
    ScopedConnection connection(QStringLiteral("bench-fill"), dbFile);
    const QSqlDatabase db = connection.db();
    WriteTransaction t(db);
    const QString numbers = QStringLiteral("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1"
                                           " FROM n WHERE i < %1) ")
                                .arg(kPayments);
    execSql(db, QStringLiteral("INSERT INTO DIVIDA (COD_EMP, COD_DIV, COD_CNT, COD_MOD, RECEITA,"
                               " EXERCICIO) VALUES (1, 90001, '1001', 5, 'ISSQN', '2026')"));
    execSql(db, numbers + QStringLiteral("INSERT INTO PARCELA (COD_EMP, COD_DIV, PARCELA, TP, SEQ,"
                                         " TIPO, VENC_DIAS, VRORIGINAL) SELECT 1, 90001, i, 1,"
                                         " 100000 + i, 'DO EXERCICIO', 8, 10 + i % 97 FROM n"));
    execSql(db,
            numbers + QStringLiteral("INSERT INTO LANCAMENTO (BOLETO_DIV, GERADO_EM, COD_EMP_LAN,"
                                     " COD_CAD_LAN, VENCI_LAN, DATA_LAN, TIPOGUIA) SELECT %1 + i,"
                                     " '2026-12-12T10:00:00.000', 1, '1001', '2026-12-20',"
                                     " '2026-12-12', 1 FROM n")
                          .arg(kFirstBoleto));
    execSql(db,
            numbers + QStringLiteral(
                          "INSERT INTO LANCAMENTO_ITEM (BOLETO_DIV, ITEM, COD_EMP_ITS, COD_DIV_ITS,"
                          " PARCELA_ITS, TP_ITS, VIVO, VRORIGINAL, VRCORRECAO, VRMULTA, VRJUROS,"
                          " VRHONORARIOS, VRCUSTA, VRACRESCIMO, VRDESCONTO, VRTOTAL) SELECT"
                          " %1 + i, 1, 1, 90001, i, 1, 1, 10 + i % 97, 0, 0, 0, 0, 0, 0, 0,"
                          " 10 + i % 97 FROM n")
                          .arg(kFirstBoleto));
    t.commit();
}

// The return file paying every boleto, with bar codes made from the stored boletos.
QByteArray returnFile(const QString &dbFile)
{
    Store store(dbFile);
    auto num = [](qint64 n, int width) { return QByteArray::number(n).rightJustified(width, '0'); };
    auto text = [](const char *s, int width) { return QByteArray(s).leftJustified(width, ' '); };
    QByteArray out = "A2" + text("0417", 20) + text("MUNICIPIO", 20) + "001" +
                     text("BANCO DO BRASIL", 20) + "20261213" + num(1, 6) + "05" +
                     text("CODIGO DE BARRAS", 17) + QByteArray(52, ' ') + "\r\n";
    qint64 sum = 0;
    for (int i = 1; i <= kPayments; ++i) {
        const auto request = store.boletoRequest(QStringLiteral("1"), kFirstBoleto + i);
        const boleto::BoletoCodes codes = boleto::boletoCodes(boletoDocument(*request));
        const qint64 cents = codes.totalCents - (i % 100 == 0 ? 1 : 0);
        sum += cents;
        out += "G" + QByteArray("3306000104567").leftJustified(20, ' ') + "2026121220261213" +
               codes.barcode44.toLatin1() + num(cents, 12) + num(0, 7) + num(i, 8) + num(3306, 8) +
               "1" + QByteArray("AUT").leftJustified(23, ' ') + "1" + QByteArray(9, ' ') + "\r\n";
    }
    out += "Z" + num(kPayments + 2, 6) + num(sum, 17) + QByteArray(126, ' ') + "\r\n";
    return out;
}

// The longest time the write lock stays taken while `import` runs, in seconds: a probe
// asks for it every few milliseconds, as a desk's boleto request would, and lets it go at
// once.
double longestLockWhile(QProcess &import, const QString &dbFile)
{
    const QString name = QStringLiteral("bench-lock-probe");
    double longest = 0.0;
    {
        QSqlDatabase probe = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
        probe.setDatabaseName(dbFile);
        probe.setConnectOptions(QStringLiteral("QSQLITE_BUSY_TIMEOUT=0"));
        probe.open();
        QElapsedTimer held;
        while (!import.waitForFinished(2)) {
            QSqlQuery q(probe);
            if (q.exec(QStringLiteral("BEGIN IMMEDIATE"))) {
                q.exec(QStringLiteral("ROLLBACK"));
                if (held.isValid())
                    longest = std::max(longest, double(held.nsecsElapsed()) / 1e9);
                held.invalidate();
            } else if (!held.isValid()) {
                held.start();
            }
        }
        if (held.isValid())
            longest = std::max(longest, double(held.nsecsElapsed()) / 1e9);
    }
    QSqlDatabase::removeDatabase(name);
    return longest;
}

void BM_ImportReturn(benchmark::State &state)
{
    QTemporaryDir dir;
    const QString prepared = dir.filePath(QStringLiteral("prepared.db"));
    fillStore(prepared);
    {
        ScopedConnection c(QStringLiteral("bench-checkpoint"), prepared);
        execSql(c.db(), QStringLiteral("PRAGMA wal_checkpoint(TRUNCATE)"));
    }
    const QString file = dir.filePath(QStringLiteral("retorno.txt"));
    {
        QFile f(file);
        if (!f.open(QIODevice::WriteOnly) || f.write(returnFile(prepared)) < 0) {
            state.SkipWithError("cannot write the return file");
            return;
        }
    }
    int run = 0;
    double lockSeconds = 0.0;
    for (auto _ : state) {
        state.PauseTiming();
        const QString db = dir.filePath(QStringLiteral("run%1.db").arg(++run));
        QFile::copy(prepared, db);
        state.ResumeTiming();
        QProcess p;
        // TAVO_SERVER_BIN names another build to compare with, as CTest sets it for tests.
        const QString server = qEnvironmentVariableIsSet("TAVO_SERVER_BIN")
                                   ? qEnvironmentVariable("TAVO_SERVER_BIN")
                                   : QString::fromUtf8(TAVO_SERVER_BIN);
        p.start(server, {QStringLiteral("--db"), db, QStringLiteral("--import-return"), file,
                         QStringLiteral("--today"), QStringLiteral("2026-12-13")});
        p.waitForStarted(-1);
        lockSeconds = std::max(lockSeconds, longestLockWhile(p, db));
        p.waitForFinished(-1);
        if (p.exitCode() != 0) {
            state.SkipWithError(p.readAllStandardError().constData());
            return;
        }
    }
    rusage usage{};
    getrusage(RUSAGE_CHILDREN, &usage); // the largest child waited for: the import
    state.counters["payments"] = kPayments;
    state.counters["peak_rss_mb"] = double(usage.ru_maxrss) / 1024.0;
    state.counters["file_mb"] = double(QFile(file).size()) / 1e6;
    state.counters["write_lock_s"] = lockSeconds; // the longest a desk would have waited
}

BENCHMARK(BM_ImportReturn)->Unit(benchmark::kSecond)->UseRealTime()->Iterations(2);

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
