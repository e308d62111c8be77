// The real-time path: the engine driven by the null driver's thread through MotorVivo, compared
// with the offline render of the same bars, and checked for allocation inside the render callback.
#include "host/SaidaAudio.h"
#include "motor/MotorVivo.h"
#include "motor/render.h"
#include "projeto/fabrica.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cmath>
#include <cstdlib>
#include <functional>
#include <mutex>
#include <new>
#include <optional>
#include <string>

// ---- allocation counter: counts operator new calls made while `contando` is set on this thread ----
#include "../comum/alocacoes.h"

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
    // The master's delay and the largest rack latency (the drums' compressor), which the offline
    // render cuts and live play keeps.
    const int lat = motor::latenciaMestre(TAXA) + motor::latenciaFaixas(*plano, TAXA);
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
    // The look-ahead compressors (the drums' and the master's) start reacting to the next bar's
    // first kick `lat` frames before it sounds; the offline render of these bars has no next bar.
    const std::size_t ate = queremos - atraso - static_cast<std::size_t>(lat);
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

// ---- the render thread under every command the screen sends ----

// The demo with a reverb in the stab's rack and a live column on every track, playing its drop on a
// real-time context driven by the test itself (this thread is the render thread while `rodar`
// runs and the control side in between).
struct Cena {
    motor::Biblioteca am;
    projeto::Projeto p = projeto::projetoDemo();
    audio::AudioContext ctx{static_cast<float>(TAXA), 2};
    motor::MotorVivo mv{ctx, 1024};
    std::vector<float> buf = std::vector<float>(128 * 2);
    float pico = 0;

    Cena() {
        projeto::Efeito rv;
        rv.id = "rv-stab";
        rv.tipo = "reverb";
        rv.p = {{"tamanho", 1.2}, {"mix", 0.4}};
        p.faixas[2].efeitos->push_back(rv);
        for (auto& f : p.faixas) {
            projeto::Clipe c = projeto::clipeNovo(f, 0, 1);
            c.id = "v-" + f.id;
            f.vivo = std::vector<std::optional<projeto::Clipe>>{c};
        }
        ctx.resume();
        publicar();
        mv.tocar(24 * 16);
        rodar(2 * 240.0 / 124, false);  // warm: every list and pool at its working size
    }
    void publicar() { ASSERT_TRUE(mv.publicar(motor::planejar(std::make_shared<const projeto::Projeto>(p), am))); }
    // Track `f` joins the song with a clip from bar 24 holding notes at casas de, de + passo, ...
    // (before ate), pitch 48 rising `subir` per casa; the plan goes to the engine.
    void faixaNova(projeto::Faixa f, int de, int ate, int passo, int subir) {
        projeto::Clipe k = projeto::clipeNovo(f, 24, 8);
        k.notas = std::vector<projeto::Nota>{};
        for (int t = de; t < ate; t += passo) {
            projeto::Nota n;
            n.p = 48 + subir * (t - de);
            n.t = t;
            k.notas->push_back(n);
        }
        f.clipes.push_back(k);
        p.faixas.push_back(f);
        publicar();
    }
    // Renders `segundos`, counting the allocations made meanwhile when `contar`.
    void rodar(double segundos, bool contar = true) {
        for (int i = 0; i < static_cast<int>(segundos * TAXA / 128); ++i) {
            contando = contar;
            ctx.renderInterleaved(buf.data(), 2, 128);
            contando = false;
            for (float x : buf) pico = std::max(pico, std::fabs(x));
        }
    }
    const std::string& fid(int i) const { return p.faixas[static_cast<std::size_t>(i)].id; }
};

TEST(TempoReal, ComandosNaoAlocamNoRender) {
    struct Caso {
        const char* nome;
        std::function<void(Cena&)> comando;  // control side calls and counted rendering
    };
    const double bar = 240.0 / 124;
    const Caso casos[] = {
        {"plano com uma faixa nova",
         [&](Cena& c) {
             c.faixaNova(projeto::faixaNova("synth", 7), 0, 16, 2, 1);
             c.rodar(bar);
         }},
        {"synth de 16 vozes em duas ondas da tabela",
         [&](Cena& c) {
             projeto::Faixa f = projeto::faixaNova("synth", 7);
             projeto::Som s = f.som.value_or(projeto::Som{});
             s.forma = "tabela";
             s.pos = 0.3;  // between two frames: both sound
             s.vozes = 16;
             s.det = 20;
             f.som = s;
             c.faixaNova(f, 32, 64, 4, 0);  // from the bar being played on (the scene is past bar 26)
             c.rodar(bar);
         }},
        {"plano com efeitos novos",
         [&](Cena& c) {
             for (const char* tipo : {"reverb", "utility", "eco", "filtro", "limite"}) {
                 projeto::Efeito e;
                 e.id = std::string("novo-") + tipo;
                 e.tipo = tipo;
                 c.p.faixas[1].efeitos->push_back(e);
             }
             c.publicar();
             c.rodar(bar);
             c.p.faixas[1].efeitos->erase(c.p.faixas[1].efeitos->begin());  // and one leaving
             c.publicar();
             c.rodar(bar);
         }},
        {"tamanho do reverb mudado enquanto soa",
         [&](Cena& c) {
             c.p.faixas[2].efeitos->back().p["tamanho"] = 3.0;
             c.publicar();
             c.rodar(bar);
         }},
        {"drive automatizado",
         [&](Cena& c) {
             const std::string alvo = "fx:" + (*c.p.faixas[1].efeitos)[1].id + ":drive";
             c.p.faixas[1].autos = std::vector<std::pair<std::string, std::vector<projeto::Ponto>>>{
                 {alvo, {{384, 0.0}, {512, 1.0}}}};
             c.publicar();
             c.rodar(2 * bar);
         }},
        {"tempo mudado tocando",
         [&](Cena& c) {
             c.p.bpm = 131;
             c.publicar();
             c.mv.tocar(std::floor(c.mv.estado().posicao));
             c.rodar(bar);
         }},
        {"localizar tocando",
         [&](Cena& c) {
             c.mv.tocar(30 * 16);
             c.rodar(bar);
             c.mv.tocar(26 * 16 + 5);
             c.rodar(bar);
         }},
        {"lançamento ao vivo",
         [&](Cena& c) {
             c.mv.vivo(true);
             c.mv.tocar(0);
             c.mv.lancar(c.fid(0), "v-" + c.fid(0));
             c.mv.lancar(c.fid(1), "v-" + c.fid(1));
             c.rodar(bar);
             c.mv.lancar(c.fid(1), std::nullopt);
             c.rodar(bar);
         }},
        {"nota segura",
         [&](Cena& c) {
             c.mv.notaLiga(c.fid(1), 45, 1.0);
             c.mv.notaLiga(c.fid(3), 60, 0.8);
             c.rodar(0.5);
             c.mv.notaSolta(c.fid(1), 45);
             c.mv.notaSolta(c.fid(3), 60);
             c.rodar(0.5);
         }},
        {"fader, pan, envios e master do mixer",
         [&](Cena& c) {
             for (int k = 0; k < 200; ++k) {
                 const double v = (k % 50) / 50.0;
                 c.mv.nivel(c.fid(k % 4), motor::Nivel::vol, 0.3 + 0.5 * v);
                 c.mv.nivel(c.fid(1), motor::Nivel::pan, v - 0.5);
                 c.mv.nivel(c.fid(2), motor::Nivel::rev, v);
                 c.mv.nivel(c.fid(3), motor::Nivel::eco, v);
                 c.mv.nivel("", motor::Nivel::mestre, 0.6 + 0.4 * v);
                 c.rodar(128 / TAXA);
             }
         }},
        {"prévia",
         [&](Cena& c) {
             c.mv.ouvir(c.fid(0), 1);
             c.mv.ouvir(c.fid(2), 64);
             c.rodar(0.5);
         }},
    };
    for (const Caso& caso : casos) {
        Cena c;
        alocacoes = 0;
        caso.comando(c);
        EXPECT_EQ(alocacoes.load(), 0) << caso.nome;
        EXPECT_EQ(c.mv.estado().falhas, 0u) << caso.nome;
        EXPECT_GT(c.pico, 0.01f) << caso.nome;
        c.mv.recolher();
    }
}

// A mixer slider's value needs no plan: the next quantum has every level moving towards it.
TEST(TempoReal, NivelNoProximoQuantum) {
    Cena c;
    motor::Canal* canal = c.mv.motor().canalExistente(c.fid(1));
    ASSERT_NE(canal, nullptr);
    struct Caso {
        motor::Nivel campo;
        const char* fid;
        audio::AudioParam* param;
        double alvo;
    };
    const Caso casos[] = {
        {motor::Nivel::vol, c.fid(1).c_str(), &canal->vol->gain(), 0.05},
        {motor::Nivel::pan, c.fid(1).c_str(), &canal->pan->pan(), -0.9},
        {motor::Nivel::rev, c.fid(1).c_str(), &canal->rev->gain(), 0.9},
        {motor::Nivel::eco, c.fid(1).c_str(), &canal->eco->gain(), 0.9},
        {motor::Nivel::mestre, "", &c.mv.motor().mestre->gain(), 0.2},
    };
    for (const Caso& k : casos) {
        const double antes = k.param->value();
        ASSERT_TRUE(c.mv.nivel(k.fid, k.campo, k.alvo));
        c.rodar(128 / TAXA, false);
        const double depois = k.param->value();
        // Gliding with the mix's 0.01 s constant: a quantum (2.9 ms) goes a quarter of the way.
        EXPECT_GT(std::fabs(depois - antes), 0.15 * std::fabs(k.alvo - antes)) << static_cast<int>(k.campo);
        EXPECT_LT(std::fabs(k.alvo - depois), std::fabs(k.alvo - antes)) << static_cast<int>(k.campo);
    }
    EXPECT_TRUE(c.mv.nivel("nao-existe", motor::Nivel::vol, 0.5));  // no strip: nothing happens
    c.rodar(128 / TAXA, false);
    EXPECT_EQ(c.mv.estado().falhas, 0u);
}

// A tempo change while playing, as the screen makes it (new plan, then play from the casa now
// playing): no kick sounds twice, and the beat follows the new tempo. A locate while playing:
// nothing scheduled on the old timeline sounds after it.
TEST(TempoReal, TempoELocalizarNaoDobramBatidas) {
    projeto::Projeto p = projeto::projetoVazio();
    p.faixas.clear();
    projeto::Faixa bat = projeto::faixaNova("bateria", 0);
    projeto::Clipe k = projeto::clipeNovo(bat, 0, 16);
    k.padrao = std::vector<std::pair<std::string, projeto::Linha>>{};
    projeto::Linha& kick = k.linhaMut("kick");
    kick.assign(16, 0);
    for (int s : {0, 4, 8, 12}) kick[static_cast<std::size_t>(s)] = 1;
    bat.clipes.push_back(k);
    p.faixas.push_back(bat);
    p.compassos = 16;
    motor::Biblioteca am;
    auto plano = [&](double bpm) {
        p.bpm = bpm;
        return motor::planejar(std::make_shared<const projeto::Projeto>(p), am);
    };
    audio::AudioContext ctx(static_cast<float>(TAXA), 2);
    motor::MotorVivo mv(ctx);
    ctx.resume();
    std::vector<float> buf(128 * 2), esq;
    auto rodar = [&](double segundos) {
        for (int i = 0; i < static_cast<int>(segundos * TAXA / 128); ++i) {
            ctx.renderInterleaved(buf.data(), 2, 128);
            for (int j = 0; j < 128; ++j) esq.push_back(buf[2 * static_cast<std::size_t>(j)]);
        }
    };
    // Kick onsets in seconds: above -30 dBFS after at least 0.1 s below it.
    auto batidas = [&](std::size_t de) {
        std::vector<double> r;
        std::size_t ultimo = 0;
        bool primeiro = true;
        for (std::size_t i = de; i < esq.size(); ++i)
            if (std::fabs(esq[i]) > 0.03f) {
                if (primeiro || i - ultimo > TAXA / 10) r.push_back(static_cast<double>(i) / TAXA);
                ultimo = i;
                primeiro = false;
            }
        return r;
    };
    mv.publicar(plano(120));
    mv.tocar(0);
    // Just past the kick of casa 12 (1.58 s): the screen reads casa 12 and plays from there.
    rodar(1.62);
    mv.publicar(plano(150));
    mv.tocar(std::floor(mv.estado().posicao));
    rodar(2.0);
    const auto t = batidas(0);
    ASSERT_GE(t.size(), 6u);
    for (std::size_t i = 1; i < t.size(); ++i) EXPECT_GT(t[i] - t[i - 1], 0.38) << "batida dobrada em " << t[i] << " s";
    EXPECT_NEAR(t.back() - t[t.size() - 2], 0.4, 2e-3);  // 150 BPM

    // Locate to casa 2 while the old timeline's next kick (4.03 s) is already scheduled: it never
    // sounds; the first kick is casa 4, two casas after casa 2 sounds (0.08 s after the locate,
    // rounded up to a quantum, and the master chain's delay).
    const std::size_t antes = esq.size();
    rodar(0.3);
    const double agora = static_cast<double>(esq.size()) / TAXA;
    mv.tocar(2);
    rodar(1.0);
    std::vector<double> apos;
    for (double x : batidas(antes))
        if (x > agora) apos.push_back(x);
    ASSERT_GE(apos.size(), 2u);
    EXPECT_NEAR(apos[0], agora + 0.08 + 0.2 + motor::latenciaMestre(TAXA) / TAXA, 128 / TAXA + 1e-3);
    EXPECT_NEAR(apos[1] - apos[0], 0.4, 2e-3);
}

// Per-track peaks for the mixer: every strip of the drop sounds, the empty audio track does not.
TEST(TempoReal, PicosPorFaixa) {
    Cena c;
    std::array<float, motor::MAX_PICOS> maior{};
    int n = 0;
    for (int q = 0; q < 400; ++q) {
        c.ctx.renderInterleaved(c.buf.data(), 2, 128);
        const motor::Publicado e = c.mv.estado();
        n = e.nFaixas;
        for (int i = 0; i < n; ++i)
            maior[static_cast<std::size_t>(i)] = std::max(maior[static_cast<std::size_t>(i)], e.picosFaixas[static_cast<std::size_t>(i)]);
    }
    ASSERT_EQ(n, static_cast<int>(c.p.faixas.size()));
    for (int i = 0; i < 4; ++i) {
        const int k = c.mv.indiceFaixa(c.fid(i));
        ASSERT_GE(k, 0);
        EXPECT_GT(maior[static_cast<std::size_t>(k)], 0.01f) << c.p.faixas[static_cast<std::size_t>(i)].nome;
    }
    EXPECT_EQ(maior[static_cast<std::size_t>(c.mv.indiceFaixa(c.fid(4)))], 0.0f);
    EXPECT_EQ(c.mv.indiceFaixa("nao-existe"), -1);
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
