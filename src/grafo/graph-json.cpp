/*
 * Turns a JSON description of an audio graph into nodes on a context and, for offline use, renders
 * it. lerTopo checks the top-level rate, channel count and length. montar then makes the named
 * buffers (literal data or a generator) and periodic waves, and hands nodes and connections to
 * Construtor::mudancas. Construtor keeps id tables for buffers, waves and nodes; the same tables
 * serve the initial build and every suspend applied later during an offline render. Every rejected
 * input ends in ErroGrafo, whose text starts with where in the graph the problem was found.
 */
#include "grafo/graph-json.h"

#include <chrono>
#include <cstdint>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>

#include "audio/OfflineAudioContext.h"
#include "audio/errors.h"

namespace grafo {

using namespace audio;
using nlohmann::json;

namespace {


// Every validation failure goes through here, so messages read "location: problem". Being
// [[noreturn]] lets value-returning helpers such as escolher end on a call to it.
[[noreturn]] void falha(const std::string& onde, const std::string& msg) { throw ErroGrafo(onde + ": " + msg); }

// The keys an object may hold; `comCanais` adds the three channel options every node takes (listed
// after the node's own in the error text).
void chaves(const json& o, std::initializer_list<const char*> permitidas, const std::string& onde,
            bool comCanais = false) {
    // Callers also rely on this check to enforce that an options or params entry is an object at
    // all.
    if (!o.is_object()) falha(onde, "era esperado um objeto");
    static constexpr const char* kCanais[] = {"channelCount", "channelCountMode", "channelInterpretation"};
    for (auto it = o.begin(); it != o.end(); ++it) {
        bool ok = false;
        for (const char* p : permitidas)
            if (it.key() == p) ok = true;
        if (comCanais)
            for (const char* p : kCanais)
                if (it.key() == p) ok = true;
        // The error text lists the allowed keys: the node's own first, then the channel options.
        // The empty-list test keeps a comma off the front. A gain node's options holding "foo"
        // gives "permitidas: channelCount, channelCountMode, channelInterpretation", since gain
        // has no own keys.
        if (!ok) {
            std::string lista;
            for (const char* p : permitidas) lista += std::string(lista.empty() ? "" : ", ") + p;
            if (comCanais)
                for (const char* p : kCanais) lista += std::string(lista.empty() ? "" : ", ") + p;
            falha(onde, "chave desconhecida \"" + it.key() + "\" (permitidas: " + lista + ")");
        }
    }
}

// Accepts JSON integers and floats alike. Non-finite values are rejected so every later cast and
// product works on a finite number.
double numero(const json& v, const std::string& onde) {
    if (!v.is_number()) falha(onde, "era esperado um número");
    const double x = v.get<double>();
    if (!std::isfinite(x)) falha(onde, "valor não finito");
    return x;
}

// The range check runs in double before the cast, so the cast always lands inside [min, max]. For
// example, 2.5 fails the floor test, and 33 fails for channels, whose max is 32.
long long inteiro(const json& v, const std::string& onde, long long min, long long max) {
    const double x = numero(v, onde);
    if (x != std::floor(x) || x < static_cast<double>(min) || x > static_cast<double>(max))
        falha(onde, "era esperado um inteiro entre " + std::to_string(min) + " e " + std::to_string(max));
    return static_cast<long long>(x);
}

std::string texto(const json& v, const std::string& onde) {
    if (!v.is_string()) falha(onde, "era esperado um texto");
    return v.get<std::string>();
}

// The value a text names, from its table; any other text fails with `desconhecido` and the text.
template <class E>
E escolher(const json& v, const std::string& onde, std::initializer_list<std::pair<const char*, E>> opcoes,
           const char* desconhecido = "valor desconhecido") {
    // Linear search of the table; the first matching name wins. Falling off the end reaches falha,
    // so no return is needed after the loop.
    const std::string t = texto(v, onde);
    for (const auto& [nome, e] : opcoes)
        if (t == nome) return e;
    falha(onde, std::string(desconhecido) + " \"" + t + "\"");
}

bool booleano(const json& v, const std::string& onde) {
    if (!v.is_boolean()) falha(onde, "era esperado true ou false");
    return v.get<bool>();
}

// Each element is checked with its own index in the location, e.g. "buffer \"x\".data[1][3]", and
// is narrowed to float.
std::vector<float> numeros(const json& v, const std::string& onde) {
    if (!v.is_array()) falha(onde, "era esperada uma lista de números");
    std::vector<float> r;
    r.reserve(v.size());
    for (std::size_t i = 0; i < v.size(); ++i)
        r.push_back(static_cast<float>(numero(v[i], onde + "[" + std::to_string(i) + "]")));
    return r;
}

// Audio the graph asks for is checked before any of it is made: at most 2^28 samples (1 GiB of
// float) in one buffer or in the render.
constexpr std::uint64_t MAX_AMOSTRAS = std::uint64_t{1} << 28;

// The product is taken in 64 bits. The callers cap length at 2^31 and channels at 32, so it is at
// most 2^36 and cannot wrap. 2^27 frames × 2 channels is exactly 2^28 and passes; 2^31 × 1 fails.
void caber(std::size_t quadros, int canais, const std::string& onde) {
    if (static_cast<std::uint64_t>(quadros) * static_cast<std::uint64_t>(canais) > MAX_AMOSTRAS)
        falha(onde, std::to_string(quadros) + " quadros × " + std::to_string(canais) +
                        " canais é grande demais (o limite é de " + std::to_string(MAX_AMOSTRAS) + " amostras, 1 GiB)");
}

// A buffer is filled from either literal "data" or a "generator", never both. Its rate defaults to
// the context's. "comment" is accepted and ignored.
std::shared_ptr<AudioBuffer> fazerBuffer(const std::string& id, const json& s, float ctxRate) {
    const std::string onde = "buffer \"" + id + "\"";
    chaves(s, {"channels", "length", "sampleRate", "data", "generator", "seed", "amp", "frequency", "phase",
               "position", "power", "comment"},
           onde);
    const float sr = s.contains("sampleRate") ? static_cast<float>(numero(s["sampleRate"], onde + ".sampleRate")) : ctxRate;
    int canais = 1;
    std::size_t comp = 0;
    // With data, the channel count is the number of lists, and an explicit "channels" must agree
    // with it.
    if (s.contains("data")) {
        if (s.contains("generator")) falha(onde, "use \"data\" ou \"generator\", não os dois");
        const json& d = s["data"];
        // An empty outer list is refused; every inner entry must itself be a list.
        if (!d.is_array() || d.empty()) falha(onde + ".data", "era esperada uma lista de canais");
        for (const json& c : d)
            if (!c.is_array()) falha(onde + ".data", "cada canal deve ser uma lista");
        canais = s.contains("channels") ? static_cast<int>(inteiro(s["channels"], onde + ".channels", 1, 32))
                                        : static_cast<int>(d.size());
        if (static_cast<std::size_t>(canais) != d.size()) falha(onde, "channels difere do número de listas em data");
        // The length defaults to the longest channel list; an explicit "length" overrides it,
        // shorter or longer. For example, data [[1,2],[3]] gives 2 channels of 2 frames, and the
        // second channel has only its first sample copied.
        for (const json& c : d) comp = std::max(comp, c.size());
        if (s.contains("length")) comp = static_cast<std::size_t>(inteiro(s["length"], onde + ".length", 1, 1LL << 31));
    } else {
        canais = s.contains("channels") ? static_cast<int>(inteiro(s["channels"], onde + ".channels", 1, 32)) : 1;
        // A generator has no list to measure, so length is mandatory here and channels defaults to
        // 1.
        if (!s.contains("length")) falha(onde, "\"length\" (quadros) é obrigatório com um gerador");
        comp = static_cast<std::size_t>(inteiro(s["length"], onde + ".length", 1, 1LL << 31));
    }
    // The size is checked before anything is allocated. Any DOMException from the buffer
    // constructor is then reported under the buffer's name.
    caber(comp, canais, onde + ".length");
    std::shared_ptr<AudioBuffer> b;
    try {
        b = std::make_shared<AudioBuffer>(canais, comp, sr);
    } catch (const DOMException& e) {
        falha(onde, e.what());
    }
    if (s.contains("data")) {
        // Only min(comp, list size) samples per channel are copied, so list values past "length"
        // are dropped.
        for (int c = 0; c < canais; ++c) {
            std::vector<float> x = numeros(s["data"][static_cast<std::size_t>(c)], onde + ".data[" + std::to_string(c) + "]");
            float* d = b->getChannelData(c);
            for (std::size_t i = 0; i < std::min(comp, x.size()); ++i) d[i] = x[i];
        }
        return b;
    }
    // Read-only access to a missing key is undefined in the JSON library: ask first.
    if (!s.contains("generator")) falha(onde, "falta \"data\" ou \"generator\"");
    // amp scales every generator's output and defaults to 1.
    const double amp = s.contains("amp") ? numero(s["amp"], onde + ".amp") : 1.0;
    const std::string g = texto(s["generator"], onde + ".generator");
    const std::size_t n = comp;
    // Both noise kinds draw from one mulberry32 state, seeded by "seed" or 1. Channel 1 continues
    // the sequence where channel 0 stopped, so channels differ while the whole buffer stays
    // reproducible from the seed.
    if (g == "noise" || g == "decayingNoise") {
        std::uint32_t estado = s.contains("seed") ? static_cast<std::uint32_t>(inteiro(s["seed"], onde + ".seed", 0, 4294967295LL)) : 1u;
        const double pot = s.contains("power") ? numero(s["power"], onde + ".power") : 1.0;
        for (int c = 0; c < canais; ++c) {
            float* d = b->getChannelData(c);
            for (std::size_t i = 0; i < n; ++i) {
                // Maps the 32-bit draw onto [-1, 1). For decayingNoise the sample is then scaled
                // by (1 - i/n)^power; with n = 4 and power 1, frame 2 gets factor 0.5.
                const double x = static_cast<double>(mulberry32Next(estado)) / 4294967296.0 * 2.0 - 1.0;
                d[i] = g == "noise" ? static_cast<float>(amp * x)
                                    : static_cast<float>(amp * x * std::pow(1.0 - static_cast<double>(i) / static_cast<double>(n), pot));
            }
        }
    } else if (g == "sine") {
        // Phase is in radians and time comes from the buffer's own rate. With f = 441 and sr =
        // 44100, one cycle spans 100 frames.
        const double f = s.contains("frequency") ? numero(s["frequency"], onde + ".frequency") : 440.0;
        const double fase = s.contains("phase") ? numero(s["phase"], onde + ".phase") : 0.0;
        for (int c = 0; c < canais; ++c) {
            float* d = b->getChannelData(c);
            for (std::size_t i = 0; i < n; ++i)
                d[i] = static_cast<float>(amp * std::sin(2 * kPi * f * static_cast<double>(i) / static_cast<double>(sr) + fase));
        }
    } else if (g == "impulse") {
        // Only the sample at "position" is set, to amp, in every channel. The range [0, n-1] keeps
        // that index inside the buffer.
        const long long pos = s.contains("position") ? inteiro(s["position"], onde + ".position", 0, static_cast<long long>(n) - 1) : 0;
        for (int c = 0; c < canais; ++c) b->getChannelData(c)[pos] = static_cast<float>(amp);
    } else if (g != "silence") {
        falha(onde, "gerador desconhecido \"" + g + "\"");
    }
    return b;
}

// A waveshaper curve is either a literal list or a tanh generator sampled evenly over x in [-1,
// 1]. With points 3 and k 1 the curve is tanh(-1), 0, tanh(1), about -0.7616, 0, 0.7616. There is
// no division by tanh(k). The minimum of 2 points keeps pontos - 1 from being zero.
std::vector<float> fazerCurva(const json& s, const std::string& onde) {
    if (s.is_array()) return numeros(s, onde);
    chaves(s, {"generator", "k", "points"}, onde);
    // Short-circuit order: a missing generator fails before texto reads the key.
    if (!s.contains("generator") || texto(s["generator"], onde + ".generator") != "tanh")
        falha(onde, "gerador de curva desconhecido (só \"tanh\")");
    const double k = s.contains("k") ? numero(s["k"], onde + ".k") : 1.0;
    const long long pontos = s.contains("points") ? inteiro(s["points"], onde + ".points", 2, 1 << 24) : 2048;
    std::vector<float> c(static_cast<std::size_t>(pontos));
    for (long long i = 0; i < pontos; ++i)
        c[static_cast<std::size_t>(i)] = static_cast<float>(std::tanh(k * (2.0 * static_cast<double>(i) / static_cast<double>(pontos - 1) - 1.0)));
    return c;
}

// Shared state of a build. Buffers, waves and nodes have separate id tables. The node table holds
// the pointers returned by the context's create calls, plus "destination". Suspend callbacks reuse
// the same tables, so a later step can refer to nodes added by an earlier one.
struct Construtor {
    BaseAudioContext& ctx;
    std::map<std::string, std::shared_ptr<AudioBuffer>> buffers;
    std::map<std::string, PeriodicWavePtr> ondas;
    std::map<std::string, AudioNode*> nos;

    AudioNode* no(const std::string& id, const std::string& onde) {
        auto it = nos.find(id);
        if (it == nos.end()) falha(onde, "nó \"" + id + "\" não existe");
        return it->second;
    }

    // Linear search by name over the node's params. nullptr means absent, and every caller turns
    // that into an error.
    static AudioParam* paramDe(AudioNode* n, const std::string& nome) {
        for (AudioParam* p : n->params())
            if (nome == p->name()) return p;
        return nullptr;
    }

    // A param target is "id.param", split at the last dot. adicionarNo forbids dots in ids, so
    // "osc.frequency" can only mean node "osc", param "frequency". A target with no dot is
    // reported as a missing node.
    AudioParam* alvoParam(const std::string& alvo, const std::string& onde) {
        const auto ponto = alvo.rfind('.');
        if (ponto == std::string::npos) falha(onde, "nó \"" + alvo + "\" não existe");
        const std::string id = alvo.substr(0, ponto);
        const std::string nome = alvo.substr(ponto + 1);
        AudioNode* n = no(id, onde);
        AudioParam* p = paramDe(n, nome);
        if (!p) falha(onde, "o nó \"" + id + "\" não tem o parâmetro \"" + nome + "\"");
        return p;
    }

    // Each event is [method, args...] with an exact argument count. For example,
    // ["setTargetAtTime", 0.5, 1, 0.1] aims at 0.5 from t = 1 s with a 0.1 s time constant. A
    // DOMException raised by the param's scheduling is reported with the event's index and method.
    void eventos(AudioParam& p, const json& evs, const std::string& onde) {
        if (!evs.is_array()) falha(onde, "events deve ser uma lista");
        for (std::size_t i = 0; i < evs.size(); ++i) {
            const std::string w = onde + "[" + std::to_string(i) + "]";
            const json& e = evs[i];
            if (!e.is_array() || e.empty() || !e[0].is_string()) falha(w, "evento inválido");
            const std::string m = e[0].get<std::string>();
            // arg is only called after aridade has passed, so e[k] always exists when read.
            auto arg = [&](std::size_t k) { return numero(e[k], w + " (" + m + ")"); };
            auto aridade = [&](std::size_t n) {
                if (e.size() != n + 1) falha(w, m + " recebe " + std::to_string(n) + " argumentos");
            };
            try {
                if (m == "setValueAtTime") {
                    aridade(2);
                    p.setValueAtTime(static_cast<float>(arg(1)), arg(2));
                } else if (m == "linearRampToValueAtTime") {
                    aridade(2);
                    p.linearRampToValueAtTime(static_cast<float>(arg(1)), arg(2));
                } else if (m == "exponentialRampToValueAtTime") {
                    aridade(2);
                    p.exponentialRampToValueAtTime(static_cast<float>(arg(1)), arg(2));
                } else if (m == "setTargetAtTime") {
                    aridade(3);
                    p.setTargetAtTime(static_cast<float>(arg(1)), arg(2), arg(3));
                } else if (m == "setValueCurveAtTime") {
                    aridade(3);
                    // Here the first argument is a list of values, not a number: [method, curve,
                    // startTime, duration].
                    p.setValueCurveAtTime(numeros(e[1], w + " (curva)"), arg(2), arg(3));
                } else if (m == "cancelScheduledValues") {
                    aridade(1);
                    p.cancelScheduledValues(arg(1));
                } else if (m == "cancelAndHoldAtTime") {
                    aridade(1);
                    p.cancelAndHoldAtTime(arg(1));
                } else {
                    falha(w, "evento desconhecido \"" + m + "\"");
                }
            } catch (const DOMException& x) {
                falha(w, m + ": " + x.what());
            }
        }
    }

    // Returns the shared buffer, so one named buffer can feed several nodes.
    std::shared_ptr<const AudioBuffer> bufferDe(const json& v, const std::string& onde) {
        const std::string id = texto(v, onde);
        auto it = buffers.find(id);
        if (it == buffers.end()) falha(onde, "buffer \"" + id + "\" não existe");
        return it->second;
    }

    template <class O>
    static void canais(O& o, const json& op, const std::string& onde) {
        if (op.contains("channelCount")) o.channelCount = static_cast<int>(inteiro(op["channelCount"], onde + ".channelCount", 0, 1000));
        if (op.contains("channelCountMode"))
            o.channelCountMode = escolher<ChannelCountMode>(op["channelCountMode"], onde + ".channelCountMode",
                                                            {{"max", ChannelCountMode::max},
                                                             {"clamped-max", ChannelCountMode::clampedMax},
                                                             {"explicit", ChannelCountMode::explicit_}});
        if (op.contains("channelInterpretation"))
            o.channelInterpretation = escolher<ChannelInterpretation>(
                op["channelInterpretation"], onde + ".channelInterpretation",
                {{"speakers", ChannelInterpretation::speakers}, {"discrete", ChannelInterpretation::discrete}});
    }

    // Channel options for nodes whose options struct has none (sources of the W3C text take them
    // through the AudioNode attributes).
    static void canaisDepois(AudioNode* n, const json& op, const std::string& onde) {
        // Parses into a plain AudioNodeOptions and applies only the fields that were present,
        // through the node's setters. It runs inside adicionarNo's try, so setter errors are
        // reported for the node.
        AudioNodeOptions o;
        canais(o, op, onde);
        if (o.channelCount) n->setChannelCount(*o.channelCount);
        if (o.channelCountMode) n->setChannelCountMode(*o.channelCountMode);
        if (o.channelInterpretation) n->setChannelInterpretation(*o.channelInterpretation);
    }

    // Order per node: check keys and id, construct with initial param values, register the id,
    // then set each param's automation rate and events, then start/stop for sources.
    void adicionarNo(const json& s) {
        // The id text is extracted defensively so that even a malformed node's errors can name it;
        // "?" stands in otherwise and then fails the id check below.
        const std::string idTxt = s.is_object() && s.contains("id") && s["id"].is_string() ? s["id"].get<std::string>() : "?";
        const std::string onde = "nó \"" + idTxt + "\"";
        chaves(s, {"id", "type", "options", "params", "start", "stop", "comment"}, onde);
        // The uniqueness test also rejects "destination", because montar registers it before any
        // node. Dots are barred because alvoParam splits targets at the last dot.
        if (!s.contains("id") || !s["id"].is_string() || idTxt.empty() || idTxt.find('.') != std::string::npos ||
            nos.count(idTxt))
            falha(onde, "id deve ser um texto único, não vazio, sem \".\" (e diferente de \"destination\")");
        if (!s.contains("type")) falha(onde, "falta \"type\"");
        const std::string tipo = texto(s["type"], onde + ".type");
        // Missing options or params become empty objects, so the contains() calls below are always
        // valid. The options object's type is checked by each branch's chaves call.
        const json op = s.contains("options") ? s["options"] : json::object();
        const json ps = s.contains("params") ? s["params"] : json::object();
        const std::string oo = onde + ".options";
        // Initial param values go into the constructor, as the reference renders do.
        auto valor = [&](const char* nome, float padrao) {
            if (!ps.is_object() || !ps.contains(nome) || !ps[nome].is_object() || !ps[nome].contains("value")) return padrao;
            return static_cast<float>(numero(ps[nome]["value"], onde + ".params." + nome + ".value"));
        };
        AudioNode* n = nullptr;
        bool fonte = false;
        try {
            if (tipo == "gain") {
                chaves(op, {}, oo, true);
                GainOptions o;
                canais(o, op, oo);
                o.gain = valor("gain", 1);
                n = ctx.createGain(o);
            } else if (tipo == "stereoPanner") {
                chaves(op, {}, oo, true);
                StereoPannerOptions o;
                canais(o, op, oo);
                o.pan = valor("pan", 0);
                n = ctx.createStereoPanner(o);
            } else if (tipo == "biquad") {
                chaves(op, {"type"}, oo, true);
                BiquadFilterOptions o;
                canais(o, op, oo);
                if (op.contains("type"))
                    o.type = escolher<BiquadFilterType>(
                        op["type"], oo + ".type",
                        {{"lowpass", BiquadFilterType::lowpass},   {"highpass", BiquadFilterType::highpass},
                         {"bandpass", BiquadFilterType::bandpass}, {"lowshelf", BiquadFilterType::lowshelf},
                         {"highshelf", BiquadFilterType::highshelf}, {"peaking", BiquadFilterType::peaking},
                         {"notch", BiquadFilterType::notch},       {"allpass", BiquadFilterType::allpass}},
                        "tipo de filtro desconhecido");
                o.frequency = valor("frequency", 350);
                o.detune = valor("detune", 0);
                o.Q = valor("Q", 1);
                o.gain = valor("gain", 0);
                n = ctx.createBiquadFilter(o);
            } else if (tipo == "dynamicsCompressor") {
                chaves(op, {}, oo, true);
                DynamicsCompressorOptions o;
                canais(o, op, oo);
                o.threshold = valor("threshold", -24);
                o.knee = valor("knee", 30);
                o.ratio = valor("ratio", 12);
                o.attack = valor("attack", 0.003f);
                o.release = valor("release", 0.25f);
                n = ctx.createDynamicsCompressor(o);
            } else if (tipo == "waveShaper") {
                chaves(op, {"curve", "oversample"}, oo, true);
                WaveShaperOptions o;
                canais(o, op, oo);
                if (op.contains("curve")) o.curve = fazerCurva(op["curve"], oo + ".curve");
                if (op.contains("oversample"))
                    o.oversample = escolher<OverSampleType>(
                        op["oversample"], oo + ".oversample",
                        {{"none", OverSampleType::none}, {"2x", OverSampleType::x2}, {"4x", OverSampleType::x4}});
                n = ctx.createWaveShaper(o);
            } else if (tipo == "convolver") {
                chaves(op, {"buffer", "normalize"}, oo, true);
                ConvolverOptions o;
                canais(o, op, oo);
                // The JSON flag is the inverse of the options field: "normalize": false sets
                // disableNormalization.
                if (op.contains("normalize")) o.disableNormalization = !booleano(op["normalize"], oo + ".normalize");
                if (op.contains("buffer")) o.buffer = bufferDe(op["buffer"], oo + ".buffer");
                n = ctx.createConvolver(o);
            } else if (tipo == "delay") {
                chaves(op, {"maxDelayTime"}, oo, true);
                DelayOptions o;
                canais(o, op, oo);
                if (op.contains("maxDelayTime")) o.maxDelayTime = numero(op["maxDelayTime"], oo + ".maxDelayTime");
                o.delayTime = valor("delayTime", 0);
                n = ctx.createDelay(o);
            } else if (tipo == "analyser") {
                chaves(op, {"fftSize", "minDecibels", "maxDecibels", "smoothingTimeConstant"}, oo, true);
                AnalyserOptions o;
                canais(o, op, oo);
                if (op.contains("fftSize")) o.fftSize = static_cast<int>(inteiro(op["fftSize"], oo + ".fftSize", 0, 1 << 20));
                if (op.contains("minDecibels")) o.minDecibels = numero(op["minDecibels"], oo + ".minDecibels");
                if (op.contains("maxDecibels")) o.maxDecibels = numero(op["maxDecibels"], oo + ".maxDecibels");
                if (op.contains("smoothingTimeConstant"))
                    o.smoothingTimeConstant = numero(op["smoothingTimeConstant"], oo + ".smoothingTimeConstant");
                n = ctx.createAnalyser(o);
            } else if (tipo == "oscillator") {
                chaves(op, {"type", "periodicWave"}, oo, true);
                OscillatorOptions o;
                canais(o, op, oo);
                if (op.contains("type"))
                    o.type = escolher<OscillatorType>(
                        op["type"], oo + ".type",
                        {{"sine", OscillatorType::sine},         {"square", OscillatorType::square},
                         {"sawtooth", OscillatorType::sawtooth}, {"triangle", OscillatorType::triangle},
                         {"custom", OscillatorType::custom}},
                        "forma de onda desconhecida");
                if (op.contains("periodicWave")) {
                    const std::string w = texto(op["periodicWave"], oo + ".periodicWave");
                    auto it = ondas.find(w);
                    if (it == ondas.end()) falha(oo + ".periodicWave", "onda periódica \"" + w + "\" não existe");
                    o.periodicWave = it->second;
                    // Naming a periodic wave forces the custom type, overriding any "type" given
                    // alongside it.
                    o.type = OscillatorType::custom;
                }
                o.frequency = valor("frequency", 440);
                o.detune = valor("detune", 0);
                n = ctx.createOscillator(o);
                // fonte marks the three source kinds as the only ones allowed start/stop below.
                fonte = true;
            } else if (tipo == "bufferSource") {
                chaves(op, {"buffer", "loop", "loopStart", "loopEnd"}, oo, true);
                AudioBufferSourceOptions o;
                // Unlike the other kinds, the two source branches that follow fill no channel
                // fields in their options struct; they apply them after construction with
                // canaisDepois.
                if (op.contains("buffer")) o.buffer = bufferDe(op["buffer"], oo + ".buffer");
                if (op.contains("loop")) o.loop = booleano(op["loop"], oo + ".loop");
                if (op.contains("loopStart")) o.loopStart = numero(op["loopStart"], oo + ".loopStart");
                if (op.contains("loopEnd")) o.loopEnd = numero(op["loopEnd"], oo + ".loopEnd");
                o.playbackRate = valor("playbackRate", 1);
                o.detune = valor("detune", 0);
                n = ctx.createBufferSource(o);
                canaisDepois(n, op, oo);
                fonte = true;
            } else if (tipo == "constantSource") {
                chaves(op, {}, oo, true);
                ConstantSourceOptions o;
                o.offset = valor("offset", 1);
                n = ctx.createConstantSource(o);
                canaisDepois(n, op, oo);
                fonte = true;
            } else if (tipo == "channelSplitter") {
                chaves(op, {"numberOfOutputs"}, oo, true);
                ChannelSplitterOptions o;
                canais(o, op, oo);
                if (op.contains("numberOfOutputs"))
                    o.numberOfOutputs = static_cast<int>(inteiro(op["numberOfOutputs"], oo + ".numberOfOutputs", 0, 1000));
                n = ctx.createChannelSplitter(o);
            } else if (tipo == "channelMerger") {
                chaves(op, {"numberOfInputs"}, oo, true);
                ChannelMergerOptions o;
                canais(o, op, oo);
                if (op.contains("numberOfInputs"))
                    o.numberOfInputs = static_cast<int>(inteiro(op["numberOfInputs"], oo + ".numberOfInputs", 0, 1000));
                n = ctx.createChannelMerger(o);
            } else {
                falha(onde, "tipo desconhecido \"" + tipo + "\"");
            }
        } catch (const DOMException& e) {
            falha(onde, e.what());
        }
        // Checked here because valor silently treats a non-object params as empty.
        if (!ps.is_object()) falha(onde + ".params", "era esperado um objeto");
        nos[idTxt] = n;
        // Each params key must name a real param of the node. automationRate is set before events,
        // so the events are scheduled under the chosen rate.
        for (auto it = ps.begin(); it != ps.end(); ++it) {
            const std::string w = onde + ".params." + it.key();
            AudioParam* p = paramDe(n, it.key());
            if (!p) falha(onde + ".params", "o nó não tem o parâmetro \"" + it.key() + "\"");
            chaves(it.value(), {"value", "events", "automationRate"}, w);
            if (it.value().contains("automationRate")) {
                const AutomationRate r = escolher<AutomationRate>(
                    it.value()["automationRate"], w + ".automationRate",
                    {{"a-rate", AutomationRate::aRate}, {"k-rate", AutomationRate::kRate}});
                try {
                    p->setAutomationRate(r);
                } catch (const DOMException& e) {
                    falha(w, e.what());
                }
            }
            if (it.value().contains("events")) eventos(*p, it.value()["events"], w + ".events");
        }
        // Without this check, src below could be null for a non-source node.
        if ((s.contains("start") || s.contains("stop")) && !fonte) falha(onde, "só nós de fonte têm start/stop");
        auto* src = dynamic_cast<AudioScheduledSourceNode*>(n);
        try {
            if (s.contains("start")) {
                const json& st = s["start"];
                // start is either a time or [when, offset?, duration?]. Offset and duration are
                // only accepted for a bufferSource; for example, [0.5, 1.0] starts at 0.5 s,
                // reading from 1.0 s into the buffer, with no duration.
                if (st.is_array()) {
                    if (st.empty() || st.size() > 3) falha(onde + ".start", "esperado [when, offset?, duration?]");
                    const double when = numero(st[0], onde + ".start[0]");
                    // A bufferSource given only [when] falls through to the plain start(when) of
                    // the else branch.
                    if (auto* bs = dynamic_cast<AudioBufferSourceNode*>(n); bs && st.size() > 1) {
                        const double off = numero(st[1], onde + ".start[1]");
                        std::optional<double> dur;
                        if (st.size() > 2) dur = numero(st[2], onde + ".start[2]");
                        bs->start(when, off, dur);
                    } else {
                        if (st.size() > 1) falha(onde + ".start", "offset e duration só valem para bufferSource");
                        src->start(when);
                    }
                } else {
                    src->start(numero(st, onde + ".start"));
                }
            }
            // stop is applied after start, so a node can be given both in one entry.
            if (s.contains("stop")) src->stop(numero(s["stop"], onde + ".stop"));
        } catch (const DOMException& e) {
            falha(onde + " (start/stop)", e.what());
        }
    }

    // A connection is [from, to, output?, input?]. "to" is looked up as a node id first and
    // otherwise read as an "id.param" target. For example, ["osc", "amp.gain"] cannot be a node,
    // since ids have no dots, so it feeds amp's gain from output 0; the input index is not used
    // for param targets.
    void ligar(const json& c, const std::string& onde) {
        if (!c.is_array() || c.size() < 2 || c.size() > 4) falha(onde, "esperado [de, para, saída?, entrada?]");
        // The dumped connection text goes into every error, so a bad entry can be found in the
        // list.
        const std::string w = onde + " " + c.dump();
        const std::string de = texto(c[0], w);
        const std::string para = texto(c[1], w);
        const int saida = c.size() > 2 ? static_cast<int>(inteiro(c[2], w, 0, 1000)) : 0;
        const int entrada = c.size() > 3 ? static_cast<int>(inteiro(c[3], w, 0, 1000)) : 0;
        AudioNode* a = no(de, w);
        try {
            auto it = nos.find(para);
            if (it != nos.end()) a->connect(*it->second, saida, entrada);
            else a->connect(*alvoParam(para, w), saida);
        } catch (const DOMException& e) {
            falha(w, e.what());
        }
    }

    // The change set shared by the initial graph and each suspend, applied as nodes, connections,
    // automation, then stops. Connections and automation can therefore name nodes added in the
    // same step.
    void mudancas(const json& s, const std::string& onde) {
        if (s.contains("nodes")) {
            if (!s["nodes"].is_array()) falha(onde + ".nodes", "era esperada uma lista");
            for (const json& n : s["nodes"]) adicionarNo(n);
        }
        if (s.contains("connections")) {
            if (!s["connections"].is_array()) falha(onde + ".connections", "era esperada uma lista");
            for (std::size_t i = 0; i < s["connections"].size(); ++i)
                ligar(s["connections"][i], "ligação " + std::to_string(i) + (onde == "grafo" ? "" : " de " + onde));
        }
        if (s.contains("automation")) {
            const json& a = s["automation"];
            if (!a.is_object()) falha(onde + ".automation", "era esperado um objeto");
            for (auto it = a.begin(); it != a.end(); ++it) {
                const std::string w = onde + ".automation[\"" + it.key() + "\"]";
                // Automation keys are "id.param" targets; each value is an event list in the same
                // form as params events.
                eventos(*alvoParam(it.key(), w), it.value(), w);
            }
        }
        if (s.contains("stop")) {
            const json& st = s["stop"];
            if (!st.is_object()) falha(onde + ".stop", "era esperado um objeto");
            for (auto it = st.begin(); it != st.end(); ++it) {
                const std::string w = onde + ".stop." + it.key();
                // Maps node id to stop time; a node that is not a scheduled source is refused.
                auto* src = dynamic_cast<AudioScheduledSourceNode*>(no(it.key(), w));
                if (!src) falha(w, "o nó \"" + it.key() + "\" não é uma fonte");
                try {
                    src->stop(numero(it.value(), w));
                } catch (const DOMException& e) {
                    falha(w, e.what());
                }
            }
        }
    }
};

}  // namespace

// Advances the state by a fixed increment and mixes it into the returned 32-bit value. All
// arithmetic wraps modulo 2^32, so the same seed always yields the same sequence.
std::uint32_t mulberry32Next(std::uint32_t& a) noexcept {
    a = a + 0x6D2B79F5u;
    std::uint32_t t = a;
    t = (t ^ (t >> 15)) * (t | 1u);
    t = t ^ (t + (t ^ (t >> 7)) * (t | 61u));
    return t ^ (t >> 14);
}

namespace {

// The top-level render settings: sample rate, output channels and length in frames.
struct Topo {
    float sr;
    int canais;
    std::size_t comp;
};

// Defaults are 44100 Hz and 2 channels, and length is required. For example, length 44100 with 2
// channels is 88200 samples, far below the 2^28 cap.
Topo lerTopo(const json& g) {
    chaves(g, {"sampleRate", "channels", "length", "buffers", "periodicWaves", "nodes", "connections", "suspends",
               "comment"},
           "grafo");
    Topo t;
    t.sr = g.contains("sampleRate") ? static_cast<float>(numero(g["sampleRate"], "grafo.sampleRate")) : 44100.0f;
    t.canais = g.contains("channels") ? static_cast<int>(inteiro(g["channels"], "grafo.channels", 1, 32)) : 2;
    if (!g.contains("length")) falha("grafo", "\"length\" (quadros) é obrigatório");
    t.comp = static_cast<std::size_t>(inteiro(g["length"], "grafo.length", 1, 1LL << 31));
    caber(t.comp, t.canais, "grafo.length");
    return t;
}

// Buffers, waves, nodes and connections (not the suspends) on `ctx`.
void montar(Construtor& k, const json& g) {
    BaseAudioContext& ctx = k.ctx;
    const float sr = ctx.sampleRate();
    k.nos["destination"] = &ctx.destination();
    if (g.contains("buffers")) {
        if (!g["buffers"].is_object()) falha("grafo.buffers", "era esperado um objeto");
        for (auto it = g["buffers"].begin(); it != g["buffers"].end(); ++it)
            k.buffers[it.key()] = fazerBuffer(it.key(), it.value(), sr);
    }
    if (g.contains("periodicWaves")) {
        if (!g["periodicWaves"].is_object()) falha("grafo.periodicWaves", "era esperado um objeto");
        for (auto it = g["periodicWaves"].begin(); it != g["periodicWaves"].end(); ++it) {
            const std::string onde = "onda periódica \"" + it.key() + "\"";
            const json& w = it.value();
            chaves(w, {"real", "imag", "disableNormalization", "comment"}, onde);
            std::vector<float> re, im;
            if (w.contains("real")) re = numeros(w["real"], onde + ".real");
            if (w.contains("imag")) im = numeros(w["imag"], onde + ".imag");
            // Normalization stays on unless the key is present and true.
            const bool sem = w.contains("disableNormalization") && booleano(w["disableNormalization"], onde + ".disableNormalization");
            try {
                k.ondas[it.key()] = ctx.createPeriodicWave(re, im, sem);
            } catch (const DOMException& e) {
                falha(onde, e.what());
            }
        }
    }
    // Only nodes and connections are copied into the change set; the other top-level keys are
    // handled elsewhere.
    json base = json::object();
    if (g.contains("nodes")) base["nodes"] = g["nodes"];
    if (g.contains("connections")) base["connections"] = g["connections"];
    k.mudancas(base, "grafo");
}

}  // namespace

// Builds on a live context. The graph's rate must match the context's; its channels and length are
// validated but not otherwise used. The id tables last only for the build.
void buildGraphJson(BaseAudioContext& ctx, const json& g) {
    const Topo t = lerTopo(g);
    if (t.sr != ctx.sampleRate()) falha("grafo.sampleRate", "difere da taxa do contexto");
    // Suspends need an offline render; an empty list or an absent key passes.
    if (g.contains("suspends") && !g["suspends"].empty())
        falha("grafo.suspends", "suspensões só valem numa renderização offline");
    auto k = std::make_shared<Construtor>(Construtor{ctx, {}, {}, {}});
    montar(*k, g);
}

// Renders offline with the graph's own rate, channel count and length.
GraphRender renderGraphJson(const json& g) {
    const Topo t = lerTopo(g);
    std::unique_ptr<OfflineAudioContext> ctx;
    try {
        ctx = std::make_unique<OfflineAudioContext>(t.canais, t.comp, t.sr);
    } catch (const DOMException& e) {
        falha("grafo", e.what());
    }
    // k lives on this stack frame until return, which outlasts startRendering, so the suspend
    // callbacks' reference to it stays valid.
    Construtor k{*ctx, {}, {}, {}};
    montar(k, g);
    // Suspends: validated now, applied when rendering reaches them. Errors inside are kept and
    // raised after rendering stops.
    std::string erroSuspensao;
    if (g.contains("suspends")) {
        const json& ss = g["suspends"];
        if (!ss.is_array()) falha("grafo.suspends", "era esperada uma lista");
        // Each suspend's keys and time are checked now; its nodes, connections, automation and
        // stops are only checked when rendering reaches it.
        for (std::size_t i = 0; i < ss.size(); ++i) {
            const std::string onde = "suspends[" + std::to_string(i) + "]";
            const json& s = ss[i];
            chaves(s, {"time", "nodes", "connections", "automation", "stop", "comment"}, onde);
            if (!s.contains("time")) falha(onde, "falta \"time\"");
            const double t = numero(s["time"], onde + ".time");
            try {
                // s and onde are captured by value because the loop's copies go out of scope
                // before rendering. After the first failure, later suspends do nothing.
                ctx->suspend(t, [&k, &erroSuspensao, s, onde] {
                    if (!erroSuspensao.empty()) return;
                    try {
                        k.mudancas(s, onde);
                    } catch (const std::exception& e) {
                        erroSuspensao = e.what();
                    }
                });
            } catch (const DOMException& e) {
                falha(onde, e.what());
            }
        }
    }
    GraphRender r;
    // The measured time covers rendering alone, not parsing or building.
    const auto t0 = std::chrono::steady_clock::now();
    r.buffer = ctx->startRendering();
    r.renderSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    // A suspend error is raised only here, after rendering has returned.
    if (!erroSuspensao.empty()) throw ErroGrafo(erroSuspensao);
    return r;
}

// Reads a graph file and renders it. The error_code overloads keep the filesystem checks from
// throwing their own exceptions, so every failure surfaces as ErroGrafo.
GraphRender renderGraphFile(const std::string& path) {
    std::error_code erro;
    if (!std::filesystem::exists(path, erro)) throw ErroGrafo(path + " não existe");
    if (!std::filesystem::is_regular_file(path, erro)) throw ErroGrafo(path + " não é um arquivo");
    std::ifstream f(path, std::ios::binary);
    if (!f) throw ErroGrafo("não foi possível abrir o grafo " + path);
    const std::string texto((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
    // Nesting is bounded while parsing: a graph is a few levels deep, and deeper text would exhaust
    // the stack of the code that copies and walks it. Text after the value is an error too.
    struct Fundo {};
    json g;
    try {
        // With exceptions off, a syntax error yields a discarded value instead of throwing. The
        // callback keeps every value it sees and only aborts on depth.
        g = json::parse(
            texto,
            [](int profundidade, json::parse_event_t, json&) {
                // Throwing unwinds out of the parser, turning excessive depth into its own
                // message.
                if (profundidade > 64) throw Fundo{};
                return true;
            },
            false);
    } catch (const Fundo&) {
        throw ErroGrafo("JSON inválido em " + path + ": aninhado fundo demais");
    }
    // A discarded value means the text was not valid JSON, including text after the value.
    if (g.is_discarded()) throw ErroGrafo("JSON inválido em " + path);
    return renderGraphJson(g);
}

}  // namespace grafo
