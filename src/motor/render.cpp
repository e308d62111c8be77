/*
 * Renders a span of bars offline with the same engine used for live playback. The offline context
 * is sized for the bars, a 2 s tail and the master and rack latency, and that latency is discarded
 * at the start. Casas are scheduled in blocks of 32: two before rendering, then each further one
 * from a suspend point at the start of the block before it, so one block is always queued ahead.
 * latenciaMestre finds the master delay by rendering a single impulse and taking its peak frame,
 * cached per rate under a mutex. analisar reports peak and RMS in dB.
 */
#include "motor/render.h"

#include "audio/OfflineAudioContext.h"
#include "motor/Motor.h"
#include "projeto/teoria.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <mutex>
#include <stdexcept>

namespace motor {

namespace {

constexpr int BLOCO = 32;      // casas scheduled per block: two bars
constexpr double CAUDA = 2.0;  // seconds of tail after the last bar

void validarTaxa(double taxa) {
    // The negated comparisons also reject NaN, since isfinite is checked first.
    if (!std::isfinite(taxa) || taxa < 3000 || taxa > 768000)
        throw std::invalid_argument("taxa de amostragem inválida: use de 3000 a 768000 Hz");
}

}  // namespace

int latenciaMestre(double taxa) {
    validarTaxa(taxa);
    static std::mutex trava;
    static std::map<double, int> medidas;
    {
        std::lock_guard<std::mutex> g(trava);
        auto it = medidas.find(taxa);
        if (it != medidas.end()) return it->second;
    }
    // A 100 ms mono context holds the impulse response (4410 frames at 44100 Hz). Rendering
    // happens outside the lock, so two threads may measure the same rate at once and store the
    // same value.
    const std::size_t n = static_cast<std::size_t>(projeto::arred(0.1 * taxa));
    audio::OfflineAudioContext ctx(1, n, static_cast<float>(taxa));
    const CadeiaMestre m = montarMestre(ctx);
    auto um = ctx.createBuffer(1, 1, static_cast<float>(taxa));
    um->getChannelData(0)[0] = 0.5f;
    audio::AudioBufferSourceOptions so;
    so.buffer = um;
    auto* src = ctx.createBufferSource(so);
    src->connect(*m.mestre);
    src->start(0);
    auto res = ctx.startRendering();
    const float* d = res->getChannelData(0);
    std::size_t pico = 0;
    float maior = -1;
    for (std::size_t i = 0; i < res->length(); ++i)
        if (std::fabs(d[i]) > maior) {
            maior = std::fabs(d[i]);
            pico = i;
        }
    const int lat = static_cast<int>(pico);
    std::lock_guard<std::mutex> g(trava);
    medidas[taxa] = lat;
    return lat;
}

std::size_t quadrosRender(double bpm, double ini, double fim, double taxa) {
    // Seconds per casa: 120 bpm gives 0.125 s. For example, 64 casas is 8 s, plus the 2 s tail,
    // times 44100 gives 441000 frames; ceil rounds any part frame up.
    const double d16 = 60.0 / bpm / 4.0;
    const double casas = (fim - ini) * projeto::PASSOS;
    return static_cast<std::size_t>(std::ceil((casas * d16 + CAUDA) * taxa));
}

Audio renderizar(std::shared_ptr<const Plano> plano, const OpcoesRender& o) {
    validarTaxa(o.taxa);
    const Plano& p = *plano;
    const double ini = o.ini;
    const double fim = o.fim ? *o.fim : p.compassos;
    if (!std::isfinite(ini) || !std::isfinite(fim) || ini < 0 || fim < ini)
        throw std::invalid_argument("intervalo de compassos inválido");
    const double d16 = p.segCasa();
    // A part casa at the end is floored away and not scheduled, though its frames are still
    // counted in total.
    const int casas = static_cast<int>(std::floor((fim - ini) * projeto::PASSOS));
    // The master chain's delay and the largest rack latency (the tracks are aligned to it).
    const int lat = latenciaMestre(o.taxa) + latenciaFaixas(p, o.taxa);
    const std::size_t total = quadrosRender(p.bpm, ini, fim, o.taxa) + static_cast<std::size_t>(lat);

    audio::OfflineAudioContext ctx(2, total, static_cast<float>(o.taxa));
    // The master chain's delay is rendered but not kept: the first casa lands on frame 0.
    const bool corta = static_cast<std::size_t>(lat) < total;
    if (corta) ctx.descartarInicio(static_cast<std::size_t>(lat));
    OpcoesMotor om;
    om.semente = o.semente;
    om.medidores = false;
    Motor m(ctx, om);
    m.trocarPlano(plano);
    m.metro = false;
    m.aplicarMix(p, true);
    const double inicio = ini * projeto::PASSOS;
    m.retomarAudio(p, inicio, 0.0);

    // Ceiling division: 70 casas gives 3 blocks of 32, 32 and 6.
    const int blocos = (casas + BLOCO - 1) / BLOCO;
    auto agendarBloco = [&](int k) {
        const int ate = std::min(casas, (k + 1) * BLOCO);
        for (int i = k * BLOCO; i < ate; ++i) m.passo(p, inicio + i, i * d16);
    };
    if (blocos > 0) agendarBloco(0);
    if (blocos > 1) agendarBloco(1);
    for (int k = 1; k + 1 < blocos; ++k) {
        // Start of block k on a quantum boundary; half a frame early so that the context's
        // rounding up to a quantum never moves it to the next one.
        const double quantum = audio::kRenderQuantum;
        const double q = std::floor(k * BLOCO * d16 * o.taxa / quantum);
        const double t = (q * quantum - 0.5) / o.taxa;
        ctx.suspend(std::max(0.0, t), [&agendarBloco, k] { agendarBloco(k + 1); });
    }
    if (o.progresso) {
        std::size_t feito = 0, ultimo = 0;
        ctx.setOnProgress([&](std::size_t n) {
            feito += n;
            // Reports about every 0.5% of frames and always at the end: a total of 441000 reports
            // every 2206 frames.
            if (feito - ultimo >= total / 200 + 1 || feito >= total) {
                ultimo = feito;
                o.progresso(static_cast<double>(feito) / static_cast<double>(total));
            }
        });
    }
    auto buf = ctx.startRendering();

    Audio r;
    r.taxa = o.taxa;
    r.canais.resize(2);
    // The render's own channels become the result (no second copy of the song in memory).
    if (corta)
        for (int c = 0; c < 2; ++c) r.canais[static_cast<std::size_t>(c)] = std::move(*buf).tomarCanal(c);
    return r;
}

Audio renderizar(const projeto::Projeto& p, Biblioteca& am, const OpcoesRender& o) {
    return renderizar(planejar(std::make_shared<const projeto::Projeto>(p), am), o);
}

// Peak and RMS pool every sample of every channel. Silence is floored at −180 dB peak and −120 dB
// RMS, which match Analise's defaults. A full-scale sine gives 0 dB peak and about −3.01 dB RMS.
Analise analisar(const Audio& a) {
    double pico = 0, soma = 0;
    std::size_t n = 0;
    for (const auto& c : a.canais) {
        for (float x : c) {
            const double v = std::fabs(static_cast<double>(x));
            if (v > pico) pico = v;
            soma += static_cast<double>(x) * x;
        }
        n += c.size();
    }
    Analise r;
    r.picoDb = 20.0 * std::log10(pico > 0 ? pico : 1e-9);
    const double media = n ? soma / static_cast<double>(n) : 0.0;
    r.rmsDb = 10.0 * std::log10(media > 0 ? media : 1e-12);
    r.segundos = a.segundos();
    return r;
}

}  // namespace motor
