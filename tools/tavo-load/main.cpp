// tavo-load: desks working at the same time against a tavo-server, and a check of what the
// server stored afterwards.
#include "DeskSimulation.h"
#include "StoreCheck.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <algorithm>
#include <cstdio>
#include <thread>

using namespace tavo::load;

namespace {

// Nearest-rank percentile with rounding, taking the vector by value so sorting leaves the caller's
// data alone; an empty vector gives 0. Example with five values: p = 0.5 picks index 0.5*4+0.5 =
// 2.5, truncated to 2 (the middle), and p = 0.9 picks 4.1 → 4 (the largest).
double percentile(std::vector<double> v, double p)
{
    if (v.empty())
        return 0.0;
    std::sort(v.begin(), v.end());
    // The min keeps the index inside the vector even when rounding pushes p * (size-1) + 0.5 past
    // the last slot.
    const size_t i = std::min(v.size() - 1, size_t(p * double(v.size() - 1) + 0.5));
    return v[i];
}

// Formats one summary line with two decimals; p = 1.0 always lands on the last sorted value, so it
// prints the maximum.
QString latencyLine(const std::vector<double> &v)
{
    return QStringLiteral("p50 %1  p90 %2  p99 %3  max %4")
        .arg(percentile(v, 0.50), 0, 'f', 2)
        .arg(percentile(v, 0.90), 0, 'f', 2)
        .arg(percentile(v, 0.99), 0, 'f', 2)
        .arg(percentile(v, 1.0), 0, 'f', 2);
}

// Fixed list of five taxpayers handed to every desk through the options; three share the same
// first field.
QList<Taxpayer> demoTaxpayers()
{
    return {{QStringLiteral("1"), QStringLiteral("11222333000181")},
            {QStringLiteral("1"), QStringLiteral("66777888000181")},
            {QStringLiteral("1"), QStringLiteral("77888999000181")},
            {QStringLiteral("2"), QStringLiteral("88999000000198")},
            {QStringLiteral("007"), QStringLiteral("99000111000165")}};
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("tavo-load"));
    QCoreApplication::setApplicationVersion(QStringLiteral(TAVO_VERSION_TEXT));
    QCommandLineParser p;
    p.setApplicationDescription(QStringLiteral(
        "Desks working at once against a tavo-server (lookup, debt list, boleto with its PDF), "
        "then a check of the server's database against the boletos received."));
    p.addHelpOption();
    p.addVersionOption();
    const QCommandLineOption host(QStringLiteral("host"), QStringLiteral("Server address."),
                                  QStringLiteral("H"), QStringLiteral("127.0.0.1"));
    const QCommandLineOption port(QStringLiteral("port"), QStringLiteral("Server port."),
                                  QStringLiteral("P"), QStringLiteral("3063"));
    const QCommandLineOption clients(QStringLiteral("clients"), QStringLiteral("Desks at once."),
                                     QStringLiteral("N"), QStringLiteral("1"));
    const QCommandLineOption seconds(QStringLiteral("seconds"), QStringLiteral("How long to run."),
                                     QStringLiteral("S"), QStringLiteral("10"));
    const QCommandLineOption transactions(
        QStringLiteral("transactions"),
        QStringLiteral("Stop each desk after this many (0: no limit)."), QStringLiteral("T"),
        QStringLiteral("0"));
    const QCommandLineOption items(QStringLiteral("items"),
                                   QStringLiteral("Installments per boleto."), QStringLiteral("K"),
                                   QStringLiteral("3"));
    const QCommandLineOption journal(QStringLiteral("journal"),
                                     QStringLiteral("Append the boletos received to this file."),
                                     QStringLiteral("FILE"));
    const QCommandLineOption check(
        QStringLiteral("check-db"),
        QStringLiteral("After the run (or alone, with --seconds 0), check this "
                       "database against the journal."),
        QStringLiteral("DB"));
    const QCommandLineOption since(
        QStringLiteral("since"),
        QStringLiteral("Only boleto numbers above this count in the check."), QStringLiteral("N"),
        QStringLiteral("0"));
    const QCommandLineOption allowUnack(
        QStringLiteral("allow-unacknowledged"),
        QStringLiteral("Accept boletos stored whole whose answer was lost "
                       "(a server killed mid-call)."));
    const QCommandLineOption tls(QStringLiteral("tls"),
                                 QStringLiteral("Connect with TLS, the server's certificate "
                                                "checked against --host."));
    const QCommandLineOption caFile(
        QStringLiteral("ca-file"),
        QStringLiteral("With --tls: trust only these certificates (PEM), not the system's."),
        QStringLiteral("FILE"));
    p.addOptions({host, port, clients, seconds, transactions, items, journal, check, since,
                  allowUnack, tls, caFile});
    p.process(app);

    DeskOptions options;
    options.host = p.value(host);
    options.port = quint16(p.value(port).toUInt());
    // At least one installment per boleto: a non-numeric or negative value reads as 0 or less and
    // becomes 1.
    options.itemsPerBoleto = qMax(1, p.value(items).toInt());
    // Giving --ca-file alone is enough to turn TLS on.
    options.tls.enabled = p.isSet(tls) || p.isSet(caFile);
    options.tls.caFile = p.value(caFile);
    options.taxpayers = demoTaxpayers();
    // A negative desk count is clamped to 0, which starts no threads.
    const int n = qMax(0, p.value(clients).toInt());
    const int runSeconds = qMax(0, p.value(seconds).toInt());
    const int maxTx = p.value(transactions).toInt();

    // With both --seconds 0 and --transactions 0 no desk runs, leaving reports empty so only the
    // journal and store check happen. With --seconds 0 --transactions 5, desks still run and each
    // stops on its own after five.
    std::vector<DeskReport> reports(size_t(runSeconds > 0 || maxTx > 0 ? n : 0));
    // stop is shared with every runDesk call; finished lets the timer loop end early once every
    // desk has reached its transaction limit.
    std::atomic<bool> stop{false};
    std::atomic<int> finished{0};
    QElapsedTimer wall;
    wall.start();
    {
        std::vector<std::thread> desks;
        // The vector is sized before any thread starts and each thread writes only its own slot,
        // so the slots need no lock; desks are numbered from 1.
        for (size_t i = 0; i < reports.size(); ++i)
            desks.emplace_back([&, i] {
                reports[i] = runDesk(options, int(i) + 1, stop, maxTx);
                ++finished;
            });
        // Without a time limit no stop is signalled and the joins below wait for the transaction
        // limit.
        if (runSeconds > 0) {
            // Polls every 50 ms until time runs out or all desks are done.
            while (wall.elapsed() < runSeconds * 1000LL && finished.load() < int(reports.size()))
                std::this_thread::sleep_for(std::chrono::milliseconds(50));
            stop = true;
        }
        // All threads are joined before any report is read.
        for (auto &d : desks)
            d.join();
    }
    // Elapsed time includes the wind-down after stop, so the per-second rates below cover the
    // whole run.
    const double elapsed = double(wall.elapsed()) / 1000.0;

    // Merges every desk's samples into one report: latencies are concatenated per kind and per
    // method, counts summed.
    DeskReport all;
    for (const DeskReport &r : reports) {
        all.callMs.insert(all.callMs.end(), r.callMs.begin(), r.callMs.end());
        all.transactionMs.insert(all.transactionMs.end(), r.transactionMs.begin(),
                                 r.transactionMs.end());
        for (const auto &[method, ms] : r.methodMs)
            all.methodMs[method].insert(all.methodMs[method].end(), ms.begin(), ms.end());
        all.transactions += r.transactions;
        all.failures += r.failures;
        all.journal += r.journal;
        // Errors are capped at ten overall, taken from the lowest-numbered desks first.
        for (const QString &e : r.errors)
            if (all.errors.size() < 10)
                all.errors << e;
    }
    // The summary is printed only when desks actually ran.
    if (!reports.empty()) {
        printf("tavo-load: %d desks, %.1f s\n", n, elapsed);
        printf("transactions: %d (%.1f/s), failed: %d\n", all.transactions,
               all.transactions / elapsed, all.failures);
        printf("server calls: %zu (%.1f/s)\n", all.callMs.size(),
               double(all.callMs.size()) / elapsed);
        printf("call latency ms:        %s\n", qPrintable(latencyLine(all.callMs)));
        printf("transaction latency ms: %s\n", qPrintable(latencyLine(all.transactionMs)));
        for (const auto &[method, ms] : all.methodMs)
            printf("  %-22s %6zu calls, ms: %s\n", qPrintable(method), ms.size(),
                   qPrintable(latencyLine(ms)));
        for (const QString &e : all.errors)
            printf("error: %s\n", qPrintable(e));
    }

    // By default the check sees only this run's boletos; with --journal they are appended to the
    // file and the whole file is read back, so earlier runs are checked too.
    QStringList journalLines = all.journal;
    if (p.isSet(journal)) {
        QFile f(p.value(journal));
        // If the file cannot be opened, the lines from this run are used instead, with no message.
        if (f.open(QIODevice::ReadWrite | QIODevice::Append)) {
            for (const QString &line : all.journal)
                f.write(line.toUtf8() + '\n');
            // Rewinds after appending so readAll returns every line ever written; blank lines are
            // dropped.
            f.seek(0);
            journalLines =
                QString::fromUtf8(f.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        }
    }
    // Flushes the summary before the store check starts.
    fflush(stdout);

    if (p.isSet(check)) {
        // --since is passed through as the lower bound on boleto numbers the check looks at.
        const StoreCheckResult r =
            checkStore(p.value(check), journalLines, p.value(since).toLongLong());
        printf("store: integrity %s; %d boletos found whole; %d stored whole without an answer; "
               "%d repeats answered with the same number; %d superseded\n",
               qPrintable(r.integrity), r.acknowledged, r.unacknowledged, r.repeats, r.superseded);
        for (const QString &problem : r.problems)
            printf("PROBLEM: %s\n", qPrintable(problem));
        // Exit status 1 on any listed problem, or when boletos were stored whole without an answer
        // and --allow-unacknowledged was not given.
        if (!r.problems.isEmpty() || (r.unacknowledged > 0 && !p.isSet(allowUnack)))
            return 1;
    }
    // Without --check-db the exit status is 0 even if transactions failed; failures show only in
    // the printed counts.
    return 0;
}
