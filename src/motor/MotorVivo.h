// MotorVivo: the engine paired with a real-time context. The control side (the application's
// thread) never touches the graph: it posts commands (new plan and mix update, play, stop,
// metronome, live launches, held notes, previews) into a lock-free queue; the engine drains it at
// the start of every quantum, runs the scheduler, and publishes what the screen reads (position,
// transport, song end, meters) in atomics. What is heavy for a new plan (strips, effect records,
// reverb responses) is built here on the control side (publicar) and travels with the plan; the
// plan and what it replaced come back through a return queue and are freed by the control side,
// never on the render thread.
#pragma once

#include "motor/Fila.h"
#include "motor/Motor.h"

#include <array>
#include <atomic>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace motor {

// Strips whose peak is published (the first ones made; MotorVivo::indiceFaixa).
inline constexpr int MAX_PICOS = 128;

// What the screen reads, as one consistent copy.
struct Publicado {
    bool tocando = false;
    double posicao = 0;         // casa playing now (scheduled position), fractional
    std::optional<double> fimEm;  // context time of the song end
    double primeiraMarca = 0;   // context time at which the first casa sounded
    double agora = 0;           // context time
    float picoMestre = 0;       // peak of the master meter over the last quantum
    // Peak of each strip's output (after its fader) over the last quantum, by strip index
    // (MotorVivo::indiceFaixa); the first nFaixas entries are in use.
    std::array<float, MAX_PICOS> picosFaixas{};
    int nFaixas = 0;
    std::uint64_t falhas = 0;
    std::uint64_t atrasos = 0;
};

// The live mode as the screen reads it: launched clip per track (clip id, casa it started), the
// launches still queued (clip id, or null for a stop) and the log of launches applied, in order.
struct EstadoVivo {
    bool ligado = false;
    std::vector<std::pair<std::string, std::pair<std::string, double>>> tocando;
    std::vector<std::pair<std::string, std::optional<std::string>>> fila;
    std::vector<Lancamento> log;
};

class MotorVivo {
public:
    // `reserva`: nodes put in the pools ahead of time (see OpcoesMotor).
    explicit MotorVivo(audio::BaseAudioContext& ctx, std::size_t reserva = 512,
                       std::uint64_t semente = wav::Aleatorio::SEMENTE_PADRAO);
    MotorVivo(const MotorVivo&) = delete;
    MotorVivo& operator=(const MotorVivo&) = delete;

    // ---- control side (one thread) ----
    // Each returns false when the queue is full (the command is dropped; try again later).
    // New snapshot: the mix follows it at once. Builds here what it needs that the engine does not
    // have (strips, effects, reverb responses). While playing, a new tempo restarts the audio
    // clips at the next casa; hits already scheduled stay, so tocar(the casa now playing) after it
    // doubles nothing.
    bool publicar(std::shared_ptr<const Plano> p);
    bool tocar(double desde);
    bool parar();
    bool metronomo(bool ligado);
    bool vivo(bool ligado);
    // Also false for a track or clip id longer than MAX_ID_LANCADO characters (every id the
    // program makes is shorter).
    bool lancar(const std::string& fid, const std::optional<std::string>& clipe);
    static constexpr std::size_t MAX_ID_LANCADO = 15;
    bool notaLiga(const std::string& fid, int nota, double vel);
    bool notaSolta(const std::string& fid, int nota);
    bool ouvir(const std::string& fid, int vozOuNota);
    // A mixer slider's value without a new plan: the engine sets it at the start of the next
    // quantum (Motor::nivel). The next plan must carry the same value, or it brings its own back.
    bool nivel(const std::string& fid, Nivel campo, double v);
    Publicado estado() const noexcept;
    // Index of a track's strip in Publicado::picosFaixas, or -1 (no strip yet, or past MAX_PICOS).
    int indiceFaixa(const std::string& fid) const noexcept;
    // The live mode's state: the queue as this side sent it, the launches and the log as the
    // engine applied them (taken from the render thread's event ring on each call).
    const EstadoVivo& estadoVivo();
    // Frees what the render thread retired. Call now and then (the screen's frame loop does).
    void recolher() noexcept;

    // ---- render thread ----
    // The quantum hook: drains the commands, runs the scheduler, publishes. Installed on the
    // context by the constructor.
    void quantum() noexcept;
    Motor& motor() noexcept { return motor_; }

private:
    enum class Tipo : std::uint8_t { plano, tocar, parar, metro, vivo, lancar, notaLiga, notaSolta, ouvir, nivel };
    using Id = std::array<char, 64>;
    struct Comando {
        Tipo tipo = Tipo::parar;
        std::shared_ptr<const Plano> plano;
        double x = 0;
        int n = 0;
        std::uint64_t seq = 0;  // live launches: order number given by the control side
        bool sim = false;
        Id fid{};
        Id cid{};
        std::unique_ptr<Preparo> preparo;  // with a plan: what the control side built for it
    };
    // A plan and what was built for it, going back to be freed.
    struct Retorno {
        std::shared_ptr<const Plano> plano;
        std::unique_ptr<Preparo> preparo;
    };
    // Render thread -> control side: a launch applied at casa n (all launches queued up to `seq`
    // were applied with it), or the log emptied by a new play. `sessao` tells live-mode sessions
    // apart, so a late event of a session already left is ignored.
    struct EventoVivo {
        bool limpo = false;
        std::uint32_t sessao = 0;
        std::uint64_t seq = 0;
        Id fid{};
        Id cid{};
        bool temClipe = false;
        double n = 0;
    };
    struct Segura {
        Id fid{};
        int nota = -1;
        Motor::Soltura s;
    };

    bool enviar(Comando& c) noexcept;
    static Id id(const std::string& s) noexcept;
    static bool igual(const Id& a, const std::string& b) noexcept;
    void executar(Comando& c) noexcept;
    void aposentar(Retorno& r) noexcept;
    void publicarVivo() noexcept;

    Motor motor_;
    Fila<Comando, 256> comandos_;
    Fila<Retorno, 64> retorno_;
    Fila<EventoVivo, 256> eventos_;
    // render thread
    std::uint32_t sessaoRender_ = 0;
    std::uint64_t seqDrenado_ = 0;   // last launch taken from the command queue
    std::uint64_t seqAplicado_ = 0;  // last launch a bar line applied
    std::uint64_t limpezasVistas_ = 0;
    std::uint64_t aplicacoesVistas_ = 0;
    // control side
    std::uint32_t sessao_ = 0;
    std::uint64_t seq_ = 0;
    EstadoVivo espelho_;
    std::vector<std::uint64_t> seqFila_;  // order number of each entry of espelho_.fila
    std::array<Retorno, 8> sobra_{};  // retired plans waiting for room
    Espelho montado_;  // what the engine holds once it has taken every plan sent
    std::array<Segura, 64> seguras_{};
    std::string fidTmp_, cidTmp_;  // reserved scratch for ids on the render thread

    static_assert(std::atomic<double>::is_always_lock_free);
    static_assert(std::atomic<bool>::is_always_lock_free);
    static_assert(std::atomic<float>::is_always_lock_free);
    static_assert(std::atomic<std::uint64_t>::is_always_lock_free);
    std::atomic<bool> tocando_{false};
    std::atomic<double> posicao_{0};
    std::atomic<double> fimEm_{-1};
    std::atomic<double> primeiraMarca_{0};
    std::atomic<double> agora_{0};
    std::atomic<float> pico_{0};
    std::atomic<std::uint64_t> falhas_{0}, atrasos_{0};
    std::array<std::atomic<float>, MAX_PICOS> picos_{};
    std::atomic<int> nPicos_{0};
};

}  // namespace motor
