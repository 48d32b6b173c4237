#pragma once

#include "service/ServerClock.h"
#include "service/ServerConfig.h"
#include "shared/catalog/MethodCatalog.h"
#include "shared/dataset/DataPacket.h"

#include <QDate>
#include <QList>
#include <QString>
#include <functional>
#include <memory>

namespace tavo {
class MemoryAllowance;
}

namespace tavo::server {

class Store;

// What a session offers the method handlers: its store (one per session thread), its
// configuration, the server clock and the peer's address.
class SessionContext
{
public:
    SessionContext(const ServerConfig &config, QString peerAddress);
    ~SessionContext();
    const ServerConfig &config() const { return m_config; }
    const QString &peerAddress() const { return m_peer; }
    const ServerClock &clock() const { return m_clock; }
    Store &store(); // opened on first use, on the calling thread
    // Whether the client has left while a request of its runs (false when nobody can tell).
    bool peerGone() const { return m_peerGone && m_peerGone(); }
    void setPeerGone(std::function<bool()> check) { m_peerGone = std::move(check); }
    // What the request being served may still take from the server's memory budget.
    MemoryAllowance *allowance() const { return m_allowance; }
    void setAllowance(MemoryAllowance *allowance) { m_allowance = allowance; }

private:
    const ServerConfig &m_config;
    QString m_peer;
    ServerClock m_clock;
    std::unique_ptr<Store> m_store;
    std::function<bool()> m_peerGone;
    MemoryAllowance *m_allowance = nullptr;
};

// One execution of a server method: typed access to the input values by position and the
// place for the outputs. Handlers throw tavo::Exception to answer with an error.
class MethodCall
{
public:
    MethodCall(const MethodInfo &method, QList<WireValue> &values, SessionContext &session);

    const MethodInfo &method() const { return m_method; }
    SessionContext &session() { return m_session; }
    Store &store() { return m_session.store(); }

    QString string(int pos) const;
    int integer(int pos) const;
    double real(int pos) const;
    Currency currency(int pos) const;
    QDateTime dateTime(int pos) const;
    QVariant variant(int pos) const;
    DataPacket packet(int pos) const; // a variant or dataset that carries a data packet
    QJsonArray jsonArray(int pos) const;
    bool isNull(int pos) const;

    void setOutput(int pos, const QVariant &data);
    void setResult(const QVariant &data); // at the position after the parameters

private:
    const WireValue &at(int pos) const;

    const MethodInfo &m_method;
    QList<WireValue> &m_values;
    SessionContext &m_session;
};

using MethodHandler = std::function<void(MethodCall &)>;

// The handler of a command text; null when the method has no behaviour on this server.
const MethodHandler *findHandler(const QString &commandText);
// A method that would write arbitrary data: refused whatever its arguments.
bool isRefusedMethod(const QString &methodName);

// Registration, one function per group of methods; called once by the table.
void registerTaxpayerMethods(const std::function<void(const QString &, MethodHandler)> &add);
void registerFinanceMethods(const std::function<void(const QString &, MethodHandler)> &add);
void registerBoletoMethods(const std::function<void(const QString &, MethodHandler)> &add);
void registerCalendarMethods(const std::function<void(const QString &, MethodHandler)> &add);
void registerCatalogMethods(const std::function<void(const QString &, MethodHandler)> &add);
void registerBarcodeMethods(const std::function<void(const QString &, MethodHandler)> &add);

// Makes findHandler answer every method with `handler`, for a server built to exercise the
// wire (the test echo server). Call before the first session starts.
void answerEveryMethodWith(MethodHandler handler);

} // namespace tavo::server
