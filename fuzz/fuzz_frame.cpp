// Frames and messages as they arrive from the network: any byte stream must give frames,
// "incomplete" or a refusal, and any payload a message or a WireError.
#include "shared/wire/Frame.h"
#include "shared/wire/Messages.h"

#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray input(reinterpret_cast<const char *>(data), qsizetype(size));
    QByteArray stream = input;
    for (;;) {
        const tavo::FrameParse f = tavo::parseFrame(stream, 1 << 20);
        if (f.status != tavo::FrameParse::Ok)
            break;
        try {
            const tavo::Request r = tavo::decodeRequest(f.payload);
            (void)tavo::decodeRequest(tavo::encodeRequest(r));
        } catch (const tavo::WireError &) {
        }
        try {
            const tavo::Response r = tavo::decodeResponse(f.payload);
            (void)tavo::decodeResponse(tavo::encodeResponse(r));
        } catch (const tavo::WireError &) {
        }
        stream.remove(0, f.frameSize);
    }
    try {
        (void)tavo::decodeRequest(input);
    } catch (const tavo::WireError &) {
    }
    return 0;
}
