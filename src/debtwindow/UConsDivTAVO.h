#pragma once

#include "MarkingRules.h"
#include "TaxpayerLookahead.h"
#include "boleto/BoletoRequest.h"
#include "platform/vcl/MessageDialog.h"
#include "shared/dataset/ClientDataSet.h"

#include <QDateTime>
#include <QPoint>
#include <QString>
#include <QVariant>
#include <QWidget>
#include <memory>

class QLabel;
class QListWidget;
class QListWidgetItem;
class QPushButton;
class QTableView;
class QGroupBox;
class QFrame;
class QKeyEvent;

namespace tavo {

class TDateEdit;
class DebtGridModel;
class DebtGridDelegate;

// The debt query window: the program's main window. Its show handler finds the taxpayer's
// registration and loads the open debts; the clerk marks installments and asks for the boleto.
class TFConsDivTavo : public QWidget
{
    Q_OBJECT
public:
    explicit TFConsDivTavo(QWidget *parent = nullptr); // FormCreate
    ~TFConsDivTavo() override;                         // FormDestroy

    // Set by start-up before the window is shown.
    QString vEmpresa;
    QString vCNPJ;
    // Start-up's calls made ahead while the window was being built: FormShow takes their
    // answers instead of asking again, and drops them when it ends.
    std::unique_ptr<TaxpayerLookahead> lookahead;

    // ---- components (public, as a form's fields) ----
    QFrame *pnlRibbonTitulo = nullptr;
    QLabel *Label2 = nullptr; // "Consulta Débitos .: <name> :."
    QFrame *pCadastro = nullptr;
    QListWidget *LSTAno = nullptr; // one checkable entry per run of a fiscal year
    QGroupBox *RzGroupBox2 = nullptr;
    QPushButton *btnMarcaTodos = nullptr;
    QPushButton *btnDesmarcar = nullptr;
    QPushButton *btnVencidas = nullptr;
    QPushButton *btnAVencer = nullptr;
    QLabel *Label1 = nullptr;
    TDateEdit *edVencimento = nullptr; // the boleto's due date
    QGroupBox *RzGroupBox4 = nullptr;
    QPushButton *BtnImprimir = nullptr; // "Gerar Boleto"
    QPushButton *BtnSair = nullptr;
    QTableView *DBGrid1 = nullptr;
    DebtGridModel *dsVis = nullptr;
    ClientDataSet cdsVis; // the debt list
    QFrame *Panel1 = nullptr;
    QLabel *LValorOriginal = nullptr;
    QLabel *LCorrecao = nullptr;
    QLabel *LMulta = nullptr;
    QLabel *LJuros = nullptr;
    QLabel *LHonorarios = nullptr;
    QLabel *LDesconto = nullptr;
    QLabel *LParcelas = nullptr;
    QLabel *LVencidas = nullptr;
    QLabel *LAVencer = nullptr;
    QLabel *lTotal = nullptr;
    QLabel *lTotalGeral = nullptr;
    QFrame *RzStatusBar = nullptr;
    TMsgDialog msg;
    ClientDataSet cdsEmpresa; // the company record of the last boleto request

    // ---- lookup and load ----
    void FormShow(); // lookup, then the debt load; closes the window when there is nothing to show
    void BtnSairClick();
    // F5: asks the server for the taxpayer's debt list again; marks and totals start afresh.
    void RecarregaDebitos();
    // Opens the received debt list in cdsVis and prepares it: marks, due states, the year
    // list, the counters and the grand total. False when the list is empty. Whole or nothing:
    // when the list cannot be read (EConvertError naming the row and field) or the load
    // fails otherwise, the window is left with no list, zero totals and marking off.
    bool showDebtList(const DataPacket &packet);

    // ---- marking rules ----
    void DBGrid1MouseMove(int x, int y); // grid viewport coordinates
    void DBGrid1CellClick();
    // Space toggles the current row's mark by the rules of a click on its mark cell, whichever
    // cell of the row is current. True when the key was taken.
    bool DBGrid1KeyDown(const QKeyEvent &key);
    void DBGrid1TitleClick(int logicalColumn);
    void btnMarcaTodosClick();
    void btnDesmarcarClick();
    void btnVencidasClick();
    void btnAVencerClick();
    void LSTAnoChange(int index, bool checked);
    void MarcaAno(const QString &Ano, bool Check);
    void MarcaVencidos(const QString &Tipo);
    void VerificaMarcados(bool Check);

    // ---- boleto request ----
    void BtnImprimirClick(); // asks a BoletoRequest for the boleto of the marked rows
    QDateTime DataHoraServidor();
    QString SoNumeros(const QString &text) const;

    // ---- state, read-only for tests and the boleto request ----
    const QString &cadastro() const { return vCadastro; }
    const QString &proprietario() const { return vProprietario; }
    const QString &modulo() const { return vModulo; }
    using Totals = MarkTotals;
    Totals totals() const { return m_totals; }
    QPoint posicaoMouse() const { return PosicaoMouse; }

    // The window's design size (client area).
    static constexpr int kWidth = 865;
    static constexpr int kHeight = 562;

protected:
    void showEvent(QShowEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void buildLayout();
    void buildTopPanel();
    void buildGrid();
    void buildSummaryPanel();
    void connectHandlers();
    bool LocalizaContribuinte(); // the lookup half of FormShow; false: nothing to show
    void CarregaDebitos();       // the load half of FormShow
    bool RecuperaDebitos();      // the server's list into the window; false: no debts
    QString semDebitosText() const;
    void LimpaLista();              // no list, zero counters and totals, marking off
    void HabilitaMarcacao(bool on); // the marking controls and "Gerar Boleto"
    void AlternaMarca();            // the current row's mark, by the click rules
    void MostraTotais();            // the seven labels from the seven totals
    MarkingRules rules() { return MarkingRules(cdsVis, m_totals); }

    QString vCadastro;
    QString vProprietario;
    QString vModulo;
    MarkTotals m_totals; // vOrig, vCorr, vMulta, vJuros, vHono, vDescon, vTotal
    QPoint PosicaoMouse{0, 0};
    bool m_shown = false;
};

// The window's single instance; null until start-up creates it and after it is destroyed.
extern TFConsDivTavo *FConsDivTavo;
// True from the window's creation until the debt load has ended; clicks on the grid are
// ignored meanwhile.
extern bool Carregando;

} // namespace tavo
