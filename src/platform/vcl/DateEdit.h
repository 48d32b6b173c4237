#pragma once

#include <QDate>
#include <QLineEdit>

class QCalendarWidget;
class QFrame;

namespace tavo {

// A date edit: free text (the short date format, "dd/mm/yyyy") with a drop-down calendar
// behind the button at its right end. The text is not checked while typed: whoever reads it
// converts it with strToDate and deals with a text that is no date.
class TDateEdit : public QLineEdit
{
    Q_OBJECT
public:
    explicit TDateEdit(QWidget *parent = nullptr);
    ~TDateEdit() override;

    // Writes the date in the short date format.
    void setDate(const QDate &date);
    // The date the text stands for; invalid when it stands for none.
    QDate date() const;

    // Drops the calendar down, on the edit's date (today when the text is no date).
    void showCalendar();
    QCalendarWidget *calendar() const { return m_calendar; }
    QAction *dropDownAction() const { return m_dropDown; }

private:
    QAction *m_dropDown = nullptr;
    QFrame *m_popup = nullptr;
    QCalendarWidget *m_calendar = nullptr;
};

} // namespace tavo
