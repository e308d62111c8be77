// The mastering chain: input gain, tone, three-band split and compression, width, mono bass, push,
// saturation with a soft clipper, a low-pass just under Nyquist, look-ahead true-peak limiter and
// output meters, one stereo frame at a time in double precision. Owned by one mastering request;
// single-threaded; no allocation per frame.
#pragma once

#include "master/Ajustes.h"
#include "master/Biquad.h"
#include "master/CompressorBanda.h"
#include "master/DetectorPico.h"
#include "master/Limitador.h"
#include "master/Medidor.h"

namespace master {

class Corrente {
public:
    Ajustes ajustes;

    // The clipper's curve tends to CLIP_ACIMA_DB over the limiter's ceiling and leaves the signal
    // untouched below CLIP_JOELHO_DB under that.
    static constexpr double CLIP_ACIMA_DB = 1.0;
    static constexpr double CLIP_JOELHO_DB = 6.0;

    // Designs every section for fs from `ajustes` and resets every state. Call after any change of
    // the settings and before each pass.
    void preparar(double fs);

    // One frame in place: all the stages.
    void processar(double& l, double& r) noexcept {
        processarAntes(l, r);
        processarDepois(l, r);
    }
    // Stages up to the mono bass (input gain to recombination). They do not depend on
    // `empurraoDb`, so a search over the push can run them once and replay their output.
    void processarAntes(double& l, double& r) noexcept;
    // Push, saturation, limiter and output meters.
    void processarDepois(double& l, double& r) noexcept {
        processarLimite(l, r);
        detector_.acumular(l, r);
    }
    // The same without the output true-peak detector, for callers that measure the peak of the
    // finished output themselves (the detector starts from silence, so measuring the stored output
    // afterwards gives the same maximum).
    void processarLimite(double& l, double& r) noexcept;
    // processarLimite over n frames in place, n <= Limitador::BLOCO: each stage over the whole
    // block before the next, so independent frames overlap in the pipeline. Same results.
    void processarLimiteBloco(Par* x, std::size_t n) noexcept;

    // Output frame i carries input frame i - latencia().
    int latencia() const noexcept { return limitador_.antecipacao() + DetectorPico::ATRASO; }
    const Medidor& medidor() const noexcept { return medidor_; }
    // Energy the clipper, the low-pass and the limiter took away since preparar(), in dB (0 before
    // any output).
    double reducaoDb() const noexcept;
    const DetectorPico& detector() const noexcept { return detector_; }
    const Limitador& limitador() const noexcept { return limitador_; }
    const CompressorBanda& compressor(int banda) const noexcept { return comp_[banda]; }

private:
    void limparAntes() noexcept;

    double fs_ = 44100;
    double gEntrada_ = 1, alvoEntrada_ = 1, gEmpurrao_ = 1, alvoEmpurrao_ = 1, suaviza_ = 0;
    Biquad graves_, medios_, agudos_;
    LR4 lpBaixo_, hpBaixo_, lpAlto_, hpAlto_, lpAltoGrave_, hpAltoGrave_, lpMono_, hpMono_;
    CompressorBanda comp_[3];
    Par saturar(Par x) const noexcept { return (1 - satMistura_) * x + satMisturaK_ * tanhPar(satK_ * x); }
    double satMistura_ = 0, satK_ = 1, satMisturaK_ = 0;
    bool saturar_ = false;
    // Soft clipper right after the saturation, and only with it (a neutral chain stays clean up to
    // the ceiling): linear up to the knee, then a tanh curve that never passes the clipper's
    // ceiling. It takes the peaks of dense material down so that the limiter has less to take and
    // the loudness keeps rising with the push.
    Par clipar(Par x) const noexcept {
        const Par a = absPar(x);
        const Par acima = maxPar(a - par(clipJoelho_), par(0.0));
        const Par y = minPar(a, par(clipJoelho_)) + par(clipFaixa_) * tanhPar(acima * par(1.0 / clipFaixa_));
        return comSinalDe(y, x);
    }
    double clipJoelho_ = 1, clipFaixa_ = 1;
    // Eighth-order Butterworth low-pass at 20 kHz (at 44.1 kHz; the same fraction of the rate
    // below 44.1 kHz) between saturation and limiter: the limiter then sees no content in the last
    // kilohertz before Nyquist, where no finite interpolator reads the true peak exactly, so its
    // ceiling holds for any meter.
    Biquad corte_[4];
    Limitador limitador_;
    Medidor medidor_;
    DetectorPico detector_;
    int limpezaAntes_ = 0, limpezaDepois_ = 0;
    double energiaAntesCorte_ = 0, energiaSaida_ = 0;
};

}  // namespace master
