/*
 * Maps value kinds and parameter directions to and from their lowercase wire names through two
 * fixed tables searched in order, and converts doubles to the four-decimal fixed point. Name
 * lookups are exact and case-sensitive. An enum value missing from a table gives a null QString,
 * and an unknown name gives an empty optional.
 */
#include "WireValue.h"

#include <array>
#include <cmath>

namespace tavo {

namespace {
// Each kind appears once, so the two lookups undo each other. A kind added to the enum without an
// entry here gets a null name, and no name reads back as it.
constexpr std::array<std::pair<ValueKind, const char *>, 10> kKinds{{
    {ValueKind::None, "none"},
    {ValueKind::String, "string"},
    {ValueKind::Integer, "integer"},
    {ValueKind::Boolean, "boolean"},
    {ValueKind::Double, "double"},
    {ValueKind::Currency, "currency"},
    {ValueKind::DateTime, "datetime"},
    {ValueKind::Variant, "variant"},
    {ValueKind::DataSet, "dataset"},
    {ValueKind::JSONArray, "jsonarray"},
}};
constexpr std::array<std::pair<ParamDirection, const char *>, 4> kDirections{{
    {ParamDirection::In, "in"},
    {ParamDirection::InOut, "inout"},
    {ParamDirection::Out, "out"},
    {ParamDirection::Return, "return"},
}};
} // namespace

QString valueKindName(ValueKind kind)
{
    for (const auto &k : kKinds)
        if (k.first == kind)
            return QString::fromLatin1(k.second);
    return QString();
}

std::optional<ValueKind> valueKindFromName(QStringView name)
{
    for (const auto &k : kKinds)
        if (name == QLatin1String(k.second))
            return k.first;
    return std::nullopt;
}

QString paramDirectionName(ParamDirection dir)
{
    for (const auto &d : kDirections)
        if (d.first == dir)
            return QString::fromLatin1(d.second);
    return QString();
}

std::optional<ParamDirection> paramDirectionFromName(QStringView name)
{
    for (const auto &d : kDirections)
        if (name == QLatin1String(d.second))
            return d.first;
    return std::nullopt;
}

// Rounds to the nearest ten-thousandth, halves away from zero. For example, 1.23456 gives 12346
// units and -0.00005 gives -1.
Currency Currency::fromDouble(double v)
{
    return Currency{std::llround(v * 10000.0)};
}

} // namespace tavo
