// One authenticated server session fed arbitrary frames: the server's request handling
// after connect, against a real demo database.
#include "service/Session.h"
#include "shared/wire/Frame.h"
#include "store/Store.h"

#include <QDir>
#include <QGuiApplication>
#include <QLoggingCategory>
#include <QTemporaryDir>
#include <cstdint>

using namespace tavo;

namespace {
server::ServerConfig *config = nullptr;
const QByteArray kConnect = "{\"op\":\"connect\",\"params\":[[\"DSAutentica\",\"" +
                            QByteArray(server::kDefaultAccessCode) + "\"]]}";
} // namespace

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    static QGuiApplication app(*argc, *argv);
    // A failed call is an operator's log line; here nearly every input makes one.
    QLoggingCategory::setFilterRules(QStringLiteral("tavo.session.info=false"));
    static QTemporaryDir dir;
    config = new server::ServerConfig;
    config->dbFile = dir.filePath(QStringLiteral("fuzz.db"));
    server::Store::initialize(config->dbFile);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    server::Session session(*config, QStringLiteral("127.0.0.1"));
    session.handleFrame(kConnect);
    QByteArray stream(reinterpret_cast<const char *>(data), qsizetype(size));
    bool any = false;
    for (;;) {
        const FrameParse f = parseFrame(stream, 1 << 20);
        if (f.status != FrameParse::Ok)
            break;
        any = true;
        const server::SessionReply reply = session.handleFrame(f.payload);
        if (reply.close)
            return 0;
        stream.remove(0, f.frameSize);
    }
    if (!any)
        session.handleFrame(stream);
    return 0;
}
