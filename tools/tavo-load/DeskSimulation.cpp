#include "DeskSimulation.h"

#include "platform/dbx/DBXConnection.h"
#include "proxies/UClassePrincipal.h"
#include "shared/catalog/BoletoRequestLayouts.h"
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

void set(DataPacket &p, int row, const char *field, const QVariant &value)
{
    p.setValue(row, p.indexOf(QString::fromLatin1(field)), value);
}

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
        if (!timed(report, [&] { return principal._LocalizaCNT_CNPJ(t.empresa, t.cnpj); }))
            throw std::runtime_error("CNPJ not found");
        const DataPacket regs = timed(report, [&] {
                                    return principal._RecuperaCNT_CNPJ(t.empresa, t.cnpj);
                                }).value<DataPacket>();
        if (regs.rowCount() == 0)
            throw std::runtime_error("no registration");
        const QString cadastro = regs.value(0, regs.indexOf(u"COD_CNT")).toString();

        TdtmFinanceiroClient fin(m_conn.get());
        const DataPacket debts =
            timed(report, [&] {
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

        DataPacket lan(lancamentoLayout());
        lan.appendRow();
        const int empresa = t.empresa.toInt();
        set(lan, 0, "COD_EMP_LAN", empresa);
        set(lan, 0, "COD_LAN", -1);
        set(lan, 0, "TP_LAN", 1);
        set(lan, 0, "DATA_LAN", QDate::currentDate());
        set(lan, 0, "COD_CAD_LAN", cadastro);
        set(lan, 0, "COD_MOD_LAN", 1);
        set(lan, 0, "VENCI_LAN", QDate::currentDate().addDays(1));
        set(lan, 0, "ESTORNADO_LAN", "N");
        set(lan, 0, "REQUE_LAN", regs.value(0, regs.indexOf(u"NOME_CNT")));
        set(lan, 0, "NPARCE_LAN", 1);
        set(lan, 0, "TPCALC_LAN", "01 - Parcelas Iguais");
        set(lan, 0, "LOGIN_INC_LAN", "QUARO");
        set(lan, 0, "DTA_INC_LAN", serverTime(report));

        DataPacket its(itensLayout());
        QStringList keys;
        for (int source : chosen) {
            const int r = its.appendRow();
            auto from = [&](const char *f) {
                const QVariant v = debts.value(source, debts.indexOf(QString::fromLatin1(f)));
                return v.isValid() ? v : QVariant(0.0);
            };
            const QString div = debts.value(source, debts.indexOf(u"DIVIDA")).toString();
            const QString parc = debts.value(source, debts.indexOf(u"PARCELA")).toString();
            const QString tp = debts.value(source, debts.indexOf(u"TP")).toString();
            keys << div + '/' + parc + '/' + tp;
            set(its, r, "COD_EMP_ITS", empresa);
            set(its, r, "COD_DIV_ITS", div);
            set(its, r, "PARCELA_ITS", parc);
            set(its, r, "TP_ITS", tp);
            set(its, r, "COD_LAN_ITS", -1);
            set(its, r, "TP_LAN_ITS", 1);
            set(its, r, "VALOR_ITS", from("VRORIGINAL"));
            set(its, r, "CORRE_ITS", from("VRCORRECAO"));
            set(its, r, "JUROS_ITS", from("VRJUROS"));
            set(its, r, "MULTA_ITS", from("VRMULTA"));
            set(its, r, "DESCO_ITS", from("VRDESCONTO"));
            set(its, r, "ACRE_ITS", from("VRACRESCIMO"));
            set(its, r, "HONORA_ITS", from("VRHONORARIOS"));
            set(its, r, "CUSTA_ITS", from("VRCUSTA"));
            set(its, r, "LOGIN_INC_ITS", "QUARO");
            set(its, r, "DTA_INC_ITS", serverTime(report));
            set(its, r, "TP_PAR_TS", tp);
            set(its, r, "ANO_ITS", debts.value(source, debts.indexOf(u"EXERCICIO")).toString());
            set(its, r, "COD_MOD_ITS", 5);
            set(its, r, "DESCOR_ITS", from("VRDESCOPRINCIPAL"));
            set(its, r, "DESCOC_ITS", from("VRDESCOCORRECAO"));
            set(its, r, "DESCOM_ITS", from("VRDESCOMULTA"));
            set(its, r, "DESCOJ_ITS", from("VRDESCOJUROS"));
        }

        const int divida = timed(report, [&] {
            return fin._GeraBoletoWEB(QVariant::fromValue(lan), QVariant::fromValue(its));
        });
        report.journal
            << QStringLiteral("%1 %2 %3 %4").arg(divida).arg(empresa).arg(cadastro, keys.join(','));
        const DataPacket company =
            timed(report, [&] { return fin._CarregaEmpresa(t.empresa); }).value<DataPacket>();
        const int tipoGuia =
            company.rowCount() &&
                    company.value(0, company.indexOf(u"PADRAOGUIA_EMP")).toString() == u"F"
                ? 1
                : 0;
        const DataPacket boleto =
            timed(report, [&] {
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
                     ConnectTimeouts{m_options.connectTimeoutMs, m_options.readTimeoutMs});
    }

    // The server's clock, asked through a proxy of its own as the desk client does.
    QDateTime serverTime(DeskReport &report)
    {
        TdtmFinanceiroClient fin(m_conn.get());
        ClientDataSet ds;
        ds.setData(
            timed(report, [&] { return fin._Consultas(kTimestampSql); }).value<DataPacket>());
        return ds.fieldByName(u"DATABANCO").asDateTime();
    }

    template <class F> std::invoke_result_t<F> timed(DeskReport &report, F &&call)
    {
        QElapsedTimer t;
        t.start();
        auto result = call();
        report.callMs.push_back(double(t.nsecsElapsed()) / 1e6);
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
