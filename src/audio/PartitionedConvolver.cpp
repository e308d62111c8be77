#include "audio/PartitionedConvolver.h"

#include <algorithm>
#include <cstring>

namespace audio {

namespace {

// a += x h over split spectra (restrict parameters, so the loop vectorises).
void somarProduto(float* __restrict ar, float* __restrict ai, const float* __restrict xr,
                  const float* __restrict xi, const float* __restrict hr, const float* __restrict hi,
                  std::size_t bins) noexcept {
    for (std::size_t i = 0; i < bins; ++i) {
        ar[i] += xr[i] * hr[i] - xi[i] * hi[i];
        ai[i] += xr[i] * hi[i] + xi[i] * hr[i];
    }
}

}  // namespace

// One stage: block B, response segment [S, S + P*B) with S a multiple of B (S = 0 or S >= B).
// Input block j (frames [jB, (j+1)B)) gives spectrum X_j of the last 2B inputs; output block j gets
// sum_p H_p X_{j - S/B - p}, taking the last B points of the inverse transform.
// Spectra are kept split (real parts, then imaginary parts, B + 1 each) so the multiply-add over
// the partitions vectorises.
struct PartitionedConvolver::Estagio {
    int B;
    std::size_t s;  // S / B
    std::size_t P;
    std::size_t bins;
    FFT<float> fft;
    std::vector<float> H;    // P spectra, 2 * bins each
    std::vector<float> fdl;  // ring of (s + P) spectra of the latest inputs, 2 * bins each
    std::size_t cabeca = 0;  // index in fdl of the newest spectrum
    std::vector<float> entrada;  // 2B: previous block then current block
    std::vector<float> saida;    // B: output of the block in progress (s >= 1)
    std::vector<float> acum, trabalho, tempo;
    int pos = 0;  // frames of the current block received

    float* espectroH(std::size_t p) noexcept { return H.data() + p * 2 * bins; }
    float* espectroX(std::size_t i) noexcept { return fdl.data() + i * 2 * bins; }

    Estagio(const float* h, std::size_t len, std::size_t S, int b, std::size_t partes)
        : B(b), s(S / static_cast<std::size_t>(b)), P(partes), bins(static_cast<std::size_t>(b) + 1),
          fft(static_cast<std::size_t>(2 * b)) {
        H.assign(P * 2 * bins, 0.0f);
        std::vector<float> seg(static_cast<std::size_t>(2 * B));
        trabalho.resize(static_cast<std::size_t>(2 * B));
        for (std::size_t p = 0; p < P; ++p) {
            std::fill(seg.begin(), seg.end(), 0.0f);
            const std::size_t ini = S + p * static_cast<std::size_t>(B);
            for (int i = 0; i < B && ini + static_cast<std::size_t>(i) < len; ++i)
                seg[static_cast<std::size_t>(i)] = h[ini + static_cast<std::size_t>(i)];
            fft.realForwardScrambled(seg.data(), espectroH(p), espectroH(p) + bins, trabalho.data());
        }
        fdl.assign((s + P) * 2 * bins, 0.0f);
        entrada.assign(static_cast<std::size_t>(2 * B), 0.0f);
        saida.assign(static_cast<std::size_t>(B), 0.0f);
        acum.resize(2 * bins);
        tempo.resize(static_cast<std::size_t>(2 * B));
    }

    void zerar() {
        std::fill(fdl.begin(), fdl.end(), 0.0f);
        std::fill(entrada.begin(), entrada.end(), 0.0f);
        std::fill(saida.begin(), saida.end(), 0.0f);
        pos = 0;
        cabeca = 0;
    }

    // Block complete: transform it, and compute the output block that follows s - 1 blocks later
    // (s = 0: this very block).
    void blocoCompleto() noexcept {
        const std::size_t n = s + P;
        cabeca = (cabeca + 1) % n;
        fft.realForwardScrambled(entrada.data(), espectroX(cabeca), espectroX(cabeca) + bins, trabalho.data());
        std::fill(acum.begin(), acum.end(), 0.0f);
        float* ar = acum.data();
        float* ai = ar + bins;
        // Output block (j + 1) for s >= 1 uses X_{j+1-s-p}; for s == 0 block j uses X_{j-p}.
        const std::size_t base = s == 0 ? 0 : s - 1;
        for (std::size_t p = 0; p < P; ++p) {
            const std::size_t k = base + p;
            const float* xr = espectroX((cabeca + n - k % n) % n);
            const float* hr = espectroH(p);
            somarProduto(ar, ai, xr, xr + bins, hr, hr + bins, bins);
        }
        fft.realInverseScrambled(ar, ai, tempo.data(), trabalho.data());
        std::memcpy(saida.data(), tempo.data() + B, sizeof(float) * static_cast<std::size_t>(B));
        std::memmove(entrada.data(), entrada.data() + B, sizeof(float) * static_cast<std::size_t>(B));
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
}

PartitionedConvolver::~PartitionedConvolver() = default;

void PartitionedConvolver::reset() noexcept {
    for (auto& e : estagios_) e->zerar();
}

void PartitionedConvolver::process(const float* in, float* out, bool accumulate) noexcept {
    if (!accumulate) std::fill(out, out + quantum_, 0.0f);
    for (auto& up : estagios_) {
        Estagio& e = *up;
        std::memcpy(e.entrada.data() + e.B + e.pos, in, sizeof(float) * static_cast<std::size_t>(quantum_));
        if (e.s >= 1) {
            // Output of the block in progress was computed when the previous block completed.
            const float* y = e.saida.data() + e.pos;
            for (int i = 0; i < quantum_; ++i) out[i] += y[i];
        }
        e.pos += quantum_;
        if (e.pos == e.B) {
            e.blocoCompleto();
            e.pos = 0;
            if (e.s == 0)
                for (int i = 0; i < quantum_; ++i) out[i] += e.saida[static_cast<std::size_t>(i)];
        }
    }
}

}  // namespace audio
