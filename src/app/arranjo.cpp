// The arrangement's and the live view's commands.
#include "app/Aplicacao.h"
#include "app/args.h"

#include <algorithm>

namespace app {

namespace {

std::size_t indiceFaixa(const projeto::Projeto& p, const std::string& id) {
    for (std::size_t i = 0; i < p.faixas.size(); ++i)
        if (p.faixas[i].id == id) return i;
    throw ErroApp("Essa faixa não existe mais.");
}

}  // namespace

std::optional<Json> Aplicacao::comandoArranjo(const std::string& c, const Json& args) {
    if (c == "faixaAlternar") {
        // M, S, A and ● of a track: no undo step.
        const std::string campo = texto(args, "campo");
        const std::size_t i = indiceFaixa(p_, texto(args, "f"));
        if (campo == "mudo" || campo == "solo" || campo == "auto") {
            parcial_ = i;
            mudar([i, campo](projeto::Projeto& p) {
                auto& f = p.faixas[i];
                if (campo == "mudo") f.mudo = !f.mudo;
                else if (campo == "solo") f.solo = !f.solo;
                else f.autoAberta = !f.autoAberta.value_or(false);
            }, false, "tudo");
        } else if (campo == "armar") {
            mudar([i](projeto::Projeto& p) {
                for (std::size_t k = 0; k < p.faixas.size(); ++k)
                    if (k != i) p.faixas[k].armada = false;
                p.faixas[i].armada = !p.faixas[i].armada.value_or(false);
            }, false, "tudo");
        } else {
            throw ErroApp("Botão desconhecido: " + campo);
        }
        return Json::object();
    }
    return std::nullopt;
}

void Aplicacao::estadoArranjo(Json& /*e*/) const {}

}  // namespace app
