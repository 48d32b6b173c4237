#include "boleto/BoletoRequest.h"

#include "boleto/BoletoRequestSupport.h"
#include "platform/vcl/Clock.h"
#include "platform/vcl/MessageDialog.h"
#include "proxies/UClassePrincipal.h"
#include "shared/catalog/BoletoRequestLayouts.h"
#include "shared/common/Digits.h"
#include "shared/common/Exceptions.h"
#include "shared/common/FormatSettings.h"

#include <exception>

namespace tavo {

ClientDataSet *cdsLAN = nullptr;
ClientDataSet *cdsITENS = nullptr;

namespace {

const QString kServerTimestampSql =
    QStringLiteral("SELECT CURRENT_TIMESTAMP AS DATABANCO FROM RDB$DATABASE");

// The layouts are the ones the server reads (names, kinds, fixed widths).
std::unique_ptr<ClientDataSet> createTable(const char *name, const FieldDefs &defs)
{
    auto ds = std::make_unique<ClientDataSet>();
    ds->name = QString::fromLatin1(name);
    ds->fieldDefs().clear();
    for (const FieldDef &d : defs)
        ds->addFieldDef(d.name, d.type, d.type == FieldType::FixedChar ? d.size : 0, false);
    ds->createDataSet();
    return ds;
}

void releaseTable(std::unique_ptr<ClientDataSet> &ds, ClientDataSet *&view)
{
    if (view == ds.get())
        view = nullptr;
    if (ds)
        ds->close();
    ds.reset();
}

// Appends one record with `fill`; on any error shows the operation's message and drops the
// half-built record, so that it can never be posted later with some fields missing.
template <typename Fill>
void appendRecord(const TMsgDialog &msg, ClientDataSet *ds, const char *operation, Fill fill)
{
    try {
        if (!ds)
            throw EInvalidOperation(
                QStringLiteral("%1: a tabela não foi criada").arg(QLatin1String(operation)));
        ds->open();
        ds->append();
        fill(*ds);
        ds->post();
    } catch (const std::exception &) {
        if (ds && ds->state() == ClientDataSet::State::Insert)
            ds->cancel();
        msg.Execute(
            MsgKind::Error,
            QStringLiteral("Erro na Execução da Função: %1.").arg(QLatin1String(operation)));
    }
}

QString textOf(ClientDataSet &ds, const char *field)
{
    return ds.isEmpty() ? QString() : ds.fieldByName(QString::fromLatin1(field)).asString();
}

} // namespace

BoletoRequest::BoletoRequest(TDBXConnection *connection, const TMsgDialog &msg)
    : m_connection(connection), m_msg(msg)
{
}

BoletoRequest::~BoletoRequest()
{
    LiberaCDSLAN();
    LiberaCDSITENS();
}

void BoletoRequest::CriaCDSLAN()
{
    m_lan = createTable("cdsLAN", lancamentoLayout());
    cdsLAN = m_lan.get();
}

void BoletoRequest::CriaCDSITENS()
{
    m_itens = createTable("cdsITENS", itensLayout());
    cdsITENS = m_itens.get();
}

void BoletoRequest::CarregaCDSLAN(const LancamentoRecord &record)
{
    appendRecord(m_msg, m_lan.get(), "CarregaCDSLAN", [&](ClientDataSet &ds) {
        for (const auto &[name, value] : record.assignments())
            ds.fieldByName(name).setValue(value);
    });
}

void BoletoRequest::CarregaCDSITENS(const ItemRecord &record)
{
    appendRecord(m_msg, m_itens.get(), "CarregaCDSITENS", [&](ClientDataSet &ds) {
        const QList<QVariant> values = record.values();
        for (int i = 0; i < values.size(); ++i)
            ds.field(i).setValue(values[i]);
    });
}

void BoletoRequest::LiberaCDSLAN()
{
    releaseTable(m_lan, cdsLAN);
}

void BoletoRequest::LiberaCDSITENS()
{
    releaseTable(m_itens, cdsITENS);
}

bool BoletoRequest::build(const Charge &charge, ClientDataSet &debtList)
{
    CriaCDSLAN();
    CriaCDSITENS();
    const int empresa = companyCode(charge.empresa);

    LancamentoRecord lan;
    lan.COD_EMP_LAN = empresa;
    lan.DATA_LAN = now();
    lan.COD_CAD_LAN = charge.cadastro;
    lan.VENCI_LAN = charge.vencimento;
    lan.REQUE_LAN = charge.proprietario;
    lan.DTA_INC_LAN = DataHoraServidor();
    CarregaCDSLAN(lan);
    bool complete = m_lan->recordCount() == 1;

    int marked = 0;
    const DebtRowReader row = [&debtList](const QString &field) {
        return debtList.fieldByName(field).value();
    };
    // The walk over a list of thousands leaves the grid alone until it is done.
    ControlsDisabled frozen(debtList);
    debtList.first();
    while (!debtList.eof()) {
        if (debtList.fieldByName(u"MARCA").asString() == u"S") {
            CarregaCDSITENS(itemFromDebtRow(empresa, row, charge.modulo, DataHoraServidor()));
            ++marked;
        }
        debtList.next();
    }
    return complete && m_itens->recordCount() == marked;
}

int BoletoRequest::generate()
{
    const int divida = financeiro()._GeraBoletoWEB(QVariant::fromValue(m_lan->data()),
                                                   QVariant::fromValue(m_itens->data()));
    LiberaCDSLAN();
    LiberaCDSITENS();
    return divida;
}

BoletoRequest::Company BoletoRequest::loadCompany(const QString &empresa, ClientDataSet &cdsEmpresa)
{
    cdsEmpresa.close();
    cdsEmpresa.setData(financeiro()._CarregaEmpresa(empresa).value<DataPacket>());
    cdsEmpresa.open();
    Company company;
    company.tipoGuia = textOf(cdsEmpresa, "PADRAOGUIA_EMP") == u"F" ? 1 : 0;
    // The number characters of the CNPJ, then its digits: with a full stop as the decimal
    // separator the CNPJ's last full stop would otherwise stay among them.
    company.cnpj = digitsOnly(
        keepNumberChars(textOf(cdsEmpresa, "CNPJ_EMP"), FormatSettings::global().decimalSeparator));
    return company;
}

DataPacket BoletoRequest::fetchBoleto(const QString &empresa, const Company &company, int divida)
{
    return financeiro()
        ._RecuperaBoletoQUARO(empresa, company.cnpj, QString::number(divida), QString(),
                              QStringLiteral("QUARO"), company.tipoGuia)
        .value<DataPacket>();
}

QDateTime BoletoRequest::DataHoraServidor()
{
    TdtmFinanceiroClient fin(m_connection);
    ClientDataSet ds;
    ds.setData(fin._Consultas(kServerTimestampSql).value<DataPacket>());
    ds.open();
    return ds.fieldByName(u"DATABANCO").asDateTime();
}

TdtmFinanceiroClient &BoletoRequest::financeiro()
{
    if (!m_financeiro)
        m_financeiro = std::make_unique<TdtmFinanceiroClient>(m_connection);
    return *m_financeiro;
}

} // namespace tavo
