#pragma once
// The output of the JSON writer: the message written straight into the QByteArray that goes
// to the socket, room for the frame's header kept in front, so that a large answer is
// neither copied out of the writer's buffer nor again into a frame.

#include "Frame.h"

#include <QByteArray>
#include <QtEndian>
#include <cstddef>
#include <cstring>

namespace tavo {

class FrameStream
{
public:
    using Ch = char;

    // `framed`: room for the header in front, filled by take().
    explicit FrameStream(bool framed) : m_start(framed ? kFrameHeaderSize : 0)
    {
        grow(256);
        m_used = m_start;
    }

    // Room for `count` more bytes, so that a large packet grows its buffer once.
    void reserve(size_t count)
    {
        if (size_t(m_buffer.size() - m_used) < count)
            grow(count);
    }
    void PutUnsafe(char c) { m_data[m_used++] = c; }
    void Put(char c)
    {
        reserve(1);
        PutUnsafe(c);
    }
    void Flush() {}
    // Bytes that are JSON already, copied as they are. Most are a few bytes (a number, a
    // mark): copied in two overlapping moves of fixed size rather than by a call.
    void append(const char *bytes, size_t count)
    {
        reserve(count);
        char *to = m_data + m_used;
        if (count >= 8 && count <= 16) {
            memcpy(to, bytes, 8);
            memcpy(to + count - 8, bytes + count - 8, 8);
        } else if (count >= 4 && count < 8) {
            memcpy(to, bytes, 4);
            memcpy(to + count - 4, bytes + count - 4, 4);
        } else if (count < 4) {
            for (size_t k = 0; k < count; ++k)
                to[k] = bytes[k];
        } else {
            memcpy(to, bytes, count);
        }
        m_used += qsizetype(count);
    }

    // The message (with its header when framed); the stream is spent.
    QByteArray take()
    {
        m_buffer.truncate(m_used);
        // A buffer sized by an estimate gives back what the message did not take.
        if (m_buffer.capacity() > 4096 && m_buffer.capacity() - m_used > m_used / 4)
            m_buffer.squeeze();
        if (m_start != 0)
            qToBigEndian<quint32>(quint32(m_used - m_start), m_buffer.data());
        return std::move(m_buffer);
    }

private:
    void grow(size_t count)
    {
        const qsizetype wanted = m_used + qsizetype(count);
        m_buffer.resize(qMax(wanted, 2 * m_buffer.size()));
        m_data = m_buffer.data();
    }

    QByteArray m_buffer;
    char *m_data = nullptr;
    qsizetype m_start;
    qsizetype m_used = 0;
};

// The writer's fast path (reserve once, then store without checks), as for its own buffer.
inline void PutReserve(FrameStream &stream, size_t count)
{
    stream.reserve(count);
}

inline void PutUnsafe(FrameStream &stream, char c)
{
    stream.PutUnsafe(c);
}

} // namespace tavo
