#include "DebtIcons.h"

#include <QHash>
#include <QPainter>
#include <QSvgRenderer>
#include <QtMath>

namespace tavo {

namespace {

QString resourcePath(DebtIcon icon)
{
    switch (icon) {
    case DebtIcon::MarkEmpty:
        return QStringLiteral(":/debtwindow/marca_vazia.svg");
    case DebtIcon::MarkTicked:
        return QStringLiteral(":/debtwindow/marca_ok.svg");
    case DebtIcon::LightRed:
        return QStringLiteral(":/debtwindow/luz_vermelha.svg");
    case DebtIcon::LightGreen:
        return QStringLiteral(":/debtwindow/luz_verde.svg");
    case DebtIcon::Padlock:
        return QStringLiteral(":/debtwindow/cadeado.svg");
    case DebtIcon::MarcarTodos:
        return QStringLiteral(":/debtwindow/marcar_todos.svg");
    case DebtIcon::Desmarcar:
        return QStringLiteral(":/debtwindow/desmarcar.svg");
    case DebtIcon::Vencidas:
        return QStringLiteral(":/debtwindow/vencidas.svg");
    case DebtIcon::AVencer:
        return QStringLiteral(":/debtwindow/a_vencer.svg");
    case DebtIcon::GerarBoleto:
        return QStringLiteral(":/debtwindow/gerar_boleto.svg");
    case DebtIcon::Sair:
        return QStringLiteral(":/debtwindow/sair.svg");
    }
    return {};
}

} // namespace

QPixmap debtPixmap(DebtIcon icon, int size, qreal dpr)
{
    static QHash<quint64, QPixmap> cache;
    const int device = qCeil(size * dpr);
    const quint64 key = (quint64(icon) << 48) | (quint64(quint32(size)) << 24) | quint32(device);
    auto it = cache.constFind(key);
    if (it != cache.cend())
        return it.value();
    QPixmap pixmap(device, device);
    pixmap.fill(Qt::transparent);
    QSvgRenderer renderer(resourcePath(icon));
    QPainter painter(&pixmap);
    renderer.render(&painter, QRectF(0, 0, device, device));
    painter.end();
    pixmap.setDevicePixelRatio(qreal(device) / size);
    cache.insert(key, pixmap);
    return pixmap;
}

QIcon debtIcon(DebtIcon icon, int size)
{
    QIcon result;
    result.addPixmap(debtPixmap(icon, size));
    result.addPixmap(debtPixmap(icon, size * 2));
    return result;
}

} // namespace tavo
