#include "platform/vcl/DateEdit.h"

#include "platform/vcl/Clock.h"
#include "shared/common/Exceptions.h"
#include "shared/common/FormatSettings.h"

#include <QAction>
#include <QCalendarWidget>
#include <QFrame>
#include <QPainter>
#include <QVBoxLayout>

namespace tavo {

namespace {

// A small calendar sheet, drawn here so the edit needs no picture file.
QIcon calendarIcon()
{
    QPixmap pixmap(16, 16);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setPen(QColor(70, 70, 70));
    p.setBrush(Qt::white);
    p.drawRect(1, 2, 13, 12);
    p.fillRect(2, 3, 12, 3, QColor(64, 128, 128));
    p.setPen(QColor(90, 90, 90));
    for (int y = 8; y <= 12; y += 2)
        for (int x = 3; x <= 12; x += 3)
            p.drawPoint(x, y);
    p.end();
    return QIcon(pixmap);
}

} // namespace

TDateEdit::TDateEdit(QWidget *parent) : QLineEdit(parent)
{
    m_dropDown = addAction(calendarIcon(), QLineEdit::TrailingPosition);
    m_dropDown->setToolTip(QStringLiteral("Calendário"));
    connect(m_dropDown, &QAction::triggered, this, &TDateEdit::showCalendar);

    m_popup = new QFrame(this, Qt::Popup);
    m_popup->setFrameShape(QFrame::Box);
    auto *layout = new QVBoxLayout(m_popup);
    layout->setContentsMargins(1, 1, 1, 1);
    m_calendar = new QCalendarWidget(m_popup);
    m_calendar->setGridVisible(true);
    layout->addWidget(m_calendar);
    connect(m_calendar, &QCalendarWidget::clicked, this, [this](QDate date) {
        setDate(date);
        m_popup->hide();
        setFocus();
    });
    connect(m_calendar, &QCalendarWidget::activated, this, [this](QDate date) {
        setDate(date);
        m_popup->hide();
        setFocus();
    });
}

TDateEdit::~TDateEdit() = default;

void TDateEdit::setDate(const QDate &date)
{
    setText(dateToStr(date));
}

QDate TDateEdit::date() const
{
    try {
        return strToDate(text());
    } catch (const EConvertError &) {
        return {};
    }
}

void TDateEdit::showCalendar()
{
    const QDate current = date();
    m_calendar->setSelectedDate(current.isValid() ? current : today());
    m_popup->adjustSize();
    m_popup->move(mapToGlobal(QPoint(0, height())));
    m_popup->show();
    m_calendar->setFocus();
}

} // namespace tavo
