// Stems export.
#include "compat/stems.h"

#include "motor/render.h"
#include "motor/wav.h"
#include "projeto/arquivo.h"

#include <cmath>
#include <cstdio>
#include <ctime>

namespace compat {

// Indices are into p.faixas; tracks without clips get no stem.
std::vector<std::size_t> faixasComStem(const projeto::Projeto& p) {
    std::vector<std::size_t> r;
    for (std::size_t i = 0; i < p.faixas.size(); ++i)
        if (!p.faixas[i].clipes.empty()) r.push_back(i);
    return r;
}

projeto::Projeto projetoSolo(const projeto::Projeto& p, std::size_t i) {
    projeto::Projeto c = p;
    for (std::size_t k = 0; k < c.faixas.size(); ++k) {
        // Every mute is cleared and only track i is soloed, so the render holds that track alone,
        // whatever the user's mix.
        c.faixas[k].mudo = false;
        c.faixas[k].solo = k == i;
    }
    return c;
}

std::string nomeStem(std::size_t posicao, const std::string& nomeFaixa) {
    char num[32];
    // Numbers are zero-padded to two digits, so entries 01 to 99 sort in track order.
    std::snprintf(num, sizeof num, "%02zu", posicao);
    return projeto::nomeArquivo(std::string(num) + " " + nomeFaixa, ".wav");
}

Renderizador renderizadorMotor(motor::Biblioteca& am) {
    return [&am](const projeto::Projeto& p) { return motor::renderizar(p, am); };
}

void gravarStems(const projeto::Projeto& p, const Renderizador& renderizar, const EscritorZip::Saida& saida,
                 const ProgressoStems& aoAndar) {
    const double fimSeg = motor::fimDaMusica(p);
    const auto lista = faixasComStem(p);
    // Frames at the default render rate. Each WAV is sized as a 44-byte header plus 4 bytes per
    // frame (stereo, 16 bits).
    const auto quadros = static_cast<std::uint64_t>(std::floor(fimSeg * motor::OpcoesRender{}.taxa + 0.5));
    std::vector<std::pair<std::size_t, std::uint64_t>> medidas;
    for (std::size_t k = 0; k < lista.size(); ++k)
        medidas.emplace_back(nomeStem(k + 1, p.faixas[lista[k]].nome).size(), 44 + quadros * 4);
    // Sizes are checked before the first render, so an oversized archive fails before any long
    // work; the total is not used.
    tamanhoZip(medidas);
    EscritorZip z(saida, std::time(nullptr));
    for (std::size_t k = 0; k < lista.size(); ++k) {
        const auto& f = p.faixas[lista[k]];
        if (aoAndar) aoAndar(k, lista.size(), f.nome);
        // Each stem is rendered, written, then freed when the loop turns, so only one render is
        // held at a time.
        Render r = renderizar(projetoSolo(p, lista[k]));
        z.acrescentar(nomeStem(k + 1, f.nome), motor::wav(r.canais, r.taxa, fimSeg));
    }
    z.fechar();
}

Bytes stems(const projeto::Projeto& p, const Renderizador& renderizar, const ProgressoStems& aoAndar) {
    Bytes out;
    gravarStems(
        p, renderizar, [&out](const std::uint8_t* d, std::size_t n) { out.insert(out.end(), d, d + n); }, aoAndar);
    return out;
}

}  // namespace compat
