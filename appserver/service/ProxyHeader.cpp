/*
 * Parses a PROXY protocol header, version 1 text or version 2 binary, from the start of a buffer
 * that may still be partial. parseProxyHeader chooses the version from the first bytes. Each
 * parser returns one of three results: Ok with the header's exact size and source, Incomplete with
 * the least size the header can have, or Bad with a reason. The size in the Incomplete result is
 * what lets a caller read only as far as the header surely goes. Both parsers refuse headers
 * larger than maxSize.
 */
#include "ProxyHeader.h"

#include <QList>
#include <QtEndian>
#include <cctype>
#include <cstring>

namespace tavo::server {

namespace {

constexpr char kV1Prefix[] = "PROXY ";
constexpr qsizetype kV1PrefixSize = 6;
constexpr char kV2Signature[] = "\r\n\r\n\0\r\nQUIT\n";
constexpr qsizetype kV2SignatureSize = 12;
constexpr qsizetype kV2FixedSize = 16;    // signature, version/command, family, length
constexpr qsizetype kShortestHeader = 15; // "PROXY UNKNOWN\r\n"

ProxyHeader bad(const QString &why)
{
    ProxyHeader h;
    h.status = ProxyHeader::Status::Bad;
    h.error = why;
    return h;
}

ProxyHeader incomplete(qsizetype atLeast)
{
    ProxyHeader h;
    h.status = ProxyHeader::Status::Incomplete;
    h.size = atLeast;
    return h;
}

ProxyHeader ok(qsizetype size, const QHostAddress &source = {}, quint16 port = 0)
{
    ProxyHeader h;
    h.status = ProxyHeader::Status::Ok;
    h.size = size;
    h.source = source;
    h.sourcePort = port;
    return h;
}

// Whether the first bytes of `data` agree with `prefix` as far as either goes.
bool startsLike(QByteArrayView data, const char *prefix, qsizetype prefixSize)
{
    // Only as many bytes as data holds are compared, so a partial prefix counts as a match. For
    // example, "PRO" matches, and the caller is told to wait for more bytes.
    const qsizetype n = qMin(data.size(), prefixSize);
    return std::memcmp(data.data(), prefix, size_t(n)) == 0;
}

// The parts of `text` between the separators, empty ones included.
QList<QByteArrayView> split(QByteArrayView text, char separator)
{
    QList<QByteArrayView> parts;
    qsizetype from = 0;
    // Separators next to each other give empty parts. For example, "1..2" splits into "1", "" and
    // "2", which the address parsers then refuse.
    for (qsizetype at; (at = text.indexOf(separator, from)) >= 0; from = at + 1)
        parts.append(text.sliced(from, at - from));
    parts.append(text.sliced(from));
    return parts;
}

// A decimal number without sign or leading zeros, at most `max`.
bool parseNumber(QByteArrayView text, quint32 max, quint32 *value)
{
    // Five digits is enough for 65535. "0" is accepted, but "07", "" and "+7" are not.
    if (text.isEmpty() || text.size() > 5 || (text.size() > 1 && text[0] == '0'))
        return false;
    quint32 v = 0;
    for (char c : text) {
        if (c < '0' || c > '9')
            return false;
        v = v * 10 + quint32(c - '0');
    }
    if (v > max)
        return false;
    *value = v;
    return true;
}

// Four decimal parts of 0..255, as the header writes IPv4 addresses (no shortened forms).
bool parseIPv4(QByteArrayView text, QHostAddress *address)
{
    const QList<QByteArrayView> parts = split(text, '.');
    if (parts.size() != 4)
        return false;
    quint32 ip = 0;
    for (const QByteArrayView &part : parts) {
        quint32 octet = 0;
        if (part.size() > 3 || !parseNumber(part, 255, &octet))
            return false;
        ip = (ip << 8) | octet;
    }
    *address = QHostAddress(ip);
    return true;
}

bool parseIPv6(QByteArrayView text, QHostAddress *address)
{
    for (char c : text)
        if (!(std::isxdigit(static_cast<unsigned char>(c)) || c == ':' || c == '.'))
            return false; // no zone ("%eth0"), no brackets
    const QHostAddress parsed(QString::fromLatin1(text));
    if (parsed.protocol() != QAbstractSocket::IPv6Protocol)
        return false;
    *address = parsed;
    return true;
}

ProxyHeader parseV1(QByteArrayView data, qsizetype maxSize)
{
    // The line is searched only within the smaller of 107 bytes and maxSize. A buffer that fills
    // that window without an LF is Bad.
    const qsizetype limit = qMin(kMaxProxyV1Header, maxSize);
    const qsizetype newline = data.first(qMin(data.size(), limit)).indexOf('\n');
    if (newline < 0) {
        if (data.size() >= limit)
            return bad(
                QStringLiteral("cabeçalho PROXY v1 sem fim de linha em %1 bytes").arg(limit));
        // While no LF has been seen, one more byte is asked for, but never fewer than the 15 bytes
        // of the shortest line. For example, holding 6 bytes asks for 15, and holding 20 bytes
        // asks for 21.
        return incomplete(qMax(kShortestHeader, data.size() + 1));
    }
    if (newline == 0 || data[newline - 1] != '\r')
        return bad(QStringLiteral("cabeçalho PROXY v1 sem CR LF"));
    const qsizetype size = newline + 1;
    // The line excludes the CR LF. A second CR or a NUL anywhere inside it is refused.
    const QByteArrayView line = data.first(newline - 1);
    if (line.indexOf('\r') >= 0 || line.indexOf('\0') >= 0)
        return bad(QStringLiteral("cabeçalho PROXY v1 com caracteres de controle"));
    const QList<QByteArrayView> fields = split(line, ' ');
    // With UNKNOWN as the second field, any text after it is accepted without being checked.
    if (fields.size() >= 2 && fields[1] == "UNKNOWN")
        return ok(size); // the rest of the line is to be ignored
    // A valid line has exactly six space-separated fields: PROXY, the protocol, two addresses and
    // two ports. A doubled space therefore fails this count.
    if (fields.size() != 6 || (fields[1] != "TCP4" && fields[1] != "TCP6"))
        return bad(QStringLiteral("cabeçalho PROXY v1 malformado"));
    QHostAddress source, destination;
    const bool v4 = fields[1] == "TCP4";
    const bool addresses = v4 ? parseIPv4(fields[2], &source) && parseIPv4(fields[3], &destination)
                              : parseIPv6(fields[2], &source) && parseIPv6(fields[3], &destination);
    if (!addresses)
        return bad(QStringLiteral("cabeçalho PROXY v1 com endereço inválido"));
    quint32 sourcePort = 0, destinationPort = 0;
    if (!parseNumber(fields[4], 65535, &sourcePort) ||
        !parseNumber(fields[5], 65535, &destinationPort))
        return bad(QStringLiteral("cabeçalho PROXY v1 com porta inválida"));
    // The destination address and port are checked, but only the source is returned.
    return ok(size, source, quint16(sourcePort));
}

ProxyHeader parseV2(QByteArrayView data, qsizetype maxSize)
{
    // The 16 fixed bytes are needed before anything can be read, even when the signature is still
    // partial.
    if (data.size() < kV2FixedSize)
        return incomplete(kV2FixedSize);
    const auto *bytes = reinterpret_cast<const uchar *>(data.data());
    const int version = bytes[12] >> 4;
    const int command = bytes[12] & 0x0f;
    const int family = bytes[13] >> 4;
    const int transport = bytes[13] & 0x0f;
    if (version != 2)
        return bad(QStringLiteral("cabeçalho PROXY de versão %1").arg(version));
    // Only command 0 (LOCAL) and command 1 (PROXY) are known.
    if (command > 1)
        return bad(QStringLiteral("cabeçalho PROXY v2 com comando %1").arg(command));
    if (family > 3 || transport > 2)
        return bad(QStringLiteral("cabeçalho PROXY v2 com família %1").arg(bytes[13]));
    // The total size is the 16 fixed bytes plus the big-endian length in bytes 14 and 15. For
    // example, a length of 12 gives a 28-byte header.
    const qsizetype size = kV2FixedSize + qFromBigEndian<quint16>(bytes + 14);
    // The size limit is checked before waiting for the body, so an oversized header is refused
    // without being read.
    if (size > maxSize)
        return bad(
            QStringLiteral("cabeçalho PROXY v2 de %1 bytes, acima de %2").arg(size).arg(maxSize));
    if (data.size() < size)
        return incomplete(size);
    // LOCAL: the balancer's own connection (a health check); no address to take.
    if (command == 0)
        return ok(size);
    const qsizetype addressBytes = size - kV2FixedSize;
    const uchar *address = bytes + kV2FixedSize;
    if (family == 1 || family == 2) {
        if (transport != 1)
            return bad(QStringLiteral("cabeçalho PROXY v2 de uma conexão que não é TCP"));
        // Per the protocol's address blocks, IPv4 needs two 4-byte addresses and two ports, which
        // is 12 bytes. IPv6 needs two 16-byte addresses and two ports, which is 36 bytes. Any
        // bytes past these, such as TLVs, are counted in size but not parsed.
        const qsizetype needed = family == 1 ? 12 : 36;
        if (addressBytes < needed)
            return bad(QStringLiteral("cabeçalho PROXY v2 curto demais para os endereços"));
        if (family == 1)
            return ok(size, QHostAddress(qFromBigEndian<quint32>(address)),
                      qFromBigEndian<quint16>(address + 8));
        // The source address is the block's first 16 bytes, and its port follows both addresses at
        // offset 32.
        return ok(size, QHostAddress(address), qFromBigEndian<quint16>(address + 32));
    }
    // The local-socket family must still be long enough for its two 108-byte paths, even though
    // they are not used.
    if (family == 3 && addressBytes < 216)
        return bad(QStringLiteral("cabeçalho PROXY v2 curto demais para os endereços"));
    // Unspecified or local-socket family: nothing the server can key on.
    return ok(size);
}

} // namespace

ProxyHeader parseProxyHeader(QByteArrayView data, qsizetype maxSize)
{
    // An empty buffer asks for the shortest possible header, so the first read cannot take more
    // than 15 bytes.
    if (data.isEmpty())
        return incomplete(kShortestHeader);
    if (startsLike(data, kV1Prefix, kV1PrefixSize))
        return data.size() < kV1PrefixSize ? incomplete(kShortestHeader) : parseV1(data, maxSize);
    if (startsLike(data, kV2Signature, kV2SignatureSize))
        return parseV2(data, maxSize);
    return bad(QStringLiteral("a conexão não começa com um cabeçalho PROXY"));
}

} // namespace tavo::server
