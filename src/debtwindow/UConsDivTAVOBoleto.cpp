// "Gerar Boleto": the marked installments and the due date go to the server, which
// generates the boleto and returns it as a finished PDF.
#include "UConsDivTAVO.h"

#include "boleto/AguardeP.h"
#include "boleto/BoletoOutput.h"
#include "boleto/BoletoRequest.h"
#include "boleto/BoletoRequestSupport.h"
#include "connection/UDM.h"
#include "platform/vcl/Application.h"
#include "platform/vcl/DateEdit.h"
#include "platform/vcl/ShellOpen.h"
#include "shared/common/FormatSettings.h"

#include <QLabel>
#include <memory>

namespace tavo {

namespace {

int markedCount(ClientDataSet &debtList)
{
    if (!debtList.active())
        return 0; // no list (a load that failed): nothing is marked
    ControlsDisabled frozen(debtList);
    int marked = 0;
    debtList.first();
    while (!debtList.eof()) {
        if (debtList.fieldByName(u"MARCA").asString().trimmed() == u"S")
            ++marked;
        debtList.next();
    }
    debtList.first();
    return marked;
}

} // namespace

void TFConsDivTavo::BtnImprimirClick()
{
    if (markedCount(cdsVis) == 0) {
        msg.Execute(
            MsgKind::Information,
            QStringLiteral("É necessário marcar os Lançamentos que constituirão o Boleto."));
        return;
    }

    // Closed and freed on every way out, so a failed step never leaves it on screen.
    auto aguarde = std::make_unique<TFAguardeP>(this);
    aguarde->LPrin->setText(QStringLiteral("Gerando Boleto"));
    aguarde->show();
    Application::processMessages();

    // Its tables and its proxy are released however the request ends.
    BoletoRequest request(serverConnection(), msg);
    const QDate vencimento = strToDate(edVencimento ? edVencimento->text() : QString());
    if (!request.build({vEmpresa, vCadastro, vProprietario, vModulo, vencimento}, cdsVis))
        return; // the record that failed has been reported

    const int divida = request.generate();
    const BoletoRequest::Company company = request.loadCompany(vEmpresa, cdsEmpresa);
    ClientDataSet cdsBoleto;
    cdsBoleto.setData(request.fetchBoleto(vEmpresa, company, divida));
    cdsBoleto.open();
    if (cdsBoleto.isEmpty())
        return; // nothing to show; the please-wait window closes on the way out

    const QString path = boletoFilePath();
    writeBoletoFile(path, cdsBoleto.fieldByName(u"RELATORIO").asBytes());
    aguarde.reset();
    shellOpen(path);
}

QDateTime TFConsDivTavo::DataHoraServidor()
{
    return BoletoRequest(serverConnection(), msg).DataHoraServidor();
}

QString TFConsDivTavo::SoNumeros(const QString &text) const
{
    return keepNumberChars(text, FormatSettings::global().decimalSeparator);
}

} // namespace tavo
