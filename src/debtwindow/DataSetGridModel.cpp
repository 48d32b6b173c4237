#include "DataSetGridModel.h"

#include <QFont>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QTableView>

namespace tavo {

DataSetGridModel::DataSetGridModel(ClientDataSet &dataSet, QList<GridColumn> columns,
                                   QObject *parent)
    : QAbstractTableModel(parent), m_ds(dataSet), m_columns(std::move(columns))
{
    resolveFields();
    m_ds.addObserver(this);
}

DataSetGridModel::~DataSetGridModel()
{
    m_ds.removeObserver(this);
}

void DataSetGridModel::resolveFields()
{
    m_rows = m_ds.active() ? m_ds.recordCount() : 0;
    m_fieldIndex.assign(size_t(m_columns.size()), -1);
    if (!m_ds.active())
        return;
    for (qsizetype c = 0; c < m_columns.size(); ++c) {
        const Field f = m_ds.findField(m_columns[c].fieldName);
        m_fieldIndex[size_t(c)] = f.isValid() ? f.index() : -1;
    }
}

int DataSetGridModel::fieldIndex(int column) const
{
    return column >= 0 && size_t(column) < m_fieldIndex.size() ? m_fieldIndex[size_t(column)] : -1;
}

QVariant DataSetGridModel::fieldValue(int row, const QString &fieldName) const
{
    if (!m_ds.active() || row < 0 || row >= m_rows)
        return {};
    const int col = m_ds.table().indexOf(fieldName);
    return col < 0 ? QVariant() : m_ds.valueAt(row, col);
}

int DataSetGridModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : m_rows;
}

int DataSetGridModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_columns.size());
}

QVariant DataSetGridModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= m_rows)
        return {};
    const GridColumn &column = m_columns[index.column()];
    switch (role) {
    case Qt::DisplayRole: {
        const int col = fieldIndex(index.column());
        return col < 0 ? QString() : m_ds.displayTextAt(index.row(), col);
    }
    case Qt::TextAlignmentRole:
        return QVariant::fromValue(column.alignment | Qt::AlignVCenter);
    case Qt::FontRole:
        if (column.bold) {
            QFont font;
            font.setBold(true);
            return font;
        }
        return {};
    case Qt::ForegroundRole:
        return column.colour.isValid() ? QVariant(column.colour) : QVariant();
    default:
        return {};
    }
}

QVariant DataSetGridModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation == Qt::Horizontal) {
        if (role == Qt::DisplayRole && section >= 0 && section < m_columns.size())
            return m_columns[section].title;
        return {};
    }
    // The row indicator: a pointer at the current record, nothing elsewhere.
    if (role == Qt::DisplayRole)
        return section == m_currentRow ? QStringLiteral("\u25B8") : QString();
    return {};
}

Qt::ItemFlags DataSetGridModel::flags(const QModelIndex &index) const
{
    return index.isValid() ? Qt::ItemIsEnabled | Qt::ItemIsSelectable : Qt::NoItemFlags;
}

void DataSetGridModel::dataSetReset()
{
    const int oldRows = m_rows;
    const bool sameShape = m_ds.active() && m_ds.recordCount() == oldRows && oldRows > 0;
    if (sameShape) {
        // Same rows, other values or order: a repaint is enough, and the views keep their
        // scroll position.
        resolveFields();
        emit dataChanged(index(0, 0), index(m_rows - 1, columnCount() - 1));
        emit headerDataChanged(Qt::Vertical, 0, m_rows - 1);
    } else {
        beginResetModel();
        resolveFields();
        endResetModel();
    }
    currentChanged(m_ds.recNo() - 1);
}

void DataSetGridModel::rowChanged(int recIndex)
{
    if (recIndex >= 0 && recIndex < m_rows)
        emit dataChanged(index(recIndex, 0), index(recIndex, columnCount() - 1));
}

void DataSetGridModel::currentChanged(int recIndex)
{
    const int previous = m_currentRow;
    m_currentRow = recIndex;
    if (previous >= 0 && previous < m_rows && previous != recIndex)
        emit headerDataChanged(Qt::Vertical, previous, previous);
    if (recIndex >= 0 && recIndex < m_rows)
        emit headerDataChanged(Qt::Vertical, recIndex, recIndex);
    emit currentRecordChanged(recIndex);
}

void DataSetGridModel::attachView(QTableView *view)
{
    view->setModel(this);
    for (qsizetype c = 0; c < m_columns.size(); ++c)
        view->setColumnWidth(int(c), m_columns[c].width);

    // The dataset's record -> the view's current row.
    connect(this, &DataSetGridModel::currentRecordChanged, view, [view](int row) {
        QAbstractItemModel *model = view->model();
        if (row < 0 || row >= model->rowCount()) {
            view->selectionModel()->clear();
            return;
        }
        const QModelIndex current = view->currentIndex();
        if (current.row() == row && view->selectionModel()->isRowSelected(row, {}))
            return;
        const int column =
            current.isValid() ? current.column() : view->horizontalHeader()->logicalIndex(0);
        view->selectionModel()->setCurrentIndex(model->index(row, column),
                                                QItemSelectionModel::ClearAndSelect |
                                                    QItemSelectionModel::Rows);
    });
    // The view's current row (a click, the keyboard) -> the dataset's record.
    connect(view->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            [this](const QModelIndex &current) {
                if (current.isValid() && m_ds.active() && current.row() + 1 != m_ds.recNo())
                    m_ds.setRecNo(current.row() + 1);
            });
}

} // namespace tavo
