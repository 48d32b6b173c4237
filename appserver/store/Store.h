#pragma once

#include "shared/dataset/DataPacket.h"
#include "store/BoletoRequest.h"
#include "store/CorrectionIndex.h"
#include "store/QueryLimits.h"
#include "store/Settlement.h"

#include <QDate>
#include <QSqlDatabase>
#include <QString>
#include <functional>
#include <memory>
#include <optional>

namespace tavo::server {

class ScopedConnection;

// The server's data store: one SQLite file, or one PostgreSQL database shared by several
// server processes (StoreLocation), shared by every session.
//
// Call initialize() once, from the main thread, before any session starts. Then each
// thread that serves sessions creates its own Store (Qt SQL connections may only be used
// by the thread that opened them); Stores on several threads may write at the same time.
// Every method throws tavo::Exception with a message meant for the user when it fails.
//
// Company codes are the text users type ("007" is company 7); CNPJs are compared by
// their digits, so punctuation and surrounding blanks do not matter.
class Store
{
public:
    // Creates the schema and demo data when the store has none, and upgrades an older
    // schema; otherwise leaves it as it is. Safe to call more than once, also from several
    // processes at once. `dbFile` is a SQLite file or a postgresql:// address.
    static void initialize(const QString &dbFile);

    explicit Store(const QString &dbFile);
    ~Store();
    Store(const Store &) = delete;
    Store &operator=(const Store &) = delete;

    // True when the CNPJ belongs to at least one registration of the company, active or not.
    bool localizaCntCnpj(const QString &empresa, const QString &cnpj);
    // The company's active registrations with the CNPJ: COD_CNT, NOME_CNT, CNPJ_CNT, ATIVO_CNT.
    DataPacket recuperaCntCnpj(const QString &empresa, const QString &cnpj);
    // The registration's open installments in the module, as the debt list record,
    // with amounts computed as of `today`, in the registration's listing order.
    DataPacket recuperaPrcDivida(const QString &empresa, const QString &cadastro,
                                 const QString &modulo, const QDate &today);
    // Runs one query on a read-only connection; writes of any kind, functions beyond a
    // list of plain ones and results beyond the limits are refused ("Consulta recusada: …").
    // No read transaction outlives the call.
    DataPacket consultas(const QString &sql, const QueryLimits &limits = {});
    // The company record; no row for an unknown company.
    DataPacket carregaEmpresa(const QString &empresa);
    // Every company with its boleto settings, by code.
    QList<BoletoCompany> companies();
    // Checks a boleto request (lançamento and items) against the store as of `now` and
    // stores it in one transaction; returns its debt number (docs/boleto.md, "Boleto
    // requests"). The amounts are the server's: a request whose amounts differ from them by
    // more than a centavo is refused. The same request repeated while its boleto is live and
    // not yet due answers that boleto's number and stores nothing; a request that takes an
    // installment of a live boleto supersedes it. `printable` sees the boleto as it would be
    // read back, before the commit, and throws tavo::Exception to refuse it (the service
    // checks that its slip can be drawn). Throws "Boleto recusado: ..." and stores nothing.
    // It returns the Pix code to store with the boleto (empty: none).
    using PrintableCheck = std::function<QString(const BoletoRequest &)>;
    int geraBoletoWeb(const DataPacket &lan, const DataPacket &itens, const QDateTime &now,
                      const PrintableCheck &printable = {});
    // As above at noon of `today`, with no printable check.
    int geraBoletoWeb(const DataPacket &lan, const DataPacket &itens, const QDate &today);
    // What the boleto document needs for a number geraBoletoWeb gave; none when the
    // number is not a boleto of that company.
    std::optional<BoletoRequest> boletoRequest(const QString &empresa, int divida);

    // The smaller catalog methods (CatalogQueries.cpp). Unknown or malformed codes match
    // nothing, as in the lookups above, except where "throws" says otherwise.
    // Debts with an open installment among the company's registrations with the CNPJ.
    int cnpjTemDivida(const QString &empresa, const QString &cnpj);
    // True when the registration has an open installment in the module.
    bool cadastroTemDivida(const QString &empresa, const QString &modulo, const QString &cadastro);
    // The company's CNPJ as registered; throws for an unknown company.
    QString recuperaCnpjEmpresa(const QString &empresa);
    // The company's collection agreements, one row each: FEBRABAN arrecadação and bank slip.
    DataPacket carregaConvenios(const QString &empresa);
    // The company's own (municipal) holidays in `year`; throws for an unknown company.
    QList<QDate> feriadosMunicipais(const QString &empresa, int year);

    // Applies a checked payment file in one write transaction (docs/settlement.md): the
    // company is the one whose FEBRABAN code is the batch's agreement (any company for Pix);
    // a file already imported, or a sequence number not above the last one of its agreement,
    // is refused (tavo::Exception) and nothing is applied. Each payment whose boleto is live,
    // its installments open, paid in full and on time settles its installments; every other
    // payment is recorded with its divergence, and its installments stay as they were.
    SettlementReport importPayments(const PaymentBatch &batch, const BoletoCodeMatch &matches,
                                    const QDateTime &now);

private:
    QSqlDatabase db() const;
    std::optional<BoletoRequest> readBoleto(int company, int divida);
    int storeBoleto(const DataPacket &lan, const DataPacket &itens, const QDateTime &now,
                    const PrintableCheck &printable);
    const CorrectionIndex &correctionIndex();
    QSqlDatabase readOnlyConnection();

    QString m_file;
    std::unique_ptr<ScopedConnection> m_main;
    std::unique_ptr<ScopedConnection> m_readOnly; // opened on the first consultas()
    CorrectionIndex m_index; // loaded once; the table does not change while serving
};

} // namespace tavo::server
