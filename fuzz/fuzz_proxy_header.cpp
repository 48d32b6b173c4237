// The PROXY header read at accept from a trusted balancer: any bytes give a header, a
// request for more that never reaches past the header, or a refusal.
#include "service/ProxyHeader.h"

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    using tavo::server::ProxyHeader;
    const QByteArrayView input(reinterpret_cast<const char *>(data), qsizetype(size));
    constexpr qsizetype kCap = 4096;
    const ProxyHeader h = tavo::server::parseProxyHeader(input, kCap);
    switch (h.status) {
    case ProxyHeader::Status::Ok:
        // The header alone reads the same, whatever follows it.
        if (h.size > input.size() || h.size > kCap ||
            tavo::server::parseProxyHeader(input.first(h.size), kCap).size != h.size)
            std::abort();
        break;
    case ProxyHeader::Status::Incomplete:
        if (h.size <= input.size() || h.size > kCap)
            std::abort();
        break;
    case ProxyHeader::Status::Bad:
        if (h.error.isEmpty())
            std::abort();
        break;
    }
    return 0;
}
