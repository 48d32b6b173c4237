#pragma once

#include <QString>
#include <QStringView>

namespace tavo {

// The digits 0-9 of a text, in order; everything else is dropped ("11.222.333/0001-81" ->
// "11222333000181").
QString digitsOnly(QStringView text);

} // namespace tavo
