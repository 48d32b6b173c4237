// Store side of the smaller catalog methods: debt presence, the company's CNPJ and
// collection agreements, municipal holidays.
#include "shared/common/Exceptions.h"
#include "store/Identifiers.h"
#include "store/SqlSupport.h"
#include "store/Store.h"

#include <QSqlQuery>

namespace tavo::server {

namespace {

FieldDef textField(const char *name, int size)
{
    return FieldDef{QString::fromLatin1(name), FieldType::String, size, false};
}

Exception unknownCompany(const QString &empresa)
{
    return Exception(QStringLiteral("Empresa \"%1\" não cadastrada").arg(empresa));
}

} // namespace

int Store::cnpjTemDivida(const QString &empresa, const QString &cnpj)
{
    const auto company = parseCompanyCode(empresa);
    const QString digits = digitsOnly(cnpj);
    if (!company || digits.isEmpty())
        return 0;
    QSqlQuery query = prepareQuery(
        db(), QStringLiteral("SELECT COUNT(DISTINCT d.COD_DIV) FROM CONTRIBUINTE c"
                             " %1 DIVIDA d ON d.COD_EMP = c.COD_EMP AND d.COD_CNT = c.COD_CNT"
                             " %1 PARCELA p ON p.COD_EMP = d.COD_EMP AND p.COD_DIV = d.COD_DIV"
                             " WHERE c.COD_EMP = ? AND c.CNPJ_NUM = ? AND p.SITUACAO = 'A'")
                  .arg(drivingJoin(db())));
    execPrepared(query, {*company, digits});
    return query.next() ? query.value(0).toInt() : 0;
}

bool Store::cadastroTemDivida(const QString &empresa, const QString &modulo,
                              const QString &cadastro)
{
    const auto company = parseCompanyCode(empresa);
    bool moduleOk = false;
    const int module = modulo.trimmed().toInt(&moduleOk);
    if (!company || !moduleOk)
        return false;
    // The same rows the debt list shows.
    QSqlQuery query =
        prepareQuery(db(), QStringLiteral("SELECT 1 FROM DIVIDA d %1 PARCELA p ON p.COD_EMP = "
                                          "d.COD_EMP AND p.COD_DIV = d.COD_DIV"
                                          " WHERE d.COD_EMP = ? AND d.COD_CNT = ? AND d.COD_MOD = "
                                          "? AND p.SITUACAO = 'A' LIMIT 1")
                               .arg(drivingJoin(db())));
    execPrepared(query, {*company, cadastro.trimmed(), module});
    return query.next();
}

QString Store::recuperaCnpjEmpresa(const QString &empresa)
{
    const auto company = parseCompanyCode(empresa);
    if (!company)
        throw unknownCompany(empresa);
    QSqlQuery query =
        prepareQuery(db(), QStringLiteral("SELECT CNPJ_EMP FROM EMPRESA WHERE COD_EMP = ?"));
    execPrepared(query, {*company});
    if (!query.next())
        throw unknownCompany(empresa);
    return query.value(0).toString();
}

DataPacket Store::carregaConvenios(const QString &empresa)
{
    static const FieldDefs fields{
        FieldDef{QStringLiteral("COD_EMP"), FieldType::Integer, 0, false},
        textField("TIPO_CONV", 1), // F: FEBRABAN arrecadação, B: bank slip
        textField("CONVENIO", 15), // the FEBRABAN company code, or the account
        textField("BANCO", 3),
        textField("AGENCIA", 10),
        textField("CONTA", 15),
        textField("PADRAO", 1)}; // S on the company's standard slip
    DataPacket packet(fields);
    const auto company = parseCompanyCode(empresa);
    if (!company)
        return packet;
    QSqlQuery query = prepareQuery(
        db(),
        QStringLiteral("SELECT FEBRABAN_EMP, BANCO_EMP, AGENCIA_EMP, CONTA_EMP, PADRAOGUIA_EMP"
                       " FROM EMPRESA WHERE COD_EMP = ?"));
    execPrepared(query, {*company});
    if (!query.next())
        return packet;
    const bool febrabanStandard = query.value(4).toString() == QLatin1String("F");
    const auto add = [&](const char *tipo, const QVariant &convenio, bool standard) {
        const int row = packet.appendRow();
        packet.setValue(row, 0, *company);
        packet.setValue(row, 1, QString::fromLatin1(tipo));
        packet.setValue(row, 2, convenio);
        packet.setValue(row, 3, query.value(1));
        packet.setValue(row, 4, query.value(2));
        packet.setValue(row, 5, query.value(3));
        packet.setValue(row, 6, standard ? QStringLiteral("S") : QStringLiteral("N"));
    };
    add("F", query.value(0), febrabanStandard);
    if (!query.value(1).toString().isEmpty())
        add("B", query.value(3), !febrabanStandard);
    return packet;
}

QList<QDate> Store::feriadosMunicipais(const QString &empresa, int year)
{
    const auto company = parseCompanyCode(empresa);
    if (!company)
        throw unknownCompany(empresa);
    QSqlQuery exists =
        prepareQuery(db(), QStringLiteral("SELECT 1 FROM EMPRESA WHERE COD_EMP = ?"));
    execPrepared(exists, {*company});
    if (!exists.next())
        throw unknownCompany(empresa);
    QSqlQuery query =
        prepareQuery(db(), QStringLiteral("SELECT MES, DIA FROM FERIADO_MUNICIPAL WHERE COD_EMP = "
                                          "? AND (ANO IS NULL OR ANO = ?)"));
    execPrepared(query, {*company, year});
    QList<QDate> days;
    while (query.next()) {
        const QDate day(year, query.value(0).toInt(), query.value(1).toInt());
        if (day.isValid()) // 29 February outside leap years
            days.append(day);
    }
    return days;
}

} // namespace tavo::server
