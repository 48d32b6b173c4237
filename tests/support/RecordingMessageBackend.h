#pragma once

#include "platform/vcl/MessageDialog.h"

#include <QList>
#include <QQueue>
#include <QStringList>

#include <functional>

// Stands in for the user at every message box while it lives: records each question
// (source, kind, caption, text, buttons), answers with the next queued answer or OK,
// and never shows anything. Installs itself on construction, restores the previous
// backend on destruction.
class RecordingMessageBackend final : public tavo::MessageBackend
{
public:
    RecordingMessageBackend();
    ~RecordingMessageBackend() override;
    RecordingMessageBackend(const RecordingMessageBackend &) = delete;
    RecordingMessageBackend &operator=(const RecordingMessageBackend &) = delete;

    tavo::MsgButton ask(const tavo::MessageRequest &request) override;

    void queueAnswer(tavo::MsgButton answer) { m_answers.enqueue(answer); }
    // Called with each question before it is answered (to look at the program's state then).
    void onQuestion(std::function<void(const tavo::MessageRequest &)> callback)
    {
        m_onQuestion = std::move(callback);
    }

    const QList<tavo::MessageRequest> &questions() const { return m_questions; }
    qsizetype count() const { return m_questions.size(); }
    const tavo::MessageRequest &last() const { return m_questions.constLast(); }
    QStringList texts() const;
    void clear() { m_questions.clear(); }

private:
    tavo::MessageBackend *m_previous;
    QList<tavo::MessageRequest> m_questions;
    QQueue<tavo::MsgButton> m_answers;
    std::function<void(const tavo::MessageRequest &)> m_onQuestion;
};

namespace tavo {
// Comparison and readable output of recorded questions in QCOMPARE (found by ADL).
char *toString(const MessageRequest &request);
bool operator==(const MessageRequest &a, const MessageRequest &b);
} // namespace tavo
