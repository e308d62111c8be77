/*
 * Exercises the undo history. marcar stores a snapshot, and desfazer takes the current project and
 * returns the previous snapshot. The current project is kept so refazer can return to it, and both
 * stacks stay capped at 120 entries.
 */
#include "projeto/Historia.h"

#include "projeto/fabrica.h"

#include <gtest/gtest.h>

using namespace projeto;

namespace {
Projeto comNome(int i) {
    Projeto p = projetoVazio();
    p.nome = std::string("v").append(std::to_string(i));
    return p;
}
}  // namespace

TEST(Historia, GuardaNoMaximo120) {
    Historia h;
    // 130 marks against a cap of 120 drop v0 to v9, so undoing runs from v129 down to v10 and then
    // yields nothing.
    for (int i = 0; i < 130; ++i) h.marcar(comNome(i));
    EXPECT_EQ(h.tamanhoAtras(), 120u);
    Projeto atual = comNome(999);
    for (int i = 129; i >= 10; --i) {
        auto p = h.desfazer(atual);
        ASSERT_TRUE(p);
        EXPECT_EQ(p->nome, std::string("v").append(std::to_string(i)));
        atual = *p;
    }
    EXPECT_FALSE(h.desfazer(atual));
    EXPECT_EQ(h.tamanhoFrente(), 120u);
}

TEST(Historia, DesfazerRefazerEMarcaLimpaFrente) {
    Historia h;
    h.marcar(comNome(1));
    Projeto atual = comNome(2);
    auto antes = h.desfazer(atual);
    ASSERT_TRUE(antes);
    EXPECT_EQ(antes->nome, "v1");
    auto depois = h.refazer(*antes);
    ASSERT_TRUE(depois);
    EXPECT_EQ(depois->nome, "v2");
    EXPECT_FALSE(h.refazer(*depois));
    h.desfazer(*depois);
    // A fresh mark after an undo empties the redo stack.
    h.marcar(comNome(3));
    EXPECT_EQ(h.tamanhoFrente(), 0u);
    EXPECT_FALSE(h.refazer(comNome(4)));
}

TEST(Historia, DesfazerDevolveCopiaNova) {
    Historia h;
    Projeto p = projetoDemo();
    h.marcar(p);
    auto velho = h.desfazer(p);
    ASSERT_TRUE(velho);
    // The returned snapshot is its own copy, so clearing its clips must leave the demo's five in
    // p.
    velho->faixas[0].clipes.clear();
    EXPECT_EQ(p.faixas[0].clipes.size(), 5u);
}

TEST(Historia, EmpurrarRespeitaOLimite) {
    Historia h;
    h.marcar(comNome(0));
    h.desfazer(comNome(1));
    // empurrar takes serialized text, and like marcar it leaves the redo stack empty.
    for (int i = 0; i < 200; ++i) h.empurrar(paraTexto(comNome(i)));
    EXPECT_EQ(h.tamanhoAtras(), 120u);
    EXPECT_EQ(h.tamanhoFrente(), 0u);
}
