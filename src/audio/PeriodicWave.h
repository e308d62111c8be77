// PeriodicWave ("PeriodicWave"): a waveform given by Fourier coefficients, kept as band-limited
// wavetables (one per octave range) built on the control side; oscillators only read them.
#pragma once

#include <memory>
#include <vector>

namespace audio {

class PeriodicWave {
public:
    // real/imag: index 0 is DC (ignored), index k harmonic k. One of them may be empty (zeros).
    // Throws IndexSizeError when both are given with different lengths or fewer than 2 entries.
    PeriodicWave(float sampleRate, std::vector<float> real, std::vector<float> imag,
                 bool disableNormalization = false);

    // Built-in shapes, as the W3C "Oscillator Coefficients" define them.
    enum class Shape { sine, square, sawtooth, triangle };
    static std::shared_ptr<const PeriodicWave> builtIn(float sampleRate, Shape s);
    // The wave for these coefficients at this rate, made on the first request and shared after:
    // tables depend on nothing else, so contexts made one after another (each render, each stem
    // of an export) reuse them. Control side; safe from several threads. Throws as the constructor.
    static std::shared_ptr<const PeriodicWave> partilhada(float sampleRate, std::vector<float> real,
                                                          std::vector<float> imag, bool disableNormalization = false);

    // ---- render side ----
    // Table for a fundamental of `frequency` Hz (no partial above Nyquist) and the next fuller one,
    // with the interpolation factor between them. Each table has tableSize() + 1 points (wrap point).
    void tablesFor(float frequency, const float*& lower, const float*& higher, float& mix) const noexcept;
    int tableSize() const noexcept { return tamanho_; }

private:
    void construir(const std::vector<float>& real, const std::vector<float>& imag, bool normalizar);

    float sampleRate_;
    int tamanho_;
    int harmonicos_;  // number of partials the fullest table holds
    std::vector<std::vector<float>> tabelas_;  // fullest first; each halves the partials; one if umaSo_
    float frequenciaBase_;  // lowest fundamental served by table 0 without aliasing
    bool umaSo_ = false;    // every range holds the same table (a lone fundamental: sine)
};

using PeriodicWavePtr = std::shared_ptr<const PeriodicWave>;

}  // namespace audio
