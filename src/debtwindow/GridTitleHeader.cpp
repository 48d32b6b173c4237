#include "GridTitleHeader.h"

#include <QMouseEvent>
#include <QPainter>
#include <QStyleOptionHeader>

namespace tavo {

GridTitleHeader::GridTitleHeader(QWidget *parent) : QHeaderView(Qt::Horizontal, parent)
{
    setSectionsClickable(true);
    setMouseTracking(true);
    viewport()->setMouseTracking(true);
}

void GridTitleHeader::setHovered(int logicalIndex)
{
    if (logicalIndex == m_hovered)
        return;
    m_hovered = logicalIndex;
    viewport()->update();
}

bool GridTitleHeader::viewportEvent(QEvent *event)
{
    switch (event->type()) {
    case QEvent::MouseMove:
        setHovered(logicalIndexAt(static_cast<QMouseEvent *>(event)->position().toPoint()));
        break;
    case QEvent::Leave:
    case QEvent::Hide:
        setHovered(-1);
        break;
    default:
        break;
    }
    return QHeaderView::viewportEvent(event);
}

void GridTitleHeader::paintSection(QPainter *painter, const QRect &rect, int logicalIndex) const
{
    if (logicalIndex != m_hovered || !rect.isValid()) {
        QHeaderView::paintSection(painter, rect, logicalIndex);
        return;
    }
    QStyleOptionHeader option;
    initStyleOption(&option);
    initStyleOptionForIndex(&option, logicalIndex);
    option.rect = rect;
    option.state |= QStyle::State_MouseOver;
    painter->save();
    style()->drawControl(QStyle::CE_HeaderSection, &option, painter, this);
    // Inside the section's frame, under its title.
    painter->fillRect(rect.adjusted(1, 1, -2, -2), hotColour());
    style()->drawControl(QStyle::CE_HeaderLabel, &option, painter, this);
    painter->restore();
}

} // namespace tavo
