// Beat slicing and WSOLA over plain float arrays. Sums are taken in double and stored as float, as
// the engine's buffers are float.
#include "warp/warp.h"

#include "texto/texto.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <limits>

namespace warp {

namespace {

// Halves going up, also below zero.
long long arred(double x) { return static_cast<long long>(std::floor(x + 0.5)); }

void validar(double r) {
    if (!std::isfinite(r) || r < RAZAO_MIN || r > RAZAO_MAX)
        throw ErroWarp("Razão de andamento fora do intervalo aceito (0,1 a 10).");
}

std::size_t quadrosDe(const Canais& c) { return c.empty() ? 0 : c[0].size(); }

void mesmoComprimento(const Canais& c) {
    for (const auto& canal : c)
        if (canal.size() != c[0].size()) throw ErroWarp("Canais de áudio com tamanhos diferentes.");
}

}  // namespace

bool precisaEsticar(double r) { return std::abs(r - 1.0) > 0.0001; }

std::size_t quadrosEsticados(std::size_t quadros, double r) {
    validar(r);
    long long n = arred(static_cast<double>(quadros) / r);
    return static_cast<std::size_t>(std::max<long long>(1, n));
}

// ---------------------------------------------------------------------------------------------
// Beat slicing

Canais esticarBatidas(const Canais& entrada, double taxa, double r, double bpmOrig, double origem) {
    validar(r);
    if (!std::isfinite(taxa) || taxa <= 0) throw ErroWarp("Taxa de amostragem inválida.");
    if (!std::isfinite(bpmOrig) || bpmOrig <= 0) throw ErroWarp("BPM do áudio inválido.");
    if (!std::isfinite(origem)) origem = 0;
    mesmoComprimento(entrada);

    const auto len = static_cast<long long>(quadrosDe(entrada));
    const auto n = static_cast<long long>(quadrosEsticados(static_cast<std::size_t>(len), r));
    Canais saida(entrada.size(), std::vector<float>(static_cast<std::size_t>(n), 0.0f));

    // One sixteenth at the audio's tempo; a tempo so fast that it rounds to nothing gets one frame.
    const long long L = std::max<long long>(1, arred(60.0 / bpmOrig / 4.0 * taxa));
    const long long o0 = ((arred(origem * taxa) % L) + L) % L;
    const double L2 = static_cast<double>(L) / r;
    const long long c = arred(L2);
    const long long F = arred(0.003 * taxa);   // fade-out, 3 ms
    const long long E = arred(0.0008 * taxa);  // fade-in, 0.8 ms
    const long long metade = L / 2;

    // Per-offset input position and gain; slice -1 lacks the fade-in.
    std::vector<long long> desloc(static_cast<std::size_t>(std::max<long long>(c, 0)));
    std::vector<double> ganho(desloc.size()), ganhoPrimeira(desloc.size());
    for (long long k = 0; k < c; ++k) {
        double g = 1.0;
        long long off = k;
        const long long repete = L - metade;
        long long fimTrecho = L;  // where the pass that holds k ends
        if (k >= L) {
            const long long pos = (k - L) % repete;
            off = metade + pos;
            if (pos < F) g *= static_cast<double>(pos) / static_cast<double>(F);
            fimTrecho = k - pos + repete;
        }
        if (k >= c - F) {
            g *= static_cast<double>(c - k) / static_cast<double>(F);
        } else if (fimTrecho < c && k >= fimTrecho - F) {
            // A repeat starts at fimTrecho: fade the pass before it out too, or the jump from the
            // slice's sound to the repeat's silent first frame clicks on every sixteenth.
            g *= static_cast<double>(fimTrecho - k) / static_cast<double>(F);
        }
        const auto ik = static_cast<std::size_t>(k);
        desloc[ik] = off;
        ganhoPrimeira[ik] = g;
        ganho[ik] = k < E ? g * static_cast<double>(k) / static_cast<double>(E) : g;
    }

    const long long ultima = static_cast<long long>(std::ceil(static_cast<double>(len - o0) / static_cast<double>(L)));
    for (long long i = -1; i <= ultima; ++i) {
        const long long s0 = o0 + i * L;
        const long long d0 = arred(static_cast<double>(o0) / r + static_cast<double>(i) * L2);
        if (s0 + L <= 0 || d0 >= n) continue;
        const auto& g = i == -1 ? ganhoPrimeira : ganho;
        for (std::size_t ch = 0; ch < entrada.size(); ++ch) {
            const float* in = entrada[ch].data();
            float* out = saida[ch].data();
            for (long long k = 0; k < c; ++k) {
                const auto ik = static_cast<std::size_t>(k);
                const long long de = s0 + desloc[ik];
                const long long para = d0 + k;
                if (de < 0 || de >= len || para < 0 || para >= n) continue;
                out[para] = static_cast<float>(out[para] + static_cast<double>(in[de]) * g[ik]);
            }
        }
    }
    return saida;
}

// ---------------------------------------------------------------------------------------------
// WSOLA

namespace {

constexpr long long N = 2048;       // window
constexpr long long HS = 512;       // synthesis hop
constexpr long long BUSCA = 512;    // search range, each side
constexpr long long SOBRE = N - HS; // overlap scored by the search

// Sum of x[i] * y[i] for i < n, in eight float lanes the compiler turns into vector code. The
// scores only rank candidates; digital silence still scores exactly 0 everywhere, so the first
// candidate keeps winning there.
double produto(const float* x, const float* y, long long n) {
    float a[8] = {0, 0, 0, 0, 0, 0, 0, 0};
    long long i = 0;
    for (; i + 8 <= n; i += 8)
        for (int j = 0; j < 8; ++j) a[j] += x[i + j] * y[i + j];
    double s = 0;
    for (; i < n; ++i) s += static_cast<double>(x[i]) * y[i];
    return s + ((static_cast<double>(a[0]) + a[1]) + (static_cast<double>(a[2]) + a[3])) +
           ((static_cast<double>(a[4]) + a[5]) + (static_cast<double>(a[6]) + a[7]));
}

// Finds the input position near `nominal` whose start best matches the input from `alvo` on.
// Coarse: offsets -512..512 step 8, 192 products every 8 frames; fine: -8..8 around the winner,
// 768 products every 2 frames. Scores stop at the input's end; the first of equal scores wins.
class Busca {
public:
    explicit Busca(const std::vector<float>& mono) : m_(mono), len_(static_cast<long long>(mono.size())) {
        x_.resize(static_cast<std::size_t>((2 * BUSCA) / 8 + SOBRE / 8 + 1));
        y_.resize(static_cast<std::size_t>(SOBRE / 2));
    }

    long long melhor(long long nominal, long long alvo) {
        const long long pc = passada(nominal - BUSCA, 2 * BUSCA / 8 + 1, 8, SOBRE / 8, alvo, 8);
        return passada(pc - 8, 17, 1, SOBRE / 2, alvo, 2);
    }

private:
    // `cand` candidates start at `p0`, spaced `passoCand` (a divisor of `passo`); each score takes
    // `cont` products spaced `passo` frames. Both sides are gathered into contiguous arrays first:
    // the candidates share passo / passoCand lattices of input frames.
    long long passada(long long p0, long long cand, long long passoCand, long long cont, long long alvo,
                      long long passo) {
        const long long contAlvo = alvo >= len_ ? 0 : std::min(cont, (len_ - alvo + passo - 1) / passo);
        for (long long u = 0; u < contAlvo; ++u) y_[static_cast<std::size_t>(u)] = m_[static_cast<std::size_t>(alvo + u * passo)];

        const long long redes = passo / passoCand;
        const long long tot = (cand - 1) / redes + 1 + cont;
        if (static_cast<long long>(x_.size()) < redes * tot) x_.resize(static_cast<std::size_t>(redes * tot));
        for (long long r = 0; r < redes; ++r) {
            const long long base = p0 + r * passoCand;
            // Lattice points inside the input: t in [t0, t1).
            const long long t0 = std::min(tot, base >= 0 ? 0 : (-base + passo - 1) / passo);
            const long long t1 = std::max(t0, std::min(tot, base >= len_ ? 0 : (len_ - base + passo - 1) / passo));
            float* x = x_.data() + r * tot;
            std::fill(x, x + t0, 0.0f);
            for (long long t = t0; t < t1; ++t) x[t] = m_[static_cast<std::size_t>(base + t * passo)];
            std::fill(x + t1, x + tot, 0.0f);
        }

        long long melhorP = -1;
        double melhorS = -std::numeric_limits<double>::infinity();
        for (long long ci = 0; ci < cand; ++ci) {
            const long long p = p0 + ci * passoCand;
            if (p < 0) continue;
            const long long contP = p >= len_ ? 0 : std::min(contAlvo, (len_ - p + passo - 1) / passo);
            const float* x = x_.data() + (ci % redes) * tot + ci / redes;
            const double s = produto(x, y_.data(), contP);
            if (s > melhorS) {
                melhorS = s;
                melhorP = p;
            }
        }
        return melhorP;
    }

    const std::vector<float>& m_;
    long long len_;
    std::vector<float> x_, y_;
};

}  // namespace

Canais esticarCompleto(const Canais& entrada, double r) {
    validar(r);
    mesmoComprimento(entrada);
    const std::size_t nc = entrada.size();
    const auto len = static_cast<long long>(quadrosDe(entrada));
    const auto nOut = static_cast<long long>(quadrosEsticados(static_cast<std::size_t>(len), r));
    if (nc == 0) return {};

    std::vector<float> mono(static_cast<std::size_t>(len));
    for (long long i = 0; i < len; ++i) {
        double s = 0;
        for (std::size_t ch = 0; ch < nc; ++ch) s += entrada[ch][static_cast<std::size_t>(i)];
        mono[static_cast<std::size_t>(i)] = static_cast<float>(s / static_cast<double>(nc));
    }
    std::vector<float> janela(static_cast<std::size_t>(N));
    for (long long i = 0; i < N; ++i)
        janela[static_cast<std::size_t>(i)] =
            static_cast<float>(0.5 - 0.5 * std::cos(2.0 * std::numbers::pi * static_cast<double>(i) / static_cast<double>(N)));

    const std::size_t trabalho = static_cast<std::size_t>(nOut + N);
    Canais saida(nc, std::vector<float>(trabalho, 0.0f));
    std::vector<float> soma(trabalho, 0.0f);

    const double Ha = static_cast<double>(HS) * r;
    const long long quadros = (nOut + HS - 1) / HS;
    Busca busca(mono);
    long long anterior = 0;
    for (long long k = 0; k < quadros; ++k) {
        const long long nominal = arred(static_cast<double>(k) * Ha);
        const long long p = k == 0 ? nominal : busca.melhor(nominal, anterior + HS);
        anterior = p;
        const long long base = k * HS;
        // Only the frames that received input count in the window sum, so the song's end is not
        // faded towards silence by the division below.
        const long long usa = p >= len ? 0 : std::min(N, len - p);
        if (usa <= 0) continue;
        for (std::size_t ch = 0; ch < nc; ++ch) {
            const float* in = entrada[ch].data() + p;
            float* out = saida[ch].data() + base;
            for (long long i = 0; i < usa; ++i) out[i] += in[i] * janela[static_cast<std::size_t>(i)];
        }
        float* s = soma.data() + base;
        for (long long i = 0; i < usa; ++i) s[i] += janela[static_cast<std::size_t>(i)];
    }
    // Divide by the window sum where it is large enough to trust.
    for (long long j = 0; j < nOut; ++j) {
        float& w = soma[static_cast<std::size_t>(j)];
        w = w > 0.001f ? 1.0f / w : 1.0f;
    }
    for (std::size_t ch = 0; ch < nc; ++ch) {
        auto& out = saida[ch];
        for (long long j = 0; j < nOut; ++j) out[static_cast<std::size_t>(j)] *= soma[static_cast<std::size_t>(j)];
        out.resize(static_cast<std::size_t>(nOut));
    }
    return saida;
}

// ---------------------------------------------------------------------------------------------
// Cache key text

std::string chave(const std::string& modo, double r, double bpmOrig, double origem) {
    std::string k = modo + ":" + texto::fixo(r, 5) + ":" + texto::curto(bpmOrig) + ":";
    if (modo == "batidas") k += texto::fixo(origem, 4);
    return k;
}

}  // namespace warp
