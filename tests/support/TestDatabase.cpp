#include "TestDatabase.h"

#include <QCoreApplication>
#include <QFile>
#include <QProcess>
#include <QSqlError>
#include <QUrl>
#include <atomic>

namespace tavo::test {

namespace {

// postgresql://tavo@127.0.0.1:PORT, as the fixture wrote it; empty when there is none.
QString serverAddress()
{
    QFile f(qEnvironmentVariable("TAVO_TEST_PG_STATE") + QStringLiteral("/url"));
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return QString::fromUtf8(f.readAll()).trimmed();
}

bool runClient(const QString &program, const QStringList &args, QString *error)
{
    const QUrl url(serverAddress());
    QProcess p;
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start(program,
            QStringList{QStringLiteral("-h"), url.host(), QStringLiteral("-p"),
                        QString::number(url.port()), QStringLiteral("-U"), url.userName()} +
                args);
    if (!p.waitForFinished(30000) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0) {
        if (error)
            *error = QString::fromLocal8Bit(p.readAll()) + p.errorString();
        return false;
    }
    return true;
}

} // namespace

bool TestDatabase::onPostgreSql()
{
    return qEnvironmentVariable("TAVO_TEST_STORE") == u"postgresql";
}

QString TestDatabase::create(const QString &sqliteFile)
{
    if (!onPostgreSql())
        return sqliteFile;
    const QString base = serverAddress();
    if (base.isEmpty()) {
        qWarning("TAVO_TEST_STORE=postgresql but no PostgreSQL of the tests' own: %s/url is "
                 "missing (the postgres_start fixture did not run or failed)",
                 qPrintable(qEnvironmentVariable("TAVO_TEST_PG_STATE")));
        return {};
    }
    static std::atomic<int> counter{0};
    const QString name =
        QStringLiteral("t%1_%2").arg(QCoreApplication::applicationPid()).arg(++counter);
    QString error;
    if (!runClient(QStringLiteral("createdb"), {name}, &error)) {
        qWarning("createdb %s failed: %s", qPrintable(name), qPrintable(error));
        return {};
    }
    m_databases << name;
    return base + QLatin1Char('/') + name;
}

TestDatabase::~TestDatabase()
{
    for (const QString &name : std::as_const(m_databases))
        runClient(QStringLiteral("dropdb"), {QStringLiteral("--force"), name}, nullptr);
}

QSqlDatabase openTestStore(const QString &name, const QString &location)
{
    if (!location.startsWith(QLatin1String("postgresql://"))) {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
        db.setDatabaseName(location);
        db.setConnectOptions(QStringLiteral("QSQLITE_BUSY_TIMEOUT=15000"));
        db.open();
        return db;
    }
    const QUrl url(location);
    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QPSQL"), name);
    db.setHostName(url.host());
    db.setPort(url.port());
    db.setUserName(url.userName());
    db.setDatabaseName(url.path().mid(1));
    if (!db.open())
        qWarning("cannot open %s: %s", qPrintable(location), qPrintable(db.lastError().text()));
    return db;
}

} // namespace tavo::test
