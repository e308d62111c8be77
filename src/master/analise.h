// Analysis of a whole stereo signal in one pass: loudness, true peak, loudness range, six band
// levels and the stereo image of the low end. Plain function; any thread, no shared state.
#pragma once

#include <array>
#include <cstddef>
#include <memory>

namespace master {

struct Analise {
    double lufs = -70;             // gated integrated loudness, LUFS
    double picoReal = -100;        // largest true peak, dBTP
    double lra = 0;                // loudness range, LU
    double plr = 0;                // picoReal - lufs, dB
    std::array<double, 6> bandas{};  // band energy relative to the sum of the six, dB
    double correlacaoGrave = 1.0;  // correlation of left and right below 120 Hz
    double ladoMeioGrave = -60;    // side over mid energy below 120 Hz, dB
};

struct BandaAnalise {
    double baixa;  // low edge, Hz (0: none)
    double alta;   // high edge, Hz (0: none)
};

inline constexpr std::array<BandaAnalise, 6> BANDAS = {
    {{0, 60}, {60, 120}, {120, 500}, {500, 2000}, {2000, 6000}, {6000, 0}}};

// True peak in dBTP of a detector maximum: 20 log10(max(v, 1e-12)).
double dbtp(double maximo) noexcept;

// The same pass over a signal that arrives in blocks (a long file in bounded memory): acumular
// each block in order, then resultado once.
class Analisador {
public:
    explicit Analisador(double fs);
    ~Analisador();
    Analisador(const Analisador&) = delete;
    Analisador& operator=(const Analisador&) = delete;

    void acumular(const float* l, const float* r, std::size_t n);
    void acumular(const double* l, const double* r, std::size_t n);
    Analise resultado();

private:
    struct Estado;
    std::unique_ptr<Estado> e_;
};

// One pass over n frames of left `l` and right `r` at `fs` Hz.
Analise analisarSinal(const float* l, const float* r, std::size_t n, double fs);
Analise analisarSinal(const double* l, const double* r, std::size_t n, double fs);

}  // namespace master
