#include "BoletoSession.h"

#include "TestDatabase.h"

#include "connection/UDM.h"
#include "debtwindow/UConsDivTAVO.h"
#include "platform/vcl/Clock.h"
#include "platform/vcl/DateEdit.h"

#include <QFile>
#include <QSqlDatabase>
#include <QUuid>

namespace tavo::test {

BoletoSession::BoletoSession(int delayMsEachWay, bool recordCalls)
    : m_delayMs(delayMsEachWay), m_recordCalls(recordCalls)
{
}

BoletoSession::~BoletoSession()
{
    m_form.reset();
    m_dm.reset();
    if (!m_dbConnection.isEmpty()) {
        QSqlDatabase::database(m_dbConnection, false).close();
        QSqlDatabase::removeDatabase(m_dbConnection);
    }
}

void BoletoSession::useTls(const QString &certFile, const QString &keyFile, const QString &caFile)
{
    m_serverTlsArgs = {QStringLiteral("--tls-cert"), certFile, QStringLiteral("--tls-key"),
                       keyFile};
    m_clientTlsKeys = QStringLiteral("TLS=1\r\nCAFILE=%1\r\n").arg(caFile);
}

bool BoletoSession::open(const QString &empresa, const QString &cnpj)
{
    // The server's day is the workstation's (a test's fixed clock, or the machine's today),
    // so the due date the window presets and the amounts it shows are those of the server.
    if (!m_server.start(
            QString(), QStringList{QStringLiteral("--today"), tavo::today().toString(Qt::ISODate)} +
                           m_serverTlsArgs))
        return false;
    m_relay = std::make_unique<WireRelay>(m_server.port(), m_delayMs, m_recordCalls);
    QFile ini(m_exe.filePath(QStringLiteral("quaro.ini")));
    if (!ini.open(QIODevice::WriteOnly))
        return false;
    ini.write(QStringLiteral("[TAVO]\r\nServidor=127.0.0.1\r\nPORTACON=%1\r\n%2")
                  .arg(m_relay->port())
                  .arg(m_clientTlsKeys)
                  .toUtf8());
    ini.close();
    m_folder = std::make_unique<ExeFolderOverride>(m_exe.path());
    m_dm = std::make_unique<TDM>();
    if (!m_dm->ServidorAtivo)
        return false;
    std::unique_ptr<TaxpayerLookahead> ahead;
    if (m_askAhead)
        ahead = std::make_unique<TaxpayerLookahead>(serverConnection(), empresa, cnpj);
    m_form = std::make_unique<TFConsDivTavo>();
    m_form->setAttribute(Qt::WA_DeleteOnClose, false); // the session owns it
    m_form->lookahead = std::move(ahead);
    m_form->vEmpresa = empresa;
    m_form->vCNPJ = cnpj;
    m_form->FormShow();
    return m_form->cdsVis.active() && !m_form->cdsVis.isEmpty();
}

QString BoletoSession::exeFolder() const
{
    return m_exe.path() + QLatin1Char('/');
}

TDBXConnection &BoletoSession::connection() const
{
    return *m_dm->ConServer.DBXConnection();
}

quint64 BoletoSession::roundTrips() const
{
    return connection().roundTrips();
}

void BoletoSession::mark(const QList<int> &recNos)
{
    ClientDataSet &ds = m_form->cdsVis;
    for (int recNo : recNos) {
        ds.setRecNo(recNo);
        ds.edit();
        ds.fieldByName(u"MARCA").setValue(QStringLiteral("S"));
        ds.post();
    }
    ds.first();
}

void BoletoSession::setDueDateText(const QString &text)
{
    m_form->edVencimento->setText(text);
}

QSqlDatabase BoletoSession::database()
{
    if (m_dbConnection.isEmpty()) {
        m_dbConnection = QStringLiteral("boleto-test-") + QUuid::createUuid().toString();
        openTestStore(m_dbConnection, m_server.dbFile());
    }
    return QSqlDatabase::database(m_dbConnection);
}

} // namespace tavo::test
