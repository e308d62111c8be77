#include "audio/AudioScheduledSourceNode.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "audio/BaseAudioContext.h"
#include "audio/errors.h"

namespace audio {

namespace {

// Frame at which something scheduled for time t takes effect: ceil(t * rate), in double.
std::int64_t quadroDe(double t, float sr) { return static_cast<std::int64_t>(std::ceil(t * static_cast<double>(sr))); }

// The throwing forms: the refusal `r` of `chamada` ("start de", "stop de") on a node of kind
// `tipo` as its exception; `estado` says what the state refusal was.
void lancar(Recusa r, const char* chamada, const char* tipo, const char* estado) {
    if (r == Recusa::nenhuma) return;  // the text is made only for a refusal
    const std::string onde = std::string(chamada) + " " + tipo + ": ";
    switch (r) {
        case Recusa::naoFinito: throw TypeError(onde + "tempo não finito");
        case Recusa::foraDeFaixa: throw RangeError(onde + "tempo negativo");
        default: throw InvalidStateError(onde + estado);
    }
}

}  // namespace

Recusa AudioScheduledSourceNode::start(std::nothrow_t, double when) noexcept {
    if (!std::isfinite(when)) return Recusa::naoFinito;
    if (when < 0) return Recusa::foraDeFaixa;
    if (iniciado_) return Recusa::estado;
    iniciado_ = true;
    inicio_ = when;
    inicioQuadro_ = quadroDe(when, ctx_.sampleRate());
    ctx_.scheduleChanged();
    return Recusa::nenhuma;
}

Recusa AudioScheduledSourceNode::stop(std::nothrow_t, double when) noexcept {
    if (!std::isfinite(when)) return Recusa::naoFinito;
    if (when < 0) return Recusa::foraDeFaixa;
    if (!iniciado_) return Recusa::estado;
    parado_ = true;
    fim_ = when;
    fimQuadro_ = quadroDe(when, ctx_.sampleRate());
    ctx_.scheduleChanged();
    return Recusa::nenhuma;
}

void AudioScheduledSourceNode::start(double when) { lancar(start(std::nothrow, when), "start de", typeName(), "já iniciado"); }

void AudioScheduledSourceNode::stop(double when) { lancar(stop(std::nothrow, when), "stop de", typeName(), "antes de start"); }

void AudioScheduledSourceNode::resetScheduling() noexcept {
    onended_ = nullptr;
    inicio_ = fim_ = 0;
    inicioQuadro_ = 0;
    fimQuadro_ = INT64_MAX;
    iniciado_ = parado_ = terminado_ = avisado_ = false;
}

bool AudioScheduledSourceNode::playingRange(const RenderQuantum& q, int& begin, int& end) noexcept {
    begin = end = 0;
    if (!iniciado_ || terminado_) return false;
    const std::int64_t f0 = q.frame;
    const std::int64_t f1 = f0 + kRenderQuantum;
    // A stop at or before the start plays nothing and ends at the stop's quantum.
    const std::int64_t parar = fimQuadro_;
    if (parar <= f0 || (parado_ && parar <= inicioQuadro_ && parar < f1)) {
        finish();
        return false;
    }
    if (inicioQuadro_ >= f1) return false;
    begin = static_cast<int>(std::max<std::int64_t>(inicioQuadro_ - f0, 0));
    end = static_cast<int>(std::min<std::int64_t>(parar - f0, kRenderQuantum));
    if (parar <= f1) finish();
    return begin < end;
}

void AudioScheduledSourceNode::finish() noexcept {
    if (terminado_) return;
    terminado_ = true;
    if (!avisado_) {
        avisado_ = true;
        ctx_.sourceEnded(this);
    }
}

// Not started yet, or done: nothing changes while the output already holds silence. A stop that
// falls in this quantum must still be seen (it ends the source).
bool AudioScheduledSourceNode::podePular(const RenderQuantum& q) const noexcept {
    const std::int64_t f1 = q.frame + kRenderQuantum;
    return proximaAtividade() >= f1 && saidasSilenciosas();
}

std::int64_t AudioScheduledSourceNode::proximaAtividade() const noexcept {
    if (!iniciado_ || terminado_) return INT64_MAX;
    return parado_ ? std::min(inicioQuadro_, fimQuadro_) : inicioQuadro_;
}

bool AudioScheduledSourceNode::finished() const noexcept { return terminado_ || !iniciado_; }

}  // namespace audio
