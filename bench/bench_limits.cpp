// What hostile input costs now: the JSON-to-packet conversion with objects that each bring
// a key of their own, and decoding a frame at the cap (peak memory over frame size, as the
// server's budget counts it).
#include "service/JsonPackets.h"
#include "shared/common/Exceptions.h"
#include "shared/wire/Frame.h"
#include "shared/wire/MemoryBudget.h"
#include "shared/wire/Messages.h"

#include <QJsonArray>
#include <QJsonObject>
#include <benchmark/benchmark.h>

using namespace tavo;

namespace {

QJsonArray objects(int n, bool ownKeys)
{
    QJsonArray a;
    for (int i = 0; i < n; ++i) {
        QJsonObject o;
        if (ownKeys) {
            o.insert(QStringLiteral("k%1").arg(i), i);
        } else {
            for (int k = 0; k < 8; ++k)
                o.insert(QStringLiteral("k%1").arg(k), i + k);
        }
        a.append(o);
    }
    return a;
}

// 8,000 objects with a key each: refused as far too sparse a table, in time linear in the
// members (it took 61 s and 1.25 GB when the packet was built).
void BM_JsonToPacket_DistinctKeys(benchmark::State &state)
{
    const QJsonArray rows = objects(int(state.range(0)), true);
    for (auto _ : state) {
        try {
            benchmark::DoNotOptimize(server::jsonRowsToPacket(rows));
        } catch (const Exception &) {
        }
    }
    state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_JsonToPacket_DistinctKeys)
    ->RangeMultiplier(2)
    ->Range(1000, 8000)
    ->Unit(benchmark::kMillisecond)
    ->Complexity(benchmark::oN);

// The same number of objects with eight shared keys: a real table, built whole.
void BM_JsonToPacket_SharedKeys(benchmark::State &state)
{
    const QJsonArray rows = objects(int(state.range(0)), false);
    for (auto _ : state)
        benchmark::DoNotOptimize(server::jsonRowsToPacket(rows));
    state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_JsonToPacket_SharedKeys)
    ->RangeMultiplier(2)
    ->Range(1000, 8000)
    ->Unit(benchmark::kMillisecond)
    ->Complexity(benchmark::oN);

QByteArray frameAtCap(bool smallValues)
{
    const QByteArray head = smallValues ? "{\"op\":\"execute\",\"handle\":1,\"values\":[{\"k\":"
                                          "\"jsonarray\",\"v\":[0"
                                        : "{\"op\":\"execute\",\"handle\":1,\"values\":[{\"k\":"
                                          "\"string\",\"v\":\"";
    const QByteArray tail = smallValues ? "]}]}" : "\"}]}";
    QByteArray f = head;
    f.reserve(kDefaultMaxFrame);
    if (smallValues) {
        while (f.size() + 2 + tail.size() <= kDefaultMaxFrame)
            f += ",0";
    } else {
        f += QByteArray(kDefaultMaxFrame - head.size() - tail.size(), 'x');
    }
    return f + tail;
}

// A frame of exactly 64 MiB decoded with the server's accounting; "peak/frame" is the most
// the decoding held at once over the frame's size (the server reserves 5 times the size).
void decodeAtCap(benchmark::State &state, bool smallValues)
{
    const QByteArray frame = frameAtCap(smallValues);
    qint64 peak = 0;
    for (auto _ : state) {
        MemoryAllowance allowance;
        allowance.charge(frame.size()); // the received bytes
        Request r = decodeRequest(frame, &allowance);
        benchmark::DoNotOptimize(r);
        peak = qMax(peak, allowance.peak());
    }
    state.counters["frame_MiB"] = double(frame.size()) / (1024 * 1024);
    state.counters["peak_MiB"] = double(peak) / (1024 * 1024);
    state.counters["peak/frame"] = double(peak) / double(frame.size());
    state.SetBytesProcessed(qint64(state.iterations()) * frame.size());
}

void BM_DecodeFrameAtCap_OneText(benchmark::State &state)
{
    decodeAtCap(state, false);
}
BENCHMARK(BM_DecodeFrameAtCap_OneText)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_DecodeFrameAtCap_SmallValues(benchmark::State &state)
{
    decodeAtCap(state, true);
}
BENCHMARK(BM_DecodeFrameAtCap_SmallValues)->Unit(benchmark::kMillisecond)->Iterations(1);

} // namespace

BENCHMARK_MAIN();
