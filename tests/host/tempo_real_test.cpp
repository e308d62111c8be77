// The real-time path: the engine driven by the null driver's thread through MotorVivo, compared
// with the offline render of the same bars, and checked for allocation inside the render callback.
#include "host/SaidaAudio.h"
#include "motor/MotorVivo.h"
#include "motor/render.h"
#include "projeto/fabrica.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <cstdlib>
#include <mutex>
#include <new>
#include <optional>
#include <string>

// GCC pairs the replaced operators below with std::free and warns; they are a matched pair here.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
#endif

// ---- allocation counter: counts operator new calls made while `contando` is set on this thread ----
namespace {
thread_local bool contando = false;
std::atomic<long> alocacoes{0};
}  // namespace

void* operator new(std::size_t n) {
    if (contando) alocacoes.fetch_add(1, std::memory_order_relaxed);
    if (void* p = std::malloc(n ? n : 1)) return p;
    throw std::bad_alloc();
}
void* operator new[](std::size_t n) { return operator new(n); }
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }

namespace {

constexpr double TAXA = 44100;

std::shared_ptr<const motor::Plano> demo(motor::Biblioteca& am) {
    return motor::planejar(std::make_shared<const projeto::Projeto>(projeto::projetoDemo()), am);
}

TEST(TempoReal, SaidaNulaIgualAoRenderOffline) {
    motor::Biblioteca am;
    // The filter's LFO runs from the moment the effect is made: offline that is the first casa,
    // live it is when the plan arrives, 0.08 s earlier, so the sweeps differ in phase (about
    // -38 dB of difference on this song). Without the LFO the two paths must match.
    projeto::Projeto p = projeto::projetoDemo();
    for (auto& f : p.faixas)
        if (f.efeitos)
            for (auto& e : *f.efeitos)
                if (e.tipo == "filtro") e.p["lfo"] = 0;
    auto plano = motor::planejar(std::make_shared<const projeto::Projeto>(p), am);
    const double ini = 24, fim = 26;  // the drop: every track plays, automation and effects move

    motor::OpcoesRender o;
    o.ini = ini;
    o.fim = fim;
    motor::Audio off = motor::renderizar(plano, o);

    audio::AudioContext ctx(static_cast<float>(TAXA), 2);
    motor::MotorVivo mv(ctx);
    const int lat = motor::latenciaMestre(TAXA);
    // The first casa sounds on the first quantum boundary 0.08 s after play.
    const std::size_t atraso = static_cast<std::size_t>(std::ceil(0.08 * TAXA / 128) * 128) + static_cast<std::size_t>(lat);
    const std::size_t queremos = atraso + static_cast<std::size_t>((fim - ini) * 240 / 124 * TAXA);
    std::vector<float> esq;
    std::mutex trava;
    host::OpcoesSaida os;
    os.buffer = 128;
    host::SaidaNula saida(
        ctx, os,
        [&](const float* d, int canais, int n) {
            std::lock_guard<std::mutex> g(trava);
            for (int i = 0; i < n; ++i) esq.push_back(d[i * canais]);
        },
        false);
    ctx.resume();
    ASSERT_TRUE(mv.publicar(plano));
    ASSERT_TRUE(mv.tocar(ini * 16));
    saida.iniciar();
    saida.esperarBuffers(queremos / 128 + 2);
    saida.parar();
    mv.recolher();
    ASSERT_GE(esq.size(), queremos);

    // Aligned: play starts 0.08 s late and keeps the master delay. Compared after the first 0.2 s,
    // where the live mix's glides have settled.
    double erro = 0, sinal = 0;
    const std::size_t de = static_cast<std::size_t>(0.2 * TAXA);
    const std::size_t ate = queremos - atraso;
    for (std::size_t i = de; i < ate; ++i) {
        const double a = off.canais[0][i], b = esq[i + atraso];
        erro += (a - b) * (a - b);
        sinal += a * a;
    }
    ASSERT_GT(sinal, 0);
    const double db = 10 * std::log10(erro / sinal);
    EXPECT_LT(db, -60) << "diferença entre tempo real e offline: " << db << " dB";
    EXPECT_GT(mv.estado().posicao, ini * 16 + 16);
}

// The demo's drop as it is (sidechain ducking, automated faders and effects, every track) played
// through the real-time path: once warm, rendering never allocates.
TEST(TempoReal, RenderizarNaoAloca) {
    motor::Biblioteca am;
    auto plano = demo(am);
    audio::AudioContext ctx(static_cast<float>(TAXA), 2);
    motor::MotorVivo mv(ctx, 1024);
    ctx.resume();
    mv.publicar(plano);
    mv.tocar(24 * 16);
    std::vector<float> buf(128 * 2);
    // Warm-up: two bars, so that every buffer, pool and list has reached its working size.
    for (int i = 0; i < 2 * 1323; ++i) ctx.renderInterleaved(buf.data(), 2, 128);
    alocacoes = 0;
    contando = true;
    for (int i = 0; i < 6 * 1323; ++i) ctx.renderInterleaved(buf.data(), 2, 128);
    contando = false;
    EXPECT_EQ(alocacoes.load(), 0) << "alocações dentro do render em tempo real";
    EXPECT_TRUE(mv.estado().tocando);
}

// Live mode as the screen sees it: what it queued, what the engine launched on the bar line, the
// log, a new play emptying log and launches, and leaving live mode.
TEST(TempoReal, VivoPublicaFilaLancadosELog) {
    motor::Biblioteca am;
    projeto::Projeto p = projeto::projetoDemo();
    for (auto& f : p.faixas) {
        projeto::Clipe c = projeto::clipeNovo(f, 0, 1);
        c.id = "v-" + f.id;
        f.vivo = std::vector<std::optional<projeto::Clipe>>{c};
    }
    const std::string bat = p.faixas[0].id, baixo = p.faixas[1].id;
    auto plano = motor::planejar(std::make_shared<const projeto::Projeto>(p), am);
    audio::AudioContext ctx(static_cast<float>(TAXA), 2);
    motor::MotorVivo mv(ctx);
    ctx.resume();
    mv.publicar(plano);
    std::vector<float> buf(128 * 2);
    auto rodar = [&](double segundos) {
        for (int i = 0; i < static_cast<int>(segundos * TAXA / 128); ++i) ctx.renderInterleaved(buf.data(), 2, 128);
    };
    const double compasso = 240.0 / p.bpm;

    EXPECT_FALSE(mv.estadoVivo().ligado);
    mv.vivo(true);
    mv.lancar(bat, std::string("v-" + bat));
    mv.lancar(baixo, std::nullopt);
    mv.lancar(baixo, std::string("v-" + baixo));  // replaces the stop, keeps its place
    {
        const motor::EstadoVivo& v = mv.estadoVivo();
        EXPECT_TRUE(v.ligado);
        ASSERT_EQ(v.fila.size(), 2u);
        EXPECT_EQ(v.fila[1].first, baixo);
        EXPECT_EQ(v.fila[1].second, std::optional<std::string>("v-" + baixo));
        EXPECT_TRUE(v.log.empty());
    }
    mv.tocar(0);
    rodar(0.5);
    {
        const motor::EstadoVivo& v = mv.estadoVivo();
        EXPECT_TRUE(v.fila.empty());
        ASSERT_EQ(v.log.size(), 2u);
        EXPECT_EQ(v.log[0].fid, bat);
        EXPECT_EQ(v.log[0].id, std::optional<std::string>("v-" + bat));
        EXPECT_EQ(v.log[0].n, 0);
        EXPECT_EQ(v.log[1].fid, baixo);
        ASSERT_EQ(v.tocando.size(), 2u);
        EXPECT_EQ(v.tocando[0].second.first, "v-" + bat);
    }
    // A stop queued during bar 1 takes effect on bar 2 (casa 16).
    mv.lancar(bat, std::nullopt);
    EXPECT_EQ(mv.estadoVivo().fila.size(), 1u);
    rodar(compasso);
    {
        const motor::EstadoVivo& v = mv.estadoVivo();
        EXPECT_TRUE(v.fila.empty());
        ASSERT_EQ(v.log.size(), 3u);
        EXPECT_EQ(v.log[2].fid, bat);
        EXPECT_EQ(v.log[2].id, std::nullopt);
        EXPECT_EQ(v.log[2].n, 16);
        ASSERT_EQ(v.tocando.size(), 1u);
        EXPECT_EQ(v.tocando[0].first, baixo);
    }
    // Playing again starts a new performance.
    mv.tocar(0);
    rodar(0.02);
    EXPECT_TRUE(mv.estadoVivo().log.empty());
    EXPECT_TRUE(mv.estadoVivo().tocando.empty());
    mv.vivo(false);
    rodar(0.02);
    EXPECT_FALSE(mv.estadoVivo().ligado);
    EXPECT_TRUE(mv.estadoVivo().log.empty());
}

// The metronome switched on from the control side: a click on every beat, the first of each bar
// higher (1760 Hz against 1100 Hz); switched off, the empty song is silent.
TEST(TempoReal, Metronomo) {
    motor::Biblioteca am;
    projeto::Projeto p = projeto::projetoVazio();
    p.faixas.clear();
    auto plano = motor::planejar(std::make_shared<const projeto::Projeto>(p), am);
    for (bool ligado : {true, false}) {
        audio::AudioContext ctx(static_cast<float>(TAXA), 2);
        motor::MotorVivo mv(ctx);
        ctx.resume();
        mv.publicar(plano);
        mv.metronomo(ligado);
        mv.tocar(0);
        std::vector<float> buf(128 * 2), esq;
        const double compasso = 240.0 / p.bpm;
        for (int i = 0; i < static_cast<int>((compasso + 0.2) * TAXA / 128); ++i) {
            ctx.renderInterleaved(buf.data(), 2, 128);
            for (int k = 0; k < 128; ++k) esq.push_back(buf[2 * k]);
        }
        // Onsets: a sample above -40 dBFS after at least 0.1 s below it.
        std::vector<std::size_t> inicios;
        std::size_t ultimo = 0;
        bool primeiro = true;
        for (std::size_t i = 0; i < esq.size(); ++i)
            if (std::fabs(esq[i]) > 0.01f) {
                if (primeiro || i - ultimo > TAXA / 10) inicios.push_back(i);
                ultimo = i;
                primeiro = false;
            }
        if (!ligado) {
            EXPECT_TRUE(inicios.empty());
            continue;
        }
        ASSERT_EQ(inicios.size(), 5u);  // four beats and the next bar's first
        const double batida = 60.0 / p.bpm * TAXA;
        for (std::size_t k = 1; k < inicios.size(); ++k)
            EXPECT_NEAR(static_cast<double>(inicios[k] - inicios[k - 1]), batida, 2.0);
        // Pitch from the zero crossings over the click's first 40 ms.
        auto hz = [&](std::size_t ini) {
            int cruzamentos = 0;
            const std::size_t n = static_cast<std::size_t>(0.04 * TAXA);
            for (std::size_t i = ini + 1; i < ini + n; ++i)
                if ((esq[i - 1] < 0) != (esq[i] < 0)) ++cruzamentos;
            return cruzamentos / 2.0 / 0.04;
        };
        EXPECT_NEAR(hz(inicios[0]), 1760, 60);
        EXPECT_NEAR(hz(inicios[1]), 1100, 60);
        EXPECT_NEAR(hz(inicios[4]), 1760, 60);
    }
}

TEST(TempoReal, NotaSeguraEPrevia) {
    motor::Biblioteca am;
    auto plano = demo(am);
    audio::AudioContext ctx(static_cast<float>(TAXA), 2);
    motor::MotorVivo mv(ctx);
    ctx.resume();
    mv.publicar(plano);
    const std::string baixo = plano->faixas[1].f->id;
    std::vector<float> buf(128 * 2);
    auto pico = [&](int quanta) {
        float p = 0;
        for (int q = 0; q < quanta; ++q) {
            ctx.renderInterleaved(buf.data(), 2, 128);
            for (float x : buf) p = std::max(p, std::fabs(x));
        }
        return p;
    };
    mv.notaLiga(baixo, 45, 1.0);
    EXPECT_GT(pico(100), 0.01f);  // sounding while held
    mv.notaSolta(baixo, 45);
    pico(200);
    EXPECT_LT(pico(50), 1e-3f);  // released and gone
    mv.ouvir(plano->faixas[0].f->id, 0);
    EXPECT_GT(pico(50), 0.01f);
    EXPECT_FALSE(mv.estado().tocando);
}

}  // namespace
