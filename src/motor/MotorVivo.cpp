#include "motor/MotorVivo.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>

namespace motor {

namespace {

// Largest |x| over a quantum of every channel of a bus. The magnitudes are compared as the integer
// bits of |x| (same order for finite floats), which the compiler turns into vector maxima.
float picoDe(const audio::AudioBus& b) noexcept {
    if (b.silent()) return 0.0f;
    std::uint32_t m = 0;
    for (int ch = 0; ch < b.channels(); ++ch) {
        const float* d = b.channel(ch);
        for (int i = 0; i < audio::kRenderQuantum; ++i) {
            std::uint32_t u;
            std::memcpy(&u, &d[i], sizeof u);
            u &= 0x7fffffffu;
            m = u > m ? u : m;
        }
    }
    if (m > 0x7f800000u) m = 0x7f800000u;  // a NaN reads as infinity
    float r;
    std::memcpy(&r, &m, sizeof r);
    return r;
}

OpcoesMotor opcoesVivo(std::uint64_t semente, std::size_t reserva) {
    OpcoesMotor o;
    o.semente = semente;
    o.reserva = reserva;
    o.tempoReal = true;
    return o;
}

}  // namespace

MotorVivo::MotorVivo(audio::BaseAudioContext& ctx, std::size_t reserva, std::uint64_t semente)
    : motor_(ctx, opcoesVivo(semente, reserva)) {
    // Room in the graph's lists for the strips and effects that plans will bring (each strip is
    // 7 nodes, an effect up to 14).
    ctx.reservarVivos(8192);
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
    if (p) {
        Espelho antes = montado_;
        c.preparo = std::make_unique<Preparo>(preparar(motor_.ctx, *p, montado_, motor_.semente()));
        c.plano = std::move(p);
        if (!enviar(c)) {
            montado_ = std::move(antes);  // the engine will not see it
            return false;
        }
        return true;
    }
    return enviar(c);
}

int MotorVivo::indiceFaixa(const std::string& fid) const noexcept {
    for (const auto& f : montado_.faixas)
        if (f.id == fid) return f.indice < MAX_PICOS ? f.indice : -1;
    return -1;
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
    c.n = static_cast<int>(sessao_ + 1);
    if (!enviar(c)) return false;
    ++sessao_;
    espelho_ = EstadoVivo{};
    espelho_.ligado = ligado;
    seqFila_.clear();
    return true;
}

bool MotorVivo::lancar(const std::string& fid, const std::optional<std::string>& clipe) {
    // The engine keeps launched ids in strings that hold them without allocating.
    if (fid.size() > MAX_ID_LANCADO || (clipe && clipe->size() > MAX_ID_LANCADO)) return false;
    Comando c;
    c.tipo = Tipo::lancar;
    c.fid = id(fid);
    c.sim = clipe.has_value();
    if (clipe) c.cid = id(*clipe);
    c.seq = seq_ + 1;
    if (!enviar(c)) return false;
    ++seq_;
    if (espelho_.ligado) {
        // As the engine's queue: a new launch for a queued track replaces it in its place.
        const std::string f(c.fid.data());
        const std::optional<std::string> id = clipe ? std::optional<std::string>(c.cid.data()) : std::nullopt;
        std::size_t i = 0;
        while (i < espelho_.fila.size() && espelho_.fila[i].first != f) ++i;
        if (i == espelho_.fila.size()) {
            espelho_.fila.emplace_back(f, id);
            seqFila_.push_back(c.seq);
        } else {
            espelho_.fila[i].second = id;
            seqFila_[i] = c.seq;
        }
    }
    return true;
}

const EstadoVivo& MotorVivo::estadoVivo() {
    EventoVivo e;
    while (eventos_.tirar(e)) {
        if (e.sessao != sessao_ || !espelho_.ligado) continue;
        if (e.limpo) {
            espelho_.tocando.clear();
            espelho_.log.clear();
            continue;
        }
        const std::string f(e.fid.data());
        const std::optional<std::string> id = e.temClipe ? std::optional<std::string>(e.cid.data()) : std::nullopt;
        espelho_.log.push_back({f, id, e.n});
        auto it = std::find_if(espelho_.tocando.begin(), espelho_.tocando.end(),
                               [&](const auto& t) { return t.first == f; });
        if (id) {
            if (it != espelho_.tocando.end())
                it->second = {*id, e.n};
            else
                espelho_.tocando.push_back({f, {*id, e.n}});
        } else if (it != espelho_.tocando.end()) {
            espelho_.tocando.erase(it);
        }
        // Every launch sent up to e.seq was applied on that bar line.
        for (std::size_t i = espelho_.fila.size(); i-- > 0;)
            if (seqFila_[i] <= e.seq) {
                espelho_.fila.erase(espelho_.fila.begin() + static_cast<std::ptrdiff_t>(i));
                seqFila_.erase(seqFila_.begin() + static_cast<std::ptrdiff_t>(i));
            }
    }
    return espelho_;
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

bool MotorVivo::nivel(const std::string& fid, Nivel campo, double v) {
    Comando c;
    c.tipo = Tipo::nivel;
    c.fid = id(fid);
    c.n = static_cast<int>(campo);
    c.x = v;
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
    e.nFaixas = nPicos_.load(std::memory_order_relaxed);
    for (int i = 0; i < e.nFaixas; ++i) e.picosFaixas[static_cast<std::size_t>(i)] = picos_[static_cast<std::size_t>(i)].load(std::memory_order_relaxed);
    return e;
}

void MotorVivo::recolher() noexcept {
    Retorno r;
    while (retorno_.tirar(r)) r = Retorno{};
}

void MotorVivo::aposentar(Retorno& r) noexcept {
    auto vazio = [](const Retorno& x) { return !x.plano && !x.preparo; };
    for (auto& s : sobra_)
        if (!vazio(s) && retorno_.por(s)) s = Retorno{};
    if (vazio(r)) return;
    if (retorno_.por(r)) return;
    for (auto& s : sobra_)
        if (vazio(s)) {
            s = std::move(r);
            return;
        }
    // Every slot is taken: the control side has not collected for a long time. Dropping it here
    // frees memory on the render thread, which is still better than holding it forever.
    r = Retorno{};
}

// Nothing here throws on a real-time engine: ids fit the reserved scratch strings, launches were
// bounded when sent, and the engine schedules through the graph's non-throwing forms.
void MotorVivo::executar(Comando& c) noexcept {
    {
        fidTmp_.assign(c.fid.data());
        switch (c.tipo) {
            case Tipo::plano: {
                if (c.preparo) motor_.instalar(*c.preparo);
                Retorno r;
                r.plano = motor_.trocarPlano(std::move(c.plano));
                r.preparo = std::move(c.preparo);
                if (const Plano* p = motor_.plano()) {
                    motor_.aplicarMix(*p);
                    // A new tempo: audio clips follow it from the next casa.
                    if (motor_.tocando) motor_.retomarNoTempo();
                }
                aposentar(r);
                break;
            }
            case Tipo::tocar: motor_.tocar(c.x); break;
            case Tipo::parar: motor_.parar(); break;
            case Tipo::metro: motor_.metro = c.sim; break;
            case Tipo::vivo:
                sessaoRender_ = static_cast<std::uint32_t>(c.n);
                motor_.ligarVivo(c.sim);
                break;
            case Tipo::lancar:
                seqDrenado_ = c.seq;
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
            case Tipo::nivel: motor_.nivel(fidTmp_, static_cast<Nivel>(c.n), c.x); break;
        }
    }
    c.plano.reset();
}

// Hands the launches the scheduler applied (and a log emptied by a new play) to the control side.
// A full ring keeps the rest in the engine's log for the next quantum.
void MotorVivo::publicarVivo() noexcept {
    if (motor_.limpezas != limpezasVistas_) {
        EventoVivo e;
        e.limpo = true;
        e.sessao = sessaoRender_;
        if (!eventos_.por(e)) return;
        limpezasVistas_ = motor_.limpezas;
    }
    const std::vector<Lancamento>& log = motor_.log();
    std::size_t k = 0;
    for (; k < log.size(); ++k) {
        EventoVivo e;
        e.sessao = sessaoRender_;
        e.seq = seqAplicado_;
        e.fid = id(log[k].fid);
        e.temClipe = log[k].id.has_value();
        if (log[k].id) e.cid = id(*log[k].id);
        e.n = log[k].n;
        if (!eventos_.por(e)) break;
    }
    motor_.esquecerLog(k);
}

void MotorVivo::quantum() noexcept {
    Comando c;
    // When a bar line applies the queue (inside a play command or the scheduler), every launch
    // drained up to then goes with it.
    auto aplicou = [&] {
        if (motor_.aplicacoes != aplicacoesVistas_) {
            aplicacoesVistas_ = motor_.aplicacoes;
            seqAplicado_ = seqDrenado_;
        }
    };
    while (comandos_.tirar(c)) {
        executar(c);
        aplicou();
    }
    motor_.agendar();
    aplicou();
    publicarVivo();

    tocando_.store(motor_.tocando, std::memory_order_release);
    posicao_.store(motor_.posicao(), std::memory_order_relaxed);
    fimEm_.store(motor_.fimEm ? *motor_.fimEm : -1.0, std::memory_order_relaxed);
    if (!motor_.marcas().empty()) primeiraMarca_.store(motor_.marcas().front().t, std::memory_order_relaxed);
    agora_.store(motor_.ctx.currentTime(), std::memory_order_relaxed);
    falhas_.store(motor_.falhas, std::memory_order_relaxed);
    atrasos_.store(motor_.atrasos, std::memory_order_relaxed);
    // The master meter reads the last quantum the destination mixed.
    pico_.store(picoDe(motor_.ctx.destination().result()), std::memory_order_relaxed);
    // Each strip's output, after its fader.
    int n = 0;
    for (const auto& c : motor_.canais()) {
        if (c->indice < 0 || c->indice >= MAX_PICOS) continue;
        picos_[static_cast<std::size_t>(c->indice)].store(picoDe(c->vol->output(0).bus), std::memory_order_relaxed);
        n = std::max(n, c->indice + 1);
    }
    nPicos_.store(n, std::memory_order_relaxed);
}

}  // namespace motor
