#pragma once

#include "FieldDef.h"

#include <QByteArray>
#include <QHash>
#include <QMetaType>
#include <QSharedDataPointer>
#include <QVariant>
#include <vector>

namespace tavo {

// Storage of one column. Exactly one kind of storage is used, by type:
//   text kinds -> codes into pool (code 0 is a null value, code k is pool[k - 1])
//   Integer, Boolean, Currency (ten-thousandths), Date (serial day) -> ints
//   Float, DateTime (serial date-time) -> reals
//   Blob -> blobs
// Non-text columns keep a null flag per row. A text column holds each of its texts once
// when it can: a debt list's marks, years, revenue names and kinds repeat down 100,000
// rows, and a code per row is a sixth of a QString.
struct Column
{
    FieldType type = FieldType::String;
    std::vector<quint32> codes;
    std::vector<QString> pool;
    std::vector<qint64> ints;
    std::vector<double> reals;
    std::vector<QByteArray> blobs;
    std::vector<quint8> nulls;

    void resize(size_t rows);
    void reserve(size_t rows);
    void squeeze();
    bool isNull(size_t row) const;

    // Text columns: the row's text (null for a null value).
    const QString &textAt(size_t row) const
    {
        const quint32 code = codes[row];
        return code ? pool[code - 1] : nullText();
    }
    // Sets the row's text (a null QString makes the value null), reusing a pooled equal
    // text when one is found among the few the column holds.
    void setText(size_t row, const QString &text);
    // Adds a text to the pool as it is and returns its code, for bulk writers that know
    // their texts are distinct.
    quint32 addText(const QString &text)
    {
        pool.push_back(text);
        return quint32(pool.size());
    }

private:
    static const QString &nullText();
};

// The whole content of a client dataset, field definitions and rows, as one value.
// Stored by column so that 100,000-row debt lists stay compact; implicitly shared, and each
// column shared on its own within.
class DataPacket
{
public:
    DataPacket();
    explicit DataPacket(const FieldDefs &fields);
    DataPacket(const DataPacket &other);
    DataPacket(DataPacket &&other) noexcept;
    DataPacket &operator=(const DataPacket &other);
    DataPacket &operator=(DataPacket &&other) noexcept;
    ~DataPacket();

    bool isEmpty() const { return rowCount() == 0; }
    bool hasFields() const;
    const FieldDefs &fields() const;
    int fieldCount() const;
    // Case-insensitive, as field names are in the original datasets; -1 if absent.
    int indexOf(QStringView name) const;

    int rowCount() const;
    void reserve(int rows);
    int appendRow();       // a row of nulls; returns its index
    void resize(int rows); // new rows are null
    void removeRow(int row);
    void squeeze(); // gives back room reserved beyond the rows

    QVariant value(int row, int col) const; // null QVariant for a null value
    // Converts to the column's kind (text cut to a fixed or sized field's width);
    // throws EConvertError when it cannot.
    void setValue(int row, int col, const QVariant &value);
    bool isNull(int row, int col) const;

    // Direct column access for codecs and bulk work.
    const Column &column(int col) const;
    Column &column(int col); // detaches that column
    // Makes column `col` the very column `fromCol` of `from` (same kind, same row count),
    // shared until either side writes to it.
    void shareColumn(int col, const DataPacket &from, int fromCol);
    // A packet of `fields` whose column c is this packet's column source[c] (of the same
    // kind), shared: no value is copied.
    DataPacket selectColumns(const FieldDefs &fields, const std::vector<int> &source) const;
    // Replaces column `col` with `values` (same kind, one value per row).
    void setColumn(int col, Column &&values);

    bool operator==(const DataPacket &other) const;

private:
    struct Data;
    QSharedDataPointer<Data> d;
};

// Converts a value to what a column of the given kind stores, or throws EConvertError.
QVariant convertForField(const QVariant &value, FieldType type, int size);

} // namespace tavo

Q_DECLARE_METATYPE(tavo::DataPacket)
