/*
 * Brings a loaded project into the ranges that the editors and engine use. Out-of-range values are
 * clamped, and non-finite ones fall back to defaults or are dropped. Counts over the limits throw
 * ErroProjeto with a message for the user. normalizar works track by track (mix settings, sound,
 * effects, clips, live slots, automation), then settles the song length, and only then fixes the
 * loop and sections, which depend on that length. lerJson parses with a depth limit, carregar
 * builds the record and normalises it, and carregarTexto joins the two.
 */
#include "projeto/normalizar.h"

#include "projeto/catalogo.h"
#include "projeto/teoria.h"

#include <algorithm>
#include <cmath>

namespace projeto {

namespace {

bool finito(double x) { return std::isfinite(x); }

void normalizarClipe(Clipe& c, bool notas) {
    // A non-finite length, or one under a bar, becomes one bar.
    if (!finito(c.comp) || c.comp < 1) c.comp = 1;
    // Note clips need a whole pattern length of at least 1: len 2.5 in an 8-bar clip becomes 4,
    // and len 0 in a 2-bar clip becomes 2.
    if (notas || c.notas || c.len) {
        double len = c.len ? *c.len : NAN;
        if (!finito(len) || len < 1 || len != std::floor(len)) c.len = std::min(4.0, c.comp);
    }
    // The limit counts notes as stored, before off-grid or out-of-range ones are pruned.
    if (c.notas && c.notas->size() > MAX_NOTAS)
        throw ErroProjeto("Um clipe deste projeto tem notas demais: " + std::to_string(c.notas->size()) +
                          ", e o máximo é " + std::to_string(MAX_NOTAS) + ".");
    if (c.notas) {
        // The engine strikes a note on a whole casa inside the pattern and only when it lasts:
        // a start off the grid goes to the nearest casa, and what still cannot play goes, so every
        // export writes what is heard.
        const double casas = (c.len ? *c.len : std::min(4.0, c.comp)) * PASSOS;
        auto& ns = *c.notas;
        for (auto& n : ns)
            if (finito(n.t)) n.t = arred(n.t);
        ns.erase(std::remove_if(ns.begin(), ns.end(),
                                [casas](const Nota& n) {
                                    return !finito(n.t) || !finito(n.d) || (n.v && !finito(*n.v)) || n.t < 0 ||
                                           n.t >= casas || !(n.d > 0);
                                }),
                 ns.end());
        for (auto& n : ns) {
            // Pitch is clamped into MIDI 0–127 and velocity into 0–1; a missing velocity stays
            // missing.
            n.p = std::clamp(n.p, 0, 127);
            if (n.v) n.v = std::clamp(*n.v, 0.0, 1.0);
        }
    }
}

// A present, finite value into [min, max]; absent or non-finite values are left to the players'
// defaults.
void limitar(std::optional<double>& x, double min, double max) {
    if (x && finito(*x)) x = std::clamp(*x, min, max);
}
// Example: vol NaN becomes 0.8, and vol 3 becomes 1.
void limitar(double& x, double min, double max, double padrao) { x = finito(x) ? std::clamp(x, min, max) : padrao; }

// Sound settings inside the ranges the editors offer: a value far outside them (1e308, a billion
// unison voices) would only make the engine slow or loud.
struct Intervalo {
    // A pointer to an optional field of Som, so one table can drive limitar over many fields.
    std::optional<double> Som::*campo;
    double min, max;
};
const Intervalo SOM_BATERIA[] = {{&Som::tom, -12, 12}, {&Som::decai, 0.4, 2}, {&Som::swing, 0, 60}};
const Intervalo SOM_SYNTH[] = {{&Som::vozes, 1, 5},     {&Som::pos, 0, 1},       {&Som::det, 0, 40},
                            {&Som::sub, 0, 1},       {&Som::corte, 60, 8000}, {&Som::reso, 0.5, 18},
                            {&Som::env, 0, 6000},    {&Som::decai, 0.02, 2},  {&Som::ataque, 0.001, 1},
                            {&Som::solta, 0.01, 2},  {&Som::nivel, 0, 0.8}};
const Intervalo SOM_SAMPLER[] = {{&Som::raiz, 0, 127},  {&Som::transpor, -24, 24}, {&Som::ini, 0, 0.99},
                              {&Som::fim, 0.01, 1},  {&Som::ataque, 0, 2},      {&Som::solta, 0, 2},
                              {&Som::corte, 60, 18000}, {&Som::reso, 0.1, 18},  {&Som::nivel, 0, 1.5}};

template <std::size_t N>
void limitarSom(Som& s, const Intervalo (&faixas)[N]) {
    for (const auto& f : faixas) limitar(s.*f.campo, f.min, f.max);
}

void normalizarSom(Som& s, const std::string& tipo) {
    // base is limited for every track type, including audio and unknown types.
    limitar(s.base, 0, 127);
    if (tipo == "bateria") limitarSom(s, SOM_BATERIA);
    if (tipo == "synth") {
        limitarSom(s, SOM_SYNTH);
        // Rounding after the clamp keeps vozes whole and still within 1–5: 2.6 becomes 3.
        if (s.vozes && finito(*s.vozes)) s.vozes = std::round(*s.vozes);
    }
    if (tipo == "sampler") limitarSom(s, SOM_SAMPLER);
}

// Effect parameters inside the catalogue's ranges.
void normalizarEfeitos(std::vector<Efeito>& es) {
    for (auto& e : es) {
        const TipoEfeito* t = tipoEfeito(e.tipo);
        if (!t || !e.p.is_object()) continue;
        for (const auto& par : t->p) {
            // Choice values, absent keys and non-numbers are left untouched; non-finite numbers
            // are also left alone on the next line.
            if (par.escolha || !e.p.contains(par.nome) || !e.p[par.nome].is_number()) continue;
            const double x = e.p[par.nome].get<double>();
            // Only out-of-range values are rewritten, so an in-range value keeps its exact JSON
            // form.
            if (finito(x) && (x < par.min || x > par.max)) e.p[par.nome] = numero(std::clamp(x, par.min, par.max));
        }
    }
}

// Loop range inside the song, at least one bar long; values that are not numbers take the defaults.
void normalizarLoop(Loop& l, double compassos) {
    if (!finito(l.ini)) l.ini = 0;
    if (!finito(l.fim)) l.fim = 8;
    // std::clamp needs lo ≤ hi, so compassos must be at least 1; normalizar passes at least 8.
    // Example in a 16-bar song: ini 20 and fim 4 become ini 15 and fim 16.
    l.ini = std::clamp(l.ini, 0.0, compassos - 1);
    l.fim = std::clamp(l.fim, l.ini + 1, compassos);
}

// Sections with a place inside the song, cut at its end.
void normalizarSecoes(std::vector<Secao>& ss, double compassos) {
    ss.erase(std::remove_if(ss.begin(), ss.end(),
                            [compassos](const Secao& s) {
                                return !finito(s.ini) || !finito(s.comp) || s.ini < 0 || s.comp <= 0 ||
                                       s.ini >= compassos;
                            }),
             ss.end());
    // A section that runs past the end is cut: one at bar 40 with length 16, in a 48-bar song,
    // keeps 8.
    for (auto& s : ss) s.comp = std::min(s.comp, compassos - s.ini);
}

}  // namespace

void normalizar(Projeto& p, bool compassosValido) {
    if (!finito(p.bpm))
        p.bpm = 124;
    else
        p.bpm = std::clamp(p.bpm, 60.0, 200.0);
    p.tom.raiz = classe(p.tom.raiz);
    // This check runs before any per-track work.
    if (p.faixas.size() > MAX_FAIXAS)
        throw ErroProjeto("Este projeto tem faixas demais: " + std::to_string(p.faixas.size()) + ", e o máximo é " +
                          std::to_string(MAX_FAIXAS) + ".");

    limitar(p.mestre, 0, 1.2, 0.85);
    double fimClipes = 0;
    for (auto& f : p.faixas) {
        bool notas = temNotas(f);
        limitar(f.vol, 0, 1, 0.8);
        limitar(f.pan, -1, 1, 0);
        limitar(f.rev, 0, 1, 0);
        limitar(f.eco, 0, 1, 0);
        limitar(f.duck, 0, 1, 0);
        if (f.som) normalizarSom(*f.som, f.tipo);
        if (f.efeitos) normalizarEfeitos(*f.efeitos);
        auto& cs = f.clipes;
        // Clips without a valid start are dropped. Live slots, further down, get start 0 instead
        // and do not count toward the song length.
        cs.erase(std::remove_if(cs.begin(), cs.end(), [](const Clipe& c) { return !finito(c.ini) || c.ini < 0; }),
                 cs.end());
        for (auto& c : cs) {
            normalizarClipe(c, notas);
            fimClipes = std::max(fimClipes, c.ini + c.comp);
        }
        if (f.vivo)
            for (auto& s : *f.vivo)
                if (s) {
                    if (!finito(s->ini) || s->ini < 0) s->ini = 0;
                    normalizarClipe(*s, notas);
                }
        if (f.autos)
            for (auto& [alvo, pts] : *f.autos)
                pts.erase(std::remove_if(pts.begin(), pts.end(),
                                         [](const Ponto& pt) { return !finito(pt.casa) || !finito(pt.valor); }),
                          pts.end());
    }

    // At least one phrase and in whole phrases, like every edit keeps it.
    double c = p.compassos;
    // When the source has no numeric compassos (see carregar), or it is non-finite or below 1, the
    // song ends where the last clip ends.
    if (!compassosValido || !finito(c) || c < 1) c = fimClipes;
    // The length is rounded up to whole 8-bar phrases, with at least one: 50 becomes 56, and 0
    // becomes 8.
    p.compassos = std::max(8.0, std::ceil(c / 8.0) * 8.0);
    if (p.compassos > MAX_COMPASSOS)
        throw ErroProjeto("Este projeto é longo demais: o máximo é de " + std::to_string(static_cast<int>(MAX_COMPASSOS)) +
                          " compassos.");
    // Loop and sections are fixed only here, against the final length.
    normalizarLoop(p.loop, p.compassos);
    normalizarSecoes(p.secoes, p.compassos);
}

Json lerJson(const std::string& texto) {
    struct Funda {};
    try {
        return Json::parse(
            texto,
            [](int profundidade, Json::parse_event_t, Json&) {
                // Deeper nesting aborts the parse by throwing. With exceptions turned off, a
                // syntax error returns a discarded value, so both failures come back in the same
                // form.
                if (profundidade > MAX_PROFUNDIDADE) throw Funda{};
                return true;
            },
            false);
    } catch (const Funda&) {
        return Json(Json::value_t::discarded);
    }
}

Projeto carregar(const Json& j) {
    Projeto p = projetoDe(j);
    // The check looks at the source JSON, not the record, because the record always holds some
    // compassos even when the key was missing or not a number.
    bool valido = j.is_object() && j.contains("compassos") && j["compassos"].is_number();
    normalizar(p, valido);
    return p;
}

Projeto carregarTexto(const std::string& texto) {
    Json j = lerJson(texto);
    // Both bad syntax and too-deep nesting end up here.
    if (j.is_discarded()) throw ErroProjeto("Não consegui ler o projeto: o texto não é JSON válido.");
    return carregar(j);
}

}  // namespace projeto
