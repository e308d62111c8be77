/*
 * Runs the wave shaper. process maps each input channel through the curve, either directly or
 * through a per-channel Oversampler (up, shape at the higher rate, down). aplicarCurva is the
 * mapping itself, used by moldar. It computes positions in blocks of 64 and, with SSE2,
 * interpolates two frames at a time. setCurve and setOversample configure the node on the control
 * side, and reescreverCurva replaces values in place. A silent input is skipped only when the
 * curve maps 0 to 0 and no oversampling tail remains; repousa applies the same test with a wider
 * margin.
 */
#include "audio/WaveShaperNode.h"

#include <algorithm>
#include <cmath>

#include "audio/BaseAudioContext.h"
#include "audio/Oversampler.h"
#include "audio/errors.h"

#if defined(__SSE2__) || defined(_M_X64)
#include <emmintrin.h>
#define R9_CURVA_SSE 1
#else
#define R9_CURVA_SSE 0
#endif

namespace audio {

WaveShaperNode::WaveShaperNode(BaseAudioContext& ctx, const WaveShaperOptions& o)
    : AudioNode(ctx, "waveShaper", 1, 1, 2, ChannelCountMode::max, ChannelInterpretation::speakers) {
    leEntradaDireta_ = true;
    init(o);
}

WaveShaperNode::~WaveShaperNode() = default;

void WaveShaperNode::init(const WaveShaperOptions& o) {
    resetChannels(2, ChannelCountMode::max, ChannelInterpretation::speakers, o);
    // The curve is validated first; the oversamplers are then built and cleared by resetNode.
    setCurve(o.curve);
    setOversample(o.oversample);
    resetNode();
}

void WaveShaperNode::setCurve(std::vector<float> curve) {
    // An empty curve is accepted and means pass-through; a single point is refused.
    if (curve.size() == 1) throw InvalidStateError("waveShaper: a curva precisa de ao menos 2 pontos");
    for (float v : curve)
        if (!std::isfinite(v)) throw TypeError("waveShaper: valor não finito na curva");
    curva_ = std::move(curve);
}

bool WaveShaperNode::reescreverCurva(const float* c, std::size_t n) noexcept {
    // The size must match, so the copy never reallocates. A non-finite value is found before
    // anything is copied, so the old curve stays whole.
    if (n != curva_.size() || n < 2) return false;
    for (std::size_t i = 0; i < n; ++i)
        if (!std::isfinite(c[i])) return false;
    std::copy(c, c + n, curva_.begin());
    return true;
}

void WaveShaperNode::setOversample(OverSampleType t) {
    sobre_ = t;
    const int f = t == OverSampleType::x2 ? 2 : t == OverSampleType::x4 ? 4 : 1;
    // Oversamplers are rebuilt for two channels only when the factor is 2 or 4. Switching to none
    // keeps the existing ones, and process ignores them when the factor is 1.
    if (f > 1) {
        sobreamostra_.clear();
        for (int c = 0; c < 2; ++c) sobreamostra_.push_back(std::make_unique<Oversampler>(f, kRenderQuantum));
    }
}

void WaveShaperNode::resetNode() noexcept {
    for (auto& s : sobreamostra_) s->reset();
}

int WaveShaperNode::latencyFrames() const noexcept {
    return sobre_ == OverSampleType::x2 ? 128 : sobre_ == OverSampleType::x4 ? 192 : 0;
}

double WaveShaperNode::tailTime() const noexcept {
    // Latency plus one quantum, in seconds. Example: with x2 at 48000 Hz, (128 + 128) / 48000 ≈
    // 5.33 ms.
    return static_cast<double>(latencyFrames() + kRenderQuantum) / ctx_.sampleRate();
}

// "WaveShaperNode" curve mapping: v = (N - 1) / 2 * (x + 1), linear between neighbouring points,
// the end points beyond the ends. Branch-free, so the position arithmetic vectorises: v is clamped
// to [0, N - 1] (NaN to 0) and the left point to N - 2, so the ends come out as c[0] * 1 + c[1] * 0
// and c[N - 2] * 0 + c[N - 1] * 1, exactly the end points; inside, truncation is the floor.
void WaveShaperNode::moldar(float* x, int n) const noexcept { aplicarCurva(curva_.data(), curva_.size(), x, n); }

void aplicarCurva(const float* c, std::size_t N, float* x, int n) noexcept {
    if (N == 0) return;
    if (N == 1) {  // not reachable through setCurve; every input maps to the one point
        std::fill(x, x + n, c[0]);
        return;
    }
    const double meio = static_cast<double>(N - 1) / 2.0;
    const double fim = static_cast<double>(N - 1);
    const int penultimo = static_cast<int>(N - 2);
    // Positions and fractions for up to 64 frames are kept on the stack, so no allocation is
    // needed.
    constexpr int B = 64;
    int pos[B];
    double fr[B];
    for (int b = 0; b < n; b += B) {
        const int m = std::min(B, n - b);
        float* xb = x + b;
        for (int i = 0; i < m; ++i) {
            const double v0 = meio * (static_cast<double>(xb[i]) + 1.0);
            const double v = v0 > 0 ? (v0 < fim ? v0 : fim) : 0.0;
            // Example with N = 3: x = 0.25 gives v = 1.25, k = 1, fr = 0.25, so 0.75*c[1] +
            // 0.25*c[2]. x = 1 gives v = 2, k = min(2, 1) = 1, fr = 1, which is exactly c[2].
            const int k = std::min(static_cast<int>(v), penultimo);
            pos[i] = k;
            fr[i] = v - static_cast<double>(k);
        }
        int i = 0;
#if R9_CURVA_SSE
        // Two frames at a time: each frame's two neighbouring points in one 64-bit load, widened
        // to double, then the same products and sum as below, lane by lane (same results).
        for (; i + 2 <= m; i += 2) {
            // Because k ≤ N - 2, the 64-bit load of c[k] and c[k + 1] stays inside the curve.
            const __m128d p0 = _mm_cvtps_pd(_mm_castsi128_ps(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(c + pos[i]))));
            const __m128d p1 =
                _mm_cvtps_pd(_mm_castsi128_ps(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(c + pos[i + 1]))));
            const __m128d a = _mm_unpacklo_pd(p0, p1);  // c[k] of both frames
            const __m128d b = _mm_unpackhi_pd(p0, p1);  // c[k + 1]
            const __m128d f = _mm_loadu_pd(fr + i);
            const __m128d y = _mm_add_pd(_mm_mul_pd(_mm_sub_pd(_mm_set1_pd(1.0), f), a), _mm_mul_pd(f, b));
            // Writes both narrowed floats at once, into xb[i] and xb[i + 1].
            _mm_store_sd(reinterpret_cast<double*>(xb + i), _mm_castps_pd(_mm_cvtpd_ps(y)));
        }
#endif
        // Handles the leftover odd frame, or every frame when SSE2 is absent.
        for (; i < m; ++i) {
            const double f = fr[i];
            xb[i] = static_cast<float>((1.0 - f) * c[pos[i]] + f * c[pos[i] + 1]);
        }
    }
}

void WaveShaperNode::process(const RenderQuantum& q) noexcept {
    const AudioBus& entrada = entradas_[0].leitura();
    AudioNodeOutput& out = saidas_[0];
    const int nc = entrada.channels();
    setOutputChannels(out, nc);
    const int fator = sobre_ == OverSampleType::x2 ? 2 : sobre_ == OverSampleType::x4 ? 4 : 1;
    // A silent input still flushes the oversampling filters and maps 0 through the curve.
    const bool cauda = fator > 1 && static_cast<double>(q.frame - ultimoSomComEntrada_) <= latencyFrames() + kRenderQuantum;
    if (entrada.silent() && !cauda) {
        bool zeroMapeiaZero = true;
        if (!curva_.empty()) {
            // If the curve maps 0 to a nonzero value, silence becomes a constant output, so it
            // must still be rendered.
            float z = 0.0f;
            moldar(&z, 1);
            zeroMapeiaZero = z == 0.0f;
        }
        if (zeroMapeiaZero) {
            out.bus.zero();
            return;
        }
    }
    // setOversample builds only two oversamplers, so more are added here when the input has more
    // channels.
    if (sobreamostra_.size() < static_cast<std::size_t>(nc) && fator > 1)
        while (sobreamostra_.size() < static_cast<std::size_t>(nc))
            sobreamostra_.push_back(std::make_unique<Oversampler>(fator, kRenderQuantum));
    for (int ch = 0; ch < nc; ++ch) {
        const float* x = entrada.channel(ch);
        float* y = out.bus.channel(ch);
        // An empty curve copies the input straight through, even when oversampling is set.
        if (curva_.empty()) {
            std::copy(x, x + kRenderQuantum, y);
            continue;
        }
        if (fator == 1) {
            std::copy(x, x + kRenderQuantum, y);
            moldar(y, kRenderQuantum);
        } else {
            Oversampler& s = *sobreamostra_[static_cast<std::size_t>(ch)];
            // The upsampled buffer holds fator * kRenderQuantum samples; it is shaped in place and
            // then filtered back down into y.
            float* u = s.up(x, kRenderQuantum);
            moldar(u, fator * kRenderQuantum);
            s.down(y, kRenderQuantum);
        }
    }
    out.bus.setSilent(false);
}

bool WaveShaperNode::repousa() const noexcept {
    // The node is at rest only after latency plus two quanta, one quantum more than process's
    // tail, and only if 0 maps to 0.
    if (latencyFrames() > 0 &&
        static_cast<double>(ctx_.currentFrame() - ultimoSomComEntrada_) <= latencyFrames() + 2 * kRenderQuantum)
        return false;
    if (curva_.empty()) return true;
    float z = 0.0f;
    moldar(&z, 1);
    return z == 0.0f;
}

WaveShaperNode* BaseAudioContext::createWaveShaper(const WaveShaperOptions& o) { return criar<WaveShaperNode>(o); }

}  // namespace audio
