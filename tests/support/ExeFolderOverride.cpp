#include "ExeFolderOverride.h"

#include "platform/vcl/Application.h"

ExeFolderOverride::ExeFolderOverride(const QString &folder)
    : m_previous(tavo::Application::exeFolderOverride())
{
    tavo::Application::setExeFolderOverride(folder);
}

ExeFolderOverride::~ExeFolderOverride()
{
    tavo::Application::setExeFolderOverride(m_previous);
}
