#pragma once

#include <QColor>
#include <QHeaderView>

namespace tavo {

// The column titles of a data-aware grid: clickable, and the title under the mouse is
// highlighted, so the clerk sees which column a click will sort by.
class GridTitleHeader : public QHeaderView
{
    Q_OBJECT
public:
    explicit GridTitleHeader(QWidget *parent = nullptr);

    // The logical index of the title under the mouse; -1 when none.
    int hoveredSection() const { return m_hovered; }
    static QColor hotColour() { return QColor(210, 230, 210); }

protected:
    void paintSection(QPainter *painter, const QRect &rect, int logicalIndex) const override;
    bool viewportEvent(QEvent *event) override;

private:
    void setHovered(int logicalIndex);

    int m_hovered = -1;
};

} // namespace tavo
