// The application behind the screen: the open project and the screen's state (`est`), the undo
// history, the working copy in the local store, the real-time player and the workers. Every rule the
// screen obeys lives here; the screen sends named commands in musical units and draws the mirror it
// gets back in events.
//
// Threads: an Aplicacao is used from one thread only (the application thread, see Laco.h), which
// runs the commands, the timers (autosave, display tick) and the results its workers post back.
// Its two workers (the planner, which decodes, stretches and compiles plans, and the store writer)
// never touch the state: they get copies and post results back through `caixa`.
#pragma once

#include "app/Arquivos.h"
#include "app/Historico.h"
#include "app/Tocador.h"
#include "app/Trabalhador.h"
#include "motor/Biblioteca.h"
#include "motor/MotorVivo.h"
#include "projeto/Projeto.h"
#include "projeto/arquivo.h"

#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <stdexcept>
#include <string>

namespace app {

using projeto::Json;

// A refusal whose text is meant for the user (Portuguese); the bridge answers it as {erro: texto}.
struct ErroApp : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// Where the application's events go. Each host implements it; called on the application thread.
class Ouvinte {
public:
    virtual ~Ouvinte() = default;
    virtual void evento(const std::string& nome, const Json& dados) = 0;
};

struct OpcoesAplicacao {
    // Opens the output on the player's context; empty: the program has no sound (tests).
    AbrirSaida abrirSaida;
    // Steady clock in seconds; empty: std::chrono::steady_clock.
    std::function<double()> relogio;
    // Use the local store (working copy, MIDI map, settings).
    bool armazem = true;
};

// Store keys.
inline constexpr const char* CHAVE_ATUAL = "atual";
inline constexpr const char* CHAVE_MIDI = "midi-mapa";
inline constexpr const char* CHAVE_TUTORIAL = "r9uvo-tutorial";
inline constexpr const char* PREFIXO_AMOSTRA = "amostra:";

class Aplicacao {
public:
    inline static constexpr double ESPERA_SALVAR = 0.7;  // seconds after the last change
    inline static constexpr double QUADRO = 1.0 / 60;    // display tick

    Aplicacao(OpcoesAplicacao o, Ouvinte& ouvinte);
    ~Aplicacao();
    Aplicacao(const Aplicacao&) = delete;
    Aplicacao& operator=(const Aplicacao&) = delete;

    // Boot: the MIDI map, the tutorial setting, the working copy (or the demo), the first selection.
    void iniciar();

    // Runs a named command (docs/ponte.md). Throws ErroApp with the user's text on refusal.
    Json executar(const std::string& comando, const Json& args);

    // The screen's mirror: the state record and the project as last changed.
    Json estado(bool comProjeto = true) const;

    // ---- the loop's side ----
    // Next time (relogio) a timer is due; infinity when none.
    double prazo() const;
    // Fires the due timers (autosave, display tick).
    void vencer();
    // Runs what the workers posted back. Returns true when something ran.
    bool rodarCaixa();
    // Called by the loop when something is posted (from a worker thread).
    void aoPostar(std::function<void()> acordar);
    // Waits for the workers to finish what was handed to them, then runs what they posted.
    void sincronizar();
    // Waits for the planner alone (the plan of the last change is with the engine on return).
    void esperarPlano();
    // Writes a pending working copy now and waits for the write (exit, signals).
    void encerrar();

    // ---- what the commands are made of (also used by tests) ----
    const projeto::Projeto& projeto() const { return p_; }
    const projeto::MapaAmostras& amostras() const { return amostras_; }
    const Historico& historia() const { return historia_; }
    // The change path: undo mark, change, mix (plan, with the pre-stretch, on the planner), the
    // mirror event, autosave in 700 ms.
    void mudar(const std::function<void(projeto::Projeto&)>& mudanca, bool historico = true,
               const char* redesenhar = "tudo");
    void trocarProjeto(projeto::Projeto novo, const std::string& aviso, std::vector<projeto::Amostra> amostras = {});
    void desfazer(bool refazer);
    void aviso(const std::string& texto, int ms = 2600);
    bool tocando() const { return tocando_; }
    double pos() const { return pos_; }
    // Writes the working copy now (from the timer, or at once after a project is replaced).
    void autoSalvar();
    // Times the working copy was handed to the store writer (tests).
    int escritas() const { return escritas_; }
    // The byte channel's shelf (uploads from the screen, downloads made for it). Any thread.
    Arquivos& arquivos() { return arquivos_; }

private:
    struct Pedido;
    double agora() const;
    void emitir(const std::string& nome, const Json& dados);
    std::shared_ptr<const projeto::Projeto> instantaneo();
    void marcar();
    void escreverHistoria();
    void emitirEstado(const char* redesenhar);
    void agendarSalvar();
    using Depois = std::function<void(std::size_t novosEsticados)>;
    void mudar(const std::function<void(projeto::Projeto&)>& mudanca, bool historico, const char* redesenhar,
               Depois depois);
    void aplicarMix(Depois depois = {});
    void garantirAudio();
    void tocar(std::optional<double> desde);
    void parar();
    void irPara(double casa);
    void tique();
    // The display tick event: position, playing, master peak, the tracks' peaks when given, and
    // the live view's launches while it is on.
    void emitirTique(double pos, float pico, Json picos = nullptr);
    double posOuvida(const motor::Publicado& e) const;
    void postar(std::function<void()> f);
    void selecionarPrimeira();
    void carregarAmostras(const std::vector<projeto::Amostra>& novas);
    Json editar(const Json& args, bool deslizar);
    void renderizar();

    // A sample's waveform overview, sent to the screen once (event `onda`, and in the whole state).
    struct Onda {
        double segundos = 0;
        std::vector<float> picos;
    };
    static Json ondaJson(const Onda& o);
    std::map<std::string, Onda> ondas_;

    // ---- the parts of the screen, each in its own file. A command answers nullopt when it is
    // not that part's; estadoX adds the part's fields to the mirror.
    // Arrangement and live view (arranjo.cpp).
    std::optional<Json> comandoArranjo(const std::string& c, const Json& args);
    void estadoArranjo(Json& e) const;
    void alternarVivo();
    void lancarSlot(const std::string& fid, std::optional<double> i);
    void lancarCena(double i);
    Json vivoJson();
    void emitirVivo();
    void vivoParaArranjo();
    // Clip editor (editor.cpp).
    std::optional<Json> comandoEditor(const std::string& c, const Json& args);
    void estadoEditor(Json& e) const;
    struct ArrastoNota {
        std::string f, c;       // track and clip ids
        std::size_t n = 0;      // index of the note in the clip's notes
        bool nova = false;      // drawn by this drag (else grabbed)
        bool saiu = false;      // the pointer left its first cell
        int col0 = 0, p0 = 0;   // first cell
        double t0 = 0;          // the grabbed note's start
    };
    struct ClipeAchado {
        std::size_t i;          // track index
        projeto::Clipe* c;
        std::optional<std::size_t> k;  // index in the arrangement's clips (none in a live slot)
    };
    ClipeAchado acharClipe(const Json& args);
    std::size_t acharFaixa(const Json& args) const;
    // A preview through the engine with the mix it holds; previaDepois gives what plays it once the
    // plan of the change being made is in (a new sound).
    void ouvirPrevia(const std::string& fid, int vozOuNota);
    Depois previaDepois(const std::string& fid, int vozOuNota);
    void mudarClipe(const ClipeAchado& a, const std::function<void(projeto::Clipe&)>& mudanca, bool historico,
                    const char* redesenhar);
    void deslizarNaFaixa(std::size_t i, const std::function<void(projeto::Faixa&)>& mudanca);
    Json editorNota(const std::string& c, const Json& args);
    Json editorAudio(const std::string& c, const Json& args);
    bool soTom_ = true;
    double durNota_ = 2;
    std::map<std::string, int> baseRoll_;
    std::optional<Json> alvoAudio_;
    std::optional<ArrastoNota> arrastoNota_;
    // Mixer, effect rack and automation lanes (mixer.cpp).
    std::optional<Json> comandoMixer(const std::string& c, const Json& args);
    void estadoMixer(Json& e) const;
    // A mixer slider's value: one undo step per drag, and straight to the engine as well.
    void mixerDeslizar(std::optional<std::size_t> faixa, const std::string& campo, double valor);
    // An automation lane's point drag: the track, its target and the point held.
    struct ArrastoAuto {
        std::string f, chave;
        std::size_t i = 0;
    };
    std::optional<ArrastoAuto> arrastoAuto_;
    Json autoInicio(const Json& args);
    Json autoMover(const Json& args);
    void autoFim();

    OpcoesAplicacao opcoes_;
    Ouvinte& ouvinte_;

    // est
    projeto::Projeto p_;
    projeto::MapaAmostras amostras_;
    std::set<std::string> semAudio_;  // samples whose bytes do not decode
    std::optional<std::string> selF_, selC_;
    double pos_ = 0;
    std::optional<double> inicioPlay_;
    bool vivo_ = false;
    std::optional<std::pair<double, double>> selecao_;
    std::string aba_ = "editor";
    bool deslizando_ = false;
    bool gravando_ = false;
    bool metro_ = false;
    bool tutorial_ = false;
    Json mapaMidi_ = Json::object();
    std::shared_ptr<const projeto::Projeto> arrasto_;  // the project when a pointer drag began
    std::uint64_t versaoArrasto_ = 0;
    std::uint64_t versaoP_ = 0;           // bumped by every change of p_
    std::uint64_t versaoEnviada_ = ~std::uint64_t{0};  // version of p_ the last mirror event carried
    std::optional<std::size_t> parcial_;  // the next change touches this track only
    std::optional<std::size_t> parcialClipe_;  // ... and inside it this clip only
    std::size_t clipesAntes_ = 0;
    std::string clipeId_;
    bool parcialTopo_ = false;            // the next change touches no track

    Historico historia_;
    // The project as of its last change, shared read-only with the planner and the undo history.
    std::shared_ptr<const projeto::Projeto> atual_;
    std::uint64_t versaoAtual_ = 0;

    // autosave
    std::optional<double> salvarEm_;
    std::set<std::string> guardadas_;   // samples already in the store
    std::set<std::string> descartar_;   // stored samples nobody uses any more
    bool falhouSalvar_ = false;
    int escritas_ = 0;

    // player
    std::unique_ptr<Tocador> tocador_;
    motor::MotorVivo* mv_ = nullptr;  // the player's engine, once it exists
    bool tocando_ = false;
    std::uint64_t sessaoPlay_ = 0;  // bumped by every play and stop: a late plan finds out it is stale
    std::optional<double> proximoTique_;
    float ultimoPico_ = 0;
    std::uint64_t geracaoPlano_ = 0;
    std::uint64_t planoAplicado_ = 0;

    // the planner's own state (touched only on its thread)
    motor::Biblioteca biblioteca_;

    // posted back by the workers
    std::mutex mCaixa_;
    std::deque<std::function<void()>> caixa_;
    std::function<void()> acordar_;

    Arquivos arquivos_;

    // last: the workers stop (finishing their jobs) before the state above goes
    Trabalhador planejador_{"r9-planejador"};
    Trabalhador escritor_{"r9-copia", Trabalhador::Vez::fundo};
    Trabalhador renderizador_{"r9-render", Trabalhador::Vez::fundo};
    Trabalhador historiador_{"r9-historico", Trabalhador::Vez::fundo};
};

}  // namespace app
