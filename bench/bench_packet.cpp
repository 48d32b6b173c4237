// The debt list on the wire: encoding a 100,000-row packet and decoding it into the
// client dataset, as the client does with every _RecuperaPRCDivida answer.
#include "shared/dataset/ClientDataSet.h"
#include "shared/wire/Messages.h"

#include "RatioReporter.h"
#include "SimdjsonDom.h"

#include <benchmark/benchmark.h>

using namespace tavo;

namespace {

// The one field list for both sides: debtPacket fills its 26 columns by position in this order,
// and BM_DecodeDebtPacketIntoDataSet declares the same fields on the dataset, so reordering here
// changes both the values and the declaration.
FieldDefs debtFields()
{
    using T = FieldType;
    return FieldDefs{
        {"MARCA", T::String, 1},
        {"VENC", T::FixedChar, 1},
        {"RECEITA", T::String, 60},
        {"EXERCICIO", T::String, 4},
        {"PARCELA", T::Integer},
        {"VENCIMENTO", T::Date},
        {"TIPO", T::String, 30},
        {"VRORIGINAL", T::Float},
        {"VRCORRECAO", T::Float},
        {"VRMULTA", T::Float},
        {"VRJUROS", T::Float},
        {"VRHONORARIOS", T::Float},
        {"VRDESCONTO", T::Float},
        {"VRTOTAL", T::Float},
        {"DIVIDA", T::Integer},
        {"CADASTRO", T::String, 25},
        {"TP", T::Integer},
        {"VRDESCOPRINCIPAL", T::Float},
        {"VRDESCOCORRECAO", T::Float},
        {"VRDESCOMULTA", T::Float},
        {"VRDESCOJUROS", T::Float},
        {"VRCUSTA", T::Float},
        {"VRACRESCIMO", T::Float},
        {"SEGUNDAVIA", T::String, 1},
        {"BLOQUEADA", T::String, 1},
        {"SIMPLESNACIONAL", T::String, 1},
    };
}

DataPacket debtPacket(int rows)
{
    static const char *revenues[] = {"IPTU", "ISSQN", "TAXA DE LICENCA E FUNCIONAMENTO",
                                     "TAXA DE LIXO"};
    static const char *kinds[] = {"DO EXERCICIO", "DIVIDA ATIVA", "DIVIDA AJUIZADA"};
    DataPacket p(debtFields());
    // The rows must exist before setValue addresses them by row and column.
    p.resize(rows);
    for (int r = 0; r < rows; ++r) {
        // The base amount repeats every 997 rows: row 0 gives 100.0, row 996 gives 100 + 996 *
        // 1.37 = 1464.52, and row 997 gives 100.0 again.
        const double base = 100.0 + (r % 997) * 1.37;
        // Values are matched to debtFields by position, so this list must stay at 26 entries; the
        // null QVariant lands in VRCUSTA. PARCELA runs 1..12 and DIVIDA advances every 12 rows, so
        // row 13 is installment 2 of debt 100001. EXERCICIO changes every 10,000 rows, so 100,000
        // rows span "2015" to "2024".
        const QVariantList v{"N",
                             "A",
                             revenues[r % 4],
                             QString::number(2015 + r / 10000),
                             r % 12 + 1,
                             QDate(2020, 1, 10).addDays(r % 2000),
                             kinds[r % 3],
                             base,
                             base * 0.031,
                             base * 0.02,
                             base * 0.047,
                             0.0,
                             0.0,
                             base * 1.098,
                             100000 + r / 12,
                             "6001",
                             1,
                             0.0,
                             0.0,
                             0.0,
                             0.0,
                             QVariant(),
                             0.0,
                             "N",
                             "N",
                             "N"};
        for (int c = 0; c < v.size(); ++c)
            p.setValue(r, c, v[c]);
    }
    return p;
}

void BM_EncodeDebtPacket(benchmark::State &state)
{
    // The packet is built before the loop, so only encodePacket is timed.
    const DataPacket p = debtPacket(int(state.range(0)));
    qsizetype bytes = 0;
    for (auto _ : state) {
        const QByteArray json = encodePacket(p);
        // Every iteration encodes the same packet, so the size from the last one serves for the
        // counters.
        bytes = json.size();
        benchmark::DoNotOptimize(json.constData());
    }
    // Megabytes here are decimal, 1e6 bytes.
    state.counters["packet_MB"] = double(bytes) / 1e6;
    // Throughput counts the whole encoded packet once per iteration.
    state.SetBytesProcessed(int64_t(state.iterations()) * bytes);
}

void BM_DecodeDebtPacketIntoDataSet(benchmark::State &state)
{
    // Encoded once, outside the loop, so each iteration times only decoding and loading.
    const QByteArray json = encodePacket(debtPacket(int(state.range(0))));
    ClientDataSet ds;
    // Only VENC is declared with the fourth argument true.
    for (const FieldDef &f : debtFields())
        ds.addFieldDef(f.name, f.type, f.size, f.name == QLatin1String("VENC"));
    for (auto _ : state) {
        // Each iteration replaces the dataset's data with a fresh decode of the same bytes.
        ds.setData(decodePacket(json));
        benchmark::DoNotOptimize(ds.recordCount());
    }
    state.counters["packet_MB"] = double(json.size()) / 1e6;
    state.SetBytesProcessed(int64_t(state.iterations()) * json.size());
}

// The answer frame's payload that carries the list, as the client receives it.
QByteArray debtListAnswer(int rows)
{
    Response answer;
    // The packet travels as the single DataSet value of a Response. These bytes include the
    // response envelope, unlike the bare packet in BM_DecodeDebtPacketIntoDataSet.
    answer.values = {WireValue{ValueKind::DataSet, QVariant::fromValue(debtPacket(rows))}};
    return encodeResponse(answer);
}

// The yardstick: simdjson's DOM parse of the same bytes, its parser reused as it would be.
void BM_SimdjsonDom(benchmark::State &state)
{
    // These are the same bytes BM_DecodeDebtListAnswer decodes, so the reporter's ratio compares
    // the two parsers on equal input.
    const QByteArray json = debtListAnswer(int(state.range(0)));
    // There is no timing loop here: the state is handed over and parseWithSimdjsonDom runs the
    // iterations.
    parseWithSimdjsonDom(state, json);
    state.counters["packet_MB"] = double(json.size()) / 1e6;
}

// The answer's bytes into the packet, as the client's connection decodes them.
void BM_DecodeDebtListAnswer(benchmark::State &state)
{
    const QByteArray json = debtListAnswer(int(state.range(0)));
    for (auto _ : state) {
        const Response r = decodeResponse(json);
        benchmark::DoNotOptimize(r.values.constData());
    }
    state.counters["packet_MB"] = double(json.size()) / 1e6;
    state.SetBytesProcessed(int64_t(state.iterations()) * json.size());
}

} // namespace

BENCHMARK(BM_EncodeDebtPacket)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DecodeDebtPacketIntoDataSet)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);
// Five repetitions apply to the two benchmarks whose results the reporter divides.
BENCHMARK(BM_SimdjsonDom)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond)->Repetitions(5);
BENCHMARK(BM_DecodeDebtListAnswer)
    ->Arg(10000)
    ->Arg(100000)
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(5);

int main(int argc, char **argv)
{
    benchmark::Initialize(&argc, argv);
    // Any argument left after Initialize has taken its own flags ends the run with status 1.
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    // Each entry is a label, then the run whose result is divided, then the run it is divided by.
    // The names must match the registered "name/arg" form exactly. The first two entries carry a
    // fourth value of 2.0; the third has none.
    RatioReporter reporter({
        {"decode 100,000 rows / simdjson DOM", "BM_DecodeDebtListAnswer/100000",
         "BM_SimdjsonDom/100000", 2.0},
        {"decode 10,000 rows / simdjson DOM", "BM_DecodeDebtListAnswer/10000",
         "BM_SimdjsonDom/10000", 2.0},
        {"decode 100,000 rows / decode 10,000 rows (linear: 10)", "BM_DecodeDebtListAnswer/100000",
         "BM_DecodeDebtListAnswer/10000"},
    });
    // The reporter receives every result, which it needs to form the ratios.
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return 0;
}
