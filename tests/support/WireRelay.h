#pragma once

#include <QList>
#include <QStringList>
#include <QVariant>
#include <memory>

namespace tavo::test {

// A TCP relay on a free loopback port in front of a server: forwards the bytes of every
// connection both ways, optionally holding each direction back by a fixed delay (to stand
// for a slower network), and notes the server methods executed through it, in order.
// Runs on a thread of its own, since the client blocks its thread during a call.
class WireRelay
{
public:
    // `record` false: bytes are only passed on (no decoding), as for timing.
    explicit WireRelay(quint16 targetPort, int delayMsEachWay = 0, bool record = true);
    ~WireRelay();
    WireRelay(const WireRelay &) = delete;
    WireRelay &operator=(const WireRelay &) = delete;

    quint16 port() const;
    // "Class.Method" of each executed command, in the order the server answered them.
    QStringList executed() const;
    // The input values each executed command was sent with (QVariant per position;
    // a data packet travels as tavo::DataPacket), in the same order as executed().
    QList<QVariantList> executedValues() const;
    // Every byte passed on so far, both ways, as it travelled (encrypted or not); kept only
    // when recording.
    QByteArray bytesSeen() const;
    void clear();

private:
    struct Private;
    std::unique_ptr<Private> d;
};

} // namespace tavo::test
