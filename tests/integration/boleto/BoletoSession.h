#pragma once

#include "ExeFolderOverride.h"
#include "RecordingMessageBackend.h"
#include "RecordingShellOpener.h"
#include "TavoServerProcess.h"
#include "WireRelay.h"

#include <QList>
#include <QSqlDatabase>
#include <QTemporaryDir>
#include <memory>

namespace tavo {
class TDBXConnection;
class TDM;
class TFConsDivTavo;
} // namespace tavo

namespace tavo::test {

// One clerk at one workstation: a real tavo-server with a fresh demo database, on the
// workstation's day (the installed clock's at open()), a relay in
// front of it (noting the methods executed, optionally delaying), quaro.ini in a temporary
// executable folder, the data module connected through the relay, and the debt window of
// one taxpayer loaded by its own show handler. Messages and the shell's open are recorded.
class BoletoSession
{
public:
    // `delayMsEachWay` and `recordCalls` are the relay's (see WireRelay).
    explicit BoletoSession(int delayMsEachWay = 0, bool recordCalls = true);
    ~BoletoSession();

    // Before open(): the server serves TLS with this certificate and key, and quaro.ini
    // asks for TLS trusting `caFile`.
    void useTls(const QString &certFile, const QString &keyFile, const QString &caFile);

    // Starts everything and loads the debts of `cnpj` in company `empresa`; false on failure.
    bool open(const QString &empresa, const QString &cnpj);
    // Before open(): the window's first calls are made ahead, as start-up makes them.
    void askAhead() { m_askAhead = true; }

    TFConsDivTavo &form() { return *m_form; }
    TavoServerProcess &server() { return m_server; }
    WireRelay &relay() { return *m_relay; }
    RecordingMessageBackend &messages() { return m_messages; }
    RecordingShellOpener &opener() { return m_opener; }

    QString exeFolder() const; // ends with '/'
    QString pdfPath() const { return exeFolder() + QStringLiteral("quaro.pdf"); }
    TDBXConnection &connection() const; // the data module's, while open
    quint64 roundTrips() const;         // exchanges of the client's connection so far

    // Marks the debt-list rows at the given 1-based positions ("S" in MARCA).
    void mark(const QList<int> &recNos);
    void setDueDateText(const QString &text);

    // A connection of the test's own to the server's database file.
    QSqlDatabase database();

private:
    TavoServerProcess m_server;
    QTemporaryDir m_exe;
    int m_delayMs;
    bool m_recordCalls;
    QStringList m_serverTlsArgs;
    QString m_clientTlsKeys; // quaro.ini lines
    std::unique_ptr<WireRelay> m_relay;
    std::unique_ptr<ExeFolderOverride> m_folder;
    RecordingMessageBackend m_messages;
    RecordingShellOpener m_opener;
    std::unique_ptr<TDM> m_dm;
    std::unique_ptr<TFConsDivTavo> m_form;
    bool m_askAhead = false;
    QString m_dbConnection;
};

} // namespace tavo::test
