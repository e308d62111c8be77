/*
 * Keeps two bounded stacks of project JSON texts. marcar and empurrar push onto undo and clear
 * redo. desfazer and refazer move the current project's text onto the opposite stack and parse the
 * popped one. Each stack drops its oldest entry beyond LIMITE.
 */
#include "projeto/Historia.h"

#include "projeto/normalizar.h"

namespace projeto {

void Historia::marcar(const Projeto& p) { empurrar(paraTexto(p)); }

void Historia::empurrar(std::string instantaneo) {
    atras_.push_back(std::move(instantaneo));
    while (atras_.size() > LIMITE) atras_.pop_front();
    frente_.clear();
}

std::optional<Projeto> Historia::desfazer(const Projeto& atual) {
    if (atras_.empty()) return std::nullopt;
    std::string s = std::move(atras_.back());
    atras_.pop_back();
    frente_.push_back(paraTexto(atual));
    while (frente_.size() > LIMITE) frente_.pop_front();
    return carregarTexto(s);
}

std::optional<Projeto> Historia::refazer(const Projeto& atual) {
    if (frente_.empty()) return std::nullopt;
    std::string s = std::move(frente_.back());
    frente_.pop_back();
    atras_.push_back(paraTexto(atual));
    while (atras_.size() > LIMITE) atras_.pop_front();
    return carregarTexto(s);
}

void Historia::limpar() {
    atras_.clear();
    frente_.clear();
}

}  // namespace projeto
