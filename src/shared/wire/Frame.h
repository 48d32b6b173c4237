#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

namespace tavo {

// A frame is a 4-byte big-endian payload length followed by the payload (one JSON document).
constexpr qsizetype kFrameHeaderSize = 4;
constexpr qsizetype kDefaultMaxFrame = 64 * 1024 * 1024;

struct FrameParse
{
    enum Status { Ok, Incomplete, BadRequest };
    Status status = Incomplete;
    qsizetype payloadLength = 0; // as the header gives it, once read and within the limit
    qsizetype frameSize = 0;     // header + payload, when Ok
    QByteArrayView payload;      // when Ok
    QString error;               // when BadRequest
};

// Looks at the start of `buffer` without consuming it.
FrameParse parseFrame(QByteArrayView buffer, qsizetype maxPayload = kDefaultMaxFrame);
QByteArray encodeFrame(const QByteArray &payload);

} // namespace tavo
