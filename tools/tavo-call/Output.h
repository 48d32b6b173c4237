#pragma once

#include "CallResult.h"

#include <QByteArray>
#include <QJsonValue>
#include <QString>

namespace tavo::call {

// For people: scalars as text, a data packet as an aligned table, in/out values after
// the result as "Name = value".
QString formatText(const CallResult &result);
// For machines: {"method", "result", "inOut": {name: value}}; a data packet as
// {"fields","rows"} as on the wire, currency as exact decimal text, date-times ISO 8601.
QByteArray formatJson(const CallResult &result);

// The catalog, one method a line ("Class.Method(Name: kind, ...): kind"), or as JSON.
QString catalogText();
QByteArray catalogJson();

// Exact decimal text of a currency value: "12345678.9999", "-0.0001".
QString currencyText(Currency value);

} // namespace tavo::call
