#pragma once

#include "shared/dataset/DataPacket.h"

#include <QJsonArray>

namespace tavo::server {

// A data packet as a JSON array of row objects, one member per field: text, numbers and
// booleans as they are, currency as a number, dates "yyyy-MM-dd", date-times ISO 8601 with
// milliseconds, bytes in base64, null as null.
QJsonArray packetToJsonRows(const DataPacket &packet);

// The reverse: a JSON array of objects becomes a packet whose fields are the members met,
// in the order first met (a JSON object's own members come in name order), each typed by
// its values: all booleans Boolean; all whole numbers
// within 32 bits Integer; other numbers Float; all "yyyy-MM-dd" Date; all ISO date-times
// DateTime; anything else text (objects and arrays as their compact JSON). A member missing
// from a row is null there. Throws tavo::Exception naming the element that is not an object,
// and when the table would hold far more cells than members were given (objects that each
// bring members of their own): more than kMaxCellsPerMember per member beyond kFreeCells.
// Linear in the members given.
inline constexpr qint64 kMaxCellsPerMember = 16;
inline constexpr qint64 kFreeCells = 1000000;
DataPacket jsonRowsToPacket(const QJsonArray &rows);

} // namespace tavo::server
