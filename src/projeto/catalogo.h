// Catalogues that the record needs: track colours, sections, synth presets, sampler defaults and
// the effect catalogue with its parameter table. Read-only data; any thread.
#pragma once

#include "projeto/Projeto.h"

#include <array>
#include <string>
#include <vector>

namespace projeto {

extern const std::array<const char*, 8> CORES;

struct SecaoCatalogo {
    const char* nome;
    const char* cor;
};
// Section names in the order a click cycles through them.
extern const std::array<SecaoCatalogo, 5> SECOES;
// Colour of a section name; "#888" for a name not in the table.
std::string corSecao(const std::string& nome);

struct Preset {
    const char* chave;
    Som som;  // without `preset`; copies get it set to `chave`
};
// Synth presets in menu order.
const std::vector<Preset>& SONS();
// A fresh copy of a preset with `preset` set, or nullopt for an unknown key.
std::optional<Som> somDoPreset(const std::string& chave);
// Sampler defaults (a fresh copy).
Som SAMPLER();

struct ParamEfeito {
    const char* nome = "";
    const char* rotulo = "";
    bool escolha = false;   // choice parameter (text value)
    double padrao = 0;      // numeric default
    double min = 0, max = 0, passo = 0;
    const char* unidade = "";  // "Hz", "dB", "ms", "s", ":1" or "" for a plain number
    std::vector<std::string> escolhas;
    std::string padraoTexto;   // choice default
};

struct TipoEfeito {
    const char* chave;
    const char* nome;
    const char* ableton;
    std::vector<ParamEfeito> p;
};

// Effect catalogue in menu order.
const std::vector<TipoEfeito>& EFEITOS();
const TipoEfeito* tipoEfeito(const std::string& chave);
const ParamEfeito* paramEfeito(const std::string& tipo, const std::string& nome);

// Echo divisions: note value -> length in casas, in menu order.
struct Divisao {
    const char* nome;
    double casas;
};
extern const std::array<Divisao, 6> ECO_DIV;
// Length in casas of an echo division, or nullopt for an unknown one.
std::optional<double> ecoDiv(const std::string& nome);

// Each parameter's default, by name, for an effect key; an empty record for an unknown key.
Json valorPadrao(const std::string& tipo);

}  // namespace projeto
