// The debt window's marking handlers: grid clicks, the four buttons and the year list.
#include "UConsDivTAVO.h"

#include "DebtGridModel.h"
#include "platform/vcl/Application.h"
#include "shared/common/FormatSettings.h"

#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QListWidget>
#include <QMouseEvent>
#include <QPushButton>
#include <QShortcut>
#include <QSignalBlocker>
#include <QTableView>

namespace tavo {

// Each button runs its handler through a lambda. The widgets must already exist, which buildLayout
// ensures.
void TFConsDivTavo::connectHandlers()
{
    connect(BtnSair, &QPushButton::clicked, this, [this] { BtnSairClick(); });
    connect(BtnImprimir, &QPushButton::clicked, this, [this] { BtnImprimirClick(); });
    connect(btnMarcaTodos, &QPushButton::clicked, this, [this] { btnMarcaTodosClick(); });
    connect(btnDesmarcar, &QPushButton::clicked, this, [this] { btnDesmarcarClick(); });
    connect(btnVencidas, &QPushButton::clicked, this, [this] { btnVencidasClick(); });
    connect(btnAVencer, &QPushButton::clicked, this, [this] { btnAVencerClick(); });
    // Only the user's changes: code that checks or unchecks entries blocks the signal.
    connect(LSTAno, &QListWidget::itemChanged, this, [this](QListWidgetItem *entry) {
        // The item's row is passed, and LSTAnoChange looks the item up again from it.
        LSTAnoChange(LSTAno->row(entry), entry->checkState() == Qt::Checked);
    });
    connect(DBGrid1, &QTableView::clicked, this, [this] { DBGrid1CellClick(); });
    connect(DBGrid1->horizontalHeader(), &QHeaderView::sectionClicked, this,
            [this](int logical) { DBGrid1TitleClick(logical); });
    // With the window context, F5 reloads while the window is active, whichever child has focus.
    auto *reload = new QShortcut(QKeySequence(Qt::Key_F5), this);
    reload->setContext(Qt::WindowShortcut);
    connect(reload, &QShortcut::activated, this, [this] { RecarregaDebitos(); });
    // The grid's keys come through eventFilter. The viewport's mouse events were routed there in
    // buildGrid.
    DBGrid1->installEventFilter(this);
}

// A key press on the grid is consumed only when DBGrid1KeyDown returns true. Mouse moves and
// presses on the viewport only update PosicaoMouse and are never consumed. Because a press updates
// the position before the release emits clicked, DBGrid1CellClick sees the cell that was pressed.
bool TFConsDivTavo::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == DBGrid1 && event->type() == QEvent::KeyPress &&
        DBGrid1KeyDown(*static_cast<QKeyEvent *>(event)))
        return true;
    if (watched == DBGrid1->viewport() &&
        (event->type() == QEvent::MouseMove || event->type() == QEvent::MouseButtonPress)) {
        const QPoint p = static_cast<QMouseEvent *>(event)->position().toPoint();
        DBGrid1MouseMove(p.x(), p.y());
    }
    return QWidget::eventFilter(watched, event);
}

// For example, a pointer over the first visible data column and the second visible row gives
// visual column 0 and visual row 1, so PosicaoMouse becomes (1, 2). A pointer outside any cell
// gives (-1, -1).
void TFConsDivTavo::DBGrid1MouseMove(int x, int y)
{
    // Grid coordinates as the clerk sees them: column 0 is the row indicator and row 0 the
    // titles, so data cells count from 1, in the columns' visual order.
    const int visualColumn = DBGrid1->horizontalHeader()->visualIndexAt(x);
    const int row = DBGrid1->rowAt(y);
    if (visualColumn < 0 || row < 0)
        PosicaoMouse = QPoint(-1, -1);
    else
        PosicaoMouse = QPoint(visualColumn + 1, DBGrid1->verticalHeader()->visualIndex(row) + 1);
}

void TFConsDivTavo::DBGrid1CellClick()
{
    // The rule is positional: whatever column sits first in the grid toggles the mark.
    if (PosicaoMouse.x() != 1)
        return;
    AlternaMarca();
}

// Space with no modifiers returns true even while it auto-repeats, so repeated spaces are
// swallowed rather than passed to the grid. Other keys, and Space with a modifier, reach the grid.
// The keypad flag is ignored.
bool TFConsDivTavo::DBGrid1KeyDown(const QKeyEvent &key)
{
    const auto modifiers = key.modifiers() & ~Qt::KeypadModifier;
    if (key.key() != Qt::Key_Space || modifiers != Qt::NoModifier)
        return false;
    // Held down, the key would flip the mark back and forth: one press, one toggle.
    if (!key.isAutoRepeat())
        AlternaMarca();
    return true;
}

// Nothing happens while Carregando is set or the list is closed or empty. When toggleCurrent
// reports a Simples Nacional row, only the message appears and the totals are not redrawn.
void TFConsDivTavo::AlternaMarca()
{
    if (Carregando || !cdsVis.active() || cdsVis.isEmpty())
        return;
    if (rules().toggleCurrent() == MarkClick::SimplesNacional) {
        msg.Execute(
            MsgKind::Information,
            QStringLiteral("Não não é possível selecionar os débitos do simples nacional."));
        return;
    }
    MostraTotais();
}

// dsVis maps the clicked logical column to its field. The list is re-indexed on that field and, if
// open, returns to its first record.
void TFConsDivTavo::DBGrid1TitleClick(int logicalColumn)
{
    Application::processMessages();
    cdsVis.setIndexFieldNames(dsVis->gridColumn(logicalColumn).fieldName);
    if (cdsVis.active())
        cdsVis.first();
}

void TFConsDivTavo::btnMarcaTodosClick()
{
    rules().markAll();
    MostraTotais();
}

// The blocker keeps each uncheck from firing itemChanged, which would call MarcaAno once per year.
// It goes out of scope before unmarkAll clears every mark at once.
void TFConsDivTavo::btnDesmarcarClick()
{
    {
        const QSignalBlocker codeUnchecks(LSTAno);
        for (int i = 0; i < LSTAno->count(); ++i)
            LSTAno->item(i)->setCheckState(Qt::Unchecked);
    }
    rules().unmarkAll();
    MostraTotais();
}

void TFConsDivTavo::btnVencidasClick()
{
    MarcaVencidos(QStringLiteral("V"));
}

void TFConsDivTavo::btnAVencerClick()
{
    MarcaVencidos(QStringLiteral("A"));
}

// An index with no entry yields a null item, and nothing happens.
void TFConsDivTavo::LSTAnoChange(int index, bool checked)
{
    if (QListWidgetItem *entry = LSTAno->item(index))
        MarcaAno(entry->text(), checked);
}

void TFConsDivTavo::MarcaAno(const QString &Ano, bool Check)
{
    rules().markYear(Ano, Check);
    MostraTotais();
}

void TFConsDivTavo::MarcaVencidos(const QString &Tipo)
{
    rules().markDue(Tipo);
    MostraTotais();
}

void TFConsDivTavo::VerificaMarcados(bool Check)
{
    rules().addCurrentRow(Check);
    MostraTotais();
}

// The seven amounts of m_totals are written with the pattern 0.00. The counters and lTotalGeral
// are not updated here.
void TFConsDivTavo::MostraTotais()
{
    const QString pattern = QStringLiteral("0.00");
    LValorOriginal->setText(formatFloat(pattern, m_totals.vOrig));
    LCorrecao->setText(formatFloat(pattern, m_totals.vCorr));
    LMulta->setText(formatFloat(pattern, m_totals.vMulta));
    LJuros->setText(formatFloat(pattern, m_totals.vJuros));
    LHonorarios->setText(formatFloat(pattern, m_totals.vHono));
    LDesconto->setText(formatFloat(pattern, m_totals.vDescon));
    lTotal->setText(formatFloat(pattern, m_totals.vTotal));
}

} // namespace tavo
