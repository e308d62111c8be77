// The audio decoder: any bytes either decode within the limits or fail with ErroDecod. The limits
// are small so that a header asking for hours of audio is refused, not allocated.
#include <cstddef>
#include <cstdint>

#include "decod/decod.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* dados, std::size_t n) {
    decod::Limites lim;
    lim.maxCanais = 8;
    lim.maxAmostras = std::size_t{1} << 20;
    try {
        decod::decodificar(dados, n, lim);
    } catch (const decod::ErroDecod&) {
    }
    return 0;
}
