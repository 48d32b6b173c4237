#include "GridDelegates.h"

#include "DataSetGridModel.h"
#include "DebtIcons.h"
#include "DebtList.h"

#include <QPainter>

namespace tavo {

QColor GridRowDelegate::backgroundOf(const QStyleOptionViewItem &option, const QModelIndex &index)
{
    if (option.state & QStyle::State_Selected)
        return selectedRowColour();
    return (index.row() + 1) % 2 == 1 ? oddRowColour() : evenRowColour();
}

void GridRowDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option,
                            const QModelIndex &index) const
{
    QStyleOptionViewItem opt = option;
    initStyleOption(&opt, index);
    painter->fillRect(opt.rect, backgroundOf(option, index));
    // Only the colours change: the column's font (bold) stays, the text is always black.
    const QRect textRect = opt.rect.adjusted(2, 0, -2, 0);
    painter->save();
    painter->setFont(opt.font);
    painter->setPen(Qt::black);
    painter->drawText(
        textRect, int(opt.displayAlignment),
        QFontMetrics(opt.font).elidedText(opt.text, Qt::ElideRight, textRect.width()));
    painter->restore();
}

void DebtGridDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option,
                             const QModelIndex &index) const
{
    const auto *model = qobject_cast<const DataSetGridModel *>(index.model());
    const QString field = model ? model->gridColumn(index.column()).fieldName : QString();
    const bool marca = field.compare(DebtField::MARCA, Qt::CaseInsensitive) == 0;
    const bool venc = field.compare(DebtField::VENC, Qt::CaseInsensitive) == 0;
    if (!marca && !venc) {
        GridRowDelegate::paint(painter, option, index);
        return;
    }
    painter->fillRect(option.rect, backgroundOf(option, index));
    const auto isS = [&](const QString &name) {
        return model->fieldValue(index.row(), name).toString() == QLatin1String("S");
    };
    DebtIcon icon;
    if (marca)
        icon = isS(DebtField::BLOQUEADA) ? DebtIcon::Padlock
               : isS(DebtField::MARCA)   ? DebtIcon::MarkTicked
                                         : DebtIcon::MarkEmpty;
    else
        icon = model->fieldValue(index.row(), DebtField::VENC).toString() == QLatin1String("V")
                   ? DebtIcon::LightRed
                   : DebtIcon::LightGreen;
    painter->drawPixmap(option.rect.left() + 5, option.rect.top() + 1,
                        debtPixmap(icon, 16, painter->device()->devicePixelRatioF()));
}

} // namespace tavo
