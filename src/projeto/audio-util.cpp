/*
 * Guesses a sample's tempo in three steps: a number in the file name, then a length that fits
 * whole four-beat bars, then the project tempo, with `certeza` telling which step won. picos
 * reduces a mono or stereo buffer to a short list of block peaks for drawing.
 */
#include "projeto/audio-util.h"

#include "projeto/teoria.h"

#include <algorithm>
#include <cmath>
#include <regex>

namespace projeto {

PalpiteBpm adivinharBpm(const std::string& nome, double segundos, double bpmProjeto) {
    static const std::regex comBpm(R"((\d{2,3}(?:[.,]\d+)?)\s*bpm)", std::regex::icase | std::regex::ECMAScript);
    static const std::regex sozinho(R"((?:^|[\s_\-])(\d{2,3})(?=[\s_\-]|\.[^.]*$))", std::regex::ECMAScript);
    std::smatch m;
    std::string achado;
    // A bare number is tried only when no "<number> bpm" appears, and it must stand between
    // separators or before the extension, as in "loop_126_A.wav". A "bpm" match outside 60–200
    // skips the bare-number try and falls to the length guess.
    if (std::regex_search(nome, m, comBpm))
        achado = m[1].str();
    else if (std::regex_search(nome, m, sozinho))
        achado = m[1].str();
    if (!achado.empty()) {
        std::replace(achado.begin(), achado.end(), ',', '.');
        double v = std::strtod(achado.c_str(), nullptr);
        if (v >= 60 && v <= 200) return {v, "nome"};
    }
    if (std::isfinite(segundos) && segundos > 0 && segundos < 40) {
        double melhor = 0;
        bool achou = false;
        for (int barras : {1, 2, 4, 8, 16}) {
            // 240 is four beats of 60 s each. An 8 s loop gives 30, 60, 120, 240 and 480 for 1, 2,
            // 4, 8 and 16 bars, and only 120 lies in 70–180.
            double t = barras * 240.0 / segundos;
            if (t < 70 || t > 180) continue;
            // Among the fitting tempos the one nearest the project's wins; on a tie the smaller
            // bar count stays.
            if (!achou || std::fabs(t - bpmProjeto) < std::fabs(melhor - bpmProjeto)) {
                melhor = t;
                achou = true;
            }
        }
        if (achou) return {arred(melhor * 100) / 100, "tamanho"};
    }
    return {bpmProjeto, "nenhuma"};
}

std::vector<float> picos(const std::vector<std::vector<float>>& canais, size_t n) {
    if (canais.empty()) return {};
    const auto& esq = canais[0];
    const auto& dir = canais.size() > 1 ? canais[1] : canais[0];
    return picos(esq.data(), dir.data(), std::min(esq.size(), dir.size()), n);
}

std::vector<float> picos(const float* esq, const float* dir, size_t frames, size_t n) {
    if (n == 0 || frames == 0) return {};
    // Example: 10000 frames with n = 1600 gives passo 6 and 1667 blocks, so the result can run a
    // little past n. With fewer frames than n, each frame is its own block.
    size_t passo = std::max<size_t>(1, frames / n);
    size_t total = (frames + passo - 1) / passo;
    std::vector<float> r(total, 0.0f);
    for (size_t k = 0; k < total; ++k) {
        size_t fim = std::min(frames, (k + 1) * passo);
        float m = 0;
        for (size_t i = k * passo; i < fim; i += 4) m = std::max(m, std::max(std::fabs(esq[i]), std::fabs(dir[i])));
        r[k] = m;
    }
    return r;
}

}  // namespace projeto
