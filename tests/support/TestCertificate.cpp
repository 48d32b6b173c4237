#include "TestCertificate.h"

#include <QDir>
#include <QProcess>

namespace tavo::test {

TestCertificate makeTestCertificate(const QString &folder, const QString &name,
                                    const QString &subjectAltName)
{
    const QDir dir(folder);
    const TestCertificate made{dir.filePath(name + QStringLiteral(".crt")),
                               dir.filePath(name + QStringLiteral(".key"))};
    QProcess openssl;
    openssl.setProcessChannelMode(QProcess::MergedChannels);
    // An EC key: made at once, where RSA would take a noticeable part of a test's time.
    openssl.start(QStringLiteral("openssl"),
                  {QStringLiteral("req"), QStringLiteral("-x509"), QStringLiteral("-newkey"),
                   QStringLiteral("ec"), QStringLiteral("-pkeyopt"),
                   QStringLiteral("ec_paramgen_curve:prime256v1"), QStringLiteral("-nodes"),
                   QStringLiteral("-days"), QStringLiteral("2"), QStringLiteral("-subj"),
                   QStringLiteral("/CN=") + name, QStringLiteral("-addext"),
                   QStringLiteral("subjectAltName=") + subjectAltName, QStringLiteral("-keyout"),
                   made.keyFile, QStringLiteral("-out"), made.certFile});
    if (!openssl.waitForFinished(30000) || openssl.exitStatus() != QProcess::NormalExit ||
        openssl.exitCode() != 0) {
        qWarning("openssl req failed: %s", openssl.readAll().constData());
        return {};
    }
    return made;
}

} // namespace tavo::test
