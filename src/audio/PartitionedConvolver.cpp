#include "audio/PartitionedConvolver.h"

#include <algorithm>
#include <cstring>

namespace audio {

using C = std::complex<float>;

// One stage: block B, response segment [S, S + P*B) with S a multiple of B (S = 0 or S >= B).
// Input block j (frames [jB, (j+1)B)) gives spectrum X_j of the last 2B inputs; output block j gets
// sum_p H_p X_{j - S/B - p}, taking the last B points of the inverse transform.
struct PartitionedConvolver::Estagio {
    int B;
    std::size_t s;  // S / B
    std::size_t P;
    FFT<float> fft;
    std::vector<std::vector<C>> H;    // P spectra of B + 1 bins
    std::vector<std::vector<C>> fdl;  // ring of spectra of the latest inputs
    std::size_t cabeca = 0;           // index in fdl of the newest spectrum
    std::vector<float> entrada;       // 2B: previous block then current block
    std::vector<float> saida;         // B: output of the block in progress (s >= 1)
    std::vector<C> acum, trabalho;
    std::vector<float> tempo;
    int pos = 0;                      // frames of the current block received

    Estagio(const float* h, std::size_t len, std::size_t S, int b, std::size_t partes)
        : B(b), s(S / static_cast<std::size_t>(b)), P(partes), fft(static_cast<std::size_t>(2 * b)) {
        const std::size_t bins = static_cast<std::size_t>(B) + 1;
        H.assign(P, std::vector<C>(bins));
        std::vector<float> seg(static_cast<std::size_t>(2 * B));
        trabalho.resize(static_cast<std::size_t>(B));
        for (std::size_t p = 0; p < P; ++p) {
            std::fill(seg.begin(), seg.end(), 0.0f);
            const std::size_t ini = S + p * static_cast<std::size_t>(B);
            for (int i = 0; i < B && ini + static_cast<std::size_t>(i) < len; ++i)
                seg[static_cast<std::size_t>(i)] = h[ini + static_cast<std::size_t>(i)];
            fft.realForward(seg.data(), H[p].data(), trabalho.data());
        }
        fdl.assign(s + P, std::vector<C>(bins));
        entrada.assign(static_cast<std::size_t>(2 * B), 0.0f);
        saida.assign(static_cast<std::size_t>(B), 0.0f);
        acum.resize(bins);
        tempo.resize(static_cast<std::size_t>(2 * B));
    }

    void zerar() {
        for (auto& f : fdl) std::fill(f.begin(), f.end(), C(0, 0));
        std::fill(entrada.begin(), entrada.end(), 0.0f);
        std::fill(saida.begin(), saida.end(), 0.0f);
        pos = 0;
        cabeca = 0;
    }

    // Block complete: transform it, and compute the output block that follows s - 1 blocks later
    // (s = 0: this very block).
    void blocoCompleto() noexcept {
        const std::size_t n = fdl.size();
        cabeca = (cabeca + 1) % n;
        fft.realForward(entrada.data(), fdl[cabeca].data(), trabalho.data());
        std::fill(acum.begin(), acum.end(), C(0, 0));
        const std::size_t bins = acum.size();
        // Output block (j + 1) for s >= 1 uses X_{j+1-s-p}; for s == 0 block j uses X_{j-p}.
        const std::size_t base = s == 0 ? 0 : s - 1;
        for (std::size_t p = 0; p < P; ++p) {
            const std::size_t k = base + p;
            const float* x = reinterpret_cast<const float*>(fdl[(cabeca + n - k % n) % n].data());
            const float* h = reinterpret_cast<const float*>(H[p].data());
            float* a = reinterpret_cast<float*>(acum.data());
            for (std::size_t i = 0; i < bins; ++i) {
                const float xr = x[2 * i], xi = x[2 * i + 1], hr = h[2 * i], hi = h[2 * i + 1];
                a[2 * i] += xr * hr - xi * hi;
                a[2 * i + 1] += xr * hi + xi * hr;
            }
        }
        fft.realInverse(acum.data(), tempo.data(), trabalho.data());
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
