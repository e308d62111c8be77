// Motor: the musical engine. Owns the whole signal graph of a song on one audio context: master
// chain, shared reverb and echo returns, one channel strip per track id, the sound sources and the
// look-ahead scheduler. Single-threaded: every member runs on the thread that renders the context
// (offline: the caller of renderizar; real time: the device callback, through MotorVivo.h). What
// is heavy to build (strips, effect records, reverb responses) is built outside the graph by
// preparar, on the control side, and installed by instalar.
#pragma once

#include "audio/BaseAudioContext.h"
#include "audio/ParamContado.h"
#include "efeitos/efeitos.h"
#include "wav/Aleatorio.h"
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

// One channel strip, kept for the engine's life. Its nodes are made outside the graph (owned here)
// and join it when the strip is installed.
struct Canal {
    std::string id;
    int indice = -1;      // order of creation: the strip's slot in the published peaks
    // Seconds this track is scheduled late so that it lines up with the track whose rack delays
    // the most (the largest rack latency minus its own).
    double compensa = 0;
    bool fresca = true;   // not mixed yet: its first levels apply at once
    std::vector<std::unique_ptr<audio::AudioNode>> nos;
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

// The control side's record of what the engine holds: strips by track id, each rack's effect ids,
// kinds and reverb sizes. preparar reads and updates it, so it must see every plan the engine gets.
struct Espelho {
    struct Efeito {
        std::string id, tipo;
        double tamanho = 0;  // reverb only
    };
    struct Faixa {
        std::string id;
        int indice = 0;
        std::vector<Efeito> rack;
    };
    std::vector<Faixa> faixas;
    Faixa* faixa(const std::string& id) noexcept;
};

// What the control side builds for a plan before the rendering thread installs it: strips of new
// track ids, racks that change (a null record: the strip's own record with that id moves over),
// reverb responses of a new size. Motor::instalar takes what it uses and leaves in their place
// what it replaced, so the whole object is freed off the rendering thread afterwards.
struct Preparo {
    struct Rack {
        std::string fid;
        std::vector<std::pair<std::string, std::unique_ptr<efeitos::NoEfeito>>> efeitos;
        std::string assinatura;
    };
    struct Resposta {
        std::string fid, eid;
        std::unique_ptr<audio::ConvolverNode::Resposta> r;
    };
    std::vector<std::unique_ptr<Canal>> canais;
    std::vector<Rack> racks;
    std::vector<Resposta> respostas;
    bool vazio() const noexcept { return canais.empty() && racks.empty() && respostas.empty(); }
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

// A level the mixer's sliders move without a new plan (MotorVivo::nivel).
enum class Nivel : std::uint8_t { vol, pan, rev, eco, mestre };

struct OpcoesMotor {
    std::uint64_t semente = wav::Aleatorio::SEMENTE_PADRAO;
    // Nodes put in the context's pools ahead of time, so that scheduling while rendering in real
    // time does not allocate (0: none, the offline render allocates freely between quanta).
    std::size_t reserva = 0;
    // Level meters (per strip and master) fed while rendering; an export has nobody reading them.
    bool medidores = true;
    // Driven in real time (MotorVivo): the engine never builds strips or racks itself; they come
    // prepared with each plan (instalar). Offline, aplicarMix prepares and installs on its own.
    bool tempoReal = false;
};

// Builds, outside the graph, what plan p needs beyond what `e` says the engine has, and updates `e`
// to what the engine will have once it installs the result. Control side (allocates; throws only
// for lack of memory). Reverb impulses draw their noise from `semente`, the effect id and the size.
Preparo preparar(audio::BaseAudioContext& ctx, const Plano& p, Espelho& e, std::uint64_t semente);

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

    // The strip of a track id, made and wired on first use (offline engines only: allocates).
    Canal& canal(const std::string& id);
    Canal* canalExistente(const std::string& id) noexcept;
    const std::vector<std::unique_ptr<Canal>>& canais() const { return canais_; }

    // Installs what preparar built: strips join the graph, racks are rebuilt (records that leave
    // are taken out of the graph and left in `pr`), responses change. Rendering thread,
    // allocation-free within the reservations (OpcoesMotor::reserva).
    void instalar(Preparo& pr) noexcept;

    // Brings levels, pans, sends, rack settings, master gain and echo time in line with the plan:
    // set at once when `imediato`, else glide from now with a 0.01 s time constant. Offline engines
    // first prepare and install what the plan needs; real-time ones have had it installed.
    void aplicarMix(const Plano& p, bool imediato = false);
    // One level at once, gliding from now like a mix update: a strip's fader, pan or send (the
    // strip of track `fid`; nothing when it has none), or the master's level (`fid` ignored).
    void nivel(const std::string& fid, Nivel campo, double v) noexcept;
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

    // Held note (controller): starts a 60 s note now + 5 ms on the track's strip.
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
    // playing (locate) it first silences what was scheduled to start after now. Called after a
    // tempo change while playing, with a casa between the one sounding now and the next to
    // schedule (how the screen applies a tempo), playback just goes on: what is scheduled stays,
    // nothing sounds twice, the audio clips follow the new tempo.
    void tocar(double desde);
    // When the plan's tempo is not the one the running audio clips started with: they restart at
    // the next casa to schedule, at the new speed and offset; hits and notes already scheduled
    // stay. Rendering thread.
    void retomarNoTempo() noexcept;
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
    // Notes and hits left out because their strip already had MAX_VOZES sounding.
    std::uint64_t notasNegadas = 0;
    // Notes and hits sounding at once into one strip (its input's room, reserved when it is made):
    // memory stays bounded whatever a project holds, offline as live.
    static constexpr std::size_t MAX_VOZES = 128;
    std::uint64_t atrasos = 0;      // times the scheduler fell behind and skipped ahead

    wav::Aleatorio& acaso() noexcept { return acaso_; }
    std::uint64_t semente() const noexcept { return opcoes_.semente; }
    const std::shared_ptr<audio::AudioBuffer>& ruido() const noexcept { return ruido_; }

private:
    struct FonteAudio {
        audio::AudioBufferSourceNode* no = nullptr;
        std::size_t fid = 0;  // hash of the track id
        double compensa = 0;  // its track's alignment delay: stops are moved by it too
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
    // Render code schedules through the non-throwing forms; what the graph refuses counts in falhas.
    audio::ParamContado em(audio::AudioParam& p) noexcept { return {p, falhas}; }
    bool aceito(audio::Recusa r) noexcept { return audio::contar(r, falhas); }
    bool vozLivre(audio::AudioNode& destino) noexcept {
        if (destino.input(0).sources.size() < MAX_VOZES) return true;
        ++notasNegadas;
        return false;
    }
    bool ligar(audio::AudioNode& de, audio::AudioNode& para) noexcept {
        return aceito(de.connect(std::nothrow, para));
    }
    // A node for one hit or note; nullptr (counted) when the graph has none to give.
    template <class T>
    T* no(const typename T::Options& o = {}) noexcept {
        T* n = ctx.criar<T>(std::nothrow, o);
        if (!n) ++falhas;
        return n;
    }
    void cancelarFuturas(double agora) noexcept;
    // Wavetable frame `quadro` (0..7), built once per engine in the constructor (ondas_).
    audio::PeriodicWavePtr fazerOnda(int quadro) const;
    Canal* canalDe(const Plano& p, const std::string& fid);
    void marcar(double t, double casa) noexcept;

    OpcoesMotor opcoes_;
    wav::Aleatorio acaso_;
    std::shared_ptr<audio::AudioBuffer> ruido_;
    std::array<audio::PeriodicWavePtr, 8> ondas_{};
    std::vector<std::unique_ptr<Canal>> canais_;
    double atrasoMax_ = 0;  // seconds: the largest rack latency of the plan mixed last
    Espelho espelho_;  // offline engines: what aplicarMix has prepared
    double bpmAudio_ = 0;  // tempo the running audio clips were started with
    double bpmTocar_ = 0;  // tempo when play last started (or went on through a tempo change)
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
