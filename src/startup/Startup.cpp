#include "Startup.h"

#include "connection/UDM.h"
#include "debtwindow/UConsDivTAVO.h"
#include "diagnostics/PackForm.h"
#include "platform/vcl/Application.h"
#include "platform/vcl/MessageDialog.h"
#include "shared/common/FormatSettings.h"

#include <memory>

namespace tavo {

QString offlineMessage()
{
    return QStringLiteral("Não será possível iniciar o sistema, pois o servidor está OFFLINE.\r"
                          "Entre em contato com o Administrador da Rede para ativação do Servidor "
                          "(diradarivo).\r"
                          "\r"
                          "O sistema será Finalizado.");
}

QStringList programArguments(int argc, const char *const *argv)
{
    QStringList arguments;
    for (int i = 1; i < argc; ++i)
        arguments.append(QString::fromLocal8Bit(argv[i]));
    return arguments;
}

int runStartup(const QStringList &arguments)
{
    const QString empresa = arguments.value(0);
    const QString cnpj = arguments.value(1);

    Application::setShowMainFormOnTaskbar(true);
    FormatSettings::initFromSystemLocale();

    if (cnpj == QLatin1String("design")) {
        auto *pkg = new TFrmPKG;
        pkg->exec();
        delete pkg;
    }

    Application::setTitle(QStringLiteral("Consulta Débitos TAVO"));

    auto dm = std::make_unique<TDM>();
    if (dm->ServidorAtivo) {
        // The taxpayer's lookups and debt list are asked for now: the server works them out
        // while the window is being built, and the window takes the answers when it shows.
        std::unique_ptr<TaxpayerLookahead> ahead;
        try {
            ahead = std::make_unique<TaxpayerLookahead>(serverConnection(), empresa, cnpj);
        } catch (const std::exception &) {
            // The window's own calls meet the same trouble and say so.
        }
        FConsDivTavo = new TFConsDivTavo;
        FConsDivTavo->lookahead = std::move(ahead);
        FConsDivTavo->vEmpresa = empresa;
        FConsDivTavo->vCNPJ = cnpj;
        FConsDivTavo->show();
        Application::run();
        delete FConsDivTavo; // normally gone already: the window frees itself on close
    } else {
        platformMessageBox(offlineMessage(), Application::title(), MsgKind::Error);
        dm.reset();
        Application::terminate();
    }
    return 0;
}

} // namespace tavo
