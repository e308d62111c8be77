#include "abrir.h"

#include "projeto/fabrica.h"

namespace cli {

ProjetoAberto abrirProjeto(const Args& a, const std::vector<std::string>& comValor) {
    const auto pos = posicionais(a, comValor);
    const bool demo = temOpcao(a, "--demo");
    if (demo == !pos.empty() || pos.size() > 1) throw ErroUso("diga um arquivo de projeto ou --demo");
    ProjetoAberto r;
    if (demo) {
        r.p = projeto::projetoDemo();
        return r;
    }
    return lerProjeto(pos[0]);
}

ProjetoAberto lerProjeto(const std::string& caminho) {
    projeto::ArquivoLido lido = projeto::lerArquivoProjeto(lerTexto(caminho));
    ProjetoAberto r;
    r.p = std::move(lido.projeto);
    for (auto& s : lido.amostras) r.mapa[s.id] = std::move(s);
    return r;
}

}  // namespace cli
