// Detection: onset autocorrelation for tempo, chromagram against key profiles, autocorrelation
// after the attack for pitch. Arithmetic in double over float input, as the decoded buffers are.
#include "ia/detectar.h"

#include "projeto/teoria.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace ia {

using projeto::arred;

// Weights per pitch class counted from the tonic, one set for major and one for minor; tomDoCroma
// correlates each rotated chromagram against both.
const std::array<double, 12> MAIOR = {6.35, 2.23, 3.48, 2.33, 4.38, 4.09, 2.52, 5.19, 2.39, 3.66, 2.29, 2.88};
const std::array<double, 12> MENOR = {6.33, 2.68, 3.52, 5.38, 2.6, 3.53, 2.54, 4.75, 3.98, 2.69, 3.34, 3.17};

projeto::Tom TomOuvido::tom() const {
    projeto::Tom t;
    t.raiz = raiz;
    t.modo = modo;
    return t;
}

// Averages all channels into one, truncated to the shortest channel and to floor(maxSeg·taxa)
// samples. Two 10 s channels at 44100 Hz with maxSeg 1.2 give 52 920 samples. A negative or NaN
// limit gives an empty vector.
std::vector<float> mono(const Canais& canais, double taxa, double maxSeg) {
    if (canais.empty()) return {};
    std::size_t n = canais[0].size();
    for (const auto& c : canais) n = std::min(n, c.size());
    const double lim = std::floor(maxSeg * taxa);
    if (!(lim >= 0)) return {};
    if (lim < static_cast<double>(n)) n = static_cast<std::size_t>(lim);
    std::vector<float> m(n, 0.0f);
    const double nc = static_cast<double>(canais.size());
    for (const auto& c : canais)
        for (std::size_t i = 0; i < n; ++i) m[i] = static_cast<float>(m[i] + c[i] / nc);
    return m;
}

// In-place radix-2 FFT, forward and unscaled. Lengths under 2, lengths that are not a power of
// two, and unequal re/im sizes are returned untouched. Entries are first reordered by bit-reversed
// index. Each stage then combines pairs half a block apart, advancing the twiddle by multiplying
// by exp(-2πi/len).
void fft(std::vector<double>& re, std::vector<double>& im) {
    const std::size_t n = re.size();
    if (n < 2 || im.size() != n || (n & (n - 1)) != 0) return;
    for (std::size_t i = 1, j = 0; i < n; ++i) {
        std::size_t bit = n >> 1;
        // Bit-reversed increment of j: high set bits are cleared from the top, then the first
        // clear bit is set. For n 8, j runs 0,4,2,6,1,5,3,7.
        for (; j & bit; bit >>= 1) j ^= bit;
        j ^= bit;
        if (i < j) {
            std::swap(re[i], re[j]);
            std::swap(im[i], im[j]);
        }
    }
    for (std::size_t len = 2; len <= n; len <<= 1) {
        const double ang = -2.0 * std::numbers::pi / static_cast<double>(len);
        const double wr = std::cos(ang), wi = std::sin(ang);
        const std::size_t meio = len / 2;
        for (std::size_t i = 0; i < n; i += len) {
            double cr = 1.0, ci = 0.0;
            for (std::size_t k = 0; k < meio; ++k) {
                const std::size_t a = i + k, b = i + k + meio;
                const double tr = re[b] * cr - im[b] * ci;
                const double ti = re[b] * ci + im[b] * cr;
                re[b] = re[a] - tr;
                im[b] = im[a] - ti;
                re[a] += tr;
                im[a] += ti;
                const double nr = cr * wr - ci * wi;
                ci = cr * wi + ci * wr;
                cr = nr;
            }
        }
    }
}

// A constant input has zero variance and so makes num 0, and den is then replaced by 1, giving 0
// instead of a division by zero.
double pearson(const std::array<double, 12>& a, const std::array<double, 12>& b) {
    double ma = 0, mb = 0;
    for (int i = 0; i < 12; ++i) {
        ma += a[static_cast<std::size_t>(i)];
        mb += b[static_cast<std::size_t>(i)];
    }
    ma /= 12;
    mb /= 12;
    double num = 0, da = 0, db = 0;
    for (std::size_t i = 0; i < 12; ++i) {
        num += (a[i] - ma) * (b[i] - mb);
        da += (a[i] - ma) * (a[i] - ma);
        db += (b[i] - mb) * (b[i] - mb);
    }
    const double den = std::sqrt(da * db);
    return num / (den == 0 ? 1.0 : den);
}

// ---------------------------------------------------------------------------------------------
// Tempo

namespace {

struct Onsets {
    std::vector<double> on;
    double fps = 0;

    // Autocorrelation at a fractional lag L in frames, interpolating linearly between
    // on[q+floor(L)] and the next frame; L 3.25 weighs them 0.75 and 0.25. Negative, NaN or
    // too-long lags give 0.
    double corr(double L) const {
        const auto nq = static_cast<long long>(on.size());
        const double fl = std::floor(L);
        if (!(fl >= 0) || fl >= static_cast<double>(nq)) return 0.0;
        const auto li = static_cast<long long>(fl);
        const double fr = L - fl;
        double s = 0;
        for (long long q = 0; q + li + 1 < nq; ++q)
            s += on[static_cast<std::size_t>(q)] *
                 (on[static_cast<std::size_t>(q + li)] * (1 - fr) + on[static_cast<std::size_t>(q + li + 1)] * fr);
        return s;
    }

    // Scores tempo b. At roughly 344 frames per second and 120 BPM the beat lag is about 172
    // frames. Matches at two and four beats add half and a quarter of their score. The sum is
    // weighted by a Gaussian in octaves around 125 BPM with width 0.7, so 250 BPM lies about 1.43
    // widths away.
    double nota(double b) const {
        const double lag = fps * 60.0 / b;
        const double s = corr(lag) + 0.5 * corr(2 * lag) + 0.25 * corr(4 * lag);
        const double z = std::log2(b / 125.0) / 0.7;
        return s * std::exp(-0.5 * z * z);
    }
};

}  // namespace

std::optional<double> detectarBpm(const Canais& canais, double taxa) {
    if (canais.empty() || !(taxa > 0)) return std::nullopt;
    const double sr = taxa;
    const double dur = static_cast<double>(canais[0].size()) / sr;
    // A 60 s track skips 9 s and reads up to 54 s; a 200 s track skips 20 s (the cap) and reads up
    // to 65 s.
    const double ini = std::min(std::floor(dur * 0.15), 20.0);  // skip the intro
    const std::vector<float> x = mono(canais, sr, std::min(dur, ini + 45.0));
    const auto de = static_cast<std::size_t>(std::floor(ini * sr));
    if (de >= x.size()) return std::nullopt;
    const auto amostras = static_cast<long long>(x.size() - de);
    const float* s = x.data() + de;

    const auto hop = static_cast<long long>(arred(sr / 344.0));
    const long long jan = 2 * hop;
    if (hop <= 0 || amostras < jan) return std::nullopt;
    const long long nq = (amostras - jan) / hop;
    // Fewer than 400 onset frames, about 1.2 s, is too little to measure a beat.
    if (nq < 400) return std::nullopt;

    Onsets o;
    o.on.resize(static_cast<std::size_t>(nq));
    double anterior = 0;
    for (long long q = 0; q < nq; ++q) {
        double e = 0;
        const float* f = s + q * hop;
        for (long long i = 0; i < jan; ++i) e += static_cast<double>(f[i]) * f[i];
        const double l = std::log(1e-9 + e);
        o.on[static_cast<std::size_t>(q)] = std::max(0.0, l - anterior);
        anterior = l;
    }
    double media = 0;
    for (double v : o.on) media += v;
    media /= static_cast<double>(nq);
    // Subtracting the mean and clipping at zero keeps only the rises above the average rise.
    for (double& v : o.on) v = std::max(0.0, v - media);
    o.fps = sr / static_cast<double>(hop);

    double melhor = 0, melhorB = 0;
    for (int i = 0; i <= 440; ++i) {  // 70, 70.25, ... 180
        const double b = 70.0 + 0.25 * i;
        const double v = o.nota(b);
        if (v > melhor) {
            melhor = v;
            melhorB = b;
        }
    }
    if (melhor == 0) return std::nullopt;
    // The upper end follows the running best.
    for (double b = melhorB - 0.3; b <= melhorB + 0.3; b += 0.01) {
        const double v = o.nota(b);
        if (v > melhor) {
            melhor = v;
            melhorB = b;
        }
    }
    const double inteiro = arred(melhorB);
    if (std::abs(melhorB - inteiro) < 0.2) return inteiro;
    return arred(melhorB * 100.0) / 100.0;
}

// ---------------------------------------------------------------------------------------------
// Key

TomOuvido tomDoCroma(const std::array<double, 12>& croma) {
    TomOuvido melhor;
    double melhorC = -2;
    // Tries all 24 keys. The chromagram is rotated so index 0 is the candidate root, then
    // correlated with both profiles. Because of the strict >, ties keep the earlier root, and
    // major before minor. melhorC starts at -2, below any correlation, so the first candidate is
    // always taken.
    for (int raiz = 0; raiz < 12; ++raiz) {
        std::array<double, 12> rot{};
        for (int i = 0; i < 12; ++i) rot[static_cast<std::size_t>(i)] = croma[static_cast<std::size_t>((i + raiz) % 12)];
        const double cM = pearson(rot, MAIOR);
        if (cM > melhorC) {
            melhorC = cM;
            melhor = {raiz, "maior", cM};
        }
        const double cm = pearson(rot, MENOR);
        if (cm > melhorC) {
            melhorC = cm;
            melhor = {raiz, "menor", cm};
        }
    }
    return melhor;
}

// Takes the first 90 s and needs at least 8192 samples. At 44100 Hz the step is (3 969 000 −
// 8192)/220 = 18 003 samples, giving 221 Hann-windowed, non-overlapping frames.
std::optional<TomOuvido> detectarTom(const Canais& canais, double taxa) {
    if (canais.empty() || !(taxa > 0)) return std::nullopt;
    const double sr = taxa;
    const std::vector<float> x = mono(canais, sr, 90.0);
    constexpr long long N = 8192;
    const auto amostras = static_cast<long long>(x.size());
    if (amostras < N) return std::nullopt;
    const long long passo = std::max(N, (amostras - N) / 220);

    std::vector<double> janela(static_cast<std::size_t>(N));
    for (long long i = 0; i < N; ++i)
        janela[static_cast<std::size_t>(i)] = 0.5 - 0.5 * std::cos(2.0 * std::numbers::pi * static_cast<double>(i) / static_cast<double>(N));
    // At 44100 Hz the bins run from 15 to 334, covering 80 to 1800 Hz at about 5.4 Hz per bin.
    const auto kMin = static_cast<long long>(std::ceil(80.0 * N / sr));
    const auto kMax = std::min(N / 2, static_cast<long long>(std::floor(1800.0 * N / sr)));
    std::vector<int> classeDoBin(static_cast<std::size_t>(std::max<long long>(kMax + 1, 0)), 0);
    for (long long k = kMin; k <= kMax; ++k) {
        const double hz = static_cast<double>(k) * sr / static_cast<double>(N);
        // m counts semitones from A440, and the +9 makes classes count from C, with A as 9. The
        // +12 keeps C++'s negative remainder in range: 261.6 Hz gives m −9, and (−9+12+9)%12 is 0.
        const auto m = static_cast<long long>(arred(12.0 * std::log2(hz / 440.0)));
        classeDoBin[static_cast<std::size_t>(k)] = static_cast<int>(((m % 12) + 12 + 9) % 12);
    }

    std::array<double, 12> croma{};
    std::vector<double> re(static_cast<std::size_t>(N)), im(static_cast<std::size_t>(N));
    // A frame fits when it has all N samples: start + N <= samples.
    for (long long ini = 0; ini + N <= amostras; ini += passo) {
        for (long long i = 0; i < N; ++i) {
            re[static_cast<std::size_t>(i)] = x[static_cast<std::size_t>(ini + i)] * janela[static_cast<std::size_t>(i)];
            im[static_cast<std::size_t>(i)] = 0.0;
        }
        fft(re, im);
        for (long long k = kMin; k <= kMax; ++k) {
            const auto ik = static_cast<std::size_t>(k);
            // log(1+|X|) compresses loud bins, so a few strong partials do not dominate the
            // profile.
            croma[static_cast<std::size_t>(classeDoBin[ik])] += std::log(1.0 + std::sqrt(re[ik] * re[ik] + im[ik] * im[ik]));
        }
    }
    bool algum = false;
    for (double c : croma) algum = algum || c > 0;
    if (!algum) return std::nullopt;
    return tomDoCroma(croma);
}

// ---------------------------------------------------------------------------------------------
// Pitch

std::optional<int> detectarNota(const Canais& canais, double taxa) {
    // Estimates one MIDI note from the first 1.2 s. It locates the attack, skips 30 ms past it,
    // and picks an early strong peak of the normalised autocorrelation over lags for 40–1200 Hz.
    // Less than 0.08 s of audio gives nullopt.
    if (canais.empty() || !(taxa > 0)) return std::nullopt;
    const double sr = taxa;
    const std::vector<float> x = mono(canais, sr, 1.2);
    const auto amostras = static_cast<long long>(x.size());
    if (static_cast<double>(amostras) < 0.08 * sr) return std::nullopt;

    // Attack: the first largest |sample| within 0.3 s; analysis starts 30 ms later.
    long long ip = 0;
    float pico = -1;
    for (long long i = 0; i < amostras && static_cast<double>(i) < 0.3 * sr; ++i) {
        const float a = std::abs(x[static_cast<std::size_t>(i)]);
        if (a > pico) {
            pico = a;
            ip = i;
        }
    }
    const long long ini = std::min(amostras - 1, ip + static_cast<long long>(std::floor(0.03 * sr)));
    const auto lagMin = static_cast<long long>(std::floor(sr / 1200.0));
    const auto lagMax = static_cast<long long>(std::ceil(sr / 40.0));
    // N is capped so that s[i+lagMax] stays inside the buffer. At 44100 Hz the lags run 36 to 1103
    // and N is at most 5292 samples.
    const long long N = std::min(static_cast<long long>(std::floor(0.12 * sr)), amostras - ini - lagMax);
    if (static_cast<double>(N) < 0.03 * sr) return std::nullopt;

    const float* s = x.data() + ini;
    double e0 = 0;
    for (long long i = 0; i < N; ++i) e0 += static_cast<double>(s[i]) * s[i];
    std::vector<float> c(static_cast<std::size_t>(lagMax + 2), 0.0f);
    float maximo = -2;
    for (long long lag = lagMin; lag <= lagMax; ++lag) {
        double p = 0, e1 = 0;
        for (long long i = 0; i < N; ++i) {
            const double b = s[i + lag];
            p += static_cast<double>(s[i]) * b;
            e1 += b * b;
        }
        const double den = std::sqrt(e0 * e1);
        const float v = static_cast<float>(p / (den == 0 ? 1.0 : den));
        c[static_cast<std::size_t>(lag)] = v;
        maximo = std::max(maximo, v);
    }
    long long achado = -1;
    // Takes the first local maximum reaching 90% of the global one rather than the highest, so a
    // multiple of the period is not chosen. Peaks of 0.95 at lag 100 and 0.97 at lag 200 pick 100.
    for (long long lag = lagMin + 1; lag <= lagMax - 1; ++lag) {
        const double v = c[static_cast<std::size_t>(lag)];
        if (v > c[static_cast<std::size_t>(lag - 1)] && v >= c[static_cast<std::size_t>(lag + 1)] && v > 0.9 * maximo &&
            v > 0) {
            achado = lag;
            break;
        }
    }
    if (achado < 0 || c[static_cast<std::size_t>(achado)] < 0.6) return std::nullopt;
    const double a = c[static_cast<std::size_t>(achado - 1)];
    const double b = c[static_cast<std::size_t>(achado)];
    const double g = c[static_cast<std::size_t>(achado + 1)];
    // A parabola through the three values around the peak gives a fractional offset. With a 0.8, b
    // 0.9 and g 0.85, den is −0.3 and off is about 0.167.
    const double den = 2.0 * (a - 2.0 * b + g);
    const double off = (a - g) / (den == 0 ? 1.0 : den);
    const double hz = sr / (static_cast<double>(achado) + off);
    // Maps frequency to a MIDI number, with 440 Hz as 69 and one step per semitone.
    return static_cast<int>(arred(69.0 + 12.0 * std::log2(hz / 440.0)));
}

}  // namespace ia
