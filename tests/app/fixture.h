// The application under test: its events collected, its own store file, a clock moved by hand.
#pragma once

#include "app/Aplicacao.h"
#include "app/armazem.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace app::teste {

namespace fs = std::filesystem;

// Collects the application's events.
struct Eventos : Ouvinte {
    std::vector<std::pair<std::string, Json>> lista;
    void evento(const std::string& nome, const Json& dados) override { lista.emplace_back(nome, dados); }
    std::vector<std::string> avisos() const {
        std::vector<std::string> r;
        for (const auto& [n, d] : lista)
            if (n == "aviso") r.push_back(d["texto"]);
        return r;
    }
};

// An output that never renders: the engine takes commands and never plays them.
struct SaidaMuda : Saida {
    void iniciar() override {}
    void parar() override {}
    double latencia() const override { return 0; }
    std::string nome() const override { return "muda"; }
};

// Each test gets its own store file and a clock it moves by hand.
class App : public ::testing::Test {
protected:
    void SetUp() override {
        pasta = fs::temp_directory_path() /
                ("r9-app-" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) + "-" +
                 ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(pasta);
        fs::create_directories(pasta);
        usarArmazem((pasta / "kv.sqlite").string());
    }
    void TearDown() override {
        app.reset();
        usarArmazem("");
        fs::remove_all(pasta);
    }
    Aplicacao& abrir(bool comSom = false) {
        OpcoesAplicacao o;
        o.relogio = [this] { return t; };
        if (comSom) o.abrirSaida = [](audio::AudioContext&) { return std::make_unique<SaidaMuda>(); };
        app = std::make_unique<Aplicacao>(std::move(o), ev);
        app->iniciar();
        app->sincronizar();
        return *app;
    }
    // Advances the clock to `ate`, firing timers as the loop would.
    void passar(double ate) {
        t = ate;
        app->vencer();
        app->sincronizar();
    }
    Json guardado() {
        auto v = ler(CHAVE_ATUAL);
        return v ? *v : Json();
    }

    fs::path pasta;
    double t = 1000;
    Eventos ev;
    std::unique_ptr<Aplicacao> app;
};

// The last mirror event's field, or null.
inline Json ultimoEstado(const Eventos& ev) {
    for (auto it = ev.lista.rbegin(); it != ev.lista.rend(); ++it)
        if (it->first == "estado") return it->second;
    return nullptr;
}

}  // namespace app::teste
