/*
 * Maps each field kind to its lowercase wire name and back by scanning one ten-entry table, and
 * tells the three text kinds from the others.
 */
#include "FieldDef.h"

#include <array>

namespace tavo {

namespace {
struct TypeName
{
    FieldType type;
    const char *name;
};
constexpr std::array<TypeName, 10> kTypeNames{{
    {FieldType::String, "string"},
    {FieldType::FixedChar, "fixedchar"},
    {FieldType::Memo, "memo"},
    {FieldType::Integer, "integer"},
    {FieldType::Float, "float"},
    {FieldType::Currency, "currency"},
    {FieldType::Boolean, "boolean"},
    {FieldType::Date, "date"},
    {FieldType::DateTime, "datetime"},
    {FieldType::Blob, "blob"},
}};
} // namespace

QString fieldTypeName(FieldType type)
{
    for (const auto &t : kTypeNames)
        if (t.type == type)
            return QString::fromLatin1(t.name);
    return QString();
}

// Matching is exact and case-sensitive, so "String" finds nothing; an unknown name gives nullopt,
// as an unlisted kind gives a null QString above.
std::optional<FieldType> fieldTypeFromName(QStringView name)
{
    for (const auto &t : kTypeNames)
        if (name == QLatin1String(t.name))
            return t.type;
    return std::nullopt;
}

bool isTextType(FieldType type)
{
    return type == FieldType::String || type == FieldType::FixedChar || type == FieldType::Memo;
}

} // namespace tavo
