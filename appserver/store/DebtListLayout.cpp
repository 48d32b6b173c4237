#include "store/DebtListLayout.h"

namespace tavo::server {

const FieldDefs &debtListLayout()
{
    using T = FieldType;
    auto f = [](const char *name, T type, int size = 0, bool required = false) {
        return FieldDef{QString::fromLatin1(name), type, size, required};
    };
    static const FieldDefs layout{
        f("MARCA", T::String, 1),
        f("VENC", T::FixedChar, 1, true),
        f("RECEITA", T::String, 60),
        f("EXERCICIO", T::String, 4),
        f("PARCELA", T::Integer),
        f("VENCIMENTO", T::Date),
        f("TIPO", T::String, 30),
        f("VRORIGINAL", T::Float),
        f("VRCORRECAO", T::Float),
        f("VRMULTA", T::Float),
        f("VRJUROS", T::Float),
        f("VRHONORARIOS", T::Float),
        f("VRDESCONTO", T::Float),
        f("VRTOTAL", T::Float),
        f("DIVIDA", T::Integer),
        f("CADASTRO", T::String, 25),
        f("TP", T::Integer),
        f("VRDESCOPRINCIPAL", T::Float),
        f("VRDESCOCORRECAO", T::Float),
        f("VRDESCOMULTA", T::Float),
        f("VRDESCOJUROS", T::Float),
        f("VRCUSTA", T::Float),
        f("VRACRESCIMO", T::Float),
        f("SEGUNDAVIA", T::String, 1),
        f("BLOQUEADA", T::String, 1),
        f("SIMPLESNACIONAL", T::String, 1),
    };
    return layout;
}

} // namespace tavo::server
