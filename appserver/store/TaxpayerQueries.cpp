// The taxpayer lookup and the company record.
#include "store/Identifiers.h"
#include "store/SqlSupport.h"
#include "store/Store.h"

#include <QSqlQuery>

namespace tavo::server {

namespace {

// A string field definition of the given size, which keeps the field lists below short.
FieldDef text(const char *name, int size)
{
    return FieldDef{QString::fromLatin1(name), FieldType::String, size, false};
}

// Copies every row of an executed query into a packet, converting to the fields' kinds.
DataPacket packetOf(QSqlQuery &query, const FieldDefs &fields)
{
    DataPacket packet(fields);
    while (query.next()) {
        const int row = packet.appendRow();
        // Query column c fills packet column c, so each SELECT must name its columns in the order
        // of its field list.
        for (int c = 0; c < fields.size(); ++c)
            packet.setValue(row, c, query.value(c));
    }
    return packet;
}

} // namespace

// Tells whether any taxpayer of the company matches the CNPJ as reduced by digitsOnly, whether
// active or not.
bool Store::localizaCntCnpj(const QString &empresa, const QString &cnpj)
{
    const auto company = parseCompanyCode(empresa);
    const QString digits = digitsOnly(cnpj);
    // A company code that does not parse, or a CNPJ that reduces to nothing, answers false without
    // touching the database.
    if (!company || digits.isEmpty())
        return false;
    QSqlQuery query = prepareQuery(
        db(),
        QStringLiteral("SELECT 1 FROM CONTRIBUINTE WHERE COD_EMP = ? AND CNPJ_NUM = ? LIMIT 1"));
    execPrepared(query, {*company, digits});
    // With SELECT 1 and LIMIT 1, next() is true exactly when some row matched.
    return query.next();
}

// Unlike localizaCntCnpj, this returns only active rows (ATIVO_CNT = 'S'), ordered by COD_CNT. Bad
// input gives an empty packet that still has the four fields, so callers always see the same
// column layout.
DataPacket Store::recuperaCntCnpj(const QString &empresa, const QString &cnpj)
{
    // Built once and shared by every call; its order matches the SELECT below.
    static const FieldDefs fields{text("COD_CNT", 25), text("NOME_CNT", 100), text("CNPJ_CNT", 18),
                                  text("ATIVO_CNT", 1)};
    const auto company = parseCompanyCode(empresa);
    const QString digits = digitsOnly(cnpj);
    if (!company || digits.isEmpty())
        return DataPacket(fields);
    QSqlQuery query = prepareQuery(
        db(),
        QStringLiteral("SELECT COD_CNT, NOME_CNT, CNPJ_CNT, ATIVO_CNT FROM CONTRIBUINTE"
                       " WHERE COD_EMP = ? AND CNPJ_NUM = ? AND ATIVO_CNT = 'S' ORDER BY COD_CNT"));
    execPrepared(query, {*company, digits});
    return packetOf(query, fields);
}

DataPacket Store::carregaEmpresa(const QString &empresa)
{
    static const FieldDefs fields{FieldDef{QStringLiteral("COD_EMP"), FieldType::Integer, 0, false},
                                  text("NOME_EMP", 100),
                                  text("CNPJ_EMP", 18),
                                  text("PADRAOGUIA_EMP", 1),
                                  text("FEBRABAN_EMP", 4),
                                  text("BANCO_EMP", 3),
                                  text("AGENCIA_EMP", 10),
                                  text("CONTA_EMP", 15),
                                  text("UF_EMP", 2)};
    const auto company = parseCompanyCode(empresa);
    // An unparseable company code gives the empty packet with all nine fields rather than an
    // error.
    if (!company)
        return DataPacket(fields);
    QSqlQuery query = prepareQuery(
        db(), QStringLiteral(
                  "SELECT COD_EMP, NOME_EMP, CNPJ_EMP, PADRAOGUIA_EMP, FEBRABAN_EMP, BANCO_EMP,"
                  " AGENCIA_EMP, CONTA_EMP, UF_EMP FROM EMPRESA WHERE COD_EMP = ?"));
    execPrepared(query, {*company});
    return packetOf(query, fields);
}

// Every company, in COD_EMP order, with no code to parse and no filter.
QList<BoletoCompany> Store::companies()
{
    QSqlQuery query = prepareQuery(
        db(),
        QStringLiteral("SELECT COD_EMP, NOME_EMP, CNPJ_EMP, FEBRABAN_EMP, PADRAOGUIA_EMP,"
                       " BANCO_EMP, AGENCIA_EMP, CONTA_EMP, CARTEIRA_EMP, CONVENIO_EMP,"
                       " EXTRAS_EMP, PIXCHAVE_EMP, PIXCIDADE_EMP FROM EMPRESA ORDER BY COD_EMP"));
    execPrepared(query);
    QList<BoletoCompany> out;
    // Values are taken by position 0 to 12, so the SELECT order must match the order of
    // BoletoCompany's members.
    while (query.next())
        out << BoletoCompany{
            query.value(0).toInt(),    query.value(1).toString(),  query.value(2).toString(),
            query.value(3).toString(), query.value(4).toString(),  query.value(5).toString(),
            query.value(6).toString(), query.value(7).toString(),  query.value(8).toString(),
            query.value(9).toString(), query.value(10).toString(), query.value(11).toString(),
            query.value(12).toString()};
    return out;
}

} // namespace tavo::server
