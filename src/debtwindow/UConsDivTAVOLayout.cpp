// The debt window's fixed layout: positions, sizes, colours and fonts of its components.
#include "UConsDivTAVO.h"

#include "DebtGridModel.h"
#include "DebtIcons.h"
#include "FlatButton.h"
#include "GradientPanel.h"
#include "GridDelegates.h"
#include "GridTitleHeader.h"
#include "platform/vcl/DateEdit.h"

#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QListWidget>
#include <QTableView>

namespace tavo {

namespace {

// Sizes are in pixels, like every geometry in this layout, so text keeps its size relative to the
// fixed boxes around it; windowFont(13, true) gives 13-pixel bold Tahoma.
QFont windowFont(int pixelSize, bool bold = false, const QString &family = QStringLiteral("Tahoma"))
{
    QFont font(family);
    font.setPixelSize(pixelSize);
    font.setBold(bold);
    return font;
}

// A plain QWidget or QFrame paints nothing of its palette's Window colour unless auto-fill is on;
// without the last call the colour would be set but never drawn.
void setBackground(QWidget *widget, const QColor &colour)
{
    QPalette palette = widget->palette();
    palette.setColor(QPalette::Window, colour);
    widget->setPalette(palette);
    widget->setAutoFillBackground(true);
}

// Only WindowText changes, the role QLabel draws its text with, so the label's background stays
// whatever the parent paints.
void setTextColour(QLabel *label, const QColor &colour)
{
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, colour);
    label->setPalette(palette);
}

// The label is parented, so the parent owns and deletes it; the pointer is returned only for
// callers that keep it in a field or recolour it.
QLabel *label(QWidget *parent, const QString &text, const QRect &geometry, const QFont &font,
              Qt::Alignment alignment = Qt::AlignLeft | Qt::AlignVCenter)
{
    auto *l = new QLabel(text, parent);
    l->setGeometry(geometry);
    l->setFont(font);
    l->setAlignment(alignment);
    return l;
}

// A group box that shows nothing of itself, only its buttons.
QGroupBox *transparentGroup(QWidget *parent, const QRect &geometry)
{
    auto *group = new QGroupBox(parent);
    group->setGeometry(geometry);
    group->setFlat(true);
    // The selector matches only group boxes, so the buttons inside keep their own look while the
    // parent panel's gradient shows through the group.
    group->setStyleSheet(QStringLiteral("QGroupBox { border: 0; background: transparent; }"));
    return group;
}

} // namespace

// The bands stack top to bottom with no gaps: ribbon 0–24, top panel 24–93, grid 93–427 and
// summary 427–540, with the status bar on the last 22 pixels; connectHandlers connects to the
// pointers made here, so it can only run afterwards.
void TFConsDivTavo::buildLayout()
{
    setObjectName(QStringLiteral("FConsDivTavo"));
    setFont(windowFont(11));
    // Not resizable; the title bar offers only the close box.
    setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                   Qt::WindowCloseButtonHint);
    // Every child uses absolute pixel geometry, so the window's size is fixed to match it.
    setFixedSize(kWidth, kHeight);

    pnlRibbonTitulo = new QFrame(this);
    pnlRibbonTitulo->setObjectName(QStringLiteral("pnlRibbonTitulo"));
    pnlRibbonTitulo->setGeometry(0, 0, kWidth, 24);
    setBackground(pnlRibbonTitulo, QColor(64, 128, 128));
    // The label starts 3 pixels in and is kWidth − 6 wide, which leaves a 3-pixel margin on each
    // side of the 24-pixel ribbon.
    Label2 =
        label(pnlRibbonTitulo, QStringLiteral("Consulta Débitos .: :."),
              QRect(3, 2, kWidth - 6, 20), windowFont(16, true, QStringLiteral("MS Sans Serif")));
    setTextColour(Label2, Qt::white);

    buildTopPanel();
    buildGrid();
    buildSummaryPanel();

    RzStatusBar =
        new GradientPanel(QColor(192, 192, 192), QColor(64, 128, 128), Qt::Horizontal, this);
    RzStatusBar->setObjectName(QStringLiteral("RzStatusBar"));
    RzStatusBar->setGeometry(0, kHeight - 22, kWidth, 22);
}

void TFConsDivTavo::buildTopPanel()
{
    // The panel's 69 pixels end at y 93, where the grid begins.
    pCadastro = new GradientPanel(QColor(255, 255, 255), QColor(214, 222, 230), Qt::Vertical, this);
    pCadastro->setObjectName(QStringLiteral("pCadastro"));
    pCadastro->setGeometry(0, 24, kWidth, 69);

    // The group starts 3 pixels above the panel, so its top edge is clipped, and spans x 2–349;
    // that span covers the year list at x 5–141.
    RzGroupBox2 = transparentGroup(pCadastro, QRect(2, -3, 347, 70));
    // Each marking button is 100 by 24. Two columns at x 141 and 243 give 141–241 and 243–343,
    // both inside the group's 347-pixel width.
    const auto markButton = [this](const QString &caption, DebtIcon icon, int x, int y) {
        auto *b = new FlatButton(caption, debtIcon(icon), false, RzGroupBox2);
        b->setGeometry(x, y, 100, 24);
        return b;
    };
    btnMarcaTodos = markButton(QStringLiteral("Marcar Todos"), DebtIcon::MarcarTodos, 141, 13);
    btnDesmarcar = markButton(QStringLiteral("Desmarcar     "), DebtIcon::Desmarcar, 141, 39);
    btnVencidas = markButton(QStringLiteral("Vencidas"), DebtIcon::Vencidas, 243, 13);
    btnAVencer = markButton(QStringLiteral("Á Vencer"), DebtIcon::AVencer, 243, 39);

    // Above the group box that overlaps it, so that it gets its clicks.
    LSTAno = new QListWidget(pCadastro);
    LSTAno->setObjectName(QStringLiteral("LSTAno"));
    LSTAno->setGeometry(5, 4, 136, 61);
    // A fixed entry height keeps the year entries compact in the 61-pixel-tall list.
    LSTAno->setStyleSheet(QStringLiteral("QListWidget::item { height: 17px; }"));
    LSTAno->raise();
    // A widget under a style sheet takes the application's font, not its window's: the
    // window's font is set on them outright.
    for (QWidget *w : {static_cast<QWidget *>(LSTAno), static_cast<QWidget *>(btnMarcaTodos),
                       static_cast<QWidget *>(btnDesmarcar), static_cast<QWidget *>(btnVencidas),
                       static_cast<QWidget *>(btnAVencer)})
        w->setFont(font());

    // font() is the window's 11-pixel Tahoma set in buildLayout.
    Label1 = label(pCadastro, QStringLiteral("Vencimento"), QRect(360, 8, 120, 16), font());
    // BtnImprimirClick reads this editor's text as the boleto's due date.
    edVencimento = new TDateEdit(pCadastro);
    edVencimento->setObjectName(QStringLiteral("edVencimento"));
    edVencimento->setGeometry(362, 27, 118, 21);

    // The second group spans x 493–726. Gerar Boleto takes x 5–159 inside it and Sair takes x
    // 161–230, both 57 pixels tall.
    RzGroupBox4 = transparentGroup(pCadastro, QRect(493, -3, 233, 70));
    const QFont captionFont = windowFont(13, true);
    BtnImprimir = new FlatButton(QStringLiteral("Gerar Boleto"),
                                 debtIcon(DebtIcon::GerarBoleto, 32), true, RzGroupBox4);
    BtnImprimir->setGeometry(5, 9, 154, 57);
    BtnSair =
        new FlatButton(QStringLiteral("Sair"), debtIcon(DebtIcon::Sair, 32), true, RzGroupBox4);
    BtnSair->setGeometry(161, 9, 69, 57);
    // Both large buttons share a 13-pixel bold caption, and their icon size matches the 32-pixel
    // icons requested from debtIcon.
    for (QPushButton *b : {BtnImprimir, BtnSair}) {
        b->setFont(captionFont);
        b->setIconSize(QSize(32, 32));
    }
}

void TFConsDivTavo::buildGrid()
{
    // The model wraps cdsVis and is created before the view that will show it.
    dsVis = new DebtGridModel(cdsVis, this);
    DBGrid1 = new QTableView(this);
    DBGrid1->setObjectName(QStringLiteral("DBGrid1"));
    DBGrid1->setGeometry(0, 93, kWidth, 334);
    // Cells are never edited in place. A mark changes only through AlternaMarca, after a click in
    // the first visual column or a press of Space.
    DBGrid1->setEditTriggers(QAbstractItemView::NoEditTriggers);
    DBGrid1->setSelectionBehavior(QAbstractItemView::SelectRows);
    DBGrid1->setSelectionMode(QAbstractItemView::SingleSelection);
    // With this setting, Tab moves between cells instead of leaving the grid.
    DBGrid1->setTabKeyNavigation(true);
    DBGrid1->setWordWrap(false);
    DBGrid1->setItemDelegate(new DebtGridDelegate(DBGrid1));
    QPalette palette = DBGrid1->palette();
    palette.setColor(QPalette::Base, QColor(239, 239, 230));
    DBGrid1->setPalette(palette);

    // The custom header goes in first, because every header setting below applies to whatever
    // header the view holds at that moment.
    DBGrid1->setHorizontalHeader(new GridTitleHeader(DBGrid1));
    QHeaderView *titles = DBGrid1->horizontalHeader();
    titles->setFont(windowFont(11));
    // Columns can be dragged. DBGrid1MouseMove counts columns by visual index, so the mark toggles
    // on whichever column currently sits first.
    titles->setSectionsMovable(true);
    titles->setSectionsClickable(true);
    titles->setHighlightSections(false);
    titles->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    titles->setMinimumSectionSize(8);
    // The vertical header is a 12-pixel row indicator. DBGrid1MouseMove counts it as column 0.
    QHeaderView *indicator = DBGrid1->verticalHeader();
    indicator->setSectionResizeMode(QHeaderView::Fixed);
    indicator->setDefaultSectionSize(18);
    indicator->setFixedWidth(12);
    indicator->setDefaultAlignment(Qt::AlignCenter);
    indicator->setSectionsClickable(false);

    // The model is attached only after the view and its headers are configured.
    dsVis->attachView(DBGrid1);
    // With tracking on for both the grid and its viewport, the viewport gets move events even with
    // no button held. The window filters those events to keep PosicaoMouse current.
    DBGrid1->setMouseTracking(true);
    DBGrid1->viewport()->setMouseTracking(true);
    DBGrid1->viewport()->installEventFilter(this);
}

void TFConsDivTavo::buildSummaryPanel()
{
    // The summary panel runs from y 427 to 540, directly below the grid's 334 pixels.
    Panel1 = new QFrame(this);
    Panel1->setObjectName(QStringLiteral("Panel1"));
    Panel1->setGeometry(0, 427, kWidth, 113);
    setBackground(Panel1, QColor(247, 246, 245));
    const QFont plain = windowFont(13);
    const QFont bold = windowFont(13, true);
    const QString zero = QStringLiteral("0.00");
    const auto right = Qt::AlignRight | Qt::AlignVCenter;

    label(Panel1, QStringLiteral("Resumo"), QRect(3, -3, 80, 17), bold);
    const QString captions[6] = {QStringLiteral("Valor Original :"), QStringLiteral("Correção :"),
                                 QStringLiteral("Multa :"),          QStringLiteral("Juros :"),
                                 QStringLiteral("Honorários :"),     QStringLiteral("Descontos :")};
    // The rows are 16 pixels apart, except the last step, which is 17 (78 to 95).
    const int tops[6] = {14, 30, 46, 62, 78, 95};
    // These are addresses of the label fields, so the loop stores each new label straight into its
    // field.
    QLabel **values[6] = {&LValorOriginal, &LCorrecao, &LMulta, &LJuros, &LHonorarios, &LDesconto};
    for (int i = 0; i < 6; ++i) {
        QLabel *caption = label(Panel1, captions[i], QRect(0, tops[i], 102, 16), plain, right);
        *values[i] = label(Panel1, zero, QRect(103, tops[i], 88, 16), plain, right);
        // Only the sixth row, Descontos, is drawn in red: both its caption and its value.
        if (i == 5) {
            setTextColour(caption, Qt::red);
            setTextColour(*values[i], Qt::red);
        }
    }

    auto *counters = new QFrame(Panel1);
    counters->setObjectName(QStringLiteral("IWRegion10"));
    counters->setGeometry(366, 5, 178, 104);
    counters->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    const QString counterCaptions[3] = {QStringLiteral("Parcelas :"), QStringLiteral("Vencidas :"),
                                        QStringLiteral("Á Vencer :")};
    QLabel **counterValues[3] = {&LParcelas, &LVencidas, &LAVencer};
    for (int i = 0; i < 3; ++i) {
        // The three counters sit at y 12, 42 and 72, 30 pixels apart inside the 104-pixel frame.
        const int top = 12 + i * 30;
        QLabel *caption = label(counters, counterCaptions[i], QRect(4, top, 82, 20), bold, right);
        *counterValues[i] =
            label(counters, QStringLiteral("0"), QRect(87, top, 87, 20), bold, Qt::AlignCenter);
        // Only the second counter, Vencidas, is drawn in red.
        if (i == 1) {
            setTextColour(caption, Qt::red);
            setTextColour(*counterValues[i], Qt::red);
        }
    }

    auto *totals = new QFrame(Panel1);
    totals->setObjectName(QStringLiteral("IWRegion7"));
    totals->setGeometry(545, 5, 180, 104);
    totals->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    const QFont heading = windowFont(17, true);
    const QFont amount = windowFont(20, true);
    label(totals, QStringLiteral("Total Selecionado"), QRect(6, 3, 168, 21), heading);
    // MostraTotais rewrites lTotal. lTotalGeral is not touched there.
    lTotal = label(totals, zero, QRect(6, 24, 168, 25), amount, right);
    setTextColour(lTotal, QColor(0, 0, 128));
    label(totals, QStringLiteral("Total Geral"), QRect(6, 52, 168, 21), heading);
    lTotalGeral = label(totals, zero, QRect(6, 73, 168, 25), amount, right);
    setTextColour(lTotalGeral, Qt::black);
}

} // namespace tavo
