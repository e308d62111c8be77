/*
 * Fixed catalogues that are read by lookup: track colours, section colours, synth presets, sampler
 * defaults, echo divisions and the effect types with their parameter ranges. Presets and effects
 * live in function-local statics built on first call, so pointers and references taken from them
 * stay valid for the rest of the run. Lookups are linear, exact-case string matches. For an
 * unknown key they return a copy, nullopt, a null pointer or a fallback. valorPadrao turns an
 * effect's parameter table into the JSON record that a new effect starts from.
 */
#include "projeto/catalogo.h"

namespace projeto {

const std::array<const char*, 8> CORES = {"#ff5d5d", "#4f8cff", "#38c9a0", "#ffb020",
                                          "#b07cff", "#ff7ac6", "#5fd3ff", "#c6e05a"};

const std::array<SecaoCatalogo, 5> SECOES = {{
    {"Intro", "#4f8cff"},
    {"Groove", "#38c9a0"},
    {"Break", "#b07cff"},
    {"Drop", "#ff5d5d"},
    {"Outro", "#ffb020"},
}};

// Case-sensitive, so "intro" does not match "Intro" and gets the grey fallback.
std::string corSecao(const std::string& nome) {
    for (const auto& s : SECOES)
        if (nome == s.nome) return s.cor;
    return "#888";
}

namespace {

// One synth preset row: pos < 0 means "no wavetable position".
Som preset(const char* nome, const char* papel, const char* forma, double pos, double vozes, double det,
           double corte, double reso, double env, double decai, double ataque, double solta, double nivel,
           double sub, double base) {
    Som s;
    s.nome = nome;
    s.papel = papel;
    s.forma = forma;
    // Every "tabela" preset below passes a position in 0–1 and every other preset passes −1, so
    // only wavetable sounds carry `pos`.
    if (pos >= 0) s.pos = pos;
    s.vozes = vozes;
    s.det = det;
    s.corte = corte;
    s.reso = reso;
    s.env = env;
    s.decai = decai;
    s.ataque = ataque;
    s.solta = solta;
    s.nivel = nivel;
    s.sub = sub;
    s.base = base;
    return s;
}

}  // namespace

const std::vector<Preset>& SONS() {
    // Each row's numbers follow preset's parameter order, from pos through base.
    static const std::vector<Preset> sons = {
        {"baixo", preset("Baixo rolando", "baixo", "sawtooth", -1, 1, 0, 240, 7, 1100, 0.16, 0.002, 0.04, 0.5, 0.6, 28)},
        {"stab", preset("Stab", "stab", "sawtooth", -1, 3, 14, 900, 4, 2600, 0.18, 0.002, 0.12, 0.2, 0, 52)},
        {"lead", preset("Lead", "lead", "square", -1, 2, 8, 2200, 2, 1500, 0.3, 0.005, 0.2, 0.14, 0, 64)},
        {"pad", preset("Pad", "pad", "sawtooth", -1, 3, 18, 700, 1, 400, 1.2, 0.35, 0.9, 0.1, 0, 52)},
        {"acid", preset("Acid (303)", "baixo", "sawtooth", -1, 1, 0, 320, 16, 3800, 0.13, 0.002, 0.03, 0.5, 0.2, 36)},
        {"reese", preset("Reese", "baixo", "sawtooth", -1, 2, 22, 520, 2, 300, 0.5, 0.004, 0.08, 0.3, 0.7, 28)},
        {"sub", preset("Sub puro", "baixo", "sine", -1, 1, 0, 400, 0.7, 0, 0.3, 0.003, 0.06, 0.42, 0, 28)},
        {"tabelaBaixo", preset("Wavetable grave", "baixo", "tabela", 0.62, 1, 0, 380, 5, 1600, 0.18, 0.002, 0.05, 0.55, 0.55, 28)},
        {"orgao", preset("Órgão house", "stab", "tabela", 0.14, 2, 4, 3200, 0.7, 600, 0.25, 0.003, 0.08, 0.16, 0, 52)},
        {"piano", preset("Piano house (M1)", "stab", "tabela", 0.3, 2, 6, 1400, 1, 5200, 0.45, 0.001, 0.35, 0.17, 0, 55)},
        {"dub", preset("Dub chord", "stab", "sawtooth", -1, 3, 9, 420, 6, 1500, 0.12, 0.002, 0.25, 0.2, 0, 52)},
        {"pluck", preset("Pluck", "lead", "tabela", 0.42, 2, 7, 500, 3, 4800, 0.09, 0.001, 0.15, 0.18, 0, 64)},
        {"marimba", preset("Marimba afro", "lead", "tabela", 0.07, 1, 0, 2400, 1, 1800, 0.08, 0.001, 0.12, 0.21, 0, 60)},
        {"supersaw", preset("Supersaw", "lead", "sawtooth", -1, 5, 26, 3600, 1, 1200, 0.4, 0.01, 0.3, 0.2, 0, 64)},
        {"vocal", preset("Vocal synth", "lead", "tabela", 0.72, 2, 9, 2600, 2, 900, 0.4, 0.02, 0.3, 0.6, 0, 60)},
        {"sino", preset("Sino", "lead", "tabela", 1, 1, 0, 6000, 0.7, 2000, 0.6, 0.001, 1.2, 0.2, 0, 72)},
        {"padTabela", preset("Pad wavetable", "pad", "tabela", 0.55, 4, 16, 1100, 1.5, 700, 1.6, 0.6, 1.4, 0.1, 0, 52)},
    };
    return sons;
}

std::optional<Som> somDoPreset(const std::string& chave) {
    for (const auto& p : SONS()) {
        if (chave != p.chave) continue;
        // The table entry stays as it is; only the copy gets its key. A track's `preset` therefore
        // names the row it came from.
        Som s = p.som;
        s.preset = chave;
        return s;
    }
    return std::nullopt;
}

Som SAMPLER() {
    Som s;
    s.preset = "sampler";
    // The sample is set to an empty optional, so a fresh sampler has no sample until
    // carregarNoSampler fills it.
    s.amostra = std::optional<std::string>();
    s.raiz = 60;
    s.transpor = 0;
    s.ini = 0;
    s.fim = 1;
    s.modo = "nota";
    s.repetir = false;
    s.ataque = 0.002;
    s.solta = 0.12;
    s.corte = 18000;
    s.reso = 0.7;
    s.nivel = 0.9;
    s.base = 48;
    return s;
}

namespace {

// Numeric parameter: it carries a range, step and unit, while `padraoTexto` and `escolhas` stay
// empty.
ParamEfeito n(const char* nome, const char* rotulo, double padrao, double min, double max, double passo,
              const char* unidade) {
    ParamEfeito p;
    p.nome = nome;
    p.rotulo = rotulo;
    p.escolha = false;
    p.padrao = padrao;
    p.min = min;
    p.max = max;
    p.passo = passo;
    p.unidade = unidade;
    return p;
}

// Choice parameter: the default is text, and min, max and passo keep their zero initialisers.
ParamEfeito e(const char* nome, const char* rotulo, const char* padrao, std::vector<std::string> escolhas) {
    ParamEfeito p;
    p.nome = nome;
    p.rotulo = rotulo;
    p.escolha = true;
    p.padraoTexto = padrao;
    p.escolhas = std::move(escolhas);
    return p;
}

}  // namespace

// The lengths grow with the note value: "1/16" is 1 and "1/2" is 8, so one casa is a sixteenth.
const std::array<Divisao, 6> ECO_DIV = {{
    {"1/16", 1}, {"1/8", 2}, {"3/16", 3}, {"1/4", 4}, {"3/8", 6}, {"1/2", 8},
}};

// Example: "3/16" gives 3. A filter "ritmo" such as "2" is not in this table and gives nullopt.
std::optional<double> ecoDiv(const std::string& nome) {
    for (const auto& d : ECO_DIV)
        if (nome == d.nome) return d.casas;
    return std::nullopt;
}

const std::vector<TipoEfeito>& EFEITOS() {
    // The echo "tempo" choices list the ECO_DIV names in the same order, so each echo choice and
    // the "3/16" default resolve through ecoDiv. The filter "ritmo" choices are a separate list.
    static const std::vector<TipoEfeito> efeitos = {
        {"eq", "EQ", "Channel EQ / EQ Eight",
         {n("corte", "Corte grave", 20, 20, 500, 1, "Hz"), n("grave", "Grave", 0, -15, 15, 0.5, "dB"),
          n("medioHz", "Médio em", 1000, 200, 6000, 10, "Hz"), n("medio", "Médio", 0, -15, 15, 0.5, "dB"),
          n("agudo", "Agudo", 0, -15, 15, 0.5, "dB")}},
        {"comp", "Compressor", "Compressor / Glue",
         {n("limiar", "Limiar", -18, -50, 0, 0.5, "dB"), n("razao", "Razão", 4, 1, 20, 0.5, ":1"),
          n("ataque", "Ataque", 10, 0.5, 100, 0.5, "ms"), n("soltura", "Soltura", 120, 20, 800, 5, "ms"),
          n("ganho", "Ganho", 3, 0, 24, 0.5, "dB")}},
        {"filtro", "Filtro", "Auto Filter",
         {e("tipo", "Tipo", "passa-baixa", {"passa-baixa", "passa-alta", "passa-banda"}),
          n("freq", "Frequência", 8000, 40, 18000, 10, "Hz"), n("reso", "Ressonância", 1, 0.5, 15, 0.1, ""),
          n("lfo", "Movimento", 0, 0, 1, 0.01, ""),
          e("ritmo", "Volta (tempos)", "1", {"1/4", "1/2", "1", "2", "4", "8", "16"})}},
        {"satur", "Saturador", "Saturator / Overdrive",
         {n("drive", "Drive", 6, 0, 30, 0.5, "dB"), n("mix", "Mistura", 1, 0, 1, 0.01, ""),
          n("saida", "Saída", -3, -24, 6, 0.5, "dB")}},
        {"eco", "Delay", "Echo / Delay",
         {e("tempo", "Tempo", "3/16", {"1/16", "1/8", "3/16", "1/4", "3/8", "1/2"}),
          n("volta", "Repetições", 0.4, 0, 0.92, 0.01, ""), n("cor", "Cor", 3000, 300, 12000, 50, "Hz"),
          n("mix", "Mistura", 0.25, 0, 1, 0.01, "")}},
        {"reverb", "Reverb", "Reverb / Hybrid Reverb",
         {n("tamanho", "Tamanho", 2.2, 0.3, 8, 0.1, "s"), n("brilho", "Brilho", 6000, 800, 16000, 100, "Hz"),
          n("mix", "Mistura", 0.25, 0, 1, 0.01, "")}},
        {"utility", "Utility", "Utility",
         {n("ganho", "Ganho", 0, -36, 12, 0.5, "dB"), n("largura", "Largura", 1, 0, 2, 0.01, ""),
          n("pan", "Pan", 0, -1, 1, 0.01, "")}},
        {"limite", "Limitador", "Limiter",
         {n("teto", "Teto", -0.3, -12, 0, 0.1, "dB"), n("ganho", "Ganho", 0, 0, 18, 0.5, "dB")}},
    };
    return efeitos;
}

// Returns a pointer into the static table, or null for an unknown key. paramEfeito and valorPadrao
// check for null before use.
const TipoEfeito* tipoEfeito(const std::string& chave) {
    for (const auto& t : EFEITOS())
        if (chave == t.chave) return &t;
    return nullptr;
}

const ParamEfeito* paramEfeito(const std::string& tipo, const std::string& nome) {
    const TipoEfeito* t = tipoEfeito(tipo);
    if (!t) return nullptr;
    // Names such as "ganho" and "mix" repeat across types, so the type has to be found first.
    for (const auto& p : t->p)
        if (nome == p.nome) return &p;
    return nullptr;
}

// Choice parameters take their text default and numeric ones go through numero. For "satur", the
// record holds drive, mix and saida built from the table's 6, 1 and −3.
Json valorPadrao(const std::string& tipo) {
    Json r = Json::object();
    const TipoEfeito* t = tipoEfeito(tipo);
    if (!t) return r;
    for (const auto& p : t->p) {
        if (p.escolha)
            r[p.nome] = p.padraoTexto;
        else
            r[p.nome] = numero(p.padrao);
    }
    return r;
}

}  // namespace projeto
