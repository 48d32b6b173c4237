#pragma once

#include "service/MethodCall.h"

#include <initializer_list>

namespace tavo::server {

using AddHandler = std::function<void(const QString &, MethodHandler)>;

// A method the three server classes share gets the same handler in each.
inline void addForEveryClass(const AddHandler &add, const char *method,
                             const MethodHandler &handler)
{
    for (const char *cls : {"TdtmFrenteCaixa", "TdtmFinanceiro", "TdtmPrincipal"})
        add(QString::fromLatin1(cls) + QLatin1Char('.') + QString::fromLatin1(method), handler);
}

inline QVariant packetValue(const DataPacket &packet)
{
    return QVariant::fromValue(packet);
}

} // namespace tavo::server
