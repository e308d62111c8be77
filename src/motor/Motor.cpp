// Construction, master chain, returns, channel strips and the mix.
#include "motor/Motor.h"

#include "projeto/normalizar.h"
#include "projeto/teoria.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>

namespace motor {

namespace {

using audio::AudioParam;

constexpr double CONSTANTE_MIX = 0.01;

void poe(AudioParam& p, double v, bool imediato, double agora) noexcept {
    if (!std::isfinite(v)) return;
    // A refusal (a full list on the rendering thread) leaves the param as it was.
    if (imediato)
        static_cast<void>(p.setValueAtTime(std::nothrow, static_cast<float>(v), 0.0));
    else
        static_cast<void>(p.setTargetAtTime(std::nothrow, static_cast<float>(v), agora, CONSTANTE_MIX));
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

    canais_.reserve(256);
    marcas_.reserve(4096);
    // Every strip connects into these three.
    mestre->reservarLigacoes(300);
    reverb->reservarLigacoes(300);
    eco->reservarLigacoes(300);
    fontes_.reserve(512);
    pendentes_.reserve(8192);
    log_.reserve(1024);
    // One queued launch and one playing clip per track, for as many tracks as a project holds.
    fila_.reserve(projeto::MAX_FAIXAS);
    tocandoVivo_.reserve(projeto::MAX_FAIXAS);

    // The wavetables are built here, so render code only reads them.
    for (int q = 0; q < 8; ++q) ondas_[static_cast<std::size_t>(q)] = fazerOnda(q);
    if (o.reserva > 0) {
        const std::size_t k = o.reserva;
        ctx.reserve<audio::OscillatorNode>(k);
        ctx.reserve<audio::GainNode>(k * 2);
        // A note's filter takes every unison voice (render code cannot make room later).
        ctx.reserve<audio::BiquadFilterNode>(k, Sintese::MAX_ONDAS_NO_FILTRO);
        ctx.reserve<audio::AudioBufferSourceNode>(k);
    }
}

// The strips and effects belong to the engine, not to the context: they leave the graph before
// they go, so a context that renders on (with another engine) never meets them. Called with
// nobody rendering the context.
Motor::~Motor() {
    for (auto& c : canais_) {
        for (auto& [id, no] : c->rack)
            if (no) no->descartar();
        for (auto& n : c->nos) ctx.retirar(*n);
    }
}

Espelho::Faixa* Espelho::faixa(const std::string& id) noexcept {
    for (auto& f : faixas)
        if (f.id == id) return &f;
    return nullptr;
}

namespace {

// A strip outside the graph: entrada -> duck -> pan -> vol, vol -> meter and the two sends. The
// rest of the wiring (the rack, the master, the returns) is made when it is installed.
std::unique_ptr<Canal> fazerCanal(audio::BaseAudioContext& ctx, const std::string& id, int indice) {
    auto c = std::make_unique<Canal>();
    c->id = id;
    c->indice = indice;
    auto fazer = [&](auto u) {
        auto* n = u.get();
        n->reservarLigacoes(6);
        c->nos.push_back(std::move(u));
        return n;
    };
    c->entrada = fazer(ctx.avulso<audio::GainNode>());
    c->entrada->reservarLigacoes(Motor::MAX_VOZES);  // every note and hit sounding at once connects into it
    c->duck = fazer(ctx.avulso<audio::GainNode>());
    c->pan = fazer(ctx.avulso<audio::StereoPannerNode>());
    c->vol = fazer(ctx.avulso<audio::GainNode>({{}, 0.0f}));
    audio::AnalyserOptions ao;
    ao.fftSize = 256;
    c->medidor = fazer(ctx.avulso<audio::AnalyserNode>(ao));
    c->rev = fazer(ctx.avulso<audio::GainNode>({{}, 0.0f}));
    c->eco = fazer(ctx.avulso<audio::GainNode>({{}, 0.0f}));
    c->entrada->connect(*c->duck);
    c->duck->connect(*c->pan).connect(*c->vol);
    c->vol->connect(*c->rev);
    c->vol->connect(*c->eco);
    c->rack.reserve(16);
    c->assinatura.reserve(64);
    return c;
}

std::uint64_t sementeReverb(std::uint64_t semente, const std::string& eid, double tamanho) {
    std::uint64_t bits = 0;
    static_assert(sizeof(bits) == sizeof(tamanho));
    std::memcpy(&bits, &tamanho, sizeof(bits));
    return semente ^ (std::hash<std::string>{}(eid) * 0x9E3779B97F4A7C15ULL) ^ (bits * 0xC2B2AE3D27D4EB4FULL);
}

}  // namespace

Preparo preparar(audio::BaseAudioContext& ctx, const Plano& p, Espelho& e, std::uint64_t semente) {
    Preparo pr;
    for (const auto& f : p.faixas) {
        const std::string& fid = f.f->id;
        Espelho::Faixa* ef = e.faixa(fid);
        if (!ef) {
            const int indice = static_cast<int>(e.faixas.size());
            pr.canais.push_back(fazerCanal(ctx, fid, indice));
            e.faixas.push_back({fid, indice, {}});
            ef = &e.faixas.back();
        }
        auto reverbDe = [&](const EfeitoPlano& x) {
            wav::Aleatorio g(sementeReverb(semente, x.id, x.p.v[0]));
            return [g]() mutable { return g.bipolar(); };
        };
        bool igual = ef->rack.size() == f.efeitos.size();
        for (std::size_t i = 0; igual && i < f.efeitos.size(); ++i) igual = ef->rack[i].id == f.efeitos[i].id;
        std::vector<Espelho::Efeito> rack;
        rack.reserve(f.efeitos.size());
        if (!igual) {
            Preparo::Rack r;
            r.fid = fid;
            for (const auto& x : f.efeitos) {
                auto velho = std::find_if(ef->rack.begin(), ef->rack.end(), [&](const auto& v) { return v.id == x.id; });
                std::unique_ptr<efeitos::NoEfeito> no;
                if (velho == ef->rack.end()) {
                    const auto ruido = reverbDe(x);
                    no = efeitos::prepararEfeito(ctx, x.tipo, x.p, ruido);
                    rack.push_back({x.id, x.tipo, x.p.v[0]});
                } else {
                    rack.push_back(*velho);
                }
                r.efeitos.emplace_back(x.id, std::move(no));
                if (!r.assinatura.empty()) r.assinatura += ',';
                r.assinatura += x.id;
            }
            pr.racks.push_back(std::move(r));
        } else {
            rack = ef->rack;
        }
        // A reverb whose size changed gets a new response.
        for (std::size_t i = 0; i < f.efeitos.size(); ++i) {
            const auto& x = f.efeitos[i];
            if (x.p.tipo != efeitos::Tipo::reverb || rack[i].tipo != x.tipo || rack[i].tamanho == x.p.v[0]) continue;
            const auto ruido = reverbDe(x);
            pr.respostas.push_back({fid, x.id, efeitos::respostaReverb(ctx.sampleRate(), x.p.v[0], ruido)});
            rack[i].tamanho = x.p.v[0];
        }
        ef->rack = std::move(rack);
    }
    return pr;
}

Canal* Motor::canalExistente(const std::string& id) noexcept {
    for (auto& c : canais_)
        if (c->id == id) return c.get();
    return nullptr;
}

Canal& Motor::canal(const std::string& id) {
    if (Canal* c = canalExistente(id)) return *c;
    Espelho::Faixa* ef = espelho_.faixa(id);
    const int indice = ef ? ef->indice : static_cast<int>(espelho_.faixas.size());
    if (!ef) espelho_.faixas.push_back({id, indice, {}});
    Preparo pr;
    pr.canais.push_back(fazerCanal(ctx, id, indice));
    instalar(pr);
    return *canais_.back();
}

void Motor::instalar(Preparo& pr) noexcept {
    for (auto& u : pr.canais) {
        if (!u) continue;
        Canal& c = *u;
        for (auto& n : c.nos) ctx.adotar(*n);
        ligar(*c.vol, *mestre);
        if (opcoes_.medidores) ligar(*c.vol, *c.medidor);
        ligar(*c.rev, *reverb);
        ligar(*c.eco, *eco);
        if (canais_.size() == canais_.capacity()) canais_.reserve(canais_.size() * 2);  // past the reservation
        canais_.push_back(std::move(u));
    }
    for (auto& r : pr.racks) {
        Canal* c = canalExistente(r.fid);
        if (!c) continue;
        for (auto& [id, no] : r.efeitos) {
            if (no) {
                no->montar();
                continue;
            }
            for (auto& [vid, velho] : c->rack)
                if (velho && vid == id) {
                    no = std::move(velho);
                    break;
                }
        }
        // What is left of the old rack leaves the graph; its records go back with the preparation.
        for (auto& [vid, velho] : c->rack)
            if (velho) velho->descartar();
        c->entrada->disconnect();
        for (auto& [id, no] : r.efeitos)
            if (no) no->sai().disconnect();
        audio::AudioNode* ant = c->entrada;
        for (auto& [id, no] : r.efeitos) {
            if (!no) continue;
            ligar(*ant, no->ent());
            ant = &no->sai();
        }
        ligar(*ant, *c->duck);
        std::swap(c->rack, r.efeitos);
        std::swap(c->assinatura, r.assinatura);
    }
    const double agora = ctx.currentTime();
    for (auto& x : pr.respostas) {
        Canal* c = canalExistente(x.fid);
        if (!c) continue;
        for (auto& [id, no] : c->rack)
            if (no && id == x.eid) {
                no->trocarResposta(x.r, agora);
                break;
            }
    }
}

void Motor::aplicarMix(const Plano& p, bool imediato) {
    if (!opcoes_.tempoReal) {
        Preparo pr = preparar(ctx, p, espelho_, opcoes_.semente);
        instalar(pr);
    }
    const double agora = ctx.currentTime();
    const double taxa = ctx.sampleRate();
    const int maior = latenciaFaixas(p, taxa);
    // Whole frames, a millionth of a frame short: a time on a frame boundary plus the delay must
    // not round up to the frame after (sources start at the first frame at or after their time).
    auto atraso = [&](int quadros) { return quadros > 0 ? (quadros - 1e-6) / taxa : 0.0; };
    atrasoMax_ = atraso(maior);
    for (const auto& f : p.faixas) {
        Canal* c = canalExistente(f.f->id);
        if (!c) continue;
        c->compensa = atraso(maior - latenciaFaixa(f, taxa));
        // A strip made now has nothing to glide from: its first levels apply at once. A fresh
        // record in the rack knows it has never been set.
        const bool im = imediato || c->fresca;
        c->fresca = false;
        for (std::size_t i = 0; i < c->rack.size() && i < f.efeitos.size(); ++i)
            if (c->rack[i].second && c->rack[i].first == f.efeitos[i].id)
                c->rack[i].second->ajustar(f.efeitos[i].p, p.bpm, im);
        poe(c->vol->gain(), f.ativa ? f.vol : 0.0, im, agora);
        poe(c->pan->pan(), f.pan, im, agora);
        poe(c->rev->gain(), f.rev, im, agora);
        poe(c->eco->gain(), f.eco, im, agora);
    }
    for (auto& c : canais_)
        if (!p.faixa(c->id)) {
            em(c->vol->gain()).setTargetAtTime(0.0f, agora, CONSTANTE_MIX);
        }
    poe(mestre->gain(), p.mestre, imediato, agora);
    poe(eco->delayTime(), std::min(2.0, 3.0 * p.segCasa()), imediato, agora);
}

void Motor::nivel(const std::string& fid, Nivel campo, double v) noexcept {
    const double agora = ctx.currentTime();
    if (campo == Nivel::mestre) {
        poe(mestre->gain(), v, false, agora);
        return;
    }
    Canal* c = canalExistente(fid);
    if (!c) return;
    switch (campo) {
        case Nivel::vol: poe(c->vol->gain(), v, false, agora); break;
        case Nivel::pan: poe(c->pan->pan(), v, false, agora); break;
        case Nivel::rev: poe(c->rev->gain(), v, false, agora); break;
        case Nivel::eco: poe(c->eco->gain(), v, false, agora); break;
        case Nivel::mestre: break;
    }
}

void Motor::bombear(const Plano& p, double t) noexcept {
    for (const auto& f : p.faixas) {
        if (f.duck == 0) continue;
        Canal* c = canalExistente(f.f->id);
        if (!c) continue;
        em(c->duck->gain())
            .setTargetAtTime(static_cast<float>(1.0 - 0.8 * f.duck), t, 0.006)
            .setTargetAtTime(1.0f, t + 0.05, 0.07);
    }
}

std::shared_ptr<const Plano> Motor::trocarPlano(std::shared_ptr<const Plano> p) noexcept {
    std::swap(plano_, p);
    return p;
}

}  // namespace motor
