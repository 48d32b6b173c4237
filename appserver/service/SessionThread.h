#pragma once

#include "service/ServerConfig.h"

#include <QThread>

namespace tavo::server {

// Serves one connection: reads frames, answers each, closes on a protocol error, on an
// idle connection or when the peer leaves.
class SessionThread : public QThread
{
    Q_OBJECT
public:
    SessionThread(qintptr socketDescriptor, const ServerConfig &config, QObject *parent = nullptr);

protected:
    void run() override;

private:
    qintptr m_descriptor;
    const ServerConfig &m_config;
};

// Sends one error frame on a raw descriptor and closes it (used when the server is full).
void refuseConnection(qintptr socketDescriptor, const QString &message);

} // namespace tavo::server
