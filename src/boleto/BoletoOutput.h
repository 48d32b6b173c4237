#pragma once

#include "shared/common/Exceptions.h"

#include <QByteArray>
#include <QString>

namespace tavo {

// The boleto file could not be written.
class EFCreateError : public Exception
{
public:
    using Exception::Exception;
};

// Where every boleto request writes its PDF: "quaro.pdf" beside the executable, or in the
// user's cache folder when the executable's folder may not be written.
QString boletoFilePath();

// Replaces the file at `path` with `pdf` as a whole: written beside it, then renamed over
// it, so that a failed write leaves the earlier boleto as it was. Throws EFCreateError.
void writeBoletoFile(const QString &path, const QByteArray &pdf);

} // namespace tavo
