#include "BoletoOutput.h"

#include "platform/vcl/Application.h"

#include <QDir>
#include <QSaveFile>

namespace tavo {

QString boletoFilePath()
{
    return Application::outputFilePath(QStringLiteral("quaro.pdf"));
}

void writeBoletoFile(const QString &path, const QByteArray &pdf)
{
    QSaveFile file(path);
    const auto fail = [&] {
        throw EFCreateError(QStringLiteral("Não foi possível gravar o arquivo \"%1\": %2")
                                .arg(QDir::toNativeSeparators(path), file.errorString()));
    };
    if (!file.open(QIODevice::WriteOnly))
        fail();
    if (file.write(pdf) != pdf.size())
        fail();
    if (!file.commit())
        fail();
}

} // namespace tavo
