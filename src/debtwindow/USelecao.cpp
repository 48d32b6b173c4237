/*
 * A modal picker lists the packet in Dados, in CNPJ and NOME columns, so one registration can be
 * chosen. Dados is loaded into cdsCons on the dialog's first show. Confirma or a double click
 * accepts, and Sair or Escape rejects. A title click sorts the list by that column. After
 * acceptance the caller reads the current row of cdsCons.
 */
#include "USelecao.h"

#include "DataSetGridModel.h"
#include "GridDelegates.h"
#include "GridTitleHeader.h"
#include "platform/vcl/Application.h"
#include "platform/vcl/MessageDialog.h"

#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QTableView>

namespace tavo {

TFSelecao::TFSelecao(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("FSelecao"));
    setWindowTitle(QStringLiteral("Selecione"));
    // No title-bar buttons: Confirma, Sair, a double click and Escape are the only ways out.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    setFixedSize(600, 318);
    QFont font(QStringLiteral("Tahoma"));
    font.setPixelSize(11);
    setFont(font);
    cdsCons.name = QStringLiteral("cdsCons");

    LNome = new QLabel(QStringLiteral("Selecione um Cadastro"), this);
    QFont heading = font;
    heading.setPixelSize(16);
    heading.setBold(true);
    LNome->setFont(heading);
    LNome->setGeometry(8, 6, 584, 22);

    // The two columns are 140 and 416 pixels wide. Their 556 pixels fit the 584-pixel grid beside
    // its 12-pixel indicator.
    dsCons = new DataSetGridModel(
        cdsCons,
        {{QStringLiteral("CNPJ_CNT"), QStringLiteral("CNPJ"), 140, Qt::AlignLeft, false, {}},
         {QStringLiteral("NOME_CNT"), QStringLiteral("NOME"), 416, Qt::AlignLeft, false, {}}},
        this);
    DBGrid1 = new QTableView(this);
    DBGrid1->setObjectName(QStringLiteral("DBGrid1"));
    DBGrid1->setGeometry(8, 32, 584, 236);
    DBGrid1->setEditTriggers(QAbstractItemView::NoEditTriggers);
    DBGrid1->setSelectionBehavior(QAbstractItemView::SelectRows);
    DBGrid1->setSelectionMode(QAbstractItemView::SingleSelection);
    DBGrid1->setItemDelegate(new GridRowDelegate(DBGrid1));
    DBGrid1->setHorizontalHeader(new GridTitleHeader(DBGrid1));
    DBGrid1->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    DBGrid1->verticalHeader()->setDefaultSectionSize(18);
    DBGrid1->verticalHeader()->setFixedWidth(12);
    DBGrid1->horizontalHeader()->setSectionsClickable(true);
    DBGrid1->horizontalHeader()->setHighlightSections(false);
    DBGrid1->horizontalHeader()->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    DBGrid1->setToolTip(qtLineBreaks(gridHint()));
    // The filter on the grid is there only to swallow Ctrl+Delete.
    DBGrid1->installEventFilter(this);
    // The model is attached after the view is fully configured.
    dsCons->attachView(DBGrid1);
    connect(DBGrid1, &QTableView::doubleClicked, this, [this] { DBGrid1DblClick(); });
    connect(DBGrid1->horizontalHeader(), &QHeaderView::sectionClicked, this,
            [this](int logical) { DBGrid1TitleClick(logical); });

    BtnConfirma = new QPushButton(QStringLiteral("&Confirma"), this);
    BtnConfirma->setGeometry(404, 278, 90, 30);
    connect(BtnConfirma, &QPushButton::clicked, this, &QDialog::accept);
    BtnSair = new QPushButton(QStringLiteral("&Sair"), this);
    BtnSair->setGeometry(502, 278, 90, 30);
    connect(BtnSair, &QPushButton::clicked, this, &QDialog::reject);
    // As the default button, Confirma is the one Enter presses.
    BtnConfirma->setDefault(true);
}

TFSelecao::~TFSelecao()
{
    // The grid's model watches cdsCons, a member that dies before the dialog's children.
    delete dsCons;
    dsCons = nullptr;
}

// The two lines are separated by a lone carriage return, the form qtLineBreaks receives.
QString TFSelecao::gridHint()
{
    return QStringLiteral("Clique 2x para Selecionar um Registro.\r"
                          "Ou Marque o Registro Clicando 1x e Clique em [Confirma].");
}

// The list is closed first, so the open that follows reflects the packet now in Dados.
void TFSelecao::FormShow()
{
    cdsCons.close();
    cdsCons.setData(Dados);
    cdsCons.open();
}

// The m_shown flag restricts loading to the first show. A later show after a hide keeps cdsCons as
// it was, even if Dados has changed. Focus then goes to the grid, so arrow keys and Ctrl+Delete
// reach it.
void TFSelecao::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    if (!m_shown) {
        m_shown = true;
        FormShow();
        DBGrid1->setFocus();
    }
}

void TFSelecao::DBGrid1DblClick()
{
    accept();
}

// This follows the same steps as the debt window: the clicked column's field becomes the index,
// then the list goes back to its first record.
void TFSelecao::DBGrid1TitleClick(int logicalColumn)
{
    Application::processMessages();
    cdsCons.setIndexFieldNames(dsCons->gridColumn(logicalColumn).fieldName);
    if (cdsCons.active())
        cdsCons.first();
}

// Escape goes through the Sair button, so it ends in the same reject as a click.
void TFSelecao::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Escape) {
        BtnSair->click();
        return;
    }
    QDialog::keyPressEvent(event);
}

bool TFSelecao::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == DBGrid1 && event->type() == QEvent::KeyPress) {
        const auto *key = static_cast<QKeyEvent *>(event);
        // Ctrl+Delete would delete a row in a data-aware grid: swallowed. Other modifiers pass.
        const auto modifiers = key->modifiers() & ~Qt::KeypadModifier;
        if (key->key() == Qt::Key_Delete && modifiers == Qt::ControlModifier)
            return true;
    }
    return QDialog::eventFilter(watched, event);
}

} // namespace tavo
