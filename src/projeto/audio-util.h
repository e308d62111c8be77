// Helpers used when audio comes in: the tempo guess from a file's name or length, and the
// waveform overview. Pure; any thread.
#pragma once

#include <string>
#include <vector>

namespace projeto {

struct PalpiteBpm {
    double bpm;
    std::string certeza;  // "nome", "tamanho" or "nenhuma"
};

PalpiteBpm adivinharBpm(const std::string& nomeArquivo, double segundos, double bpmProjeto);

// Peak overview: about n values, each the largest |sample| of both channels over every fourth
// frame of its block. One channel is used for both sides of a mono buffer.
std::vector<float> picos(const std::vector<std::vector<float>>& canais, size_t n = 1600);
// The same over two channel pointers (a mono buffer passes its channel twice).
std::vector<float> picos(const float* esq, const float* dir, size_t frames, size_t n = 1600);

}  // namespace projeto
