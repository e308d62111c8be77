// Transport and the look-ahead scheduler: what one casa plays, automation per casa, audio clips,
// loop range, song end and live launching. Render code once the plan is in place: no allocation
// (containers are reserved at construction), no exceptions out.
#include "motor/Motor.h"

#include "automacao/automacao.h"
#include "projeto/teoria.h"

#include <algorithm>
#include <cmath>
#include <functional>

namespace motor {

namespace {

constexpr double INICIO = 0.08;    // the first casa sounds this long after play
constexpr double HORIZONTE = 0.15; // schedule every casa that sounds before now + this
constexpr double FOLGA = 0.005;    // a late scheduler resumes this far after now
constexpr double B16 = projeto::PASSOS;

std::size_t hashId(const std::string& s) noexcept { return std::hash<std::string>{}(s); }

double realDe(const Pista& p, double x) noexcept { return automacao::real(p.min, p.max, p.log, x); }

bool loopEmVigor(const Plano& p) noexcept { return p.loopLigado && p.loopFim > p.loopIni; }

}  // namespace

void Motor::marcar(double t, double casa) noexcept {
    if (marcas_.size() == marcas_.capacity()) marcas_.erase(marcas_.begin());
    marcas_.push_back({t, casa});
}

void Motor::podar() noexcept {
    const double agora = ctx.currentTime();
    for (std::size_t i = 0; i < fontes_.size();) {
        if (fontes_[i].no->ended()) {
            fontes_[i].no->release();
            fontes_[i] = fontes_.back();
            fontes_.pop_back();
        } else {
            ++i;
        }
    }
    for (std::size_t i = 0; i < pendentes_.size();) {
        if (pendentes_[i].t < agora) {
            pendentes_[i].no->release();
            pendentes_[i] = pendentes_.back();
            pendentes_.pop_back();
        } else {
            ++i;
        }
    }
}

void Motor::cancelarFuturas(double agora) noexcept {
    for (auto& p : pendentes_) {
        if (p.t > agora) {
            // A source already ended refuses nothing here; a refusal would leave it as it was.
            static_cast<void>(p.no->stop(std::nothrow, agora));
        }
        p.no->release();
    }
    pendentes_.clear();
}

void Motor::tocar(double desde) {
    const double agora = ctx.currentTime();
    const double n0 = std::isfinite(desde) ? std::max(0.0, std::floor(desde)) : 0.0;
    // The tempo changed while playing and play is asked again from the casa sounding now (or the
    // one just before: the caller read the position a moment ago) or one already scheduled: that
    // is how a tempo change restarts, and going on as we are is what it means; a restart would
    // play the casas between again, hits already heard included. Any other call is a locate.
    if (tocando && plano_ && plano_->bpm != bpmTocar_ && n0 <= prox && n0 >= std::floor(posicao()) - 1) {
        retomarNoTempo();
        bpmTocar_ = plano_->bpm;
        return;
    }
    if (tocando) cancelarFuturas(agora);
    parar();
    if (!plano_) return;
    tocando = true;
    fimEm.reset();
    aplicarMix(*plano_);
    prox = n0;
    // On a render quantum boundary (at most 2.9 ms later): every casa then falls on the same frame
    // and quantum phase as in the offline render, so the two paths give the same samples once
    // aligned (the compressors' detectors work in blocks, the k-rate params per quantum).
    const double taxa = ctx.sampleRate();
    tProx = std::ceil((agora + INICIO) * taxa / audio::kRenderQuantum) * audio::kRenderQuantum / taxa;
    marcas_.clear();
    marcar(tProx, prox);
    if (vivo_) {
        tocandoVivo_.clear();
        log_.clear();
        ++limpezas;
    } else {
        retomarAudio(*plano_, prox, tProx);
    }
    bpmAudio_ = bpmTocar_ = plano_->bpm;
    agendar();
}

void Motor::retomarNoTempo() noexcept {
    if (!tocando || !plano_ || vivo_ || plano_->bpm == bpmAudio_) return;
    calarAudio(tProx);
    retomarAudio(*plano_, prox, tProx);
    bpmAudio_ = plano_->bpm;
}

void Motor::parar() noexcept {
    tocando = false;
    const double agora = ctx.currentTime();
    calarAudio(agora);
    for (auto& c : canais_) {
        em(c->duck->gain()).cancelScheduledValues(agora).setValueAtTime(1.0f, agora);
    }
}

void Motor::agendar() noexcept {
    podar();
    if (!tocando || !plano_) return;
    const Plano& p = *plano_;
    const double d16 = p.segCasa();
    const double agora = ctx.currentTime();

    // Fallen behind (a stall): never fire the missed casas at once; skip to the first casa at or
    // after now plus a little, resume the audio there and start a fresh mark.
    if (tProx < agora) {
        ++atrasos;
        while (tProx < agora + FOLGA) {
            if (!vivo_ && loopEmVigor(p) && prox >= p.loopFim * B16) {
                prox = p.loopIni * B16;
            } else if (!vivo_ && prox >= p.compassos * B16) {
                fimEm = tProx;
                tocando = false;
                return;
            }
            prox += 1;
            tProx += d16;
        }
        if (!vivo_) {
            calarAudio(tProx);
            retomarAudio(p, prox, tProx);
        }
        marcar(tProx, prox);
    }

    while (tocando && tProx < agora + HORIZONTE) {
        if (vivo_) {
            aplicarFila(p, prox, tProx);
        } else if (loopEmVigor(p) && prox >= p.loopFim * B16) {
            calarAudio(tProx);
            prox = p.loopIni * B16;
            retomarAudio(p, prox, tProx);
        } else if (prox >= p.compassos * B16) {
            fimEm = tProx;
            tocando = false;
            break;
        }
        passo(p, prox, tProx);
        if (marcas_.empty() || marcas_.back().t != tProx) marcar(tProx, prox);
        prox += 1;
        tProx += d16;
    }
    while (marcas_.size() > 2 && marcas_[1].t < agora - 1.0) marcas_.erase(marcas_.begin());
}

double Motor::posicao() const noexcept {
    if (marcas_.empty()) return 0;
    const double agora = ctx.currentTime();
    const Marca* m = nullptr;
    for (const auto& k : marcas_)
        if (k.t <= agora) m = &k;
    if (!m) return marcas_.front().casa;
    const double d16 = plano_ ? plano_->segCasa() : 60.0 / 124 / 4;
    return m->casa + std::min(1.0, (agora - m->t) / d16);
}

const PlanoClipe* Motor::qual(const PlanoFaixa& f, double n, double& local) const noexcept {
    if (!vivo_) {
        const PlanoClipe* c = clipeEm(f, n);
        if (c) local = n - c->c->ini * B16;
        return c;
    }
    for (const auto& [fid, lanc] : tocandoVivo_) {
        if (fid != f.f->id) continue;
        for (const auto& c : f.vivos) {
            if (c.c->id != lanc.first) continue;
            const double periodo = c.c->comp * B16;
            local = std::fmod(n - lanc.second, periodo);
            if (local < 0) local += periodo;
            return &c;
        }
        return nullptr;
    }
    return nullptr;
}

Sobreposicao Motor::automatizar(const Plano& p, const PlanoFaixa& f, Canal& c, double n, double t) noexcept {
    Sobreposicao s;
    const double d16 = p.segCasa();
    bool algumFx = false;
    for (const auto& pi : f.pistas) {
        // Effect lanes are read below, per effect.
        if (pi.alvo == AlvoAuto::fx) {
            algumFx = algumFx || pi.efeito >= 0;
            continue;
        }
        const auto x0 = automacao::emCasa(*pi.pontos, n);
        if (!x0) continue;
        switch (pi.alvo) {
            case AlvoAuto::vol:
            case AlvoAuto::pan:
            case AlvoAuto::rev:
            case AlvoAuto::eco: {
                // Towards the value the lane arrives with at the next casa; a jump there is set
                // when that casa starts (its own setValueAtTime), never ramped across this one.
                const auto x1 = automacao::chegandoEm(*pi.pontos, n + 1);
                const double k = pi.alvo == AlvoAuto::vol && !f.ativa ? 0.0 : 1.0;
                audio::AudioParam& par = pi.alvo == AlvoAuto::vol   ? c.vol->gain()
                                         : pi.alvo == AlvoAuto::pan ? c.pan->pan()
                                         : pi.alvo == AlvoAuto::rev ? c.rev->gain()
                                                                    : c.eco->gain();
                em(par)
                    .setValueAtTime(static_cast<float>(realDe(pi, *x0) * k), t)
                    .linearRampToValueAtTime(static_cast<float>(realDe(pi, x1 ? *x1 : *x0) * k), t + d16);
                break;
            }
            case AlvoAuto::somCorte: s.corte = true; s.vCorte = realDe(pi, *x0); break;
            case AlvoAuto::somReso: s.reso = true; s.vReso = realDe(pi, *x0); break;
            case AlvoAuto::somEnv: s.env = true; s.vEnv = realDe(pi, *x0); break;
            case AlvoAuto::somPos: s.pos = true; s.vPos = realDe(pi, *x0); break;
            case AlvoAuto::fx: break;
        }
    }
    if (!algumFx) return s;
    // Each automated effect that sits in the rack: its parameters with the automated values over.
    for (std::size_t e = 0; e < f.efeitos.size(); ++e) {
        efeitos::Parametros par = f.efeitos[e].p;
        bool tem = false;
        for (const auto& pi : f.pistas) {
            if (pi.alvo != AlvoAuto::fx || pi.efeito != static_cast<int>(e)) continue;
            const auto x = automacao::emCasa(*pi.pontos, n);
            if (!x) continue;
            efeitos::definir(par, pi.param, realDe(pi, *x));
            tem = true;
        }
        if (!tem || e >= c.rack.size() || c.rack[e].first != f.efeitos[e].id) continue;
        c.rack[e].second->ajustar(par, p.bpm, false, t);
    }
    return s;
}

Sintese Motor::sobrepor(const PlanoFaixa& f, const Sobreposicao& s) const noexcept {
    Sintese r = f.sintese;
    if (s.corte) r.corte = s.vCorte;
    if (s.reso) r.reso = s.vReso;
    if (s.env) r.env = s.vEnv;
    if (s.pos) r.pos = s.vPos;
    return r;
}

Amostrador Motor::sobreporAm(const PlanoFaixa& f, const Sobreposicao& s) const noexcept {
    Amostrador r = f.amostrador;
    if (s.corte) r.corte = s.vCorte;
    if (s.reso) r.reso = s.vReso;
    return r;
}

void Motor::passo(const Plano& p, double n, double t) noexcept {
    const double d16 = p.segCasa();
    // Heard with the tracks: they all come out of their racks the largest latency late.
    if (metro && std::fmod(n, 4.0) == 0) clique(t + atrasoMax_, std::fmod(n, 16.0) == 0);
    for (const auto& f : p.faixas) {
        Canal* cp = canalExistente(f.f->id);
        if (!cp) continue;  // not mixed yet: the next mix update makes its strip
        Canal& c = *cp;
        const double tf = t + c.compensa;  // this track's events, aligned with the others
        Sobreposicao sob;
        if (!f.pistas.empty() && !vivo_) sob = automatizar(p, f, c, n, tf);
        double local = 0;
        const PlanoClipe* pc = qual(f, n, local);
        if (!pc) continue;
        switch (f.tipo) {
            case TipoFaixa::bateria: {
                const double li = std::floor(local);
                if (li != local) break;
                const int s = static_cast<int>(std::fmod(li, 16.0));
                const double atraso = s % 2 == 1 ? (f.kit.swing / 100.0) * d16 * 0.5 : 0.0;
                for (int v = 0; v < 5; ++v) {
                    const projeto::Linha* l = pc->linhas[static_cast<std::size_t>(v)];
                    if (!l || static_cast<std::size_t>(s) >= l->size()) continue;
                    const int x = (*l)[static_cast<std::size_t>(s)];
                    if (x == 0) continue;
                    bateria(v, tf + atraso, x == 1 ? 1.0 : 0.4, *c.entrada, f.kit);
                    // The dip meets the kick where it is heard, after this track's rack.
                    if (v == 0) bombear(p, t + atraso + atrasoMax_);
                }
                break;
            }
            case TipoFaixa::synth:
            case TipoFaixa::sampler: {
                const double len = pc->c->len ? *pc->c->len : std::min(4.0, pc->c->comp);
                const double periodo = std::max(1.0, len) * B16;
                const double s = std::fmod(local, periodo);
                const Sintese si = f.tipo == TipoFaixa::synth ? sobrepor(f, sob) : Sintese{};
                const Amostrador am = f.tipo == TipoFaixa::sampler ? sobreporAm(f, sob) : Amostrador{};
                for (const projeto::Nota* nt : pc->notas) {
                    if (nt->t != s) continue;
                    const double dur = nt->d * d16 * 0.92;
                    if (!(dur > 0)) continue;
                    if (f.tipo == TipoFaixa::synth)
                        nota(si, nt->p, tf, dur, nt->vel(), *c.entrada);
                    else
                        amostraNota(am, f.amostra, nt->p, tf, dur, nt->vel(), *c.entrada);
                }
                break;
            }
            case TipoFaixa::audio:
                if (local == 0) audioClipe(f, *pc, t, 0, d16);
                break;
            default: break;
        }
    }
}

void Motor::audioClipe(const PlanoFaixa& f, const PlanoClipe& c, double t, double desde, double d16) noexcept {
    if (!c.buffer) return;
    const double r = c.r;
    double off = (c.offset + desde * d16 * r) / (c.esticado ? r : 1.0);
    const double D = c.buffer->duration();
    if (c.repetir) {
        off = std::fmod(off, D);
        if (off < 0) off += D;
    } else if (off >= D) {
        return;
    }
    off = std::clamp(off, 0.0, D);
    const double resto = (c.c->comp * B16 - desde) * d16;
    if (!(resto > 0)) return;
    Canal* canal = canalExistente(f.f->id);
    if (!canal) return;
    t += canal->compensa;
    audio::AudioBufferSourceOptions so;
    so.buffer = c.buffer;
    so.playbackRate = static_cast<float>(c.esticado ? 1.0 : r);
    so.loop = c.repetir;
    auto* src = no<audio::AudioBufferSourceNode>(so);
    auto* g = no<audio::GainNode>();
    if (!src || !g) {
        if (src) src->release();
        if (g) g->release();
        return;
    }
    const double tA = t + std::min(0.004, resto * 0.4);
    const double tB = std::max(tA, t + resto - 0.006);
    em(g->gain())
        .setValueAtTime(0.0f, t)
        .linearRampToValueAtTime(static_cast<float>(c.ganho), tA)
        .setValueAtTime(static_cast<float>(c.ganho), tB)
        .linearRampToValueAtTime(0.0f, t + resto);
    ligar(*src, *g);
    ligar(*g, *canal->entrada);
    g->release();
    aceito(src->start(std::nothrow, t, off));
    aceito(src->stop(std::nothrow, t + resto + 0.01));
    if (fontes_.size() < fontes_.capacity())
        fontes_.push_back({src, hashId(f.f->id), canal->compensa});
    else
        src->release();
}

void Motor::retomarAudio(const Plano& p, double n, double t) noexcept {
    const double d16 = p.segCasa();
    for (const auto& f : p.faixas) {
        if (f.tipo != TipoFaixa::audio) continue;
        const PlanoClipe* c = clipeEm(f, n);
        if (!c) continue;
        const double desde = n - c->c->ini * B16;
        if (desde > 0) audioClipe(f, *c, t, desde, d16);
    }
}

void Motor::calarAudio(double t) noexcept {
    for (auto& f : fontes_) static_cast<void>(f.no->stop(std::nothrow, t + f.compensa));
}

void Motor::calarFaixa(const std::string& fid, double t) noexcept {
    const std::size_t h = hashId(fid);
    for (auto& f : fontes_) {
        if (f.fid != h) continue;
        static_cast<void>(f.no->stop(std::nothrow, t + f.compensa));
    }
}

void Motor::ligarVivo(bool ligado) {
    vivo_ = ligado;
    tocandoVivo_.clear();
    fila_.clear();
    log_.clear();
}

void Motor::lancar(const std::string& fid, const std::optional<std::string>& clipe) {
    if (!vivo_) return;
    for (auto& [f, c] : fila_)
        if (f == fid) {
            c = clipe;
            return;
        }
    // Room reserved for one launch per track; more in one bar is refused, not grown.
    if (fila_.size() == fila_.capacity()) {
        ++falhas;
        return;
    }
    fila_.emplace_back(fid, clipe);
}

void Motor::esquecerLog(std::size_t k) noexcept {
    k = std::min(k, log_.size());
    std::move(log_.begin() + static_cast<std::ptrdiff_t>(k), log_.end(), log_.begin());
    log_.erase(log_.end() - static_cast<std::ptrdiff_t>(k), log_.end());
}

const std::pair<std::string, double>* Motor::lancado(const std::string& fid) const noexcept {
    for (const auto& [f, l] : tocandoVivo_)
        if (f == fid) return &l;
    return nullptr;
}

void Motor::aplicarFila(const Plano&, double n, double t) noexcept {
    if (fila_.empty() || std::fmod(n, B16) != 0) return;
    for (const auto& [fid, id] : fila_) {
        calarFaixa(fid, t);
        auto it = std::find_if(tocandoVivo_.begin(), tocandoVivo_.end(),
                               [&](const auto& e) { return e.first == fid; });
        if (id) {
            if (it != tocandoVivo_.end())
                it->second = {*id, n};
            else if (tocandoVivo_.size() < tocandoVivo_.capacity())
                tocandoVivo_.push_back({fid, {*id, n}});
        } else if (it != tocandoVivo_.end()) {
            tocandoVivo_.erase(it);
        }
        if (log_.size() < log_.capacity()) log_.push_back({fid, id, n});
    }
    fila_.clear();
    ++aplicacoes;
}

}  // namespace motor
