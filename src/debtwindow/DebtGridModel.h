#pragma once

#include "DataSetGridModel.h"

namespace tavo {

// dsVis: the debt grid's data source, the fifteen columns shown of the debt list record.
class DebtGridModel : public DataSetGridModel
{
    Q_OBJECT
public:
    explicit DebtGridModel(ClientDataSet &debtList, QObject *parent = nullptr);

    static QList<GridColumn> debtColumns();
};

} // namespace tavo
