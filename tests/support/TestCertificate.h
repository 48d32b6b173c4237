#pragma once

#include <QString>

namespace tavo::test {

// A self-signed certificate and its key (PEM, no pass phrase) made by `openssl req` in
// `folder`, valid for two days, for the names in `subjectAltName` ("DNS:localhost,
// IP:127.0.0.1"). Empty paths (with QWARN) when openssl failed.
struct TestCertificate
{
    QString certFile;
    QString keyFile;
};
TestCertificate makeTestCertificate(const QString &folder, const QString &name,
                                    const QString &subjectAltName);

} // namespace tavo::test
