#include "audio/AudioParam.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "audio/AudioNode.h"
#include "audio/BaseAudioContext.h"
#include "audio/errors.h"

namespace audio {

namespace {

bool finito(double x) { return std::isfinite(x); }

std::string qual(const AudioParam& p, const char* metodo) {
    return std::string(metodo) + " em " + p.name() + ": ";
}

}  // namespace

AudioParam::AudioParam(AudioNode& owner, const char* name, float defaultValue, float minValue,
                       float maxValue, AutomationRate rate, bool rateFixed)
    : dono_(owner),
      nome_(name),
      padrao_(defaultValue),
      min_(minValue),
      max_(maxValue),
      valor_(defaultValue),
      intrinseco_(defaultValue),
      taxa_(rate),
      taxaFixa_(rateFixed) {
    // Room for the events a live mix keeps at once (glides from edits, automation scheduled ahead):
    // the timeline must not grow while the render thread inserts into it. 8 was seen to overflow
    // under 100 edits a second.
    eventos_.reserve(32);
    entradas_.reserve(2);
    std::fill(std::begin(valores_), std::end(valores_), defaultValue);
}

void AudioParam::reset(float value) noexcept {
    eventos_.clear();
    fimCurvas_ = 0;
    quadroPodado_ = -1;
    for (auto& c : curvas_) c.clear();
    cursor_ = 0;
    podado_ = false;
    valor_ = intrinseco_ = value;
    constante_ = true;
    cheio_ = false;
    estavel_ = false;
}

void AudioParam::desligarEntrada(AudioNodeOutput* o) noexcept {
    entradas_.erase(std::remove(entradas_.begin(), entradas_.end(), o), entradas_.end());
}

double AudioParam::agora() const noexcept { return dono_.context().currentTime(); }
bool AudioParam::renderizando() const noexcept { return dono_.context().currentFrame() > 0; }

void AudioParam::setValue(float v) {
    if (!finito(v)) throw TypeError(qual(*this, "value") + "valor não finito");
    if (!renderizando() && eventos_.empty()) {
        valor_ = intrinseco_ = v;
        estavel_ = false;
        return;
    }
    setValueAtTime(v, agora());
}

void AudioParam::setAutomationRate(AutomationRate r) {
    if (taxaFixa_ && r != taxa_)
        throw InvalidStateError(qual(*this, "automationRate") + "taxa fixa neste nó");
    taxa_ = r;
}

void AudioParam::validarTempo(double t, const char* metodo) const {
    if (!finito(t)) throw TypeError(qual(*this, metodo) + "tempo não finito");
    if (t < 0) throw RangeError(qual(*this, metodo) + "tempo negativo");
}

namespace {

Recusa tempoAceito(double t) noexcept {
    if (!std::isfinite(t)) return Recusa::naoFinito;
    if (t < 0) return Recusa::foraDeFaixa;
    return Recusa::nenhuma;
}

}  // namespace

double AudioParam::fimDoEvento(const Evento& e) const noexcept {
    return e.tipo == Tipo::curve ? e.tempo + e.duracao : e.tempo;
}

// Events may not fall inside a value curve, nor a curve over other events
// ("setValueCurveAtTime"). An event at or after every other one and after the end of every curve
// the list has held collides with nothing: no scan (sorted input stays linear).
AudioParam::Colisao AudioParam::colisao(const Evento& novo) const noexcept {
    const double ini = novo.tempo;
    if ((eventos_.empty() || ini >= eventos_.back().tempo) && ini >= fimCurvas_) return Colisao::nenhuma;
    const double fim = fimDoEvento(novo);
    for (const Evento& e : eventos_) {
        if (e.tipo == Tipo::curve && ini > e.tempo && ini < e.tempo + e.duracao) return Colisao::dentroDeCurva;
        if (novo.tipo == Tipo::curve && e.tempo > ini && e.tempo < fim) return Colisao::curvaSobreEvento;
    }
    return Colisao::nenhuma;
}

void AudioParam::lancar(Colisao c) const {
    if (c == Colisao::dentroDeCurva)
        throw NotSupportedError(qual(*this, "automação") + "evento dentro de uma curva de valores");
    if (c == Colisao::curvaSobreEvento)
        throw NotSupportedError(qual(*this, "setValueCurveAtTime") + "curva sobre outro evento");
}

// Keeps the list sorted by time; an event at the time of existing ones goes after them. An event
// that lands last (sorted input) prepares only itself: earlier events' segments do not depend on
// later ones. The caller checked the collisions.
Recusa AudioParam::inserir(const Evento& novo) noexcept {
    if (!caberMais(eventos_, dono_.context().podeCrescer())) return Recusa::semEspaco;
    if (novo.tipo == Tipo::curve) fimCurvas_ = std::max(fimCurvas_, fimDoEvento(novo));
    if (eventos_.empty() || novo.tempo >= eventos_.back().tempo) {
        // An event placed before the kept one lands among dropped events: from then on the
        // timeline starts at the new event, computed as a first event.
        if (eventos_.empty()) podado_ = false;
        eventos_.push_back(novo);
        prepararDe(eventos_.size() - 1);
        return Recusa::nenhuma;
    }
    auto pos = std::upper_bound(eventos_.begin(), eventos_.end(), novo.tempo,
                                [](double t, const Evento& e) { return t < e.tempo; });
    if (pos == eventos_.begin()) podado_ = false;
    eventos_.insert(pos, novo);
    preparar();
    return Recusa::nenhuma;
}

// The throwing forms: the list grows on any thread (a bad_alloc goes out as itself).
AudioParam& AudioParam::inserirOuLancar(const Evento& novo) {
    if (renderizando()) podar(dono_.context().currentFrame(), true);
    lancar(colisao(novo));
    abrirEspaco(eventos_);
    inserir(novo);
    return *this;
}

Recusa AudioParam::inserirSemExcecao(const Evento& novo) noexcept {
    if (renderizando()) podar(dono_.context().currentFrame(), true);
    if (colisao(novo) != Colisao::nenhuma) return Recusa::naoSuportado;
    return inserir(novo);
}

AudioParam& AudioParam::setValueAtTime(float value, double startTime) {
    if (!finito(value)) throw TypeError(qual(*this, "setValueAtTime") + "valor não finito");
    validarTempo(startTime, "setValueAtTime");
    return inserirOuLancar({Tipo::setValue, value, startTime, 0, 0, 0, 0, 0, 0, 0});
}

AudioParam& AudioParam::linearRampToValueAtTime(float value, double endTime) {
    if (!finito(value)) throw TypeError(qual(*this, "linearRampToValueAtTime") + "valor não finito");
    validarTempo(endTime, "linearRampToValueAtTime");
    return inserirOuLancar({Tipo::linear, value, endTime, 0, 0, 0, agora(), intrinseco_, 0, 0});
}

AudioParam& AudioParam::exponentialRampToValueAtTime(float value, double endTime) {
    if (!finito(value)) throw TypeError(qual(*this, "exponentialRampToValueAtTime") + "valor não finito");
    if (value == 0.0f) throw RangeError(qual(*this, "exponentialRampToValueAtTime") + "valor zero");
    validarTempo(endTime, "exponentialRampToValueAtTime");
    return inserirOuLancar({Tipo::exponential, value, endTime, 0, 0, 0, agora(), intrinseco_, 0, 0});
}

AudioParam& AudioParam::setTargetAtTime(float target, double startTime, double timeConstant) {
    if (!finito(target) || !finito(timeConstant))
        throw TypeError(qual(*this, "setTargetAtTime") + "valor não finito");
    validarTempo(startTime, "setTargetAtTime");
    if (timeConstant < 0) throw RangeError(qual(*this, "setTargetAtTime") + "constante de tempo negativa");
    return inserirOuLancar({Tipo::setTarget, target, startTime, timeConstant, 0, 0, 0, 0, 0, 0});
}

Recusa AudioParam::setValueAtTime(std::nothrow_t, float value, double startTime) noexcept {
    if (!finito(value)) return Recusa::naoFinito;
    if (const Recusa r = tempoAceito(startTime); !aceita(r)) return r;
    return inserirSemExcecao({Tipo::setValue, value, startTime, 0, 0, 0, 0, 0, 0, 0});
}

Recusa AudioParam::linearRampToValueAtTime(std::nothrow_t, float value, double endTime) noexcept {
    if (!finito(value)) return Recusa::naoFinito;
    if (const Recusa r = tempoAceito(endTime); !aceita(r)) return r;
    return inserirSemExcecao({Tipo::linear, value, endTime, 0, 0, 0, agora(), intrinseco_, 0, 0});
}

Recusa AudioParam::exponentialRampToValueAtTime(std::nothrow_t, float value, double endTime) noexcept {
    if (!finito(value)) return Recusa::naoFinito;
    if (value == 0.0f) return Recusa::foraDeFaixa;
    if (const Recusa r = tempoAceito(endTime); !aceita(r)) return r;
    return inserirSemExcecao({Tipo::exponential, value, endTime, 0, 0, 0, agora(), intrinseco_, 0, 0});
}

Recusa AudioParam::setTargetAtTime(std::nothrow_t, float target, double startTime, double timeConstant) noexcept {
    if (!finito(target) || !finito(timeConstant)) return Recusa::naoFinito;
    if (const Recusa r = tempoAceito(startTime); !aceita(r)) return r;
    if (timeConstant < 0) return Recusa::foraDeFaixa;
    return inserirSemExcecao({Tipo::setTarget, target, startTime, timeConstant, 0, 0, 0, 0, 0, 0});
}

AudioParam& AudioParam::setValueCurveAtTime(const float* values, std::size_t count, double startTime,
                                            double duration) {
    validarTempo(startTime, "setValueCurveAtTime");
    if (!finito(duration)) throw TypeError(qual(*this, "setValueCurveAtTime") + "duração não finita");
    if (duration <= 0) throw RangeError(qual(*this, "setValueCurveAtTime") + "duração deve ser positiva");
    if (count < 2) throw InvalidStateError(qual(*this, "setValueCurveAtTime") + "a curva precisa de 2 pontos");
    for (std::size_t i = 0; i < count; ++i)
        if (!finito(values[i])) throw TypeError(qual(*this, "setValueCurveAtTime") + "valor não finito na curva");
    if (renderizando()) podar(dono_.context().currentFrame(), true);
    const Evento novo{Tipo::curve, values[count - 1], startTime, 0, duration, 0, 0, 0, 0, 0};
    lancar(colisao(novo));
    // Reuse a free curve slot so pooled params keep their storage.
    std::uint32_t slot = 0;
    bool achou = false;
    for (std::uint32_t i = 0; i < curvas_.size(); ++i) {
        bool usada = false;
        for (const Evento& e : eventos_)
            if (e.tipo == Tipo::curve && e.curva == i) usada = true;
        if (!usada) {
            slot = i;
            achou = true;
            break;
        }
    }
    if (!achou) {
        curvas_.emplace_back();
        slot = static_cast<std::uint32_t>(curvas_.size() - 1);
    }
    curvas_[slot].assign(values, values + count);
    Evento comCurva = novo;
    comCurva.curva = slot;
    abrirEspaco(eventos_);
    inserir(comCurva);
    return *this;
}

// Removes every event at or after cancelTime, a value curve running at that time included. While
// rendering, a ramp or curve that was running keeps the last computed value instead of jumping back
// (what Chromium's reference renders show).
AudioParam& AudioParam::cancelScheduledValues(double cancelTime) {
    validarTempo(cancelTime, "cancelScheduledValues");
    cancelScheduledValues(std::nothrow, cancelTime);
    return *this;
}

Recusa AudioParam::cancelScheduledValues(std::nothrow_t, double cancelTime) noexcept {
    if (const Recusa r = tempoAceito(cancelTime); !aceita(r)) return r;
    podarAteOCalculado();
    const double now = agora();
    const bool rodando = renderizando();
    bool cortouEmCurso = false;
    auto fica = [&](const Evento& e) {
        if (e.tempo >= cancelTime) return false;
        if (e.tipo == Tipo::curve && e.tempo + e.duracao > cancelTime) return false;
        return true;
    };
    std::vector<Evento>::iterator corte = eventos_.begin();
    for (; corte != eventos_.end(); ++corte)
        if (!fica(*corte)) break;
    for (auto it = corte; it != eventos_.end(); ++it) {
        const bool rampa = it->tipo == Tipo::linear || it->tipo == Tipo::exponential;
        if (rodando && ((rampa && it->t0 < now && it->tempo > now) ||
                        (it->tipo == Tipo::curve && it->tempo < now && it->tempo + it->duracao > now)))
            cortouEmCurso = true;
    }
    if (corte == eventos_.begin()) podado_ = false;
    eventos_.erase(corte, eventos_.end());
    // At least the running event went: the list has room.
    if (cortouEmCurso) eventos_.push_back({Tipo::setValue, valor_, now, 0, 0, 0, 0, 0, 0, 0});
    preparar();
    return Recusa::nenhuma;
}

// "cancelAndHoldAtTime": the automation keeps the value it has at cancelTime (at the current time
// when cancelTime is already past).
AudioParam& AudioParam::cancelAndHoldAtTime(double cancelTime) {
    validarTempo(cancelTime, "cancelAndHoldAtTime");
    abrirEspaco(eventos_);
    cancelAndHoldAtTime(std::nothrow, cancelTime);
    return *this;
}

Recusa AudioParam::cancelAndHoldAtTime(std::nothrow_t, double cancelTime) noexcept {
    if (const Recusa r = tempoAceito(cancelTime); !aceita(r)) return r;
    podarAteOCalculado();
    double t = cancelTime;
    if (renderizando()) t = std::max(t, agora());
    // Ramps and curves hold their value at t itself; a running setTarget holds the value of the
    // frame where the cancel takes effect, ceil(t * rate) (both as Chromium renders).
    // First event strictly after t.
    std::size_t i2 = 0;
    while (i2 < eventos_.size() && eventos_[i2].tempo <= t) ++i2;
    const bool rampaDepois =
        i2 < eventos_.size() && (eventos_[i2].tipo == Tipo::linear || eventos_[i2].tipo == Tipo::exponential);
    double tValor = t;
    if (!rampaDepois && i2 > 0 && eventos_[i2 - 1].tipo == Tipo::setTarget) {
        const double sr = dono_.context().sampleRate();
        tValor = std::ceil(t * sr) / sr;
    }
    const float v = static_cast<float>(timelineValueAt(tValor));
    if (i2 == 0) podado_ = false;
    if (rampaDepois) {
        Evento r = eventos_[i2];
        r.valor = v;
        r.tempo = t;
        eventos_.erase(eventos_.begin() + static_cast<std::ptrdiff_t>(i2), eventos_.end());
        eventos_.push_back(r);
    } else {
        eventos_.erase(eventos_.begin() + static_cast<std::ptrdiff_t>(i2), eventos_.end());
        if (!eventos_.empty()) {
            const Evento& e1 = eventos_.back();
            const bool corre = e1.tipo == Tipo::setTarget ||
                               (e1.tipo == Tipo::curve && t < e1.tempo + e1.duracao);
            if (corre) {
                if (!caberMais(eventos_, dono_.context().podeCrescer())) {
                    preparar();
                    return Recusa::semEspaco;
                }
                eventos_.push_back({Tipo::setValue, v, t, 0, 0, 0, 0, 0, 0, 0});
            }
        }
    }
    preparar();
    return Recusa::nenhuma;
}

// Start point of every event's segment: a ramp starts where its predecessor ends (a setTarget
// predecessor contributes its own start time and value, so the ramp replaces it); a setTarget
// starts from the value the timeline has at its start time. After pruning, the first event keeps the
// start point it got from the events that were dropped.
void AudioParam::preparar() noexcept { prepararDe(0); }

void AudioParam::prepararDe(std::size_t inicio) noexcept {
    estavel_ = false;
    for (std::size_t i = std::max<std::size_t>(inicio, podado_ ? 1 : 0); i < eventos_.size(); ++i) {
        Evento& e = eventos_[i];
        if (e.tipo == Tipo::linear || e.tipo == Tipo::exponential) {
            // The first event keeps (insertion time, intrinsic value) from when it was added.
            const Evento& p = eventos_[i > 0 ? i - 1 : 0];
            if (i > 0) switch (p.tipo) {
                case Tipo::setValue:
                case Tipo::linear:
                case Tipo::exponential:
                    e.t0 = p.tempo;
                    e.v0 = p.valor;
                    break;
                case Tipo::setTarget: {
                    // From the setTarget's first frame and the value it has there (Chromium).
                    const double sr = dono_.context().sampleRate();
                    e.t0 = std::ceil(p.tempo * sr) / sr;
                    e.v0 = p.constante <= 0 ? p.valor
                                             : p.valor + (p.v0 - p.valor) * std::exp(-(e.t0 - p.tempo) / p.constante);
                    break;
                }
                case Tipo::curve:
                    e.t0 = p.tempo + p.duracao;
                    e.v0 = p.valor;
                    break;
            }
        } else if (e.tipo == Tipo::setTarget) {
            e.t0 = e.tempo;
            e.v0 = valorNoEvento(i, e.tempo);
        } else {
            e.t0 = e.tempo;
            e.v0 = e.valor;
        }
        if (e.tipo == Tipo::exponential && e.v0 != 0) e.log2Razao = std::log2(e.valor / e.v0);
        // The per-frame factor of the event's geometric run, taken here once instead of every
        // quantum (the same expression preencher used).
        const double sr = dono_.context().sampleRate();
        if (e.tipo == Tipo::exponential)
            e.razao = std::exp2(e.log2Razao / ((e.tempo - e.t0) * sr));
        else if (e.tipo == Tipo::setTarget)
            e.razao = std::exp(-1.0 / (sr * e.constante));
    }
    cursor_ = 0;
}

// Value at time t given that events [0, atual) have been reached and the rest have not
// ("computation of value").
double AudioParam::valorNoEvento(std::size_t atual, double t) const noexcept {
    // A ramp governs from where its predecessor ends (a value curve ends after its start time).
    if (atual < eventos_.size() && t >= eventos_[atual].t0) {
        const Evento& e = eventos_[atual];
        if (e.tipo == Tipo::linear) {
            const double d = e.tempo - e.t0;
            if (d <= 0) return e.v0;
            return e.v0 + (e.valor - e.v0) * ((t - e.t0) / d);
        }
        if (e.tipo == Tipo::exponential) {
            const double d = e.tempo - e.t0;
            if (e.v0 == 0 || (e.v0 > 0) != (e.valor > 0) || d <= 0) return e.v0;
            return e.v0 * std::exp2(e.log2Razao * ((t - e.t0) / d));
        }
    }
    if (atual == 0) return intrinseco_;
    const Evento& e = eventos_[atual - 1];
    switch (e.tipo) {
        case Tipo::setValue:
        case Tipo::linear:
        case Tipo::exponential:
            return e.valor;
        case Tipo::setTarget: {
            if (e.constante <= 0) return e.valor;
            // The render quantum holding t: from the first one that starts ten time constants in,
            // the target itself.
            const double sr = dono_.context().sampleRate();
            const double quantum = std::floor(t * sr / kRenderQuantum + 1e-9) * kRenderQuantum / sr;
            if (assentou(e, quantum)) return e.valor;
            return e.valor + (e.v0 - e.valor) * std::exp(-(t - e.tempo) / e.constante);
        }
        case Tipo::curve: {
            const std::vector<float>& c = curvas_[e.curva];
            const double fim = e.tempo + e.duracao;
            if (t >= fim) return c.back();
            const double n1 = static_cast<double>(c.size() - 1);
            const double pos = (t - e.tempo) * n1 / e.duracao;
            std::size_t k = static_cast<std::size_t>(std::floor(pos));
            if (k >= c.size() - 1) return c.back();
            const double f = pos - static_cast<double>(k);
            return c[k] + (c[k + 1] - c[k]) * f;
        }
    }
    return intrinseco_;
}

// Drops the events before the one in force at `frame` (the last one reached there). No value from
// that frame on reads them: valorNoEvento looks at the event in force and the next one only, and
// the kept event carries its own segment start (t0, v0) for a ramp or setTarget that follows it.
// Shifting within the vector keeps its capacity, so this never allocates. Render code.
// Without `compactar` (every quantum) the cursor advances and the events passed are dropped only
// once they are as many as those left, so a long timeline is not shifted at every quantum; before
// the list changes (an insertion, a cancel) they are dropped in full.
void AudioParam::podar(std::int64_t frame, bool compactar) noexcept {
    const double sr = dono_.context().sampleRate();
    const std::size_t n = eventos_.size();
    if (cursor_ > n) cursor_ = n;
    while (cursor_ < n && static_cast<double>(frame) >= eventos_[cursor_].tempo * sr) ++cursor_;
    quadroPodado_ = frame;
    if (cursor_ < 2) return;
    const std::size_t k = cursor_ - 1;
    if (!compactar && 2 * k < n) return;
    std::copy(eventos_.begin() + static_cast<std::ptrdiff_t>(k), eventos_.end(), eventos_.begin());
    eventos_.erase(eventos_.end() - static_cast<std::ptrdiff_t>(k), eventos_.end());
    cursor_ -= k;
    podado_ = true;
}

// What the cancels see is the list as the last computed quantum left it.
void AudioParam::podarAteOCalculado() noexcept {
    if (quadroPodado_ >= 0) podar(quadroPodado_, true);
}

double AudioParam::timelineValueAt(double t) const noexcept {
    std::size_t atual = 0;
    while (atual < eventos_.size() && eventos_[atual].tempo <= t) ++atual;
    return valorNoEvento(atual, t);
}

// A setTarget has settled from the first render quantum that starts ten time constants after it
// (what Chromium renders: the value then jumps the last e^-10 of the way, and the param is
// constant from there on).
bool AudioParam::assentou(const Evento& e, double inicioQuantum) noexcept {
    return e.tipo == Tipo::setTarget && e.constante > 0 && inicioQuantum >= e.tempo + 10 * e.constante;
}

// The a-rate values of one quantum, run by run: a run is a stretch of frames under one formula (the
// same events reached, the same side of a ramp's start). Ramps and setTarget advance by a constant
// factor per frame from an exact first value, so a run costs one transcendental call, not one per
// frame. Sets constante_ when every value came out the same.
namespace {

// v[f] = base + x0 r^f for f < cont, as four interleaved products (each advancing by r^4), so
// the frames do not wait on one chain of multiplications and the loop vectorises.
void geometrica(float* v, int cont, double base, double x0, double r) noexcept {
    double p[4] = {x0, x0 * r, x0 * r * r, x0 * r * r * r};
    const double r4 = (r * r) * (r * r);
    int f = 0;
    for (; f + 4 <= cont; f += 4)
        for (int k = 0; k < 4; ++k) {
            v[f + k] = static_cast<float>(base + p[k]);
            p[k] *= r4;
        }
    for (int k = 0; f < cont; ++f, ++k) v[f] = static_cast<float>(base + p[k]);
}

}  // namespace

void AudioParam::preencher(std::int64_t frame, int frames, double sr) noexcept {
    const std::size_t n = eventos_.size();
    // A ramp governs from its segment start, before the time it is "reached".
    auto rampaGoverna = [&](std::size_t c, double k) {
        return c < n && (eventos_[c].tipo == Tipo::linear || eventos_[c].tipo == Tipo::exponential) &&
               k / sr >= eventos_[c].t0;
    };
    std::size_t c = cursor_;
    int i = 0;
    // Whether some run may hold different values; runs of one fill each are compared at the end.
    bool variaveis = false;
    int runs = 0;
    while (i < frames) {
        ++runs;
        const double k0 = static_cast<double>(frame + i);
        while (c < n && k0 >= eventos_[c].tempo * sr) ++c;
        const bool rampaAqui = rampaGoverna(c, k0);
        // The run ends where the next event is reached (the first whole frame k >= time * rate) or
        // where a ramp that does not govern yet starts to (the first k with k / rate >= t0; once it
        // governs it keeps governing). Found from the thresholds, then checked with the same tests.
        int j = frames;
        if (c < n) {
            const double alcance = std::ceil(eventos_[c].tempo * sr) - static_cast<double>(frame);
            if (alcance < j) j = static_cast<int>(alcance);
            const bool rampa = eventos_[c].tipo == Tipo::linear || eventos_[c].tipo == Tipo::exponential;
            if (rampa && !rampaAqui) {
                double k = std::ceil(eventos_[c].t0 * sr);
                while (k - 1 > k0 && (k - 1) / sr >= eventos_[c].t0) k -= 1;
                while (k / sr < eventos_[c].t0) k += 1;
                const double inicio = k - static_cast<double>(frame);
                if (inicio < j) j = static_cast<int>(inicio);
            }
        }
        float* v = valores_ + i;
        const int cont = j - i;
        if (rampaAqui) {
            const Evento& e = eventos_[c];
            const double d = e.tempo - e.t0;
            if (e.tipo == Tipo::linear) {
                if (d <= 0 || e.valor == e.v0) {
                    std::fill(v, v + cont, static_cast<float>(e.v0));
                } else {
                    // v0 + (v1 - v0) (t - t0) / d with t = k / rate, as products: the reciprocals
                    // move the result by a few units in the last place of a double at most.
                    const double porQuadro = 1.0 / sr, inclinacao = (e.valor - e.v0) / d;
                    const double k0r = static_cast<double>(frame + i);
                    for (int f = 0; f < cont; ++f)
                        v[f] = static_cast<float>(e.v0 + inclinacao * ((k0r + f) * porQuadro - e.t0));
                    variaveis = true;
                }
            } else if (e.v0 == 0 || (e.v0 > 0) != (e.valor > 0) || d <= 0) {
                std::fill(v, v + cont, static_cast<float>(e.v0));
            } else {
                geometrica(v, cont, 0.0, e.v0 * std::exp2(e.log2Razao * ((k0 / sr - e.t0) / d)), e.razao);
                variaveis = true;
            }
        } else if (c == 0) {
            std::fill(v, v + cont, intrinseco_);
        } else {
            const Evento& e = eventos_[c - 1];
            if (assentou(e, static_cast<double>(frame) / sr)) {
                std::fill(v, v + cont, e.valor);
            } else if (e.tipo == Tipo::setTarget && e.constante > 0) {
                geometrica(v, cont, e.valor, (e.v0 - e.valor) * std::exp(-(k0 / sr - e.tempo) / e.constante),
                           e.razao);
                variaveis = true;
            } else if (e.tipo == Tipo::curve) {
                for (int f = 0; f < cont; ++f)
                    v[f] = static_cast<float>(valorNoEvento(c, static_cast<double>(frame + i + f) / sr));
                variaveis = true;
            } else {
                std::fill(v, v + cont, static_cast<float>(valorNoEvento(c, k0 / sr)));
            }
        }
        i = j;
    }
    constante_ = (!variaveis && runs == 1) ||
                 std::all_of(valores_ + 1, valores_ + frames, [&](float x) { return x == valores_[0]; });
}

const float* AudioParam::computeValues(std::int64_t frame, int frames) noexcept {
    // A timeline with nothing left to reach and no audio inputs: the values of the last quantum
    // stand until an event is added or removed.
    if (estavel_ && cheio_ && frames == kRenderQuantum && entradas_.empty()) {
        constante_ = true;
        return valores_;
    }
    const double sr = dono_.context().sampleRate();
    // An event takes effect from frame ceil(time * sampleRate): frame k has reached it when k >= t*sr.
    // podar advances the cursor to this frame and drops what lies before the event in force.
    podar(frame, false);
    const std::size_t n = eventos_.size();
    const bool aRate = taxa_ == AutomationRate::aRate;
    bool constanteTimeline = false;
    if (cursor_ == n) {
        const Evento* u = n ? &eventos_[n - 1] : nullptr;
        constanteTimeline = !u || u->tipo == Tipo::setValue || u->tipo == Tipo::linear ||
                            u->tipo == Tipo::exponential ||
                            (u->tipo == Tipo::setTarget &&
                             (u->constante <= 0 || assentou(*u, static_cast<double>(frame) / sr))) ||
                            (u->tipo == Tipo::curve && frame >= (u->tempo + u->duracao) * sr);
    }
    if (constanteTimeline || !aRate) {
        float v = static_cast<float>(valorNoEvento(cursor_, static_cast<double>(frame) / sr));
        if (entradas_.empty()) {
            // The common case: one value, no audio inputs. The array is refilled only when the
            // value changes (the sign too, so -0 and +0 stay apart; v is never NaN here).
            if (std::isnan(v)) v = padrao_;
            v = std::clamp(v, min_, max_);
            if (!cheio_ || v != valores_[0] || std::signbit(v) != std::signbit(valores_[0]) ||
                frames != kRenderQuantum)
                std::fill(valores_, valores_ + frames, v);
            cheio_ = frames == kRenderQuantum;
            constante_ = true;
            valor_ = v;
            estavel_ = constanteTimeline;
            return valores_;
        }
        std::fill(valores_, valores_ + frames, v);
        constante_ = true;
    } else {
        preencher(frame, frames, sr);
    }
    cheio_ = false;
    if (!entradas_.empty()) {
        // Audio inputs are down-mixed to one channel and added to the intrinsic value.
        AudioBus& soma = somaBus_;
        soma.setChannels(1);
        soma.zero();
        for (AudioNodeOutput* o : entradas_) soma.sumFrom(o->bus, ChannelInterpretation::speakers);
        if (!soma.silent()) {
            const float* s = soma.channel(0);
            if (aRate) {
                for (int i = 0; i < frames; ++i) valores_[i] += s[i];
                constante_ = false;
            } else {
                const float v = valores_[0] + s[0];
                std::fill(valores_, valores_ + frames, v);
            }
        }
    }
    // NaN becomes the default, then the nominal range applies; as plain selects, so the loop
    // vectorises.
    const int mm = constante_ ? 1 : frames;
    const float padrao = padrao_, lo = min_, hi = max_;
    float* vs = valores_;
    for (int i = 0; i < mm; ++i) {
        float v = vs[i];
        v = v == v ? v : padrao;
        v = v < lo ? lo : v;
        vs[i] = hi < v ? hi : v;
    }
    if (constante_) std::fill(valores_ + 1, valores_ + frames, valores_[0]);
    valor_ = valores_[frames - 1];
    return valores_;
}

}  // namespace audio
