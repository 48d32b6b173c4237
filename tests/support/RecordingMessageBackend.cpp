#include "RecordingMessageBackend.h"

#include <QTest>

RecordingMessageBackend::RecordingMessageBackend() : m_previous(tavo::MessageBackend::install(this))
{
}

RecordingMessageBackend::~RecordingMessageBackend()
{
    tavo::MessageBackend::install(m_previous);
}

tavo::MsgButton RecordingMessageBackend::ask(const tavo::MessageRequest &request)
{
    m_questions.append(request);
    if (m_onQuestion)
        m_onQuestion(request);
    return m_answers.isEmpty() ? tavo::MsgButton::OK : m_answers.dequeue();
}

QStringList RecordingMessageBackend::texts() const
{
    QStringList result;
    for (const tavo::MessageRequest &q : m_questions)
        result.append(q.text);
    return result;
}

namespace {

const char *kindName(tavo::MsgKind kind)
{
    switch (kind) {
    case tavo::MsgKind::Warning:
        return "Warning";
    case tavo::MsgKind::Error:
        return "Error";
    case tavo::MsgKind::Information:
        return "Information";
    case tavo::MsgKind::Confirmation:
        return "Confirmation";
    case tavo::MsgKind::Plain:
        return "Plain";
    }
    return "?";
}

} // namespace

char *tavo::toString(const tavo::MessageRequest &request)
{
    const QString text =
        QStringLiteral("{%1, %2, caption \"%3\", text \"%4\", buttons 0x%5}")
            .arg(request.source == tavo::MsgSource::MsgComponent ? QStringLiteral("msg")
                                                                 : QStringLiteral("platform box"),
                 QString::fromLatin1(kindName(request.kind)), request.caption,
                 QString(request.text).replace(QLatin1Char('\r'), QLatin1String("\\r")),
                 QString::number(request.buttons.toInt(), 16));
    return qstrdup(text.toUtf8().constData());
}

bool tavo::operator==(const tavo::MessageRequest &a, const tavo::MessageRequest &b)
{
    return a.source == b.source && a.kind == b.kind && a.caption == b.caption && a.text == b.text &&
           a.buttons == b.buttons;
}
