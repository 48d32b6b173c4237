#pragma once

#include <QColor>
#include <QFrame>

namespace tavo {

// A panel filled with a linear gradient from one colour to another.
class GradientPanel : public QFrame
{
    Q_OBJECT
public:
    GradientPanel(const QColor &from, const QColor &to, Qt::Orientation direction,
                  QWidget *parent = nullptr);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QColor m_from;
    QColor m_to;
    Qt::Orientation m_direction;
};

} // namespace tavo
