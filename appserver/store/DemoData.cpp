#include "store/DemoData.h"

#include "store/CorrectionIndex.h"
#include "store/Identifiers.h"
#include "store/SqlSupport.h"

#include <QHash>
#include <optional>

namespace tavo::server {

namespace {

struct Installment
{
    int debt;
    int parcela;
    int tp = 1;
    const char *tipo = "DIVIDA ATIVA";
    QDate due = {};                  // a calendar due date, or
    std::optional<int> dueDays = {}; // days from the day of the query, or neither
    double original = 0.0;
    std::optional<double> costs = {};
    std::optional<double> surcharge = {};
    double discPrincipal = 0.0;
    double discCorrection = 0.0;
    double discFine = 0.0;
    double discInterest = 0.0;
    const char *segundaVia = "N";
    const char *bloqueada = "N";
    const char *simples = "N";
    const char *situacao = "A";
};

QVariant optionalValue(const std::optional<double> &v)
{
    return v ? QVariant(*v) : QVariant();
}
QString text(const char *s)
{
    return QString::fromUtf8(s);
}

class DemoWriter
{
public:
    explicit DemoWriter(const QSqlDatabase &db)
        : m_company(prepareQuery(
              db,
              QStringLiteral(
                  "INSERT INTO EMPRESA (COD_EMP, NOME_EMP, CNPJ_EMP, PADRAOGUIA_EMP, FEBRABAN_EMP,"
                  " BANCO_EMP, AGENCIA_EMP, CONTA_EMP, UF_EMP) VALUES (?,?,?,?,?,?,?,?,?)"))),
          m_taxpayer(prepareQuery(db, QStringLiteral("INSERT INTO CONTRIBUINTE (COD_EMP, COD_CNT, "
                                                     "NOME_CNT, CNPJ_CNT, CNPJ_NUM, ATIVO_CNT)"
                                                     " VALUES (?,?,?,?,?,?)"))),
          m_debt(prepareQuery(
              db, QStringLiteral(
                      "INSERT INTO DIVIDA (COD_EMP, COD_DIV, COD_CNT, COD_MOD, RECEITA, EXERCICIO)"
                      " VALUES (?,?,?,?,?,?)"))),
          m_installment(prepareQuery(
              db,
              QStringLiteral(
                  "INSERT INTO PARCELA (COD_EMP, COD_DIV, PARCELA, TP, SEQ, TIPO, VENCIMENTO, "
                  "VENC_DIAS,"
                  " VRORIGINAL, VRCUSTA, VRACRESCIMO, DESC_PRINCIPAL, DESC_CORRECAO, DESC_MULTA,"
                  " DESC_JUROS, SEGUNDAVIA, BLOQUEADA, SIMPLESNACIONAL, SITUACAO)"
                  " VALUES (?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?)"))),
          m_index(prepareQuery(
              db, QStringLiteral("INSERT INTO INDICE_CORRECAO (MES, VALOR) VALUES (?, ?)")))
    {
    }

    void company(int code, const char *name, const char *cnpjBase, const char *padraoGuia,
                 const char *febraban, const char *bank, const char *agency, const char *account,
                 const char *uf)
    {
        m_emp = code;
        execPrepared(m_company, {code, text(name), formatCnpj(cnpjWithCheckDigits(text(cnpjBase))),
                                 text(padraoGuia), text(febraban), text(bank), text(agency),
                                 text(account), text(uf)});
    }

    void taxpayer(const char *code, const char *name, const char *cnpjBase, bool active = true)
    {
        const QString cnpj = cnpjWithCheckDigits(text(cnpjBase));
        execPrepared(m_taxpayer, {m_emp, text(code), text(name), formatCnpj(cnpj), cnpj,
                                  active ? QStringLiteral("S") : QStringLiteral("N")});
        m_cnt = text(code);
    }

    // A debt of the last taxpayer, in module 5 (tributos) unless told otherwise.
    void debt(int code, const QString &revenue, const QString &year, int module = 5)
    {
        execPrepared(m_debt, {m_emp, code, m_cnt, module, revenue, year});
    }

    void installment(const Installment &p)
    {
        const int seq = ++m_seq[QStringLiteral("%1/%2").arg(m_emp).arg(m_cnt)];
        execPrepared(m_installment,
                     {m_emp, p.debt, p.parcela, p.tp, seq, text(p.tipo),
                      p.due.isValid() ? QVariant(p.due.toString(Qt::ISODate)) : QVariant(),
                      p.dueDays ? QVariant(*p.dueDays) : QVariant(), p.original,
                      optionalValue(p.costs), optionalValue(p.surcharge), p.discPrincipal,
                      p.discCorrection, p.discFine, p.discInterest, text(p.segundaVia),
                      text(p.bloqueada), text(p.simples), text(p.situacao)});
    }

    void correctionIndex()
    {
        for (const IndexEntry &e : demoIndexSeries())
            execPrepared(m_index,
                         {QStringLiteral("%1-%2").arg(e.year).arg(e.month, 2, 10, QLatin1Char('0')),
                          e.value});
    }

private:
    QSqlQuery m_company, m_taxpayer, m_debt, m_installment, m_index;
    int m_emp = 0;
    QString m_cnt;
    QHash<QString, int> m_seq;
};

const QString ISS = QStringLiteral("ISSQN - IMPOSTO SOBRE SERVICOS");
const QString TLF = QStringLiteral("TAXA DE LICENCA E FUNCIONAMENTO");

void companyOne(DemoWriter &w)
{
    w.company(1, "Município de Santa Aurora", "135792460001", "F", "0417", "001", "3306-2",
              "10456-7", "MG");

    // The everyday case: one registration, a handful of installments around today.
    w.taxpayer("1001", "PADARIA PAO QUENTE LTDA", "112223330001");
    w.debt(10011, TLF, QStringLiteral("2024"));
    w.installment({.debt = 10011, .parcela = 1, .dueDays = -120, .original = 180.00});
    w.debt(10012, ISS, QStringLiteral("2025"));
    w.installment({.debt = 10012,
                   .parcela = 1,
                   .tipo = "DO EXERCICIO",
                   .dueDays = -75,
                   .original = 250.00,
                   .situacao = "P"});
    w.installment(
        {.debt = 10012, .parcela = 2, .tipo = "DO EXERCICIO", .dueDays = -45, .original = 250.00});
    w.installment(
        {.debt = 10012, .parcela = 3, .tipo = "DO EXERCICIO", .dueDays = -15, .original = 250.00});
    w.installment(
        {.debt = 10012, .parcela = 4, .tipo = "DO EXERCICIO", .dueDays = 0, .original = 250.00});
    w.installment(
        {.debt = 10012, .parcela = 5, .tipo = "DO EXERCICIO", .dueDays = 30, .original = 250.00});
    w.installment(
        {.debt = 10012, .parcela = 6, .tipo = "DO EXERCICIO", .dueDays = 60, .original = 250.00});
    w.debt(10013, QStringLiteral("TAXA DE EXPEDIENTE"), QStringLiteral("2025"));
    w.installment({.debt = 10013, .parcela = 1, .tipo = "DO EXERCICIO", .original = 35.00});
    w.debt(10014, QStringLiteral("IPTU - IMPOSTO PREDIAL E TERRITORIAL URBANO"),
           QStringLiteral("2025"), 1);
    w.installment(
        {.debt = 10014, .parcela = 1, .tipo = "DO EXERCICIO", .dueDays = 10, .original = 400.00});

    // One CNPJ, several registrations: two active, one closed.
    w.taxpayer("2001", "COMERCIAL HORIZONTE LTDA - LOJA CENTRO", "223334440001");
    w.debt(20011, ISS, QStringLiteral("2024"));
    w.installment({.debt = 20011, .parcela = 1, .dueDays = -300, .original = 320.00});
    w.installment({.debt = 20011, .parcela = 2, .dueDays = -270, .original = 320.00});
    w.taxpayer("2002", "COMERCIAL HORIZONTE LTDA - DEPOSITO", "223334440001");
    w.debt(20021, TLF, QStringLiteral("2025"));
    w.installment(
        {.debt = 20021, .parcela = 1, .tipo = "DO EXERCICIO", .dueDays = 20, .original = 145.50});
    w.taxpayer("2003", "COMERCIAL HORIZONTE LTDA - FILIAL ENCERRADA", "223334440001", false);
    w.debt(20031, TLF, QStringLiteral("2023"));
    w.installment({.debt = 20031, .parcela = 1, .dueDays = -700, .original = 99.00});

    // Registered, but no active registration.
    w.taxpayer("3001", "OFICINA MECANICA ANTIGA ME", "334445550001", false);
    w.debt(30011, TLF, QStringLiteral("2022"));
    w.installment({.debt = 30011, .parcela = 1, .dueDays = -1000, .original = 88.00});

    // Active, but everything paid or cancelled.
    w.taxpayer("4001", "LIVRARIA LEITURA EM DIA LTDA", "556667770001");
    w.debt(40011, ISS, QStringLiteral("2024"));
    w.installment(
        {.debt = 40011, .parcela = 1, .dueDays = -200, .original = 150.00, .situacao = "P"});
    w.installment(
        {.debt = 40011, .parcela = 2, .dueDays = -170, .original = 150.00, .situacao = "P"});
    w.installment(
        {.debt = 40011, .parcela = 3, .dueDays = -140, .original = 150.00, .situacao = "C"});
}

// Every odd case of the debt list on one registration, with a 70-character name.
void showcase(DemoWriter &w)
{
    const QString SN = QStringLiteral("ISSQN - SIMPLES NACIONAL");
    w.taxpayer("5001", "DISTRIBUIDORA REGIONAL DE MATERIAIS DE CONSTRUCAO E FERRAGENS DO NORTE",
               "667778880001");
    w.debt(50011, ISS, QStringLiteral("2019"));
    w.debt(50012, QStringLiteral("MULTA POR INFRACAO A POSTURA MUNICIPAL"), QStringLiteral("2019"));
    w.debt(50021, TLF, QStringLiteral("2020"));
    w.debt(50031, SN, QStringLiteral("2021"));
    w.debt(50041, TLF, QStringLiteral("2022"));
    w.debt(50051, SN, QStringLiteral("2023"));
    w.debt(50061, ISS, QStringLiteral("2025"));
    // The listing order (SEQ) puts a 2019 debt after the 2020 one: years 2019, 2019, 2020, 2019.
    w.installment({.debt = 50011, .parcela = 1, .due = QDate(2019, 3, 15), .original = 400.00});
    w.installment({.debt = 50011,
                   .parcela = 2,
                   .tipo = " DIVIDA ATIVA ",
                   .due = QDate(2019, 4, 15),
                   .original = 400.00,
                   .segundaVia = "S"});
    w.installment({.debt = 50021,
                   .parcela = 1,
                   .tipo = "DIVIDA AJUIZADA",
                   .due = QDate(2020, 5, 20),
                   .original = 320.00,
                   .costs = 85.00,
                   .discFine = 0.5,
                   .discInterest = 0.5});
    w.installment({.debt = 50012,
                   .parcela = 1,
                   .tipo = "divida ajuizada",
                   .due = QDate(2019, 9, 10),
                   .original = 150.00,
                   .surcharge = 15.00});
    w.installment({.debt = 50031,
                   .parcela = 1,
                   .due = QDate(2021, 6, 21),
                   .original = 210.00,
                   .simples = "S"});
    w.installment({.debt = 50041,
                   .parcela = 1,
                   .due = QDate(2022, 4, 29),
                   .original = 190.00,
                   .bloqueada = "S"});
    w.installment({.debt = 50051,
                   .parcela = 1,
                   .due = QDate(2023, 7, 20),
                   .original = 230.00,
                   .bloqueada = "S",
                   .simples = "S"});
    w.installment({.debt = 50061,
                   .parcela = 0,
                   .tp = 0,
                   .tipo = "DO EXERCICIO",
                   .dueDays = 20,
                   .original = 500.00,
                   .discPrincipal = 0.05});
}

// 26 years x 20 debts x 10 installments = 5,200 open installments.
void largeTaxpayer(DemoWriter &w)
{
    static const char *const revenues[] = {
        "ISSQN - IMPOSTO SOBRE SERVICOS", "TAXA DE LICENCA E FUNCIONAMENTO",
        "TAXA DE VIGILANCIA SANITARIA",   "TAXA DE PUBLICIDADE",
        "TAXA DE COLETA DE LIXO",
    };
    w.taxpayer("6001", "REDE ATACADISTA BOM PRECO S.A.", "778889990001");
    for (int year = 2000; year <= 2025; ++year) {
        for (int d = 0; d < 20; ++d) {
            const int code = 600000 + (year - 2000) * 100 + d;
            w.debt(code, QString::fromLatin1(revenues[d % 5]), QString::number(year));
            const char *tipo = year == 2025 ? "DO EXERCICIO"
                               : d % 4 == 3 ? "DIVIDA AJUIZADA"
                                            : "DIVIDA ATIVA";
            for (int k = 1; k <= 10; ++k) {
                const double original =
                    100 + (year * 31 + d * 17 + k * 7) % 900 + ((d * 13 + k * 29) % 100) / 100.0;
                w.installment({.debt = code,
                               .parcela = k,
                               .tipo = tipo,
                               .due = QDate(year, k + 1, 10),
                               .original = original});
            }
        }
    }
}

void companyTwo(DemoWriter &w)
{
    w.company(2, "Município de Vila Serena", "246801350001", "B", "0588", "104", "0712",
              "0400021-3", "SP");
    // Same registration code as company 1's everyday taxpayer: companies never mix.
    w.taxpayer("1001", "AUTO POSTO ESTRELA LTDA", "889990000001");
    w.debt(20011, ISS, QStringLiteral("2024"));
    w.installment({.debt = 20011, .parcela = 1, .dueDays = -200, .original = 275.00});
    w.installment({.debt = 20011, .parcela = 2, .dueDays = -170, .original = 275.00});
    w.debt(20012, TLF, QStringLiteral("2025"));
    w.installment(
        {.debt = 20012, .parcela = 1, .tipo = "DO EXERCICIO", .dueDays = 15, .original = 130.00});
}

void companySeven(DemoWriter &w)
{
    w.company(7, "Município de Campo Alegre", "707070700001", "F", "0707", "001", "1515-0",
              "7070-7", "GO");
    w.taxpayer("7001", "COOPERATIVA AGRICOLA CAMPO ALEGRE", "990001110001");
    w.debt(70011, TLF, QStringLiteral("2025"));
    w.installment(
        {.debt = 70011, .parcela = 1, .tipo = "DO EXERCICIO", .dueDays = -10, .original = 210.00});
    w.installment(
        {.debt = 70011, .parcela = 2, .tipo = "DO EXERCICIO", .dueDays = 20, .original = 210.00});
}

} // namespace

void fillDemoData(const QSqlDatabase &db)
{
    DemoWriter w(db);
    w.correctionIndex();
    companyOne(w);
    showcase(w);
    largeTaxpayer(w);
    companyTwo(w);
    companySeven(w);
}

void fillDemoSlipSettings(const QSqlDatabase &db)
{
    // Banco do Brasil with a 7-digit agreement (wallet 18, variation 019) for companies 1 and
    // 7, Caixa with a SIGCB beneficiary code for company 2; Pix keys: the companies' CNPJ,
    // an e-mail for company 2.
    QSqlQuery update = prepareQuery(
        db, QStringLiteral("UPDATE EMPRESA SET CARTEIRA_EMP = ?, CONVENIO_EMP = ?, EXTRAS_EMP = ?,"
                           " PIXCHAVE_EMP = COALESCE(?, CNPJ_EMP), PIXCIDADE_EMP = ?"
                           " WHERE COD_EMP = ?"));
    execPrepared(update,
                 {QStringLiteral("18"), QStringLiteral("1234567"), QStringLiteral("variation=019"),
                  QVariant(), QStringLiteral("Santa Aurora"), 1});
    execPrepared(update, {QStringLiteral("1"), QStringLiteral("400021"), QVariant(),
                          QStringLiteral("tributos@vilaserena.sp.gov.br"),
                          QStringLiteral("Vila Serena"), 2});
    execPrepared(update,
                 {QStringLiteral("17"), QStringLiteral("7070707"), QStringLiteral("variation=027"),
                  QVariant(), QStringLiteral("Campo Alegre"), 7});
}

} // namespace tavo::server
