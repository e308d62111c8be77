// Look-ahead true-peak limiter of the mastering chain: minimum of the required gain over the
// look-ahead window (monotonic queue), instant attack, 80 ms release, box average over the window,
// delay line. Owned by Corrente; single-threaded; memory sized in preparar(), none per frame.
#pragma once

#include <cstdint>
#include <vector>

#include "master/DetectorPico.h"
#include "master/Par.h"

namespace master {

class Limitador {
public:
    // The ceiling the limiter aims at lies this far under `teto`: room for meters whose
    // interpolator reads a master held at its ceiling high (libebur128 by 0.16 to 0.19 dB), so
    // that they too read at or under `teto`.
    static constexpr double MARGEM_DB = 0.2;

    void preparar(double fs, double teto);
    void reset() noexcept;
    void processar(double& l, double& r) noexcept;
    // The same over n frames in place (n <= BLOCO): the detector runs over the whole block first
    // (it depends only on the input), then the gain; identical results, shorter dependency chains.
    static constexpr std::size_t BLOCO = DetectorPico::BLOCO;
    void processarBloco(Par* x, std::size_t n) noexcept;

    int antecipacao() const noexcept { return A_; }
    double teto() const noexcept { return teto_; }
    double tetoLinear() const noexcept { return C_; }
    double ganho() const noexcept { return e_.ganho; }  // gain applied to the last output frame

private:
    double exigido(double p) const noexcept { return p > C_ ? C_ / p : 1.0; }

    struct Exigencia {
        std::int64_t quadro;
        double ganho;
    };

    double teto_ = -1;
    double C_ = 1;  // linear ceiling (MARGEM_DB under teto_)
    double rc_ = 0;
    int A_ = 1;
    DetectorPico detector_;
    // Monotonic queue in a ring of A + 2 slots (it never holds more than A + 1 entries).
    std::vector<Exigencia> fila_;
    std::vector<double> anel_;   // the last A held gains
    std::vector<Par> atraso_;    // delay line
    // Where the queue, the ring and the delay line stand, the held gain and the output gain; a
    // block copies it into a local and back.
    struct Estado {
        std::size_t frente = 0, tamanho = 0;
        double retido = 1;
        double somaAnel = 0;
        int posAnel = 0;
        int posAtraso = 0;
        std::int64_t n = 0;
        double ganho = 1;
    };
    Estado e_;
};

}  // namespace master
