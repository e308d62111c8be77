/*
 * Builds new record values: ids, tracks with per-type defaults, clips with a starter pattern or an
 * empty note list, the empty and demo projects, and sampler loading. Tracks, clips and effects get
 * ids from novoId, whose atomic counter gives each call its own number even within the same
 * millisecond. Extra track settings go through a JSON round trip, so any field the record
 * serialises can be overridden. The demo song is built by private helpers that start from
 * clipeNovo and the effect catalogue's defaults, then overwrite what they need.
 */
#include "projeto/fabrica.h"

#include "projeto/catalogo.h"
#include "projeto/teoria.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>

namespace projeto {

namespace {

// Each remainder is inserted at the front, so the most significant digit comes first: 71 = 1×36 +
// 35 gives "1z".
std::string base36(std::uint64_t x) {
    static const char* dig = "0123456789abcdefghijklmnopqrstuvwxyz";
    if (x == 0) return "0";
    std::string r;
    while (x) {
        r.insert(r.begin(), dig[x % 36]);
        x /= 36;
    }
    return r;
}

// Shared by every novoId call across threads; fetch_add hands each call a different value.
std::atomic<std::uint64_t> contador{0};

}  // namespace

std::string novoId(const std::string& pre) {
    auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(
                  std::chrono::system_clock::now().time_since_epoch())
                  .count();
    std::uint64_t n = contador.fetch_add(1);
    // A clock set before the epoch counts as 0 ms.
    return pre + base36(static_cast<std::uint64_t>(ms < 0 ? 0 : ms)) + base36(n);
}

Faixa faixaNova(const std::string& tipo, int n, const Json& extra) {
    Faixa f;
    f.id = novoId("f");
    f.tipo = tipo;
    // The double modulo keeps the index in 0–7 even for negative n: n = −1 gives 7, and n = 9
    // gives 1.
    f.cor = CORES[static_cast<size_t>(((n % 8) + 8) % 8)];
    // An unknown tipo leaves the name empty and the track without a sound.
    if (tipo == "bateria") {
        f.nome = "Bateria";
        Som s;
        s.tom = 0;
        s.decai = 1;
        s.swing = 0;
        f.som = s;
    } else if (tipo == "synth") {
        f.nome = "Baixo";
        f.som = somDoPreset("baixo");
        f.duck = 0.7;
    } else if (tipo == "audio") {
        f.nome = "Áudio";
    } else if (tipo == "sampler") {
        f.nome = "Sampler";
        f.som = SAMPLER();
    }
    // Each key of extra replaces the matching key of the track's JSON form, then faixaDe rebuilds
    // the track. For example, {"nome": "Stab"} renames the track and keeps the other defaults.
    if (extra.is_object() && !extra.empty()) {
        Json j = paraJson(f);
        for (auto it = extra.begin(); it != extra.end(); ++it) j[it.key()] = it.value();
        f = faixaDe(j);
    }
    return f;
}

Clipe clipeNovo(const Faixa& f, double ini, double comp) {
    Clipe c;
    c.id = novoId("c");
    c.ini = ini;
    c.comp = comp;
    if (f.tipo == "bateria") {
        c.padrao.emplace();
        // One silent 16-step line per drum voice, made before the kick and hat steps are set.
        for (const auto& v : VOZES) c.padrao->emplace_back(v.id, Linha(16, 0));
        // Kick on every fourth step, and hats on the steps halfway between kicks.
        for (int i : {0, 4, 8, 12}) c.linhaMut("kick")[i] = 1;
        for (int i : {2, 6, 10, 14}) c.linhaMut("hat")[i] = 1;
    } else if (temNotas(f)) {
        // The note pattern is at most 4 bars long: a 2-bar clip gets len 2, and an 8-bar clip gets
        // 4.
        c.len = comp < 4 ? comp : 4;
        c.notas.emplace();
    }
    return c;
}

Projeto projetoVazio() {
    Projeto p;
    const struct {
        const char* nome;
        double ini, comp;
    } secoes[] = {{"Intro", 0, 16}, {"Groove", 16, 16}, {"Break", 32, 8}, {"Drop", 40, 16}, {"Outro", 56, 8}};
    // The five sections cover bars 0 to 64 end to end, with no gaps.
    for (const auto& s : secoes) p.secoes.push_back({s.nome, s.ini, s.comp, Json::object()});
    Faixa bat = faixaNova("bateria", 0);
    // Only the drum track gets a clip; the synth track starts with none.
    bat.clipes.push_back(clipeNovo(bat, 0, 8));
    p.faixas.push_back(std::move(bat));
    p.faixas.push_back(faixaNova("synth", 1));
    return p;
}

void carregarNoSampler(Som& som, const std::string& amostra, std::optional<int> notaDetectada, double segundos) {
    som.amostra = std::optional<std::string>(amostra);
    int raiz = notaDetectada ? *notaDetectada : 60;
    som.raiz = raiz;
    som.ini = 0;
    som.fim = 1;
    som.transpor = 0;
    som.modo = segundos < 1.5 ? "umTiro" : "nota";
    // Example: root 60 gives base 48, and root 30 gives 24 rather than 18.
    som.base = std::max(24, raiz - 12);
}

std::string papel(const Som& som) {
    // The matching preset row's role wins. Next, a preset key that equals a role name is used as
    // the role. Anything else, including "sampler" or no preset at all, counts as "stab".
    if (som.preset) {
        for (const auto& p : SONS())
            if (*som.preset == p.chave && p.som.papel) return *p.som.papel;
        for (const char* q : {"baixo", "stab", "lead", "pad"})
            if (*som.preset == q) return q;
    }
    return "stab";
}

// ---------------------------------------------------------------- demo song

namespace {

Efeito efeito(const std::string& tipo, const Json& mudancas) {
    Efeito e;
    e.id = novoId("e");
    e.tipo = tipo;
    e.liga = true;
    e.p = valorPadrao(tipo);
    // Only the keys in mudancas are written over the defaults, so the other parameters keep their
    // catalogue values.
    for (auto it = mudancas.begin(); it != mudancas.end(); ++it) e.p[it.key()] = it.value();
    return e;
}

Clipe clipeBateria(const Faixa& f, double ini, double comp,
                   const std::vector<std::pair<const char*, std::vector<std::pair<int, int>>>>& hits) {
    Clipe c = clipeNovo(f, ini, comp);
    // clipeNovo seeds kick and hat steps; clearing every line first leaves only the hits passed
    // here.
    for (auto& [voz, l] : *c.padrao) std::fill(l.begin(), l.end(), 0);
    for (const auto& [voz, hs] : hits)
        for (const auto& [casa, forca] : hs) c.linhaMut(voz)[casa] = forca;
    return c;
}

Clipe clipeNotas(const Faixa& f, double ini, double comp, std::vector<Nota> notas) {
    Clipe c = clipeNovo(f, ini, comp);
    // Every demo note clip loops a 4-bar pattern, even when the clip itself is 8 or 16 bars long.
    c.len = 4;
    c.notas = std::move(notas);
    return c;
}

Nota nota(int p, double t, double d, double v) {
    Nota n;
    n.p = p;
    n.t = t;
    n.d = d;
    n.v = v;
    return n;
}

// Three MIDI pitches for each bar of the 4-bar progression; stab and pad both use them.
const int ACORDES[4][3] = {{57, 60, 64}, {57, 60, 65}, {55, 59, 62}, {55, 59, 64}};

}  // namespace

Projeto projetoDemo() {
    Projeto p;
    p.nome = "Demo Q9";
    p.bpm = 124;
    p.tom = Tom{};
    p.compassos = 48;
    p.mestre = 0.85;
    // The loop covers bars 24 to 32, the first half of the Drop.
    p.loop = Loop{24, 32, false, Json::object()};
    const struct {
        const char* nome;
        double ini, comp;
    } secoes[] = {{"Intro", 0, 8}, {"Groove", 8, 8}, {"Break", 16, 8}, {"Drop", 24, 16}, {"Outro", 40, 8}};
    for (const auto& s : secoes) p.secoes.push_back({s.nome, s.ini, s.comp, Json::object()});

    // 1. Drums.
    Faixa bat = faixaNova("bateria", 0, Json{{"rev", 0.06}});
    // The drum sound comes from faixaNova; swing is set after the extra-settings round trip.
    bat.som->swing = 18;
    using Hits = std::vector<std::pair<const char*, std::vector<std::pair<int, int>>>>;
    const Hits limpo = {{"kick", {{0, 1}, {4, 1}, {8, 1}, {12, 1}}}, {"hat", {{2, 1}, {6, 1}, {10, 1}, {14, 1}}}};
    Hits groove = {{"kick", {{0, 1}, {4, 1}, {8, 1}, {12, 1}}},
                   {"clap", {{4, 1}, {12, 1}}},
                   {"hat", {{2, 1}, {3, 2}, {6, 1}, {7, 2}, {10, 1}, {11, 2}, {14, 1}, {15, 2}}}};
    Hits cheio = groove;
    cheio.push_back({"aberto", {{2, 1}, {10, 1}}});
    cheio.push_back({"perc", {{5, 2}, {7, 1}, {13, 2}, {15, 1}}});
    const Hits semKick = {{"clap", {{4, 1}, {12, 1}}}, {"hat", {{2, 2}, {6, 2}, {10, 2}, {14, 2}}}};
    bat.clipes.push_back(clipeBateria(bat, 0, 8, limpo));
    bat.clipes.push_back(clipeBateria(bat, 8, 8, groove));
    bat.clipes.push_back(clipeBateria(bat, 16, 8, semKick));
    bat.clipes.push_back(clipeBateria(bat, 24, 16, cheio));
    bat.clipes.push_back(clipeBateria(bat, 40, 8, limpo));
    bat.efeitos = std::vector<Efeito>{efeito("eq", {{"corte", 30}}),
                                      efeito("comp", {{"limiar", -14}, {"razao", 3}, {"ataque", 20}, {"ganho", 2}})};
    p.faixas.push_back(std::move(bat));

    // 2. Rolling bass on A1 F1 G1 E1, third and fourth casa of every beat.
    Faixa baixo = faixaNova("synth", 2, Json{{"nome", "Baixo"}, {"duck", 0.8}});
    auto notasBaixo = [] {
        std::vector<Nota> ns;
        // Note times are in casas, 16 per bar and 4 per beat. Bar 1, beat 2 starts at casa 24, so
        // its two notes fall on 26 and 27.
        const int raizes[4] = {33, 29, 31, 28};
        for (int bar = 0; bar < 4; ++bar)
            for (int beat = 0; beat < 4; ++beat) {
                int t = bar * 16 + beat * 4;
                ns.push_back(nota(raizes[bar], t + 2, 1, 0.95));
                ns.push_back(nota(raizes[bar], t + 3, 1, 0.7));
            }
        return ns;
    };
    baixo.clipes.push_back(clipeNotas(baixo, 8, 8, notasBaixo()));
    baixo.clipes.push_back(clipeNotas(baixo, 24, 16, notasBaixo()));
    baixo.efeitos = std::vector<Efeito>{efeito("eq", {{"corte", 35}, {"medio", -3}, {"medioHz", 350}}),
                                        efeito("satur", {{"drive", 8}, {"mix", 0.6}, {"saida", -4}})};
    p.faixas.push_back(std::move(baixo));

    // 3. Stab chords on casas 3 and 10, with an opening filter.
    Faixa stab = faixaNova("synth", 4,
                           Json{{"nome", "Stab"}, {"rev", 0.22}, {"eco", 0.18}, {"duck", 0.5}, {"vol", 0.7}});
    // Replaces the "baixo" preset that faixaNova gives every synth track.
    stab.som = somDoPreset("stab");
    std::vector<Nota> notasStab;
    for (int bar = 0; bar < 4; ++bar)
        for (int casa : {3, 10})
            for (int p3 : ACORDES[bar]) notasStab.push_back(nota(p3, bar * 16 + casa, 2, 0.85));
    stab.clipes.push_back(clipeNotas(stab, 24, 16, notasStab));
    Efeito filtro = efeito("filtro", {{"freq", 2400}, {"reso", 3}, {"lfo", 0.2}, {"ritmo", "4"}});
    // The automation target names the effect by its id. filtro is copied into efeitos with that
    // same id, so the target still finds it.
    std::string alvoFiltro = "fx:" + filtro.id + ":freq";
    stab.efeitos = std::vector<Efeito>{filtro};
    // At 16 casas a bar, casas 384 and 512 are bars 24 and 32, so the filter opens across the
    // first half of the Drop.
    stab.autos = std::vector<std::pair<std::string, std::vector<Ponto>>>{{alvoFiltro, {{384, 0.33}, {512, 0.85}}}};
    stab.autoVer = alvoFiltro;
    stab.autoAberta = true;
    p.faixas.push_back(std::move(stab));

    // 4. Pad holding the chords, swelling through the break.
    Faixa pad = faixaNova("synth", 6, Json{{"nome", "Pad"}, {"rev", 0.45}, {"duck", 0.6}, {"vol", 0.75}});
    pad.som = somDoPreset("pad");
    auto notasPad = [] {
        std::vector<Nota> ns;
        for (int bar = 0; bar < 4; ++bar)
            for (int p3 : ACORDES[bar]) ns.push_back(nota(p3, bar * 16, 16, 0.8));
        return ns;
    };
    pad.clipes.push_back(clipeNotas(pad, 16, 8, notasPad()));
    pad.clipes.push_back(clipeNotas(pad, 24, 16, notasPad()));
    pad.autos = std::vector<std::pair<std::string, std::vector<Ponto>>>{
        {"vol", {{256, 0.35}, {383, 0.9}, {384, 0.6}}}};
    pad.autoVer = "vol";
    p.faixas.push_back(std::move(pad));

    // 5. Empty audio track.
    p.faixas.push_back(faixaNova("audio", 3));
    return p;
}

}  // namespace projeto
