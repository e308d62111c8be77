// The analyser's readers, as the mixer's meters and the spectrum view read them: the last fftSize
// samples, the byte waveform, and the spectrum (Blackman window, smoothing over time, dB and dB to
// byte) against a plain DFT computed here.
#include "audio/AnalyserNode.h"

#include "audio/AudioBufferSourceNode.h"
#include "audio/OfflineAudioContext.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <complex>
#include <vector>

namespace {

constexpr float TAXA = 44100;
constexpr double PI = 3.14159265358979323846;

// Magnitudes |X[k]| of the windowed block, X[k] = 1/N sum x[n] w[n] e^(-2 pi i k n / N), with the
// Blackman window of alpha 0.16.
std::vector<double> espectro(const std::vector<float>& x) {
    const std::size_t N = x.size();
    std::vector<double> m(N / 2);
    for (std::size_t k = 0; k < N / 2; ++k) {
        std::complex<double> s = 0;
        for (std::size_t n = 0; n < N; ++n) {
            const double w = 0.42 - 0.5 * std::cos(2 * PI * n / N) + 0.08 * std::cos(4 * PI * n / N);
            s += static_cast<double>(x[n]) * w * std::polar(1.0, -2 * PI * static_cast<double>(k * n % N) / N);
        }
        m[k] = std::abs(s) / static_cast<double>(N);
    }
    return m;
}

struct Leitura {
    std::vector<float> tempo, freq;
    std::vector<unsigned char> tempoBytes, freqBytes;
};

TEST(Analisador, LeiturasComoODftComJanelaESuavizacao) {
    constexpr std::size_t N = 256;
    const double suav = 0.6, minDb = -90, maxDb = -10;
    // Two tones and a level past full scale now and then (the byte waveform clamps it); a louder
    // second half, so the smoothing has something to follow.
    std::vector<float> x(128 * 12);
    for (std::size_t i = 0; i < x.size(); ++i) {
        const double t = i / TAXA, nivel = i < 128 * 6 ? 0.3 : 0.9;
        x[i] = static_cast<float>(nivel * std::sin(2 * PI * 1500 * t) + 0.35 * std::sin(2 * PI * 7000 * t + 1));
    }
    audio::OfflineAudioContext ctx(1, x.size(), TAXA);
    auto buf = ctx.createBuffer(1, x.size(), TAXA);
    std::copy(x.begin(), x.end(), buf->getChannelData(0));
    audio::AudioBufferSourceOptions so;
    so.buffer = buf;
    auto* src = ctx.createBufferSource(so);
    audio::AnalyserOptions ao;
    ao.fftSize = N;
    ao.smoothingTimeConstant = suav;
    ao.minDecibels = minDb;
    ao.maxDecibels = maxDb;
    auto* an = ctx.createAnalyser(ao);
    src->connect(*an).connect(ctx.destination());
    src->start(0);
    std::vector<Leitura> lidas;
    // Read after 4, 8 and 10 quanta.
    for (int q : {4, 8, 10}) {
        ctx.suspend(q * 128.0 / 44100.0, [&] {
            Leitura l;
            l.tempo.resize(N);
            l.tempoBytes.resize(N);
            l.freq.resize(N / 2);
            l.freqBytes.resize(N / 2);
            an->getFloatTimeDomainData(l.tempo.data(), N);
            an->getByteTimeDomainData(l.tempoBytes.data(), N);
            an->getFloatFrequencyData(l.freq.data(), N / 2);
            an->getByteFrequencyData(l.freqBytes.data(), N / 2);
            lidas.push_back(std::move(l));
        });
    }
    ctx.startRendering();
    ASSERT_EQ(lidas.size(), 3u);

    std::vector<double> suavizado(N / 2, 0.0);
    const std::size_t fins[] = {4 * 128, 8 * 128, 10 * 128};
    for (std::size_t r = 0; r < 3; ++r) {
        SCOPED_TRACE(::testing::Message() << "reading after frame " << fins[r]);
        const Leitura& l = lidas[r];
        const std::vector<float> bloco(x.begin() + static_cast<std::ptrdiff_t>(fins[r] - N),
                                       x.begin() + static_cast<std::ptrdiff_t>(fins[r]));
        // The last N samples, oldest first; bytes are floor(128 (1 + x)) held to 0..255.
        EXPECT_EQ(l.tempo, bloco);
        int clampados = 0;
        for (std::size_t i = 0; i < N; ++i) {
            const double v = std::floor(128.0 * (1.0 + bloco[i]));
            clampados += v > 255 || v < 0;
            EXPECT_EQ(l.tempoBytes[i], static_cast<unsigned char>(std::clamp(v, 0.0, 255.0))) << i;
        }
        if (r == 2) {
            EXPECT_GT(clampados, 0);
        }
        // Spectrum: smoothed magnitudes in dB; bytes map minDb..maxDb onto 0..255.
        const auto m = espectro(bloco);
        int erradas = 0;
        for (std::size_t k = 0; k < N / 2; ++k) {
            suavizado[k] = suav * suavizado[k] + (1 - suav) * m[k];
            const double db = 20 * std::log10(suavizado[k]);
            if (db < -140) continue;  // the float transform's own noise floor
            if (std::fabs(l.freq[k] - db) > 0.01 * std::max(1.0, std::fabs(db)) && ++erradas < 5)
                ADD_FAILURE() << "bin " << k << ": " << l.freq[k] << " dB, expected " << db;
            const double b = std::clamp(std::floor(255.0 / (maxDb - minDb) * (db - minDb)), 0.0, 255.0);
            EXPECT_NEAR(l.freqBytes[k], b, 1.0) << "bin " << k;
        }
        // The 1500 Hz tone's bin stands out in the byte read-out as the screen would draw it.
        const std::size_t bin = static_cast<std::size_t>(std::lround(1500.0 * N / TAXA));
        EXPECT_GT(l.freqBytes[bin], 150);
    }
}

}  // namespace
