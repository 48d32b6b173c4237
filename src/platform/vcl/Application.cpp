#include "platform/vcl/Application.h"

#include "platform/vcl/MessageDialog.h"
#include "shared/common/Exceptions.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFont>
#include <QFontInfo>
#include <QStandardPaths>

namespace tavo {

namespace {

struct ApplicationState
{
    QString title;
    QString exeFolderOverride;
    QString startedFrom; // found once: the working folder may change later
    QString systemConfigOverride;
    bool terminated = false;
    bool showMainFormOnTaskbar = false;
};

ApplicationState &state()
{
    static ApplicationState s;
    return s;
}

QString withTrailingSlash(const QString &folder)
{
    return folder.endsWith(QLatin1Char('/')) ? folder : folder + QLatin1Char('/');
}

// The folder of argv[0] as typed, searched in PATH when it names no folder.
// QCoreApplication::applicationDirPath() resolves symbolic links, which would send a desk's
// link to the installed program away from the desk's own quaro.ini.
QString startedFromFolder()
{
    const QString argv0 = QCoreApplication::arguments().value(0);
    if (argv0.contains(QLatin1Char('/')))
        return QFileInfo(argv0).absolutePath();
    if (!argv0.isEmpty()) {
        const QString path = qEnvironmentVariable("PATH");
        for (const QString &dir : path.split(QLatin1Char(':'), Qt::SkipEmptyParts)) {
            const QFileInfo candidate(QDir(dir), argv0);
            if (candidate.isFile() && candidate.isExecutable())
                return candidate.absolutePath();
        }
    }
    return QCoreApplication::applicationDirPath();
}

} // namespace

TavoApplication::TavoApplication(int &argc, char **argv) : QApplication(argc, argv) {}

bool TavoApplication::notify(QObject *receiver, QEvent *event)
{
    try {
        return QApplication::notify(receiver, event);
    } catch (...) {
        Application::handleException(std::current_exception());
        return false;
    }
}

namespace Application {

QString title()
{
    if (!state().title.isEmpty())
        return state().title;
    return QCoreApplication::applicationName();
}

void setTitle(const QString &title)
{
    state().title = title;
}

QString exeFolder()
{
    if (!state().exeFolderOverride.isEmpty())
        return withTrailingSlash(state().exeFolderOverride);
    if (state().startedFrom.isEmpty())
        state().startedFrom = startedFromFolder();
    return withTrailingSlash(state().startedFrom);
}

QStringList configFileCandidates(const QString &fileName)
{
    const QString system = state().systemConfigOverride.isEmpty() ? QStringLiteral("/etc/quaro")
                                                                  : state().systemConfigOverride;
    return {exeFolder() + fileName,
            QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) +
                QStringLiteral("/quaro/") + fileName,
            withTrailingSlash(system) + fileName};
}

QString configFilePath(const QString &fileName)
{
    const QStringList candidates = configFileCandidates(fileName);
    for (const QString &path : candidates)
        if (QFileInfo(path).isFile())
            return path;
    return candidates.first();
}

QString outputFilePath(const QString &fileName)
{
    if (QFileInfo(exeFolder()).isWritable())
        return exeFolder() + fileName;
    const QString cache = QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation) +
                          QStringLiteral("/quaro");
    QDir().mkpath(cache);
    return cache + QLatin1Char('/') + fileName;
}

void setSystemConfigFolderOverride(const QString &folder)
{
    state().systemConfigOverride = folder;
}

void setExeFolderOverride(const QString &folder)
{
    state().exeFolderOverride = folder;
}

QString exeFolderOverride()
{
    return state().exeFolderOverride;
}

QString versionText()
{
    return QStringLiteral(TAVO_VERSION_TEXT);
}

void processMessages()
{
    QCoreApplication::processEvents();
}

QString exceptionMessage(std::exception_ptr error)
{
    try {
        std::rethrow_exception(error);
    } catch (const tavo::Exception &e) {
        return e.message();
    } catch (const std::exception &e) {
        return QString::fromUtf8(e.what());
    } catch (...) {
        return QStringLiteral("Exceção desconhecida.");
    }
}

void handleException(std::exception_ptr error)
{
    if (!error)
        return;
    platformMessageBox(exceptionMessage(error), title(), MsgKind::Error);
}

void handleException(const std::exception &error)
{
    const auto *own = dynamic_cast<const tavo::Exception *>(&error);
    platformMessageBox(own ? own->message() : QString::fromUtf8(error.what()), title(),
                       MsgKind::Error);
}

void showMessage(const QString &text)
{
    platformMessageBox(text, title(), MsgKind::Plain);
}

void terminate()
{
    state().terminated = true;
    QCoreApplication::quit();
}

bool terminated()
{
    return state().terminated;
}

int run()
{
    if (state().terminated)
        return 0;
    return QCoreApplication::exec();
}

void setShowMainFormOnTaskbar(bool on)
{
    state().showMainFormOnTaskbar = on;
}

bool showMainFormOnTaskbar()
{
    return state().showMainFormOnTaskbar;
}

QString loadWindowFonts()
{
    const QString standIn = QStringLiteral("DejaVu Sans Condensed");
    QFont::insertSubstitution(QStringLiteral("Tahoma"), standIn);
    QFont::insertSubstitution(QStringLiteral("MS Sans Serif"), standIn);
    return QFontInfo(QFont(QStringLiteral("Tahoma"))).family();
}

} // namespace Application

} // namespace tavo
