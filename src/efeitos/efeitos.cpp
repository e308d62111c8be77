#include "efeitos/efeitos.h"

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

constexpr double CONSTANTE_GLIDE = 0.015;
const double NADA = std::numeric_limits<double>::quiet_NaN();

double db(double x) { return std::pow(10.0, x / 20.0); }

const char* const CHAVES[] = {"eq", "comp", "filtro", "satur", "eco", "reverb", "utility", "limite"};

// The catalogue entry of each kind, looked up once at start-up (automation reads it every casa).
const std::array<const projeto::TipoEfeito*, 8> POR_TIPO = [] {
    std::array<const projeto::TipoEfeito*, 8> r{};
    for (std::size_t i = 0; i < r.size(); ++i) r[i] = projeto::tipoEfeito(CHAVES[i]);
    return r;
}();

const projeto::TipoEfeito* catalogo(Tipo t) {
    if (t == Tipo::nenhum) return nullptr;
    return POR_TIPO[static_cast<std::size_t>(t)];
}

// "1/4" -> 0.25, "2" -> 2; nullopt when the text is not a number or a fraction.
std::optional<double> lerRitmo(const std::string& s) {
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
    Direto(audio::BaseAudioContext& ctx) : NoEfeito(ctx, Tipo::nenhum) { ent_->connect(*sai_); }
    void ajustar(const Parametros&, double, bool, std::optional<double>) noexcept override {}
};

class Eq : public NoEfeito {
public:
    explicit Eq(audio::BaseAudioContext& ctx) : NoEfeito(ctx, Tipo::eq) {
        hp_ = guardar(ctx.createBiquadFilter({{}, BiquadFilterType::highpass}));
        baixo_ = guardar(ctx.createBiquadFilter({{}, BiquadFilterType::lowshelf, 1.0f, 0.0f, 110.0f}));
        medio_ = guardar(ctx.createBiquadFilter({{}, BiquadFilterType::peaking, 0.9f, 0.0f, 1000.0f}));
        alto_ = guardar(ctx.createBiquadFilter({{}, BiquadFilterType::highshelf, 1.0f, 0.0f, 7000.0f}));
        ent_->connect(*hp_).connect(*baixo_).connect(*medio_).connect(*alto_).connect(*sai_);
    }
    void ajustar(const Parametros& p, double, bool im, std::optional<double> q) noexcept override {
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
        c_ = guardar(ctx.createDynamicsCompressor(o));
        g_ = guardar(ctx.createGain());
        ent_->connect(*c_).connect(*g_).connect(*sai_);
    }
    void ajustar(const Parametros& p, double, bool im, std::optional<double> q) noexcept override {
        const double t = q ? *q : ctx_.currentTime();
        glide(c_->threshold(), p.v[0], im, t, m_[0]);
        glide(c_->ratio(), p.v[1], im, t, m_[1]);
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
        f_ = guardar(ctx.createBiquadFilter({}));
        lfo_ = guardar(ctx.createOscillator({}));
        fontes_.push_back(lfo_);
        prof_ = guardar(ctx.createGain({{}, 0.0f}));
        ent_->connect(*f_).connect(*sai_);
        lfo_->connect(*prof_);
        prof_->connect(f_->frequency());
        lfo_->start(ctx.currentTime());
    }
    void ajustar(const Parametros& p, double bpm, bool im, std::optional<double> q) noexcept override {
        const double t = q ? *q : ctx_.currentTime();
        const int tipo = static_cast<int>(p.v[0]);
        f_->setType(tipo == 1 ? BiquadFilterType::highpass
                              : tipo == 2 ? BiquadFilterType::bandpass : BiquadFilterType::lowpass);
        glide(f_->frequency(), p.v[1], im, t, m_[0]);
        glide(f_->Q(), p.v[2], im, t, m_[1]);
        glide(prof_->gain(), p.v[1] * 0.8 * p.v[3], im, t, m_[2]);
        const double n = p.v[4] > 0 && std::isfinite(p.v[4]) ? p.v[4] : 1.0;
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
    explicit Satur(audio::BaseAudioContext& ctx) : NoEfeito(ctx, Tipo::satur) {
        seco_ = guardar(ctx.createGain());
        audio::WaveShaperOptions o;
        o.oversample = audio::OverSampleType::x2;
        ws_ = guardar(ctx.createWaveShaper(o));
        molhado_ = guardar(ctx.createGain());
        saida_ = guardar(ctx.createGain());
        ent_->connect(*seco_).connect(*saida_);
        ent_->connect(*ws_).connect(*molhado_).connect(*saida_);
        saida_->connect(*sai_);
    }
    void ajustar(const Parametros& p, double, bool im, std::optional<double> q) noexcept override {
        const double t = q ? *q : ctx_.currentTime();
        if (!(p.v[0] == drive_)) {
            try {
                ws_->setCurve(curvaSaturacao(p.v[0]));
                drive_ = p.v[0];
                ++reconstrucoes_;
            } catch (...) {
                // out of memory: the previous curve stays
            }
        }
        glide(seco_->gain(), 1.0 - p.v[1], im, t, m_[0]);
        glide(molhado_->gain(), p.v[1], im, t, m_[1]);
        glide(saida_->gain(), db(p.v[2]), im, t, m_[2]);
    }

private:
    audio::GainNode *seco_, *molhado_, *saida_;
    audio::WaveShaperNode* ws_;
    double drive_ = NADA;
    double m_[3] = {NADA, NADA, NADA};
};

class Eco : public NoEfeito {
public:
    explicit Eco(audio::BaseAudioContext& ctx) : NoEfeito(ctx, Tipo::eco) {
        seco_ = guardar(ctx.createGain());
        audio::DelayOptions o;
        o.maxDelayTime = 4.0;
        d_ = guardar(ctx.createDelay(o));
        lp_ = guardar(ctx.createBiquadFilter({}));
        volta_ = guardar(ctx.createGain());
        molhado_ = guardar(ctx.createGain());
        ent_->connect(*seco_).connect(*sai_);
        ent_->connect(*d_).connect(*lp_);
        lp_->connect(*volta_).connect(*d_);
        lp_->connect(*molhado_).connect(*sai_);
    }
    void ajustar(const Parametros& p, double bpm, bool im, std::optional<double> q) noexcept override {
        const double t = q ? *q : ctx_.currentTime();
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

class Reverb : public NoEfeito {
public:
    Reverb(audio::BaseAudioContext& ctx, Ruido ruido) : NoEfeito(ctx, Tipo::reverb), ruido_(std::move(ruido)) {
        seco_ = guardar(ctx.createGain());
        lp_ = guardar(ctx.createBiquadFilter({}));
        conv_ = guardar(ctx.createConvolver({}));
        molhado_ = guardar(ctx.createGain());
        ent_->connect(*seco_).connect(*sai_);
        ent_->connect(*lp_).connect(*conv_).connect(*molhado_).connect(*sai_);
    }
    void ajustar(const Parametros& p, double, bool im, std::optional<double> q) noexcept override {
        const double t = q ? *q : ctx_.currentTime();
        if (!(p.v[0] == tamanho_)) {
            try {
                conv_->setBuffer(impulsoReverb(ctx_.sampleRate(), p.v[0], ruido_));
                tamanho_ = p.v[0];
                ++reconstrucoes_;
            } catch (...) {
                // out of memory: the previous impulse stays
            }
        }
        glide(lp_->frequency(), p.v[1], im, t, m_[0]);
        glide(seco_->gain(), 1.0 - p.v[2] * 0.5, im, t, m_[1]);
        glide(molhado_->gain(), p.v[2], im, t, m_[2]);
    }

private:
    Ruido ruido_;
    audio::GainNode *seco_, *molhado_;
    audio::BiquadFilterNode* lp_;
    audio::ConvolverNode* conv_;
    double tamanho_ = NADA;
    double m_[3] = {NADA, NADA, NADA};
};

class Utility : public NoEfeito {
public:
    explicit Utility(audio::BaseAudioContext& ctx) : NoEfeito(ctx, Tipo::utility) {
        ent_->setChannelCount(2);
        ent_->setChannelCountMode(audio::ChannelCountMode::explicit_);
        audio::ChannelSplitterOptions so;
        so.numberOfOutputs = 2;
        split_ = guardar(ctx.createChannelSplitter(so));
        audio::ChannelMergerOptions mo;
        mo.numberOfInputs = 2;
        merge_ = guardar(ctx.createChannelMerger(mo));
        for (auto*& g : g_) g = guardar(ctx.createGain());
        pan_ = guardar(ctx.createStereoPanner());
        ganho_ = guardar(ctx.createGain());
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
        entrada_ = guardar(ctx.createGain());
        audio::DynamicsCompressorOptions o;
        o.ratio = 20;
        o.knee = 0;
        o.attack = 0.001f;
        o.release = 0.06f;
        o.threshold = -1;
        c_ = guardar(ctx.createDynamicsCompressor(o));
        saida_ = guardar(ctx.createGain());
        ent_->connect(*entrada_).connect(*c_).connect(*saida_).connect(*sai_);
    }
    void ajustar(const Parametros& p, double, bool im, std::optional<double> q) noexcept override {
        const double t = q ? *q : ctx_.currentTime();
        glide(saida_->gain(), db(p.v[0] + 1.0), im, t, m_[0]);
        glide(entrada_->gain(), db(p.v[1]), im, t, m_[1]);
    }

private:
    audio::GainNode *entrada_, *saida_;
    audio::DynamicsCompressorNode* c_;
    double m_[2] = {NADA, NADA};
};

}  // namespace

Tipo tipoDe(const std::string& chave) {
    for (int i = 0; i < 8; ++i)
        if (chave == CHAVES[i]) return static_cast<Tipo>(i);
    return Tipo::nenhum;
}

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

int indiceNumerico(Tipo t, const std::string& nome) {
    const projeto::TipoEfeito* c = catalogo(t);
    if (!c) return -1;
    for (std::size_t i = 0; i < c->p.size() && i < MAX_PARAMS; ++i)
        if (nome == c->p[i].nome) return c->p[i].escolha ? -1 : static_cast<int>(i);
    return -1;
}

void definir(Parametros& p, int i, double v) noexcept {
    if (i < 0 || i >= MAX_PARAMS || !std::isfinite(v)) return;
    const projeto::TipoEfeito* c = catalogo(p.tipo);
    if (!c || static_cast<std::size_t>(i) >= c->p.size()) return;
    const auto& pe = c->p[static_cast<std::size_t>(i)];
    if (pe.escolha) return;
    p.v[static_cast<std::size_t>(i)] = std::clamp(v, pe.min, pe.max);
}

NoEfeito::NoEfeito(audio::BaseAudioContext& ctx, Tipo t) : ctx_(ctx), tipo_(t) {
    ent_ = guardar(ctx.createGain());
    sai_ = guardar(ctx.createGain());
}

void NoEfeito::ajustar(const Parametros&, double, bool, std::optional<double>) noexcept {}

void NoEfeito::glide(AudioParam& p, double v, bool imediato, double quando, double& memo) noexcept {
    if (!std::isfinite(v)) return;
    try {
        // A param never set by us (memo still NaN: a fresh effect) has nothing to glide from.
        if (imediato || std::isnan(memo)) {
            p.setValueAtTime(static_cast<float>(v), 0.0);
        } else {
            if (v == memo) return;
            p.setTargetAtTime(static_cast<float>(v), std::max(0.0, quando), CONSTANTE_GLIDE);
        }
        memo = v;
    } catch (...) {
        // the param refused the value (out of its range); it keeps what it had
    }
}

void NoEfeito::descartar() noexcept {
    for (auto* f : fontes_) {
        try {
            f->stop(ctx_.currentTime());
        } catch (...) {
        }
    }
    for (auto* n : nos_) {
        try {
            n->disconnect();
        } catch (...) {
        }
    }
    for (auto* n : nos_) n->release();
    nos_.clear();
    fontes_.clear();
}

std::vector<float> curvaSaturacao(double drive) {
    const double k = db(drive);
    const double norm = std::tanh(k);
    std::vector<float> c(2048);
    for (int i = 0; i < 2048; ++i) {
        const double x = static_cast<double>(i) / 2047.0 * 2.0 - 1.0;
        c[static_cast<std::size_t>(i)] = static_cast<float>(std::tanh(k * x) / norm);
    }
    return c;
}

std::shared_ptr<audio::AudioBuffer> impulsoReverb(float taxa, double tamanho, const Ruido& ruido, double expoente) {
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
        for (std::size_t i = 0; i < n; ++i) d[i] = static_cast<float>(ruido() * decai[i]);
    }
    return b;
}

std::unique_ptr<NoEfeito> criarEfeito(audio::BaseAudioContext& ctx, const std::string& chave, Ruido ruido) {
    switch (tipoDe(chave)) {
        case Tipo::eq: return std::make_unique<Eq>(ctx);
        case Tipo::comp: return std::make_unique<Comp>(ctx);
        case Tipo::filtro: return std::make_unique<Filtro>(ctx);
        case Tipo::satur: return std::make_unique<Satur>(ctx);
        case Tipo::eco: return std::make_unique<Eco>(ctx);
        case Tipo::reverb: return std::make_unique<Reverb>(ctx, std::move(ruido));
        case Tipo::utility: return std::make_unique<Utility>(ctx);
        case Tipo::limite: return std::make_unique<Limite>(ctx);
        case Tipo::nenhum: break;
    }
    return std::make_unique<Direto>(ctx);
}

}  // namespace efeitos
