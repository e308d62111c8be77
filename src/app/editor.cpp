// The clip editor's commands: the device panels' sounds and sends, the step sequencer, the piano
// roll (its rows, note drags, pattern length, octave), audio clip fields and the generators. The
// screen sends musical units (casa, pitch, value); every rule is here. docs/editor.md lists them.
#include "app/Aplicacao.h"
#include "app/args.h"
#include "app/arranjo.h"
#include "ia/gerar.h"
#include "projeto/catalogo.h"
#include "projeto/fabrica.h"
#include "projeto/teoria.h"
#include "texto/texto.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace app {

namespace {

using projeto::Clipe;
using projeto::Faixa;
using projeto::Som;

// The range every slider of the device panels offers, by track kind and key. Mix keys first.
struct Controle {
    const char* chave;
    double min, max;
};
const Controle MIX[] = {{"vol", 0, 1}, {"pan", -1, 1}, {"rev", 0, 1}, {"eco", 0, 1}, {"duck", 0, 1}};
const Controle BATERIA[] = {{"tom", -12, 12}, {"decai", 0.4, 2}, {"swing", 0, 60}};
const Controle SYNTH[] = {{"pos", 0, 1},      {"vozes", 1, 5},      {"det", 0, 40},      {"sub", 0, 1},
                          {"corte", 60, 8000}, {"reso", 0.5, 18},    {"env", 0, 6000},    {"decai", 0.02, 2},
                          {"ataque", 0.001, 1}, {"solta", 0.01, 2},  {"nivel", 0, 0.8}};
const Controle SAMPLER[] = {{"ini", 0, 0.99},     {"fim", 0.01, 1},   {"transpor", -24, 24}, {"ataque", 0.001, 1},
                            {"solta", 0.01, 2},   {"corte", 60, 18000}, {"reso", 0.5, 18},   {"nivel", 0, 1.5}};

template <std::size_t N>
const Controle* procurar(const Controle (&t)[N], const std::string& k) {
    for (const auto& c : t)
        if (k == c.chave) return &c;
    return nullptr;
}

// The range of a slider key on a track, or nullptr when the track's panel has no such slider.
const Controle* controle(const Faixa& f, const std::string& k) {
    if (const Controle* c = procurar(MIX, k)) return k == "duck" && f.tipo == "bateria" ? nullptr : c;
    if (f.tipo == "bateria") return procurar(BATERIA, k);
    if (f.tipo == "synth") return procurar(SYNTH, k);
    if (f.tipo == "sampler" && f.som && f.som->amostra && *f.som->amostra) return procurar(SAMPLER, k);
    return nullptr;
}

std::optional<double>* campoSom(Som& s, const std::string& k) {
    static const std::pair<const char*, std::optional<double> Som::*> campos[] = {
        {"tom", &Som::tom},     {"swing", &Som::swing},   {"pos", &Som::pos},       {"vozes", &Som::vozes},
        {"det", &Som::det},     {"sub", &Som::sub},       {"env", &Som::env},       {"decai", &Som::decai},
        {"corte", &Som::corte}, {"reso", &Som::reso},     {"ataque", &Som::ataque}, {"solta", &Som::solta},
        {"nivel", &Som::nivel}, {"raiz", &Som::raiz},     {"transpor", &Som::transpor}, {"ini", &Som::ini},
        {"fim", &Som::fim},     {"base", &Som::base}};
    for (const auto& [nome, m] : campos)
        if (k == nome) return &(s.*m);
    return nullptr;
}

double* campoMix(Faixa& f, const std::string& k) {
    if (k == "vol") return &f.vol;
    if (k == "pan") return &f.pan;
    if (k == "rev") return &f.rev;
    if (k == "eco") return &f.eco;
    if (k == "duck") return &f.duck;
    return nullptr;
}

// A slider value on a track: the track field for the mix keys, the sound's field otherwise. A
// sampler keeps its region at least 0.005 wide: the other edge is pushed 0.01 away.
void porControle(Faixa& f, const std::string& k, double v) {
    if (double* m = campoMix(f, k)) {
        *m = v;
        return;
    }
    Som& s = *f.som;
    *campoSom(s, k) = v;
    if (f.tipo != "sampler" || (k != "ini" && k != "fim")) return;
    const double ini = s.ini.value_or(0), fim = s.fim.value_or(1);
    if (ini < fim - 0.005) return;
    if (k == "ini")
        s.fim = std::min(1.0, v + 0.01);
    else
        s.ini = std::max(0.0, v - 0.01);
}

// Number from a field that may hold text (a select's or a number field's value).
std::optional<double> numeroSolto(const Json* v) {
    if (!v) return std::nullopt;
    if (v->is_number()) {
        const double x = v->get<double>();
        return std::isfinite(x) ? std::optional<double>(x) : std::nullopt;
    }
    if (!v->is_string()) return std::nullopt;
    std::string s = aparado(v->get<std::string>());
    std::replace(s.begin(), s.end(), ',', '.');
    if (s.empty()) return std::nullopt;
    char* fim = nullptr;
    const double x = std::strtod(s.c_str(), &fim);
    if (!fim || *fim || !std::isfinite(x)) return std::nullopt;
    return x;
}

int inteiro(double x) { return static_cast<int>(std::floor(x)); }

// The lowest pitch the roll shows for a track: the screen's choice, else the sound's `base`.
int baseDe(const std::map<std::string, int>& bases, const Faixa& f) {
    if (auto it = bases.find(f.id); it != bases.end()) return it->second;
    return std::clamp(inteiro(f.som && f.som->base ? *f.som->base : 48), 0, 103);
}

// Pattern length in casas of a note clip.
int casasPadrao(const Clipe& c) { return std::max(1, inteiro(c.len.value_or(std::min(4.0, c.comp)))) * projeto::PASSOS; }

// Section whose bars hold the clip's first bar; "Groove" when none.
std::string secaoDe(const projeto::Projeto& p, const Clipe& c) {
    for (const auto& s : p.secoes)
        if (c.ini >= s.ini && c.ini < s.ini + s.comp) return s.nome;
    return "Groove";
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Finding what a command names

std::size_t Aplicacao::acharFaixa(const Json& args) const { return faixaPorId(p_, texto(args, "f")); }

Aplicacao::ClipeAchado Aplicacao::acharClipe(const Json& args) {
    const std::size_t i = acharFaixa(args);
    const std::string id = texto(args, "c");
    Faixa& f = p_.faixas[i];
    for (std::size_t k = 0; k < f.clipes.size(); ++k)
        if (f.clipes[k].id == id) return {i, &f.clipes[k], k};
    if (f.vivo)
        for (auto& s : *f.vivo)
            if (s && s->id == id) return {i, &*s, std::nullopt};
    throw ErroApp("Esse clipe não existe mais.");
}

// A change to one clip: only that clip (or its track, for a live slot) goes to the screen.
void Aplicacao::mudarClipe(const ClipeAchado& a, const std::function<void(Clipe&)>& mudanca, bool historico,
                           const char* redesenhar) {
    Clipe* c = a.c;
    parcial_ = a.i;
    if (a.k) {
        parcialClipe_ = *a.k;
        clipesAntes_ = p_.faixas[a.i].clipes.size();
        clipeId_ = c->id;
    }
    mudar([&](projeto::Projeto&) { mudanca(*c); }, historico, redesenhar);
}

void Aplicacao::ouvirPrevia(const std::string& fid, int vozOuNota) {
    try {
        garantirAudio();
    } catch (const ErroApp&) {
        return;  // no output: the edit stands, silently
    }
    emitir("ouvir", Json{{"f", fid}, {"n", vozOuNota}});
    // The engine plays with the plan it holds; only the very first preview waits for one.
    if (planoAplicado_ == 0)
        aplicarMix([this, fid, vozOuNota](std::size_t) { mv_->ouvir(fid, vozOuNota); });
    else
        mv_->ouvir(fid, vozOuNota);
}

Aplicacao::Depois Aplicacao::previaDepois(const std::string& fid, int vozOuNota) {
    try {
        garantirAudio();  // before the change, so its mix comes with a plan
    } catch (const ErroApp&) {
        return {};
    }
    emitir("ouvir", Json{{"f", fid}, {"n", vozOuNota}});
    return [this, fid, vozOuNota](std::size_t) {
        if (mv_) mv_->ouvir(fid, vozOuNota);
    };
}

// One value of a slider drag: the first of the drag marks the undo step; nothing is redrawn.
void Aplicacao::deslizarNaFaixa(std::size_t i, const std::function<void(Faixa&)>& mudanca) {
    if (!deslizando_) marcar();
    deslizando_ = true;
    parcial_ = i;
    mudar([&](projeto::Projeto& p) { mudanca(p.faixas[i]); }, false, nullptr);
}

// ---------------------------------------------------------------------------------------------
// Commands

std::optional<Json> Aplicacao::comandoEditor(const std::string& c, const Json& args) {
    if (c == "somDeslizar") {
        const std::size_t i = acharFaixa(args);
        const std::string k = texto(args, "k");
        const Controle* ctl = controle(p_.faixas[i], k);
        if (!ctl) throw ErroApp("Esse controle não existe nesta faixa: " + k);
        const double v = std::clamp(numeroDe(args, "v"), ctl->min, ctl->max);
        deslizarNaFaixa(i, [&](Faixa& f) { porControle(f, k, v); });
        const Faixa& f = p_.faixas[i];
        // The region's two ends, so the screen moves the slider that was pushed.
        if (f.tipo == "sampler" && (k == "ini" || k == "fim"))
            return Json{{"ini", f.som->ini.value_or(0)}, {"fim", f.som->fim.value_or(1)}};
        return Json::object();
    }
    if (c == "somFim") {
        // The drag's end: volume and pumping show in the arrangement's header.
        const Json* k = campo(args, "k");
        const bool cab = k && k->is_string() && (*k == "vol" || *k == "duck");
        deslizando_ = false;
        emitirEstado(cab ? "tudo" : nullptr);
        return Json::object();
    }
    if (c == "somEscolher") {
        const std::size_t i = acharFaixa(args);
        const std::string k = texto(args, "k");
        const Json* v = campo(args, "v");
        Faixa& f = p_.faixas[i];
        if (!f.som || (f.tipo != "synth" && f.tipo != "sampler")) throw ErroApp("Esta faixa não tem esse controle.");
        if (k == "forma" && f.tipo == "synth") {
            static const char* const FORMAS[] = {"tabela", "sawtooth", "square", "triangle", "sine"};
            const std::string forma = v && v->is_string() ? v->get<std::string>() : "";
            if (std::find(std::begin(FORMAS), std::end(FORMAS), forma) == std::end(FORMAS))
                throw ErroApp("Onda desconhecida: " + forma);
            parcial_ = i;
            mudar([i, forma](projeto::Projeto& p) {
                Som& s = *p.faixas[i].som;
                s.forma = forma;
                if (forma == "tabela" && !s.pos) s.pos = 0.5;
            }, true, "painel");
        } else if (k == "modo" && f.tipo == "sampler") {
            const std::string modo = v && v->is_string() ? v->get<std::string>() : "";
            if (modo != "nota" && modo != "umTiro") throw ErroApp("Modo desconhecido: " + modo);
            parcial_ = i;
            mudar([i, modo](projeto::Projeto& p) { p.faixas[i].som->modo = modo; }, true, nullptr);
        } else if (k == "raiz" && f.tipo == "sampler") {
            const auto r = numeroSolto(v);
            if (!r) throw ErroApp("Nota raiz inválida.");
            const int raiz = std::clamp(inteiro(*r), 24, 96);
            parcial_ = i;
            mudar([i, raiz](projeto::Projeto& p) { p.faixas[i].som->raiz = raiz; }, true, nullptr,
                  previaDepois(f.id, raiz));
        } else {
            throw ErroApp("Esta faixa não tem esse controle: " + k);
        }
        return Json::object();
    }
    if (c == "somMarcar") {
        const std::size_t i = acharFaixa(args);
        if (texto(args, "k") != "repetir" || p_.faixas[i].tipo != "sampler") throw ErroApp("Esta faixa não tem esse controle.");
        const bool v = booleano(args, "v");
        parcial_ = i;
        mudar([i, v](projeto::Projeto& p) { p.faixas[i].som->repetir = v; }, true, nullptr);
        return Json::object();
    }
    if (c == "preset") {
        const std::size_t i = acharFaixa(args);
        if (p_.faixas[i].tipo != "synth") throw ErroApp("Só um synth tem presets.");
        const std::string chave = texto(args, "preset");
        auto som = projeto::somDoPreset(chave);
        if (!som) throw ErroApp("Preset desconhecido: " + chave);
        baseRoll_.erase(p_.faixas[i].id);  // the roll follows the preset's base
        // The key's root at or above the preset's lowest note, once the new sound is in the mix.
        const int base = inteiro(som->base.value_or(48));
        parcial_ = i;
        mudar([i, &som, &chave](projeto::Projeto& p) {
            Faixa& f = p.faixas[i];
            f.som = *som;
            if (chave == "baixo") f.duck = std::max(f.duck, 0.7);
        }, true, "tudo", previaDepois(p_.faixas[i].id, base + projeto::classe(p_.tom.raiz - base)));
        return Json::object();
    }
    if (c == "ouvir") {
        // A drum voice (by id) or a pitch; the mix as it is.
        const std::size_t i = acharFaixa(args);
        const Faixa& f = p_.faixas[i];
        int n = 0;
        if (f.tipo == "bateria") {
            n = projeto::indiceVoz(texto(args, "voz"));
            if (n < 0) throw ErroApp("Voz desconhecida.");
        } else {
            n = std::clamp(inteiro(numeroDe(args, "p")), 0, 127);
        }
        ouvirPrevia(f.id, n);
        return Json::object();
    }
    if (c == "passo") {
        // off -> strong -> weak -> off; only the change to strong sounds.
        auto a = acharClipe(args);
        const Faixa& f = p_.faixas[a.i];
        const std::string voz = texto(args, "voz");
        const double s = numeroDe(args, "s");
        if (f.tipo != "bateria" || !a.c->padrao) throw ErroApp("Este clipe não é de bateria.");
        if (projeto::indiceVoz(voz) < 0) throw ErroApp("Voz desconhecida.");
        if (s != std::floor(s) || s < 0 || s >= projeto::PASSOS) throw ErroApp("Casa fora do compasso.");
        const auto k = static_cast<std::size_t>(s);
        int novo = 0;
        mudarClipe(a, [&](Clipe& cl) {
            auto& l = cl.linhaMut(voz);
            l.resize(projeto::PASSOS, 0);
            l[k] = (l[k] + 1) % 3;
            novo = l[k];
        }, true, "tudo");
        if (novo == 1) ouvirPrevia(f.id, projeto::indiceVoz(voz));
        return Json{{"valor", novo}};
    }
    if (c == "semAmostraVoz") {
        // Alt on a voice's sample label: back to the synthetic voice.
        const std::size_t i = acharFaixa(args);
        const std::string voz = texto(args, "voz");
        Faixa& f = p_.faixas[i];
        if (!f.som || !f.som->amostras) return Json::object();
        auto& m = *f.som->amostras;
        if (std::none_of(m.begin(), m.end(), [&](const auto& x) { return x.first == voz; })) return Json::object();
        parcial_ = i;
        mudar([i, voz](projeto::Projeto& p) {
            auto& lista = *p.faixas[i].som->amostras;
            lista.erase(std::remove_if(lista.begin(), lista.end(), [&](const auto& x) { return x.first == voz; }),
                        lista.end());
            if (lista.empty()) p.faixas[i].som->amostras.reset();
        }, true, "painel");
        aviso("Voltou ao som sintético.");
        return Json::object();
    }
    if (c == "alvoAudio") {
        // Where the next chosen audio file goes: a drum voice, a sampler or an audio track.
        const std::size_t i = acharFaixa(args);
        Json alvo{{"f", p_.faixas[i].id}};
        if (const Json* v = campo(args, "voz"); v && v->is_string()) alvo["voz"] = *v;
        alvoAudio_ = alvo;
        emitirEstado(nullptr);
        return Json::object();
    }
    if (c == "soTom") {
        soTom_ = booleano(args, "valor", true);
        emitirEstado("painel");
        return Json::object();
    }
    if (c == "oitava") {
        const std::size_t i = acharFaixa(args);
        const double d = numeroDe(args, "d");
        if (d != 12 && d != -12) throw ErroApp("A oitava anda 12 ou -12.");
        const Faixa& f = p_.faixas[i];
        baseRoll_[f.id] = std::clamp(baseDe(baseRoll_, f) + static_cast<int>(d), 0, 103);
        emitirEstado("painel");
        return Json::object();
    }
    if (c == "len" || c == "gerar" || c == "notaInicio" || c == "notaMover" || c == "notaFim") return editorNota(c, args);
    if (c == "clipeCampo" || c == "clipeDeslizar" || c == "primeiro" || c == "caber") return editorAudio(c, args);
    return std::nullopt;
}

Json Aplicacao::editorNota(const std::string& c, const Json& args) {
    if (c == "notaMover" || c == "notaFim") {
        if (!arrastoNota_) return Json::object();  // a drag already over (undo in between, say)
        ArrastoNota& d = *arrastoNota_;
        Json ids{{"f", d.f}, {"c", d.c}};
        std::optional<ClipeAchado> a;
        try {
            a = acharClipe(ids);
        } catch (const ErroApp&) {
        }
        if (!a || !a->c->notas || d.n >= a->c->notas->size()) {
            arrastoNota_.reset();
            return executar("arrastarFim", Json::object());
        }
        const int L = casasPadrao(*a->c);
        if (c == "notaMover") {
            const int col = std::clamp(inteiro(numeroDe(args, "casa")), 0, L - 1);
            const int p = std::clamp(inteiro(numeroDe(args, "p")), 0, 127);
            if (!d.saiu && col == d.col0 && p == d.p0) return Json::object();
            d.saiu = true;
            const projeto::Nota antes = (*a->c->notas)[d.n];
            projeto::Nota n = antes;
            if (d.nova) {
                n.d = std::max(1, col - inteiro(n.t) + 1);
            } else {
                n.t = std::clamp(d.t0 + col - d.col0, 0.0, std::max(0.0, L - n.d));
                n.p = p;
            }
            if (n.t == antes.t && n.d == antes.d && n.p == antes.p) return Json::object();
            const std::size_t idx = d.n;
            mudarClipe(*a, [&](Clipe& cl) { (*cl.notas)[idx] = n; }, false, "painel");
            if (n.p != antes.p) ouvirPrevia(d.f, n.p);
            return Json::object();
        }
        // Release: a grabbed note that never left its cell is deleted (a click deletes); a new
        // note's length becomes the next one's. The drag is one undo step.
        const ArrastoNota fim = d;
        arrastoNota_.reset();
        if (fim.nova) durNota_ = (*a->c->notas)[fim.n].d;
        mudarClipe(*a, [&](Clipe& cl) {
            if (!fim.nova && !fim.saiu) cl.notas->erase(cl.notas->begin() + static_cast<std::ptrdiff_t>(fim.n));
        }, false, "tudo");
        return executar("arrastarFim", Json::object());
    }

    auto a = acharClipe(args);
    const Faixa& f = p_.faixas[a.i];
    if (c == "gerar") {
        const std::string secao = secaoDe(p_, *a.c);
        if (f.tipo == "bateria") {
            auto padrao = ia::gerarBatida(secao, ia::rndPadrao());
            mudarClipe(a, [&](Clipe& cl) { cl.padrao = padrao; }, true, "tudo");
            aviso("Batida nova para o " + secao + ". Clique de novo para outra.");
        } else if (projeto::temNotas(f)) {
            const int len = casasPadrao(*a.c) / projeto::PASSOS;
            auto notas = ia::gerarNotas(projeto::papel(f.som.value_or(Som{})), p_.tom, len, ia::rndPadrao());
            mudarClipe(a, [&](Clipe& cl) {
                cl.notas = notas;
                cl.len = len;
            }, true, "tudo");
            aviso(std::string("Notas novas em ") + projeto::NOMES_PT[static_cast<std::size_t>(projeto::classe(p_.tom.raiz))] +
                  " " + p_.tom.modo + ". Clique de novo para outra ideia.");
        } else {
            throw ErroApp("Este clipe não tem batida nem notas.");
        }
        return Json::object();
    }
    if (!projeto::temNotas(f) || !a.c->notas) throw ErroApp("Este clipe não tem notas.");
    const int L = casasPadrao(*a.c);
    if (c == "len") {
        // Growing repeats the pattern; shrinking drops the notes that start past the new end.
        const double novo = numeroDe(args, "len");
        if (novo != 1 && novo != 2 && novo != 4 && novo != 8) throw ErroApp("O padrão tem 1, 2, 4 ou 8 compassos.");
        const int Ln = static_cast<int>(novo) * projeto::PASSOS;
        mudarClipe(a, [&](Clipe& cl) {
            auto& ns = *cl.notas;
            if (Ln > L) {
                const std::size_t n0 = ns.size();
                for (int r = 1; r * L < Ln; ++r)
                    for (std::size_t j = 0; j < n0; ++j) {
                        projeto::Nota n = ns[j];
                        n.t += r * L;
                        ns.push_back(n);
                    }
            } else {
                ns.erase(std::remove_if(ns.begin(), ns.end(), [&](const projeto::Nota& n) { return n.t >= Ln; }),
                         ns.end());
            }
            cl.len = novo;
        }, true, "tudo");
        return Json::object();
    }
    // notaInicio: on a note it grabs it; on empty grid it draws one of the remembered length.
    const int col = std::clamp(inteiro(numeroDe(args, "casa")), 0, L - 1);
    const int p = std::clamp(inteiro(numeroDe(args, "p")), 0, 127);
    executar("arrastarInicio", Json::object());
    ArrastoNota d;
    d.f = f.id;
    d.c = a.c->id;
    d.col0 = col;
    d.p0 = p;
    const auto& ns = *a.c->notas;
    for (std::size_t j = ns.size(); j-- > 0;) {
        if (ns[j].p == p && ns[j].t <= col && col < ns[j].t + ns[j].d) {
            d.n = j;
            d.t0 = ns[j].t;
            arrastoNota_ = d;
            return Json{{"n", j}, {"nova", false}};
        }
    }
    d.nova = true;
    d.n = ns.size();
    d.t0 = col;
    arrastoNota_ = d;
    projeto::Nota n;
    n.p = p;
    n.t = col;
    n.d = std::min(durNota_, static_cast<double>(L - col));
    n.v = 0.9;
    mudarClipe(a, [&](Clipe& cl) { cl.notas->push_back(n); }, false, "painel");
    ouvirPrevia(f.id, p);
    return Json{{"n", d.n}, {"nova", true}};
}

Json Aplicacao::editorAudio(const std::string& c, const Json& args) {
    auto a = acharClipe(args);
    const Faixa& f = p_.faixas[a.i];
    if (f.tipo != "audio") throw ErroApp("Este clipe não é de áudio.");
    Clipe& cl = *a.c;
    if (c == "clipeDeslizar") {
        // The gain slider: one undo step per drag.
        const double v = std::clamp(numeroDe(args, "v"), 0.0, 2.0);
        if (!deslizando_) marcar();
        deslizando_ = true;
        mudarClipe(a, [v](Clipe& x) { x.ganho = v; }, false, nullptr);
        return Json::object();
    }
    if (c == "clipeCampo") {
        const std::string k = texto(args, "k");
        const Json* v = campo(args, "v");
        std::function<void(Clipe&)> m;
        std::string texto;
        if (k == "ajustar" || k == "repetir") {
            const bool b = v && v->is_boolean() && v->get<bool>();
            m = [k, b](Clipe& x) { (k == "ajustar" ? x.ajustar : x.repetir) = b; };
        } else if (k == "bpmOrig") {
            const double bpm = std::clamp(numeroSolto(v).value_or(p_.bpm), 40.0, 240.0);
            m = [bpm](Clipe& x) { x.bpmOrig = bpm; };
        } else if (k == "offset") {
            const double o = std::max(0.0, numeroSolto(v).value_or(0));
            m = [o](Clipe& x) { x.offset = o; };
        } else if (k == "warp") {
            const std::string w = v && v->is_string() ? v->get<std::string>() : "";
            if (w != "batidas" && w != "completo" && w != "vinil") throw ErroApp("Warp desconhecido: " + w);
            m = [w](Clipe& x) { x.warp = w; };
            texto = w == "vinil" ? "Vinil: o tom acompanha o andamento." : "Warp " + w + ": o tom não muda.";
        } else {
            throw ErroApp("Campo desconhecido: " + k);
        }
        mudarClipe(a, m, true, "painel");
        if (!texto.empty()) aviso(texto);
        return Json::object();
    }
    if (!cl.amostra || !*cl.amostra) throw ErroApp("Este clipe não tem áudio.");
    const std::string amostra = **cl.amostra;
    if (c == "caber") {
        // The clip as long as the audio from its start, in whole bars, up to the song's end.
        auto o = ondas_.find(amostra);
        if (o == ondas_.end()) throw ErroApp("O áudio deste clipe não está no projeto.");
        const double r = cl.ajustar.value_or(false) && cl.bpmOrig && *cl.bpmOrig > 0 ? p_.bpm / *cl.bpmOrig : 1;
        const double barras = (o->second.segundos - cl.offset.value_or(0)) / r / (240 / p_.bpm);
        const double resto = std::max(1.0, p_.compassos - cl.ini);
        const double comp = std::clamp(projeto::arred(barras), 1.0, resto);
        const std::size_t i = a.i;
        const std::string id = cl.id;
        parcial_ = i;
        mudar([i, id, comp, a](projeto::Projeto& p) {
            a.c->comp = comp;
            a.c->repetir = false;
            if (a.k) arranjo::resolverSobreposicao(p, i, id);
        });
        return Json::object();
    }
    // primeiro: the first sample of channel 0 that reaches 0.02 is where the clip starts.
    const std::string fid = f.id, cid = cl.id;
    planejador_.postar([this, amostra, fid, cid] {
        auto b = biblioteca_.buffer(amostra);
        std::optional<double> inicio;
        if (b) {
            const float* x = b->getChannelData(0);
            for (std::size_t j = 0; j < b->length(); ++j)
                if (std::abs(x[j]) >= 0.02f) {
                    inicio = static_cast<double>(j) / b->sampleRate();
                    break;
                }
        }
        postar([this, inicio, fid, cid] {
            std::optional<ClipeAchado> a;
            try {
                a = acharClipe(Json{{"f", fid}, {"c", cid}});
            } catch (const ErroApp&) {
                return;  // the clip went while the audio was read
            }
            if (!inicio) {
                aviso("Este áudio é só silêncio.");
                return;
            }
            const double o = *inicio;
            mudarClipe(*a, [o](Clipe& x) { x.offset = o; }, true, "painel");
            aviso("Começa em " + texto::fixo(o, 3) + " s: a primeira batida cai no tempo 1.");
        });
    });
    return Json::object();
}

// ---------------------------------------------------------------------------------------------
// The mirror

void Aplicacao::estadoEditor(Json& e) const {
    e["soTom"] = soTom_;
    e["durNota"] = durNota_;
    Json bases = Json::object();
    for (const auto& [f, b] : baseRoll_) bases[f] = b;
    e["baseRoll"] = std::move(bases);
    e["alvoAudio"] = alvoAudio_ ? *alvoAudio_ : Json(nullptr);
    if (e.contains("p")) {
        // Catalogues for the panels, with the whole state only.
        Json nomes = Json::array();
        for (int m = 0; m < 128; ++m) nomes.push_back(projeto::nomeNota(m));
        e["nomesNotas"] = std::move(nomes);
        Json sons = Json::array();
        for (const auto& s : projeto::SONS()) sons.push_back(Json{{"chave", s.chave}, {"nome", s.som.nome.value_or(s.chave)}});
        e["presets"] = std::move(sons);
        Json vozes = Json::array();
        for (const auto& v : projeto::VOZES) vozes.push_back(Json{{"id", v.id}, {"nome", v.nome}});
        e["vozes"] = std::move(vozes);
    }
    // The piano roll's rows for the selected track (top first): two octaves from the base; with
    // "Só notas do tom" only the key's pitches and those the clip's notes use.
    Json escala = Json::array();
    for (int k = 0; k < 12; ++k) escala.push_back(projeto::naEscala(k, p_.tom));
    Json roll = nullptr;
    const projeto::Faixa* f = selF_ ? p_.faixa(*selF_) : nullptr;
    if (f && projeto::temNotas(*f)) {
        const Clipe* cl = nullptr;
        if (selC_) {
            for (const auto& x : f->clipes)
                if (x.id == *selC_) cl = &x;
            if (!cl && f->vivo)
                for (const auto& s : *f->vivo)
                    if (s && s->id == *selC_) cl = &*s;
        }
        const int base = baseDe(baseRoll_, *f);
        std::vector<bool> usada(128, false);
        if (cl && cl->notas)
            for (const auto& n : *cl->notas) usada[static_cast<std::size_t>(std::clamp(n.p, 0, 127))] = true;
        Json linhas = Json::array();
        for (int p = std::min(127, base + 24); p >= base; --p)
            if (!soTom_ || projeto::naEscala(p, p_.tom) || usada[static_cast<std::size_t>(p)]) linhas.push_back(p);
        roll = Json{{"f", f->id}, {"base", base}, {"linhas", std::move(linhas)}};
    }
    e["roll"] = std::move(roll);
    e["escala"] = std::move(escala);  // by pitch class: in the project key or not
}

}  // namespace app
