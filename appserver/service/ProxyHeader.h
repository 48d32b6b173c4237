#pragma once

#include <QByteArrayView>
#include <QHostAddress>
#include <QString>

namespace tavo::server {

// The PROXY protocol header a TCP balancer (HAProxy's send-proxy / send-proxy-v2) puts
// before a connection's own bytes to tell the server whom it connected for. Version 1 is
// one text line ("PROXY TCP4 192.0.2.7 10.0.0.11 51000 3063\r\n", at most 107 bytes);
// version 2 is binary: a 12-byte signature, version and command, family, and the length of
// the addresses and TLVs that follow.
struct ProxyHeader
{
    enum class Status {
        Ok,         // a whole header of `size` bytes
        Incomplete, // more bytes needed: the header has at least `size` bytes
        Bad,        // not a header, or one that breaks the format (`error` says how)
    };
    Status status = Status::Incomplete;
    qsizetype size = 0;
    // Where the connection came from; null when the header names no address (a v1
    // "UNKNOWN", a v2 LOCAL command such as a health check, or a family other than IPv4 and
    // IPv6): the connection's own address stands.
    QHostAddress source;
    quint16 sourcePort = 0;
    QString error;
};

// Largest version 1 header, CR LF included.
inline constexpr qsizetype kMaxProxyV1Header = 107;

// Reads the header at the start of `data`. A header longer than `maxSize` is Bad, so that
// a peer cannot make the server wait for or keep more than that.
ProxyHeader parseProxyHeader(QByteArrayView data, qsizetype maxSize);

} // namespace tavo::server
