// Data packets into the client dataset: the debt list the window declares, and a dataset
// that takes the packet's own fields.
#include "shared/common/Exceptions.h"
#include "shared/dataset/ClientDataSet.h"
#include "shared/wire/Messages.h"

#include <cstdint>

using namespace tavo;

namespace {

// Declares part of the debt list, with VENC required and a display format on VRTOTAL. setData then
// has to fit the packet into fields that may not match it.
void declareDebtList(ClientDataSet &ds)
{
    using T = FieldType;
    const FieldDefs defs{
        {"MARCA", T::String, 1},     {"VENC", T::FixedChar, 1, true},  {"RECEITA", T::String, 60},
        {"EXERCICIO", T::String, 4}, {"PARCELA", T::Integer},          {"VENCIMENTO", T::Date},
        {"TIPO", T::String, 30},     {"VRORIGINAL", T::Float},         {"VRTOTAL", T::Float},
        {"BLOQUEADA", T::String, 1}, {"SIMPLESNACIONAL", T::String, 1}};
    for (const FieldDef &f : defs)
        ds.addFieldDef(f.name, f.type, f.size, f.required);
    ds.setDisplayFormat(QStringLiteral("VRTOTAL"), QStringLiteral("0.00"));
}

// Exercises the dataset the way a window would: formats every cell, sorts on the first field,
// edits each record, and re-encodes the result.
void walk(ClientDataSet &ds)
{
    for (int r = 0; r < ds.recordCount(); ++r)
        for (int c = 0; c < ds.fieldCount(); ++c)
            (void)ds.displayTextAt(r, c);
    // With no fields there is no first field to sort on.
    if (ds.fieldCount() > 0)
        ds.setIndexFieldNames(ds.fields().first().name);
    for (ds.first(); !ds.eof(); ds.next()) {
        ds.edit();
        // Copies the last field's value into the first, so values cross field types.
        ds.field(0).setValue(ds.field(ds.fieldCount() - 1).value());
        ds.post();
    }
    (void)encodePacket(ds.data());
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    DataPacket packet;
    try {
        // Input that does not decode as a packet ends the run.
        packet =
            decodePacket(QByteArrayView(reinterpret_cast<const char *>(data), qsizetype(size)));
    } catch (const WireError &) {
        return 0;
    }
    // Each packet is loaded twice: once into an empty dataset that takes the packet's own fields,
    // and once into the declared one.
    for (bool declared : {false, true}) {
        ClientDataSet ds;
        if (declared)
            declareDebtList(ds);
        // Exception and WireError are the accepted refusals; anything else escapes and counts as a
        // crash.
        try {
            ds.setData(packet);
            walk(ds);
        } catch (const Exception &) {
        } catch (const WireError &) {
        }
    }
    return 0;
}
