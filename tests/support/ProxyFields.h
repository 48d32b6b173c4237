#pragma once

// The command fields of the three proxies, listed from the catalog rows. Naming each
// field here is also the compile-time proof that every proxy has a command per row.

#include "proxies/UClassePrincipal.h"

#include <QStringView>
#include <array>
#include <utility>

#define TAVO_TEST_PROXY_FIELD(C, Name, R, N, ...) std::pair{#Name, &C##Client::F##Name##Command},

#define TAVO_TEST_PROXY_FIELDS(C, LIST)                                                            \
    template <> struct ProxyFields<C##Client>                                                      \
    {                                                                                              \
        static constexpr std::array fields{LIST(TAVO_TEST_PROXY_FIELD)};                           \
        /* The command of a method by name; nullptr until its first call. */                       \
        static TDBXCommand *command(const C##Client &proxy, QStringView method)                    \
        {                                                                                          \
            for (const auto &[name, field] : fields)                                               \
                if (method == QLatin1String(name))                                                 \
                    return proxy.*field;                                                           \
            return nullptr;                                                                        \
        }                                                                                          \
        static const void *address(const C##Client &proxy, size_t i)                               \
        {                                                                                          \
            return &(proxy.*fields[i].second);                                                     \
        }                                                                                          \
    };

namespace tavo {
TAVO_TEST_PROXY_FIELDS(TdtmFrenteCaixa, TAVO_FRENTECAIXA_METHODS)
TAVO_TEST_PROXY_FIELDS(TdtmFinanceiro, TAVO_FINANCEIRO_METHODS)
TAVO_TEST_PROXY_FIELDS(TdtmPrincipal, TAVO_PRINCIPAL_METHODS)
} // namespace tavo
