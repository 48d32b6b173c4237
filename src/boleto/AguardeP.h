#pragma once

#include <QWidget>

class QLabel;
class QProgressBar;

namespace tavo {

// The please-wait window shown while a boleto is being generated: borderless, translucent,
// centred on the window that asked for it. It has no behaviour of its own; the request
// sets its text, shows it and frees it.
class TFAguardeP : public QWidget
{
    Q_OBJECT
public:
    explicit TFAguardeP(QWidget *centreOn = nullptr);
    ~TFAguardeP() override;

    QLabel *Img = nullptr;          // background picture over the whole window
    QLabel *ImgGIF = nullptr;       // 48 x 48 picture, top left
    QLabel *LPrin = nullptr;        // the message
    QProgressBar *Gauge1 = nullptr; // thin bar along the bottom; nothing advances it
    QLabel *LbRecNo = nullptr;      // hidden

    static constexpr int kWidth = 225;
    static constexpr int kHeight = 58;
    static constexpr int kAlpha = 220; // of 255
};

// The please-wait window currently on screen, or null. Lets a test look at it while a
// request is under way (e.g. from a message it answers).
TFAguardeP *currentAguardeP();

} // namespace tavo
