#include "ServerLog.h"

#include <QByteArray>
#include <atomic>
#include <cstdio>
#include <sys/stat.h>

namespace tavo::server {

Q_LOGGING_CATEGORY(lcSession, "tavo.session")

namespace {

std::atomic<int> g_level{int(LogLevel::Info)};
bool g_journal = false;

LogLevel levelOf(QtMsgType type)
{
    switch (type) {
    case QtDebugMsg:
        return LogLevel::Debug;
    case QtInfoMsg:
        return LogLevel::Info;
    case QtWarningMsg:
        return LogLevel::Warning;
    case QtCriticalMsg:
    case QtFatalMsg:
        break;
    }
    return LogLevel::Error;
}

const char *levelWord(LogLevel level)
{
    switch (level) {
    case LogLevel::Error:
        return "erro";
    case LogLevel::Warning:
        return "aviso";
    case LogLevel::Info:
        return "info";
    case LogLevel::Debug:
        break;
    }
    return "depuração";
}

// The syslog priority journald reads from the start of a line: err, warning, info, debug.
const char *priority(LogLevel level)
{
    switch (level) {
    case LogLevel::Error:
        return "<3>";
    case LogLevel::Warning:
        return "<4>";
    case LogLevel::Info:
        return "<6>";
    case LogLevel::Debug:
        break;
    }
    return "<7>";
}

// systemd names the stream it connected as "device:inode" in JOURNAL_STREAM; standard error
// is the journal only when it is that very stream (not, say, redirected by a wrapper).
bool stderrIsJournal()
{
    const QByteArray stream = qgetenv("JOURNAL_STREAM");
    struct stat st = {};
    if (stream.isEmpty() || fstat(2, &st) != 0)
        return false;
    return stream ==
           QByteArray::number(quint64(st.st_dev)) + ':' + QByteArray::number(quint64(st.st_ino));
}

void writeLine(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    const LogLevel level = levelOf(type);
    if (int(level) > g_level.load(std::memory_order_relaxed) && type != QtFatalMsg)
        return;
    // One event, one line: the journal and grep both read lines.
    QString text = message;
    text.replace(QLatin1Char('\n'), QLatin1Char(' '));
    QByteArray line;
    if (g_journal)
        line += priority(level);
    line += "tavo-server: ";
    line += levelWord(level);
    line += ": ";
    // Messages of Qt's own categories say whose they are.
    if (context.category && qstrcmp(context.category, "default") != 0 &&
        qstrcmp(context.category, lcSession().categoryName()) != 0) {
        line += context.category;
        line += ": ";
    }
    line += text.toUtf8();
    line += '\n';
    // One write per line, so that lines of different threads never interleave.
    fwrite(line.constData(), 1, size_t(line.size()), stderr);
    if (type == QtFatalMsg)
        abort();
}

} // namespace

std::optional<LogLevel> parseLogLevel(const QString &name)
{
    static const struct
    {
        const char *name;
        LogLevel level;
    } names[] = {{"error", LogLevel::Error},
                 {"warning", LogLevel::Warning},
                 {"info", LogLevel::Info},
                 {"debug", LogLevel::Debug}};
    for (const auto &n : names)
        if (name.compare(QLatin1String(n.name), Qt::CaseInsensitive) == 0)
            return n.level;
    return std::nullopt;
}

void installServerLog(LogLevel level)
{
    g_level = int(level);
    g_journal = stderrIsJournal();
    // The server's own lines below the level are not even formatted.
    QString rules;
    if (level < LogLevel::Debug)
        rules += QStringLiteral("tavo.*.debug=false\n");
    if (level < LogLevel::Info)
        rules += QStringLiteral("tavo.*.info=false\n");
    if (level < LogLevel::Warning)
        rules += QStringLiteral("tavo.*.warning=false\n");
    QLoggingCategory::setFilterRules(rules);
    qInstallMessageHandler(writeLine);
}

} // namespace tavo::server
