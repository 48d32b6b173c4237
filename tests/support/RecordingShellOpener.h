#pragma once

#include "platform/vcl/ShellOpen.h"

#include <QStringList>

// Records every path handed to the desktop's "open" and answers with a set result
// (true by default). Installs itself on construction, restores the previous opener on
// destruction.
class RecordingShellOpener final : public tavo::ShellOpener
{
public:
    RecordingShellOpener();
    ~RecordingShellOpener() override;
    RecordingShellOpener(const RecordingShellOpener &) = delete;
    RecordingShellOpener &operator=(const RecordingShellOpener &) = delete;

    bool open(const QString &path) override;
    void setResult(bool accepted) { m_result = accepted; }
    const QStringList &opened() const { return m_opened; }

private:
    tavo::ShellOpener *m_previous;
    QStringList m_opened;
    bool m_result = true;
};
