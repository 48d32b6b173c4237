// tavo-call: calls one method of the TAVO server through the client proxies.
//   tavo-call [--host H] [--port P] [--tls [--ca-file F]] [--json] [--access-code X]
//             Class.Method [args...]
// Exit status: 0 done, 1 the call failed (connection or server), 2 bad usage.
#include "ArgumentParser.h"
#include "Dispatch.h"
#include "Output.h"
#include "connection/AccessCode.h"
#include "platform/dbx/DBXConnection.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <cstdio>

using namespace tavo;
using namespace tavo::call;

namespace {

void print(FILE *stream, const QByteArray &bytes)
{
    fwrite(bytes.constData(), 1, size_t(bytes.size()), stream);
}

int usageError(const QString &message)
{
    print(stderr,
          QStringLiteral("tavo-call: %1\nUse --help para ver o uso.\n").arg(message).toUtf8());
    return 2;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("tavo-call"));
    QCoreApplication::setApplicationVersion(QStringLiteral(TAVO_VERSION_TEXT));

    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral(
        "Chama um método do servidor TAVO pelas classes proxy do cliente e mostra a resposta.\n"
        "Exemplo: tavo-call --port 3063 TdtmFinanceiro._CarregaEmpresa 1\n\n"
        "Argumentos por tipo: inteiro -12; double 1.5; currency 12345678.9999 (até 4 decimais);\n"
        "date-time dd/mm/aaaa [hh:mm[:ss[.zzz]]] ou ISO 8601; variant null, um pacote de dados\n"
        "em JSON ({\"fields\":...}) ou @arquivo, senão o próprio texto; dataset um pacote de "
        "dados;\n"
        "JSON array [...] ou @arquivo."));
    parser.addHelpOption();
    parser.addVersionOption();
    const QCommandLineOption host(QStringLiteral("host"),
                                  QStringLiteral("Servidor (padrão 127.0.0.1)."),
                                  QStringLiteral("H"), QStringLiteral("127.0.0.1"));
    const QCommandLineOption port(QStringLiteral("port"), QStringLiteral("Porta (padrão 3063)."),
                                  QStringLiteral("P"), QStringLiteral("3063"));
    const QCommandLineOption json(QStringLiteral("json"),
                                  QStringLiteral("Resposta em JSON, para programas."));
    const QCommandLineOption accessCode(QStringLiteral("access-code"),
                                        QStringLiteral("Código de acesso (DSAutentica)."),
                                        QStringLiteral("X"), QString::fromLatin1(kAccessCode));
    const QCommandLineOption list(QStringLiteral("list"),
                                  QStringLiteral("Lista o catálogo de métodos."));
    const QCommandLineOption timeout(
        QStringLiteral("timeout"),
        QStringLiteral("Espera máxima por uma resposta, em ms (padrão 60000)."),
        QStringLiteral("MS"), QStringLiteral("60000"));
    const QCommandLineOption tls(
        QStringLiteral("tls"),
        QStringLiteral("Conecta por TLS; o certificado do servidor deve nomear --host."));
    const QCommandLineOption caFile(
        QStringLiteral("ca-file"),
        QStringLiteral("Com --tls: confia só nestes certificados (PEM), não nos do sistema."),
        QStringLiteral("FILE"));
    parser.addOptions({host, port, json, accessCode, list, timeout, tls, caFile});
    parser.addPositionalArgument(QStringLiteral("método"),
                                 QStringLiteral("Classe.Método, como em --list."));
    parser.addPositionalArgument(QStringLiteral("argumentos"),
                                 QStringLiteral("Um por parâmetro, na ordem."),
                                 QStringLiteral("[argumentos...]"));
    // Arguments such as "-7" belong to the method, not to us.
    parser.setOptionsAfterPositionalArgumentsMode(QCommandLineParser::ParseAsPositionalArguments);
    if (!parser.parse(QCoreApplication::arguments()))
        return usageError(parser.errorText());
    if (parser.isSet(QStringLiteral("help"))) {
        print(stdout, parser.helpText().toUtf8());
        return 0;
    }
    if (parser.isSet(QStringLiteral("version"))) {
        print(
            stdout,
            QStringLiteral("tavo-call %1\n").arg(QCoreApplication::applicationVersion()).toUtf8());
        return 0;
    }
    if (parser.isSet(list)) {
        print(stdout, parser.isSet(json) ? catalogJson() : catalogText().toUtf8());
        return 0;
    }

    QStringList positional = parser.positionalArguments();
    if (positional.isEmpty())
        return usageError(QStringLiteral("falta o método (Classe.Método)"));
    const QString methodName = positional.takeFirst();
    const MethodInfo *method = findServerMethod(methodName);
    if (!method)
        return usageError(QStringLiteral("método desconhecido: %1 (veja --list)").arg(methodName));
    bool ok = false;
    const uint portNumber = parser.value(port).toUInt(&ok);
    if (!ok || portNumber == 0 || portNumber > 65535)
        return usageError(QStringLiteral("porta inválida: %1").arg(parser.value(port)));
    const int timeoutMs = parser.value(timeout).toInt(&ok);
    if (!ok || timeoutMs <= 0)
        return usageError(
            QStringLiteral("tempo de espera inválido: %1").arg(parser.value(timeout)));
    if (positional.size() != method->paramCount)
        return usageError(QStringLiteral("%1 recebe %2 argumento(s); foram dados %3")
                              .arg(method->commandText)
                              .arg(method->paramCount)
                              .arg(positional.size()));

    try {
        TDBXConnection connection;
        ConnectTimeouts timeouts;
        timeouts.readMs = timeoutMs;
        TlsSettings tlsSettings;
        tlsSettings.enabled = parser.isSet(tls) || parser.isSet(caFile);
        tlsSettings.caFile = parser.value(caFile);
        connection.open(parser.value(host), quint16(portNumber),
                        {{QStringLiteral("DriverName"), QStringLiteral("DataSnap")},
                         {QStringLiteral("HostName"), parser.value(host)},
                         {QStringLiteral("port"), QString::number(portNumber)},
                         {QStringLiteral("DSAutentica"), parser.value(accessCode)}},
                        timeouts, tlsSettings);
        const CallResult result = callThroughProxy(connection, *method, positional);
        print(stdout, parser.isSet(json) ? formatJson(result) : formatText(result).toUtf8());
        return 0;
    } catch (const EBadArgument &e) {
        return usageError(e.message());
    } catch (const Exception &e) {
        print(stderr, QStringLiteral("tavo-call: %1\n").arg(e.message()).toUtf8());
        return 1;
    }
}
