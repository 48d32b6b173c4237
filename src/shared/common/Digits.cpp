/*
 * Keeps only the ASCII digits 0-9 of a text; other Unicode digits are dropped too.
 */
#include "shared/common/Digits.h"

namespace tavo {

QString digitsOnly(QStringView text)
{
    QString digits;
    digits.reserve(text.size());
    for (const QChar c : text)
        if (c >= u'0' && c <= u'9')
            digits.append(c);
    return digits;
}

} // namespace tavo
