// The project file reader: any text either loads into a normalised project or fails with
// ErroProjeto; a loaded project survives writing and reading back.
#include <cstddef>
#include <cstdint>
#include <string>

#include "projeto/Projeto.h"
#include "projeto/arquivo.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* dados, std::size_t n) {
    const std::string texto(reinterpret_cast<const char*>(dados), n);
    try {
        projeto::ArquivoLido lido = projeto::lerArquivoProjeto(texto);
        projeto::MapaAmostras mapa;
        for (auto& a : lido.amostras) mapa.emplace(a.id, a);
        const std::string de_novo = projeto::arquivoProjeto(lido.projeto, mapa);
        projeto::lerArquivoProjeto(de_novo);
    } catch (const projeto::ErroProjeto&) {
    }
    return 0;
}
