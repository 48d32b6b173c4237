// The debt window's bulk work on large lists: loading a received debt list and the marking
// operations, against a bare edit loop over the same dataset.
#include "debtwindow/DebtList.h"
#include "debtwindow/MarkingRules.h"
#include "debtwindow/UConsDivTAVO.h"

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
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
