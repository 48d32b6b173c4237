#pragma once

namespace tavo {

// The access code the client presents to the application server when quaro.ini names none
// of its own (section TAVO, key CodigoAcesso).
inline constexpr const char *kAccessCode = "61961801IZVYKDSQ";

} // namespace tavo
