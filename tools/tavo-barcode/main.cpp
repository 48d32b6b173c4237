// tavo-barcode: bank-slip and collection-slip codes from explicit inputs, for support
// staff and tests; no server.
//   tavo-barcode bank --bank 001 ... | collection --segment 1 ... | check CODE  [--json]
// Exit status: 0 done, 2 invalid input (the reason on standard error).
#include "BarcodeCommands.h"

#include <QCoreApplication>
#include <QJsonDocument>
#include <QJsonObject>

#include <cstdio>
#include <stdexcept>

using namespace tavo::barcode;

namespace {

void print(FILE *stream, const QString &text)
{
    const QByteArray bytes = text.toUtf8();
    // The text is written as raw UTF-8 bytes; no newline is added, so callers include their own.
    fwrite(bytes.constData(), 1, size_t(bytes.size()), stream);
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    // Drops the program name, so the command is the first entry.
    QStringList args = app.arguments().mid(1);
    // --version wins over every other argument, wherever it appears.
    if (args.contains(QStringLiteral("--version"))) {
        print(stdout, QStringLiteral("tavo-barcode " TAVO_VERSION_TEXT "\n"));
        return 0;
    }
    // Removes every --json, wherever it appears, so it is never taken as the command or as an
    // argument.
    const bool json = args.removeAll(QStringLiteral("--json")) > 0;
    if (args.isEmpty() || args.contains(QStringLiteral("--help")) ||
        args.contains(QStringLiteral("-h"))) {
        // With no arguments, the help is an error and goes to stderr with exit 2. An explicit
        // --help or -h prints it to stdout with exit 0.
        print(args.isEmpty() ? stderr : stdout, helpText());
        return args.isEmpty() ? 2 : 0;
    }
    const QString command = args.takeFirst();
    try {
        Lines lines;
        if (command == u"bank")
            lines = bankCommand(args);
        else if (command == u"collection")
            lines = collectionCommand(args);
        else if (command == u"check") {
            QDate today = QDate::currentDate();
            // --today can appear anywhere after the command. If it comes last, value(at+1) is
            // empty, the date is invalid and an error is reported.
            if (const qsizetype at = args.indexOf(QStringLiteral("--today")); at >= 0) {
                today = QDate::fromString(args.value(at + 1), Qt::ISODate);
                if (!today.isValid())
                    throw std::invalid_argument("--today: a date as YYYY-MM-DD");
                // Removes the option and its value so that exactly one code remains to be checked.
                args.remove(at, 2);
            }
            if (args.size() != 1)
                throw std::invalid_argument("check takes one code");
            lines = checkCode(args.first(), today);
        } else
            throw std::invalid_argument(
                QStringLiteral("unknown command \"%1\" (bank, collection, check)")
                    .arg(command)
                    .toStdString());

        if (json) {
            // QJsonObject keeps its keys sorted, so the JSON output does not follow print order
            // the way the plain lines do.
            QJsonObject object;
            for (const auto &[name, value] : lines)
                object.insert(name, value);
            print(stdout,
                  QString::fromUtf8(QJsonDocument(object).toJson(QJsonDocument::Compact)) + u'\n');
        } else {
            for (const auto &[name, value] : lines)
                print(stdout, name + u' ' + value + u'\n');
        }
        return 0;
    } catch (const std::invalid_argument &e) {
        // Only std::invalid_argument is turned into exit status 2; no other exception is caught
        // here.
        print(stderr, QStringLiteral("tavo-barcode: %1\n").arg(QString::fromUtf8(e.what())));
        return 2;
    }
}
