#include "UConsDivTAVO.h"

#include "DebtGridModel.h"
#include "DebtList.h"
#include "USelecao.h"
#include "connection/UDM.h"
#include "platform/vcl/Application.h"
#include "platform/vcl/Clock.h"
#include "platform/vcl/DateEdit.h"
#include "proxies/UClassePrincipal.h"
#include "shared/common/Exceptions.h"
#include "shared/common/FormatSettings.h"

#include <QCloseEvent>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QScopeGuard>
#include <QScreen>
#include <QShowEvent>
#include <QTableView>
#include <QTimer>

#include <memory>

namespace tavo {

TFConsDivTavo *FConsDivTavo = nullptr;
bool Carregando = false;

namespace {

const QString kAtencao = QStringLiteral("Atenção !!!");

} // namespace

TFConsDivTavo::TFConsDivTavo(QWidget *parent) : QWidget(parent)
{
    setAttribute(Qt::WA_DeleteOnClose);
    Carregando = true;
    cdsVis.name = QStringLiteral("cdsVis");
    declareDebtListFields(cdsVis);
    buildLayout();
    connectHandlers();
    HabilitaMarcacao(false); // nothing to mark until a list is loaded
    if (const QScreen *s = screen())
        move(s->availableGeometry().center() - rect().center());
}

TFConsDivTavo::~TFConsDivTavo()
{
    // The grid's model watches cdsVis, a member that dies before the window's children:
    // the model goes first.
    delete dsVis;
    dsVis = nullptr;
    if (FConsDivTavo == this)
        FConsDivTavo = nullptr;
}

void TFConsDivTavo::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    if (m_shown)
        return;
    m_shown = true;
    // Once the window is on screen, so that it stands behind any message of the lookup.
    QTimer::singleShot(0, this, &TFConsDivTavo::FormShow);
}

void TFConsDivTavo::closeEvent(QCloseEvent *event)
{
    // FormClose: the window frees itself (WA_DeleteOnClose).
    QWidget::closeEvent(event);
}

void TFConsDivTavo::BtnSairClick()
{
    close();
}

void TFConsDivTavo::FormShow()
{
    // The calls made ahead serve this first lookup and load only, however they end.
    const auto aheadDone = qScopeGuard([this] { lookahead.reset(); });
    if (!LocalizaContribuinte()) {
        close();
        return;
    }
    CarregaDebitos();
}

bool TFConsDivTavo::LocalizaContribuinte()
{
    if (trimBlanks(vCNPJ).isEmpty()) {
        msg.Execute(MsgKind::Error,
                    kAtencao + QLatin1Char('\r') + QStringLiteral("O CNPJ não foi informado."));
        return false;
    }
    edVencimento->setDate(today().addDays(1));
    setWindowTitle(QStringLiteral("Consulta de Débitos na Tributação - Versão.: ") +
                   Application::versionText());

    QString failure = kAtencao + QLatin1Char('\r') + QStringLiteral("O CNPJ [") + vCNPJ +
                      QStringLiteral("] não possui débitos.");
    bool found = false;
    {
        // The calls made ahead answer first; the proxy is made only for a call they lack.
        std::unique_ptr<TdtmPrincipalClient> principal;
        const auto server = [&principal]() -> TdtmPrincipalClient & {
            if (!principal)
                principal = std::make_unique<TdtmPrincipalClient>(serverConnection());
            return *principal;
        };
        const std::optional<bool> locatedAhead =
            lookahead ? lookahead->located(vEmpresa, vCNPJ) : std::nullopt;
        if (!(locatedAhead ? *locatedAhead : server()._LocalizaCNT_CNPJ(vEmpresa, vCNPJ))) {
            failure = QStringLiteral("O CNPJ [") + vCNPJ +
                      QStringLiteral("] não foi localizado no cadastro do TAVO.");
        } else {
            const std::optional<DataPacket> registrationsAhead =
                lookahead ? lookahead->registrations(vEmpresa, vCNPJ) : std::nullopt;
            ClientDataSet registrations;
            registrations.name = QStringLiteral("cdsCNT");
            registrations.setData(
                registrationsAhead
                    ? *registrationsAhead
                    : server()._RecuperaCNT_CNPJ(vEmpresa, vCNPJ).value<DataPacket>());
            if (!registrations.isEmpty()) {
                found = true;
                vModulo = QStringLiteral("5");
                if (registrations.recordCount() == 1) {
                    vCadastro = registrations.fieldByName(u"COD_CNT").asString();
                    vProprietario = registrations.fieldByName(u"NOME_CNT").asString();
                } else {
                    TFSelecao selecao(this);
                    selecao.Dados = registrations.data();
                    if (selecao.exec() == QDialog::Accepted) {
                        vCadastro = selecao.cdsCons.fieldByName(u"COD_CNT").asString();
                        vProprietario = selecao.cdsCons.fieldByName(u"NOME_CNT").asString();
                    } else {
                        found = false;
                        failure = QStringLiteral(
                            "Nenhum CNPJ foi selecionado, a consulta será interrompida.");
                    }
                }
            }
        }
    }
    if (!found) {
        msg.Execute(MsgKind::Information, failure);
        return false;
    }
    Label2->setText(QStringLiteral("Consulta Débitos .: ") + vProprietario + QStringLiteral(" :."));
    return true;
}

void TFConsDivTavo::CarregaDebitos()
{
    if (!RecuperaDebitos()) {
        msg.Execute(MsgKind::Information, semDebitosText());
        close();
        return;
    }
    // The keyboard starts on the list: arrows move, Space marks.
    DBGrid1->setFocus();
}

void TFConsDivTavo::RecarregaDebitos()
{
    // Only once the taxpayer is settled and no load is under way.
    if (Carregando || vCadastro.isEmpty())
        return;
    Carregando = true;
    // The window stays open when the list has emptied meanwhile: the clerk reads why.
    if (!RecuperaDebitos())
        msg.Execute(MsgKind::Information, semDebitosText());
}

bool TFConsDivTavo::RecuperaDebitos()
{
    // The proxy goes and the grid takes clicks again however the load ends.
    const auto loadEnded = qScopeGuard([] { Carregando = false; });
    // The list asked for ahead at start-up serves the first load only.
    if (const std::unique_ptr<TaxpayerLookahead> ahead = std::move(lookahead)) {
        if (std::optional<DataPacket> list = ahead->debtList(vEmpresa, vCadastro, vModulo))
            return showDebtList(*list);
    }
    auto financeiro = std::make_unique<TdtmFinanceiroClient>(serverConnection());
    return showDebtList(
        financeiro->_RecuperaPRCDivida(vEmpresa, vCadastro, vModulo).value<DataPacket>());
}

QString TFConsDivTavo::semDebitosText() const
{
    return kAtencao + QLatin1Char('\r') + QStringLiteral("O CNPJ [") + vCNPJ +
           QStringLiteral("] ") + vProprietario + QLatin1Char('\r') +
           QStringLiteral("Não possui débitos.");
}

bool TFConsDivTavo::showDebtList(const DataPacket &packet)
{
    // Whole or nothing: whatever goes wrong, the window is left with no list, zero totals
    // and nothing to mark, never with part of a list.
    LimpaLista();
    try {
        cdsVis.setData(packet);
        if (cdsVis.isEmpty())
            return false;
        const DebtListSummary summary = prepareDebtList(cdsVis, now());
        {
            const QSignalBlocker noUserChange(LSTAno);
            for (const QString &year : summary.years) {
                auto *entry = new QListWidgetItem(year, LSTAno);
                entry->setFlags(Qt::ItemIsEnabled | Qt::ItemIsUserCheckable);
                entry->setCheckState(Qt::Unchecked);
            }
        }
        lTotalGeral->setText(formatFloat(QStringLiteral("0.00"), summary.totalGeral));
        LParcelas->setText(QString::number(summary.parcelas));
        LVencidas->setText(QString::number(summary.vencidas));
        LAVencer->setText(QString::number(summary.aVencer));
    } catch (const EConvertError &e) {
        LimpaLista();
        throw EConvertError(QStringLiteral("Não foi possível carregar a lista de débitos.\r") +
                            e.message());
    } catch (...) {
        LimpaLista();
        throw;
    }
    HabilitaMarcacao(true);
    return true;
}

void TFConsDivTavo::LimpaLista()
{
    HabilitaMarcacao(false);
    cdsVis.setFiltered(false);
    cdsVis.close();
    // A new list comes in the server's order, whatever order the last one was sorted in.
    cdsVis.setIndexFieldNames(QString());
    {
        const QSignalBlocker noUserChange(LSTAno);
        LSTAno->clear();
    }
    m_totals = MarkTotals{};
    MostraTotais();
    lTotalGeral->setText(QStringLiteral("0.00"));
    for (QLabel *counter : {LParcelas, LVencidas, LAVencer})
        counter->setText(QStringLiteral("0"));
}

void TFConsDivTavo::HabilitaMarcacao(bool on)
{
    for (QWidget *w : {static_cast<QWidget *>(btnMarcaTodos), static_cast<QWidget *>(btnDesmarcar),
                       static_cast<QWidget *>(btnVencidas), static_cast<QWidget *>(btnAVencer),
                       static_cast<QWidget *>(LSTAno), static_cast<QWidget *>(BtnImprimir)})
        w->setEnabled(on);
}

} // namespace tavo
