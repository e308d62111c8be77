// The Standard MIDI File reader and the conversion of its tracks into clips: any bytes either read
// or fail with ErroCompat.
#include <cstddef>
#include <cstdint>
#include <string>

#include "compat/midi-leitura.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* dados, std::size_t n) {
    try {
        const compat::LeituraMidi m = compat::lerMidi(dados, n);
        int k = 0;
        for (const compat::TrilhaMidi& tr : m.trilhas)
            compat::trilhaParaClipe(tr, m.ppq, [&k](const std::string& p) { return p + std::to_string(++k); });
    } catch (const compat::ErroCompat&) {
    }
    return 0;
}
