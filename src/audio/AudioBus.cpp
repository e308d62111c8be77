/*
 * Holds one render quantum of planar float samples per channel and mixes buses into one another.
 * reserve sizes the storage ahead, so later setChannels calls stay inside it, and zero, copyFrom,
 * sumFrom and somaDe write only the first canais_ × 128 floats. The silence flag and zerados_ move
 * together: zero() skips its work while the bus is silent and every active channel is known to
 * hold zeros, and every path that writes sound clears both. copyFrom replaces the contents,
 * sumFrom adds them through the speaker up/down-mix table, and somaDe replaces them with the plain
 * sum of several buses of the same width.
 */
#include "audio/AudioBus.h"

#include <algorithm>
#include <cstring>

namespace audio {

// Storage only grows, and a smaller request keeps the larger buffer and reservados_. New floats
// start at zero: for example, reserving 2 after 1 grows dados_ from 128 to 256 floats.
void AudioBus::reserve(int channels) {
    if (channels > reservados_) {
        dados_.resize(static_cast<std::size_t>(channels) * kRenderQuantum, 0.0f);
        reservados_ = channels;
    }
}

// Growing past the reservation allocates; nodes reserve their usual count ahead, so this only
// happens when a graph first carries more channels than it was built for.
void AudioBus::crescer(int channels) noexcept { reserve(channels); }

// Clears only the active channels, so zerados_ records exactly canais_. If setChannels later
// raises the count, zero() sees zerados_ < canais_ and clears again instead of trusting old
// samples in the added channels.
void AudioBus::zerar() noexcept {
    std::fill(dados_.begin(), dados_.begin() + static_cast<std::ptrdiff_t>(canais_) * kRenderQuantum, 0.0f);
    silencio_ = true;
    zerados_ = canais_;
}

namespace {

// Adds one channel, scaled by g, into d over the whole quantum. The default g of 1 gives a plain
// sum.
void somar(float* d, const float* s, float g = 1.0f) noexcept {
    for (int i = 0; i < kRenderQuantum; ++i) d[i] += g * s[i];
}

}  // namespace

// A silent source leaves this bus silent through zero(), so no samples are copied.
void AudioBus::copyFrom(const AudioBus& src, ChannelInterpretation interp) noexcept {
    if (src.silent()) {
        zero();
        return;
    }
    // With the same width this is a straight copy of canais_ channels, and the bus is marked
    // sounding with no channels known to be zero.
    if (src.channels() == canais_) {
        std::copy(src.dados_.begin(), src.dados_.begin() + static_cast<std::ptrdiff_t>(canais_) * kRenderQuantum,
                  dados_.begin());
        silencio_ = false;
        zerados_ = 0;
        return;
    }
    // With a different width the active channels are cleared first, then sumFrom adds the mixed
    // source. For example, a stereo source into one channel gives 0.5·L + 0.5·R.
    std::fill(dados_.begin(), dados_.begin() + static_cast<std::ptrdiff_t>(canais_) * kRenderQuantum, 0.0f);
    sumFrom(src, interp);
}

// The bus is marked sounding up front because callers pass only sounding buses. For each channel,
// the first one to four sources are combined in a pass that writes y directly, so y needs no
// clearing. The rest go three at a time, then one at a time. With n = 9, the first pass takes
// sources 0–3, the three-way loop takes 4–6, and somar adds 7 and 8.
void AudioBus::somaDe(const AudioBus* const* fontes, std::size_t n) noexcept {
    silencio_ = false;
    zerados_ = 0;
    for (int c = 0; c < canais_; ++c) {
        float* __restrict y = channel(c);
        const float* a = fontes[0]->channel(c);
        std::size_t k = 1;
        // The grouping ((a+b)+d)+e keeps the left-to-right order of adding one source at a time,
        // so the float rounding is the same.
        if (n >= 4) {
            const float *__restrict b = fontes[1]->channel(c), *__restrict d = fontes[2]->channel(c),
                                    *__restrict e = fontes[3]->channel(c);
            for (int i = 0; i < kRenderQuantum; ++i) y[i] = ((a[i] + b[i]) + d[i]) + e[i];
            k = 4;
        } else if (n == 3) {
            const float *__restrict b = fontes[1]->channel(c), *__restrict d = fontes[2]->channel(c);
            for (int i = 0; i < kRenderQuantum; ++i) y[i] = (a[i] + b[i]) + d[i];
            k = 3;
        } else if (n == 2) {
            const float* __restrict b = fontes[1]->channel(c);
            for (int i = 0; i < kRenderQuantum; ++i) y[i] = a[i] + b[i];
            k = 2;
        } else {
            // A single source is copied as it is.
            std::memcpy(y, a, sizeof(float) * kRenderQuantum);
        }
        for (; k + 3 <= n; k += 3) {
            const float *__restrict b = fontes[k]->channel(c), *__restrict d = fontes[k + 1]->channel(c),
                                    *__restrict e = fontes[k + 2]->channel(c);
            for (int i = 0; i < kRenderQuantum; ++i) y[i] = ((y[i] + b[i]) + d[i]) + e[i];
        }
        for (; k < n; ++k) somar(y, fontes[k]->channel(c));
    }
}

// "Channel Up-Mixing and Down-Mixing": speaker layouts mono, stereo, quad and 5.1 mix by the table;
// every other pair of counts, and "discrete", fills or drops channels by index.
void AudioBus::sumFrom(const AudioBus& src, ChannelInterpretation interp) noexcept {
    // A silent source adds nothing and leaves the silence state as it was.
    if (src.silent()) return;
    silencio_ = false;
    zerados_ = 0;
    const int ns = src.channels();
    const int nd = canais_;
    // Matching widths add channel to channel, whatever the interpretation.
    if (ns == nd) {
        for (int c = 0; c < nd; ++c) somar(channel(c), src.channel(c));
        return;
    }
    // Both counts must be 1, 2, 4 or 6 to use the speaker table. For example, 3 channels into 2
    // falls to the index rule even with speakers: it adds channels 0 and 1 and drops channel 2.
    const bool layout = [](int n) { return n == 1 || n == 2 || n == 4 || n == 6; }(ns) &&
                        [](int n) { return n == 1 || n == 2 || n == 4 || n == 6; }(nd);
    if (interp == ChannelInterpretation::discrete || !layout) {
        for (int c = 0; c < std::min(ns, nd); ++c) somar(channel(c), src.channel(c));
        return;
    }
    const float* s0 = src.channel(0);
    // Mono into quad fills only the front pair and leaves the surrounds untouched.
    if (ns == 1) {  // up-mix mono
        if (nd == 2) {
            somar(channel(0), s0);
            somar(channel(1), s0);
        } else if (nd == 4) {
            somar(channel(0), s0);
            somar(channel(1), s0);
        } else {  // 5.1: centre
            somar(channel(2), s0);
        }
        return;
    }
    if (ns == 2) {
        const float* s1 = src.channel(1);
        if (nd == 1) {
            // Each side is weighted 0.5, so equal full-scale L and R give a full-scale mono
            // sample.
            somar(channel(0), s0, 0.5f);
            somar(channel(0), s1, 0.5f);
        } else {  // quad and 5.1 take L, R in the first two channels
            somar(channel(0), s0);
            somar(channel(1), s1);
        }
        return;
    }
    // Quad to mono averages all four channels at 0.25 each, and to stereo each side averages its
    // front and surround. Quad to 5.1 sends the surrounds to channels 4 and 5 and leaves centre
    // and LFE empty.
    if (ns == 4) {
        const float *l = src.channel(0), *r = src.channel(1), *sl = src.channel(2), *sr = src.channel(3);
        if (nd == 1) {
            for (const float* x : {l, r, sl, sr}) somar(channel(0), x, 0.25f);
        } else if (nd == 2) {
            somar(channel(0), l, 0.5f);
            somar(channel(0), sl, 0.5f);
            somar(channel(1), r, 0.5f);
            somar(channel(1), sr, 0.5f);
        } else {  // 5.1
            somar(channel(0), l);
            somar(channel(1), r);
            somar(channel(4), sl);
            somar(channel(5), sr);
        }
        return;
    }
    // ns == 6: L R C LFE SL SR
    const float *l = src.channel(0), *r = src.channel(1), *c = src.channel(2), *sl = src.channel(4),
                *sr = src.channel(5);
    // This is the 1/√2 weight for centre and surrounds. Channel 3 (LFE) is read by none of the
    // branches below.
    const float k = 0.7071067811865476f;
    if (nd == 1) {
        float* d = channel(0);
        for (int i = 0; i < kRenderQuantum; ++i) d[i] += k * (l[i] + r[i]) + c[i] + 0.5f * (sl[i] + sr[i]);
    } else if (nd == 2) {
        float* dl = channel(0);
        float* dr = channel(1);
        for (int i = 0; i < kRenderQuantum; ++i) {
            dl[i] += l[i] + k * (c[i] + sl[i]);
            dr[i] += r[i] + k * (c[i] + sr[i]);
        }
    } else {  // quad
        float *dl = channel(0), *dr = channel(1), *dsl = channel(2), *dsr = channel(3);
        for (int i = 0; i < kRenderQuantum; ++i) {
            dl[i] += l[i] + k * c[i];
            dr[i] += r[i] + k * c[i];
            dsl[i] += sl[i];
            dsr[i] += sr[i];
        }
    }
}

}  // namespace audio
