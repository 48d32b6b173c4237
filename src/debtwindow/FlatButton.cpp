#include "FlatButton.h"

#include <QPainter>
#include <QStyleOptionButton>
#include <QStylePainter>

namespace tavo {

FlatButton::FlatButton(const QString &caption, const QIcon &icon, bool iconAbove, QWidget *parent)
    : QPushButton(icon, caption, parent), m_iconAbove(iconAbove)
{
    setFlat(true);
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::TabFocus);
    setAttribute(Qt::WA_Hover);
}

void FlatButton::paintEvent(QPaintEvent *event)
{
    if (!m_iconAbove) {
        QPushButton::paintEvent(event);
        paintFocusMark();
        return;
    }
    QStylePainter painter(this);
    QStyleOptionButton option;
    initStyleOption(&option);
    // The frame (flat: only when hovered or pressed), then icon and caption stacked.
    option.text.clear();
    option.icon = QIcon();
    painter.drawControl(QStyle::CE_PushButtonBevel, option);
    const QSize iconSz = iconSize();
    const QRect r = rect();
    const int textHeight = fontMetrics().height();
    const int top = r.top() + (r.height() - iconSz.height() - textHeight - 2) / 2;
    const QIcon::Mode mode = isEnabled() ? QIcon::Normal : QIcon::Disabled;
    painter.drawPixmap(r.left() + (r.width() - iconSz.width()) / 2, top,
                       icon().pixmap(iconSz, devicePixelRatioF(), mode));
    painter.setPen(
        palette().color(isEnabled() ? QPalette::Active : QPalette::Disabled, QPalette::ButtonText));
    painter.drawText(QRect(r.left(), top + iconSz.height() + 2, r.width(), textHeight),
                     Qt::AlignHCenter | Qt::AlignTop | Qt::TextShowMnemonic, text());
    painter.end();
    paintFocusMark();
}

void FlatButton::paintFocusMark()
{
    // The style draws no focus frame on a flat button; the keyboard user needs one, and these
    // buttons take the focus only from the keyboard.
    if (!hasFocus())
        return;
    QPainter painter(this);
    QPen pen(palette().color(QPalette::ButtonText));
    pen.setStyle(Qt::DotLine);
    painter.setPen(pen);
    painter.drawRect(rect().adjusted(2, 2, -3, -3));
}

} // namespace tavo
