#pragma once
// Money amounts and dates as the packet writer puts them on the wire, written (and dates
// read back) without the general number formatter, printf or a QDate: a debt list carries
// a dozen of them per row.

#include <QtGlobal>

namespace tavo {

// Room enough for either text below.
constexpr int kWireFormatBuffer = 32;

// `value` as JSON when it is a whole number of cents ("1234.5", "0.07", "100.0": the
// shortest text that reads back as the very same double, as RapidJSON writes it); 0 when it
// is not (fractions of a cent, NaN, beyond 1e13, minus zero): the caller writes it the
// general way. Returns the length written to `out`.
int writeCentsText(double value, char *out);

// The serial day (days since 1899-12-30) as "yyyy-MM-dd" for the years 1 to 9999; 0 for
// any other day. Returns the length written to `out`.
int writeIsoDateText(qint64 serialDay, char *out);

// The serial day that the "yyyy-MM-dd" at the start of `text` names, for the years 1 to 9999
// (characters after the tenth are not looked at); false when it names no day.
bool readIsoDateText(const char *text, qsizetype size, qint64 &serialDay);

} // namespace tavo
