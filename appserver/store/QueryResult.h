#pragma once

#include "shared/dataset/DataPacket.h"

#include <QString>
#include <QVariant>
#include <vector>

namespace tavo::server {

// One column of an arbitrary query's result as SQLite gave it: its declared type
// (empty for an expression) and its values (qint64, double, QString, QByteArray or null).
struct RawColumn
{
    QString name;
    QString declaredType;
    std::vector<QVariant> values;
};

// Turns the result into a packet, choosing each column's kind:
//  - by the declared type when the values fit it: ...INT... Integer, REAL/FLOAT/DOUBLE/
//    NUMERIC/DECIMAL Float, CHAR/TEXT/CLOB String, BLOB Blob, BOOL Boolean, DATE Date,
//    DATETIME/TIMESTAMP DateTime (stored as local time);
//  - otherwise by the values: integers Integer (Float beyond 32 bits), numbers Float,
//    bytes Blob, text String. Text that is all "yyyy-MM-dd HH:mm:ss[.zzz]" in a column
//    without declared type is what SQLite's CURRENT_TIMESTAMP and datetime('now') give,
//    which is UTC: such a column becomes DateTime in the server's local time.
// String sizes are the longest value (at least 1).
DataPacket packetFromResult(const std::vector<RawColumn> &columns, int rowCount);

} // namespace tavo::server
