// Offline render of tiny projects built in code: length, alignment, timing of hits and notes,
// determinism and bad input. Expected values are derived from the project, not recorded.
#include "motor/render.h"

#include "wav/wav.h"
#include "projeto/catalogo.h"
#include "projeto/fabrica.h"
#include "projeto/teoria.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

namespace {

using namespace projeto;

constexpr double TAXA = 44100;

Projeto vazio(double compassos = 1, double bpm = 124) {
    Projeto p;
    p.bpm = bpm;
    p.compassos = compassos;
    p.faixas.clear();
    return p;
}

// Drum track with one clip on bar 0 and only the given hits (voice, casa, value).
Faixa bateria(std::vector<std::tuple<std::string, int, int>> hits, double comp = 1) {
    Faixa f = faixaNova("bateria", 0);
    Clipe c = clipeNovo(f, 0, comp);
    for (auto& [v, l] : *c.padrao) std::fill(l.begin(), l.end(), 0);
    for (auto& [v, s, x] : hits) c.linhaMut(v)[static_cast<std::size_t>(s)] = x;
    f.clipes = {c};
    return f;
}

Faixa synth(std::vector<Nota> notas, double comp = 1) {
    Faixa f = faixaNova("synth", 1);
    f.duck = 0;
    Clipe c = clipeNovo(f, 0, comp);
    c.len = 1;
    c.notas = std::move(notas);
    f.clipes = {c};
    return f;
}

motor::Audio render(const Projeto& p, motor::OpcoesRender o = {}) {
    motor::Biblioteca am;
    return motor::renderizar(p, am, o);
}

// First frame whose absolute value (either channel) passes `limiar`.
std::size_t primeiro(const motor::Audio& a, double limiar, std::size_t desde = 0) {
    for (std::size_t i = desde; i < a.quadros(); ++i)
        for (const auto& c : a.canais)
            if (std::fabs(c[i]) > limiar) return i;
    return a.quadros();
}

TEST(Render, ComprimentoDaMusicaEDoCorte) {
    // 64 bars at 124 BPM: 123.87 s of song plus the 2-second tail, rounded up to whole frames.
    EXPECT_EQ(motor::quadrosRender(124, 0, 64, 44100), 5550910u);
    // From bar 3 to bar 5.5: 2.5 bars (4.839 s) plus the tail, 301587.1 frames rounded up.
    EXPECT_EQ(motor::quadrosRender(124, 3, 5.5, 44100), 301588u);
    // The export of that song cuts at its end, 64 x 240 / 124 s: 5462710 frames written.
    Projeto longa = vazio(64);
    const std::vector<std::vector<float>> mudo(1, std::vector<float>(motor::quadrosRender(124, 0, 64, 44100)));
    EXPECT_EQ(wav::pcm16(mudo, 44100, projeto::fimDaMusica(longa)).size(), 44 + 5462710u * 2);

    // A real render at a tempo whose bars are not whole frames: 3 bars at 133 BPM and 48 kHz are
    // 259849.6 frames of song plus the tail, 355850 frames in all once the master delay is cut;
    // the export keeps the song's 259850.
    motor::OpcoesRender o;
    o.taxa = 48000;
    const Projeto p = vazio(3, 133);
    auto a = render(p, o);
    ASSERT_EQ(a.canais.size(), 2u);
    EXPECT_EQ(a.quadros(), 355850u);
    EXPECT_EQ(wav::pcm16(a.canais, a.taxa, projeto::fimDaMusica(p)).size(), 44 + 259850u * 4);
}

TEST(Render, ProjetoVazioEhSilencio) {
    auto an = motor::analisar(render(vazio(1)));
    EXPECT_DOUBLE_EQ(an.picoDb, -180);
    EXPECT_DOUBLE_EQ(an.rmsDb, -120);
    EXPECT_NEAR(an.segundos, 240.0 / 124 + 2, 1e-4);
}

TEST(Render, LatenciaDoMestreEhMedidaERemovida) {
    // Two compressors in the master chain, each looking ahead 6 ms (floor(0.006 x rate) frames).
    for (const auto& [taxa, quadros] : {std::pair{44100.0, 264}, std::pair{48000.0, 288}, std::pair{96000.0, 576}}) {
        EXPECT_EQ(motor::latenciaMestre(taxa), 2 * quadros) << taxa;
        EXPECT_EQ(motor::latenciaMestre(taxa), 2 * quadros) << taxa << ", remembered";
    }
    Projeto p = vazio(1);
    p.faixas.push_back(bateria({{"kick", 0, 1}}));
    auto a = render(p);
    // The kick's first sample sits at frame 0 (the beater noise makes it non-zero at once).
    EXPECT_LE(primeiro(a, 1e-4), 1u);
    // And it really is the kick: loud within the first 20 ms.
    EXPECT_LT(primeiro(a, 0.1), static_cast<std::size_t>(0.02 * TAXA));
}

// A compressor's look-ahead in one track's rack: that track and every other one line up, and the
// render cuts the delay too, so the first beat stays at frame 0 (the demo's first kick used to land
// at frame 270).
TEST(Render, LatenciaDosRacksCompensadaEAlinhada) {
    motor::Biblioteca am;
    motor::OpcoesRender o;
    o.fim = 1;
    EXPECT_LE(primeiro(motor::renderizar(projetoDemo(), am, o), 1e-4), 1u);

    Projeto p = vazio(1);
    p.faixas.push_back(bateria({{"kick", 4, 1}}));
    p.faixas.push_back(bateria({{"kick", 4, 1}}));
    projeto::Efeito comp;
    comp.id = "c1";
    comp.tipo = "comp";
    p.faixas[0].efeitos = std::vector<projeto::Efeito>{comp};
    const std::size_t casa4 = static_cast<std::size_t>(std::llround(4 * 60.0 / p.bpm / 4 * TAXA));
    std::size_t inicio[2];
    for (int so : {0, 1}) {
        Projeto q = p;
        q.faixas[static_cast<std::size_t>(1 - so)].mudo = true;
        inicio[so] = primeiro(render(q), 1e-4);
    }
    EXPECT_LE(inicio[0] > casa4 ? inicio[0] - casa4 : casa4 - inicio[0], 1u);
    EXPECT_LE(inicio[1] > casa4 ? inicio[1] - casa4 : casa4 - inicio[1], 1u);
}

TEST(Render, SwingAtrasaAsSemicolcheiasImpares) {
    for (double swing : {0.0, 50.0}) {
        Projeto p = vazio(1);
        Faixa f = bateria({{"perc", 1, 1}});
        f.som->swing = swing;
        p.faixas.push_back(f);
        auto a = render(p);
        const double d16 = 60.0 / 124 / 4;
        const double esperado = (1 + swing / 100 * 0.5) * d16 * TAXA;
        EXPECT_NEAR(static_cast<double>(primeiro(a, 1e-4)), esperado, 2.0) << "swing " << swing;
    }
}

TEST(Render, FracoTemQuatroDecimosDoForte) {
    auto hat = [](int valor) {
        Projeto p = vazio(1);
        p.faixas.push_back(bateria({{"hat", 0, valor}}));
        p.faixas[0].vol = 0.05;  // keep the master compressors out of it
        return render(p).canais[0];
    };
    auto forte = hat(1), fraco = hat(2);
    // The same burst (same noise, the render's seed) at 0.4 of the level; compared over the first
    // frames, before the two exponential decays (both aim at 0.001) drift apart.
    int n = 0;
    for (std::size_t i = 0; i < 12; ++i) {
        if (std::fabs(forte[i]) < 1e-6) continue;
        EXPECT_NEAR(fraco[i] / forte[i], 0.4, 0.004) << i;
        ++n;
    }
    EXPECT_GT(n, 5);
}

TEST(Render, NotaSoaNoventaEDoisPorCento) {
    Projeto p = vazio(1);
    Faixa f = synth({Nota{57, 0, 4, 1.0, Json::object()}});
    f.som->ataque = 0.001;
    f.som->solta = 0;
    f.som->sub = 0;
    f.vol = 0.3;
    p.faixas.push_back(f);
    auto a = render(p);
    const double d16 = 60.0 / 124 / 4;
    // The last frame above -40 dB of the peak: the gate end plus ln(100) release time constants.
    double pico = 0;
    for (float x : a.canais[0]) pico = std::max(pico, static_cast<double>(std::fabs(x)));
    std::size_t ultimo = 0;
    for (std::size_t i = 0; i < a.quadros(); ++i)
        if (std::fabs(a.canais[0][i]) > pico * 0.01) ultimo = i;
    const double fimEsperado = (4 * 0.92 * d16 + 0.005 * std::log(100.0)) * TAXA;
    EXPECT_NEAR(static_cast<double>(ultimo), fimEsperado, 0.004 * TAXA);
}

TEST(Render, MesmoProjetoMesmosBytes) {
    Projeto demo = projetoDemo();
    motor::OpcoesRender o;
    o.ini = 24;
    o.fim = 26;
    auto a = render(demo, o);
    auto b = render(demo, o);
    const double corte = 2 * 240.0 / demo.bpm;
    EXPECT_EQ(wav::pcm16(a.canais, a.taxa, corte), wav::pcm16(b.canais, b.taxa, corte));
    auto an = motor::analisar(a);
    EXPECT_GT(an.rmsDb, -40);
    EXPECT_LT(an.picoDb, 20 * std::log10(0.967));  // the ceiling never lets full scale through
}

TEST(Render, EntradaRuimTocaOQuePodeESemCair) {
    Projeto p = vazio(2);
    Faixa f = bateria({{"kick", 0, 1}, {"hat", 2, 1}});
    f.som->amostras = std::vector<std::pair<std::string, std::string>>{{"kick", "a-sumiu"}};
    Efeito estranho;
    estranho.id = "e-x";
    estranho.tipo = "flanger";
    Efeito eq;
    eq.id = "e-eq";
    eq.tipo = "eq";
    eq.p = {{"corte", "muito"}, {"grave", 1e9}};
    f.efeitos = std::vector<Efeito>{estranho, eq};
    f.autos = std::vector<std::pair<std::string, std::vector<Ponto>>>{
        {"fx:e-removido:freq", {{0, 0.5}}}, {"vol", {{0, 0.5}, {16, 1.0}}}};
    f.vol = 1e6;
    f.pan = -7;
    Clipe alem = f.clipes[0];
    alem.id = "c-alem";
    alem.ini = 40;  // past the song's end
    f.clipes.push_back(alem);
    p.faixas.push_back(f);
    Faixa s = faixaNova("sampler", 2);
    s.som->amostra = std::optional<std::string>("nao-existe");
    Clipe cs = clipeNovo(s, 0, 1);
    cs.notas = std::vector<Nota>{Nota{60, 0, 2, std::nullopt, Json::object()}};
    s.clipes = {cs};
    p.faixas.push_back(s);
    Faixa au = faixaNova("audio", 3);
    Clipe ca = clipeNovo(au, 0, 1);
    ca.amostra = std::optional<std::string>("tambem-nao");
    au.clipes = {ca};
    p.faixas.push_back(au);

    auto a = render(p);
    bool finito = true;
    for (const auto& c : a.canais)
        for (float x : c) finito = finito && std::isfinite(x);
    EXPECT_TRUE(finito);
    EXPECT_GT(motor::analisar(a).picoDb, -60);  // the synthetic kick and hat still play
}

}  // namespace

namespace {

// Audio track with one clip on bar 0 playing sample "s" (mono, `seg` seconds of `f(t)`).
struct ComAudio {
    Projeto p = vazio(2);
    motor::Biblioteca am;
    ComAudio(double seg, double comp, bool repetir, const std::function<float(double)>& f) {
        std::vector<std::vector<float>> c(1);
        for (std::size_t i = 0; i < static_cast<std::size_t>(seg * TAXA); ++i) c[0].push_back(f(i / TAXA));
        am.por("s", c, TAXA);
        Faixa a = faixaNova("audio", 0);
        a.duck = 0;
        Clipe k = clipeNovo(a, 0, comp);
        k.amostra = std::optional<std::string>("s");
        k.repetir = repetir;
        a.clipes = {k};
        p.faixas.push_back(a);
    }
    motor::Audio render(double ini = 0) {
        motor::OpcoesRender o;
        o.ini = ini;
        return motor::renderizar(p, am, o);
    }
};

double rmsEm(const motor::Audio& a, double t, double janela = 0.02) {
    double s = 0;
    const auto i0 = static_cast<std::size_t>(t * TAXA), n = static_cast<std::size_t>(janela * TAXA);
    for (std::size_t i = i0; i < i0 + n && i < a.quadros(); ++i) s += a.canais[0][i] * a.canais[0][i];
    return std::sqrt(s / n);
}

TEST(AudioClipe, SemRepetirParaNoFimDoAudioERepetindoVaiAteOFimDoClipe) {
    auto seno = [](double t) { return static_cast<float>(0.1 * std::sin(2 * M_PI * 200 * t)); };
    const double barra = 240.0 / 124;
    ComAudio sem(1.0, 1, false, seno);
    auto a = sem.render();
    EXPECT_GT(rmsEm(a, 0.5), 0.01);
    EXPECT_LT(rmsEm(a, 1.2), 1e-5);  // the audio ended at 1 s, inside the clip

    ComAudio com(1.0, 1, true, seno);
    auto b = com.render();
    EXPECT_GT(rmsEm(b, 1.5), 0.01);  // looped
    EXPECT_LT(rmsEm(b, barra + 0.05), 1e-5);  // and faded out at the clip's end
    // The last 6 ms before the clip's end fade: the final frames are near silent.
    const auto fim = static_cast<std::size_t>(barra * TAXA);
    EXPECT_LT(std::fabs(b.canais[0][fim - 2]), 0.01 * rmsEm(b, 1.5) * 10);
}

// A sample plays from 2 frames on: 0 or 1 frame is no buffer and the clip stays silent (a repeated
// single frame would be a constant level), 2 frames loop as audio. The Live Set export skips the
// same samples (als::tocavel).
TEST(AudioClipe, AmostraDeMenosDeDoisQuadrosNaoToca) {
    for (std::size_t n : {0u, 1u, 2u}) {
        ComAudio x((static_cast<double>(n) + 0.5) / TAXA, 1, true, [](double) { return 0.5f; });
        EXPECT_EQ(x.am.buffer("s") != nullptr, n >= 2) << n;
        const double pico = motor::analisar(x.render()).picoDb;
        if (n < 2)
            EXPECT_LT(pico, -100) << n;
        else
            EXPECT_GT(pico, -30) << n;
    }
}

TEST(AudioClipe, ComecarNoMeioTocaDoPontoCerto) {
    // A rising ramp: the value tells where in the sample we are. Quiet, so the master chain stays
    // linear and the ratio of two output values equals the ratio of the sample's values.
    ComAudio c(4.0, 2, false, [](double t) { return static_cast<float>(0.01 + 0.01 * t); });
    auto a = c.render(1);  // from bar 2: the clip began a bar earlier
    const double barra = 240.0 / 124;
    // Read after the first 0.3 s, where the master compressors have settled on the slow ramp.
    const double v1 = a.canais[0][static_cast<std::size_t>(0.5 * TAXA)];
    const double v2 = a.canais[0][static_cast<std::size_t>(1.0 * TAXA)];
    const double esperado = (0.01 + 0.01 * (barra + 0.5)) / (0.01 + 0.01 * (barra + 1.0));
    EXPECT_NEAR(v1 / v2, esperado, 2e-3);
    EXPECT_GT(v1, 1e-4);
}

TEST(Automacao, FaderSegueAPistaECorteDoSynthMuda) {
    // A vol lane from 0 to 1 over the bar on a steady synth note: louder at the end than at the start.
    Projeto p = vazio(1);
    Faixa f = synth({Nota{57, 0, 16, 1.0, Json::object()}});
    f.som->ataque = 0.001;
    f.vol = 0.3;
    f.autos = std::vector<std::pair<std::string, std::vector<Ponto>>>{{"vol", {{0, 0.1}, {16, 0.3}}}};
    p.faixas.push_back(f);
    auto a = render(p);
    const double inicio = rmsEm(a, 0.2, 0.1), fim = rmsEm(a, 1.7, 0.1);
    EXPECT_GT(fim / inicio, 2.0);
    EXPECT_LT(fim / inicio, 4.0);

    // A synth cutoff lane at the bottom makes the same note darker (less energy).
    Projeto q = vazio(1);
    Faixa g = synth({Nota{57, 0, 8, 1.0, Json::object()}});
    g.vol = 0.3;
    auto claro = render([&] { Projeto r = q; Faixa h = g; h.som->corte = 8000; r.faixas.push_back(h); return r; }());
    auto escuro = render([&] {
        Projeto r = q;
        Faixa h = g;
        h.som->corte = 8000;
        h.autos = std::vector<std::pair<std::string, std::vector<Ponto>>>{{"som:corte", {{0, 0.0}}}};
        r.faixas.push_back(h);
        return r;
    }());
    EXPECT_LT(rmsEm(escuro, 0.3, 0.2), 0.7 * rmsEm(claro, 0.3, 0.2));
}

// Two points at one casa jump there: on the lane (0,0) (16,0.2) (16,1) the fader ramps to 0.2 across
// casa 15 and is at full from casa 16 on (it used to ramp towards 1 during casa 15).
TEST(Render, AutomacaoSaltaNaCasaPartilhada) {
    Projeto p = vazio(2);
    Nota n;
    n.p = 57;
    n.d = 32;
    Faixa f = synth({n}, 2);
    f.clipes[0].len = 2;
    Som s;
    s.forma = "seno";
    s.corte = 8000;
    s.nivel = 0.2;
    f.som = s;
    f.autos = std::vector<std::pair<std::string, std::vector<Ponto>>>{{"vol", {{0, 0.0}, {16, 0.2}, {16, 1.0}}}};
    p.faixas = {f};
    const motor::Audio a = render(p);
    const double casa = 60.0 / p.bpm / 4 * TAXA;
    auto nivel = [&](double de, double ate) {
        float m = 0;
        for (auto i = static_cast<std::size_t>(de * casa); i < static_cast<std::size_t>(ate * casa); ++i)
            m = std::max(m, std::fabs(a.canais[0][i]));
        return m;
    };
    const float cheio = nivel(18, 19);
    ASSERT_GT(cheio, 0.01f);
    EXPECT_LT(nivel(15.5, 16), 0.25f * cheio);   // the lane reads 0.19 to 0.2 here
    EXPECT_GT(nivel(15.5, 16), 0.15f * cheio);
    EXPECT_GT(nivel(16.1, 17), 0.9f * cheio);    // the jump has landed
}

}  // namespace
