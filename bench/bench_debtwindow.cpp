// The debt window's bulk work on large lists: loading a received debt list and the marking
// operations, against a bare edit loop over the same dataset; the answer's bytes decoded and
// loaded, against simdjson's DOM parse of the same bytes; the heap the loaded list holds.
#include "debtwindow/DebtList.h"
#include "debtwindow/MarkingRules.h"
#include "debtwindow/UConsDivTAVO.h"
#include "shared/wire/Messages.h"

#include "HeapCounter.h"
#include "RatioReporter.h"
#include "SimdjsonDom.h"

#include <QApplication>
#include <benchmark/benchmark.h>

#include <memory>

using namespace tavo;

namespace {

// A debt list as the server sends it: 26 years in runs, one row in 10 Simples Nacional,
// one in 17 blocked, due dates spread around today, a few without one.
DataPacket syntheticDebtList(int rows)
{
    ClientDataSet list;
    declareDebtListFields(list);
    list.createDataSet();
    DataPacket packet = list.data();
    packet.resize(rows);
    const auto col = [&](const char *name) { return packet.indexOf(QString::fromLatin1(name)); };
    const QDate today = QDate::currentDate();
    const int perYear = std::max(1, rows / 26);
    for (int r = 0; r < rows; ++r) {
        const int year = 2000 + std::min(25, r / perYear);
        packet.setValue(r, col("MARCA"), QStringLiteral("N"));
        packet.setValue(r, col("VENC"), QStringLiteral("A"));
        packet.setValue(r, col("RECEITA"), QStringLiteral("ISSQN - IMPOSTO SOBRE SERVICOS"));
        packet.setValue(r, col("EXERCICIO"), QString::number(year));
        packet.setValue(r, col("PARCELA"), r % 12 + 1);
        if (r % 50 != 0)
            packet.setValue(r, col("VENCIMENTO"), today.addDays(r % 400 - 300));
        packet.setValue(r, col("TIPO"), QStringLiteral("DIVIDA ATIVA"));
        for (const char *amount : {"VRORIGINAL", "VRCORRECAO", "VRMULTA", "VRJUROS", "VRHONORARIOS",
                                   "VRDESCONTO", "VRTOTAL", "VRDESCOPRINCIPAL", "VRDESCOCORRECAO",
                                   "VRDESCOMULTA", "VRDESCOJUROS", "VRCUSTA", "VRACRESCIMO"})
            packet.setValue(r, col(amount), 100.0 + r % 900 + 0.25);
        packet.setValue(r, col("DIVIDA"), 600000 + r / 10);
        packet.setValue(r, col("CADASTRO"), QStringLiteral("6001"));
        packet.setValue(r, col("TP"), 1);
        packet.setValue(r, col("SEGUNDAVIA"), QStringLiteral("N"));
        packet.setValue(r, col("BLOQUEADA"), QString::fromLatin1(r % 17 == 0 ? "S" : "N"));
        packet.setValue(r, col("SIMPLESNACIONAL"), QString::fromLatin1(r % 10 == 0 ? "S" : "N"));
    }
    return packet;
}

// The answer frame's payload that carries the list, as the client receives it.
QByteArray debtListAnswer(int rows)
{
    Response answer;
    answer.values = {WireValue{ValueKind::DataSet, QVariant::fromValue(syntheticDebtList(rows))}};
    return encodeResponse(answer);
}

// A window (never shown) holding a loaded list of `rows` installments.
std::unique_ptr<TFConsDivTavo> loadedWindow(int rows)
{
    auto window = std::make_unique<TFConsDivTavo>();
    window->showDebtList(syntheticDebtList(rows));
    Carregando = false;
    return window;
}

void BM_DebtLoad(benchmark::State &state)
{
    const DataPacket packet = syntheticDebtList(int(state.range(0)));
    TFConsDivTavo window;
    for (auto _ : state)
        benchmark::DoNotOptimize(window.showDebtList(packet));
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

// The yardstick: simdjson's DOM parse of the same bytes, its parser reused.
void BM_SimdjsonDom(benchmark::State &state)
{
    const QByteArray json = debtListAnswer(int(state.range(0)));
    parseWithSimdjsonDom(state, json);
}

// The answer's bytes decoded and loaded into the window: marks, due states, years, totals.
void BM_DecodeAndLoad(benchmark::State &state)
{
    const QByteArray json = debtListAnswer(int(state.range(0)));
    TFConsDivTavo window;
    for (auto _ : state) {
        const Response answer = decodeResponse(json);
        benchmark::DoNotOptimize(window.showDebtList(answer.values.at(0).data.value<DataPacket>()));
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * json.size());
}

// The heap a loaded list holds and the peaks of decoding and loading it, the answer's own
// bytes counted in.
void reportMemory(int rows)
{
    const QByteArray json = debtListAnswer(rows);
    auto window = std::make_unique<TFConsDivTavo>();
    const double MiB = 1024.0 * 1024.0;
    const size_t base = heap::current();
    size_t decodePeak = 0, loadPeak = 0;
    {
        heap::resetPeak();
        Response answer = decodeResponse(json);
        decodePeak = heap::peak() - base;
        window->showDebtList(answer.values.at(0).data.value<DataPacket>());
        loadPeak = heap::peak() - base;
    }
    const size_t held = heap::current() - base;
    const double frame = double(json.size());
    printf("memory, %d rows (answer of %.1f MB):\n", rows, frame / 1e6);
    printf("  loaded list:                %7.1f MiB  (target <= 48 MiB: %s)\n", double(held) / MiB,
           double(held) <= 48 * MiB ? "met" : "NOT met");
    const double limit = frame + 1.5 * double(held);
    printf("  peak while decoding:        %7.1f MB   (answer + 1.5x list = %.1f MB: %s)\n",
           (frame + double(decodePeak)) / 1e6, limit / 1e6,
           frame + double(decodePeak) <= limit ? "met" : "NOT met");
    printf("  peak while decoding+loading:%7.1f MB\n", (frame + double(loadPeak)) / 1e6);
}

void BM_MarcarTodos(benchmark::State &state)
{
    auto window = loadedWindow(int(state.range(0)));
    for (auto _ : state)
        window->btnMarcaTodosClick();
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

void BM_Desmarcar(benchmark::State &state)
{
    auto window = loadedWindow(int(state.range(0)));
    for (auto _ : state) {
        state.PauseTiming();
        window->btnMarcaTodosClick(); // something to unmark
        state.ResumeTiming();
        window->btnDesmarcarClick();
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

void BM_MarcaAno(benchmark::State &state)
{
    auto window = loadedWindow(int(state.range(0)));
    bool check = true;
    for (auto _ : state) {
        window->MarcaAno(QStringLiteral("2012"), check);
        check = !check;
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

// The floor: a bare walk that edits MARCA on every row of the same list, with the same
// single refresh of the grid at the end.
void BM_BaselineSetField(benchmark::State &state)
{
    auto window = loadedWindow(int(state.range(0)));
    ClientDataSet &list = window->cdsVis;
    Field marca = list.fieldByName(u"MARCA");
    const QString S = QStringLiteral("S");
    for (auto _ : state) {
        list.disableControls();
        list.first();
        while (!list.eof()) {
            list.edit();
            marca.setAsString(S);
            list.post();
            list.next();
        }
        list.enableControls();
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

} // namespace

BENCHMARK(BM_DebtLoad)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SimdjsonDom)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond)->Repetitions(5);
BENCHMARK(BM_DecodeAndLoad)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond)->Repetitions(5);
BENCHMARK(BM_MarcarTodos)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Desmarcar)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MarcaAno)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BaselineSetField)->Arg(100000)->Unit(benchmark::kMillisecond);

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv); // the window needs one; nothing is shown
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    reportMemory(100000);
    RatioReporter reporter({
        {"decode+load 100,000 rows / simdjson DOM", "BM_DecodeAndLoad/100000",
         "BM_SimdjsonDom/100000", 3.0},
        {"decode+load 10,000 rows / simdjson DOM", "BM_DecodeAndLoad/10000", "BM_SimdjsonDom/10000",
         3.0},
        {"decode+load 100,000 rows / 10,000 rows (linear: 10)", "BM_DecodeAndLoad/100000",
         "BM_DecodeAndLoad/10000"},
    });
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return 0;
}
