#include "TavoServerProcess.h"

#include <QDeadlineTimer>
#include <QFile>
#include <QTest>
#include <QThread>

#include <csignal>
#include <sys/prctl.h>

namespace tavo::test {

QString serverBinary()
{
    return qEnvironmentVariable("TAVO_SERVER_BIN");
}

TavoServerProcess::TavoServerProcess() = default;

TavoServerProcess::~TavoServerProcess()
{
    stop();
}

bool TavoServerProcess::start(const QString &dbFile, const QStringList &extraArgs, quint16 port)
{
    stop();
    m_extraArgs = extraArgs;
    const QString bin = serverBinary();
    if (bin.isEmpty() || !QFile::exists(bin)) {
        qWarning("TAVO_SERVER_BIN is not set to the tavo-server binary");
        return false;
    }
    if (dbFile.isEmpty() && m_ownStore.isEmpty()) {
        m_ownStore = m_databases.create(m_dir.filePath(QStringLiteral("tavo.db")));
        if (m_ownStore.isEmpty())
            return false;
    }
    m_dbFile = dbFile.isEmpty() ? m_ownStore : dbFile;
    const QString portFile = m_dir.filePath(QStringLiteral("port"));
    QFile::remove(portFile);
    m_process = std::make_unique<QProcess>();
    m_process->setProcessChannelMode(QProcess::MergedChannels);
    // A test that dies (an abort, a crash) must not leave its server running.
    m_process->setChildProcessModifier([] { prctl(PR_SET_PDEATHSIG, SIGKILL); });
    m_process->start(bin, QStringList{QStringLiteral("--host"), QStringLiteral("127.0.0.1"),
                                      QStringLiteral("--port"), QString::number(port),
                                      QStringLiteral("--db"), m_dbFile,
                                      QStringLiteral("--port-file"), portFile} +
                              extraArgs);
    if (!m_process->waitForStarted(10000))
        return false;
    QDeadlineTimer deadline(30000);
    while (!deadline.hasExpired()) {
        QFile f(portFile);
        if (f.open(QIODevice::ReadOnly)) {
            m_port = quint16(f.readAll().trimmed().toUInt());
            if (m_port != 0)
                return true;
        }
        if (m_process->state() == QProcess::NotRunning) {
            qWarning("tavo-server ended at start: %s", m_process->readAll().constData());
            return false;
        }
        QThread::msleep(20);
    }
    qWarning("tavo-server did not come up in time");
    return false;
}

bool TavoServerProcess::restart()
{
    const quint16 port = m_port;
    kill();
    return start(m_dbFile, m_extraArgs, port);
}

void TavoServerProcess::kill()
{
    if (m_process && m_process->state() != QProcess::NotRunning) {
        m_process->kill();
        m_process->waitForFinished(5000);
    }
}

void TavoServerProcess::stop()
{
    if (m_process && m_process->state() != QProcess::NotRunning) {
        m_process->terminate();
        if (!m_process->waitForFinished(5000)) {
            m_process->kill();
            m_process->waitForFinished(5000);
        }
    }
}

qint64 TavoServerProcess::pid() const
{
    return m_process ? m_process->processId() : 0;
}

qint64 TavoServerProcess::peakMemory() const
{
    QFile status(QStringLiteral("/proc/%1/status").arg(pid()));
    if (pid() <= 0 || !status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : status.readAll().split('\n'))
        if (line.startsWith("VmHWM:"))
            return line.mid(6).trimmed().split(' ').value(0).toLongLong() * 1024;
    return -1;
}

bool TavoServerProcess::running() const
{
    return m_process && m_process->state() == QProcess::Running;
}

QString TavoServerProcess::output() const
{
    return m_process ? QString::fromLocal8Bit(m_process->readAll()) : QString();
}

void TavoServerProcess::writeClientIni(const QString &folder) const
{
    QFile f(folder + QStringLiteral("/quaro.ini"));
    if (f.open(QIODevice::WriteOnly | QIODevice::Truncate))
        f.write(
            QStringLiteral("[TAVO]\r\nServidor=127.0.0.1\r\nPORTACON=%1\r\n").arg(m_port).toUtf8());
}

} // namespace tavo::test
