#include "UConsDivTAVO.h"

#include "DebtGridModel.h"
#include "DebtList.h"
#include "USelecao.h"
#include "connection/UDM.h"
#include "platform/vcl/Application.h"
#include "platform/vcl/Clock.h"
#include "platform/vcl/DateEdit.h"
#include "proxies/UClassePrincipal.h"
#include "shared/common/FormatSettings.h"

#include <QCloseEvent>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QScopeGuard>
#include <QScreen>
#include <QShowEvent>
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
        auto principal = std::make_unique<TdtmPrincipalClient>(serverConnection());
        if (!principal->_LocalizaCNT_CNPJ(vEmpresa, vCNPJ)) {
            failure = QStringLiteral("O CNPJ [") + vCNPJ +
                      QStringLiteral("] não foi localizado no cadastro do TAVO.");
        } else {
            ClientDataSet registrations;
            registrations.name = QStringLiteral("cdsCNT");
            registrations.setData(
                principal->_RecuperaCNT_CNPJ(vEmpresa, vCNPJ).value<DataPacket>());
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
    bool found = false;
    {
        // The proxy goes and the grid takes clicks again however the load ends.
        const auto loadEnded = qScopeGuard([] { Carregando = false; });
        auto financeiro = std::make_unique<TdtmFinanceiroClient>(serverConnection());
        found = showDebtList(
            financeiro->_RecuperaPRCDivida(vEmpresa, vCadastro, vModulo).value<DataPacket>());
    }
    if (!found) {
        msg.Execute(MsgKind::Information,
                    kAtencao + QLatin1Char('\r') + QStringLiteral("O CNPJ [") + vCNPJ +
                        QStringLiteral("] ") + vProprietario + QLatin1Char('\r') +
                        QStringLiteral("Não possui débitos."));
        close();
    }
}

bool TFConsDivTavo::showDebtList(const DataPacket &packet)
{
    cdsVis.setFiltered(false);
    cdsVis.close();
    cdsVis.setData(packet);
    if (cdsVis.isEmpty())
        return false;
    const DebtListSummary summary = prepareDebtList(cdsVis, now());
    {
        const QSignalBlocker noUserChange(LSTAno);
        LSTAno->clear();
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
    return true;
}

} // namespace tavo
