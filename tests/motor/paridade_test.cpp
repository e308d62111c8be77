// Parity with Chromium: single sources and the master chain written as graph files straight from
// the sound's description (not from our code), rendered by Chromium as reference renders
// (tests/motor/paridade/NAME.wav), and compared with what the engine builds for the same sound.
//
// Regenerate: R9_PARIDADE_GRAVAR=1 ./r9_motor_testes --gtest_filter='Paridade*' writes the graphs
// (tests/motor/paridade/NAME.json); tests/motor/refazer-paridade.sh renders them with Chromium.
#include "motor/Motor.h"

#include "audio/OfflineAudioContext.h"
#include "grafo/graph-json.h"
#include "grafo/wav-float.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <fstream>

namespace {

using nlohmann::json;
constexpr float TAXA = 44100;
constexpr std::size_t QUADROS = 17640;  // 0.4 s
constexpr double T = 0.0;               // every sound starts here

std::string caminho(const std::string& nome) {
    return std::string(R9_FONTE) + "/tests/motor/paridade/" + nome;
}

bool gravar() { return std::getenv("R9_PARIDADE_GRAVAR") != nullptr; }

json grafo(json nos, json ligacoes, json buffers = json::object()) {
    // {{"a", "b"}, ...} reads as an object in an initializer list: back to [from, to] pairs.
    if (ligacoes.is_object()) {
        json a = json::array();
        for (auto it = ligacoes.begin(); it != ligacoes.end(); ++it) a.push_back({it.key(), it.value()});
        ligacoes = a;
    }
    return {{"sampleRate", 44100}, {"channels", 1}, {"length", QUADROS}, {"buffers", buffers},
            {"nodes", nos}, {"connections", ligacoes}};
}

// Error of ours against the reference, relative to the reference's energy, in dB.
double erroDb(const audio::AudioBuffer& ref, const audio::AudioBuffer& nosso) {
    double e = 0, s = 0;
    const std::size_t n = std::min(ref.length(), nosso.length());
    for (std::size_t i = 0; i < n; ++i) {
        const double a = ref.getChannelData(0)[i], b = nosso.getChannelData(0)[i];
        e += (a - b) * (a - b);
        s += a * a;
    }
    return 10 * std::log10((e + 1e-30) / (s + 1e-30));
}

struct Caso {
    const char* nome;
    double limiteDb;  // bound on the relative error, and why, below
    std::function<json()> oraculo;
    std::function<void(audio::OfflineAudioContext&, motor::Motor&)> nosso;
};

// The engine's noise buffer replaced by the graph format's "noise" generator (seed 7), so both read the
// same samples; burst start points come from the engine's generator, reseeded here.
void ruidoDoOraculo(motor::Motor& m) {
    std::uint32_t estado = 7;
    float* d = m.ruido()->getChannelData(0);
    for (std::size_t i = 0; i < m.ruido()->length(); ++i)
        d[i] = static_cast<float>(static_cast<double>(grafo::mulberry32Next(estado)) / 4294967296.0 * 2.0 - 1.0);
    m.acaso().semear(99);
}

double inicioDoRuido() {
    wav::Aleatorio a(99);
    return a.uniforme() * 0.5;
}

std::vector<Caso> casos() {
    std::vector<Caso> r;
    // Kick: sine 165 -> 47 Hz glide over 0.11 s, gain 0.95 -> 0.001 over 0.34 s, stop at 0.36 s,
    // plus a 8 ms highpass-3500 noise click at 0.25. Bound -80 dB: float exponential curves.
    r.push_back({"bumbo", -80,
                 [] {
                     json nos = {
                         {{"id", "osc"}, {"type", "oscillator"},
                          {"params", {{"frequency", {{"value", 165}, {"events", {{"setValueAtTime", 165, T}, {"exponentialRampToValueAtTime", 47, T + 0.11}}}}}}},
                          {"start", T}, {"stop", T + 0.36}},
                         {{"id", "g"}, {"type", "gain"},
                          {"params", {{"gain", {{"events", {{"setValueAtTime", 0.95, T}, {"exponentialRampToValueAtTime", 0.001, T + 0.34}}}}}}}},
                         {{"id", "ruido"}, {"type", "bufferSource"}, {"options", {{"buffer", "n"}}},
                          {"start", {T, inicioDoRuido(), 0.008 + 0.02}}},
                         {{"id", "hp"}, {"type", "biquad"}, {"options", {{"type", "highpass"}}},
                          {"params", {{"frequency", {{"value", 3500}}}}}},
                         {{"id", "gr"}, {"type", "gain"},
                          {"params", {{"gain", {{"events", {{"setValueAtTime", 0.25, T}, {"exponentialRampToValueAtTime", 0.001, T + 0.008}}}}}}}}};
                     json lig = {{"osc", "g"}, {"g", "destination"}, {"ruido", "hp"}, {"hp", "gr"}, {"gr", "destination"}};
                     return grafo(nos, lig, {{"n", {{"channels", 1}, {"length", 44100}, {"generator", "noise"}, {"seed", 7}}}});
                 },
                 [](audio::OfflineAudioContext& ctx, motor::Motor& m) {
                     ruidoDoOraculo(m);
                     m.bateria(0, T, 1.0, ctx.destination(), motor::Kit{});
                 }});
    // Synth note: three detuned sawtooths (-14, 0, +14 cents) into a lowpass (Q 4) whose cutoff
    // jumps from 800 to 3800 Hz in 4 ms and falls back with a 0.1 s time constant; gain 0 -> 0.45
    // in 5 ms, held to the end, released with 0.025 s; a sine sub an octave down at 0.5 past the
    // filter. Bound -55 dB: r9_audio renders this very graph 60 dB from Chromium (sawtooth tables
    // with detune under a swept lowpass); the engine matches r9_audio's render of it exactly.
    r.push_back({"nota", -55,
                 [] {
                     const double fim = T + 0.2;
                     json nos = json::array();
                     json lig = json::array();
                     for (int i = 0; i < 3; ++i) {
                         const std::string id = std::string("o").append(std::to_string(i));
                         nos.push_back({{"id", id}, {"type", "oscillator"}, {"options", {{"type", "sawtooth"}}},
                                        {"params", {{"frequency", {{"value", 220}}}, {"detune", {{"value", (i - 1) * 14}}}}},
                                        {"start", T}, {"stop", fim + 0.1 + 0.05}});
                         lig.push_back({id, "f"});
                     }
                     nos.push_back({{"id", "f"}, {"type", "biquad"}, {"options", {{"type", "lowpass"}}},
                                    {"params", {{"Q", {{"value", 4}}}, {"frequency", {{"value", 800}, {"events", {{"setValueAtTime", 800, T}, {"linearRampToValueAtTime", 3800, T + 0.004}, {"setTargetAtTime", 800, T + 0.004, 0.1}}}}}}}});
                     nos.push_back({{"id", "g"}, {"type", "gain"},
                                    {"params", {{"gain", {{"events", {{"setValueAtTime", 0, T}, {"linearRampToValueAtTime", 0.45, T + 0.005}, {"setValueAtTime", 0.45, fim}, {"setTargetAtTime", 0, fim, 0.025}}}}}}}});
                     nos.push_back({{"id", "sub"}, {"type", "oscillator"}, {"params", {{"frequency", {{"value", 110}}}}},
                                    {"start", T}, {"stop", fim + 0.1 + 0.05}});
                     nos.push_back({{"id", "gs"}, {"type", "gain"}, {"params", {{"gain", {{"value", 0.5}}}}}});
                     lig.push_back({"sub", "gs"});
                     lig.push_back({"gs", "g"});
                     lig.push_back({"f", "g"});
                     lig.push_back({"g", "destination"});
                     return grafo(nos, lig);
                 },
                 [](audio::OfflineAudioContext& ctx, motor::Motor& m) {
                     motor::Sintese s;
                     s.forma = motor::Forma::serra;
                     s.vozes = 3;
                     s.det = 14;
                     s.sub = 0.5;
                     s.env = 3000;
                     s.decai = 0.3;
                     s.corte = 800;
                     s.reso = 4;
                     s.ataque = 0.005;
                     s.solta = 0.1;
                     s.nivel = 0.5;
                     m.nota(s, 57, T, 0.2, 0.9, ctx.destination());
                 }});
    // Sampler note: a 0.5 s 440 Hz sine, region 10 %..80 %, a fifth above the root (rate 2^(7/12)),
    // lowpass 5000 Hz, gain 0 -> 0.9 in 10 ms, released at 0.2 s with 0.025 s; the region runs out
    // first. Bound -80 dB: resampled reads in float.
    r.push_back({"amostra", -80,
                 [] {
                     const double rr = std::pow(2.0, 7.0 / 12.0);
                     const double regiao = (0.4 - 0.05) / rr;
                     const double solta = T + 0.2;
                     const double fimSom = std::min(solta + 0.1 + 0.05, T + regiao);
                     json nos = {
                         {{"id", "s"}, {"type", "bufferSource"}, {"options", {{"buffer", "seno"}}},
                          {"params", {{"playbackRate", {{"value", rr}}}}}, {"start", {T, 0.05}}, {"stop", fimSom + 0.01}},
                         {{"id", "f"}, {"type", "biquad"}, {"options", {{"type", "lowpass"}}},
                          {"params", {{"frequency", {{"value", 5000}}}, {"Q", {{"value", 0.7}}}}}},
                         {{"id", "g"}, {"type", "gain"},
                          {"params", {{"gain", {{"events", {{"setValueAtTime", 0, T}, {"linearRampToValueAtTime", 0.9, T + 0.01}, {"setValueAtTime", 0.9, solta}, {"setTargetAtTime", 0, solta, 0.025}}}}}}}}};
                     json lig = {{"s", "f"}, {"f", "g"}, {"g", "destination"}};
                     return grafo(nos, lig, {{"seno", {{"channels", 1}, {"length", 22050}, {"generator", "sine"}, {"frequency", 440}}}});
                 },
                 [](audio::OfflineAudioContext& ctx, motor::Motor& m) {
                     auto b = std::shared_ptr<audio::AudioBuffer>(ctx.createBuffer(1, 22050, TAXA));
                     for (std::size_t i = 0; i < 22050; ++i)
                         b->getChannelData(0)[i] = static_cast<float>(std::sin(2 * M_PI * 440 * static_cast<double>(i) / 44100));
                     motor::Amostrador s;
                     s.raiz = 60;
                     s.ini = 0.1;
                     s.fim = 0.8;
                     s.ataque = 0.01;
                     s.solta = 0.1;
                     s.corte = 5000;
                     s.reso = 0.7;
                     s.nivel = 0.9;
                     m.amostraNota(s, b, 67, T, 0.2, 1.0, ctx.destination());
                 }});
    // Master chain: a 220 Hz sine at 1.5 through master gain 0.85, the glue compressor, the limiter,
    // the 0.5 pre-gain and the 4096-point ceiling curve. Bound -65 dB: two look-ahead compressors
    // (r9_audio renders this graph 70 dB from Chromium).
    r.push_back({"mestre", -65,
                 [] {
                     json curva = json::array();
                     for (int i = 0; i < 4096; ++i) {
                         const double x = i / 4095.0 * 4 - 2, a = std::fabs(x);
                         const double y = a <= 0.8 ? a : 0.8 + 0.166 * std::tanh((a - 0.8) / 0.166);
                         curva.push_back(static_cast<float>(x < 0 ? -y : y));
                     }
                     json nos = {
                         {{"id", "o"}, {"type", "oscillator"}, {"params", {{"frequency", {{"value", 220}}}}}, {"start", T}, {"stop", 0.3}},
                         {{"id", "amp"}, {"type", "gain"}, {"params", {{"gain", {{"value", 1.5}}}}}},
                         {{"id", "mestre"}, {"type", "gain"}, {"params", {{"gain", {{"value", 0.85}}}}}},
                         {{"id", "cola"}, {"type", "dynamicsCompressor"},
                          {"params", {{"threshold", {{"value", -14}}}, {"ratio", {{"value", 2.5}}}, {"knee", {{"value", 6}}}, {"attack", {{"value", 0.01}}}, {"release", {{"value", 0.2}}}}}},
                         {{"id", "limite"}, {"type", "dynamicsCompressor"},
                          {"params", {{"threshold", {{"value", -1.5}}}, {"ratio", {{"value", 20}}}, {"knee", {{"value", 0}}}, {"attack", {{"value", 0.002}}}, {"release", {{"value", 0.08}}}}}},
                         {{"id", "tetoEnt"}, {"type", "gain"}, {"params", {{"gain", {{"value", 0.5}}}}}},
                         {{"id", "teto"}, {"type", "waveShaper"}, {"options", {{"curve", curva}}}},
                         {{"id", "tetoSai"}, {"type", "gain"}}};
                     json lig = {{"o", "amp"}, {"amp", "mestre"}, {"mestre", "cola"}, {"cola", "limite"},
                                 {"limite", "tetoEnt"}, {"tetoEnt", "teto"}, {"teto", "tetoSai"}, {"tetoSai", "destination"}};
                     return grafo(nos, lig);
                 },
                 [](audio::OfflineAudioContext& ctx, motor::Motor& m) {
                     audio::OscillatorOptions oo;
                     oo.frequency = 220;
                     auto* o = ctx.createOscillator(oo);
                     auto* amp = ctx.createGain({{}, 1.5f});
                     o->connect(*amp).connect(*m.mestre);
                     o->start(T);
                     o->stop(0.3);
                 }});
    return r;
}

class Paridade : public ::testing::TestWithParam<std::size_t> {};

TEST_P(Paridade, IgualAoChromium) {
    const Caso c = casos()[GetParam()];
    if (gravar()) {
        std::ofstream(caminho(std::string(c.nome) + ".json")) << c.oraculo().dump(1) << "\n";
        GTEST_SKIP() << "grafo gravado: renderize com tests/motor/refazer-paridade.sh";
    }
    // The committed graph is the one Chromium rendered: it must still be the sound described here
    // (a change to the description without new references fails here, not as a vague mismatch).
    std::ifstream arq(caminho(std::string(c.nome) + ".json"));
    ASSERT_TRUE(arq) << c.nome;
    const json comitado = json::parse(arq);
    EXPECT_EQ(comitado, c.oraculo()) << c.nome << ": graph changed; rewrite and re-render (see tests/motor/README.md)";
    // Our reading of the same graph first: the graph file and the engine describe one sound.
    auto ref = grafo::readWavFloat(caminho(std::string(c.nome) + ".wav"));
    ASSERT_EQ(ref->length(), QUADROS);
    audio::OfflineAudioContext ctx(1, QUADROS, TAXA);
    motor::Motor m(ctx);
    c.nosso(ctx, m);
    auto nosso = ctx.startRendering();
    const double db = erroDb(*ref, *nosso);
    EXPECT_LT(db, c.limiteDb) << c.nome;
    // The engine builds exactly the graph the graph file describes: r9_audio rendering that file
    // gives the same samples. What remains against Chromium is then the graph library's own.
    auto doArquivo = grafo::renderGraphJson(comitado).buffer;
    EXPECT_LT(erroDb(*doArquivo, *nosso), -100) << c.nome;
    // The reference is not silence: the sound really played.
    double pico = 0;
    for (std::size_t i = 0; i < ref->length(); ++i) pico = std::max(pico, std::fabs(static_cast<double>(ref->getChannelData(0)[i])));
    EXPECT_GT(pico, 0.05) << c.nome;
}

INSTANTIATE_TEST_SUITE_P(Fontes, Paridade, ::testing::Range<std::size_t>(0, 4),
                         [](const auto& i) { return std::string(casos()[i.param].nome); });

}  // namespace
