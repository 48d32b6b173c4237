#pragma once

#include <QList>
#include <QString>
#include <QStringView>
#include <optional>

namespace tavo {

// Kinds of a client dataset field, and of a data packet column.
enum class FieldType : quint8 {
    String,    // text of at most `size` characters
    FixedChar, // fixed-width text; longer text is cut to `size`
    Memo,      // text of any length
    Integer,   // signed 32-bit
    Float,     // IEEE 754 double
    Currency,  // fixed point, four decimals
    Boolean,
    Date,     // calendar date
    DateTime, // date and time of day
    Blob,     // bytes
};

QString fieldTypeName(FieldType type);
std::optional<FieldType> fieldTypeFromName(QStringView name);
bool isTextType(FieldType type);

struct FieldDef
{
    QString name;
    FieldType type = FieldType::String;
    int size = 0; // characters, for text kinds; 0 = unbounded
    bool required = false;

    bool operator==(const FieldDef &) const = default;
};

using FieldDefs = QList<FieldDef>;

} // namespace tavo
