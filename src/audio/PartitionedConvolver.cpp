#include "audio/PartitionedConvolver.h"

#include <algorithm>
#include <cstring>

#include "audio/vetorial.h"

#if defined(__GNUC__) && (defined(__x86_64__) || defined(__i386__))
#define R9_CONV_VETOR 1
#else
#define R9_CONV_VETOR 0
#endif

namespace audio {

namespace {

#if R9_CONV_VETOR
typedef float V4 __attribute__((vector_size(16)));
#endif

// The sums of 16 bins over the partitions, kept in registers until the last partition: each bin
// adds the partitions' terms in partition order.
struct Soma16 {
#if R9_CONV_VETOR
    V4 r[4], i[4];

    // Zeroed vector by vector (a zeroing initialiser made GCC clear the struct in memory first).
    R9_EMBUTIR Soma16() noexcept {
        for (std::size_t v = 0; v < 4; ++v) r[v] = i[v] = V4{0.0f, 0.0f, 0.0f, 0.0f};
    }

    // Four bins at a time, each value loaded once: four loads and four multiply-adds (fused where
    // the processor has them) per vector of bins and partition.
    R9_EMBUTIR void somar(const float* xr, const float* xi, const float* hr, const float* hi) noexcept {
        for (std::size_t v = 0; v < 4; ++v) {
            V4 a, b, c, d;
            std::memcpy(&a, xr + 4 * v, sizeof a);
            std::memcpy(&b, xi + 4 * v, sizeof b);
            std::memcpy(&c, hr + 4 * v, sizeof c);
            std::memcpy(&d, hi + 4 * v, sizeof d);
            // Held in registers: GCC would otherwise fold one of each value's two uses into the
            // instruction as a second load, and the loads are what this loop waits on.
            __asm__("" : "+x"(a), "+x"(b), "+x"(c), "+x"(d));
            r[v] += a * c;
            r[v] -= b * d;
            i[v] += a * d;
            i[v] += b * c;
        }
    }
    R9_EMBUTIR void gravar(float* ar, float* ai) const noexcept {
        std::memcpy(ar, r, sizeof r);
        std::memcpy(ai, i, sizeof i);
    }
#else
    float r[16] = {}, i[16] = {};

    R9_EMBUTIR void somar(const float* __restrict xr, const float* __restrict xi, const float* __restrict hr,
                          const float* __restrict hi) noexcept {
        for (std::size_t k = 0; k < 16; ++k) {
            r[k] += xr[k] * hr[k] - xi[k] * hi[k];
            i[k] += xr[k] * hi[k] + xi[k] * hr[k];
        }
    }
    R9_EMBUTIR void gravar(float* ar, float* ai) const noexcept {
        std::copy(r, r + 16, ar);
        std::copy(i, i + 16, ai);
    }
#endif
};

// a = sum_p X_p H_p over split spectra, 16 bins at a time (Soma16), so the accumulator is written
// once instead of read and written once per partition. x[p]: spectrum p (real parts at 0,
// imaginary parts at ld); h: P spectra 2 ld apart.
R9_EMBUTIR void somarProdutos(const float* const* x, const float* h, std::size_t P, std::size_t ld,
                                   std::size_t bins, float* __restrict ar, float* __restrict ai) noexcept {
    std::size_t b = 0;
    for (; b + 16 <= bins; b += 16) {
        Soma16 soma;
        for (std::size_t p = 0; p < P; ++p) {
            const float* hr = h + p * 2 * ld + b;
            soma.somar(x[p] + b, x[p] + ld + b, hr, hr + ld);
        }
        soma.gravar(ar + b, ai + b);
    }
    for (; b < bins; ++b) {
        float sr = 0, si = 0;
        for (std::size_t p = 0; p < P; ++p) {
            const float xr = x[p][b], xi = x[p][ld + b];
            const float hr = h[p * 2 * ld + b], hi = h[p * 2 * ld + ld + b];
            sr += xr * hr - xi * hi;
            si += xr * hi + xi * hr;
        }
        ar[b] = sr;
        ai[b] = si;
    }
}

void somarProdutosBase(const float* const* x, const float* h, std::size_t P, std::size_t ld, std::size_t bins,
                       float* ar, float* ai) noexcept {
    somarProdutos(x, h, P, ld, bins, ar, ai);
}

R9_ALVO_FMA void somarProdutosFma(const float* const* x, const float* h, std::size_t P, std::size_t ld,
                                        std::size_t bins, float* ar, float* ai) noexcept {
    somarProdutos(x, h, P, ld, bins, ar, ai);
}

// The same sums over spectra kept in runs of 16 bins (16 real parts, then their 16 imaginary
// parts: 32 floats), every partition's run of a block of bins side by side. For block j, h holds
// the P runs of the response in partition order; the input runs are the ring's slots s0, s0 + 1,
// ... wrapping once at n (slot k of block j at x + (j n + k) 32). So each block reads two
// sequential streams instead of 4 P scattered ones, which the hardware prefetcher follows; the
// arithmetic and its order are those of somarProdutos.
R9_EMBUTIR void somarBlocos(const float* x, std::size_t n, std::size_t s0, const float* h, std::size_t P,
                            std::size_t blocos, float* __restrict ar, float* __restrict ai) noexcept {
    constexpr std::size_t L = 16;
    const std::size_t antesDaVolta = std::min(P, n - s0);
    for (std::size_t j = 0; j < blocos; ++j) {
        const float* xj = x + j * n * 2 * L;
        const float* hj = h + j * P * 2 * L;
        Soma16 soma;
        for (std::size_t p = 0; p < P; ++p) {
            const std::size_t slot = p < antesDaVolta ? s0 + p : p - antesDaVolta;
            const float* xr = xj + slot * 2 * L;
            const float* hr = hj + p * 2 * L;
            soma.somar(xr, xr + L, hr, hr + L);
        }
        soma.gravar(ar + j * L, ai + j * L);
    }
}

void somarBlocosBase(const float* x, std::size_t n, std::size_t s0, const float* h, std::size_t P,
                     std::size_t blocos, float* ar, float* ai) noexcept {
    somarBlocos(x, n, s0, h, P, blocos, ar, ai);
}

R9_ALVO_FMA void somarBlocosFma(const float* x, std::size_t n, std::size_t s0, const float* h, std::size_t P,
                                std::size_t blocos, float* ar, float* ai) noexcept {
    somarBlocos(x, n, s0, h, P, blocos, ar, ai);
}

// Split spectrum (re at 0, im at ld) -> its runs of 16 (re, im) at `para`, `passo` floats apart.
void emBlocos(const float* espectro, std::size_t ld, float* para, std::size_t passo) noexcept {
    for (std::size_t j = 0; j < ld / 16; ++j) {
        std::memcpy(para + j * passo, espectro + j * 16, 16 * sizeof(float));
        std::memcpy(para + j * passo + 16, espectro + ld + j * 16, 16 * sizeof(float));
    }
}

}  // namespace

// One stage: block B, response segment [S, S + P*B) with S a multiple of B (S = 0 or S >= B).
// Input block j (frames [jB, (j+1)B)) gives spectrum X_j of the last 2B inputs; output block j gets
// sum_p H_p X_{j - S/B - p}, taking the last B points of the inverse transform.
// Spectra are kept split (B + 1 real parts, then as many imaginary parts, each run padded to `ld`
// floats) so the multiply-add over the partitions vectorises.
// Stages from this block size on keep their spectra in runs of 16 bins (see somarBlocos).
constexpr int kBlocosDesde = 4096;

struct PartitionedConvolver::Estagio {
    int B;
    std::size_t s;  // S / B
    std::size_t P;
    std::size_t bins;
    std::size_t ld;  // bins rounded up to 16: stride from real to imaginary parts
    FFT<float> fft;
    // The long stages (spectra beyond the near caches) keep H and the ring in runs of 16 bins, all
    // partitions' (slots') runs of a block of bins side by side (see somarBlocos); the ring then
    // fills downwards, so partition p's slot is cabeca + base + p. The others keep whole split
    // spectra.
    bool emBlocos_;
    std::vector<float> H;    // P spectra, 2 * ld each
    std::vector<float> fdl;  // ring of (s + P) spectra of the latest inputs, 2 * ld each
    std::vector<float> novo;  // blocked stages: the new spectrum, split, before it joins the ring
    std::vector<const float*> xs;  // per partition, the input spectrum it multiplies
    std::size_t cabeca = 0;  // index in fdl of the newest spectrum
    std::vector<float> saida;    // B: output of the block in progress (s >= 1)
    std::vector<float> acum, trabalho;
    int pos = 0;  // frames of the current block received

    float* espectroH(std::size_t p) noexcept { return H.data() + p * 2 * ld; }
    float* espectroX(std::size_t i) noexcept { return fdl.data() + i * 2 * ld; }

    Estagio(const float* h, std::size_t len, std::size_t S, int b, std::size_t partes)
        : B(b), s(S / static_cast<std::size_t>(b)), P(partes), bins(static_cast<std::size_t>(b) + 1),
          ld((bins + 15) / 16 * 16), fft(static_cast<std::size_t>(2 * b)) {
        emBlocos_ = B >= kBlocosDesde;
        H.assign(P * 2 * ld, 0.0f);
        std::vector<float> seg(static_cast<std::size_t>(2 * B));
        std::vector<float> espectro(2 * ld, 0.0f);
        trabalho.resize(static_cast<std::size_t>(2 * B));
        for (std::size_t p = 0; p < P; ++p) {
            std::fill(seg.begin(), seg.end(), 0.0f);
            const std::size_t ini = S + p * static_cast<std::size_t>(B);
            for (int i = 0; i < B && ini + static_cast<std::size_t>(i) < len; ++i)
                seg[static_cast<std::size_t>(i)] = h[ini + static_cast<std::size_t>(i)];
            if (emBlocos_) {
                fft.realForwardScrambled(seg.data(), espectro.data(), espectro.data() + ld, trabalho.data());
                emBlocos(espectro.data(), ld, H.data() + p * 32, P * 32);
            } else {
                fft.realForwardScrambled(seg.data(), espectroH(p), espectroH(p) + ld, trabalho.data());
            }
        }
        if (emBlocos_) novo.assign(2 * ld, 0.0f);
        fdl.assign((s + P) * 2 * ld, 0.0f);
        xs.resize(P);
        saida.assign(static_cast<std::size_t>(B), 0.0f);
        acum.resize(2 * ld);
    }

    void zerar() {
        std::fill(fdl.begin(), fdl.end(), 0.0f);
        std::fill(saida.begin(), saida.end(), 0.0f);
        pos = 0;
        cabeca = 0;
    }

    // Block complete: transform it (x: the previous block then this one, 2B frames), and compute
    // the output block that follows s - 1 blocks later (s = 0: this very block).
    void blocoCompleto(const float* x) noexcept {
        const std::size_t n = s + P;
        // Output block (j + 1) for s >= 1 uses X_{j+1-s-p}; for s == 0 block j uses X_{j-p}.
        const std::size_t base = s == 0 ? 0 : s - 1;
        float* ar = acum.data();
        float* ai = ar + ld;
        if (emBlocos_) {
            cabeca = (cabeca + n - 1) % n;
            fft.realForwardScrambled(x, novo.data(), novo.data() + ld, trabalho.data());
            emBlocos(novo.data(), ld, fdl.data() + cabeca * 32, n * 32);
            const std::size_t s0 = (cabeca + base) % n;
            if (fft.simdFma())
                somarBlocosFma(fdl.data(), n, s0, H.data(), P, ld / 16, ar, ai);
            else
                somarBlocosBase(fdl.data(), n, s0, H.data(), P, ld / 16, ar, ai);
            fft.realInverseScrambledSecondHalf(ar, ai, saida.data(), trabalho.data());
            return;
        }
        cabeca = (cabeca + 1) % n;
        fft.realForwardScrambled(x, espectroX(cabeca), espectroX(cabeca) + ld, trabalho.data());
        // Partition p takes the spectrum base + p blocks older than the newest: walking back from
        // it, without a division per partition.
        std::size_t k = (cabeca + n - base % n) % n;
        for (std::size_t p = 0; p < P; ++p) {
            xs[p] = espectroX(k);
            k = k == 0 ? n - 1 : k - 1;
        }
        if (fft.simdFma())
            somarProdutosFma(xs.data(), H.data(), P, ld, bins, ar, ai);
        else
            somarProdutosBase(xs.data(), H.data(), P, ld, bins, ar, ai);
        fft.realInverseScrambledSecondHalf(ar, ai, saida.data(), trabalho.data());
    }
};

PartitionedConvolver::PartitionedConvolver(const float* response, std::size_t length, int quantum)
    : comprimento_(length), quantum_(quantum) {
    // Stage layout: block 128 for [0, 1024), block 1024 for [1024, 8192), block 8192 beyond.
    struct Plano {
        int B;
        std::size_t ini, fim;
    };
    const std::size_t q = static_cast<std::size_t>(quantum);
    std::vector<Plano> planos;
    const std::size_t fim0 = std::min(length, 8 * q);
    planos.push_back({quantum, 0, fim0});
    if (length > 8 * q) planos.push_back({8 * quantum, 8 * q, std::min(length, 64 * q)});
    if (length > 64 * q) planos.push_back({64 * quantum, 64 * q, length});
    for (const Plano& p : planos) {
        const std::size_t B = static_cast<std::size_t>(p.B);
        const std::size_t partes = (p.fim - p.ini + B - 1) / B;
        estagios_.push_back(std::make_unique<Estagio>(response, length, p.ini, p.B, partes));
    }
    maiorBloco_ = static_cast<std::size_t>(planos.back().B);
    historia_.assign(2 * maiorBloco_, 0.0f);
    escrita_ = maiorBloco_;
}

PartitionedConvolver::~PartitionedConvolver() = default;

void PartitionedConvolver::usarSimdFma(bool sim) noexcept {
    for (auto& e : estagios_) e->fft.usarSimdFma(sim);
}

void PartitionedConvolver::reset() noexcept {
    for (auto& e : estagios_) e->zerar();
    std::fill(historia_.begin(), historia_.end(), 0.0f);
    escrita_ = maiorBloco_;
}

void PartitionedConvolver::process(const float* in, float* out, bool accumulate) noexcept {
    if (!accumulate) std::fill(out, out + quantum_, 0.0f);
    std::memcpy(historia_.data() + escrita_, in, sizeof(float) * static_cast<std::size_t>(quantum_));
    escrita_ += static_cast<std::size_t>(quantum_);
    for (auto& up : estagios_) {
        Estagio& e = *up;
        if (e.s >= 1) {
            // Output of the block in progress was computed when the previous block completed.
            const float* y = e.saida.data() + e.pos;
            for (int i = 0; i < quantum_; ++i) out[i] += y[i];
        }
        e.pos += quantum_;
        if (e.pos == e.B) {
            e.blocoCompleto(historia_.data() + escrita_ - 2 * static_cast<std::size_t>(e.B));
            e.pos = 0;
            if (e.s == 0)
                for (int i = 0; i < quantum_; ++i) out[i] += e.saida[static_cast<std::size_t>(i)];
        }
    }
    // Every stage's block ends where the largest one's does: the history keeps its last block.
    if (escrita_ == historia_.size()) {
        std::memcpy(historia_.data(), historia_.data() + maiorBloco_, sizeof(float) * maiorBloco_);
        escrita_ = maiorBloco_;
    }
}

}  // namespace audio
