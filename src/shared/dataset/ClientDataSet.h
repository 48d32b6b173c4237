#pragma once

#include "DataPacket.h"
#include "shared/common/Exceptions.h"

#include <QDate>
#include <QDateTime>
#include <QString>
#include <QVariant>
#include <utility>
#include <vector>

namespace tavo {

class ClientDataSet;

// A value of a table that cannot be converted: the row (counting from 1) and the field are
// named in front of the cause ("Linha 3, campo EXERCICIO: 'S/N' não é um valor inteiro válido").
EConvertError convertErrorAt(int rowNumber, const QString &fieldName, const QString &cause);

// Told about changes so that a view can follow the dataset. While the dataset's
// controls are disabled nothing is told; enabling them tells one reset.
class DataSetObserver
{
public:
    virtual ~DataSetObserver() = default;
    virtual void dataSetReset() = 0;           // structure, order or many rows changed
    virtual void rowChanged(int recIndex) = 0; // one row (0-based, current order) changed
    virtual void currentChanged(int recIndex) = 0;
};

// A field of the open dataset, read and written on the current row.
class Field
{
public:
    Field() = default;
    Field(ClientDataSet *dataSet, int index) : m_ds(dataSet), m_index(index) {}

    bool isValid() const { return m_ds != nullptr; }
    int index() const { return m_index; }
    QString fieldName() const;
    FieldType dataType() const;
    int size() const;
    bool required() const;
    QString displayFormat() const;

    bool isNull() const;
    QVariant value() const;
    QString asString() const; // null reads as empty text
    int asInteger() const;    // null reads as 0; text must be a whole number
    double asFloat() const;   // null reads as 0
    bool asBoolean() const;
    QDateTime asDateTime() const; // null reads as the zero date-time
    QDate asDate() const;
    QByteArray asBytes() const;
    QString displayText() const; // with the display format, as a grid shows it

    void setValue(const QVariant &value); // converts; throws EConvertError
    void setAsString(const QString &text) { setValue(text); }
    void setAsInteger(int v) { setValue(v); }
    void setAsFloat(double v) { setValue(v); }
    void clear() { setValue(QVariant()); }

private:
    ClientDataSet *m_ds = nullptr;
    int m_index = -1;
};

// In-memory table with typed fields, a cursor, edit/post, an optional ascending index
// on field names, and data packets in and out.
class ClientDataSet
{
public:
    enum class State { Inactive, Browse, Edit, Insert };

    ClientDataSet() = default;
    ClientDataSet(const ClientDataSet &) = delete;
    ClientDataSet &operator=(const ClientDataSet &) = delete;
    ~ClientDataSet();

    QString name;

    // Field definitions declared before opening. When present, a loaded packet must carry
    // each of them by name and is converted to them; otherwise the packet's own are used.
    FieldDefs &fieldDefs() { return m_fieldDefs; }
    void addFieldDef(const QString &name, FieldType type, int size = 0, bool required = false);
    void setDisplayFormat(const QString &fieldName, const QString &format);

    void createDataSet();                   // an open, empty table of the declared fields
    void setData(const DataPacket &packet); // loads the packet and opens
    DataPacket data();                      // posts a pending edit first
    void open();                            // opens on the loaded packet
    void close();
    bool active() const { return m_state != State::Inactive; }
    State state() const { return m_state; }

    bool isEmpty() const { return recordCount() == 0; }
    int recordCount() const;
    int recNo() const; // 1-based in the current order; 0 when empty
    void setRecNo(int recNo);
    void first();
    void next();
    void prior();
    void last();
    bool eof() const { return m_eof; }
    bool bof() const { return m_bof; }

    void append();
    void edit();
    void post();
    void cancel();

    int fieldCount() const;
    Field fieldByName(QStringView name); // throws EDatabaseError when absent
    Field findField(QStringView name);   // invalid Field when absent
    Field field(int index);
    const FieldDefs &fields() const;

    // Ascending, stable order by one or more fields separated by ';'. Empty: the
    // packet's order. The order is taken when set; later edits do not move rows.
    void setIndexFieldNames(const QString &names);
    QString indexFieldNames() const { return m_indexFieldNames; }
    void setFiltered(bool on) { m_filtered = on; } // no filter is ever set; kept for callers
    bool filtered() const { return m_filtered; }

    void disableControls();
    void enableControls();
    bool controlsDisabled() const { return m_disableCount > 0; }
    void addObserver(DataSetObserver *observer);
    void removeObserver(DataSetObserver *observer);

    // Bulk work on whole columns, past the cursor: row `recIndex` (0-based, current order) is
    // row physicalRowOf(recIndex) of table(). replaceColumn() swaps in a whole column (its
    // field's kind, one value per row of table()) after posting a pending edit, and tells the
    // views of one reset.
    int physicalRowOf(int recIndex) const { return physicalRow(recIndex); }
    void replaceColumn(int col, Column &&values);

    // Random access for views: row `recIndex` (0-based, current order).
    QVariant valueAt(int recIndex, int col) const;
    QString displayTextAt(int recIndex, int col) const;
    const DataPacket &table() const { return m_table; }

private:
    friend class Field;
    int physicalRow(int recIndex) const;
    int currentPhysicalRow() const;
    // The stored column of `col` when the current row holds no pending value for it;
    // null when the value must come from the pending edit (or there is no row).
    const Column *storedColumn(int col) const;
    QVariant currentValue(int col) const;
    void setCurrentValue(int col, const QVariant &value);
    void checkActive() const;
    void checkBrowseMove();
    void applyIndex();
    void notifyReset();
    void notifyRow(int recIndex);
    void notifyCurrent();
    void openOn(const DataPacket &packet);

    FieldDefs m_fieldDefs;
    QHash<QString, QString> m_displayFormats; // upper-case field name -> format
    std::vector<QString> m_columnFormats;
    DataPacket m_loaded;
    DataPacket m_table;
    QHash<QString, int> m_fieldIndex; // upper-case name -> column
    std::vector<int> m_order;         // current order -> physical row; empty = identity
    QString m_indexFieldNames;
    State m_state = State::Inactive;
    int m_cursor = 0; // 0-based index in the current order
    bool m_eof = true;
    bool m_bof = true;
    bool m_filtered = false;
    std::vector<std::pair<int, QVariant>> m_pending; // edits of the current row before post
    int m_disableCount = 0;
    bool m_dirtyWhileDisabled = false;
    std::vector<DataSetObserver *> m_observers;
};

// Suspends a dataset's display updates for a walk over its rows: the views are refreshed
// once, when it ends, instead of following the cursor row by row.
class ControlsDisabled
{
public:
    explicit ControlsDisabled(ClientDataSet &ds) : m_ds(ds) { m_ds.disableControls(); }
    ~ControlsDisabled() { m_ds.enableControls(); }
    ControlsDisabled(const ControlsDisabled &) = delete;
    ControlsDisabled &operator=(const ControlsDisabled &) = delete;

private:
    ClientDataSet &m_ds;
};

} // namespace tavo
