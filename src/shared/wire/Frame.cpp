/*
 * Reads a frame from the front of a buffer without consuming it, reporting Incomplete until all
 * bytes arrive and BadRequest for a zero or over-limit length; encodes a payload behind its
 * four-byte big-endian length.
 */
#include "Frame.h"

#include <QtEndian>

namespace tavo {

FrameParse parseFrame(QByteArrayView buffer, qsizetype maxPayload)
{
    FrameParse r;
    if (buffer.size() < kFrameHeaderSize)
        return r;
    const quint32 length = qFromBigEndian<quint32>(buffer.data());
    if (qsizetype(length) > maxPayload) {
        r.status = FrameParse::BadRequest;
        r.error = QStringLiteral("Mensagem de %1 bytes excede o limite de %2 bytes")
                      .arg(length)
                      .arg(maxPayload);
        return r;
    }
    if (length == 0) {
        r.status = FrameParse::BadRequest;
        r.error = QStringLiteral("Mensagem vazia");
        return r;
    }
    // Set before the body is checked, so a caller knows how much to wait for: a header of 10 with
    // six payload bytes present stays Incomplete with payloadLength 10.
    r.payloadLength = qsizetype(length);
    if (buffer.size() - kFrameHeaderSize < qsizetype(length))
        return r;
    r.status = FrameParse::Ok;
    r.frameSize = kFrameHeaderSize + qsizetype(length);
    r.payload = buffer.sliced(kFrameHeaderSize, length);
    return r;
}

QByteArray encodeFrame(const QByteArray &payload)
{
    QByteArray out;
    out.resize(kFrameHeaderSize + payload.size());
    qToBigEndian<quint32>(quint32(payload.size()), out.data());
    memcpy(out.data() + kFrameHeaderSize, payload.constData(), size_t(payload.size()));
    return out;
}

} // namespace tavo
