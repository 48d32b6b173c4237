#pragma once

#include "shared/dataset/DataPacket.h"

namespace tavo::server {

// Checks what can be checked without the database: both layouts complete with the
// right kinds (extra fields are ignored), one lançamento record naming company,
// registration and due date, at least one item, every item of the same company and
// naming its installment, no installment twice. Throws tavo::Exception, "Boleto recusado: ...".
void checkBoletoPackets(const DataPacket &lan, const DataPacket &itens);

} // namespace tavo::server
