#include "motor/MotorVivo.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace motor {

MotorVivo::MotorVivo(audio::BaseAudioContext& ctx, std::size_t reserva, std::uint64_t semente)
    : motor_(ctx, OpcoesMotor{semente, reserva}) {
    fidTmp_.reserve(64);
    cidTmp_.reserve(64);
    ctx.setQuantumHook([this](audio::BaseAudioContext&) { quantum(); });
}

MotorVivo::Id MotorVivo::id(const std::string& s) noexcept {
    Id r{};
    std::memcpy(r.data(), s.data(), std::min(s.size(), r.size() - 1));
    return r;
}

bool MotorVivo::igual(const Id& a, const std::string& b) noexcept {
    return b.size() < a.size() && std::strncmp(a.data(), b.c_str(), a.size()) == 0;
}

bool MotorVivo::enviar(Comando& c) noexcept { return comandos_.por(c); }

bool MotorVivo::publicar(std::shared_ptr<const Plano> p) {
    Comando c;
    c.tipo = Tipo::plano;
    c.plano = std::move(p);
    return enviar(c);
}

bool MotorVivo::tocar(double desde) {
    Comando c;
    c.tipo = Tipo::tocar;
    c.x = desde;
    return enviar(c);
}

bool MotorVivo::parar() {
    Comando c;
    c.tipo = Tipo::parar;
    return enviar(c);
}

bool MotorVivo::metronomo(bool ligado) {
    Comando c;
    c.tipo = Tipo::metro;
    c.sim = ligado;
    return enviar(c);
}

bool MotorVivo::vivo(bool ligado) {
    Comando c;
    c.tipo = Tipo::vivo;
    c.sim = ligado;
    return enviar(c);
}

bool MotorVivo::lancar(const std::string& fid, const std::optional<std::string>& clipe) {
    Comando c;
    c.tipo = Tipo::lancar;
    c.fid = id(fid);
    c.sim = clipe.has_value();
    if (clipe) c.cid = id(*clipe);
    return enviar(c);
}

bool MotorVivo::notaLiga(const std::string& fid, int nota, double vel) {
    Comando c;
    c.tipo = Tipo::notaLiga;
    c.fid = id(fid);
    c.n = nota;
    c.x = vel;
    return enviar(c);
}

bool MotorVivo::notaSolta(const std::string& fid, int nota) {
    Comando c;
    c.tipo = Tipo::notaSolta;
    c.fid = id(fid);
    c.n = nota;
    return enviar(c);
}

bool MotorVivo::ouvir(const std::string& fid, int vozOuNota) {
    Comando c;
    c.tipo = Tipo::ouvir;
    c.fid = id(fid);
    c.n = vozOuNota;
    return enviar(c);
}

Publicado MotorVivo::estado() const noexcept {
    Publicado e;
    e.tocando = tocando_.load(std::memory_order_acquire);
    e.posicao = posicao_.load(std::memory_order_relaxed);
    const double f = fimEm_.load(std::memory_order_relaxed);
    if (f >= 0) e.fimEm = f;
    e.primeiraMarca = primeiraMarca_.load(std::memory_order_relaxed);
    e.agora = agora_.load(std::memory_order_relaxed);
    e.picoMestre = pico_.load(std::memory_order_relaxed);
    e.falhas = falhas_.load(std::memory_order_relaxed);
    e.atrasos = atrasos_.load(std::memory_order_relaxed);
    return e;
}

void MotorVivo::recolher() noexcept {
    std::shared_ptr<const Plano> p;
    while (retorno_.tirar(p)) p.reset();
}

void MotorVivo::aposentar(std::shared_ptr<const Plano>& p) noexcept {
    for (auto& s : sobra_)
        if (s && retorno_.por(s)) s.reset();
    if (!p) return;
    if (retorno_.por(p)) return;
    for (auto& s : sobra_)
        if (!s) {
            s = std::move(p);
            return;
        }
    // Every slot is taken: the control side has not collected for a long time. Dropping it here
    // frees memory on the render thread, which is still better than holding it forever.
    p.reset();
}

void MotorVivo::executar(Comando& c) noexcept {
    try {
        fidTmp_.assign(c.fid.data());
        switch (c.tipo) {
            case Tipo::plano: {
                auto velho = motor_.trocarPlano(std::move(c.plano));
                if (motor_.plano()) motor_.aplicarMix(*motor_.plano());
                aposentar(velho);
                break;
            }
            case Tipo::tocar: motor_.tocar(c.x); break;
            case Tipo::parar: motor_.parar(); break;
            case Tipo::metro: motor_.metro = c.sim; break;
            case Tipo::vivo: motor_.ligarVivo(c.sim); break;
            case Tipo::lancar:
                if (c.sim) {
                    cidTmp_.assign(c.cid.data());
                    motor_.lancar(fidTmp_, cidTmp_);
                } else {
                    motor_.lancar(fidTmp_, std::nullopt);
                }
                break;
            case Tipo::notaLiga: {
                if (!motor_.plano()) break;
                const PlanoFaixa* f = motor_.plano()->faixa(fidTmp_);
                if (!f) break;
                if (f->tipo == TipoFaixa::bateria) {
                    motor_.tocarPad(*motor_.plano(), fidTmp_, c.n, c.x);
                    break;
                }
                for (auto& s : seguras_)
                    if (s.nota < 0) {
                        s.s = motor_.notaViva(*motor_.plano(), fidTmp_, c.n, c.x);
                        s.fid = c.fid;
                        s.nota = c.n;
                        break;
                    }
                break;
            }
            case Tipo::notaSolta:
                for (auto& s : seguras_)
                    if (s.nota == c.n && s.fid == c.fid) {
                        motor_.soltar(s.s);
                        s.nota = -1;
                    }
                break;
            case Tipo::ouvir:
                if (motor_.plano()) motor_.ouvir(*motor_.plano(), fidTmp_, c.n);
                break;
        }
    } catch (...) {
        ++motor_.falhas;
    }
    c.plano.reset();
}

void MotorVivo::quantum() noexcept {
    Comando c;
    while (comandos_.tirar(c)) executar(c);
    motor_.agendar();

    tocando_.store(motor_.tocando, std::memory_order_release);
    posicao_.store(motor_.posicao(), std::memory_order_relaxed);
    fimEm_.store(motor_.fimEm ? *motor_.fimEm : -1.0, std::memory_order_relaxed);
    if (!motor_.marcas().empty()) primeiraMarca_.store(motor_.marcas().front().t, std::memory_order_relaxed);
    agora_.store(motor_.ctx.currentTime(), std::memory_order_relaxed);
    falhas_.store(motor_.falhas, std::memory_order_relaxed);
    atrasos_.store(motor_.atrasos, std::memory_order_relaxed);
    // The master meter reads the last quantum the destination mixed.
    const audio::AudioBus& b = motor_.ctx.destination().result();
    float pico = 0;
    if (!b.silent())
        for (int ch = 0; ch < b.channels(); ++ch) {
            const float* d = b.channel(ch);
            for (int i = 0; i < audio::kRenderQuantum; ++i) pico = std::max(pico, std::fabs(d[i]));
        }
    pico_.store(pico, std::memory_order_relaxed);
}

}  // namespace motor
