#include "DeskSimulation.h"

#include "platform/dbx/DBXConnection.h"
#include "proxies/UClassePrincipal.h"
#include "shared/catalog/BoletoRequestLayouts.h"
#include "shared/catalog/BoletoRequestRecords.h"
#include "shared/dataset/ClientDataSet.h"

#include <QDateTime>
#include <QElapsedTimer>
#include <QRandomGenerator>
#include <QThread>
#include <memory>
#include <type_traits>

namespace tavo::load {

namespace {

const QString kTimestampSql =
    QStringLiteral("SELECT CURRENT_TIMESTAMP AS DATABANCO FROM RDB$DATABASE");

class Desk
{
public:
    Desk(const DeskOptions &options, int seed) : m_options(options), m_random(quint32(seed)) {}

    void transaction(DeskReport &report)
    {
        if (!m_conn || !m_conn->isOpen())
            connect();
        const Taxpayer &t =
            m_options.taxpayers[int(m_random.bounded(quint32(m_options.taxpayers.size())))];

        TdtmPrincipalClient principal(m_conn.get());
        if (!timed(report, "_LocalizaCNT_CNPJ",
                   [&] { return principal._LocalizaCNT_CNPJ(t.empresa, t.cnpj); }))
            throw std::runtime_error("CNPJ not found");
        const DataPacket regs = timed(report, "_RecuperaCNT_CNPJ", [&] {
                                    return principal._RecuperaCNT_CNPJ(t.empresa, t.cnpj);
                                }).value<DataPacket>();
        if (regs.rowCount() == 0)
            throw std::runtime_error("no registration");
        const QString cadastro = regs.value(0, regs.indexOf(u"COD_CNT")).toString();

        TdtmFinanceiroClient fin(m_conn.get());
        const DataPacket debts =
            timed(report, "_RecuperaPRCDivida", [&] {
                return fin._RecuperaPRCDivida(t.empresa, cadastro, QStringLiteral("5"));
            }).value<DataPacket>();
        QList<int> eligible;
        const int sn = debts.indexOf(u"SIMPLESNACIONAL");
        for (int r = 0; r < debts.rowCount(); ++r)
            if (debts.value(r, sn).toString() == u"N")
                eligible << r;
        if (eligible.isEmpty())
            return;
        QList<int> chosen;
        while (chosen.size() < m_options.itemsPerBoleto && !eligible.isEmpty())
            chosen << eligible.takeAt(int(m_random.bounded(quint32(eligible.size()))));
        std::sort(chosen.begin(), chosen.end());

        const int empresa = t.empresa.toInt();
        LancamentoRecord record;
        record.COD_EMP_LAN = empresa;
        record.DATA_LAN = QDate::currentDate();
        record.COD_CAD_LAN = cadastro;
        record.VENCI_LAN = QDate::currentDate().addDays(1);
        record.REQUE_LAN = regs.value(0, regs.indexOf(u"NOME_CNT"));
        record.DTA_INC_LAN = serverTime(report);
        const DataPacket lan = lancamentoPacket(record);

        DataPacket its(itensLayout());
        QStringList keys;
        for (int source : chosen) {
            const ItemRecord item = itemFromDebtRow(empresa, debtRowOf(debts, source),
                                                    QStringLiteral("5"), serverTime(report));
            appendItem(its, item);
            keys << item.COD_DIV_ITS.toString() + '/' + item.PARCELA_ITS.toString() + '/' +
                        item.TP_ITS.toString();
        }

        const int divida = timed(report, "_GeraBoletoWEB", [&] {
            return fin._GeraBoletoWEB(QVariant::fromValue(lan), QVariant::fromValue(its));
        });
        report.journal
            << QStringLiteral("%1 %2 %3 %4").arg(divida).arg(empresa).arg(cadastro, keys.join(','));
        const DataPacket company = timed(report, "_CarregaEmpresa", [&] {
                                       return fin._CarregaEmpresa(t.empresa);
                                   }).value<DataPacket>();
        const int tipoGuia =
            company.rowCount() &&
                    company.value(0, company.indexOf(u"PADRAOGUIA_EMP")).toString() == u"F"
                ? 1
                : 0;
        const DataPacket boleto =
            timed(report, "_RecuperaBoletoQUARO", [&] {
                return fin._RecuperaBoletoQUARO(t.empresa, QString(), QString::number(divida),
                                                QString(), QStringLiteral("QUARO"), tipoGuia);
            }).value<DataPacket>();
        if (boleto.rowCount() != 1 ||
            !boleto.value(0, boleto.indexOf(u"RELATORIO")).toByteArray().startsWith("%PDF"))
            throw std::runtime_error("boleto without a PDF");
    }

private:
    void connect()
    {
        m_conn = std::make_unique<TDBXConnection>();
        m_conn->open(m_options.host, m_options.port,
                     {{QStringLiteral("DriverName"), QStringLiteral("DataSnap")},
                      {QStringLiteral("DSAutentica"), m_options.accessCode}},
                     ConnectTimeouts{m_options.connectTimeoutMs, m_options.readTimeoutMs},
                     m_options.tls);
    }

    // The server's clock, asked through a proxy of its own as the desk client does.
    QDateTime serverTime(DeskReport &report)
    {
        TdtmFinanceiroClient fin(m_conn.get());
        ClientDataSet ds;
        ds.setData(timed(report, "_Consultas", [&] {
                       return fin._Consultas(kTimestampSql);
                   }).value<DataPacket>());
        return ds.fieldByName(u"DATABANCO").asDateTime();
    }

    template <class F>
    std::invoke_result_t<F> timed(DeskReport &report, const char *method, F &&call)
    {
        QElapsedTimer t;
        t.start();
        auto result = call();
        const double ms = double(t.nsecsElapsed()) / 1e6;
        report.callMs.push_back(ms);
        report.methodMs[QLatin1String(method)].push_back(ms);
        return result;
    }

    const DeskOptions &m_options;
    QRandomGenerator m_random;
    std::unique_ptr<TDBXConnection> m_conn;
};

} // namespace

DeskReport runDesk(const DeskOptions &options, int seed, const std::atomic<bool> &stop,
                   int maxTransactions)
{
    DeskReport report;
    Desk desk(options, seed);
    while (!stop.load() &&
           (maxTransactions <= 0 || report.transactions + report.failures < maxTransactions)) {
        QElapsedTimer t;
        t.start();
        try {
            desk.transaction(report);
            ++report.transactions;
            report.transactionMs.push_back(double(t.nsecsElapsed()) / 1e6);
        } catch (const std::exception &e) {
            ++report.failures;
            if (report.errors.size() < 5)
                report.errors << QString::fromUtf8(e.what());
            QThread::msleep(100); // a server that is down is not hammered
        }
    }
    return report;
}

} // namespace tavo::load
