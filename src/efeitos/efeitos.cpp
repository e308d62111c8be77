/*
 * Builds the audio-node graph of each rack effect on an audio context, and turns a project
 * effect's stored values into a numeric parameter array. parametros and parametrosPadrao read the
 * kind's catalogue entry, clamp numbers to its range and map choice texts to numbers through
 * escolhaNumero. prepararEfeito picks the node class by key; its constructor wires nodes made with
 * fazer between ent_ and sai_. montar hands each node in nos_ to the context and starts the
 * sources in fontes_. From then on, ajustar moves every AudioParam through glide, which keeps the
 * last value set in an m_ slot; descartar withdraws the nodes again.
 */
#include "efeitos/efeitos.h"

#include "audio/CompressorKernel.h"
#include "projeto/catalogo.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <limits>

namespace efeitos {

namespace {

using audio::AudioParam;
using audio::BiquadFilterType;

// Time constant in seconds for setTargetAtTime: about 63 % of a change is reached after 15 ms.
constexpr double CONSTANTE_GLIDE = 0.015;
// NaN in an m_ slot means glide has not yet set that param.
const double NADA = std::numeric_limits<double>::quiet_NaN();

// Decibels to linear gain: 6 dB gives about 1.995, -20 dB gives 0.1.
double db(double x) { return std::pow(10.0, x / 20.0); }

// The position of each key is the numeric value of its Tipo. tipoDe casts the index and catalogo
// indexes POR_TIPO by it, so this order must match the enum.
const char* const CHAVES[] = {"eq", "comp", "filtro", "satur", "eco", "reverb", "utility", "limite"};

// The catalogue entry of each kind, looked up once at start-up (automation reads it every casa).
const std::array<const projeto::TipoEfeito*, 8> POR_TIPO = [] {
    std::array<const projeto::TipoEfeito*, 8> r{};
    for (std::size_t i = 0; i < r.size(); ++i) r[i] = projeto::tipoEfeito(CHAVES[i]);
    return r;
}();

// Tipo::nenhum has no catalogue entry; every other kind indexes the table.
const projeto::TipoEfeito* catalogo(Tipo t) {
    if (t == Tipo::nenhum) return nullptr;
    return POR_TIPO[static_cast<std::size_t>(t)];
}

// "1/4" -> 0.25, "2" -> 2; nullopt when the text is not a number or a fraction.
std::optional<double> lerRitmo(const std::string& s) {
    // "3/" fails because nothing follows the slash. "1/0" and "0/0" fail the finiteness check.
    // "2x" fails on the trailing text.
    if (s.empty()) return std::nullopt;
    const char* c = s.c_str();
    char* fim = nullptr;
    double a = std::strtod(c, &fim);
    if (fim == c) return std::nullopt;
    if (*fim == '/') {
        const char* d = fim + 1;
        char* fim2 = nullptr;
        double b = std::strtod(d, &fim2);
        if (fim2 == d || *fim2 != '\0') return std::nullopt;
        a = a / b;
    } else if (*fim != '\0') {
        return std::nullopt;
    }
    if (!std::isfinite(a)) return std::nullopt;
    return a;
}

// Turns the text of a choice parameter into the number ajustar reads. An unknown filter type is 0
// (low-pass); any other choice parameter is 0.
double escolhaNumero(Tipo t, const projeto::ParamEfeito& p, const std::string& texto) {
    const std::string nome = p.nome;
    if (t == Tipo::filtro && nome == "tipo") {
        if (texto == "passa-alta") return 1;
        if (texto == "passa-banda") return 2;
        return 0;
    }
    if (t == Tipo::filtro && nome == "ritmo") {
        auto r = lerRitmo(texto);
        return r && *r > 0 ? *r : 1.0;  // zero or not a number counts as one beat
    }
    if (t == Tipo::eco && nome == "tempo") {
        auto c = projeto::ecoDiv(texto);
        return c ? *c : 3.0;  // an unknown division plays the default dotted eighth
    }
    return 0;
}

// Effect with no inner graph (unknown key).
class Direto : public NoEfeito {
public:
    // No inner nodes: the input is wired straight to the output.
    Direto(audio::BaseAudioContext& ctx) : NoEfeito(ctx, Tipo::nenhum) { ent_->connect(*sai_); }
    void ajustar(const Parametros&, double, bool, std::optional<double>) noexcept override {}
};

class Eq : public NoEfeito {
public:
    explicit Eq(audio::BaseAudioContext& ctx) : NoEfeito(ctx, Tipo::eq) {
        hp_ = fazer<audio::BiquadFilterNode>({{}, BiquadFilterType::highpass});
        baixo_ = fazer<audio::BiquadFilterNode>({{}, BiquadFilterType::lowshelf, 1.0f, 0.0f, 110.0f});
        medio_ = fazer<audio::BiquadFilterNode>({{}, BiquadFilterType::peaking, 0.9f, 0.0f, 1000.0f});
        alto_ = fazer<audio::BiquadFilterNode>({{}, BiquadFilterType::highshelf, 1.0f, 0.0f, 7000.0f});
        // Serial chain: high-pass, low shelf, peaking, high shelf. p.v holds high-pass frequency,
        // low gain, mid frequency, mid gain and high gain, in that order.
        ent_->connect(*hp_).connect(*baixo_).connect(*medio_).connect(*alto_).connect(*sai_);
    }
    void ajustar(const Parametros& p, double, bool im, std::optional<double> q) noexcept override {
        // A given time schedules the change then; otherwise the change applies from the context's
        // current time.
        const double t = q ? *q : ctx_.currentTime();
        glide(hp_->frequency(), p.v[0], im, t, m_[0]);
        glide(baixo_->gain(), p.v[1], im, t, m_[1]);
        glide(medio_->frequency(), p.v[2], im, t, m_[2]);
        glide(medio_->gain(), p.v[3], im, t, m_[3]);
        glide(alto_->gain(), p.v[4], im, t, m_[4]);
    }

private:
    audio::BiquadFilterNode *hp_, *baixo_, *medio_, *alto_;
    double m_[5] = {NADA, NADA, NADA, NADA, NADA};
};

class Comp : public NoEfeito {
public:
    explicit Comp(audio::BaseAudioContext& ctx) : NoEfeito(ctx, Tipo::comp) {
        audio::DynamicsCompressorOptions o;
        o.knee = 4;
        c_ = fazer<audio::DynamicsCompressorNode>(o);
        g_ = fazer<audio::GainNode>();
        ent_->connect(*c_).connect(*g_).connect(*sai_);
    }
    void ajustar(const Parametros& p, double, bool im, std::optional<double> q) noexcept override {
        const double t = q ? *q : ctx_.currentTime();
        glide(c_->threshold(), p.v[0], im, t, m_[0]);
        glide(c_->ratio(), p.v[1], im, t, m_[1]);
        // Attack and release are stored in milliseconds and the node takes seconds; makeup gain is
        // converted from dB.
        glide(c_->attack(), p.v[2] / 1000.0, im, t, m_[2]);
        glide(c_->release(), p.v[3] / 1000.0, im, t, m_[3]);
        glide(g_->gain(), db(p.v[4]), im, t, m_[4]);
    }

private:
    audio::DynamicsCompressorNode* c_;
    audio::GainNode* g_;
    double m_[5] = {NADA, NADA, NADA, NADA, NADA};
};

class Filtro : public NoEfeito {
public:
    explicit Filtro(audio::BaseAudioContext& ctx) : NoEfeito(ctx, Tipo::filtro) {
        f_ = fazer<audio::BiquadFilterNode>({});
        lfo_ = fazer<audio::OscillatorNode>({});
        fontes_.push_back(lfo_);
        prof_ = fazer<audio::GainNode>({{}, 0.0f});
        ent_->connect(*f_).connect(*sai_);
        lfo_->connect(*prof_);
        // The LFO goes through the depth gain into the cutoff param, so the cutoff swings around
        // the set frequency. The oscillator sits in fontes_, so montar starts it.
        prof_->connect(f_->frequency());
    }
    void ajustar(const Parametros& p, double bpm, bool im, std::optional<double> q) noexcept override {
        const double t = q ? *q : ctx_.currentTime();
        // The type follows escolhaNumero's numbers and switches at once, without a glide.
        const int tipo = static_cast<int>(p.v[0]);
        f_->setType(tipo == 1 ? BiquadFilterType::highpass
                              : tipo == 2 ? BiquadFilterType::bandpass : BiquadFilterType::lowpass);
        glide(f_->frequency(), p.v[1], im, t, m_[0]);
        glide(f_->Q(), p.v[2], im, t, m_[1]);
        // Depth is a share of the cutoff: cutoff 1000 and depth 0.5 give a swing of ±400.
        glide(prof_->gain(), p.v[1] * 0.8 * p.v[3], im, t, m_[2]);
        const double n = p.v[4] > 0 && std::isfinite(p.v[4]) ? p.v[4] : 1.0;
        // One LFO cycle every n beats: at 120 bpm, n 0.25 gives 8 Hz and n 2 gives 1 Hz. A
        // non-positive or non-finite n counts as 1.
        glide(lfo_->frequency(), bpm / 60.0 / n, im, t, m_[3]);
    }

private:
    audio::BiquadFilterNode* f_;
    audio::OscillatorNode* lfo_;
    audio::GainNode* prof_;
    double m_[4] = {NADA, NADA, NADA, NADA};
};

class Satur : public NoEfeito {
public:
    Satur(audio::BaseAudioContext& ctx, double drive) : NoEfeito(ctx, Tipo::satur), drive_(drive) {
        seco_ = fazer<audio::GainNode>();
        audio::WaveShaperOptions o;
        o.oversample = audio::OverSampleType::x2;
        // The curve is built from the construction drive; a non-finite drive uses 0 dB.
        o.curve = curvaSaturacao(std::isfinite(drive) ? drive : 0.0);
        ws_ = fazer<audio::WaveShaperNode>(o);
        molhado_ = fazer<audio::GainNode>();
        saida_ = fazer<audio::GainNode>();
        ent_->connect(*seco_).connect(*saida_);
        ent_->connect(*ws_).connect(*molhado_).connect(*saida_);
        saida_->connect(*sai_);
        reconstrucoes_ = 1;
    }
    void ajustar(const Parametros& p, double, bool im, std::optional<double> q) noexcept override {
        const double t = q ? *q : ctx_.currentTime();
        // The curve is rebuilt only on a finite change. drive_ moves only when the shaper takes
        // the new curve, so a refused rewrite is tried again on the next call.
        if (!(p.v[0] == drive_) && std::isfinite(p.v[0])) {
            // In place: 2048 points on the stack, copied over the shaper's own.
            std::array<float, PONTOS_SATURACAO> c;
            curvaSaturacao(p.v[0], c.data());
            if (ws_->reescreverCurva(c.data(), c.size())) {
                drive_ = p.v[0];
                ++reconstrucoes_;
            }
        }
        // Dry and wet are summed: mix 0.3 gives dry 0.7 and wet 0.3.
        glide(seco_->gain(), 1.0 - p.v[1], im, t, m_[0]);
        glide(molhado_->gain(), p.v[1], im, t, m_[1]);
        glide(saida_->gain(), db(p.v[2]), im, t, m_[2]);
    }

private:
    audio::GainNode *seco_, *molhado_, *saida_;
    audio::WaveShaperNode* ws_;
    double drive_;
    double m_[3] = {NADA, NADA, NADA};
};

class Eco : public NoEfeito {
public:
    explicit Eco(audio::BaseAudioContext& ctx) : NoEfeito(ctx, Tipo::eco) {
        seco_ = fazer<audio::GainNode>();
        audio::DelayOptions o;
        // Four seconds matches the cap that ajustar puts on the delay time.
        o.maxDelayTime = 4.0;
        d_ = fazer<audio::DelayNode>(o);
        lp_ = fazer<audio::BiquadFilterNode>({});
        volta_ = fazer<audio::GainNode>();
        molhado_ = fazer<audio::GainNode>();
        ent_->connect(*seco_).connect(*sai_);
        ent_->connect(*d_).connect(*lp_);
        // Feedback loop: the delay feeds the low-pass, and the low-pass feeds back into the delay
        // through volta_ and out through molhado_.
        lp_->connect(*volta_).connect(*d_);
        lp_->connect(*molhado_).connect(*sai_);
    }
    void ajustar(const Parametros& p, double bpm, bool im, std::optional<double> q) noexcept override {
        const double t = q ? *q : ctx_.currentTime();
        // 60 / bpm / 4 is one sixteenth note; p.v[0] counts sixteenths. At 120 bpm, 3 gives 0.375
        // s. A bpm of 0 makes the quotient infinite, capped at 4.
        const double tempo = std::min(4.0, 60.0 / bpm / 4.0 * p.v[0]);
        glide(d_->delayTime(), tempo, im, t, m_[0]);
        glide(volta_->gain(), p.v[1], im, t, m_[1]);
        glide(lp_->frequency(), p.v[2], im, t, m_[2]);
        glide(molhado_->gain(), p.v[3], im, t, m_[3]);
    }

private:
    audio::GainNode *seco_, *volta_, *molhado_;
    audio::DelayNode* d_;
    audio::BiquadFilterNode* lp_;
    double m_[4] = {NADA, NADA, NADA, NADA};
};

// Two convolvers behind two feeds: a new response goes to the idle one and the feeds cross over,
// so the tail of the old response rings out instead of being cut.
class Reverb : public NoEfeito {
public:
    static constexpr double TROCA = 0.06;  // seconds of the feeds' crossfade

    Reverb(audio::BaseAudioContext& ctx, double tamanho, const Ruido& ruido) : NoEfeito(ctx, Tipo::reverb) {
        seco_ = fazer<audio::GainNode>();
        lp_ = fazer<audio::BiquadFilterNode>({});
        molhado_ = fazer<audio::GainNode>();
        ent_->connect(*seco_).connect(*sai_);
        for (int i = 0; i < 2; ++i) {
            // Feed 0 starts open and feed 1 closed, matching ativo_ = 0.
            alim_[i] = fazer<audio::GainNode>({{}, i == 0 ? 1.0f : 0.0f});
            conv_[i] = fazer<audio::ConvolverNode>({});
            lp_->connect(*alim_[i]).connect(*conv_[i]).connect(*molhado_);
        }
        ent_->connect(*lp_);
        molhado_->connect(*sai_);
        // The size p.v[0] only shapes the impulse response; ajustar uses p.v[1] and p.v[2].
        auto r = respostaReverb(ctx.sampleRate(), tamanho, ruido);
        conv_[0]->trocarResposta(r);
        reconstrucoes_ = 1;
    }
    void ajustar(const Parametros& p, double, bool im, std::optional<double> q) noexcept override {
        const double t = q ? *q : ctx_.currentTime();
        glide(lp_->frequency(), p.v[1], im, t, m_[0]);
        // Dry falls by half the mix: mix 1 gives dry 0.5 and wet 1.
        glide(seco_->gain(), 1.0 - p.v[2] * 0.5, im, t, m_[1]);
        glide(molhado_->gain(), p.v[2], im, t, m_[2]);
    }
    // A null response changes nothing and returns false. Otherwise the response goes to the idle
    // convolver. At t, which is never before now, each feed restarts from its old value and ramps
    // over TROCA: the new feed up to 1 and the old down to 0.
    bool trocarResposta(std::unique_ptr<audio::ConvolverNode::Resposta>& r, double quando) noexcept override {
        if (!r) return false;
        const int novo = 1 - ativo_;
        conv_[novo]->trocarResposta(r);
        const double t = std::max(quando, ctx_.currentTime());
        for (int i = 0; i < 2; ++i) {
            audio::AudioParam& g = alim_[i]->gain();
            const float alvo = i == novo ? 1.0f : 0.0f;
            // t is the clock or later: none of these is refused but for a full list, which
            // leaves the feed where it was.
            static_cast<void>(g.cancelScheduledValues(std::nothrow, t));
            static_cast<void>(g.setValueAtTime(std::nothrow, 1.0f - alvo, t));
            static_cast<void>(g.linearRampToValueAtTime(std::nothrow, alvo, t + TROCA));
        }
        // The convolver that was playing becomes the idle one for the next swap.
        ativo_ = novo;
        ++reconstrucoes_;
        return true;
    }

private:
    audio::GainNode *seco_, *molhado_;
    audio::BiquadFilterNode* lp_;
    audio::GainNode* alim_[2];
    audio::ConvolverNode* conv_[2];
    int ativo_ = 0;
    double m_[3] = {NADA, NADA, NADA};
};

class Utility : public NoEfeito {
public:
    explicit Utility(audio::BaseAudioContext& ctx) : NoEfeito(ctx, Tipo::utility) {
        // The input is mixed to exactly two channels, so the splitter always sees left and right.
        ent_->setChannelCount(2);
        ent_->setChannelCountMode(audio::ChannelCountMode::explicit_);
        audio::ChannelSplitterOptions so;
        so.numberOfOutputs = 2;
        split_ = fazer<audio::ChannelSplitterNode>(so);
        audio::ChannelMergerOptions mo;
        mo.numberOfInputs = 2;
        merge_ = fazer<audio::ChannelMergerNode>(mo);
        for (auto*& g : g_) g = fazer<audio::GainNode>();
        pan_ = fazer<audio::StereoPannerNode>();
        ganho_ = fazer<audio::GainNode>();
        ent_->connect(*split_);
        // left out = a L + b R, right out = b L + a R
        split_->connect(*g_[0], 0).connect(*merge_, 0, 0);  // a L
        split_->connect(*g_[1], 1).connect(*merge_, 0, 0);  // b R
        split_->connect(*g_[2], 0).connect(*merge_, 0, 1);  // b L
        split_->connect(*g_[3], 1).connect(*merge_, 0, 1);  // a R
        merge_->connect(*pan_).connect(*ganho_).connect(*sai_);
    }
    void ajustar(const Parametros& p, double, bool im, std::optional<double> q) noexcept override {
        const double t = q ? *q : ctx_.currentTime();
        // The width w gives a = (1+w)/2 and b = (1-w)/2. w 1 leaves stereo unchanged, w 0 gives
        // mono (0.5 each), w -1 swaps the channels.
        const double a = (1.0 + p.v[1]) / 2.0, b = (1.0 - p.v[1]) / 2.0;
        glide(ganho_->gain(), db(p.v[0]), im, t, m_[0]);
        glide(g_[0]->gain(), a, im, t, m_[1]);
        glide(g_[1]->gain(), b, im, t, m_[2]);
        glide(g_[2]->gain(), b, im, t, m_[3]);
        glide(g_[3]->gain(), a, im, t, m_[4]);
        glide(pan_->pan(), p.v[2], im, t, m_[5]);
    }

private:
    audio::ChannelSplitterNode* split_;
    audio::ChannelMergerNode* merge_;
    audio::GainNode* g_[4];
    audio::StereoPannerNode* pan_;
    audio::GainNode* ganho_;
    double m_[6] = {NADA, NADA, NADA, NADA, NADA, NADA};
};

class Limite : public NoEfeito {
public:
    explicit Limite(audio::BaseAudioContext& ctx) : NoEfeito(ctx, Tipo::limite) {
        entrada_ = fazer<audio::GainNode>();
        audio::DynamicsCompressorOptions o;
        // Fixed limiter settings; only the input drive and the output level are parameters.
        o.ratio = 20;
        o.knee = 0;
        o.attack = 0.001f;
        o.release = 0.06f;
        o.threshold = -1;
        c_ = fazer<audio::DynamicsCompressorNode>(o);
        saida_ = fazer<audio::GainNode>();
        ent_->connect(*entrada_).connect(*c_).connect(*saida_).connect(*sai_);
    }
    void ajustar(const Parametros& p, double, bool im, std::optional<double> q) noexcept override {
        const double t = q ? *q : ctx_.currentTime();
        // The output gain adds 1 dB to p.v[0], the same 1 dB the fixed threshold sits below 0.
        glide(saida_->gain(), db(p.v[0] + 1.0), im, t, m_[0]);
        glide(entrada_->gain(), db(p.v[1]), im, t, m_[1]);
    }

private:
    audio::GainNode *entrada_, *saida_;
    audio::DynamicsCompressorNode* c_;
    double m_[2] = {NADA, NADA};
};

}  // namespace

// Only the compressor-based kinds report a delay, the kernel's pre-delay in frames at that rate;
// every other kind reports 0.
int latencia(Tipo t, float taxa) noexcept {
    return t == Tipo::comp || t == Tipo::limite ? audio::CompressorKernel::preDelayFramesAt(taxa) : 0;
}

// Linear search over CHAVES; an unknown key gives Tipo::nenhum.
Tipo tipoDe(const std::string& chave) {
    for (int i = 0; i < 8; ++i)
        if (chave == CHAVES[i]) return static_cast<Tipo>(i);
    return Tipo::nenhum;
}

// Defaults from the catalogue. Choice parameters go through their default text, and parameters
// past MAX_PARAMS are ignored. nenhum keeps Parametros' own initial values.
Parametros parametrosPadrao(Tipo t) {
    Parametros r;
    r.tipo = t;
    const projeto::TipoEfeito* c = catalogo(t);
    if (!c) return r;
    for (std::size_t i = 0; i < c->p.size() && i < MAX_PARAMS; ++i) {
        const auto& pe = c->p[i];
        r.v[i] = pe.escolha ? escolhaNumero(t, pe, pe.padraoTexto) : pe.padrao;
    }
    return r;
}

// Stored numbers are clamped to the catalogue's min and max; choice texts fall back to the default
// text and then to escolhaNumero's fallbacks.
Parametros parametros(const projeto::Efeito& e) {
    Parametros r;
    r.tipo = tipoDe(e.tipo);
    const projeto::TipoEfeito* c = catalogo(r.tipo);
    if (!c) return r;
    for (std::size_t i = 0; i < c->p.size() && i < MAX_PARAMS; ++i) {
        const auto& pe = c->p[i];
        if (pe.escolha)
            r.v[i] = escolhaNumero(r.tipo, pe, e.texto(pe.nome, pe.padraoTexto));
        else
            r.v[i] = std::clamp(e.num(pe.nome, pe.padrao), pe.min, pe.max);
    }
    return r;
}

// Gives an index only for numeric parameters; choice parameters and unknown names give -1.
int indiceNumerico(Tipo t, const std::string& nome) {
    const projeto::TipoEfeito* c = catalogo(t);
    if (!c) return -1;
    for (std::size_t i = 0; i < c->p.size() && i < MAX_PARAMS; ++i)
        if (nome == c->p[i].nome) return c->p[i].escolha ? -1 : static_cast<int>(i);
    return -1;
}

// An out-of-range index, a non-finite value or a choice parameter leaves p as it was; a number
// outside the range is clamped.
void definir(Parametros& p, int i, double v) noexcept {
    if (i < 0 || i >= MAX_PARAMS || !std::isfinite(v)) return;
    const projeto::TipoEfeito* c = catalogo(p.tipo);
    if (!c || static_cast<std::size_t>(i) >= c->p.size()) return;
    const auto& pe = c->p[static_cast<std::size_t>(i)];
    if (pe.escolha) return;
    p.v[static_cast<std::size_t>(i)] = std::clamp(v, pe.min, pe.max);
}

NoEfeito::NoEfeito(audio::BaseAudioContext& ctx, Tipo t) : ctx_(ctx), tipo_(t) {
    // Space is reserved ahead for the nodes the subclass constructors add.
    nos_.reserve(16);
    ent_ = fazer<audio::GainNode>();
    sai_ = fazer<audio::GainNode>();
    // The rack connects into and out of these on the rendering thread.
    ent_->reservarLigacoes(4);
    sai_->reservarLigacoes(4);
}

void NoEfeito::ajustar(const Parametros&, double, bool, std::optional<double>) noexcept {}

bool NoEfeito::trocarResposta(std::unique_ptr<audio::ConvolverNode::Resposta>&, double) noexcept { return false; }

// Runs once until descartar. It adopts the nodes first, then starts the sources at the current
// time.
void NoEfeito::montar() noexcept {
    if (montado_) return;
    montado_ = true;
    for (auto& n : nos_) ctx_.adotar(*n);
    // Refused only when already started (a record mounted again): it keeps running.
    for (auto* f : fontes_) static_cast<void>(f->start(std::nothrow, ctx_.currentTime()));
}

// A first or immediate set applies at time 0, already past, so it holds at once. Later sets skip
// an unchanged value and approach the new one with CONSTANTE_GLIDE from quando, never before 0.
// memo changes only when the call is accepted.
void NoEfeito::glide(AudioParam& p, double v, bool imediato, double quando, double& memo) noexcept {
    if (!std::isfinite(v)) return;
    // A param never set by us (memo still NaN: a fresh effect) has nothing to glide from. A
    // refused call leaves the param (and the memo) as they were.
    audio::Recusa r;
    if (imediato || std::isnan(memo)) {
        r = p.setValueAtTime(std::nothrow, static_cast<float>(v), 0.0);
    } else {
        if (v == memo) return;
        r = p.setTargetAtTime(std::nothrow, static_cast<float>(v), std::max(0.0, quando), CONSTANTE_GLIDE);
    }
    if (audio::aceita(r)) memo = v;
}

// Withdraws every node adopted by montar; a later montar adopts them again.
void NoEfeito::descartar() noexcept {
    if (!montado_) return;
    montado_ = false;
    for (auto& n : nos_) ctx_.retirar(*n);
}

// k is the drive as linear gain, and x runs from -1 to 1 across the points. Dividing by tanh(k)
// makes the ends exactly ±1. Drive 0 dB gives tanh(x)/tanh(1); 20 dB (k 10) is nearly square.
void curvaSaturacao(double drive, float* c) noexcept {
    const double k = db(drive);
    const double norm = std::tanh(k);
    for (std::size_t i = 0; i < PONTOS_SATURACAO; ++i) {
        const double x = static_cast<double>(i) / static_cast<double>(PONTOS_SATURACAO - 1) * 2.0 - 1.0;
        c[i] = static_cast<float>(std::tanh(k * x) / norm);
    }
}

std::vector<float> curvaSaturacao(double drive) {
    std::vector<float> c(PONTOS_SATURACAO);
    curvaSaturacao(drive, c.data());
    return c;
}

std::shared_ptr<audio::AudioBuffer> impulsoReverb(float taxa, double tamanho, const Ruido& ruido, double expoente) {
    // The length is rate × seconds, at least 1 frame.
    const double q = std::floor(static_cast<double>(taxa) * tamanho);
    const std::size_t n = q >= 1.0 ? static_cast<std::size_t>(q) : 1;
    auto b = std::make_shared<audio::AudioBuffer>(2, n, taxa);
    // The decay is the same for both channels: computed once (the costly part), the noise drawn
    // channel after channel as before.
    std::vector<double> decai(n);
    for (std::size_t i = 0; i < n; ++i)
        decai[i] = std::pow(1.0 - static_cast<double>(i) / static_cast<double>(n), expoente);
    for (int c = 0; c < 2; ++c) {
        float* d = b->getChannelData(c);
        // The noise is drawn through all of the left channel, then all of the right, so the result
        // depends on this draw order.
        for (std::size_t i = 0; i < n; ++i) d[i] = static_cast<float>(ruido() * decai[i]);
    }
    return b;
}

std::unique_ptr<audio::ConvolverNode::Resposta> respostaReverb(float taxa, double tamanho, const Ruido& ruido) {
    // A non-finite size falls back to 2.2 seconds.
    return audio::ConvolverNode::prepararResposta(impulsoReverb(taxa, std::isfinite(tamanho) ? tamanho : 2.2, ruido),
                                                  taxa);
}

std::unique_ptr<NoEfeito> prepararEfeito(audio::BaseAudioContext& ctx, const std::string& chave, const Parametros& p,
                                         const Ruido& ruido) {
    // Satur and Reverb take their construction value from p only when p is of their own kind,
    // otherwise from the defaults. An unknown key gives Direto. The effect comes back unmounted.
    switch (tipoDe(chave)) {
        case Tipo::eq: return std::make_unique<Eq>(ctx);
        case Tipo::comp: return std::make_unique<Comp>(ctx);
        case Tipo::filtro: return std::make_unique<Filtro>(ctx);
        case Tipo::satur: return std::make_unique<Satur>(ctx, p.tipo == Tipo::satur ? p.v[0] : parametrosPadrao(Tipo::satur).v[0]);
        case Tipo::eco: return std::make_unique<Eco>(ctx);
        case Tipo::reverb:
            return std::make_unique<Reverb>(ctx, p.tipo == Tipo::reverb ? p.v[0] : parametrosPadrao(Tipo::reverb).v[0],
                                            ruido);
        case Tipo::utility: return std::make_unique<Utility>(ctx);
        case Tipo::limite: return std::make_unique<Limite>(ctx);
        case Tipo::nenhum: break;
    }
    return std::make_unique<Direto>(ctx);
}

// Built with the defaults and mounted at once, so its nodes are live in the context on return.
std::unique_ptr<NoEfeito> criarEfeito(audio::BaseAudioContext& ctx, const std::string& chave, const Ruido& ruido) {
    auto e = prepararEfeito(ctx, chave, parametrosPadrao(tipoDe(chave)), ruido);
    e->montar();
    return e;
}

}  // namespace efeitos
