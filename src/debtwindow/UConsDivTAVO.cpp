#include "UConsDivTAVO.h"

#include <QCloseEvent>
#include <QShowEvent>

namespace tavo {

TFConsDivTavo *FConsDivTavo = nullptr;
bool Carregando = false;
ClientDataSet *cdsLAN = nullptr;
ClientDataSet *cdsITENS = nullptr;

TFConsDivTavo::TFConsDivTavo(QWidget *parent) : QWidget(parent)
{
    setAttribute(Qt::WA_DeleteOnClose);
    Carregando = true;
}

TFConsDivTavo::~TFConsDivTavo()
{
    if (FConsDivTavo == this)
        FConsDivTavo = nullptr;
}

void TFConsDivTavo::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
}

void TFConsDivTavo::closeEvent(QCloseEvent *event)
{
    QWidget::closeEvent(event);
}

} // namespace tavo
