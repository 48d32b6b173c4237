#pragma once

#include "TestDatabase.h"

#include <QProcess>
#include <QString>
#include <QTemporaryDir>
#include <memory>

namespace tavo::test {

// A real tavo-server on a free loopback port with a fresh demo database in a temporary
// folder, or in a fresh PostgreSQL database when the tests run on PostgreSQL
// (TestDatabase). The binary comes from TAVO_SERVER_BIN (set by CTest). Killed when
// destroyed.
class TavoServerProcess
{
public:
    TavoServerProcess();
    ~TavoServerProcess();

    // Starts it and waits until it listens; false (with QWARN) when it did not come up.
    // Without `dbFile`, the store of this object: the same one each time it is started.
    // `port` 0: a free one.
    bool start(const QString &dbFile = QString(), const QStringList &extraArgs = {},
               quint16 port = 0);
    // Started again on the same port and database, as an administrator brings a server back.
    bool restart();
    void kill(); // SIGKILL, as a crash would
    void stop();
    bool running() const;

    quint16 port() const { return m_port; }
    qint64 pid() const;
    // The most memory the server has held so far (VmHWM), in bytes; -1 when unknown.
    qint64 peakMemory() const;
    QString dbFile() const { return m_dbFile; } // a file name or a postgresql:// address
    QString folder() const { return m_dir.path(); }
    QString output() const; // what the server wrote

    // Writes quaro.ini pointing at this server into `folder` (the client's executable folder).
    void writeClientIni(const QString &folder) const;

private:
    QTemporaryDir m_dir;
    TestDatabase m_databases;
    QString m_ownStore; // the store used when start() is given none
    std::unique_ptr<QProcess> m_process;
    QString m_dbFile;
    QStringList m_extraArgs;
    quint16 m_port = 0;
};

// The path of the tavo-server binary, from TAVO_SERVER_BIN.
QString serverBinary();

} // namespace tavo::test
