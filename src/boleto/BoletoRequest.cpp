// "Gerar Boleto": the marked installments and the due date go to the server, which
// generates the boleto and returns it as a finished PDF.
#include "debtwindow/UConsDivTAVO.h"

#include "boleto/AguardeP.h"
#include "boleto/BoletoOutput.h"
#include "boleto/BoletoRequestSupport.h"
#include "connection/UDM.h"
#include "platform/vcl/Application.h"
#include "platform/vcl/Clock.h"
#include "platform/vcl/DateEdit.h"
#include "platform/vcl/ShellOpen.h"
#include "proxies/UClassePrincipal.h"
#include "shared/common/Exceptions.h"
#include "shared/common/FormatSettings.h"

#include <QLabel>
#include <memory>

namespace tavo {

namespace {

const QString kServerTimestampSql =
    QStringLiteral("SELECT CURRENT_TIMESTAMP AS DATABANCO FROM RDB$DATABASE");

// Releases the request tables however the request ends.
struct RequestTablesGuard
{
    TFConsDivTavo &form;
    ~RequestTablesGuard()
    {
        if (cdsLAN)
            form.LiberaCDSLAN();
        if (cdsITENS)
            form.LiberaCDSITENS();
    }
};

// Suspends the debt list's display updates for a walk over its rows.
struct ControlsDisabled
{
    ClientDataSet &ds;
    explicit ControlsDisabled(ClientDataSet &d) : ds(d) { ds.disableControls(); }
    ~ControlsDisabled() { ds.enableControls(); }
};

QString textOf(ClientDataSet &ds, const char *field)
{
    return ds.isEmpty() ? QString() : ds.fieldByName(QString::fromLatin1(field)).asString();
}

} // namespace

void TFConsDivTavo::BtnImprimirClick()
{
    int marcados = 0;
    {
        ControlsDisabled frozen(cdsVis);
        cdsVis.first();
        while (!cdsVis.eof()) {
            if (cdsVis.fieldByName(u"MARCA").asString().trimmed() == u"S")
                ++marcados;
            cdsVis.next();
        }
        cdsVis.first();
    }
    if (marcados == 0) {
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

    RequestTablesGuard tables{*this};
    CriaCDSLAN();
    CriaCDSITENS();

    const QDate vencimento = strToDate(edVencimento ? edVencimento->text() : QString());
    const int empresa = companyCode(vEmpresa);

    CarregaCDSLAN(empresa, -1, 1, now(), vCadastro, 1, vencimento, QStringLiteral("N"),
                  vProprietario, QVariant(), QVariant(), QVariant(), 1,
                  QStringLiteral("01 - Parcelas Iguais"), QVariant(), QVariant(), QVariant(),
                  QVariant(), QVariant(), QVariant(), QVariant(), QVariant(),
                  QStringLiteral("QUARO"), DataHoraServidor());
    bool complete = cdsLAN->recordCount() == 1;

    int itens = 0;
    cdsVis.first();
    while (!cdsVis.eof()) {
        if (cdsVis.fieldByName(u"MARCA").asString() == u"S") {
            const QVariant situacao = situationCode(cdsVis.fieldByName(u"TIPO").asString());
            const auto text = [&](const char *f) {
                return cdsVis.fieldByName(QString::fromLatin1(f)).asString();
            };
            const auto number = [&](const char *f) {
                return cdsVis.fieldByName(QString::fromLatin1(f)).asFloat();
            };
            QList<QVariant> values;
            values.reserve(26);
            values << empresa << text("DIVIDA") << text("PARCELA") << text("TP") << -1 << 1
                   << number("VRORIGINAL") << number("VRCORRECAO") << number("VRJUROS")
                   << number("VRMULTA") << number("VRDESCONTO") << number("VRACRESCIMO")
                   << number("VRHONORARIOS") << number("VRCUSTA") << QStringLiteral("QUARO");
            values << DataHoraServidor();
            values << QVariant() << QVariant() << text("TP") << text("EXERCICIO") << vModulo
                   << situacao << number("VRDESCOPRINCIPAL") << number("VRDESCOCORRECAO")
                   << number("VRDESCOMULTA") << number("VRDESCOJUROS");
            CarregaCDSITENS(values);
            ++itens;
        }
        cdsVis.next();
    }
    complete = complete && cdsITENS->recordCount() == itens;
    // A record that could not be filled has been reported; a boleto without it would
    // leave out an installment the clerk marked, so nothing is sent.
    if (!complete)
        return;

    TdtmFinanceiroClient fin(serverConnection());
    const int divida = fin._GeraBoletoWEB(QVariant::fromValue(cdsLAN->data()),
                                          QVariant::fromValue(cdsITENS->data()));
    LiberaCDSLAN();
    LiberaCDSITENS();

    cdsEmpresa.close();
    cdsEmpresa.setData(fin._CarregaEmpresa(vEmpresa).value<DataPacket>());
    cdsEmpresa.open();
    const int tipoGuia = textOf(cdsEmpresa, "PADRAOGUIA_EMP") == u"F" ? 1 : 0;
    const QString cnpj = digitsOnly(SoNumeros(textOf(cdsEmpresa, "CNPJ_EMP")));

    ClientDataSet cdsBoleto;
    cdsBoleto.setData(fin._RecuperaBoletoQUARO(vEmpresa, cnpj, QString::number(divida), QString(),
                                               QStringLiteral("QUARO"), tipoGuia)
                          .value<DataPacket>());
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
    TdtmFinanceiroClient fin(serverConnection());
    ClientDataSet ds;
    ds.setData(fin._Consultas(kServerTimestampSql).value<DataPacket>());
    ds.open();
    return ds.fieldByName(u"DATABANCO").asDateTime();
}

QString TFConsDivTavo::SoNumeros(const QString &text) const
{
    return keepNumberChars(text, FormatSettings::global().decimalSeparator);
}

} // namespace tavo
