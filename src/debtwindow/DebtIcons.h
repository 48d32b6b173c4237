#pragma once

#include <QIcon>
#include <QPixmap>

namespace tavo {

// The window's pictures, drawn from our own SVG files in the resources.
enum class DebtIcon {
    MarkEmpty,  // unmarked row
    MarkTicked, // marked row
    LightRed,   // overdue
    LightGreen, // not yet due
    Padlock,    // blocked row
    MarcarTodos,
    Desmarcar,
    Vencidas,
    AVencer,
    GerarBoleto,
    Sair,
};

// The picture at `size` device-independent pixels, transparent around it; cached.
// Drawn from the SVG at `size` logical pixels for a device of `dpr` pixels each: crisp on
// high-DPI screens.
QPixmap debtPixmap(DebtIcon icon, int size = 16, qreal dpr = 1.0);
QIcon debtIcon(DebtIcon icon, int size = 16);

} // namespace tavo
