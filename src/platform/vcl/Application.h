#pragma once

#include <QApplication>
#include <QString>

#include <exception>

namespace tavo {

// The client's application object. Qt does not carry exceptions through its event loop,
// so every exception that leaves an event handler is caught here and shown the way the
// default error handler does (error text, application title, error icon); the program goes on.
class TavoApplication : public QApplication
{
    Q_OBJECT

public:
    TavoApplication(int &argc, char **argv);
    bool notify(QObject *receiver, QEvent *event) override;
};

// Process-wide application services (title, executable folder, version, message pump,
// default error handler, termination).
namespace Application {

// Shown as the caption of the platform's message boxes. Defaults to the executable's name.
QString title();
void setTitle(const QString &title);

// The folder of the path the program was started by, ending with '/': for a symbolic link,
// the link's folder, not the folder of the file it points to.
QString exeFolder();
// Tests point the executable folder elsewhere; an empty text restores the real one.
void setExeFolderOverride(const QString &folder);
QString exeFolderOverride();

// A configuration file such as quaro.ini: beside the executable, else in the user's
// configuration folder (~/.config/quaro), else in /etc/quaro; the first that exists, and
// the one beside the executable when none does.
QString configFilePath(const QString &fileName);
QStringList configFileCandidates(const QString &fileName);
// A file the program writes, such as quaro.pdf: beside the executable when that folder is
// writable, otherwise in the user's cache folder (~/.cache/quaro), made when missing.
QString outputFilePath(const QString &fileName);
// Tests point /etc/quaro elsewhere; an empty text restores it.
void setSystemConfigFolderOverride(const QString &folder);

// The program's version, "major.minor.release.build".
QString versionText();

void processMessages();

// The default error handler: a platform message box with the error's text, the title as
// caption and the error icon. For code that runs outside an event handler.
void handleException(std::exception_ptr error);
void handleException(const std::exception &error);
// The text the default error handler shows for an error.
QString exceptionMessage(std::exception_ptr error);

// A plain message box with the title as caption and an OK button.
void showMessage(const QString &text);

// Marks the application as ended: run() then returns at once, a running loop quits.
void terminate();
bool terminated();
// Runs the event loop unless terminate() came first.
int run();

// Kept for the start-up sequence; every top-level window has its own task-bar entry here.
void setShowMainFormOnTaskbar(bool on);
bool showMainFormOnTaskbar();

// The fonts the windows were laid out with, Tahoma and MS Sans Serif. Where the machine has
// none of its own, both names stand for DejaVu Sans Condensed (fonts-dejavu-extra): within 3%
// of Tahoma's widths at the window's sizes, and with a true bold. Debian's fonts-wine is not
// used: its Tahoma Bold draws at the regular weight and its MS Sans Serif is a 13-pixel bitmap
// without bold. Returns the family that draws Tahoma.
QString loadWindowFonts();

} // namespace Application

} // namespace tavo
