#pragma once

#include <QPushButton>

namespace tavo {

// A flat push button with a hand cursor whose frame shows only under the mouse or while
// pressed, and a dotted focus mark while it has the keyboard focus; optionally with its icon
// above the caption.
class FlatButton : public QPushButton
{
    Q_OBJECT
public:
    FlatButton(const QString &caption, const QIcon &icon, bool iconAbove,
               QWidget *parent = nullptr);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void paintFocusMark();

    bool m_iconAbove;
};

} // namespace tavo
