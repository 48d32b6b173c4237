// One boleto request of 50 marked installments against a local tavo-server, on loopback
// and with 20 ms of round-trip time added by a delaying relay (10 ms each way), in both
// call styles of the client's connection: "stepwise" (prepare, execute and release each
// wait for their answer, as the protocol first had it) and "combined" (one round trip per
// call). Reports the time of the whole request, its round trips (exchanges waited for) and
// its messages, and with added delay the time as a share of the 1.2 s target.
#include "BoletoSession.h"
#include "platform/vcl/Clock.h"

#include "debtwindow/UConsDivTAVO.h"
#include "platform/dbx/DBXConnection.h"
#include "platform/vcl/Application.h"

#include <benchmark/benchmark.h>

#include <QElapsedTimer>
#include <QList>
#include <memory>

using namespace tavo;

namespace {

constexpr int kMarked = 50;

void BM_BoletoRequest(benchmark::State &state)
{
    const int delayEachWay = int(state.range(0));
    const auto style = CallStyle(state.range(1));
    test::BoletoSession session(delayEachWay, false);
    // The large demo taxpayer: thousands of open installments, the first 50 marked.
    if (!session.open(QStringLiteral("1"), QStringLiteral("77.888.999/0001-81"))) {
        state.SkipWithError("tavo-server or the debt window did not come up");
        return;
    }
    QList<int> rows;
    for (int i = 1; i <= kMarked; ++i)
        rows << i;
    session.mark(rows);
    session.connection().setCallStyle(style);

    quint64 exchanges = 0;
    quint64 messages = 0;
    double slowest = 0;
    int day = 0;
    for (auto _ : state) {
        // Each request on another due date: a new boleto (superseding the previous one),
        // not a repeat that the server answers with the boleto it already has.
        state.PauseTiming();
        session.setDueDateText(tavo::today().addDays(++day).toString(u"dd/MM/yyyy"));
        state.ResumeTiming();
        const quint64 before = session.roundTrips();
        const quint64 sentBefore = session.connection().messagesSent();
        QElapsedTimer t;
        t.start();
        session.form().BtnImprimirClick();
        slowest = qMax(slowest, double(t.nsecsElapsed()) / 1e9);
        exchanges = session.roundTrips() - before;
        messages = session.connection().messagesSent() - sentBefore;
    }
    state.counters["round_trips"] = double(exchanges);
    state.counters["messages"] = double(messages);
    state.counters["added_rtt_ms"] = double(2 * delayEachWay);
    if (delayEachWay == 10)
        state.counters["slowest_vs_1.2s"] = slowest / 1.2;
}

BENCHMARK(BM_BoletoRequest)
    ->ArgNames({"delay_ms_each_way", "stepwise"})
    ->Args({0, int(CallStyle::Stepwise)})
    ->Args({0, int(CallStyle::Combined)})
    ->Args({10, int(CallStyle::Stepwise)})
    ->Args({10, int(CallStyle::Combined)})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(5);

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    if (qEnvironmentVariableIsEmpty("TAVO_SERVER_BIN"))
        qputenv("TAVO_SERVER_BIN", TAVO_SERVER_BIN_DEFAULT);
    TavoApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
