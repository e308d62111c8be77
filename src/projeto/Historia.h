// Undo history: snapshots of the project's JSON text. Owned by the application; one thread.
#pragma once

#include "projeto/Projeto.h"

#include <deque>
#include <optional>
#include <string>

namespace projeto {

class Historia {
public:
    static constexpr size_t LIMITE = 120;

    // Pushes a snapshot of `p` for undo, drops the oldest beyond the limit, empties redo.
    void marcar(const Projeto& p);
    // Same with a snapshot text already made (the end of a pointer drag).
    void empurrar(std::string instantaneo);
    // Previous project, freshly parsed, after saving `atual` for redo; nullopt when empty.
    std::optional<Projeto> desfazer(const Projeto& atual);
    std::optional<Projeto> refazer(const Projeto& atual);

    size_t tamanhoAtras() const { return atras_.size(); }
    size_t tamanhoFrente() const { return frente_.size(); }
    void limpar();

private:
    std::deque<std::string> atras_;
    std::deque<std::string> frente_;
};

}  // namespace projeto
