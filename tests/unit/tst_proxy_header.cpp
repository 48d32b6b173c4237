// The PROXY protocol header a balancer sends before a desk's bytes, and the addresses the
// server trusts to send one.
#include "service/ProxyHeader.h"
#include "service/TrustedProxies.h"

#include <QTest>

using namespace tavo::server;
using Status = ProxyHeader::Status;

// Registers Status with the meta-type system so QTest::addColumn<Status> and QFETCH can carry it
// through the data table.
Q_DECLARE_METATYPE(ProxyHeader::Status)

namespace {

// The cap given to every parse in parses(): 64 KiB, or 65536 bytes. It is far above any header in
// the table except the "over the cap" row.
constexpr qsizetype kCap = 64 * 1024;

// Builds a v2 header from the 12-byte signature, the version/command byte, the family/transport
// byte, the body length as two big-endian bytes, and the body, so its size is 16 plus body.size().
// In the PROXY protocol, 0x21 is version 2 PROXY and 0x20 is version 2 LOCAL. The families 0x11,
// 0x21 and 0x12 are TCP over IPv4, TCP over IPv6 and UDP over IPv4.
QByteArray v2(quint8 versionCommand, quint8 family, const QByteArray &body)
{
    // The length is passed because the signature holds a NUL byte, and the const char* constructor
    // would stop at it.
    QByteArray h("\r\n\r\n\0\r\nQUIT\n", 12);
    h += char(versionCommand);
    h += char(family);
    // Only the low 16 bits of the size are written, so a body must stay within 65535 bytes to be
    // described correctly.
    h += char(body.size() >> 8);
    h += char(body.size() & 0xff);
    return h + body;
}

// Source 192.0.2.7:51000, destination 10.0.0.11:3063.
const QByteArray kInet = QByteArray::fromHex("c0000207"
                                             "0a00000b"
                                             "c738"
                                             "0bf7");
// Source 2001:db8::7 port 51000, destination ::1 port 3063.
const QByteArray kInet6 = QByteArray::fromHex("20010db8000000000000000000000007"
                                              "00000000000000000000000000000001"
                                              "c738"
                                              "0bf7");
// A unique-id TLV and a no-op one, which the server skips.
const QByteArray kTlvs = QByteArray::fromHex("0500036162630400020000");

} // namespace

class TestProxyHeader : public QObject
{
    Q_OBJECT

private slots:
    void parses_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<Status>("status");
        QTest::addColumn<int>("size"); // Ok: the header's; Incomplete: the least it can be
        QTest::addColumn<QString>("source");
        QTest::addColumn<int>("port");

        const QByteArray tcp4 = "PROXY TCP4 192.0.2.7 10.0.0.11 51000 3063\r\n";
        // A 9-byte session frame that is appended after some headers. It shows that the reported
        // size stops at the header's end and leaves these bytes to the session. The length is
        // given because the frame begins with NUL bytes.
        const QByteArray frame("\0\0\0\x05{\"a\"}", 9);
        QTest::newRow("v1 TCP4") << tcp4 << Status::Ok << int(tcp4.size()) << "192.0.2.7" << 51000;
        QTest::newRow("v1 TCP4, the session's bytes after it")
            << tcp4 + frame << Status::Ok << int(tcp4.size()) << "192.0.2.7" << 51000;
        QTest::newRow("v1 TCP6") << QByteArray("PROXY TCP6 2001:db8::7 ::1 51000 3063\r\n")
                                 << Status::Ok << 39 << "2001:db8::7" << 51000;
        QTest::newRow("v1 UNKNOWN")
            << QByteArray("PROXY UNKNOWN\r\n") << Status::Ok << 15 << "" << 0;
        QTest::newRow("v1 UNKNOWN with addresses")
            << QByteArray("PROXY UNKNOWN 1.2.3.4 5.6.7.8 1 2\r\n") << Status::Ok << 35 << "" << 0;
        // "PROXY UNKNOWN " is 14 bytes, so with 91 filler bytes and the CRLF the line is 14 + 91 +
        // 2 = 107 bytes, the longest v1 line that must still parse.
        const QByteArray longest = "PROXY UNKNOWN " + QByteArray(107 - 16, 'x') + "\r\n";
        QTest::newRow("v1 of 107 bytes") << longest << Status::Ok << 107 << "" << 0;
        // Twenty bytes with no CRLF yet, so the parser asks for at least one byte more: 21.
        QTest::newRow("v1 truncated") << tcp4.first(20) << Status::Incomplete << 21 << "" << 0;
        // When there are too few bytes to tell what follows, the shortest possible v1 header is
        // "PROXY UNKNOWN\r\n", 15 bytes, so that is the size asked for. The empty buffer in the
        // next row gets the same answer.
        QTest::newRow("v1, three bytes")
            << QByteArray("PRO") << Status::Incomplete << 15 << "" << 0;
        QTest::newRow("nothing yet") << QByteArray() << Status::Incomplete << 15 << "" << 0;
        // This is 14 + 100 = 114 bytes with no CRLF, already past the 107-byte limit, so it is Bad
        // rather than Incomplete.
        QTest::newRow("v1 over 107 bytes")
            << QByteArray("PROXY UNKNOWN " + QByteArray(100, 'x')) << Status::Bad << 0 << "" << 0;
        QTest::newRow("v1 with LF alone")
            << QByteArray("PROXY TCP4 192.0.2.7 10.0.0.11 51000 3063\n") << Status::Bad << 0 << ""
            << 0;
        QTest::newRow("v1 short IPv4") << QByteArray("PROXY TCP4 192.0.2 10.0.0.11 51000 3063\r\n")
                                       << Status::Bad << 0 << "" << 0;
        QTest::newRow("v1 octet over 255")
            << QByteArray("PROXY TCP4 192.0.2.256 10.0.0.11 51000 3063\r\n") << Status::Bad << 0
            << "" << 0;
        QTest::newRow("v1 IPv6 in TCP4")
            << QByteArray("PROXY TCP4 ::1 ::1 51000 3063\r\n") << Status::Bad << 0 << "" << 0;
        QTest::newRow("v1 IPv6 with a zone")
            << QByteArray("PROXY TCP6 fe80::1%eth0 ::1 51000 3063\r\n") << Status::Bad << 0 << ""
            << 0;
        QTest::newRow("v1 port over 65535")
            << QByteArray("PROXY TCP4 192.0.2.7 10.0.0.11 65536 3063\r\n") << Status::Bad << 0 << ""
            << 0;
        QTest::newRow("v1 port with a leading zero")
            << QByteArray("PROXY TCP4 192.0.2.7 10.0.0.11 051000 3063\r\n") << Status::Bad << 0
            << "" << 0;
        QTest::newRow("v1 two blanks")
            << QByteArray("PROXY TCP4  192.0.2.7 10.0.0.11 51000 3063\r\n") << Status::Bad << 0
            << "" << 0;
        QTest::newRow("v1 unknown family")
            << QByteArray("PROXY UDP4 192.0.2.7 10.0.0.11 51000 3063\r\n") << Status::Bad << 0 << ""
            << 0;
        QTest::newRow("v1 in lower case")
            << QByteArray("proxy TCP4 192.0.2.7 10.0.0.11 51000 3063\r\n") << Status::Bad << 0 << ""
            << 0;

        // The IPv4 body is 12 bytes (two 4-byte addresses and two 2-byte ports), so the header is
        // 16 + 12 = 28 bytes. The IPv6 body is 36 bytes, which gives 52.
        QTest::newRow("v2 IPv4") << v2(0x21, 0x11, kInet) << Status::Ok << 28 << "192.0.2.7"
                                 << 51000;
        QTest::newRow("v2 IPv6") << v2(0x21, 0x21, kInet6) << Status::Ok << 52 << "2001:db8::7"
                                 << 51000;
        // The TLVs after the addresses count toward the header, giving 28 + kTlvs.size(), but the
        // frame after them does not count.
        QTest::newRow("v2 IPv4 with TLVs skipped")
            << v2(0x21, 0x11, kInet + kTlvs) + frame << Status::Ok << int(28 + kTlvs.size())
            << "192.0.2.7" << 51000;
        // LOCAL headers, and PROXY headers with an unspecified family, parse as Ok but report no
        // source. In the second row the length field carries the parser past addresses it does not
        // report.
        QTest::newRow("v2 LOCAL (a health check)")
            << v2(0x20, 0x00, QByteArray()) << Status::Ok << 16 << "" << 0;
        QTest::newRow("v2 LOCAL with addresses")
            << v2(0x20, 0x11, kInet) << Status::Ok << 28 << "" << 0;
        QTest::newRow("v2 PROXY, unspecified family")
            << v2(0x21, 0x00, QByteArray()) << Status::Ok << 16 << "" << 0;
        // The 16-byte fixed part must arrive before the length can be read. After that, the length
        // gives the total, which is 28 in the truncated-addresses row.
        QTest::newRow("v2 signature only")
            << v2(0x21, 0x11, kInet).first(12) << Status::Incomplete << 16 << "" << 0;
        QTest::newRow("v2 truncated addresses")
            << v2(0x21, 0x11, kInet).first(20) << Status::Incomplete << 28 << "" << 0;
        // The fixed part alone announces 16 + 65535 = 65551 bytes, which is over the 65536-byte
        // cap, so the header is refused without waiting for its body.
        QTest::newRow("v2 over the cap")
            << v2(0x21, 0x11, QByteArray(65535, '\0')).first(16) << Status::Bad << 0 << "" << 0;
        QTest::newRow("v2 bad signature")
            << QByteArray("\r\n\r\n\0\r\nQUIX\n\x21\x11\0\x0c", 16) + kInet << Status::Bad << 0
            << "" << 0;
        QTest::newRow("v2 version 1") << v2(0x11, 0x11, kInet) << Status::Bad << 0 << "" << 0;
        QTest::newRow("v2 unknown command") << v2(0x22, 0x11, kInet) << Status::Bad << 0 << "" << 0;
        // A 6-byte body cannot hold the 12 bytes that an IPv4 TCP address block needs.
        QTest::newRow("v2 IPv4 shorter than its addresses")
            << v2(0x21, 0x11, kInet.first(6)) << Status::Bad << 0 << "" << 0;
        QTest::newRow("v2 UDP") << v2(0x21, 0x12, kInet) << Status::Bad << 0 << "" << 0;

        // Bytes that start like neither header version are refused at once instead of waited on.
        QTest::newRow("a session frame") << frame << Status::Bad << 0 << "" << 0;
        QTest::newRow("HTTP") << QByteArray("GET / HTTP/1.1\r\n") << Status::Bad << 0 << "" << 0;
    }

    void parses()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(Status, status);
        QFETCH(int, size);
        QFETCH(QString, source);
        QFETCH(int, port);
        const ProxyHeader h = parseProxyHeader(bytes, kCap);
        QCOMPARE(h.status, status);
        // Error text is present exactly when the status is Bad.
        QCOMPARE(h.error.isEmpty(), status != Status::Bad);
        // A Bad result has no size or address to check.
        if (status == Status::Bad)
            return;
        QCOMPARE(h.size, qsizetype(size));
        QCOMPARE(h.source.toString(), source);
        QCOMPARE(int(h.sourcePort), port);
        // Only complete headers go through the prefix loop below.
        if (status != Status::Ok)
            return;
        // Read as it arrives: every part of a header asks for more without going past its
        // end, so the reader never takes the session's first bytes.
        for (qsizetype n = 0; n < size; ++n) {
            // n starts at 0, so the empty buffer is checked too.
            const ProxyHeader part = parseProxyHeader(bytes.first(n), kCap);
            QVERIFY2(part.status == Status::Incomplete, qPrintable(QString::number(n)));
            QVERIFY(part.size > n && part.size <= size);
        }
    }

    void theCapBoundsAHeader()
    {
        const QByteArray header = v2(0x21, 0x11, kInet + kTlvs);
        // The cap is inclusive: a header exactly the cap's size parses, and a cap one byte smaller
        // refuses it.
        QCOMPARE(parseProxyHeader(header, header.size()).status, Status::Ok);
        QCOMPARE(parseProxyHeader(header, header.size() - 1).status, Status::Bad);
        // These 22 bytes with no CRLF are already past a cap of 20, so the result is Bad even
        // though a v1 line could still end within 107 bytes.
        QCOMPARE(parseProxyHeader(QByteArray("PROXY UNKNOWN xxxxxxxx"), 20).status, Status::Bad);
    }

    void trustedAddresses_data()
    {
        QTest::addColumn<QStringList>("entries");
        QTest::addColumn<QString>("address");
        QTest::addColumn<bool>("trusted");
        QTest::newRow("one address") << QStringList{"10.0.0.5"} << "10.0.0.5" << true;
        QTest::newRow("another address") << QStringList{"10.0.0.5"} << "10.0.0.6" << false;
        QTest::newRow("in a network") << QStringList{"10.0.0.0/24"} << "10.0.0.200" << true;
        QTest::newRow("outside it") << QStringList{"10.0.0.0/24"} << "10.0.1.1" << false;
        // A v4-mapped IPv6 address, the form an IPv6 socket reports for an IPv4 peer, matches an
        // IPv4 entry. The next row matches the other way round: /120 is the 96 mapped-prefix bits
        // plus the 24 bits of a /24.
        QTest::newRow("IPv4 through an IPv6 socket")
            << QStringList{"10.0.0.0/24"} << "::ffff:10.0.0.7" << true;
        QTest::newRow("mapped network") << QStringList{"::ffff:10.0.0.0/120"} << "10.0.0.9" << true;
        QTest::newRow("IPv6") << QStringList{"2001:db8::/32"} << "2001:db8::7" << true;
        QTest::newRow("IPv6 outside") << QStringList{"2001:db8::/32"} << "2001:db9::7" << false;
        // An address is trusted when any entry matches it, not only the first entry.
        QTest::newRow("second entry") << QStringList{"192.0.2.1", "::1"} << "::1" << true;
        // With no entries, no address is trusted.
        QTest::newRow("none") << QStringList{} << "127.0.0.1" << false;
    }

    void trustedAddresses()
    {
        QFETCH(QStringList, entries);
        QFETCH(QString, address);
        QFETCH(bool, trusted);
        TrustedProxies proxies;
        for (const QString &e : entries)
            QVERIFY(proxies.add(e));
        QCOMPARE(proxies.trusts(QHostAddress(address)), trusted);
    }

    void badTrustedEntriesAreRefused()
    {
        TrustedProxies proxies;
        // The refused entries are an empty string, three octets, a prefix longer than an IPv4
        // address's 32 bits, a host name, and an IPv6 address with a zone.
        for (const char *e : {"", "10.0.0", "10.0.0.0/33", "host.example", "fe80::1%eth0"})
            QVERIFY2(!proxies.add(QString::fromLatin1(e)), e);
        // A refused entry leaves nothing in the list.
        QVERIFY(proxies.isEmpty());
    }
};

// Runs the tests under a QCoreApplication, with no GUI.
QTEST_GUILESS_MAIN(TestProxyHeader)
#include "tst_proxy_header.moc"
