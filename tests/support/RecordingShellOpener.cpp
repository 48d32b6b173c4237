#include "RecordingShellOpener.h"

RecordingShellOpener::RecordingShellOpener() : m_previous(tavo::ShellOpener::install(this)) {}

RecordingShellOpener::~RecordingShellOpener()
{
    tavo::ShellOpener::install(m_previous);
}

bool RecordingShellOpener::open(const QString &path)
{
    m_opened.append(path);
    return m_result;
}
