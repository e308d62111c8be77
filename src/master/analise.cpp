/*
 * Runs the one-pass analysis. Estado owns a loudness meter, a true-peak detector, the band filters
 * and running sums. acumular feeds each block through all of them, and resultado turns the sums
 * into decibel figures. Filter, meter and detector states carry over from one call to the next, so
 * blocks must arrive in order. resultado only reads the state and resets nothing.
 */
#include "master/analise.h"

#include <algorithm>
#include <cmath>
#include <memory>

#include "master/Biquad.h"
#include "master/DetectorPico.h"
#include "master/Medidor.h"

namespace master {

// The 1e-12 floor keeps silence finite: a zero maximum gives 20 log10(1e-12) = -240 dBTP.
double dbtp(double maximo) noexcept { return 20.0 * std::log10(std::max(maximo, 1e-12)); }

namespace {

// The band filters, two mono LR4 filters per lane pair:
//   entrada:  (LP 60, HP 60), (HP 120, HP 500), (HP 2000, HP 6000) of the mono sum m;
//   bandas:   (LP 120 of HP 60, LP 500 of HP 120), (LP 2000 of HP 500, LP 6000 of HP 2000);
//   grave:    LP 120 of left and right for the stereo low end.
struct Filtros {
    LR4 e0, e1, e2, b12, b34, grave;

    explicit Filtros(double fs) {
        e0.definir(passaBaixa(60, fs), passaAlta(60, fs));
        e1.definir(passaAlta(120, fs), passaAlta(500, fs));
        e2.definir(passaAlta(2000, fs), passaAlta(6000, fs));
        b12.definir(passaBaixa(120, fs), passaBaixa(500, fs));
        b34.definir(passaBaixa(2000, fs), passaBaixa(6000, fs));
        grave.definir(passaBaixa(120, fs));
    }
    void limparMinusculos() noexcept {
        for (LR4* f : {&e0, &e1, &e2, &b12, &b34, &grave}) f->limparMinusculos();
    }
};

}  // namespace

struct Analisador::Estado {
    Medidor medidor;
    DetectorPico detector;
    Filtros f;
    // Sums of squared band outputs, indexed as BANDAS: 0 below 60 Hz up to 5 above 6000 Hz.
    double E[6] = {};
    // Products and squares of the left and right low end after LP 120, plus the squares of its
    // side and mid.
    double sLR = 0, sLL = 0, sRR = 0, sLado = 0, sMeio = 0;
    // Frames since the last flush; it persists across calls, so short blocks still get flushed.
    int limpeza = 0;

    explicit Estado(double fs) : f(fs) { medidor.preparar(fs); }

    template <class T>
    R9_CLONES void acumular(const T* l, const T* r, std::size_t n) {
        // The true peak over blocks of frames (its work runs across frames).
        for (std::size_t ini = 0; ini < n; ini += DetectorPico::BLOCO) {
            // Only the last block of a call can be shorter than DetectorPico::BLOCO.
            const std::size_t k = std::min(DetectorPico::BLOCO, n - ini);
            Par x[DetectorPico::BLOCO];
            for (std::size_t i = 0; i < k; ++i) x[i] = par(l[ini + i], r[ini + i]);
            detector.acumularBloco(x, k);
        }
        for (std::size_t i = 0; i < n; ++i) {
            const double xl = l[i], xr = r[i];
            medidor.medir(xl, xr);

            // Bands are measured on the mono sum, halved so identical channels keep their level.
            const double m = (xl + xr) * 0.5;
            const Par a = f.e0.processar(par(m));            // band 0, HP 60
            const Par b = f.e1.processar(par(m));            // HP 120, HP 500
            const Par c = f.e2.processar(par(m));            // HP 2000, band 5
            // Low-passes the HP 60 and HP 120 outputs at 120 and 500 Hz, which gives bands 60–120
            // and 120–500.
            const Par d = f.b12.processar(par(a[1], b[0]));  // bands 1, 2
            const Par e = f.b34.processar(par(b[1], c[0]));  // bands 3, 4
            E[0] += a[0] * a[0];
            E[1] += d[0] * d[0];
            E[2] += d[1] * d[1];
            E[3] += e[0] * e[0];
            E[4] += e[1] * e[1];
            E[5] += c[1] * c[1];

            const Par g = f.grave.processar(par(xl, xr));
            sLR += g[0] * g[1];
            sLL += g[0] * g[0];
            sRR += g[1] * g[1];
            // Halving both keeps side and mid on the scale of one channel.
            const double lado = (g[0] - g[1]) / 2, meio = (g[0] + g[1]) / 2;
            sLado += lado * lado;
            sMeio += meio * meio;

            if (++limpeza == PERIODO_LIMPEZA) {
                limpeza = 0;
                f.limparMinusculos();
                medidor.limparMinusculos();
            }
        }
    }
};

Analisador::Analisador(double fs) : e_(std::make_unique<Estado>(fs)) {}
Analisador::~Analisador() = default;

void Analisador::acumular(const float* l, const float* r, std::size_t n) { e_->acumular(l, r, n); }
void Analisador::acumular(const double* l, const double* r, std::size_t n) { e_->acumular(l, r, n); }

Analise Analisador::resultado() {
    Estado& s = *e_;
    Analise a;
    // Shares are taken against the total, so only the balance counts: E[i] = total/4 gives 10
    // log10(0.25) = -6.02 dB.
    const double total = s.E[0] + s.E[1] + s.E[2] + s.E[3] + s.E[4] + s.E[5];
    for (int i = 0; i < 6; ++i)
        a.bandas[i] = 10.0 * std::log10(std::max(s.E[i], 1e-20) / std::max(total, 1e-20));
    a.lufs = s.medidor.integrado();
    a.picoReal = dbtp(s.detector.maximo());
    a.lra = s.medidor.faixaDinamica();
    a.plr = a.picoReal - a.lufs;
    // The floor turns a silent low end into 0 instead of dividing by zero. Identical channels give
    // 1.
    a.correlacaoGrave = s.sLR / std::sqrt(std::max(s.sLL * s.sRR, 1e-30));
    // Identical channels make sLado 0, which gives a very negative figure set by the floors.
    a.ladoMeioGrave = 10.0 * std::log10(std::max(s.sLado, 1e-20) / std::max(s.sMeio, 1e-20));
    return a;
}

// One-shot helper: a fresh Analisador, so no state is shared between calls.
Analise analisarSinal(const float* l, const float* r, std::size_t n, double fs) {
    Analisador a(fs);
    a.acumular(l, r, n);
    return a.resultado();
}

Analise analisarSinal(const double* l, const double* r, std::size_t n, double fs) {
    Analisador a(fs);
    a.acumular(l, r, n);
    return a.resultado();
}

}  // namespace master
