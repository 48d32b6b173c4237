#pragma once

#include <QColor>
#include <QStyledItemDelegate>

namespace tavo {

// The grids' cell colours: alternating by record number (from 1, in the current order), and
// one colour on every cell of the current row, focused or not; text always black.
class GridRowDelegate : public QStyledItemDelegate
{
    Q_OBJECT
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    static QColor oddRowColour() { return QColor(218, 218, 197); }
    static QColor evenRowColour() { return QColor(236, 236, 217); }
    static QColor selectedRowColour() { return QColor(210, 230, 210); }

    void paint(QPainter *painter, const QStyleOptionViewItem &option,
               const QModelIndex &index) const override;

protected:
    // The background the cell was painted with.
    static QColor backgroundOf(const QStyleOptionViewItem &option, const QModelIndex &index);
};

// The debt grid: the row colours, and pictures instead of text in the MARCA cell (box, ticked
// box, or padlock on a blocked row) and the VENC cell (red light overdue, green otherwise).
// The columns are told apart by their field, so moved columns keep their pictures.
class DebtGridDelegate : public GridRowDelegate
{
    Q_OBJECT
public:
    using GridRowDelegate::GridRowDelegate;

    void paint(QPainter *painter, const QStyleOptionViewItem &option,
               const QModelIndex &index) const override;
};

} // namespace tavo
