// The running program's undo history: up to 120 steps back and forth, each a whole project. A step
// begins as the immutable snapshot the change path already shares with the planner (so marking
// costs nothing on the application thread) and is then turned into JSON text off that thread
// (comoTexto), so memory is that of text however large the song. One thread (the application's).
#pragma once

#include "projeto/Historia.h"
#include "projeto/Projeto.h"

#include <deque>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace app {

class Historico {
public:
    static constexpr std::size_t LIMITE = projeto::Historia::LIMITE;
    using Instantaneo = std::shared_ptr<const projeto::Projeto>;

    // The state before a change, as one undo step; drops the oldest beyond the limit, empties redo.
    void marcar(Instantaneo antes);
    // The previous (next) project, after keeping `atual` for redo (undo); nullopt when none.
    std::optional<projeto::Projeto> desfazer(Instantaneo atual);
    std::optional<projeto::Projeto> refazer(Instantaneo atual);
    std::size_t tamanhoAtras() const { return atras_.size(); }
    std::size_t tamanhoFrente() const { return frente_.size(); }

    // Snapshots still held as records and not yet handed out for writing as text; each is handed
    // out once.
    std::vector<Instantaneo> paraEscrever();
    // The text of a snapshot handed out above: the steps holding it keep the text instead.
    void comoTexto(const projeto::Projeto* qual, const std::string& texto);

private:
    struct Passo {
        Instantaneo p;  // until its text is ready
        std::string texto;
        bool entregue = false;
    };
    static std::optional<projeto::Projeto> abrir(Passo& passo);
    static void limitar(std::deque<Passo>& d);
    // Takes the last step of `de`, keeping `atual` at the end of `para`.
    static std::optional<projeto::Projeto> passar(std::deque<Passo>& de, std::deque<Passo>& para, Instantaneo atual);
    std::deque<Passo> atras_, frente_;
};

}  // namespace app
