// Buffer playback at the buffer's own rate: the playhead keeps its fraction, and playback stops at
// the duration or at the buffer's end, wherever they fall in a quantum.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <optional>
#include <vector>

#include "audio/audio.h"

using namespace audio;

namespace {

constexpr float kTaxa = 8000.0f;

struct Caso {
    const char* nome;
    double inicio;                  // seconds (a fraction of a frame: the playhead is between samples)
    std::optional<double> duracao;  // seconds
    std::size_t comprimento;        // buffer frames
};

// Sample k of the buffer is k + 1, so the expected output is the interpolated playhead position.
std::vector<float> tocar(const Caso& c, int quanta) {
    OfflineAudioContext ctx(1, 128, kTaxa);
    auto buf = ctx.createBuffer(1, c.comprimento, kTaxa);
    for (std::size_t k = 0; k < c.comprimento; ++k) buf->getChannelData(0)[k] = static_cast<float>(k + 1);
    auto* s = ctx.createBufferSource();
    s->setBuffer(buf);
    s->connect(ctx.destination());
    s->start(c.inicio, 0, c.duracao);
    std::vector<float> y;
    for (int q = 0; q < quanta; ++q) {
        const float* p = ctx.renderQuantum().channel(0);
        y.insert(y.end(), p, p + kRenderQuantum);
    }
    return y;
}

}  // namespace

TEST(BufferSource, OwnRatePlaybackStopsAtDurationAndEnd) {
    const Caso casos[] = {
        {"inteiro", 0.0, std::nullopt, 1000},
        {"fracao", 0.00103, std::nullopt, 1000},
        {"duracaoNoMeio", 0.00103, 0.02005, 1000},
        {"fimNoMeio", 0.00004, std::nullopt, 300},
        {"fimNaBorda", 0.0, std::nullopt, 256},
        {"fimComFracaoNaBorda", 0.00004, std::nullopt, 383},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        const std::vector<float> y = tocar(c, 6);
        const double inicio = c.inicio * kTaxa;  // first frame: ceil(inicio)
        const double fimDur = c.duracao ? *c.duracao * kTaxa : 1e9;
        for (std::size_t i = 0; i < y.size(); ++i) {
            const double pos = static_cast<double>(i) - inicio;  // playhead in buffer frames
            // The duration counts the frames played from the first one.
            const double tocados = static_cast<double>(i) - std::ceil(inicio);
            float esperado = 0.0f;
            if (pos >= 0 && pos < static_cast<double>(c.comprimento) && tocados < fimDur) {
                const double fl = std::floor(pos);
                const float t = static_cast<float>(pos - fl);
                const float s0 = static_cast<float>(fl + 1);
                const float s1 = fl + 1 < static_cast<double>(c.comprimento) ? static_cast<float>(fl + 2) : 0.0f;
                esperado = t == 0.0f ? s0 : s0 + t * (s1 - s0);
            }
            ASSERT_NEAR(y[i], esperado, 1e-3) << "quadro " << i;
        }
    }
}
