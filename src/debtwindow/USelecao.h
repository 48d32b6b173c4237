#pragma once

#include "shared/dataset/ClientDataSet.h"

#include <QDialog>

class QLabel;
class QPushButton;
class QTableView;

namespace tavo {

class DataSetGridModel;

// Lets the clerk choose one of the taxpayer registrations that carry the same CNPJ.
// The caller fills Dados, runs the dialog modally and, on OK, reads the current row of cdsCons.
class TFSelecao : public QDialog
{
    Q_OBJECT
public:
    explicit TFSelecao(QWidget *parent = nullptr);
    ~TFSelecao() override;

    DataPacket Dados;

    ClientDataSet cdsCons;
    DataSetGridModel *dsCons = nullptr;
    QLabel *LNome = nullptr;
    QTableView *DBGrid1 = nullptr;
    QPushButton *BtnConfirma = nullptr;
    QPushButton *BtnSair = nullptr;

    void FormShow(); // loads Dados into cdsCons
    void DBGrid1DblClick();
    void DBGrid1TitleClick(int logicalColumn);

    static QString gridHint();

protected:
    void showEvent(QShowEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;              // FormKeyPress: Escape is Sair
    bool eventFilter(QObject *watched, QEvent *event) override; // DBGrid1KeyDown

private:
    bool m_shown = false;
};

} // namespace tavo
