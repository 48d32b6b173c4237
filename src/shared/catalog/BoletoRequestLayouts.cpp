#include "shared/catalog/BoletoRequestLayouts.h"

namespace tavo {

namespace {

FieldDef field(const char *name, FieldType type, int size = 0)
{
    return FieldDef{QString::fromLatin1(name), type, size, false};
}

constexpr auto I = FieldType::Integer;
constexpr auto F = FieldType::Float;
constexpr auto D = FieldType::Date;
constexpr auto DT = FieldType::DateTime;
constexpr auto M = FieldType::Memo;
constexpr auto C = FieldType::FixedChar;

} // namespace

const FieldDefs &lancamentoLayout()
{
    static const FieldDefs layout{
        field("COD_EMP_LAN", I),
        field("COD_LAN", I),
        field("TP_LAN", I),
        field("DATA_LAN", D),
        field("OBS_LAN", M),
        field("REQUE_LAN", C, 60),
        field("FONE_LAN", C, 20),
        field("RG_LAN", C, 20),
        field("CNPJ_LAN", C, 25),
        field("NPARCE_LAN", I),
        field("TPCALC_LAN", C, 40),
        field("ACRESC_LAN", F),
        field("ENTRADA_LAN", F),
        field("CUSTAS_LAN", F),
        field("DESCONTO_LAN", F),
        field("ACRESCIMO_LAN", F),
        field("COD_BAIE_LAN", I),
        field("BAIRRO_LAN", C, 60),
        field("COD_LOGE_LAN", I),
        field("LOGRA_LAN", C, 60),
        field("NUMEROE_LAN", C, 8),
        field("CEPE_LAN", C, 20),
        field("COMPLEE_LAN", C, 40),
        field("COD_CID_LAN", C, 7),
        field("VENCI_LAN", D),
        field("COD_MOD_LAN", I),
        field("COD_CAD_LAN", C, 25),
        field("COD_DIV_LAN", I),
        field("ESTORNADO_LAN", C, 1),
        field("DATAESTORNO_LAN", D),
        field("PROCESSO_LAN", C, 10),
        field("DATAPROCESSO_LAN", D),
        field("NNUMERO_LAN", F),
        field("ULTIMOVENCI_LAN", D),
        field("ULTPARCELA_LAN", F),
        field("PARCELA_PAR_LAN", I),
        field("TP_PAR_LAN", I),
        field("COD_NOT_LAN", I),
        field("LOGIN_INC_LAN", C, 10),
        field("DTA_INC_LAN", DT),
        field("LOGIN_ALT_LAN", C, 10),
        field("DTA_ALT_LAN", DT),
        field("ANO_LAN", I),
        field("TIPODOCUMENTO_LAN", C, 1),
        field("NRO_PRO_FORUM_LAN", C, 30),
        field("ANO_PRO_FORUM_LAN", I),
        field("PROTOCOLO_LAN", C, 20),
        field("ENVIOUTJRJ_LAN", C, 1),
    };
    return layout;
}

const FieldDefs &itensLayout()
{
    static const FieldDefs layout{
        field("COD_EMP_ITS", I),  field("COD_DIV_ITS", I),       field("PARCELA_ITS", I),
        field("TP_ITS", I),       field("COD_LAN_ITS", I),       field("TP_LAN_ITS", I),
        field("VALOR_ITS", F),    field("CORRE_ITS", F),         field("JUROS_ITS", F),
        field("MULTA_ITS", F),    field("DESCO_ITS", F),         field("ACRE_ITS", F),
        field("HONORA_ITS", F),   field("CUSTA_ITS", F),         field("LOGIN_INC_ITS", C, 10),
        field("DTA_INC_ITS", DT), field("LOGIN_ALT_ITS", C, 10), field("DTA_ALT_ITS", DT),
        field("TP_PAR_TS", I),    field("ANO_ITS", I),           field("COD_MOD_ITS", I),
        field("SITUACAO_ITS", I), field("DESCOR_ITS", F),        field("DESCOC_ITS", F),
        field("DESCOM_ITS", F),   field("DESCOJ_ITS", F),
    };
    return layout;
}

} // namespace tavo
