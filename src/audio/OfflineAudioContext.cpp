/*
 * Renders a fixed number of frames offline, one render quantum at a time, into a new AudioBuffer.
 * suspend registers callbacks at quantum-aligned frames, kept sorted, and startRendering runs each
 * due callback before rendering the quantum it falls on. descartarInicio, allowed only before
 * rendering starts, drops that many leading frames, so the output is shorter by that count.
 * startRendering may run once, moving the state to running and then closed.
 */
#include "audio/OfflineAudioContext.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "audio/errors.h"

namespace audio {

OfflineAudioContext::OfflineAudioContext(int numberOfChannels, std::size_t length, float sampleRate)
    : BaseAudioContext(sampleRate, numberOfChannels), length_(length), canais_(numberOfChannels) {
    if (length == 0) throw NotSupportedError("OfflineAudioContext: comprimento zero");
}

void OfflineAudioContext::suspend(double suspendTime, std::function<void()> fn) {
    if (!std::isfinite(suspendTime) || suspendTime < 0)
        throw InvalidStateError("suspend: tempo inválido");
    // A time meant to fall on a frame (13·128/44100 s) comes back from the division a hair past it;
    // such noise is taken as the frame itself before rounding up to the quantum.
    double f = suspendTime * static_cast<double>(sampleRate());
    if (std::fabs(f - std::round(f)) < 1e-6) f = std::round(f);
    // Rounds up to a whole quantum, so a time one frame past the start of quantum 13 lands on
    // quantum 14.
    const double q = std::ceil(f / kRenderQuantum);
    const std::int64_t quadro = static_cast<std::int64_t>(q) * kRenderQuantum;
    if (quadro >= static_cast<std::int64_t>(length_)) throw InvalidStateError("suspend: tempo além do fim");
    if (quadro < currentFrame())
        throw InvalidStateError("suspend: tempo já passou");
    // At most one suspension per quantum.
    for (const Suspensao& s : suspensoes_)
        if (s.quadro == quadro) throw InvalidStateError("suspend: já há uma suspensão neste quantum");
    // Inserting after every smaller frame keeps the list sorted, which the render loop relies on.
    auto pos = std::upper_bound(suspensoes_.begin(), suspensoes_.end(), quadro,
                                [](std::int64_t f, const Suspensao& s) { return f < s.quadro; });
    suspensoes_.insert(pos, Suspensao{quadro, std::move(fn)});
}

void OfflineAudioContext::descartarInicio(std::size_t quadros) {
    if (iniciado_) throw InvalidStateError("descartarInicio: a renderização já começou");
    if (quadros >= length_) throw InvalidStateError("descartarInicio: não sobraria nenhum quadro");
    descarte_ = quadros;
}

std::shared_ptr<AudioBuffer> OfflineAudioContext::startRendering() {
    if (iniciado_) throw InvalidStateError("startRendering: já chamado");
    iniciado_ = true;
    estado_ = AudioContextState::running;
    auto saida = std::make_shared<AudioBuffer>(canais_, length_ - descarte_, sampleRate());
    std::vector<float*> ch(static_cast<std::size_t>(canais_));
    for (int c = 0; c < canais_; ++c) ch[static_cast<std::size_t>(c)] = saida->getChannelData(c);
    std::size_t feito = 0;
    std::size_t proxima = 0;
    while (feito < length_) {
        // Suspensions may add more suspensions; they are kept sorted.
        while (proxima < suspensoes_.size() && suspensoes_[proxima].quadro <= currentFrame()) {
            // A copy, since the callback may call suspend, whose insert can move the vector's
            // elements.
            auto fn = suspensoes_[proxima].fn;
            ++proxima;
            if (fn) fn();
        }
        const AudioBus& b = renderQuantum();
        // The last quantum may be partial when length_ is not a multiple of the quantum.
        const std::size_t n = std::min<std::size_t>(kRenderQuantum, length_ - feito);
        // Frames [feito, feito + n), less those before descarte_, go to feito - descarte_ on.
        const std::size_t pula = descarte_ > feito ? std::min(n, descarte_ - feito) : 0;
        if (pula < n && !b.silent()) {
            for (int c = 0; c < canais_ && c < b.channels(); ++c)
                std::memcpy(ch[static_cast<std::size_t>(c)] + (feito + pula - descarte_), b.channel(c) + pula,
                            (n - pula) * sizeof(float));
        }
        feito += n;
        // Reports frames rendered, discarded ones included.
        if (progresso_) progresso_(feito);
    }
    estado_ = AudioContextState::closed;
    return saida;
}

}  // namespace audio
