#include "GradientPanel.h"

#include <QLinearGradient>
#include <QPainter>

namespace tavo {

GradientPanel::GradientPanel(const QColor &from, const QColor &to, Qt::Orientation direction,
                             QWidget *parent)
    : QFrame(parent), m_from(from), m_to(to), m_direction(direction)
{
}

void GradientPanel::paintEvent(QPaintEvent *event)
{
    QPainter painter(this);
    const QRectF r = rect();
    QLinearGradient gradient(r.topLeft(),
                             m_direction == Qt::Horizontal ? r.topRight() : r.bottomLeft());
    gradient.setColorAt(0, m_from);
    gradient.setColorAt(1, m_to);
    painter.fillRect(r, gradient);
    painter.end();
    QFrame::paintEvent(event);
}

} // namespace tavo
