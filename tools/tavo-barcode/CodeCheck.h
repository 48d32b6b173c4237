#pragma once
// Reads a bar code or linha digitável of either kind back: which kind, what it holds, and
// whether every check digit is right.

#include <QDate>
#include <QList>
#include <QPair>
#include <QString>

namespace tavo::barcode {

using Lines = QList<QPair<QString, QString>>; // name, value, in print order

// Digits of `code` (blanks, dots and hyphens dropped) checked as a 44-digit bar code or a
// 47/48-digit linha digitável. Throws std::invalid_argument with the reason when the
// length, the kind or a check digit is wrong. `today` places a due-date factor in its
// cycle (the date nearest to it).
Lines checkCode(const QString &code, const QDate &today);

} // namespace tavo::barcode
