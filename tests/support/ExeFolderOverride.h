#pragma once

#include <QString>

// Points the application's executable folder at `folder` while it lives, then restores
// the previous setting.
class ExeFolderOverride
{
public:
    explicit ExeFolderOverride(const QString &folder);
    ~ExeFolderOverride();
    ExeFolderOverride(const ExeFolderOverride &) = delete;
    ExeFolderOverride &operator=(const ExeFolderOverride &) = delete;

private:
    QString m_previous;
};
