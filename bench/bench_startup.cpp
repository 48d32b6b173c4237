// Start-up of the desk client to its painted debt list, measured from outside: a fresh demo
// tavo-server, then quaro launched again and again for the everyday taxpayer and for the
// 5,200-installment one, each time until the first row's colour shows on the screen.
// Needs an X display (bench/startup.sh runs it under Xvfb). Prints the medians and the ratio.
// Every launch watches the whole screen; TAVO_STARTUP_WATCH=area watches, after the first
// launch of each, only the small area where the first row showed.
#include <QColor>
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QPixmap>
#include <QPoint>
#include <QProcess>
#include <QRect>
#include <QScreen>
#include <QTemporaryDir>
#include <QThread>

#include <algorithm>
#include <cstdio>
#include <optional>
#include <vector>

namespace {

// The debt grid paints its first row in one of these: current (selected) or odd. Where a run
// of them starts: a cell's background, not a stray pixel of a gradient.
std::optional<QPoint> firstRowAt(const QImage &screen)
{
    const QRgb selected = QColor(210, 230, 210).rgb();
    const QRgb odd = QColor(218, 218, 197).rgb();
    const QImage img = screen.convertToFormat(QImage::Format_RGB32);
    for (int y = 0; y < img.height(); ++y) {
        const auto *line = reinterpret_cast<const QRgb *>(img.constScanLine(y));
        int run = 0;
        for (int x = 0; x < img.width(); ++x) {
            const QRgb p = line[x] | 0xff000000u;
            run = (p == selected || p == odd) ? run + 1 : 0;
            if (run >= 20)
                return QPoint(x - run + 1, y);
        }
    }
    return std::nullopt;
}

// What is looked at: the whole screen, or the small area where the first row showed in the
// unmeasured launches. Grabbing and scanning the whole screen every 2 ms takes a third of a
// core here, and Xvfb as much again to serve it, from the two cores that quaro and the
// server share: both start-ups take longer under it (the everyday one by about half), the
// ratio between them comes out lower. The small area is still the screen as X shows it,
// for both taxpayers alike.
bool showsFirstRow(QScreen *screen, const QRect &watch)
{
    if (watch.isNull())
        return firstRowAt(screen->grabWindow(0).toImage()).has_value();
    return firstRowAt(
               screen->grabWindow(0, watch.x(), watch.y(), watch.width(), watch.height()).toImage())
        .has_value();
}

struct Server
{
    QProcess process;
    int port = 0;
};

bool startServer(Server &server, const QString &bin, const QString &dir)
{
    const QString portFile = dir + QStringLiteral("/port");
    server.process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    server.process.setStandardOutputFile(QProcess::nullDevice());
    server.process.start(bin, {QStringLiteral("--host"), QStringLiteral("127.0.0.1"),
                               QStringLiteral("--port"), QStringLiteral("0"),
                               QStringLiteral("--db"), dir + QStringLiteral("/tavo.db"),
                               QStringLiteral("--port-file"), portFile});
    if (!server.process.waitForStarted(10000))
        return false;
    for (int i = 0; i < 600; ++i) {
        QFile f(portFile);
        if (f.open(QIODevice::ReadOnly)) {
            server.port = f.readAll().trimmed().toInt();
            if (server.port > 0)
                return true;
        }
        if (server.process.state() != QProcess::Running)
            return false;
        QThread::msleep(100);
    }
    return false;
}

struct Sighting
{
    double ms = -1; // from launch to the first row on screen; -1 when it never showed
    QPoint at;      // where it showed, when the whole screen was watched
};

Sighting launchOnce(const QString &client, const QString &company, const QString &cnpj,
                    const QRect &watch)
{
    QScreen *screen = QGuiApplication::primaryScreen();
    QProcess quaro;
    quaro.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    quaro.setStandardOutputFile(QProcess::nullDevice());
    QElapsedTimer timer;
    timer.start();
    quaro.start(client, {company, cnpj});
    Sighting seen;
    while (timer.elapsed() < 30000) {
        if (watch.isNull()) {
            if (const auto at = firstRowAt(screen->grabWindow(0).toImage())) {
                seen.ms = double(timer.nsecsElapsed()) / 1e6;
                seen.at = *at;
                break;
            }
        } else if (showsFirstRow(screen, watch)) {
            seen.ms = double(timer.nsecsElapsed()) / 1e6;
            break;
        }
        if (quaro.state() == QProcess::NotRunning)
            break;
        QThread::msleep(2);
    }
    quaro.terminate();
    if (!quaro.waitForFinished(5000)) {
        quaro.kill();
        quaro.waitForFinished(5000);
    }
    // Let the screen clear before the next launch.
    for (int i = 0; i < 200 && showsFirstRow(screen, watch); ++i)
        QThread::msleep(10);
    return seen;
}

double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v.empty() ? 0.0 : v[v.size() / 2];
}

} // namespace

int main(int argc, char **argv)
{
    QGuiApplication app(argc, argv);
    const QStringList args = app.arguments();
    const QString clientBin = args.value(1, QStringLiteral(TAVO_QUARO_BIN));
    const QString serverBin = args.value(2, QStringLiteral(TAVO_SERVER_BIN));
    const int rounds = qEnvironmentVariableIntValue("TAVO_STARTUP_ROUNDS") > 0
                           ? qEnvironmentVariableIntValue("TAVO_STARTUP_ROUNDS")
                           : 9;

    QTemporaryDir dir;
    Server server;
    if (!dir.isValid() || !startServer(server, serverBin, dir.path())) {
        fprintf(stderr, "bench_startup: tavo-server did not start\n");
        return 1;
    }
    // quaro reads quaro.ini beside its executable: a copy of it lives in the scratch folder.
    const QString client = dir.path() + QStringLiteral("/quaro");
    QFile::copy(clientBin, client);
    QFile::setPermissions(client, QFile::permissions(clientBin));
    QFile ini(dir.path() + QStringLiteral("/quaro.ini"));
    if (!ini.open(QIODevice::WriteOnly))
        return 1;
    ini.write(QStringLiteral("[TAVO]\r\nServidor=127.0.0.1\r\nPORTACON=%1\r\n")
                  .arg(server.port)
                  .toLatin1());
    ini.close();

    const QString everyday = QStringLiteral("11222333000181");
    const QString large = QStringLiteral("77888999000181");
    // One launch of each first, unmeasured, watching the whole screen: files cached, the
    // server's data warm, and the place where the first row shows found.
    const Sighting first = launchOnce(client, QStringLiteral("1"), everyday, QRect());
    const Sighting firstLarge = launchOnce(client, QStringLiteral("1"), large, QRect());
    // TAVO_STARTUP_WATCH=area: only where the first row showed, once found.
    const bool wholeScreen = qgetenv("TAVO_STARTUP_WATCH") != "area";
    QRect watch;
    if (!wholeScreen && first.ms >= 0 && firstLarge.ms >= 0 && first.at == firstLarge.at)
        watch = QRect(first.at - QPoint(8, 2), QSize(48, 5));
    if (wholeScreen)
        printf("watching the whole screen (TAVO_STARTUP_WATCH=area: only the first row's)\n");
    else if (watch.isNull())
        printf("watching the whole screen: the first row did not show at one place\n");
    else
        printf("watching %dx%d pixels at (%d, %d), where the first row showed\n", watch.width(),
               watch.height(), watch.x(), watch.y());
    std::vector<double> small, big;
    for (int i = 0; i < rounds; ++i) {
        const double a = launchOnce(client, QStringLiteral("1"), everyday, watch).ms;
        const double b = launchOnce(client, QStringLiteral("1"), large, watch).ms;
        if (a < 0 || b < 0) {
            fprintf(stderr, "bench_startup: the debt list never showed (%.0f, %.0f)\n", a, b);
            return 1;
        }
        small.push_back(a);
        big.push_back(b);
    }
    server.process.terminate();
    server.process.waitForFinished(5000);

    const double s = median(small), b = median(big);
    printf("start-up to the painted list, median of %d launches:\n", rounds);
    printf("  everyday taxpayer (7 installments):       %8.1f ms\n", s);
    printf("  large taxpayer (5,200 installments):      %8.1f ms\n", b);
    printf("  ratio large / everyday:                   %8.2f x\n", b / s);
    return 0;
}
