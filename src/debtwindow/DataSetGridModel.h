#pragma once

#include "shared/dataset/ClientDataSet.h"

#include <QAbstractTableModel>
#include <QColor>
#include <QList>
#include <QString>

class QTableView;

namespace tavo {

// One column of a data-aware grid: the field it shows and how.
struct GridColumn
{
    QString fieldName;
    QString title;
    int width = 64;
    Qt::Alignment alignment = Qt::AlignLeft;
    bool bold = false;
    QColor colour; // invalid: the grid's text colour
};

// Read-only table model over a client dataset, one column per GridColumn; rows follow the
// dataset's current order. It is the data source of a grid: it tells the views about the
// dataset's changes and its current record.
class DataSetGridModel : public QAbstractTableModel, private DataSetObserver
{
    Q_OBJECT
public:
    DataSetGridModel(ClientDataSet &dataSet, QList<GridColumn> columns, QObject *parent = nullptr);
    ~DataSetGridModel() override;

    ClientDataSet &dataSet() const { return m_ds; }
    const GridColumn &gridColumn(int column) const { return m_columns[column]; }
    // The dataset column of a grid column; -1 when the dataset has no such field.
    int fieldIndex(int column) const;
    // The value of a field, by name, on a row of the current order (null when absent).
    QVariant fieldValue(int row, const QString &fieldName) const;

    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;

    // Keeps the view's current row and the dataset's current record together, both ways,
    // and gives the view the columns' widths.
    void attachView(QTableView *view);

signals:
    void currentRecordChanged(int row);

private:
    void dataSetReset() override;
    void rowChanged(int recIndex) override;
    void currentChanged(int recIndex) override;
    void resolveFields();

    ClientDataSet &m_ds;
    QList<GridColumn> m_columns;
    std::vector<int> m_fieldIndex;
    int m_rows = 0;
    int m_currentRow = -1;
};

} // namespace tavo
