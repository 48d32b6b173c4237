#include "BoletoRequestSupport.h"

#include "shared/common/Exceptions.h"

namespace tavo {

int companyCode(const QString &empresa)
{
    bool ok = false;
    const int code = empresa.toInt(&ok, 10);
    if (!ok)
        throw EConvertError(QStringLiteral("'%1' não é um valor inteiro válido").arg(empresa));
    return code;
}

QString keepNumberChars(const QString &text, QChar decimalSeparator)
{
    QString kept;
    bool separatorKept = false;
    bool signKept = false;
    // From the last character to the first, so that of several separators the last one stays.
    for (qsizetype i = text.size() - 1; i >= 0; --i) {
        const QChar c = text.at(i);
        if (c == decimalSeparator && !separatorKept) {
            separatorKept = true;
            kept.prepend(c);
        } else if ((c == u'+' || c == u'-') && i == 0 && !signKept) {
            signKept = true;
            kept.prepend(c);
        } else if (c >= u'0' && c <= u'9') {
            kept.prepend(c);
        }
    }
    return kept;
}

} // namespace tavo
