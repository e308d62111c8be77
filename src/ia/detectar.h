// Tempo, key and pitch detection of decoded audio, entirely local. Pure functions of the sample
// arrays with bounded work on any length (45 s for tempo, 90 s for key, 1.2 s for pitch); any
// thread. Each answers nullopt instead of failing when there is too little to hear.
#pragma once

#include "decod/Audio.h"
#include "projeto/Projeto.h"

#include <array>
#include <optional>
#include <string>
#include <vector>

namespace ia {

// One float array per channel, all the same length: the program's planar channels.
using Canais = decod::Canais;

// Key heard in audio: `raiz` 0..11 (0 = C), `modo` "maior" or "menor", `certeza` the winning
// correlation (-1..1).
struct TomOuvido {
    int raiz = 0;
    std::string modo = "maior";
    double certeza = 0;

    projeto::Tom tom() const;
};

// Krumhansl-Kessler probe-tone profiles, index 0 = tonic.
extern const std::array<double, 12> MAIOR;
extern const std::array<double, 12> MENOR;

// Mean of the channels over the first min(length, floor(maxSeg x taxa)) frames.
std::vector<float> mono(const Canais& canais, double taxa, double maxSeg);

// In-place forward radix-2 transform, no scaling. The length must be a power of two (else nothing
// is done).
void fft(std::vector<double>& re, std::vector<double>& im);

// Correlation coefficient of two 12-value lists (numerator alone when a list is flat).
double pearson(const std::array<double, 12>& a, const std::array<double, 12>& b);

// Tempo in BPM (whole, or with two decimals), from onset energy and comb autocorrelation over
// 1, 2 and 4 beats, 70 to 180 BPM with a preference around 125; nullopt under about 1.2 s of
// audio after the skipped intro, or for silence.
std::optional<double> detectarBpm(const Canais& canais, double taxa);

// Key from a chromagram of up to about 220 frames of 8192 samples within the first 90 s;
// nullopt for silence or less than one frame.
std::optional<TomOuvido> detectarTom(const Canais& canais, double taxa);

// The key whose profile best correlates with a 12-bin chromagram (0 = C): roots 0..11, major
// before minor, the first of equal scores kept.
TomOuvido tomDoCroma(const std::array<double, 12>& croma);

// MIDI note of a single pitched sound, from the normalised autocorrelation 30 ms after its attack;
// nullopt for drums, noise, or less than 80 ms of audio.
std::optional<int> detectarNota(const Canais& canais, double taxa);

}  // namespace ia
