#pragma once

#include "shared/catalog/BoletoRequestRecords.h"
#include "shared/dataset/ClientDataSet.h"

#include <QDate>
#include <QDateTime>
#include <QString>
#include <memory>

class TdtmFinanceiroClient;

namespace tavo {

class TDBXConnection;
class TMsgDialog;

// The request tables of the boleto request in progress, for whoever watches one; null
// between requests. The request below owns them.
extern ClientDataSet *cdsLAN;
extern ClientDataSet *cdsITENS;

// One boleto request: the lançamento table (one record for the charge) and the items table
// (one record per marked installment), filled from a debt list, handed to the server, and the
// finished boleto fetched back. It lives for one request and owns its tables, which are
// released with it however the request ends.
class BoletoRequest
{
public:
    // What the debt window knows of the charge.
    struct Charge
    {
        QString empresa; // the company code as typed; the tables hold it as an integer
        QString cadastro;
        QString proprietario;
        QString modulo;
        QDate vencimento;
    };

    // The company's boleto settings, from the company record.
    struct Company
    {
        int tipoGuia = 0; // 1 for the company standard "F", otherwise 0
        QString cnpj;     // digits only
    };

    // `msg` reports a record that cannot be filled.
    BoletoRequest(TDBXConnection *connection, const TMsgDialog &msg);
    ~BoletoRequest();
    BoletoRequest(const BoletoRequest &) = delete;
    BoletoRequest &operator=(const BoletoRequest &) = delete;

    // ---- the request tables ----
    void CriaCDSLAN();
    void CriaCDSITENS();
    // Appends one record. An error while filling it is shown as "Erro na Execução da Função:
    // CarregaCDSLAN." (or CarregaCDSITENS) and the half-built record is dropped.
    void CarregaCDSLAN(const LancamentoRecord &record);
    void CarregaCDSITENS(const ItemRecord &record);
    void LiberaCDSLAN();
    void LiberaCDSITENS();
    ClientDataSet *lancamentos() const { return m_lan.get(); }
    ClientDataSet *itens() const { return m_itens.get(); }

    // ---- the request, step by step ----
    // Creates both tables and fills them: the lançamento record, then one item per row of
    // `debtList` whose MARCA is "S", in the list's order, each with a server timestamp of its
    // own. False when a record could not be filled: it has been reported and nothing may be
    // sent, since the boleto would leave out an installment the clerk marked.
    bool build(const Charge &charge, ClientDataSet &debtList);
    // _GeraBoletoWEB with both tables, which are then released; the debt number.
    int generate();
    // _CarregaEmpresa, loaded into `cdsEmpresa`, which stays open on the company record.
    Company loadCompany(const QString &empresa, ClientDataSet &cdsEmpresa);
    // _RecuperaBoletoQUARO: the packet whose first row holds the PDF in RELATORIO.
    DataPacket fetchBoleto(const QString &empresa, const Company &company, int divida);

    // The server's current timestamp, asked through a proxy of its own.
    QDateTime DataHoraServidor();

private:
    TdtmFinanceiroClient &financeiro();

    TDBXConnection *m_connection;
    const TMsgDialog &m_msg;
    std::unique_ptr<ClientDataSet> m_lan;
    std::unique_ptr<ClientDataSet> m_itens;
    std::unique_ptr<TdtmFinanceiroClient> m_financeiro; // the one proxy of the main calls
};

} // namespace tavo
