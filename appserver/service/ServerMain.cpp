/*
 * Starts tavo-server from its command line. It either runs one task and exits, or it listens for
 * clients until the event loop ends. Options are checked in a fixed order: the log level first,
 * then the fixed day and the database password file. The one-shot commands are then tried in turn:
 * copying the store, importing a payment file, and backing up. Only when none of them is given
 * does it build the ServerConfig, initialize the store, and open the Listener. Exit codes are 2
 * for a wrong option, 1 for a failure while working, and 0 for a finished one-shot command;
 * otherwise the result of app.exec is returned.
 */
#include "ServerMain.h"

#include "service/BoletoDocument.h"
#include "service/Listener.h"
#include "service/PaymentImport.h"
#include "service/ServerConfig.h"
#include "service/ServerLog.h"
#include "service/ServerTls.h"
#include "shared/common/Exceptions.h"
#include "store/SqlSupport.h"
#include "store/Store.h"
#include "store/StoreBackup.h"
#include "store/StoreCopy.h"

#include <QCommandLineParser>
#include <QDebug>
#include <QFile>
#include <QGuiApplication>
#include <QHostAddress>
#include <cstdio>
#include <malloc.h>
#include <optional>

namespace tavo::server {

// Returns the first line of the file, at most 4096 bytes, with surrounding white space trimmed.
// Returns nothing when the file cannot be opened or that line is blank.
std::optional<QString> readAccessCode(const QString &file)
{
    QFile f(file);
    if (!f.open(QIODevice::ReadOnly))
        return std::nullopt;
    const QString code = QString::fromUtf8(f.readLine(4096)).trimmed();
    if (code.isEmpty())
        return std::nullopt;
    return code;
}

int runServer(int argc, char **argv)
{
    // The boleto PDF is painted with QPdfWriter, which needs a GUI application; the server
    // has no display of its own.
    // Large blocks (frames, documents, results) straight from the system and back to it when
    // freed: glibc otherwise raises the threshold after the first large free and keeps such
    // memory in each thread's arena, so the process would hold far more than its budget.
    mallopt(M_MMAP_THRESHOLD, 256 * 1024);
    // The smaller blocks of a call (a debt list's rows and columns, a few MiB for 5,000
    // installments) stay with their arena for the next call, up to a bound: handed back at
    // each call's end, every page of them would be faulted in again by the next one.
    mallopt(M_TRIM_THRESHOLD, 8 * 1024 * 1024);
    // The platform must be chosen before QGuiApplication is constructed. A platform already named
    // in the environment is left as it is.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    QGuiApplication::setApplicationName(QStringLiteral("tavo-server"));
    QGuiApplication::setApplicationVersion(QStringLiteral(TAVO_VERSION_TEXT));

    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral(
        "Servidor de aplicação TAVO: atende os clientes da Consulta Débitos pela rede."));
    parser.addHelpOption();
    parser.addVersionOption();
    QCommandLineOption hostOpt(QStringLiteral("host"),
                               QStringLiteral("Endereço de escuta (padrão 127.0.0.1)."),
                               QStringLiteral("H"), QStringLiteral("127.0.0.1"));
    QCommandLineOption portOpt(QStringLiteral("port"),
                               QStringLiteral("Porta TCP; 0 escolhe uma livre (padrão 3063)."),
                               QStringLiteral("P"), QStringLiteral("3063"));
    QCommandLineOption dbOpt(
        QStringLiteral("db"),
        QStringLiteral("Arquivo SQLite, ou postgresql://USUÁRIO@MÁQUINA:PORTA/BANCO; criado com "
                       "dados de demonstração quando vazio."),
        QStringLiteral("FILE|URL"), QStringLiteral("tavo.db"));
    QCommandLineOption passwordFileOpt(
        QStringLiteral("db-password-file"),
        QStringLiteral("Arquivo com a senha do PostgreSQL (sem ele: PGPASSFILE ou ~/.pgpass)."),
        QStringLiteral("FILE"));
    QCommandLineOption portFileOpt(
        QStringLiteral("port-file"),
        QStringLiteral("Escreve a porta em uso neste arquivo quando pronto."),
        QStringLiteral("FILE"));
    QCommandLineOption maxSessionsOpt(
        QStringLiteral("max-sessions"),
        QStringLiteral("Conexões atendidas ao mesmo tempo (padrão 64)."), QStringLiteral("N"),
        QStringLiteral("64"));
    QCommandLineOption idleOpt(
        QStringLiteral("idle-timeout"),
        QStringLiteral("Fecha uma conexão calada por este tempo, em segundos (padrão 600)."),
        QStringLiteral("S"), QStringLiteral("600"));
    QCommandLineOption frameOpt(
        QStringLiteral("frame-timeout"),
        QStringLiteral(
            "Tempo máximo para uma mensagem começada chegar inteira, em segundos (padrão 60)."),
        QStringLiteral("S"), QStringLiteral("60"));
    QCommandLineOption backupOpt(
        QStringLiteral("backup"),
        QStringLiteral(
            "Copia o banco (--db) para FILE enquanto outros servidores o usam, e termina."),
        QStringLiteral("FILE"));
    QCommandLineOption copyToOpt(
        QStringLiteral("copy-to"),
        QStringLiteral("Copia o armazenamento SQLite (--db) para o banco PostgreSQL vazio URL, "
                       "confere as contagens, e termina."),
        QStringLiteral("URL"));
    QCommandLineOption todayOpt(
        QStringLiteral("today"),
        QStringLiteral("Fixa o dia do relógio do servidor (aaaa-mm-dd), para testes; a hora "
                       "segue o relógio da máquina."),
        QStringLiteral("DATE"));
    QCommandLineOption codeFileOpt(
        QStringLiteral("access-code-file"),
        QStringLiteral("Lê o código de acesso aceito (DSAutentica) da primeira linha deste "
                       "arquivo (padrão: o código embutido no cliente)."),
        QStringLiteral("FILE"));
    QCommandLineOption maxPendingOpt(
        QStringLiteral("max-pending"),
        QStringLiteral("Conexões ainda não autenticadas ao mesmo tempo; quando cheias, a mais "
                       "antiga é fechada (padrão 64)."),
        QStringLiteral("N"), QStringLiteral("64"));
    QCommandLineOption authTimeoutOpt(
        QStringLiteral("auth-timeout"),
        QStringLiteral("Tempo para uma conexão nova se autenticar, em segundos (padrão 10)."),
        QStringLiteral("S"), QStringLiteral("10"));
    QCommandLineOption authWaitOpt(
        QStringLiteral("auth-max-wait"),
        QStringLiteral("Espera máxima imposta a um endereço após códigos de acesso errados, em "
                       "segundos (padrão 30)."),
        QStringLiteral("S"), QStringLiteral("30"));
    QCommandLineOption frameMemoryOpt(
        QStringLiteral("max-frame-memory"),
        QStringLiteral("Memória para mensagens em recepção e decodificação, somadas todas as "
                       "conexões, em MiB (padrão 512)."),
        QStringLiteral("MIB"), QStringLiteral("512"));
    QCommandLineOption queryTimeoutOpt(
        QStringLiteral("query-timeout"),
        QStringLiteral("Tempo máximo de uma consulta livre (_Consultas), em segundos "
                       "(padrão 10)."),
        QStringLiteral("S"), QStringLiteral("10"));
    QCommandLineOption queryRowsOpt(
        QStringLiteral("query-max-rows"),
        QStringLiteral("Linhas que uma consulta livre pode devolver (padrão 100000)."),
        QStringLiteral("N"), QStringLiteral("100000"));
    QCommandLineOption queryBytesOpt(
        QStringLiteral("query-max-bytes"),
        QStringLiteral("Dados que uma consulta livre pode devolver, em MiB (padrão 32)."),
        QStringLiteral("MIB"), QStringLiteral("32"));
    QCommandLineOption importReturnOpt(
        QStringLiteral("import-return"),
        QStringLiteral("Importa o arquivo de retorno do banco (FEBRABAN de arrecadação, 150 "
                       "posições, ou CNAB 240 de cobrança) no banco (--db), baixa as parcelas "
                       "pagas e termina."),
        QStringLiteral("FILE"));
    QCommandLineOption importPixOpt(
        QStringLiteral("import-pix"),
        QStringLiteral("Importa o extrato Pix em CSV (txid,amount,paid_at,end_to_end_id) no banco "
                       "(--db), baixa as parcelas pagas e termina."),
        QStringLiteral("FILE"));
    QCommandLineOption tlsCertOpt(
        QStringLiteral("tls-cert"),
        QStringLiteral("Atende só por TLS, com esta cadeia de certificados (PEM; com --tls-key)."),
        QStringLiteral("FILE"));
    QCommandLineOption tlsKeyOpt(
        QStringLiteral("tls-key"),
        QStringLiteral("A chave privada do certificado de --tls-cert (PEM, sem senha)."),
        QStringLiteral("FILE"));
    QCommandLineOption logLevelOpt(
        QStringLiteral("log-level"),
        QStringLiteral("O que o registro em stderr mostra: error, warning, info (sessões e "
                       "chamadas com erro; padrão) ou debug (cada chamada e conexão)."),
        QStringLiteral("LEVEL"), QStringLiteral("info"));
    QCommandLineOption trustedProxyOpt(
        QStringLiteral("trusted-proxy"),
        QStringLiteral("Balanceador (endereço ou rede, ex. 10.0.0.5 ou 10.0.0.0/24; repetível ou "
                       "separado por vírgulas) cujas conexões começam com o cabeçalho PROXY v1 "
                       "ou v2 com o endereço do cliente; dele o cabeçalho é obrigatório."),
        QStringLiteral("ADDR[/PREFIX]"));
    parser.addOptions(
        {hostOpt,        portOpt,     dbOpt,          passwordFileOpt, portFileOpt,
         maxSessionsOpt, idleOpt,     frameOpt,       codeFileOpt,     maxPendingOpt,
         authTimeoutOpt, authWaitOpt, frameMemoryOpt, queryTimeoutOpt, queryRowsOpt,
         queryBytesOpt,  backupOpt,   todayOpt,       copyToOpt,       importReturnOpt,
         importPixOpt,   tlsCertOpt,  tlsKeyOpt,      logLevelOpt,     trustedProxyOpt});
    // For help, version or an unknown option, QCommandLineParser prints its text and ends the
    // process here.
    parser.process(app);

    // The log level is parsed before installServerLog, so a bad level is reported with a plain
    // fprintf in the same "tavo-server:" form.
    const std::optional<LogLevel> logLevel = parseLogLevel(parser.value(logLevelOpt));
    if (!logLevel) {
        fprintf(stderr,
                "tavo-server: nível de registro inválido em --log-level: %s (error, "
                "warning, info ou debug)\n",
                qPrintable(parser.value(logLevelOpt)));
        return 2;
    }
    // From here on, qWarning and the other Qt messages go through the server's line format on
    // stderr.
    installServerLog(*logLevel);

    // The server's day, fixed for tests; one-shot commands (the import) date their work by it.
    QDate today;
    // --today must be an ISO date such as 2024-03-31. The day is used both for the imports and for
    // config.today.
    if (parser.isSet(todayOpt)) {
        today = QDate::fromString(parser.value(todayOpt), Qt::ISODate);
        if (!today.isValid()) {
            fprintf(stderr, "tavo-server: data inválida em --today: %s\n",
                    qPrintable(parser.value(todayOpt)));
            return 2;
        }
    }

    // The password file is set before any command touches the store, so the copy, import, backup
    // and server paths all see it.
    if (parser.isSet(passwordFileOpt)) {
        try {
            setDatabasePasswordFile(parser.value(passwordFileOpt));
        } catch (const Exception &e) {
            fprintf(stderr, "tavo-server: %s\n", qPrintable(e.message()));
            return 1;
        }
    }

    // The order of these checks sets precedence: --copy-to wins over an import, an import wins
    // over --backup, and any of them stops the server from starting.
    if (parser.isSet(copyToOpt)) {
        try {
            const QString counts = copyStore(parser.value(dbOpt), parser.value(copyToOpt));
            fprintf(stdout, "tavo-server: %s copiado para %s; linhas por tabela:\n%s",
                    qPrintable(parser.value(dbOpt)),
                    qPrintable(StoreLocation::parse(parser.value(copyToOpt)).display()),
                    qPrintable(counts));
        } catch (const Exception &e) {
            fprintf(stderr, "tavo-server: %s\n", qPrintable(e.message()));
            return 1;
        }
        return 0;
    }

    if (parser.isSet(importReturnOpt) || parser.isSet(importPixOpt)) {
        const bool pix = parser.isSet(importPixOpt);
        // At least one import option is set at this point, so pix equals the return option only
        // when both are given. --db must be given explicitly even though it has a default. For
        // example, "--import-pix x.csv" alone exits with 2.
        if (pix == parser.isSet(importReturnOpt) || !parser.isSet(dbOpt)) {
            fprintf(stderr, "tavo-server: use --db FILE com --import-return FILE ou com "
                            "--import-pix FILE (um arquivo por vez).\n");
            return 2;
        }
        // A SQLite file must already exist. PostgreSQL URLs are not checked here.
        if (!StoreLocation::isPostgreSql(parser.value(dbOpt)) &&
            !QFile::exists(parser.value(dbOpt))) {
            fprintf(stderr, "tavo-server: o banco %s não existe.\n",
                    qPrintable(parser.value(dbOpt)));
            return 2;
        }
        // The date comes from --today and the time of day from the clock, the same way ServerClock
        // builds its now.
        QDateTime now = QDateTime::currentDateTime();
        if (today.isValid())
            now.setDate(today);
        // importPaymentFile's result becomes the exit code: 0 when the file was applied, 1 when it
        // was refused.
        return importPaymentFile(
            parser.value(dbOpt), parser.value(pix ? importPixOpt : importReturnOpt),
            pix ? PaymentFileKind::PixStatement : PaymentFileKind::BankReturn, now);
    }

    if (parser.isSet(backupOpt)) {
        // A PostgreSQL URL is refused with 2 before backupStore is called.
        if (StoreLocation::isPostgreSql(parser.value(dbOpt))) {
            fprintf(stderr, "tavo-server: --backup copia um arquivo SQLite; um banco PostgreSQL "
                            "se copia com pg_dump (docs/deploy.md)\n");
            return 2;
        }
        try {
            backupStore(parser.value(dbOpt), parser.value(backupOpt));
        } catch (const Exception &e) {
            fprintf(stderr, "tavo-server: %s\n", qPrintable(e.message()));
            return 1;
        }
        fprintf(stdout, "tavo-server: cópia de %s gravada em %s\n", qPrintable(parser.value(dbOpt)),
                qPrintable(parser.value(backupOpt)));
        return 0;
    }

    static ServerConfig config; // outlives the listener and its session threads
    config.host = parser.value(hostOpt);
    bool ok = false;
    // toUInt fails on text and on negative numbers. Port 0 is allowed and asks the system for a
    // free port, whose real value is read back after listening.
    const uint port = parser.value(portOpt).toUInt(&ok);
    if (!ok || port > 65535) {
        fprintf(stderr, "tavo-server: porta inválida: %s\n", qPrintable(parser.value(portOpt)));
        return 2;
    }
    config.port = quint16(port);
    config.dbFile = parser.value(dbOpt);
    // Option text that is not a number reads as 0 and becomes 1. For example, "--idle-timeout abc"
    // closes idle sessions after 1 second. Seconds are multiplied by 1000 and MiB by 1024 × 1024.
    // Fields not set here keep ServerConfig's defaults.
    config.maxSessions = qMax(1, parser.value(maxSessionsOpt).toInt());
    config.idleTimeoutMs = qMax(1, parser.value(idleOpt).toInt()) * 1000;
    config.frameTimeoutMs = qMax(1, parser.value(frameOpt).toInt()) * 1000;
    config.today = today;
    config.maxPending = qMax(1, parser.value(maxPendingOpt).toInt());
    config.authTimeoutMs = qMax(1, parser.value(authTimeoutOpt).toInt()) * 1000;
    config.authMaxWaitMs = qMax(1, parser.value(authWaitOpt).toInt()) * 1000;
    config.maxFrameMemory = qMax(1LL, parser.value(frameMemoryOpt).toLongLong()) * 1024 * 1024;
    config.queryTimeoutMs = qMax(1, parser.value(queryTimeoutOpt).toInt()) * 1000;
    config.queryMaxRows = qMax(1, parser.value(queryRowsOpt).toInt());
    config.queryMaxBytes = qMax(1LL, parser.value(queryBytesOpt).toLongLong()) * 1024 * 1024;
    // Each --trusted-proxy value may hold several comma-separated entries. The first entry that
    // add refuses ends the run with 2.
    for (const QString &list : parser.values(trustedProxyOpt))
        for (const QString &entry : list.split(QLatin1Char(',')))
            if (!config.trustedProxies.add(entry)) {
                fprintf(stderr, "tavo-server: endereço inválido em --trusted-proxy: %s\n",
                        qPrintable(entry));
                return 2;
            }
    // Without this option, the code built into the client stays accepted.
    if (parser.isSet(codeFileOpt)) {
        const std::optional<QString> code = readAccessCode(parser.value(codeFileOpt));
        if (!code) {
            fprintf(stderr,
                    "tavo-server: o arquivo %s não tem um código de acesso na primeira linha\n",
                    qPrintable(parser.value(codeFileOpt)));
            return 2;
        }
        config.accessCode = *code;
    }
    // --tls-cert and --tls-key must be given together or not at all; either one alone exits with
    // 2.
    if (parser.isSet(tlsCertOpt) != parser.isSet(tlsKeyOpt)) {
        fprintf(stderr, "tavo-server: --tls-cert e --tls-key vão juntos\n");
        return 2;
    }
    if (parser.isSet(tlsCertOpt)) {
        QString error;
        // On failure, loadServerTls returns no configuration and fills error with the reason.
        config.tls = loadServerTls(parser.value(tlsCertOpt), parser.value(tlsKeyOpt), &error);
        if (!config.tls) {
            fprintf(stderr, "tavo-server: TLS: %s\n", qPrintable(error));
            return 2;
        }
    }

    try {
        // The store is initialized before any session can reach it. The Store opened for the
        // company check is destroyed at the end of this block, before the listener starts.
        Store::initialize(config.dbFile);
        // Settings that no slip can carry are reported now, not first to a clerk.
        Store store(config.dbFile);
        // Problems found by companySlipProblem are only logged as warnings, and the server still
        // starts.
        for (const BoletoCompany &company : store.companies())
            if (const QString problem = companySlipProblem(company); !problem.isEmpty())
                qWarning().noquote()
                    << QStringLiteral("empresa %1: %2").arg(company.code).arg(problem);
    } catch (const Exception &e) {
        fprintf(stderr, "tavo-server: %s\n", qPrintable(e.message()));
        return 1;
    }

    Listener listener(config);
    const QHostAddress address(
        config.host == QLatin1String("localhost") ? QStringLiteral("127.0.0.1") : config.host);
    if (address.isNull() || !listener.listen(address, config.port)) {
        fprintf(stderr, "tavo-server: não foi possível escutar em %s:%u: %s\n",
                qPrintable(config.host), config.port, qPrintable(listener.errorString()));
        return 1;
    }
    const quint16 bound = listener.serverPort();
    if (parser.isSet(portFileOpt)) {
        // The port is written to a temporary file and then renamed, so a reader sees either no
        // port file or one with the whole line. The old file is removed first because
        // QFile::rename does not replace an existing file. If the temporary file cannot be opened,
        // no port file is written.
        QFile f(parser.value(portFileOpt) + QStringLiteral(".tmp"));
        if (f.open(QIODevice::WriteOnly)) {
            f.write(QByteArray::number(bound) + '\n');
            f.close();
            QFile::remove(parser.value(portFileOpt));
            f.rename(parser.value(portFileOpt));
        }
    }
    fprintf(stdout, "tavo-server: escutando em %s:%u%s (banco %s)\n", qPrintable(config.host),
            bound, config.tls ? " com TLS" : "",
            qPrintable(StoreLocation::parse(config.dbFile).display()));
    // The ready line is flushed at once, because stdout may be buffered when it is a pipe and the
    // event loop could otherwise hold the line back.
    fflush(stdout);
    return app.exec();
}

} // namespace tavo::server
