#pragma once

#include "shared/catalog/MethodCatalog.h"
#include "shared/common/Exceptions.h"
#include "shared/dataset/ClientDataSet.h"

#include <QDateTime>
#include <QJsonArray>
#include <QStringList>
#include <QVariant>
#include <memory>
#include <optional>
#include <vector>

namespace tavo::call {

// A command-line argument that does not fit its parameter's kind.
class EBadArgument : public Exception
{
public:
    using Exception::Exception;
};

// Turns a method's command-line arguments into the values its proxy method takes, one
// after the other in position order. Datasets and JSON arrays made here are owned here.
//
// Forms: integer "-12"; double "1.5" (or "1,5"); currency "12345678.9999" (at most four
// decimals, exact); date-time "dd/mm/yyyy[ hh:mm[:ss[.zzz]]]" or ISO 8601; variant "null",
// a data packet as JSON ({"fields":...}) or "@file" holding one, else the text itself;
// dataset a data packet as above; JSON array "[...]" or "@file".
class ArgumentParser
{
public:
    ArgumentParser(const MethodInfo &method, QStringList texts);

    // One reader per kind, named after the catalog's kind words.
    QString readString();
    int readInteger();
    int readIntText() { return readInteger(); }
    double readDouble();
    Currency readCurrency();
    QDateTime readDateTime();
    QVariant readVariant();
    ClientDataSet &readDataSet(); // kept by the parser until it is destroyed
    QJsonArray readJSONArray();

private:
    const QString &next(); // the next argument; records its position for messages
    [[noreturn]] void fail(const QString &what) const;
    QByteArray jsonText(const QString &text) const; // "@file" read, or the text itself

    const MethodInfo &m_method;
    QStringList m_texts;
    int m_pos = -1;
    std::vector<std::unique_ptr<ClientDataSet>> m_dataSets;
};

// The exact parsers behind the readers.
std::optional<Currency> parseCurrency(const QString &text);
QDateTime parseDateTime(const QString &text);

} // namespace tavo::call
