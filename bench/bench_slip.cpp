// The slip's codes and PDF: bank layouts and the Pix code on their own, and the rendered
// boleto of one installment with and without its Pix QR code.
#include "boletorender/BankLayouts.h"
#include "boletorender/BoletoRenderer.h"
#include "boletorender/PixBrCode.h"

#include <benchmark/benchmark.h>

#include <QGuiApplication>

using namespace tavo::boleto;

namespace {

// Builds the one-installment slip; withPix decides whether the document also carries a Pix code.
BoletoDocument bankSlip(bool withPix)
{
    BoletoDocument doc;
    doc.tipoGuia = GuiaBanco;
    doc.municipio = QStringLiteral("Município de Vila Serena");
    doc.municipioCnpj = QStringLiteral("24680135000103");
    doc.banco = QStringLiteral("001");
    doc.agencia = QStringLiteral("3306-2");
    doc.conta = QStringLiteral("10456-7");
    doc.carteira = QStringLiteral("18");
    doc.convenio = QStringLiteral("1234567");
    doc.nossoNumero = QStringLiteral("900001");
    doc.contribuinte = QStringLiteral("AUTO POSTO ESTRELA LTDA");
    doc.divida = 900001;
    doc.vencimento = QDate(2026, 12, 14);
    doc.emissao = QDate(2026, 12, 13);
    BoletoItem item;
    item.receita = QStringLiteral("ISSQN");
    // The item's 357.90 is the same amount that the Pix charge below states in cents as 35790.
    item.total = 357.90;
    doc.itens = {item};
    if (withPix) {
        PixCharge charge{QStringLiteral("tributos@vilaserena.sp.gov.br"), doc.municipio,
                         QStringLiteral("Vila Serena"), 35790, QStringLiteral("900001")};
        // The Pix code is made here, outside BM_RenderBankSlip's timed loop, so rendering with Pix
        // times only the drawing of the code; BM_PixBrCode times making it.
        doc.pixBrCode = pixBrCode(charge);
    }
    return doc;
}

void BM_BankSlipFields(benchmark::State &state)
{
    // The fields are positional; the fifth is an empty QString and the last is left default.
    BankSlipInput in{QStringLiteral("237"),
                     QStringLiteral("1172-0"),
                     QStringLiteral("0403005"),
                     QStringLiteral("06"),
                     QString(),
                     QStringLiteral("75896452"),
                     {}};
    for (auto _ : state)
        benchmark::DoNotOptimize(bankSlipFields(in));
}
BENCHMARK(BM_BankSlipFields);

void BM_PixBrCode(benchmark::State &state)
{
    const PixCharge charge{QStringLiteral("tributos@vilaserena.sp.gov.br"),
                           QStringLiteral("Município de Vila Serena"),
                           QStringLiteral("Vila Serena"), 35790, QStringLiteral("900001")};
    for (auto _ : state)
        benchmark::DoNotOptimize(pixBrCode(charge));
}
BENCHMARK(BM_PixBrCode);

void BM_RenderBankSlip(benchmark::State &state)
{
    // The benchmark argument 0 or 1 picks the slip without or with Pix.
    const BoletoDocument doc = bankSlip(state.range(0) != 0);
    qint64 bytes = 0;
    for (auto _ : state)
        bytes = renderBoleto(doc).pdf.size();
    state.counters["pdf_bytes"] = double(bytes);
}
// ArgName makes the runs show as pix:0 and pix:1.
BENCHMARK(BM_RenderBankSlip)->Arg(0)->Arg(1)->ArgName("pix")->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    // The offscreen platform lets the QGuiApplication that rendering uses start without a display.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    return 0;
}
