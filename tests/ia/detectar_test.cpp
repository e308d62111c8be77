// Detection on signals made here: click tracks of known tempo, chords of known key, tones of
// known pitch, silence, noise and clips too short to hear.
#include "ia/detectar.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <complex>
#include <random>

namespace {

using ia::Canais;

constexpr double SR = 44100.0;

// Short decaying noise bursts on every beat, stereo.
Canais cliques(double bpm, double segundos, double taxa = SR) {
    // Two channels of floor(segundos × taxa) zeros; bursts are written over them, so every sample
    // between beats stays exactly zero.
    Canais c(2, std::vector<float>(std::size_t(segundos * taxa), 0.0f));
    // Fixed seed, so every run writes the same noise and detection results repeat exactly.
    std::mt19937 g(3);
    std::uniform_real_distribution<float> u(-1.0f, 1.0f);
    // Beat spacing in samples, kept fractional so onsets never accumulate rounding error: 120 BPM
    // at 44100 Hz gives 22050, and 123.37 BPM gives about 21448, truncated per onset on the next
    // line.
    const double batida = 60.0 / bpm * taxa;
    for (double t = 0; t < double(c[0].size()); t += batida) {
        const auto i0 = std::size_t(t);
        // Each burst lasts 20 ms (882 samples at 44100 Hz) and is cut short at the end of the
        // buffer.
        for (std::size_t j = 0; j < std::size_t(0.02 * taxa) && i0 + j < c[0].size(); ++j) {
            // Envelope time constant of 4 ms (176.4 samples at 44100 Hz), so by the last sample of
            // a burst the amplitude has fallen to about e^-5, under 1% of its start.
            const float v = u(g) * float(std::exp(-double(j) / (0.004 * taxa)));
            // Both channels get the same value, so averaging them to mono gives back the burst
            // unchanged.
            c[0][i0 + j] = v;
            c[1][i0 + j] = v;
        }
    }
    return c;
}

// Sum of sines at MIDI pitches, mono.
Canais acorde(const std::vector<int>& notas, double segundos, double taxa = SR) {
    Canais c(1, std::vector<float>(std::size_t(segundos * taxa), 0.0f));
    for (int m : notas) {
        // Equal temperament with MIDI 69 at 440 Hz and each semitone a factor of 2^(1/12); MIDI 60
        // comes out near 261.63 Hz.
        const double hz = 440.0 * std::pow(2.0, (m - 69) / 12.0);
        // Each note adds a sine of amplitude 0.1, so a four-note chord never exceeds 0.4.
        for (std::size_t i = 0; i < c[0].size(); ++i) c[0][i] += float(0.1 * std::sin(2 * std::numbers::pi * hz * double(i) / taxa));
    }
    return c;
}

// A plucked tone: harmonics falling off as 1/k under a decaying envelope, after 5 ms of silence.
Canais tom(int midi, double segundos, double taxa = SR) {
    Canais c(1, std::vector<float>(std::size_t(segundos * taxa), 0.0f));
    const double hz = 440.0 * std::pow(2.0, (midi - 69) / 12.0);
    // The first 0.005 × taxa samples (220 at 44100 Hz) stay silent.
    for (std::size_t i = std::size_t(0.005 * taxa); i < c[0].size(); ++i) {
        // Time restarts at zero at the onset, so every harmonic begins at phase zero.
        const double t = double(i) / taxa - 0.005;
        double v = 0;
        // Harmonics at or above Nyquist are skipped; for MIDI 84 (about 1046.5 Hz) all six fit at
        // 44100 Hz, since 6 × 1046.5 ≈ 6279 < 22050.
        for (int k = 1; k <= 6 && k * hz < taxa / 2; ++k) v += std::sin(2 * std::numbers::pi * k * hz * t) / k;
        // The weights 1/k sum to at most 2.45, so with the 0.4 scale the peak cannot exceed 0.98;
        // the envelope time constant is 0.5 s.
        c[0][i] = float(0.4 * v * std::exp(-t / 0.5));
    }
    return c;
}

TEST(Mono, MediaDosCanaisAteOLimite) {
    const Canais c = {{1.0f, 0.5f, 0.25f, 0.0f}, {0.0f, 0.5f, -0.25f, 1.0f}};
    // Frame-wise mean of the two channels; a limit of 10 s at rate 2 allows 20 frames, more than
    // the 4 present, so all are kept.
    EXPECT_EQ(ia::mono(c, 2.0, 10), (std::vector<float>{0.5f, 0.5f, 0.0f, 0.5f}));
    EXPECT_EQ(ia::mono(c, 2.0, 1.5), (std::vector<float>{0.5f, 0.5f, 0.0f}));  // floor(1.5 x 2) frames
    // With no channels at all the result is empty.
    EXPECT_TRUE(ia::mono({}, 2.0, 1).empty());
}

TEST(Fft, IgualADftDireta) {
    std::mt19937 g(5);
    std::uniform_real_distribution<double> u(-1, 1);
    for (std::size_t n : {2u, 8u, 64u, 1024u}) {
        std::vector<double> re(n), im(n);
        for (std::size_t i = 0; i < n; ++i) {
            re[i] = u(g);
            im[i] = u(g);
        }
        // Reference O(n²) DFT with the negative exponent; reducing k·i mod n keeps the angle
        // small, so it stays accurate at n = 1024.
        std::vector<std::complex<double>> dft(n);
        for (std::size_t k = 0; k < n; ++k)
            for (std::size_t i = 0; i < n; ++i)
                dft[k] += std::complex<double>(re[i], im[i]) * std::polar(1.0, -2 * std::numbers::pi * double(k * i % n) / double(n));
        // The transform is done in place: re and im are replaced by the spectrum.
        ia::fft(re, im);
        for (std::size_t k = 0; k < n; ++k) {
            // The tolerance scales with n because rounding error grows with transform size.
            EXPECT_NEAR(re[k], dft[k].real(), 1e-9 * double(n)) << n << " bin " << k;
            EXPECT_NEAR(im[k], dft[k].imag(), 1e-9 * double(n)) << n << " bin " << k;
        }
    }
}

TEST(Pearson, CasosLimite) {
    const std::array<double, 12> a = ia::MAIOR;
    std::array<double, 12> neg{}, plano{};
    for (int i = 0; i < 12; ++i) {
        neg[std::size_t(i)] = -a[std::size_t(i)];
        plano[std::size_t(i)] = 3;
    }
    EXPECT_NEAR(ia::pearson(a, a), 1.0, 1e-12);
    EXPECT_NEAR(ia::pearson(a, neg), -1.0, 1e-12);
    EXPECT_EQ(ia::pearson(a, plano), 0.0);  // flat: the numerator over 1
}

TEST(DetectarBpm, ClicksDeAndamentoConhecido) {
    // Whole-number tempos must come back exactly, not merely close.
    for (double bpm : {90.0, 100.0, 120.0, 128.0, 140.0}) {
        auto r = ia::detectarBpm(cliques(bpm, 30), SR);
        ASSERT_TRUE(r.has_value()) << bpm;
        EXPECT_EQ(*r, bpm);
    }
    // Far from 125 the preference curve pulls the peak a little towards it.
    auto rapido = ia::detectarBpm(cliques(172, 30), SR);
    ASSERT_TRUE(rapido.has_value());
    EXPECT_NEAR(*rapido, 172.0, 0.5);
    // 48 kHz uses a hop of 140 samples.
    auto r48 = ia::detectarBpm(cliques(128, 30, 48000), 48000);
    ASSERT_TRUE(r48.has_value());
    EXPECT_EQ(*r48, 128.0);
}

TEST(DetectarBpm, InteiroSoPertoDeInteiro) {
    // 127.85 is within 0.2 of 128 and comes back whole; 123.37 keeps two decimals.
    auto a = ia::detectarBpm(cliques(127.85, 40), SR);
    ASSERT_TRUE(a.has_value());
    EXPECT_EQ(*a, 128.0);
    auto b = ia::detectarBpm(cliques(123.37, 40), SR);
    ASSERT_TRUE(b.has_value());
    EXPECT_NEAR(*b, 123.37, 0.1);
    EXPECT_NE(*b, std::floor(*b));
    EXPECT_NEAR(*b * 100, std::floor(*b * 100 + 0.5), 1e-6);  // two decimals
}

TEST(DetectarBpm, CurtoOuSilencioDaNulo) {
    // One second of clicks is too short to yield a tempo.
    EXPECT_FALSE(ia::detectarBpm(cliques(128, 1), SR).has_value());
    // Twenty seconds of digital silence gives no tempo either.
    EXPECT_FALSE(ia::detectarBpm(Canais(2, std::vector<float>(std::size_t(SR * 20), 0.0f)), SR).has_value());
    EXPECT_FALSE(ia::detectarBpm({}, SR).has_value());
}

// Chords one after another, each for `seg` seconds.
Canais cadencia(const std::vector<std::vector<int>>& acordes, double seg) {
    Canais c(1);
    for (const auto& a : acordes) {
        // Each chord is rendered from sample zero, so its sines restart at phase zero at every
        // chord boundary.
        const Canais parte = acorde(a, seg);
        c[0].insert(c[0].end(), parte[0].begin(), parte[0].end());
    }
    return c;
}

TEST(DetectarTom, CadenciasDeTomConhecido) {
    struct {
        std::vector<std::vector<int>> acordes;
        int raiz;
        const char* modo;
    } casos[] = {
        {{{48, 52, 55, 60}, {53, 57, 60, 41}, {55, 59, 62, 43}, {48, 52, 55, 60}}, 0, "maior"},  // C F G C
        {{{45, 57, 60, 64}, {50, 53, 57, 62}, {52, 56, 59, 64}, {45, 57, 60, 64}}, 9, "menor"},  // Am Dm E Am
        {{{43, 55, 59, 62}, {48, 52, 55, 60}, {50, 54, 57, 62}, {43, 55, 59, 62}}, 7, "maior"},  // G C D G
        {{{50, 53, 57, 62}, {46, 50, 53, 58}, {48, 52, 55, 60}, {50, 53, 57, 62}}, 2, "menor"},  // Dm Bb C Dm
    };
    for (const auto& c : casos) {
        // Four chords of 1.5 s each, 6 s in all; raiz is a pitch class with C as 0, so 9 is A and
        // 7 is G.
        auto t = ia::detectarTom(cadencia(c.acordes, 1.5), SR);
        ASSERT_TRUE(t.has_value());
        EXPECT_EQ(t->raiz, c.raiz) << c.acordes[0][0];
        EXPECT_EQ(t->modo, c.modo) << c.acordes[0][0];
        // Certainty must lie in (0.5, 1].
        EXPECT_GT(t->certeza, 0.5);
        EXPECT_LE(t->certeza, 1.0);
    }
}

TEST(DetectarTom, UmQuadroInteiroBastaEMenosQueIssoNao) {
    // The two durations aim at 8192 and 8191 samples, on either side of the shortest length
    // accepted.
    EXPECT_TRUE(ia::detectarTom(acorde({57, 60, 64}, 8192 / SR), SR).has_value());
    EXPECT_FALSE(ia::detectarTom(acorde({57, 60, 64}, 8191 / SR), SR).has_value());
    // Ten seconds of silence gives no key even though it spans many frames.
    EXPECT_FALSE(ia::detectarTom(Canais(2, std::vector<float>(std::size_t(SR * 10), 0.0f)), SR).has_value());
}

TEST(DetectarTom, EmpateFicaComOPrimeiroTestado) {
    // A flat chromagram correlates 0 with every key: C major, tried first, stays.
    std::array<double, 12> plano{};
    plano.fill(1.0);
    // tomDoCroma takes a 12-bin chromagram directly, skipping audio analysis.
    const ia::TomOuvido t = ia::tomDoCroma(plano);
    EXPECT_EQ(t.raiz, 0);
    EXPECT_EQ(t.modo, "maior");
    EXPECT_EQ(t.certeza, 0.0);
    // The minor profile laid on A is A minor with full certainty.
    std::array<double, 12> la{};
    // Profile entry i, counted from the tonic, goes to pitch class (i + 9) mod 12, so the tonic
    // lands on A and later entries wrap around past B.
    for (int i = 0; i < 12; ++i) la[std::size_t((i + 9) % 12)] = ia::MENOR[std::size_t(i)];
    const ia::TomOuvido a = ia::tomDoCroma(la);
    EXPECT_EQ(a.raiz, 9);
    EXPECT_EQ(a.modo, "menor");
    EXPECT_NEAR(a.certeza, 1.0, 1e-12);
}

TEST(DetectarNota, SenoDe440E69) {
    auto n = ia::detectarNota(acorde({69}, 0.5), SR);
    ASSERT_TRUE(n.has_value());
    EXPECT_EQ(*n, 69);
}

TEST(DetectarNota, TonsComHarmonicos) {
    // MIDI 36 to 84 spans about 65 Hz to 1047 Hz.
    for (int m : {36, 45, 52, 60, 69, 76, 84}) {
        auto n = ia::detectarNota(tom(m, 1.0), SR);
        ASSERT_TRUE(n.has_value()) << m;
        EXPECT_EQ(*n, m);
    }
    auto n48 = ia::detectarNota(tom(60, 1.0, 48000), 48000);
    ASSERT_TRUE(n48.has_value());
    EXPECT_EQ(*n48, 60);
}

TEST(DetectarNota, SemNotaDefinidaDaNulo) {
    std::mt19937 g(11);
    std::uniform_real_distribution<float> u(-0.5f, 0.5f);
    // One second of uniform noise in [-0.5, 0.5] from a fixed seed.
    Canais ruido(1, std::vector<float>(std::size_t(SR)));
    for (auto& x : ruido[0]) x = u(g);
    EXPECT_FALSE(ia::detectarNota(ruido, SR).has_value());
    EXPECT_FALSE(ia::detectarNota(tom(69, 0.06), SR).has_value());  // 60 ms
    EXPECT_FALSE(ia::detectarNota(Canais(1, std::vector<float>(std::size_t(SR), 0.0f)), SR).has_value());
    // Clicks have onsets but no stable pitch, so no note is expected.
    EXPECT_FALSE(ia::detectarNota(cliques(120, 1.0), SR).has_value());
}

}  // namespace
