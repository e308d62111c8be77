// Automation targets of a track, the conversion between stored 0..1 values and real units, their
// display, and the value of a lane at a casa. Pure; any thread.
#pragma once

#include "projeto/Projeto.h"

#include <map>
#include <optional>
#include <string>
#include <vector>

namespace automacao {

using projeto::Faixa;
using projeto::Ponto;

struct Alvo {
    std::string chave;
    std::string nome;
    double min = 0;
    double max = 1;
    bool log = false;
    std::string un;  // "%", "pan", "Hz", "" or another unit
};

// Targets of a track: the four fixed ones, then the synth or sampler ones, then every numeric
// parameter (except the reverb's size) of every effect instance in rack order.
std::vector<Alvo> alvos(const Faixa& f);
std::optional<Alvo> alvo(const Faixa& f, const std::string& chave);

double real(const Alvo& a, double x);
// The same from a range alone (render code: no Alvo to build).
double real(double min, double max, bool log, double x) noexcept;
double norm(const Alvo& a, double v);
std::string texto(const Alvo& a, double v);

// Normalised value of a lane at casa n; nullopt for an empty list.
std::optional<double> emCasa(const std::vector<Ponto>& pts, double n);
// The value the lane reaches as it arrives at casa n from the left: where two points share casa
// n, the first one's (emCasa gives the second's, where the jump lands). Allocation-free.
std::optional<double> chegandoEm(const std::vector<Ponto>& pts, double n) noexcept;

struct Valores {
    std::map<std::string, std::map<std::string, double>> fx;  // effect id -> parameter -> real value
    std::map<std::string, double> som;                        // sound field -> real value
};
// Effect and sound values at casa n; nullopt when no existing target of the track has points.
std::optional<Valores> valoresEm(const Faixa& f, double n);

}  // namespace automacao
