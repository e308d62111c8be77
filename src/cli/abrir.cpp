/*
 * Turns command-line arguments into a loaded project: either the built-in demo song or a project
 * file read with its samples. Sample data is moved into a map keyed by id. avisarAmostras then
 * reports samples that could not be read and samples the song uses but the map lacks.
 */
#include "abrir.h"

#include "projeto/fabrica.h"

#include <iostream>

namespace cli {

ProjetoAberto abrirProjeto(const Args& a, const std::vector<std::string>& comValor) {
    const auto pos = posicionais(a, comValor);
    const bool demo = temOpcao(a, "--demo");
    // Refuses both a file and --demo, neither, or more than one file.
    if (demo == !pos.empty() || pos.size() > 1) throw ErroUso("diga um arquivo de projeto ou --demo");
    ProjetoAberto r;
    if (demo) {
        // The demo has no sample map, so any samples it names are reported as missing.
        r.p = projeto::projetoDemo();
        return r;
    }
    return lerProjeto(pos[0]);
}

ProjetoAberto lerProjeto(const std::string& caminho) {
    projeto::ArquivoLido lido = projeto::lerArquivoProjeto(lerTexto(caminho));
    ProjetoAberto r;
    r.p = std::move(lido.projeto);
    // Samples are keyed by id; a repeated id keeps the later one.
    for (auto& s : lido.amostras) r.mapa[s.id] = std::move(s);
    return r;
}

void avisarAmostras(const ProjetoAberto& ab, std::size_t ilegiveis) {
    if (ilegiveis)
        std::cout << "Aviso: " << ilegiveis << " amostra(s) não puderam ser lidas e ficam em silêncio.\n";
    std::string faltam;
    std::size_t n = 0;
    for (const auto& id : projeto::amostrasUsadas(ab.p))
        if (!ab.mapa.count(id)) {
            // Only the first five missing ids are listed, but n counts all of them.
            if (n++ < 5) faltam += (faltam.empty() ? "" : ", ") + paraTerminal(id);
        }
    if (n)
        std::cout << "Aviso: " << n << " amostra(s) usadas pela música não estão no arquivo (" << faltam
                  << (n > 5 ? "…" : "") << "); seus clipes ficam em silêncio.\n";
}

std::size_t ilegiveis(const projeto::MapaAmostras& mapa) {
    std::size_t n = 0;
    // A sample counts when dadosIlegiveis holds a value.
    for (const auto& [id, a] : mapa) n += a.dadosIlegiveis.has_value();
    return n;
}

}  // namespace cli
