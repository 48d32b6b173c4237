// The server's answer to _RecuperaPRCDivida, the call that separates the large taxpayer's
// start-up from the everyday one's: the list read from the demo store, encoded as the
// response and framed for the socket, for the 5,200-installment taxpayer and the everyday
// one. Prints each step and the whole answer, and the large one's cost over the everyday.
#include "service/HandlerSupport.h"
#include "shared/wire/Messages.h"
#include "store/Store.h"

#include "RatioReporter.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QDate>
#include <QTemporaryDir>
#include <memory>

using namespace tavo;
using namespace tavo::server;

namespace {

const QDate kToday(2026, 12, 13);

struct DemoStore
{
    QTemporaryDir dir;
    QString file;
    std::unique_ptr<Store> store;
    DemoStore() : file(dir.filePath(QStringLiteral("tavo.db")))
    {
        Store::initialize(file);
        store = std::make_unique<Store>(file);
    }
};

DemoStore &demo()
{
    static DemoStore demo;
    return demo;
}

Store &demoStore()
{
    return *demo().store;
}

DataPacket debtList(const char *cadastro)
{
    return demoStore().recuperaPrcDivida(QStringLiteral("1"), QString::fromLatin1(cadastro),
                                         QStringLiteral("5"), kToday);
}

QByteArray answerFrame(const DataPacket &list)
{
    Response r;
    r.values = {WireValue{ValueKind::String, QStringLiteral("1")},
                WireValue{ValueKind::String, QStringLiteral("6001")},
                WireValue{ValueKind::String, QStringLiteral("5")},
                WireValue{ValueKind::Variant, packetValue(list)}};
    return encodeResponseFrame(r);
}

void BM_ReadList(benchmark::State &state, const char *cadastro)
{
    for (auto _ : state)
        benchmark::DoNotOptimize(debtList(cadastro));
    state.counters["rows"] = debtList(cadastro).rowCount();
}

void BM_EncodeAnswer(benchmark::State &state, const char *cadastro)
{
    const DataPacket list = debtList(cadastro);
    for (auto _ : state)
        benchmark::DoNotOptimize(answerFrame(list));
    state.counters["bytes"] = double(answerFrame(list).size());
}

void BM_WholeAnswer(benchmark::State &state, const char *cadastro)
{
    for (auto _ : state)
        benchmark::DoNotOptimize(answerFrame(debtList(cadastro)));
}

// As at a desk's start-up: a new session's store (its own connection, nothing cached yet)
// asked for the list once.
void BM_FreshSessionList(benchmark::State &state, const char *cadastro)
{
    for (auto _ : state) {
        Store store(demo().file);
        benchmark::DoNotOptimize(store.recuperaPrcDivida(
            QStringLiteral("1"), QString::fromLatin1(cadastro), QStringLiteral("5"), kToday));
    }
}

BENCHMARK_CAPTURE(BM_ReadList, large, "6001")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_FreshSessionList, large, "6001")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_FreshSessionList, everyday, "1001")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_EncodeAnswer, large, "6001")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_WholeAnswer, large, "6001")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_WholeAnswer, everyday, "1001")->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter({{"large answer over the everyday one", "BM_WholeAnswer/large",
                             "BM_WholeAnswer/everyday"}});
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return 0;
}
