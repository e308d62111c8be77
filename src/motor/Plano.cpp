/*
 * Compiles a shared project snapshot into an immutable Plano for the engine. Each numeric setting
 * falls back to a default when it is absent or not finite, and is then clamped to a fixed range.
 * Type strings become enums, and sample ids become buffers from the Biblioteca, which can also
 * return a time-stretched copy for audio clips. Automation keys become lanes bound to their
 * targets. The plan keeps the project's shared_ptr, so the raw pointers it stores into tracks,
 * clips, notes and points stay valid for as long as the plan lives.
 */
#include "motor/Plano.h"

#include "automacao/automacao.h"
#include "projeto/teoria.h"
#include "warp/warp.h"

#include <algorithm>
#include <cmath>

namespace motor {

namespace {

// An absent value, NaN or infinity gives padrao; for example, a NaN bpm becomes 124 and is then
// clamped to 20..999.
double fin(const std::optional<double>& x, double padrao) {
    return x && std::isfinite(*x) ? *x : padrao;
}

double fin(double x, double padrao) { return std::isfinite(x) ? x : padrao; }

// Any unrecognized string becomes outra, for which planoClipe fills no rows, notes or buffer.
TipoFaixa tipoFaixa(const std::string& t) {
    if (t == "bateria") return TipoFaixa::bateria;
    if (t == "synth") return TipoFaixa::synth;
    if (t == "sampler") return TipoFaixa::sampler;
    if (t == "audio") return TipoFaixa::audio;
    return TipoFaixa::outra;
}

Sintese sintese(const projeto::Som& s) {
    Sintese r;
    // An absent or unknown waveform name plays as a sawtooth.
    const std::string f = s.forma.value_or("sawtooth");
    r.forma = f == "sine" ? Forma::seno
              : f == "square" ? Forma::quadrada
              : f == "triangle" ? Forma::triangulo
              : f == "tabela" ? Forma::tabela
                              : Forma::serra;
    r.pos = std::clamp(fin(s.pos, 0.5), 0.0, 1.0);
    // The voice count stays a double and is not rounded; for example, 40 becomes 16 (MAX_VOZES)
    // and 2.5 stays 2.5.
    r.vozes = std::clamp(fin(s.vozes, 1), 1.0, static_cast<double>(Sintese::MAX_VOZES));
    r.det = std::clamp(fin(s.det, 0), -1200.0, 1200.0);
    r.sub = std::clamp(fin(s.sub, 0), 0.0, 4.0);
    r.env = std::clamp(fin(s.env, 0), 0.0, 20000.0);
    r.decai = std::clamp(fin(s.decai, 0.1), 0.0, 30.0);
    r.corte = std::clamp(fin(s.corte, 1000), 10.0, 22000.0);
    r.reso = std::clamp(fin(s.reso, 1), 0.0001, 40.0);
    r.ataque = std::clamp(fin(s.ataque, 0.005), 0.0, 30.0);
    r.solta = std::clamp(fin(s.solta, 0.1), 0.0, 30.0);
    r.nivel = std::clamp(fin(s.nivel, 0.5), 0.0, 4.0);
    return r;
}

Amostrador amostrador(const projeto::Som& s) {
    Amostrador r;
    r.raiz = std::clamp(fin(s.raiz, 60), 0.0, 127.0);
    r.transpor = std::clamp(fin(s.transpor, 0), -96.0, 96.0);
    r.ini = std::clamp(fin(s.ini, 0), 0.0, 1.0);
    r.fim = std::clamp(fin(s.fim, 1), 0.0, 1.0);
    // One-shot mode is set only when the mode string is exactly "umTiro".
    r.umTiro = s.modo && *s.modo == "umTiro";
    r.repetir = s.repetir.value_or(false);
    r.ataque = std::clamp(fin(s.ataque, 0.002), 0.0, 30.0);
    r.solta = std::clamp(fin(s.solta, 0.12), 0.0, 30.0);
    r.corte = std::clamp(fin(s.corte, 18000), 10.0, 22000.0);
    r.reso = std::clamp(fin(s.reso, 0.7), 0.0001, 40.0);
    r.nivel = std::clamp(fin(s.nivel, 0.9), 0.0, 4.0);
    return r;
}

PlanoClipe planoClipe(const projeto::Clipe& c, const projeto::Faixa& f, const projeto::Projeto& p,
                      TipoFaixa tipo, Biblioteca& am) {
    PlanoClipe r;
    r.c = &c;
    // Only the branch that matches the track type is filled, so a drum track's clip that holds
    // notes gets no notes.
    if (tipo == TipoFaixa::bateria && c.padrao) {
        for (std::size_t v = 0; v < projeto::VOZES.size(); ++v) r.linhas[v] = c.linha(projeto::VOZES[v].id);
    } else if ((tipo == TipoFaixa::synth || tipo == TipoFaixa::sampler) && c.notas) {
        // Notes with a non-finite start or length are dropped; the rest keep the order of the
        // clip's list.
        for (const auto& n : *c.notas)
            if (std::isfinite(n.t) && std::isfinite(n.d)) r.notas.push_back(&n);
    } else if (tipo == TipoFaixa::audio && c.amostra && *c.amostra) {
        const std::string& id = **c.amostra;
        auto buf = am.buffer(id);
        // An unknown sample leaves the clip with a null buffer, and the clip is silent.
        if (!buf) return r;
        const bool ajustar = c.ajustar.value_or(false);
        const double bpmOrig = fin(c.bpmOrig, 0);
        r.offset = std::max(0.0, fin(c.offset, 0));
        r.repetir = c.repetir.value_or(false);
        r.ganho = std::clamp(fin(c.ganho, 1), 0.0, 8.0);
        // This is the raw project bpm, not the clamped one. With ajustar set, 128 bpm over an
        // original 120 gives r = 1.0667; a NaN or non-positive result is reset to 1 below.
        r.r = ajustar && bpmOrig > 0 ? p.bpm / bpmOrig : 1.0;
        if (!(r.r > 0) || !std::isfinite(r.r)) r.r = 1;
        const std::string modo = c.warp.value_or("");
        // Stretching happens only for a named mode other than "vinil" and a ratio more than 0.0001
        // away from 1. If the stretch fails, the clip falls through to rate playback.
        if (ajustar && !modo.empty() && modo != "vinil" && std::fabs(r.r - 1.0) > 0.0001) {
            auto e = am.esticado(id, modo, r.r, bpmOrig, r.offset);
            if (e) {
                r.buffer = e;
                r.esticado = true;
                return r;
            }
        }
        r.buffer = buf;  // plays at rate r (speed and pitch together)
    }
    (void)f;
    return r;
}

void pistas(PlanoFaixa& pf, const projeto::Faixa& f) {
    if (!f.autos) return;
    // The track's own target list supplies each lane's range and log scale, so keys that are not
    // in it are skipped.
    const std::vector<automacao::Alvo> todos = automacao::alvos(f);
    for (const auto& [chave, pts] : *f.autos) {
        if (pts.empty()) continue;
        const auto a = std::find_if(todos.begin(), todos.end(), [&](const automacao::Alvo& x) { return x.chave == chave; });
        if (a == todos.end()) continue;  // target gone (its effect was removed)
        Pista p;
        p.pontos = &pts;
        p.min = a->min;
        p.max = a->max;
        p.log = a->log;
        if (chave == "vol") p.alvo = AlvoAuto::vol;
        else if (chave == "pan") p.alvo = AlvoAuto::pan;
        else if (chave == "rev") p.alvo = AlvoAuto::rev;
        else if (chave == "eco") p.alvo = AlvoAuto::eco;
        else if (chave == "som:corte") p.alvo = AlvoAuto::somCorte;
        else if (chave == "som:reso") p.alvo = AlvoAuto::somReso;
        else if (chave == "som:env") p.alvo = AlvoAuto::somEnv;
        else if (chave == "som:pos") p.alvo = AlvoAuto::somPos;
        else if (chave.rfind("fx:", 0) == 0) {
            p.alvo = AlvoAuto::fx;
            // A key such as "fx:e3:mix" splits into id "e3" and parameter "mix"; a key with no
            // second colon is dropped.
            const auto dois = chave.find(':', 3);
            if (dois == std::string::npos) continue;
            const std::string id = chave.substr(3, dois - 3), nome = chave.substr(dois + 1);
            // The search does not stop at the first match, so a repeated effect id binds the lane
            // to the last one in the chain.
            for (std::size_t i = 0; i < pf.efeitos.size(); ++i)
                if (pf.efeitos[i].id == id) {
                    p.efeito = static_cast<int>(i);
                    p.param = efeitos::indiceNumerico(pf.efeitos[i].p.tipo, nome);
                }
            if (p.efeito < 0 || p.param < 0) {
                // A lane of a bypassed effect still counts as automation present.
                p.efeito = -1;
            }
        } else {
            continue;
        }
        pf.pistas.push_back(p);
    }
}

}  // namespace

// This is a linear search by track id; it returns null for a track that is not in this snapshot.
const PlanoFaixa* Plano::faixa(const std::string& id) const {
    for (const auto& f : faixas)
        if (f.f->id == id) return &f;
    return nullptr;
}

// Coverage runs from ini*PASSOS inclusive to (ini+comp)*PASSOS exclusive. When clips overlap, the
// earliest clip in list order wins.
const PlanoClipe* clipeEm(const PlanoFaixa& f, double n) {
    for (const auto& c : f.clipes)
        if (n >= c.c->ini * projeto::PASSOS && n < (c.c->ini + c.c->comp) * projeto::PASSOS) return &c;
    return nullptr;
}

std::shared_ptr<const Plano> planejar(std::shared_ptr<const projeto::Projeto> pp, Biblioteca& am) {
    auto r = std::make_shared<Plano>();
    r->projeto = pp;
    const projeto::Projeto& p = *pp;
    r->bpm = std::clamp(fin(p.bpm, 124), 20.0, 999.0);
    r->compassos = std::clamp(fin(p.compassos, 64), 0.0, 1024.0);
    r->mestre = std::clamp(fin(p.mestre, 0.85), 0.0, 4.0);
    r->loopLigado = p.loop.ligado;
    r->loopIni = fin(p.loop.ini, 0);
    // A missing loop end becomes 0 here, not the struct's 8. Because the scheduler needs end >
    // start, such a loop never takes effect.
    r->loopFim = fin(p.loop.fim, 0);

    bool algumSolo = false;
    // When any track is soloed, every track that is not soloed is inactive, along with the muted
    // ones.
    for (const auto& f : p.faixas) algumSolo = algumSolo || f.solo;

    r->faixas.reserve(p.faixas.size());
    for (const auto& f : p.faixas) {
        PlanoFaixa pf;
        pf.f = &f;
        pf.tipo = tipoFaixa(f.tipo);
        pf.ativa = !f.mudo && (!algumSolo || f.solo);
        pf.vol = std::clamp(fin(f.vol, 0.8), 0.0, 4.0);
        pf.pan = std::clamp(fin(f.pan, 0), -1.0, 1.0);
        pf.rev = std::clamp(fin(f.rev, 0), 0.0, 4.0);
        pf.eco = std::clamp(fin(f.eco, 0), 0.0, 4.0);
        pf.duck = std::clamp(fin(f.duck, 0), 0.0, 1.0);
        if (f.efeitos)
            for (const auto& e : *f.efeitos)
                if (e.liga) pf.efeitos.push_back({e.id, e.tipo, efeitos::parametros(e)});
        if (f.som) {
            const projeto::Som& s = *f.som;
            if (pf.tipo == TipoFaixa::bateria) {
                pf.kit.tom = std::clamp(fin(s.tom, 0), -48.0, 48.0);
                const double d = fin(s.decai, 1);
                // A non-positive decay becomes 1, and anything larger is capped at 16.
                pf.kit.decai = d > 0 ? std::min(d, 16.0) : 1.0;
                pf.kit.swing = std::clamp(fin(s.swing, 0), 0.0, 100.0);
                if (s.amostras)
                    for (const auto& [voz, id] : *s.amostras) {
                        const int v = projeto::indiceVoz(voz);
                        // Unknown voice names are ignored. A missing buffer leaves that voice
                        // null, and the kit then uses its synthetic voice.
                        if (v >= 0) pf.kit.vozes[static_cast<std::size_t>(v)] = am.buffer(id);
                    }
            } else if (pf.tipo == TipoFaixa::synth) {
                pf.sintese = sintese(s);
            } else if (pf.tipo == TipoFaixa::sampler) {
                pf.amostrador = amostrador(s);
                if (s.amostra && *s.amostra) pf.amostra = am.buffer(**s.amostra);
            }
        }
        for (const auto& c : f.clipes) pf.clipes.push_back(planoClipe(c, f, p, pf.tipo, am));
        if (f.vivo)
            for (const auto& c : *f.vivo)
                if (c) pf.vivos.push_back(planoClipe(*c, f, p, pf.tipo, am));
        pistas(pf, f);
        r->faixas.push_back(std::move(pf));
    }
    return r;
}

int latenciaFaixa(const PlanoFaixa& f, double taxa) noexcept {
    int n = 0;
    // A track's delay is the sum of the look-ahead of every enabled effect in its chain.
    for (const auto& e : f.efeitos) n += efeitos::latencia(e.p.tipo, static_cast<float>(taxa));
    return n;
}

int latenciaFaixas(const Plano& p, double taxa) noexcept {
    int n = 0;
    // Other tracks are delayed to match the slowest chain, so the result is the maximum over
    // tracks, not their sum; with no tracks it is 0.
    for (const auto& f : p.faixas) n = std::max(n, latenciaFaixa(f, taxa));
    return n;
}

}  // namespace motor
