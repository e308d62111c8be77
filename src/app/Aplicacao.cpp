/*
 * Turns the screen's commands into changes of one project held in p_, and hands slow work to four
 * workers. Every change runs through mudar: it may mark an undo step, applies the change, bumps
 * versaoP_, posts a planning job through aplicarMix, emits the new state (whole, or just one
 * track, clip or the top-level fields) and pushes back the autosave deadline. Workers get
 * immutable snapshots from instantaneo and return their results with postar. postar queues them in
 * a mailbox that rodarCaixa drains on its caller's thread, so project, history and sample state
 * are only touched there. The caller's loop drives timers by reading prazo and calling vencer.
 */
#include "app/Aplicacao.h"

#include "app/args.h"
#include "app/armazem.h"
#include "audio/AudioContext.h"
#include "motor/render.h"
#include "wav/wav.h"
#include "projeto/audio-util.h"
#include "projeto/catalogo.h"
#include "projeto/fabrica.h"
#include "projeto/normalizar.h"
#include "projeto/teoria.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <limits>

namespace app {

namespace {

// The only tab names the "aba" command accepts; any other raises ErroApp.
const char* const ABAS[] = {"editor", "mixer", "efeitos", "sons", "assist"};
// Buttons of the screen whose work arrives in a later version: they answer so, plainly.
const std::string MAIS_TARDE[] = {"ctrl", "abrir", "salvar", "midi",         "stems", "als",
                                  "dj",   "master", "conta", "abrirEntrada", "aoMidi", "assistente", "importarAudio"};

// The tempo field's rule: a decimal number (124 when it is not one), 60..200, to the nearest half.
double andamentoDe(const Json& v) {
    // NaN is the starting value, so any input that does not parse falls through to the 124 default
    // at the isfinite check.
    double x = std::numeric_limits<double>::quiet_NaN();
    if (v.is_number()) {
        x = v.get<double>();
    } else if (v.is_string()) {
        // The text is trimmed and a comma counts as the decimal point, so " 128,5 " reads as
        // 128.5.
        std::string s = aparado(v.get<std::string>());
        std::replace(s.begin(), s.end(), ',', '.');
        char* fim = nullptr;
        if (!s.empty()) {
            const double y = std::strtod(s.c_str(), &fim);
            // Only a parse that uses the whole string counts: for "128abc" fim stops on 'a', x
            // stays NaN and the tempo becomes 124.
            if (fim && *fim == 0) x = y;
        }
    }
    if (!std::isfinite(x)) x = 124;
    x = std::clamp(x, 60.0, 200.0);
    // Rounds twice the value, then halves it: 127.3 gives 254.6, rounded to 255, giving 127.5; 250
    // is first clamped to 200.
    return projeto::arred(x * 2) / 2;
}

// Section name to its colour; only sent with the whole state.
Json coresSecoes() {
    Json j = Json::object();
    for (const auto& s : projeto::SECOES) j[s.nome] = s.cor;
    return j;
}

}  // namespace

Aplicacao::Aplicacao(OpcoesAplicacao o, Ouvinte& ouvinte) : opcoes_(std::move(o)), ouvinte_(ouvinte) {
    // The demo gives the object a valid project from construction on; iniciar may replace it with
    // the stored copy.
    p_ = projeto::projetoDemo();
}

Aplicacao::~Aplicacao() {
    // Workers are waited before the audio objects go, since their jobs capture this; output,
    // engine and context then go in the reverse of the order garantirAudio makes them.
    planejador_.esperar();
    escritor_.esperar();
    historiador_.esperar();
    if (saida_) saida_->parar();
    saida_.reset();
    mv_.reset();
    ctx_.reset();
}

double Aplicacao::agora() const {
    // When the options bring a clock it replaces the steady clock; only differences of these
    // seconds matter, as they serve as deadlines.
    if (opcoes_.relogio) return opcoes_.relogio();
    using namespace std::chrono;
    return duration<double>(steady_clock::now().time_since_epoch()).count();
}

void Aplicacao::emitir(const std::string& nome, const Json& dados) { ouvinte_.evento(nome, dados); }

std::shared_ptr<const projeto::Projeto> Aplicacao::instantaneo() {
    // One immutable copy per version: calls between two changes share it, and a new copy is made
    // only after versaoP_ moves, so workers never see p_ change under them.
    if (!atual_ || versaoAtual_ != versaoP_) {
        atual_ = std::make_shared<const projeto::Projeto>(p_);
        versaoAtual_ = versaoP_;
    }
    return atual_;
}

void Aplicacao::marcar() {
    // The snapshot from before the coming change goes to the history, then its text is queued.
    historia_.marcar(instantaneo());
    escreverHistoria();
}

// Undo steps are kept as text: the snapshots become text on their own worker.
void Aplicacao::escreverHistoria() {
    for (auto& s : historia_.paraEscrever()) {
        // Each snapshot is turned into text on historiador_; the captured shared pointer keeps it
        // alive until the text is handed back through postar, so historia_ itself is only touched
        // on the mailbox thread.
        historiador_.postar([this, s] {
            auto texto = std::make_shared<const std::string>(projeto::paraTexto(*s));
            postar([this, s, texto] { historia_.comoTexto(s.get(), *texto); });
        });
    }
}

void Aplicacao::aviso(const std::string& texto, int ms) { emitir("aviso", Json{{"texto", texto}, {"ms", ms}}); }

void Aplicacao::postar(std::function<void()> f) {
    // The wake hook is copied under the lock but called after it is released, so a hook that posts
    // again or runs rodarCaixa does not block on the non-recursive mCaixa_.
    std::function<void()> acordar;
    {
        std::lock_guard<std::mutex> trava(mCaixa_);
        caixa_.push_back(std::move(f));
        acordar = acordar_;
    }
    if (acordar) acordar();
}

void Aplicacao::aoPostar(std::function<void()> acordar) {
    // Replaces the wake hook; postar calls it after each post, from whichever thread posted.
    std::lock_guard<std::mutex> trava(mCaixa_);
    acordar_ = std::move(acordar);
}

bool Aplicacao::rodarCaixa() {
    // Takes one job at a time and runs it with the lock released, so a job may post more and this
    // same loop runs those too; returns true when at least one job ran.
    bool algo = false;
    for (;;) {
        std::function<void()> f;
        {
            std::lock_guard<std::mutex> trava(mCaixa_);
            if (caixa_.empty()) return algo;
            f = std::move(caixa_.front());
            caixa_.pop_front();
        }
        f();
        algo = true;
    }
}

void Aplicacao::sincronizar() {
    // A result may hand more work to a worker (a plan that starts play, say): go round until quiet.
    do {
        // The planner is waited before the renderer because render jobs are posted from inside
        // planner jobs.
        planejador_.esperar();
        escritor_.esperar();
        renderizador_.esperar();
        historiador_.esperar();
    } while (rodarCaixa());
}

void Aplicacao::esperarPlano() {
    // Waits the planner only, then runs one mailbox pass so a plan's result (publishing, the
    // after-callback) is applied; work it hands to other workers is not waited.
    planejador_.esperar();
    rodarCaixa();
}

// ---------------------------------------------------------------------------------------------
// Boot

void Aplicacao::iniciar() {
    std::vector<projeto::Amostra> carregadas;
    bool temCopia = false;
    if (opcoes_.armazem) {
        // A stored MIDI map is taken only when it is an object.
        if (auto m = ler(CHAVE_MIDI); m && m->is_object()) mapaMidi_ = *m;
        const auto t = ler(CHAVE_TUTORIAL);
        // The tutorial flag stays on unless the stored value is exactly the string "feito".
        tutorial_ = !(t && t->is_string() && *t == "feito");
        const auto atual = ler(CHAVE_ATUAL);
        // The working copy counts only as an object whose "projeto" is a string that loads; any
        // other shape leads to the demo.
        if (atual && atual->is_object() && atual->contains("projeto") && (*atual)["projeto"].is_string()) {
            try {
                p_ = projeto::carregarTexto((*atual)["projeto"].get<std::string>());
                temCopia = true;
            } catch (const std::exception&) {
                temCopia = false;  // a copy that does not read counts as none: the demo
            }
        }
        std::set<std::string> usadas;
        // With no copy usadas stays empty, so below every stored sample key goes into descartar_.
        if (temCopia) usadas = projeto::amostrasUsadas(p_);
        if (temCopia && atual->contains("amostras") && (*atual)["amostras"].is_array()) {
            for (const Json& r : (*atual)["amostras"]) {
                if (!r.is_object() || !r.contains("id") || !r["id"].is_string()) continue;
                projeto::Amostra a;
                a.id = r["id"].get<std::string>();
                if (r.contains("nome") && r["nome"].is_string()) a.nome = r["nome"].get<std::string>();
                // Two forms: bytes inside the record, or a record of their own under
                // PREFIXO_AMOSTRA plus the id; one found under its own key joins guardadas_ so
                // autoSalvar does not write its bytes again.
                const Json* bytes = r.contains("bytes") ? &r["bytes"] : nullptr;  // the older, all-in-one form
                std::optional<Json> propria;
                if (!bytes) {
                    propria = ler(PREFIXO_AMOSTRA + a.id);
                    if (propria && propria->is_object() && propria->contains("bytes")) bytes = &(*propria)["bytes"];
                    if (bytes) guardadas_.insert(a.id);
                }
                // A sample with no binary bytes is left out altogether and never enters amostras_.
                if (!bytes || !bytes->is_binary()) continue;  // nothing left to keep
                a.bytes = bytes->get_binary();
                // Samples the loaded project does not use are not loaded.
                if (!usadas.count(a.id)) continue;
                carregadas.push_back(std::move(a));
            }
        }
        // Stored samples the working copy does not use go at the next write.
        for (const auto& chave : chaves(PREFIXO_AMOSTRA)) {
            // The id is the key with the prefix cut off.
            const std::string id = chave.substr(std::char_traits<char>::length(PREFIXO_AMOSTRA));
            if (!usadas.count(id)) descartar_.insert(id);
        }
    }
    // Reached with no store, with no copy, or with a copy that failed to load.
    if (!temCopia) p_ = projeto::projetoDemo();
    // The bump makes the next emitted state carry the whole project, since versaoEnviada_ then
    // differs.
    ++versaoP_;
    carregarAmostras(carregadas);
    selecionarPrimeira();
    aplicarMix();
}

void Aplicacao::selecionarPrimeira() {
    // Selects the first track and its first clip; with no tracks both stay empty.
    selF_.reset();
    selC_.reset();
    if (p_.faixas.empty()) return;
    selF_ = p_.faixas.front().id;
    if (!p_.faixas.front().clipes.empty()) selC_ = p_.faixas.front().clipes.front().id;
}

void Aplicacao::carregarAmostras(const std::vector<projeto::Amostra>& novas) {
    projeto::MapaAmostras mapa;
    for (const auto& a : novas) {
        // An id already loaded keeps its entry; a new one is also taken out of descartar_, so the
        // next write does not delete it.
        if (amostras_.count(a.id)) continue;  // existing entries stay
        amostras_[a.id] = a;
        mapa[a.id] = a;
        descartar_.erase(a.id);
    }
    // Nothing new means no planner job.
    if (mapa.empty()) return;
    // Decoding takes time: on the planner, before any plan that needs the audio.
    planejador_.postar([this, mapa = std::move(mapa)] {
        // biblioteca_ is used in this file only inside planner jobs (load, buffer, stretch, plan),
        // so it needs no lock here.
        biblioteca_.carregar(mapa);
        std::set<std::string> ruins;
        std::map<std::string, Onda> novas;
        for (const auto& [id, a] : mapa) {
            auto b = biblioteca_.buffer(id);
            if (!b) {
                ruins.insert(id);
                continue;
            }
            const float* esq = b->getChannelData(0);
            // A mono buffer passes its one channel as both left and right to the peak overview.
            const float* dir = b->numberOfChannels() > 1 ? b->getChannelData(1) : esq;
            novas[id] = Onda{b->duration(), projeto::picos(esq, dir, b->length())};
        }
        // The results return to the mailbox thread, where semAudio_ and ondas_ are changed.
        postar([this, ruins = std::move(ruins), ids = mapa, novas = std::move(novas)] {
            for (const auto& [id, a] : ids) {
                if (ruins.count(id))
                    semAudio_.insert(id);  // kept with its bytes: its clips show as missing audio
                else
                    semAudio_.erase(id);
            }
            // The waveform overviews go once each, as they come.
            for (const auto& [id, o] : novas) {
                ondas_[id] = o;
                Json j = ondaJson(o);
                j["id"] = id;
                emitir("onda", j);
            }
            // No version bump here: the state goes out only to carry the samples' audio flags and
            // seconds.
            emitirEstado(nullptr);
        });
    });
}

// ---------------------------------------------------------------------------------------------
// The mirror

Json Aplicacao::ondaJson(const Onda& o) {
    // Three decimals are plenty for a drawing, and keep the text small.
    Json picos = Json::array();
    // Example: 0.123456 becomes 123.456, rounds to 123, and is sent as 0.123.
    for (float v : o.picos) picos.push_back(std::round(static_cast<double>(v) * 1000) / 1000);
    return Json{{"seg", o.segundos}, {"picos", std::move(picos)}};
}

// comProjeto decides whether the project and the fixed catalogues go along; the arrangement,
// editor and mixer parts are added every time.
Json Aplicacao::estado(bool comProjeto) const {
    Json amostras = Json::object();
    for (const auto& [id, a] : amostras_)
        amostras[id] = Json{{"nome", a.nome}, {"audio", !semAudio_.count(id)}, {"bytes", a.bytes.size()}};
    // Seconds are added only for samples that have a waveform and are still in amostras_.
    for (const auto& [id, o] : ondas_)
        if (amostras.contains(id)) amostras[id]["seg"] = o.segundos;
    Json selecao = nullptr;
    if (selecao_) selecao = Json{{"ini", selecao_->first}, {"fim", selecao_->second}};
    Json e{
        {"versaoP", versaoP_},
        {"amostras", std::move(amostras)},
        {"sel", Json{{"f", opcional(selF_)}, {"c", opcional(selC_)}}},
        {"pos", pos_},
        {"posTexto", posTexto(pos_)},
        {"camelot", projeto::camelot(p_.tom)},
        {"titulo", p_.nome + " · R9 URA"},
        {"inicioPlay", inicioPlay_ ? Json(*inicioPlay_) : Json(nullptr)},
        {"vivo", vivo_},
        {"selecao", std::move(selecao)},
        {"aba", aba_},
        {"deslizando", deslizando_},
        {"midi", Json{{"portas", nullptr}, {"aprendendo", false}, {"alvo", nullptr}, {"mapa", mapaMidi_},
                      {"gravando", gravando_}}},
        {"tocando", tocando_},
        {"metro", metro_},
        {"historia", Json{{"atras", historia_.tamanhoAtras()}, {"frente", historia_.tamanhoFrente()}}},
        {"tutorial", tutorial_},
        {"audio", saida_ ? Json(saida_->nome()) : Json(nullptr)},
    };
    if (comProjeto) {
        e["p"] = projeto::paraJson(p_);
        // The catalogues the screen draws with never change: they go with the whole state only.
        e["nomesPt"] = Json(std::vector<std::string>(projeto::NOMES_PT.begin(), projeto::NOMES_PT.end()));
        e["coresSecoes"] = coresSecoes();
        Json vozes = Json::array();
        for (const auto& v : projeto::VOZES) vozes.push_back(Json{{"id", v.id}, {"nome", v.nome}});
        e["vozes"] = std::move(vozes);
        Json ondas = Json::object();
        for (const auto& [id, o] : ondas_) ondas[id] = ondaJson(o);
        e["ondas"] = std::move(ondas);
    }
    estadoArranjo(e);
    estadoEditor(e);
    estadoMixer(e);
    return e;
}

void Aplicacao::emitirEstado(const char* redesenhar) {
    // One change since the last event, inside one track or outside the tracks: only that part goes.
    const bool umPasso = versaoEnviada_ + 1 == versaoP_;
    // The index must still fall inside the track list as it is now.
    const bool soUmaFaixa = umPasso && parcial_ && *parcial_ < p_.faixas.size();
    const bool soTopo = umPasso && !soUmaFaixa && parcialTopo_;
    // With no change since the last event the project is left out entirely; otherwise it goes
    // whole unless one of the partial forms applies.
    Json e = estado(versaoEnviada_ != versaoP_ && !soUmaFaixa && !soTopo);
    if (soUmaFaixa) {
        const projeto::Faixa& f = p_.faixas[*parcial_];
        // The clip goes alone only when the track has as many clips as before the edit and the
        // same clip id is still at index k, i.e. normalising did not add, remove or reorder clips.
        if (parcialClipe_ && *parcialClipe_ < f.clipes.size() && f.clipes.size() == clipesAntes_ &&
            f.clipes[*parcialClipe_].id == clipeId_) {
            // The clip alone, when normalising left the list as it was.
            e["pClipe"] = Json{{"i", *parcial_}, {"k", *parcialClipe_}, {"c", projeto::paraJson(f.clipes[*parcialClipe_])}};
        } else {
            e["pFaixa"] = Json{{"i", *parcial_}, {"f", projeto::paraJson(f)}};
        }
    }
    if (soTopo) {
        // The tracks are swapped out while the top level is serialised and swapped back at once,
        // so they are not copied into JSON.
        std::vector<projeto::Faixa> guardadas;
        guardadas.swap(p_.faixas);
        Json topo = projeto::paraJson(p_);
        p_.faixas.swap(guardadas);
        topo.erase("faixas");
        e["pTopo"] = std::move(topo);
    }
    // Marks are cleared and the sent version recorded, so the next event compares against this
    // one.
    parcial_.reset();
    parcialClipe_.reset();
    parcialTopo_ = false;
    versaoEnviada_ = versaoP_;
    e["redesenhar"] = redesenhar ? Json(redesenhar) : Json(nullptr);
    emitir("estado", e);
}

// ---------------------------------------------------------------------------------------------
// The change path

void Aplicacao::mudar(const std::function<void(projeto::Projeto&)>& mudanca, bool historico, const char* redesenhar) {
    // The same change with no after-callback.
    mudar(mudanca, historico, redesenhar, {});
}

void Aplicacao::mudar(const std::function<void(projeto::Projeto&)>& mudanca, bool historico, const char* redesenhar,
                      Depois depois) {
    // The mark comes before the change so undo returns to the state before it.
    if (historico) marcar();
    mudanca(p_);
    ++versaoP_;
    aplicarMix(std::move(depois));
    emitirEstado(redesenhar);
    // Each change pushes the save deadline ESPERA_SALVAR seconds ahead of now, so a burst of
    // changes leads to one write.
    agendarSalvar();
}

void Aplicacao::agendarSalvar() { salvarEm_ = agora() + ESPERA_SALVAR; }

void Aplicacao::aplicarMix(Depois depois) {
    // The planner pre-stretches the audio clips that follow the tempo (at edit time, not when play
    // starts) and, when the player exists, compiles the plan it will play.
    auto instantaneo = this->instantaneo();
    // Generations only grow; a plan from an older generation that arrives after a newer one was
    // published is dropped.
    const std::uint64_t geracao = ++geracaoPlano_;
    // Read when posting: with no engine yet only the stretching is done.
    const bool comPlano = mv_ != nullptr;
    planejador_.postar([this, instantaneo, geracao, comPlano, depois = std::move(depois)]() mutable {
        std::size_t novos = 0;
        for (const auto& f : instantaneo->faixas) {
            if (f.tipo != "audio") continue;
            for (const auto& c : f.clipes) {
                // Only clips marked to follow the tempo, with a warp mode other than "vinil", a
                // sample and a positive original tempo are stretched.
                if (!c.ajustar.value_or(false) || !c.warp || *c.warp == "vinil") continue;
                if (!c.amostra || !*c.amostra || !c.bpmOrig || *c.bpmOrig <= 0) continue;
                // Example: project 128 bpm, clip 120 bpm gives r ≈ 1.0667; a ratio within 0.0001
                // of 1 is left alone.
                const double r = instantaneo->bpm / *c.bpmOrig;
                if (std::abs(r - 1) < 0.0001) continue;
                bool novo = false;
                // novo tells whether this call made a stretched version that did not exist; the
                // count reaches the after-callback, where tocar turns it into a notice.
                biblioteca_.esticado(**c.amostra, *c.warp, r, *c.bpmOrig, c.offset.value_or(0), &novo);
                if (novo) ++novos;
            }
        }
        std::shared_ptr<const motor::Plano> plano;
        if (comPlano) plano = motor::planejar(instantaneo, biblioteca_);
        postar([this, plano = std::move(plano), geracao, novos, depois = std::move(depois)] {
            // mv_ is checked again here because the plan was made on the worker.
            if (plano && mv_ && geracao > planoAplicado_) {
                // A full command ring drops the plan; the display tick brings the newest one later.
                if (mv_->publicar(plano)) planoAplicado_ = geracao;
            }
            // The after-callback runs whether or not a plan was published.
            if (depois) depois(novos);
        });
    });
}

void Aplicacao::trocarProjeto(projeto::Projeto novo, const std::string& texto, std::vector<projeto::Amostra> amostras) {
    // Play stops and the old project is marked first, so undo brings it back; position and play
    // start go to 0 and the copy is saved at once instead of after the usual wait.
    parar();
    marcar();
    p_ = std::move(novo);
    ++versaoP_;
    carregarAmostras(amostras);
    selecionarPrimeira();
    pos_ = 0;
    inicioPlay_ = 0;
    aplicarMix();
    emitirEstado("tudo");
    autoSalvar();
    if (!texto.empty()) aviso(texto);
}

void Aplicacao::desfazer(bool refazer) {
    // The current snapshot goes to the history with the request; new snapshots the history keeps
    // are then queued for text.
    std::optional<projeto::Projeto> r = refazer ? historia_.refazer(instantaneo()) : historia_.desfazer(instantaneo());
    escreverHistoria();
    if (!r) {
        aviso(refazer ? "Nada para refazer." : "Nada para desfazer.");
        return;
    }
    // No mark here: the history itself has moved.
    p_ = std::move(*r);
    ++versaoP_;
    aplicarMix();
    emitirEstado("tudo");
    agendarSalvar();
}

// ---------------------------------------------------------------------------------------------
// The working copy

void Aplicacao::autoSalvar() {
    // The deadline is cleared first so vencer does not save again until the next change.
    salvarEm_.reset();
    if (!opcoes_.armazem) return;
    // Only the project's text is rewritten; each sample is written once, under its own key.
    Json lista = Json::array();
    std::vector<std::pair<std::string, Json>> escrever;
    std::vector<std::string> novas;
    // Every sample is listed in the record by id and name; only those not yet stored get their
    // bytes written, each under its own key.
    for (const auto& [id, a] : amostras_) {
        lista.push_back(Json{{"id", id}, {"nome", a.nome}});
        if (guardadas_.count(id)) continue;
        escrever.emplace_back(PREFIXO_AMOSTRA + id, Json{{"id", id}, {"nome", a.nome}, {"bytes", Json::binary(a.bytes)}});
        novas.push_back(id);
    }
    Json registro{{"projeto", ""}, {"amostras", std::move(lista)}};
    // The record's "projeto" is filled on the writer, from this snapshot.
    auto instantaneo = this->instantaneo();  // its text is made on the writer
    std::vector<std::string> apagar;
    // Keys of samples to discard are deleted in the same batch.
    for (const auto& id : descartar_) apagar.push_back(PREFIXO_AMOSTRA + id);
    ++escritas_;
    escritor_.postar([this, escrever = std::move(escrever), apagar = std::move(apagar), novas = std::move(novas),
                      registro = std::move(registro), instantaneo]() mutable {
        // The project's text is made on the writer thread, from the immutable snapshot.
        registro["projeto"] = projeto::paraTexto(*instantaneo);
        escrever.emplace_back(CHAVE_ATUAL, std::move(registro));
        const bool ok = gravarLote(escrever, apagar);
        postar([this, ok, apagar, novas] {
            if (ok) {
                // Only a write that worked marks the new samples as stored and clears the deleted
                // ones, so a failed write tries them all again next time.
                guardadas_.insert(novas.begin(), novas.end());
                for (const auto& chave : apagar) descartar_.erase(chave.substr(std::char_traits<char>::length(PREFIXO_AMOSTRA)));
                falhouSalvar_ = false;
            } else if (!falhouSalvar_) {
                falhouSalvar_ = true;  // said once, until a write works again
                aviso("Não consegui guardar a cópia de trabalho.", 6000);
            }
        });
    });
}

void Aplicacao::encerrar() {
    // A pending save is done now instead of waiting for its deadline, then everything is waited
    // until quiet.
    if (salvarEm_) autoSalvar();
    sincronizar();
}

// ---------------------------------------------------------------------------------------------
// Timers

double Aplicacao::prazo() const {
    // The earliest of the save and tick deadlines, infinity when neither is set.
    double t = std::numeric_limits<double>::infinity();
    if (salvarEm_) t = std::min(t, *salvarEm_);
    if (proximoTique_) t = std::min(t, *proximoTique_);
    return t;
}

void Aplicacao::vencer() {
    // Both deadlines are compared with the same instant; each fires once and clears its own
    // deadline.
    const double t = agora();
    if (salvarEm_ && *salvarEm_ <= t) autoSalvar();
    if (proximoTique_ && *proximoTique_ <= t) tique();
}

// ---------------------------------------------------------------------------------------------
// Transport

void Aplicacao::garantirAudio() {
    // With the engine already made, only the context is resumed.
    if (mv_) {
        ctx_->resume();
        return;
    }
    // Context, engine and output are built into locals and moved into the members only after the
    // output opened, so a failure leaves no half-built audio.
    if (!opcoes_.abrirSaida) throw ErroApp("Este programa está sem saída de áudio.");
    // 44100 Hz, two channels.
    auto ctx = std::make_unique<audio::AudioContext>(44100.0f, 2);
    auto mv = std::make_unique<motor::MotorVivo>(*ctx);
    std::unique_ptr<Saida> saida;
    try {
        saida = opcoes_.abrirSaida(*ctx);
    } catch (const std::exception& e) {
        throw ErroApp(std::string("Não abri a saída de áudio: ") + e.what());
    }
    if (!saida) throw ErroApp("Não abri a saída de áudio.");
    ctx_ = std::move(ctx);
    mv_ = std::move(mv);
    saida_ = std::move(saida);
    // The metronome flag set before audio existed is applied to the new engine.
    mv_->metronomo(metro_);
    ctx_->resume();
    saida_->iniciar();
}

double Aplicacao::posOuvida(const motor::Publicado& e) const {
    const double latencia = saida_ ? saida_->latencia() : 0.0;
    // Latency in seconds over seconds per casa gives casas behind: 0.05 s at 0.125 s per casa is
    // 0.4 casas earlier than the engine's position.
    return e.posicao - latencia / p_.segCasa();
}

void Aplicacao::tocar(std::optional<double> desde) {
    garantirAudio();
    double ini = 0;
    // In live mode the start point is not computed; ini stays 0 and pos_ is kept as the return
    // point.
    if (!vivo_) {
        ini = desde.value_or(pos_);
        // Loop bounds are bars and positions casas, 16 per bar: loop 4..8 covers casas 64..128, so
        // a start at 10 moves to 64.
        if (p_.loop.ligado && (ini < p_.loop.ini * 16 || ini >= p_.loop.fim * 16)) ini = p_.loop.ini * 16;
        // A start at or past the song's end, or negative, goes to 0.
        if (ini >= p_.compassos * 16 || ini < 0) ini = 0;
    }
    inicioPlay_ = vivo_ ? pos_ : ini;
    tocando_ = true;
    // A new session number: an after-callback from an older session finds sessaoPlay_ moved and
    // does nothing.
    const std::uint64_t sessao = ++sessaoPlay_;
    // Play itself starts only once the plan for this snapshot was applied.
    aplicarMix([this, ini, sessao](std::size_t novos) {
        if (!tocando_ || sessao != sessaoPlay_ || !mv_) return;  // stopped before the plan came
        if (novos) aviso("Áudio esticado no andamento do projeto.");
        mv_->tocar(ini);
    });
    // A tick right away brings the screen into play mode.
    proximoTique_ = agora();
    emitirEstado("topo");
}

void Aplicacao::parar() {
    const bool estava = tocando_;
    // Live mode is folded into the arrangement before the flags change.
    if (estava) vivoParaArranjo();
    tocando_ = false;
    // Bumping the session cancels a start still waiting for its plan.
    ++sessaoPlay_;
    if (mv_) mv_->parar();
    // Position returns to where play started.
    if (inicioPlay_) pos_ = *inicioPlay_;
    if (!estava) return;
    emitirEstado("topo");
    if (mv_) proximoTique_ = agora();  // the last position, then the meters fall to rest
}

void Aplicacao::irPara(double casa) {
    // Whole casas only, never negative; while playing, play restarts from there.
    pos_ = std::max(0.0, std::floor(casa));
    inicioPlay_ = pos_;
    if (tocando_) {
        tocar(pos_);
        return;
    }
    emitirEstado(nullptr);
    // The last known peak goes along so the cursor moves without touching the engine.
    emitirTique(pos_, ultimoPico_);
}

void Aplicacao::emitirTique(double pos, float pico, Json picos) {
    Json t{{"pos", pos}, {"posTexto", posTexto(pos)}, {"tocando", tocando_}, {"pico", pico}};
    // Track peaks go only when given, as from tique.
    if (!picos.is_null()) t["picos"] = std::move(picos);
    if (vivo_) t["aoVivo"] = vivoJson();
    emitir("tique", t);
}

void Aplicacao::tique() {
    // The deadline is cleared first; only the reschedule at the end sets it again.
    proximoTique_.reset();
    if (!mv_) return;
    mv_->recolher();
    const motor::Publicado e = mv_->estado();
    // The end of the song stops play only when the loop is off.
    if (tocando_ && e.fimEm && e.agora >= *e.fimEm && !p_.loop.ligado) {
        parar();  // the song's end
    }
    ultimoPico_ = e.picoMestre;
    // While playing the heard position, never below 0; otherwise pos_.
    const double pos = tocando_ ? std::max(0.0, posOuvida(e)) : pos_;
    // Each track's peak (for the mixer's strips), with the master's.
    Json picos = Json::object();
    for (const auto& f : p_.faixas) {
        const int i = mv_->indiceFaixa(f.id);
        // Tracks the engine does not index, or indexes outside the published count, get no peak.
        if (i >= 0 && i < e.nFaixas) picos[f.id] = e.picosFaixas[static_cast<std::size_t>(i)];
    }
    emitirTique(pos, e.picoMestre, std::move(picos));
    // Ticks while playing and while the meter still moves; nothing while idle.
    if (tocando_ || e.picoMestre > 1e-4f) proximoTique_ = agora() + QUADRO;
}

// ---------------------------------------------------------------------------------------------
// Commands

namespace {

// Sets the value a JSON pointer names inside `j`; the parent must exist (an array index must be one
// of its elements, or "-" to append). Throws ErroApp for any other pointer.
void porNoPonteiro(Json& j, const Json::json_pointer& ptr, const Json& valor, const std::string& caminho) {
    // The empty pointer (the whole record) is refused; "/clipes/-" appends, "/clipes/3" on a
    // 3-element array is refused.
    if (ptr.empty() || !j.contains(ptr.parent_pointer())) throw ErroApp("Campo inválido: " + caminho);
    Json& pai = j[ptr.parent_pointer()];
    const std::string chave = ptr.back();
    if (pai.is_array()) {
        // At most 9 digits keep stoul within range; leading signs or other characters are refused
        // before it runs.
        if (chave != "-" && (chave.empty() || chave.size() > 9 || chave.find_first_not_of("0123456789") != std::string::npos ||
                             std::stoul(chave) >= pai.size()))
            throw ErroApp("Campo inválido: " + caminho);
    } else if (!pai.is_object()) {
        throw ErroApp("Campo inválido: " + caminho);
    }
    j[ptr] = valor;
}

}  // namespace

namespace {

// An array index of a JSON pointer that names an existing element.
std::size_t indice(const std::string& k, std::size_t tamanho, const std::string& caminho) {
    // Same digit rule as above, but "-" is not an index here.
    if (k.empty() || k.size() > 9 || k.find_first_not_of("0123456789") != std::string::npos || std::stoul(k) >= tamanho)
        throw ErroApp("Campo inválido: " + caminho);
    return std::stoul(k);
}

// The pointer made of the reference tokens from `de` on (escaped again).
std::string ponteiro(const std::vector<std::string>& partes, std::size_t de) {
    // Tilde is escaped before slash so the "~1" made for a slash is not escaped again; "a/b~c"
    // becomes "/a~1b~0c", and pos += 2 steps over each pair inserted.
    std::string r;
    for (std::size_t i = de; i < partes.size(); ++i) {
        std::string t = partes[i];
        for (std::size_t pos = 0; (pos = t.find('~', pos)) != std::string::npos; pos += 2) t.replace(pos, 1, "~0");
        for (std::size_t pos = 0; (pos = t.find('/', pos)) != std::string::npos; pos += 2) t.replace(pos, 1, "~1");
        r += "/" + t;
    }
    return r;
}

}  // namespace

Json Aplicacao::editar(const Json& args, bool deslizar) {
    const std::string caminho = texto(args, "caminho");
    const Json* valor = campo(args, "valor");
    if (!valor) throw ErroApp("Falta o valor.");
    Json::json_pointer ptr;
    std::vector<std::string> partes;
    try {
        ptr = Json::json_pointer(caminho);
        // Walking parents and prepending gives the unescaped tokens in order:
        // "/faixas/0/clipes/2/nome" yields faixas, 0, clipes, 2, nome.
        for (Json::json_pointer q = ptr; !q.empty(); q = q.parent_pointer()) partes.insert(partes.begin(), q.back());
    } catch (const std::exception&) {
        throw ErroApp("Campo inválido: " + caminho);
    }
    // The root pointer "" is refused.
    if (partes.empty()) throw ErroApp("Campo inválido: " + caminho);
    // Only what the pointer reaches goes through JSON: one track, or the record without its tracks.
    // The result is normalised as every record from outside is, so no edit can break the song.
    std::function<void(projeto::Projeto&)> trocar;
    std::optional<std::size_t> faixa, clipe;
    try {
        // A path into one track needs at least the track index and a field.
        if (partes[0] == "faixas" && partes.size() >= 3) {
            const std::size_t i = indice(partes[1], p_.faixas.size(), caminho);
            faixa = i;
            // A clip field needs five tokens; "/faixas/0/clipes/1" (four) replaces a whole clip
            // and goes through the whole track below.
            const bool noClipe = partes[2] == "clipes" && partes.size() >= 5;
            const bool semClipes = partes[2] != "clipes";
            if (noClipe) {
                // One clip: only that clip goes through JSON.
                const std::size_t k = indice(partes[3], p_.faixas[i].clipes.size(), caminho);
                Json jc = projeto::paraJson(p_.faixas[i].clipes[k]);
                // The pointer from the fifth token on is applied to the clip's JSON, and the clip
                // is rebuilt before anything changes, so a bad value throws with p_ untouched.
                porNoPonteiro(jc, Json::json_pointer(ponteiro(partes, 4)), *valor, caminho);
                auto c = std::make_shared<projeto::Clipe>(projeto::clipeDe(jc));
                clipe = k;
                // Count and id are kept for emitirEstado to check the clip kept its place after
                // normalising.
                clipesAntes_ = p_.faixas[i].clipes.size();
                clipeId_ = p_.faixas[i].clipes[k].id;
                // The prepared clip is held in a shared pointer so the copyable change function
                // can carry it.
                trocar = [c, i, k](projeto::Projeto& p) {
                    p.faixas[i].clipes[k] = std::move(*c);
                    projeto::normalizar(p);
                };
            } else if (semClipes) {
                // A field of the track itself: the track without its clips goes through JSON.
                std::vector<projeto::Clipe> clipes;
                // The clips are swapped out only while the track serialises; at apply time the new
                // track takes the project's clips as they are then.
                clipes.swap(p_.faixas[i].clipes);
                Json jf = projeto::paraJson(p_.faixas[i]);
                p_.faixas[i].clipes.swap(clipes);
                porNoPonteiro(jf, Json::json_pointer(ponteiro(partes, 2)), *valor, caminho);
                auto f = std::make_shared<projeto::Faixa>(projeto::faixaDe(jf));
                trocar = [f, i](projeto::Projeto& p) {
                    f->clipes = std::move(p.faixas[i].clipes);
                    p.faixas[i] = std::move(*f);
                    projeto::normalizar(p);
                };
            } else {
                // Paths such as "/faixas/0/clipes" or "/faixas/0/clipes/-" change the clip list,
                // so the whole track goes through JSON.
                Json jf = projeto::paraJson(p_.faixas[i]);
                porNoPonteiro(jf, Json::json_pointer(ponteiro(partes, 2)), *valor, caminho);
                auto f = std::make_shared<projeto::Faixa>(projeto::faixaDe(jf));
                trocar = [f, i](projeto::Projeto& p) {
                    p.faixas[i] = std::move(*f);
                    projeto::normalizar(p);
                };
            }
        } else if (partes[0] != "faixas") {
            // Top-level fields: the tracks are left out of the JSON and handed to the new record
            // when it is applied.
            std::vector<projeto::Faixa> guardadas;
            guardadas.swap(p_.faixas);
            Json j = projeto::paraJson(p_);
            p_.faixas.swap(guardadas);
            porNoPonteiro(j, ptr, *valor, caminho);
            auto topo = std::make_shared<projeto::Projeto>(projeto::projetoDe(j));
            trocar = [topo](projeto::Projeto& p) {
                topo->faixas = std::move(p.faixas);
                p = std::move(*topo);
                projeto::normalizar(p);
            };
        } else {
            // Covers "/faixas", "/faixas/-" and "/faixas/2": the whole record is loaded again with
            // carregar.
            Json j = projeto::paraJson(p_);  // the track list itself (add, replace): the whole record
            porNoPonteiro(j, ptr, *valor, caminho);
            auto novo = std::make_shared<projeto::Projeto>(projeto::carregar(j));
            trocar = [novo](projeto::Projeto& p) { p = std::move(*novo); };
        }
    } catch (const ErroApp&) {
        throw;
    } catch (const projeto::ErroProjeto& e) {
        throw ErroApp(e.what());
    } catch (const std::exception&) {
        throw ErroApp("Campo inválido: " + caminho);
    }
    // A change inside one track, or outside the tracks, reaches the screen as that part alone.
    parcial_ = faixa ? std::optional<std::size_t>(*faixa) : std::nullopt;
    parcialClipe_ = clipe;
    parcialTopo_ = partes[0] != "faixas" && partes[0] != "compassos";  // the length cuts clips
    if (deslizar) {
        // One undo step per slider drag: the first value marks, the drag's end closes the session.
        if (!deslizando_) marcar();
        deslizando_ = true;
        mudar(trocar, false, nullptr);
        return Json::object();
    }
    bool historico = true;
    // "historico" may turn the undo step off; "redesenhar" may name the redraw, or be null for
    // none.
    if (const Json* h = campo(args, "historico"); h && h->is_boolean()) historico = h->get<bool>();
    std::string redesenhar = "tudo";
    if (const Json* r = campo(args, "redesenhar"); r && r->is_string()) redesenhar = r->get<std::string>();
    if (const Json* r = campo(args, "redesenhar"); r && r->is_null()) redesenhar.clear();
    if (arrasto_) historico = false;  // inside a pointer drag the drag's end makes the one step
    mudar(trocar, historico, redesenhar.empty() ? nullptr : redesenhar.c_str());
    return Json::object();
}

void Aplicacao::renderizar() {
    const auto instantaneo = this->instantaneo();
    aviso("Renderizando…", 60000);
    // The plan is compiled where the decoded samples live; the render itself on its own worker.
    planejador_.postar([this, instantaneo] {
        // The plan is compiled on the planner, where biblioteca_ lives, then the render goes to
        // its own worker.
        auto plano = motor::planejar(instantaneo, biblioteca_);
        renderizador_.postar([this, plano, instantaneo] {
            try {
                motor::Audio a = motor::renderizar(plano);
                const double fim = projeto::fimDaMusica(*instantaneo);
                // The render is cut to the song's end: 30.5 s at 44100 Hz keeps 1345050 frames per
                // channel.
                const auto quadros = static_cast<std::size_t>(std::llround(fim * a.taxa));
                for (auto& c : a.canais)
                    if (c.size() > quadros) c.resize(quadros);
                std::string nome = projeto::nomeArquivo(instantaneo->nome, ".wav");
                // The 16-bit WAV is registered with arquivos_, whose returned id the screen uses
                // to fetch the file.
                const std::string id = arquivos_.por(nome, "audio/wav", wav::pcm16(a.canais, a.taxa));
                const double segundos = a.segundos();
                postar([this, id, nome, segundos] {
                    emitir("renderizado", Json{{"arquivo", id}, {"nome", nome}, {"segundos", segundos}});
                    aviso("WAV pronto: " + nome);
                });
            } catch (const std::exception& e) {
                // The error text is copied so the posted notice does not refer to the caught
                // exception.
                std::string msg = e.what();
                postar([this, msg] { aviso("Não consegui renderizar: " + msg, 6000); });
            }
        });
    });
}

Json Aplicacao::executar(const std::string& c, const Json& args) {
    // A command marks what its change touches just before making it; one that ends without a
    // change (refused, or nothing to do) must not leave its mark to the next change.
    struct Desmarcar {
        // The guard's destructor runs on every exit, throws included.
        Aplicacao& a;
        ~Desmarcar() {
            a.parcial_.reset();
            a.parcialClipe_.reset();
            a.parcialTopo_ = false;
        }
    } desmarcar{*this};
    // Returns the whole state without emitting it.
    if (c == "estado") return estado(true);
    // Each part of the screen has its own commands, in its own file.
    if (auto r = comandoArranjo(c, args)) return *r;
    if (auto r = comandoEditor(c, args)) return *r;
    if (auto r = comandoMixer(c, args)) return *r;
    if (c == "tocar") {
        std::optional<double> desde;
        // desde counts only when it is a number.
        if (const Json* d = campo(args, "desde"); d && d->is_number()) desde = d->get<double>();
        tocar(desde);
    } else if (c == "parar") {
        parar();
    } else if (c == "alternar") {
        if (tocando_)
            parar();
        else
            tocar(std::nullopt);
    } else if (c == "irPara") {
        irPara(numeroDe(args, "casa"));
    } else if (c == "inicio") {
        // "inicio" goes to the loop's start when the loop is on, else to 0.
        irPara(p_.loop.ligado ? p_.loop.ini * 16 : 0);
    } else if (c == "nome") {
        std::string n = aparado(texto(args, "texto"));
        // An empty name becomes "Sem nome".
        if (n.empty()) n = "Sem nome";
        parcialTopo_ = true;
        mudar([&n](projeto::Projeto& p) { p.nome = n; }, true, nullptr);
    } else if (c == "bpm") {
        const Json* v = campo(args, "valor");
        const double bpm = andamentoDe(v ? *v : Json());
        Depois depois;
        if (tocando_ && mv_) {
            // The new tempo takes hold at once: play goes on from the casa being heard.
            const double casa = std::max(0.0, std::floor(posOuvida(mv_->estado())));
            const std::uint64_t sessao = sessaoPlay_;
            depois = [this, casa, sessao](std::size_t) {
                if (tocando_ && sessao == sessaoPlay_ && mv_) mv_->tocar(casa);
            };
        }
        parcialTopo_ = true;
        mudar([bpm](projeto::Projeto& p) { p.bpm = bpm; }, true, "topo", std::move(depois));
        return Json{{"bpm", bpm}};  // the field shows the stored tempo even while it keeps the focus
    } else if (c == "raiz") {
        const double r = numeroDe(args, "raiz");
        // Only whole numbers 0..11 pass.
        if (r != std::floor(r) || r < 0 || r > 11) throw ErroApp("Tom inválido.");
        const int nova = static_cast<int>(r);
        // No partial mark here: notes change, so the whole project is sent.
        const int d = projeto::deslocamentoRaiz(p_.tom.raiz, nova);
        mudar([nova, d](projeto::Projeto& p) {
            p.tom.raiz = nova;
            // Synth notes of the arrangement follow; the sampler follows the note played and the live
            // slots keep theirs.
            for (auto& f : p.faixas) {
                if (f.tipo != "synth") continue;
                for (auto& cl : f.clipes) {
                    if (!cl.notas) continue;
                    for (auto& n : *cl.notas) {
                        n.p += d;
                        // Notes are folded by an octave to stay in 0..127: 125 shifted by +5 is
                        // 130, then 118.
                        if (n.p > 127) n.p -= 12;
                        if (n.p < 0) n.p += 12;
                    }
                }
            }
        });
        // The notice reads the key after the change.
        aviso(std::string("Tom ") + projeto::NOMES_PT[static_cast<std::size_t>(nova)] + " " + p_.tom.modo + " (" +
              projeto::camelot(p_.tom) + "). As notas foram junto.");
    } else if (c == "modo") {
        const std::string m = texto(args, "modo");
        if (m != "maior" && m != "menor") throw ErroApp("Modo inválido: use maior ou menor.");
        parcialTopo_ = true;
        mudar([&m](projeto::Projeto& p) { p.tom.modo = m; }, true, "topo");
    } else if (c == "loop") {
        parcialTopo_ = true;
        // Toggling the loop makes no undo step.
        mudar([](projeto::Projeto& p) { p.loop.ligado = !p.loop.ligado; }, false, "topo");
    } else if (c == "metro") {
        // The metronome needs the engine, so it may raise the audio errors.
        garantirAudio();
        metro_ = !metro_;
        mv_->metronomo(metro_);
        emitirEstado("topo");
    } else if (c == "gravar") {
        // Recording only flips the flag; the project does not change.
        gravando_ = !gravando_;
        aviso(gravando_ ? "Gravando: o que você tocar na controladora entra no clipe, no tempo certo."
                        : "Gravação desligada.");
        emitirEstado("topo");
    } else if (c == "novo") {
        trocarProjeto(projeto::projetoVazio(), "Projeto novo. ⌘Z volta o anterior.");
    } else if (c == "demo") {
        trocarProjeto(projeto::projetoDemo(), "Demo carregada. ⌘Z volta o anterior.");
    } else if (c == "desfazer") {
        desfazer(false);
    } else if (c == "refazer") {
        desfazer(true);
    } else if (c == "selecionar") {
        const Json* f = campo(args, "f");
        const Json* cl = campo(args, "c");
        // A missing or non-string value clears that part of the selection.
        selF_ = f && f->is_string() ? std::optional<std::string>(f->get<std::string>()) : std::nullopt;
        selC_ = cl && cl->is_string() ? std::optional<std::string>(cl->get<std::string>()) : std::nullopt;
        emitirEstado("sel");
    } else if (c == "aba") {
        const std::string a = texto(args, "aba");
        if (std::find(std::begin(ABAS), std::end(ABAS), a) == std::end(ABAS)) throw ErroApp("Aba desconhecida: " + a);
        aba_ = a;
        emitirEstado("painel");
    } else if (c == "editar") {
        return editar(args, false);
    } else if (c == "deslizar") {
        return editar(args, true);
    } else if (c == "deslizarFim") {
        deslizando_ = false;
        emitirEstado(nullptr);
    } else if (c == "arrastarInicio") {
        // The project and its version when the drag started.
        arrasto_ = instantaneo();
        versaoArrasto_ = versaoP_;
    } else if (c == "arrastarFim") {
        // A drag that changed something is one undo step; one that did not leaves none.
        if (arrasto_ && versaoArrasto_ != versaoP_ && projeto::paraTexto(*arrasto_) != projeto::paraTexto(p_)) {
            historia_.marcar(arrasto_);
            escreverHistoria();
        }
        arrasto_.reset();
        emitirEstado(nullptr);
    } else if (c == "tutorialFeito") {
        tutorial_ = false;
        // The flag is stored on the writer thread.
        if (opcoes_.armazem) escritor_.postar([] { guardar(CHAVE_TUTORIAL, "feito"); });
        emitirEstado(nullptr);
    } else if (c == "renderizar") {
        renderizar();
    } else if (std::find(std::begin(MAIS_TARDE), std::end(MAIS_TARDE), c) != std::end(MAIS_TARDE)) {
        throw ErroApp("Isso ainda não está pronto nesta versão.");
    } else {
        throw ErroApp("Comando desconhecido: " + c);
    }
    return Json::object();
}

}  // namespace app
