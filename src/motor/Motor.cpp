// Construction, master chain, returns, channel strips and the mix.
#include "motor/Motor.h"

#include "projeto/teoria.h"

#include <algorithm>
#include <cmath>

namespace motor {

namespace {

using audio::AudioParam;

constexpr double CONSTANTE_MIX = 0.01;

void poe(AudioParam& p, double v, bool imediato, double agora) {
    if (!std::isfinite(v)) return;
    if (imediato)
        p.setValueAtTime(static_cast<float>(v), 0.0);
    else
        p.setTargetAtTime(static_cast<float>(v), agora, CONSTANTE_MIX);
}

}  // namespace

std::vector<float> curvaTeto() {
    std::vector<float> c(4096);
    const double joelho = 0.8, topo = 0.966, faixa = topo - joelho;
    for (int i = 0; i < 4096; ++i) {
        const double x = static_cast<double>(i) / 4095.0 * 4.0 - 2.0;
        const double a = std::fabs(x);
        const double y = a <= joelho ? a : joelho + faixa * std::tanh((a - joelho) / faixa);
        c[static_cast<std::size_t>(i)] = static_cast<float>(x < 0 ? -y : y);
    }
    return c;
}

CadeiaMestre montarMestre(audio::BaseAudioContext& ctx) {
    CadeiaMestre m;
    m.mestre = ctx.createGain({{}, 0.85f});
    audio::DynamicsCompressorOptions co;
    co.threshold = -14;
    co.ratio = 2.5f;
    co.knee = 6;
    co.attack = 0.01f;
    co.release = 0.2f;
    m.cola = ctx.createDynamicsCompressor(co);
    audio::DynamicsCompressorOptions lo;
    lo.threshold = -1.5f;
    lo.ratio = 20;
    lo.knee = 0;
    lo.attack = 0.002f;
    lo.release = 0.08f;
    m.limite = ctx.createDynamicsCompressor(lo);
    m.tetoEnt = ctx.createGain({{}, 0.5f});
    audio::WaveShaperOptions wo;
    wo.curve = curvaTeto();
    m.teto = ctx.createWaveShaper(wo);
    m.tetoSai = ctx.createGain({{}, 1.0f});
    m.mestre->connect(*m.cola).connect(*m.limite).connect(*m.tetoEnt).connect(*m.teto).connect(*m.tetoSai);
    m.tetoSai->connect(ctx.destination());
    return m;
}

Motor::Motor(audio::BaseAudioContext& c, const OpcoesMotor& o) : ctx(c), opcoes_(o), acaso_(o.semente) {
    const float taxa = ctx.sampleRate();
    // Noise buffer: one second of white noise, every burst reads from it.
    const std::size_t n = static_cast<std::size_t>(taxa);
    ruido_ = ctx.createBuffer(1, n, taxa);
    float* r = ruido_->getChannelData(0);
    for (std::size_t i = 0; i < n; ++i) r[i] = static_cast<float>(acaso_.bipolar());

    // Master chain.
    static_cast<CadeiaMestre&>(*this) = montarMestre(ctx);
    audio::AnalyserOptions ao;
    ao.fftSize = 1024;
    medidor = ctx.createAnalyser(ao);
    if (opcoes_.medidores) tetoSai->connect(*medidor);

    // Shared reverb: 2.4 s impulse, (1 - i/n)^3.2 decay, independent noise per channel.
    {
        auto imp = efeitos::impulsoReverb(taxa, 2.4, [this] { return acaso_.bipolar(); }, 3.2);
        audio::ConvolverOptions cvo;
        cvo.buffer = imp;
        reverb = ctx.createConvolver(cvo);
        auto* volta = ctx.createGain({{}, 0.8f});
        reverb->connect(*volta).connect(*mestre);
    }
    // Tempo echo: delay -> lowpass 3200 -> feedback 0.36 back in, and a 0.7 return to the master.
    {
        audio::DelayOptions dop;
        dop.maxDelayTime = 2.0;
        dop.delayTime = 0.363f;
        eco = ctx.createDelay(dop);
        auto* lp = ctx.createBiquadFilter({{}, audio::BiquadFilterType::lowpass, 1.0f, 0.0f, 3200.0f});
        auto* volta = ctx.createGain({{}, 0.36f});
        auto* retorno = ctx.createGain({{}, 0.7f});
        eco->connect(*lp);
        lp->connect(*volta).connect(*eco);
        lp->connect(*retorno).connect(*mestre);
    }

    marcas_.reserve(4096);
    fontes_.reserve(512);
    pendentes_.reserve(8192);
    log_.reserve(1024);
    fila_.reserve(64);
    tocandoVivo_.reserve(64);

    if (o.reserva > 0) {
        for (int q = 0; q < 8; ++q) onda(q);
        const std::size_t k = o.reserva;
        ctx.reserve<audio::OscillatorNode>(k);
        ctx.reserve<audio::GainNode>(k * 2);
        ctx.reserve<audio::BiquadFilterNode>(k);
        ctx.reserve<audio::AudioBufferSourceNode>(k);
    }
}

Motor::~Motor() = default;

Canal* Motor::canalExistente(const std::string& id) {
    auto it = canais_.find(id);
    return it == canais_.end() ? nullptr : it->second.get();
}

Canal& Motor::canal(const std::string& id) {
    if (Canal* c = canalExistente(id)) return *c;
    auto c = std::make_unique<Canal>();
    c->id = id;
    c->entrada = ctx.createGain();
    c->duck = ctx.createGain();
    c->pan = ctx.createStereoPanner();
    c->vol = ctx.createGain({{}, 0.0f});
    audio::AnalyserOptions ao;
    ao.fftSize = 256;
    c->medidor = ctx.createAnalyser(ao);
    c->rev = ctx.createGain({{}, 0.0f});
    c->eco = ctx.createGain({{}, 0.0f});
    c->entrada->connect(*c->duck);
    c->duck->connect(*c->pan).connect(*c->vol).connect(*mestre);
    if (opcoes_.medidores) c->vol->connect(*c->medidor);
    c->vol->connect(*c->rev).connect(*reverb);
    c->vol->connect(*c->eco).connect(*eco);
    Canal& r = *c;
    canais_.emplace(id, std::move(c));
    return r;
}

void Motor::montarRack(const PlanoFaixa& f, Canal& c, double bpm, bool imediato) {
    bool igual = c.rack.size() == f.efeitos.size();
    for (std::size_t i = 0; igual && i < f.efeitos.size(); ++i) igual = c.rack[i].first == f.efeitos[i].id;
    if (!igual) {
        c.entrada->disconnect();
        for (auto& [id, no] : c.rack) no->sai().disconnect();
        std::vector<std::pair<std::string, std::unique_ptr<efeitos::NoEfeito>>> novo;
        novo.reserve(f.efeitos.size());
        for (const auto& e : f.efeitos) {
            std::unique_ptr<efeitos::NoEfeito> no;
            for (auto& [id, velho] : c.rack)
                if (velho && id == e.id) {
                    no = std::move(velho);
                    break;
                }
            if (!no) no = efeitos::criarEfeito(ctx, e.tipo, [this] { return acaso_.bipolar(); });
            novo.emplace_back(e.id, std::move(no));
        }
        for (auto& [id, velho] : c.rack)
            if (velho) velho->descartar();
        c.rack = std::move(novo);
        audio::AudioNode* ant = c.entrada;
        for (auto& [id, no] : c.rack) {
            ant->connect(no->ent());
            ant = &no->sai();
        }
        ant->connect(*c.duck);
        c.assinatura.clear();
        for (std::size_t i = 0; i < f.efeitos.size(); ++i) {
            if (i) c.assinatura += ',';
            c.assinatura += f.efeitos[i].id;
        }
    }
    // A fresh record has nothing to glide from: its first setting applies at once (the effect
    // knows it has never been set).
    for (std::size_t i = 0; i < c.rack.size(); ++i) c.rack[i].second->ajustar(f.efeitos[i].p, bpm, imediato);
}

void Motor::aplicarMix(const Plano& p, bool imediato) {
    const double agora = ctx.currentTime();
    try {
        for (const auto& f : p.faixas) {
            // A strip made now has nothing to glide from: its first levels apply at once.
            const bool im = imediato || !canalExistente(f.f->id);
            Canal& c = canal(f.f->id);
            montarRack(f, c, p.bpm, im);
            poe(c.vol->gain(), f.ativa ? f.vol : 0.0, im, agora);
            poe(c.pan->pan(), f.pan, im, agora);
            poe(c.rev->gain(), f.rev, im, agora);
            poe(c.eco->gain(), f.eco, im, agora);
        }
        for (auto& [id, c] : canais_)
            if (!p.faixa(id)) c->vol->gain().setTargetAtTime(0.0f, agora, CONSTANTE_MIX);
        poe(mestre->gain(), p.mestre, imediato, agora);
        poe(eco->delayTime(), std::min(2.0, 3.0 * p.segCasa()), imediato, agora);
    } catch (const std::exception&) {
        ++falhas;
    }
}

void Motor::bombear(const Plano& p, double t) noexcept {
    for (const auto& f : p.faixas) {
        if (f.duck == 0) continue;
        Canal* c = canalExistente(f.f->id);
        if (!c) continue;
        try {
            c->duck->gain().setTargetAtTime(static_cast<float>(1.0 - 0.8 * f.duck), t, 0.006);
            c->duck->gain().setTargetAtTime(1.0f, t + 0.05, 0.07);
        } catch (...) {
            ++falhas;
        }
    }
}

std::shared_ptr<const Plano> Motor::trocarPlano(std::shared_ptr<const Plano> p) noexcept {
    std::swap(plano_, p);
    return p;
}

}  // namespace motor
