#include "AguardeP.h"

#include <QFont>
#include <QLabel>
#include <QPainter>
#include <QPixmap>
#include <QProgressBar>
#include <QSvgRenderer>

namespace tavo {

namespace {

TFAguardeP *current = nullptr;

// Our own pictures, kept as SVG text so that the window needs no resource files.
constexpr char kBackgroundSvg[] =
    R"svg(<svg xmlns="http://www.w3.org/2000/svg" width="225" height="58">
  <defs>
    <linearGradient id="g" x1="0" y1="0" x2="0" y2="1">
      <stop offset="0" stop-color="#2d5d8a"/>
      <stop offset="1" stop-color="#14314f"/>
    </linearGradient>
  </defs>
  <rect width="225" height="58" fill="url(#g)"/>
  <path d="M0 40 C60 28 140 52 225 34 L225 58 L0 58 Z" fill="#ffffff" fill-opacity="0.07"/>
</svg>)svg";

// A page with a bar code and a turning arrow: "a document is being made".
constexpr char kPictureSvg[] = R"svg(<svg xmlns="http://www.w3.org/2000/svg" width="48" height="48">
  <rect x="10" y="6" width="26" height="34" rx="2" fill="#f4f6f8" stroke="#9fb3c8"/>
  <g fill="#1d2b3a">
    <rect x="14" y="26" width="1.5" height="9"/><rect x="17" y="26" width="3" height="9"/>
    <rect x="21.5" y="26" width="1.5" height="9"/><rect x="24.5" y="26" width="2.5" height="9"/>
    <rect x="28.5" y="26" width="1.5" height="9"/><rect x="31" y="26" width="2" height="9"/>
  </g>
  <rect x="14" y="11" width="18" height="2" fill="#9fb3c8"/>
  <rect x="14" y="16" width="12" height="2" fill="#9fb3c8"/>
  <circle cx="36" cy="36" r="8" fill="#3fae5a"/>
  <path d="M32 36 a4 4 0 1 1 4 4" fill="none" stroke="#ffffff" stroke-width="2"/>
  <path d="M31 33 L32 37 L35 35 Z" fill="#ffffff"/>
</svg>)svg";

QPixmap renderSvg(const char *svg, QSize size)
{
    QPixmap pixmap(size);
    pixmap.fill(Qt::transparent);
    QSvgRenderer renderer{QByteArray(svg)};
    QPainter painter(&pixmap);
    renderer.render(&painter);
    return pixmap;
}

} // namespace

TFAguardeP::TFAguardeP(QWidget *centreOn) : QWidget(nullptr, Qt::Window | Qt::FramelessWindowHint)
{
    setObjectName(QStringLiteral("FAguardeP"));
    setWindowTitle(QStringLiteral("Aguarde ..."));
    setFixedSize(kWidth, kHeight);
    setWindowOpacity(kAlpha / 255.0);

    Img = new QLabel(this);
    Img->setGeometry(0, 0, kWidth, kHeight);
    Img->setPixmap(renderSvg(kBackgroundSvg, size()));

    ImgGIF = new QLabel(this);
    ImgGIF->setGeometry(0, 0, 48, 48);
    ImgGIF->setPixmap(renderSvg(kPictureSvg, QSize(48, 48)));

    LPrin = new QLabel(QStringLiteral("Aguarde..."), this);
    LPrin->setObjectName(QStringLiteral("LPrin"));
    LPrin->setGeometry(56, 11, 160, 26);
    LPrin->setAlignment(Qt::AlignCenter);
    QFont font(QStringLiteral("Tahoma"));
    font.setPointSize(10);
    font.setBold(true);
    LPrin->setFont(font);
    LPrin->setStyleSheet(QStringLiteral("color: white; background: transparent;"));

    Gauge1 = new QProgressBar(this);
    Gauge1->setGeometry((kWidth - 220) / 2, kHeight - 2, 220, 2);
    Gauge1->setRange(0, 100);
    Gauge1->setValue(0);
    Gauge1->setTextVisible(false);
    Gauge1->setStyleSheet(QStringLiteral("QProgressBar { border: none; background: #404040; }"
                                         "QProgressBar::chunk { background: #90ee90; }"));

    LbRecNo = new QLabel(this);
    LbRecNo->hide();

    if (centreOn) {
        const QRect area = centreOn->window()->frameGeometry();
        move(area.center() - rect().center());
    }
    current = this;
}

TFAguardeP::~TFAguardeP()
{
    if (current == this)
        current = nullptr;
}

TFAguardeP *currentAguardeP()
{
    return current;
}

} // namespace tavo
