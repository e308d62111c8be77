// MotorVivo: the engine paired with a real-time context. The control side (the application's
// thread) never touches the graph: it posts commands (new plan and mix update, play, stop,
// metronome, live launches, held notes, previews) into a lock-free queue; the engine drains it at
// the start of every quantum, runs the scheduler, and publishes what the screen reads (position,
// transport, song end, meter) in atomics. Retired plans come back through a return queue and are
// freed by the control side, never on the render thread.
#pragma once

#include "motor/Fila.h"
#include "motor/Motor.h"

#include <array>
#include <atomic>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

namespace motor {

// What the screen reads, as one consistent copy.
struct Publicado {
    bool tocando = false;
    double posicao = 0;         // casa playing now (scheduled position), fractional
    std::optional<double> fimEm;  // context time of the song end
    double primeiraMarca = 0;   // context time at which the first casa sounded
    double agora = 0;           // context time
    float picoMestre = 0;       // peak of the master meter over the last quantum
    std::uint64_t falhas = 0;
    std::uint64_t atrasos = 0;
};

class MotorVivo {
public:
    // `reserva`: nodes put in the pools ahead of time (see OpcoesMotor).
    explicit MotorVivo(audio::BaseAudioContext& ctx, std::size_t reserva = 512,
                       std::uint64_t semente = Aleatorio::SEMENTE_PADRAO);
    MotorVivo(const MotorVivo&) = delete;
    MotorVivo& operator=(const MotorVivo&) = delete;

    // ---- control side (one thread) ----
    // Each returns false when the queue is full (the command is dropped; try again later).
    bool publicar(std::shared_ptr<const Plano> p);  // new snapshot: the mix follows it at once
    bool tocar(double desde);
    bool parar();
    bool metronomo(bool ligado);
    bool vivo(bool ligado);
    bool lancar(const std::string& fid, const std::optional<std::string>& clipe);
    bool notaLiga(const std::string& fid, int nota, double vel);
    bool notaSolta(const std::string& fid, int nota);
    bool ouvir(const std::string& fid, int vozOuNota);
    Publicado estado() const noexcept;
    // Frees what the render thread retired. Call now and then (the screen's frame loop does).
    void recolher() noexcept;

    // ---- render thread ----
    // The quantum hook: drains the commands, runs the scheduler, publishes. Installed on the
    // context by the constructor.
    void quantum() noexcept;
    Motor& motor() noexcept { return motor_; }

private:
    enum class Tipo : std::uint8_t { plano, tocar, parar, metro, vivo, lancar, notaLiga, notaSolta, ouvir };
    using Id = std::array<char, 64>;
    struct Comando {
        Tipo tipo = Tipo::parar;
        std::shared_ptr<const Plano> plano;
        double x = 0;
        int n = 0;
        bool sim = false;
        Id fid{};
        Id cid{};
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
    void aposentar(std::shared_ptr<const Plano>& p) noexcept;

    Motor motor_;
    Fila<Comando, 256> comandos_;
    Fila<std::shared_ptr<const Plano>, 64> retorno_;
    std::array<std::shared_ptr<const Plano>, 8> sobra_{};  // retired plans waiting for room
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
};

}  // namespace motor
