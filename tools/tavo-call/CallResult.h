#pragma once

#include "shared/catalog/MethodCatalog.h"

#include <QList>
#include <QString>
#include <QVariant>

namespace tavo::call {

// A value after the call, with its kind: QString, int, bool, double, tavo::Currency,
// QDateTime, a variant (maybe a DataPacket) or a QJsonArray.
struct OutValue
{
    QString name;
    ValueKind kind = ValueKind::None;
    QVariant value;
};

struct CallResult
{
    const MethodInfo *method = nullptr;
    QList<OutValue> inOut; // in position order
    bool hasResult = false;
    OutValue result;
};

} // namespace tavo::call
