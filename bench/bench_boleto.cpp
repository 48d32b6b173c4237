// One boleto request of 50 marked installments against a local tavo-server, on loopback
// and with 20 ms of round-trip time added by a delaying relay (10 ms each way). Reports
// the time of the whole request and its round trips (exchanges of the client's connection).
#include "BoletoSession.h"
#include "platform/vcl/Clock.h"

#include "debtwindow/UConsDivTAVO.h"
#include "platform/vcl/Application.h"

#include <benchmark/benchmark.h>

#include <QList>
#include <memory>

using namespace tavo;

namespace {

constexpr int kMarked = 50;

void BM_BoletoRequest(benchmark::State &state)
{
    const int delayEachWay = int(state.range(0));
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

    quint64 exchanges = 0;
    int day = 0;
    for (auto _ : state) {
        // Each request on another due date: a new boleto (superseding the previous one),
        // not a repeat that the server answers with the boleto it already has.
        state.PauseTiming();
        session.setDueDateText(tavo::today().addDays(++day).toString(u"dd/MM/yyyy"));
        state.ResumeTiming();
        const quint64 before = session.requestCount();
        session.form().BtnImprimirClick();
        exchanges = session.requestCount() - before;
    }
    state.counters["round_trips"] = double(exchanges);
    state.counters["added_rtt_ms"] = double(2 * delayEachWay);
}

BENCHMARK(BM_BoletoRequest)
    ->ArgName("delay_ms_each_way")
    ->Arg(0)
    ->Arg(10)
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
