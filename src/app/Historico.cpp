/*
 * Keeps undo and redo as two deques of steps, each holding either a shared project snapshot or
 * that snapshot's JSON text. marcar pushes onto the back stack and clears redo. desfazer and
 * refazer both go through passar, which parks the current state on the opposite stack and rebuilds
 * the project from the popped step. paraEscrever hands each snapshot out once; comoTexto then
 * swaps it for its text.
 */
#include "app/Historico.h"

#include "projeto/normalizar.h"

namespace app {

// Drops from the front, the oldest end, until at most LIMITE steps remain.
void Historico::limitar(std::deque<Passo>& d) {
    while (d.size() > LIMITE) d.pop_front();
}

void Historico::marcar(Instantaneo antes) {
    atras_.push_back({std::move(antes), {}, false});
    limitar(atras_);
    frente_.clear();
}

std::optional<projeto::Projeto> Historico::abrir(Passo& passo) {
    // A step not yet converted is copied from its shared snapshot; otherwise the project is parsed
    // back from its text by carregarTexto.
    if (passo.p) return projeto::Projeto(*passo.p);
    return projeto::carregarTexto(passo.texto);
}

std::optional<projeto::Projeto> Historico::passar(std::deque<Passo>& de, std::deque<Passo>& para, Instantaneo atual) {
    if (de.empty()) return std::nullopt;
    Passo passo = std::move(de.back());
    de.pop_back();
    // The current state enters as an unconverted snapshot with entregue false, so a later
    // paraEscrever hands it out.
    para.push_back({std::move(atual), {}, false});
    limitar(para);
    return abrir(passo);
}

std::optional<projeto::Projeto> Historico::desfazer(Instantaneo atual) { return passar(atras_, frente_, std::move(atual)); }

std::optional<projeto::Projeto> Historico::refazer(Instantaneo atual) { return passar(frente_, atras_, std::move(atual)); }

std::vector<Historico::Instantaneo> Historico::paraEscrever() {
    std::vector<Instantaneo> r;
    for (auto* d : {&atras_, &frente_})
        for (auto& passo : *d)
            if (passo.p && !passo.entregue) {
                passo.entregue = true;
                r.push_back(passo.p);
            }
    return r;
}

void Historico::comoTexto(const projeto::Projeto* qual, const std::string& texto) {
    for (auto* d : {&atras_, &frente_})
        for (auto& passo : *d)
            if (passo.p.get() == qual) {
                passo.texto = texto;
                passo.p.reset();
            }
}

}  // namespace app
