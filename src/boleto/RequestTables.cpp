// The two tables of a boleto request: the lançamento (one record for the charge as a whole)
// and its items (one record per marked installment). They live for one request only.
#include "debtwindow/UConsDivTAVO.h"

#include "platform/common/Exceptions.h"

#include <array>
#include <exception>

namespace tavo {

namespace {

struct Def
{
    const char *name;
    FieldType type;
    int size;
};

constexpr auto I = FieldType::Integer;
constexpr auto F = FieldType::Float;
constexpr auto D = FieldType::Date;
constexpr auto DT = FieldType::DateTime;
constexpr auto M = FieldType::Memo;
constexpr auto C = FieldType::FixedChar;

// The server reads the packets by these names and kinds; the order is the tables' own.
constexpr std::array<Def, 48> kLanFields{{
    {"COD_EMP_LAN", I, 0},       {"COD_LAN", I, 0},
    {"TP_LAN", I, 0},            {"DATA_LAN", D, 0},
    {"OBS_LAN", M, 0},           {"REQUE_LAN", C, 60},
    {"FONE_LAN", C, 20},         {"RG_LAN", C, 20},
    {"CNPJ_LAN", C, 25},         {"NPARCE_LAN", I, 0},
    {"TPCALC_LAN", C, 40},       {"ACRESC_LAN", F, 0},
    {"ENTRADA_LAN", F, 0},       {"CUSTAS_LAN", F, 0},
    {"DESCONTO_LAN", F, 0},      {"ACRESCIMO_LAN", F, 0},
    {"COD_BAIE_LAN", I, 0},      {"BAIRRO_LAN", C, 60},
    {"COD_LOGE_LAN", I, 0},      {"LOGRA_LAN", C, 60},
    {"NUMEROE_LAN", C, 8},       {"CEPE_LAN", C, 20},
    {"COMPLEE_LAN", C, 40},      {"COD_CID_LAN", C, 7},
    {"VENCI_LAN", D, 0},         {"COD_MOD_LAN", I, 0},
    {"COD_CAD_LAN", C, 25},      {"COD_DIV_LAN", I, 0},
    {"ESTORNADO_LAN", C, 1},     {"DATAESTORNO_LAN", D, 0},
    {"PROCESSO_LAN", C, 10},     {"DATAPROCESSO_LAN", D, 0},
    {"NNUMERO_LAN", F, 0},       {"ULTIMOVENCI_LAN", D, 0},
    {"ULTPARCELA_LAN", F, 0},    {"PARCELA_PAR_LAN", I, 0},
    {"TP_PAR_LAN", I, 0},        {"COD_NOT_LAN", I, 0},
    {"LOGIN_INC_LAN", C, 10},    {"DTA_INC_LAN", DT, 0},
    {"LOGIN_ALT_LAN", C, 10},    {"DTA_ALT_LAN", DT, 0},
    {"ANO_LAN", I, 0},           {"TIPODOCUMENTO_LAN", C, 1},
    {"NRO_PRO_FORUM_LAN", C, 30}, {"ANO_PRO_FORUM_LAN", I, 0},
    {"PROTOCOLO_LAN", C, 20},    {"ENVIOUTJRJ_LAN", C, 1},
}};

// TP_PAR_TS (not TP_PAR_ITS) is the name the server expects.
constexpr std::array<Def, 26> kItensFields{{
    {"COD_EMP_ITS", I, 0},    {"COD_DIV_ITS", I, 0},
    {"PARCELA_ITS", I, 0},    {"TP_ITS", I, 0},
    {"COD_LAN_ITS", I, 0},    {"TP_LAN_ITS", I, 0},
    {"VALOR_ITS", F, 0},      {"CORRE_ITS", F, 0},
    {"JUROS_ITS", F, 0},      {"MULTA_ITS", F, 0},
    {"DESCO_ITS", F, 0},      {"ACRE_ITS", F, 0},
    {"HONORA_ITS", F, 0},     {"CUSTA_ITS", F, 0},
    {"LOGIN_INC_ITS", C, 10}, {"DTA_INC_ITS", DT, 0},
    {"LOGIN_ALT_ITS", C, 10}, {"DTA_ALT_ITS", DT, 0},
    {"TP_PAR_TS", I, 0},      {"ANO_ITS", I, 0},
    {"COD_MOD_ITS", I, 0},    {"SITUACAO_ITS", I, 0},
    {"DESCOR_ITS", F, 0},     {"DESCOC_ITS", F, 0},
    {"DESCOM_ITS", F, 0},     {"DESCOJ_ITS", F, 0},
}};

// The lançamento fields a request fills, in the order CarregaCDSLAN takes them.
constexpr std::array<const char *, 24> kLanLoadOrder{
    "COD_EMP_LAN",   "COD_LAN",      "TP_LAN",       "DATA_LAN",     "COD_CAD_LAN",
    "COD_MOD_LAN",   "VENCI_LAN",    "ESTORNADO_LAN", "REQUE_LAN",   "FONE_LAN",
    "RG_LAN",        "CNPJ_LAN",     "NPARCE_LAN",   "TPCALC_LAN",   "COD_BAIE_LAN",
    "BAIRRO_LAN",    "COD_LOGE_LAN", "LOGRA_LAN",    "NUMEROE_LAN",  "CEPE_LAN",
    "COMPLEE_LAN",   "COD_CID_LAN",  "LOGIN_INC_LAN", "DTA_INC_LAN",
};

template<std::size_t N>
ClientDataSet *createTable(const char *name, const std::array<Def, N> &defs)
{
    auto *ds = new ClientDataSet;
    ds->name = QString::fromLatin1(name);
    ds->fieldDefs().clear();
    for (const Def &d : defs)
        ds->addFieldDef(QString::fromLatin1(d.name), d.type, d.type == C ? d.size : 0, false);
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
template<typename Fill>
void appendRecord(const TMsgDialog &msg, ClientDataSet *ds, const char *operation, Fill fill)
{
    try {
        if (!ds)
            throw EInvalidOperation(QStringLiteral("%1: a tabela não foi criada").arg(QLatin1String(operation)));
        ds->open();
        ds->append();
        fill(*ds);
        ds->post();
    } catch (const std::exception &) {
        if (ds && ds->state() == ClientDataSet::State::Insert)
            ds->cancel();
        msg.Execute(MsgKind::Error,
                    QStringLiteral("Erro na Execução da Função: %1.").arg(QLatin1String(operation)));
    }
}

} // namespace

void TFConsDivTavo::CriaCDSLAN()
{
    cdsLAN = createTable("cdsLAN", kLanFields);
}

void TFConsDivTavo::CriaCDSITENS()
{
    cdsITENS = createTable("cdsITENS", kItensFields);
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
        &COD_EMP_LAN,  &COD_LAN,      &TP_LAN,        &DATA_LAN,    &COD_CAD_LAN, &COD_MOD_LAN,
        &VENCI_LAN,    &ESTORNADO_LAN, &REQUE_LAN,    &FONE_LAN,    &RG_LAN,      &CNPJ_LAN,
        &NPARCE_LAN,   &TPCALC_LAN,   &COD_BAIE_LAN,  &BAIRRO_LAN,  &COD_LOGE_LAN, &LOGRA_LAN,
        &NUMEROE_LAN,  &CEPE_LAN,     &COMPLEE_LAN,   &COD_CID_LAN, &LOGIN_INC_LAN, &DTA_INC_LAN,
    };
    appendRecord(msg, cdsLAN, "CarregaCDSLAN", [&](ClientDataSet &ds) {
        for (std::size_t i = 0; i < values.size(); ++i)
            ds.fieldByName(QString::fromLatin1(kLanLoadOrder[i])).setValue(*values[i]);
    });
}

void TFConsDivTavo::CarregaCDSITENS(const QList<QVariant> &values)
{
    appendRecord(msg, cdsITENS, "CarregaCDSITENS", [&](ClientDataSet &ds) {
        if (values.size() != qsizetype(kItensFields.size()))
            throw EInvalidOperation(QStringLiteral("CarregaCDSITENS: %1 valores para %2 campos")
                                        .arg(values.size())
                                        .arg(kItensFields.size()));
        for (std::size_t i = 0; i < kItensFields.size(); ++i)
            ds.fieldByName(QString::fromLatin1(kItensFields[i].name)).setValue(values[qsizetype(i)]);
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
