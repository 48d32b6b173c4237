// The two tables of a boleto request: the lançamento (one record for the charge as a whole)
// and its items (one record per marked installment). They live for one request only.
#include "debtwindow/UConsDivTAVO.h"

#include "shared/catalog/BoletoRequestLayouts.h"
#include "shared/common/Exceptions.h"

#include <array>
#include <exception>

namespace tavo {

namespace {

// The lançamento fields a request fills, in the order CarregaCDSLAN takes them.
constexpr std::array<const char *, 24> kLanLoadOrder{
    "COD_EMP_LAN", "COD_LAN",       "TP_LAN",       "DATA_LAN",    "COD_CAD_LAN",   "COD_MOD_LAN",
    "VENCI_LAN",   "ESTORNADO_LAN", "REQUE_LAN",    "FONE_LAN",    "RG_LAN",        "CNPJ_LAN",
    "NPARCE_LAN",  "TPCALC_LAN",    "COD_BAIE_LAN", "BAIRRO_LAN",  "COD_LOGE_LAN",  "LOGRA_LAN",
    "NUMEROE_LAN", "CEPE_LAN",      "COMPLEE_LAN",  "COD_CID_LAN", "LOGIN_INC_LAN", "DTA_INC_LAN",
};

// The layouts are the ones the server reads (names, kinds, fixed widths).
ClientDataSet *createTable(const char *name, const FieldDefs &defs)
{
    auto *ds = new ClientDataSet;
    ds->name = QString::fromLatin1(name);
    ds->fieldDefs().clear();
    for (const FieldDef &d : defs)
        ds->addFieldDef(d.name, d.type, d.type == FieldType::FixedChar ? d.size : 0, false);
    try {
        ds->createDataSet();
    } catch (...) {
        delete ds;
        throw;
    }
    return ds;
}

void releaseTable(ClientDataSet *&ds)
{
    if (!ds)
        return;
    ds->close();
    delete ds;
    ds = nullptr;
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

} // namespace

void TFConsDivTavo::CriaCDSLAN()
{
    cdsLAN = createTable("cdsLAN", lancamentoLayout());
}

void TFConsDivTavo::CriaCDSITENS()
{
    cdsITENS = createTable("cdsITENS", itensLayout());
}

void TFConsDivTavo::CarregaCDSLAN(
    const QVariant &COD_EMP_LAN, const QVariant &COD_LAN, const QVariant &TP_LAN,
    const QVariant &DATA_LAN, const QVariant &COD_CAD_LAN, const QVariant &COD_MOD_LAN,
    const QVariant &VENCI_LAN, const QVariant &ESTORNADO_LAN, const QVariant &REQUE_LAN,
    const QVariant &FONE_LAN, const QVariant &RG_LAN, const QVariant &CNPJ_LAN,
    const QVariant &NPARCE_LAN, const QVariant &TPCALC_LAN, const QVariant &COD_BAIE_LAN,
    const QVariant &BAIRRO_LAN, const QVariant &COD_LOGE_LAN, const QVariant &LOGRA_LAN,
    const QVariant &NUMEROE_LAN, const QVariant &CEPE_LAN, const QVariant &COMPLEE_LAN,
    const QVariant &COD_CID_LAN, const QVariant &LOGIN_INC_LAN, const QVariant &DTA_INC_LAN)
{
    const std::array<const QVariant *, 24> values{
        &COD_EMP_LAN, &COD_LAN,       &TP_LAN,       &DATA_LAN,    &COD_CAD_LAN,   &COD_MOD_LAN,
        &VENCI_LAN,   &ESTORNADO_LAN, &REQUE_LAN,    &FONE_LAN,    &RG_LAN,        &CNPJ_LAN,
        &NPARCE_LAN,  &TPCALC_LAN,    &COD_BAIE_LAN, &BAIRRO_LAN,  &COD_LOGE_LAN,  &LOGRA_LAN,
        &NUMEROE_LAN, &CEPE_LAN,      &COMPLEE_LAN,  &COD_CID_LAN, &LOGIN_INC_LAN, &DTA_INC_LAN,
    };
    appendRecord(msg, cdsLAN, "CarregaCDSLAN", [&](ClientDataSet &ds) {
        for (std::size_t i = 0; i < values.size(); ++i)
            ds.fieldByName(QString::fromLatin1(kLanLoadOrder[i])).setValue(*values[i]);
    });
}

void TFConsDivTavo::CarregaCDSITENS(const QList<QVariant> &values)
{
    appendRecord(msg, cdsITENS, "CarregaCDSITENS", [&](ClientDataSet &ds) {
        const FieldDefs &fields = itensLayout();
        if (values.size() != fields.size())
            throw EInvalidOperation(QStringLiteral("CarregaCDSITENS: %1 valores para %2 campos")
                                        .arg(values.size())
                                        .arg(fields.size()));
        for (qsizetype i = 0; i < fields.size(); ++i)
            ds.fieldByName(fields[i].name).setValue(values[i]);
    });
}

void TFConsDivTavo::LiberaCDSLAN()
{
    releaseTable(cdsLAN);
}

void TFConsDivTavo::LiberaCDSITENS()
{
    releaseTable(cdsITENS);
}

} // namespace tavo
