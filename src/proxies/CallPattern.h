#pragma once

#include "platform/dbx/DBXConnection.h"

#include <QDateTime>
#include <QJsonArray>
#include <QString>
#include <QVariant>
#include <optional>

namespace tavo {

class ClientDataSet;

// One call of a server method through a proxy's command field, step by step: the command
// is created, stored in its field and prepared on the method's first call on the proxy;
// arguments are written by position with the accessor of their kind; then the command is
// executed, in/out parameters are read back and the result read last.
class ServerMethodCall
{
public:
    ServerMethodCall(TDBXConnection *connection, TDBXCommand *&command, const char *commandText);

    void writeString(int pos, const QString &v) { value(pos).SetWideString(v); }
    void writeIntText(int pos, int v) { value(pos).SetWideString(QString::number(v)); }
    void writeInteger(int pos, int v) { value(pos).SetInt32(v); }
    void writeBoolean(int pos, bool v) { value(pos).SetBoolean(v); }
    void writeDouble(int pos, double v) { value(pos).SetDouble(v); }
    void writeCurrency(int pos, Currency v) { value(pos).SetCurrency(v); }
    void writeDateTime(int pos, const QDateTime &v) { value(pos).SetTimeStamp(v); }
    void writeVariant(int pos, const QVariant &v) { value(pos).SetAsVariant(v); }
    // A dataset or JSON array stays the caller's: its content is taken when it is written.
    void writeDataSet(int pos, ClientDataSet &v) { value(pos).SetDBXReader(v); }
    void writeJSONArray(int pos, const std::optional<QJsonArray> &v) { value(pos).SetJSONValue(v); }

    void execute() { m_command->ExecuteUpdate(); }
    // execute() in two halves, for a call made ahead of when its result is wanted.
    void begin() { m_command->BeginExecute(); }
    void finish() { m_command->FinishExecute(); }

    void readString(int pos, QString &v) { v = value(pos).GetWideString(); }
    void readInteger(int pos, int &v) { v = value(pos).GetInt32(); }
    void readDouble(int pos, double &v) { v = value(pos).GetDouble(); }

    QString resultString(int pos) { return value(pos).GetWideString(); }
    int resultInteger(int pos) { return value(pos).GetInt32(); }
    bool resultBoolean(int pos) { return value(pos).GetBoolean(); }
    double resultDouble(int pos) { return value(pos).GetDouble(); }
    Currency resultCurrency(int pos) { return value(pos).GetCurrency(); }
    QDateTime resultDateTime(int pos) { return value(pos).GetTimeStamp(); }
    QVariant resultVariant(int pos) { return value(pos).AsVariant(); }
    std::optional<QJsonArray> resultJSONArray(int pos) { return value(pos).GetJSONValue(); }

private:
    TDBXValue &value(int pos) { return m_command->Parameter(pos).Value; }

    TDBXCommand *m_command;
};

// Raises the null-connection error of the proxy constructors.
void checkProxyConnection(TDBXConnection *connection);

} // namespace tavo
