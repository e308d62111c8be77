// Motor: the musical engine. Owns the whole signal graph of a song on one audio context: master
// chain, shared reverb and echo returns, one channel strip per track id, the sound sources and the
// look-ahead scheduler. Single-threaded: every member runs on the thread that renders the context
// (offline: the caller of renderizar; real time: the device callback, through Controle.h).
#pragma once

#include "audio/BaseAudioContext.h"
#include "efeitos/efeitos.h"
#include "motor/Aleatorio.h"
#include "motor/Plano.h"

#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace motor {

// Handle of a playing note: its output gain, its sources and its release time.
struct NotaTocada {
    static constexpr int MAX_FONTES = 40;
    audio::GainNode* g = nullptr;
    std::array<audio::AudioScheduledSourceNode*, MAX_FONTES> fontes{};
    int n = 0;
    double solta = 0;
};

// A wave of the wavetable crossfade: frame index and weight.
struct Peso {
    int quadro = 0;
    double peso = 0;
};
struct Mistura {
    std::array<Peso, 2> ondas{};
    int n = 0;
};

// One channel strip, kept for the engine's life.
struct Canal {
    std::string id;
    audio::GainNode* entrada = nullptr;
    audio::GainNode* duck = nullptr;
    audio::StereoPannerNode* pan = nullptr;
    audio::GainNode* vol = nullptr;
    audio::AnalyserNode* medidor = nullptr;
    audio::GainNode* rev = nullptr;
    audio::GainNode* eco = nullptr;
    std::vector<std::pair<std::string, std::unique_ptr<efeitos::NoEfeito>>> rack;
    std::string assinatura;
};

struct Marca {
    double t = 0;   // context time
    double casa = 0;
};

struct Lancamento {
    std::string fid;
    std::optional<std::string> id;  // null: stop the track
    double n = 0;
};

struct OpcoesMotor {
    std::uint64_t semente = Aleatorio::SEMENTE_PADRAO;
    // Nodes put in the context's pools ahead of time, so that scheduling while rendering in real
    // time does not allocate (0: none, the offline render allocates freely between quanta).
    std::size_t reserva = 0;
    // Level meters (per strip and master) fed while rendering; an export has nobody reading them.
    bool medidores = true;
};

// The master chain into the destination: mestre (0.85) -> glue compressor -> limiter -> 0.5 ->
// ceiling curve -> tetoSai. The engine builds it first; measuring its delay needs it alone.
struct CadeiaMestre {
    audio::GainNode* mestre = nullptr;
    audio::DynamicsCompressorNode* cola = nullptr;
    audio::DynamicsCompressorNode* limite = nullptr;
    audio::GainNode* tetoEnt = nullptr;
    audio::WaveShaperNode* teto = nullptr;
    audio::GainNode* tetoSai = nullptr;
};
CadeiaMestre montarMestre(audio::BaseAudioContext& ctx);

// The engine: its master chain (CadeiaMestre's nodes, as members), returns, strips and scheduler.
class Motor : public CadeiaMestre {
public:
    explicit Motor(audio::BaseAudioContext& ctx, const OpcoesMotor& o = {});
    ~Motor();
    Motor(const Motor&) = delete;
    Motor& operator=(const Motor&) = delete;

    audio::BaseAudioContext& ctx;

    // ---- graph and mix ----
    audio::AnalyserNode* medidor = nullptr;
    audio::ConvolverNode* reverb = nullptr;
    audio::DelayNode* eco = nullptr;

    // The strip of a track id, made and wired on first use.
    Canal& canal(const std::string& id);
    Canal* canalExistente(const std::string& id);
    const std::map<std::string, std::unique_ptr<Canal>>& canais() const { return canais_; }

    // Brings levels, pans, sends, racks, master gain and echo time in line with the plan: set at
    // once when `imediato`, else glide from now with a 0.01 s time constant.
    void aplicarMix(const Plano& p, bool imediato = false);
    void montarRack(const PlanoFaixa& f, Canal& c, double bpm, bool imediato);
    // Sidechain dip of every ducking track at t.
    void bombear(const Plano& p, double t) noexcept;

    // ---- sound sources ----
    // Drum hit of voice index v (VOZES order) at t.
    void bateria(int voz, double t, double vel, audio::AudioNode& destino, const Kit& kit) noexcept;
    void ruidoEm(double t, double freq, double dur, double vol, audio::BiquadFilterType tipo,
                 audio::AudioNode& destino) noexcept;
    // Synth note. With `guardar` the nodes stay owned by the handle (held notes); otherwise they are
    // handed to the context at once and the handle's pointers must not be used.
    NotaTocada nota(const Sintese& s, int nota, double t, double dur, double vel, audio::AudioNode& destino,
                    bool guardar = false) noexcept;
    static Mistura tabela(double pos) noexcept;
    // Sampler note; nothing (n == 0, g null) without a usable sample.
    NotaTocada amostraNota(const Amostrador& s, const std::shared_ptr<const audio::AudioBuffer>& amostra, int nota, double t, double dur,
                           double vel, audio::AudioNode& destino, bool guardar = false) noexcept;
    void clique(double t, bool forte) noexcept;

    // Held note (controller): brings the mix up to date and starts a 60 s note now + 5 ms.
    struct Soltura {
        NotaTocada nota;
        bool umTiro = false;
        bool valida = false;
    };
    Soltura notaViva(const Plano& p, const std::string& fid, int nota, double vel);
    // Releases a held note now; does nothing for no note or a one-shot sampler.
    void soltar(Soltura& s) noexcept;
    // Preview of a drum voice (index) or a note of a track, now + 10 ms.
    void ouvir(const Plano& p, const std::string& fid, int vozOuNota);
    // Drum pad hit now + 3 ms.
    void tocarPad(const Plano& p, const std::string& fid, int voz, double vel);

    // ---- transport and scheduler ----
    // Starts playback of the current plan (trocarPlano) from absolute casa `desde`. Called while
    // playing (locate, tempo change) it first silences what was scheduled to start after now.
    void tocar(double desde);
    void parar() noexcept;
    // Replaces the plan being played (the engine reads it afresh at every casa); returns the old
    // one, which the caller retires off the render thread.
    std::shared_ptr<const Plano> trocarPlano(std::shared_ptr<const Plano> p) noexcept;
    const Plano* plano() const noexcept { return plano_.get(); }

    // The scheduling loop: schedules every casa that sounds before now + 0.15 s. Run it at every
    // quantum (real time) or timer firing.
    void agendar() noexcept;
    void passo(const Plano& p, double n, double t) noexcept;
    void retomarAudio(const Plano& p, double n, double t) noexcept;
    void audioClipe(const PlanoFaixa& f, const PlanoClipe& c, double t, double desde, double d16) noexcept;
    void calarAudio(double t) noexcept;
    void calarFaixa(const std::string& fid, double t) noexcept;
    double posicao() const noexcept;

    bool tocando = false;
    bool metro = false;
    std::optional<double> fimEm;
    double prox = 0;
    double tProx = 0;
    const std::vector<Marca>& marcas() const noexcept { return marcas_; }

    // ---- live launching ----
    void ligarVivo(bool ligado);
    bool vivo() const noexcept { return vivo_; }
    // Queues a launch (clip id) or a stop (nullopt) for a track; only in live mode.
    void lancar(const std::string& fid, const std::optional<std::string>& clipe);
    const std::vector<Lancamento>& log() const noexcept { return log_; }
    // Drops the first k entries of the log once a reader has taken them (render code, no
    // allocation): the real-time engine hands them to the control side this way.
    void esquecerLog(std::size_t k) noexcept;
    // Times play started in live mode and so emptied the log and the launched clips, and times a
    // bar line applied the launch queue.
    std::uint64_t limpezas = 0;
    std::uint64_t aplicacoes = 0;
    // Launched clip of a track: (clip id, casa it was launched at), or null.
    const std::pair<std::string, double>* lancado(const std::string& fid) const noexcept;

    // Counters the control side may read (render code never throws).
    std::uint64_t falhas = 0;       // scheduling calls refused by the graph
    std::uint64_t atrasos = 0;      // times the scheduler fell behind and skipped ahead

    Aleatorio& acaso() noexcept { return acaso_; }
    const std::shared_ptr<audio::AudioBuffer>& ruido() const noexcept { return ruido_; }

private:
    struct FonteAudio {
        audio::AudioBufferSourceNode* no = nullptr;
        std::size_t fid = 0;  // hash of the track id
    };
    struct Pendente {
        audio::AudioScheduledSourceNode* no = nullptr;
        double t = 0;
    };

    Sintese sobrepor(const PlanoFaixa& f, const Sobreposicao& s) const noexcept;
    Amostrador sobreporAm(const PlanoFaixa& f, const Sobreposicao& s) const noexcept;
    Sobreposicao automatizar(const Plano& p, const PlanoFaixa& f, Canal& c, double n, double t) noexcept;
    const PlanoClipe* qual(const PlanoFaixa& f, double n, double& local) const noexcept;
    void aplicarFila(const Plano& p, double n, double t) noexcept;
    void podar() noexcept;
    void iniciarFonte(audio::AudioScheduledSourceNode* s, double t) noexcept;
    void cancelarFuturas(double agora) noexcept;
    const audio::PeriodicWavePtr& onda(int quadro);
    void marcar(double t, double casa) noexcept;

    OpcoesMotor opcoes_;
    Aleatorio acaso_;
    std::shared_ptr<audio::AudioBuffer> ruido_;
    std::array<audio::PeriodicWavePtr, 8> ondas_{};
    std::map<std::string, std::unique_ptr<Canal>> canais_;
    std::shared_ptr<const Plano> plano_;
    std::vector<Marca> marcas_;
    std::vector<FonteAudio> fontes_;
    std::vector<Pendente> pendentes_;
    // live mode
    bool vivo_ = false;
    std::vector<std::pair<std::string, std::pair<std::string, double>>> tocandoVivo_;
    std::vector<std::pair<std::string, std::optional<std::string>>> fila_;
    std::vector<Lancamento> log_;
};

// The eight wavetable frames: amplitude of harmonic n (1..64) of frame q.
inline constexpr int HARM = 64;
double harmonico(int quadro, int n) noexcept;

}  // namespace motor
