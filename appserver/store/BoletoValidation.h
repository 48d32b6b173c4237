#pragma once

#include "shared/dataset/DataPacket.h"

#include <QDate>

namespace tavo::server {

// Checks what can be checked without the database: both layouts complete with the
// right kinds (extra fields are ignored), one lançamento record naming company,
// registration and due date, at least one item, every item of the same company and
// naming its installment, no installment twice. Throws tavo::Exception, "Boleto recusado: ...".
void checkBoletoPackets(const DataPacket &lan, const DataPacket &itens);

// How far ahead of the server's today a boleto may fall due.
inline constexpr int kMaxDaysAhead = 365;

// A boleto's due date is payable when it is today or later and at most kMaxDaysAhead
// days ahead. Throws "Boleto recusado: ..." otherwise.
void checkPayableDueDate(const QDate &dueDate, const QDate &today);

} // namespace tavo::server
