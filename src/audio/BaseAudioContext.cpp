#include "audio/BaseAudioContext.h"

#include <algorithm>
#include <cstdint>
#include <string>

#include "audio/errors.h"
#include "audio/vetorial.h"

namespace audio {

namespace {
// How far ahead (frames) a rebuild of the render order looks for sources about to start, and how
// long ended sources wait before the order drops them.
constexpr std::int64_t kJanelaDespertar = 16 * kRenderQuantum;
}  // namespace

BaseAudioContext::BaseAudioContext(float sampleRate, int channels) : sampleRate_(sampleRate) {
    if (!(sampleRate >= 3000.0f && sampleRate <= 768000.0f))
        throw NotSupportedError("taxa de amostragem fora de 3000..768000 Hz");
    if (channels < 1 || channels > kMaxChannels) throw NotSupportedError("número de canais fora de 1..32");
    pools_.reserve(32);
    vivos_.reserve(64);
    ordem_.reserve(64);
    ordemCompleta_.reserve(64);
    pilha_.reserve(64);
    candidatos_.reserve(64);
    reciclados_.reserve(64);
    terminados_.reserve(64);
    for (int f = 0; f < 4; ++f) ondas_[f] = PeriodicWave::builtIn(sampleRate, static_cast<PeriodicWave::Shape>(f));
    auto d = std::make_unique<AudioDestinationNode>(*this, channels);
    destino_ = d.get();
    todos_.push_back(std::move(d));
    vivos_.push_back(destino_);
}

BaseAudioContext::~BaseAudioContext() = default;

BaseAudioContext::Pool& BaseAudioContext::pool(std::type_index t) {
    for (Pool& p : pools_)
        if (p.tipo == t) return p;
    pools_.push_back(Pool{t, {}, 0});
    return pools_.back();
}

std::size_t BaseAudioContext::pooledNodeCount() const noexcept {
    std::size_t n = 0;
    for (const Pool& p : pools_) n += p.livres.size();
    return n;
}

std::shared_ptr<AudioBuffer> BaseAudioContext::createBuffer(int numberOfChannels, std::size_t length,
                                                            float sampleRate) const {
    return std::make_shared<AudioBuffer>(numberOfChannels, length, sampleRate);
}

PeriodicWavePtr BaseAudioContext::createPeriodicWave(std::vector<float> real, std::vector<float> imag,
                                                     bool disableNormalization) const {
    return std::make_shared<PeriodicWave>(sampleRate_, std::move(real), std::move(imag), disableNormalization);
}

void BaseAudioContext::adotar(AudioNode& n) noexcept {
    if (!n.avulso_) return;
    if (vivos_.size() == vivos_.capacity()) vivos_.reserve(vivos_.size() * 2 + 16);  // past the reservation
    if (ordem_.capacity() < vivos_.size() + 1) reservarListas();
    n.avulso_ = false;
    n.externo_ = true;
    n.ativo_ = true;
    vivos_.push_back(&n);
    sujo_ = true;
}

void BaseAudioContext::retirar(AudioNode& n) noexcept {
    if (n.avulso_) return;
    n.desligarTudo();
    auto fora = [&](auto& v) { v.erase(std::remove(v.begin(), v.end(), &n), v.end()); };
    fora(vivos_);
    fora(ordem_);
    fora(ordemCompleta_);
    fora(candidatos_);
    terminados_.erase(std::remove_if(terminados_.begin(), terminados_.end(),
                                     [&](AudioScheduledSourceNode* t) { return static_cast<AudioNode*>(t) == &n; }),
                      terminados_.end());
    n.candidato_ = false;
    n.avulso_ = true;
    sujo_ = true;
}

void BaseAudioContext::reservarVivos(std::size_t n) {
    vivos_.reserve(vivos_.size() + n);
    reservarListas();
}

// Every list the render fills holds each live node at most once: with room for all of them, no
// quantum grows one, however many sources end together.
void BaseAudioContext::reservarListas() {
    const std::size_t n = vivos_.capacity();
    ordem_.reserve(n);
    ordemCompleta_.reserve(n);
    pilha_.reserve(n);
    candidatos_.reserve(n);
    reciclados_.reserve(n);
    terminados_.reserve(n);
}

// Never past the live nodes' count, for which reservarListas made room.
void BaseAudioContext::sourceEnded(AudioScheduledSourceNode* s) noexcept { terminados_.push_back(s); }

void BaseAudioContext::nodeReleased(AudioNode* n) noexcept { candidatar(n); }

void BaseAudioContext::nodeUnfed(AudioNode* n) noexcept {
    if (n->liberado_) candidatar(n);
}

void BaseAudioContext::candidatar(AudioNode* n) noexcept {
    if (n->candidato_) return;
    n->candidato_ = true;
    candidatos_.push_back(n);
}

// Depth-first from the destination, then from every other live node in creation order (nodes that
// reach no output still render: analysers, sources that must end). Post-order puts every node after
// the nodes it reads; an edge that meets a node still being visited closes a cycle and is read one
// quantum late, which is what browsers do around feedback loops (with or without a DelayNode).
//
// Nodes that would only render silence are left out ("dormant"): sources not started yet or done,
// and nodes at rest whose every audio input comes from dormant nodes, provided their outputs
// already hold silence. The order is rebuilt when the graph changes, when a sleeping source is due,
// and shortly after sources end.
void BaseAudioContext::visitar(AudioNode* raiz) noexcept {
    if (raiz->marca_ != 0) return;
    // The walk keeps its own stack, so a chain of many thousand nodes does not exhaust the
    // thread's: per node, the input and connection (then param and connection) to visit next.
    std::vector<Visita>& pilha = pilha_;
    raiz->marca_ = 1;
    pilha.clear();
    pilha.push_back({raiz});
    while (!pilha.empty()) {
        Visita& v = pilha.back();
        AudioNode* n = v.no;
        // The next unvisited node feeding `fontes` from connection k on.
        auto novo = [](const std::vector<AudioNodeOutput*>& fontes, std::uint32_t& k) -> AudioNode* {
            while (k < fontes.size())
                if (AudioNode* o = fontes[k++]->owner; o->marca_ == 0) return o;
            return nullptr;
        };
        AudioNode* proximo = nullptr;
        for (; !proximo && v.entrada < n->entradas_.size(); v.fonte = 0, ++v.entrada)
            if ((proximo = novo(n->entradas_[v.entrada].sources, v.fonte))) break;
        for (; !proximo && v.param < n->params_.size(); v.ligacao = 0, ++v.param)
            if ((proximo = novo(n->params_[v.param]->entradas_, v.ligacao))) break;
        if (proximo) {
            proximo->marca_ = 1;
            pilha.push_back({proximo});  // `v` is not used past this point
            continue;
        }
        n->marca_ = 2;
        n->posicao_ = static_cast<std::uint32_t>(ordemCompleta_.size());
        ordemCompleta_.push_back(n);
        pilha.pop_back();
    }
}

void BaseAudioContext::ordenar() noexcept {
    for (AudioNode* n : vivos_) n->marca_ = 0;
    ordemCompleta_.clear();
    visitar(destino_);
    for (AudioNode* n : vivos_) visitar(n);
    sujo_ = false;
    filtrar();
}

// One pass over the full order: which nodes sleep this time. An input read across a cycle (from
// a node later in the order) counts as awake.
void BaseAudioContext::filtrar() noexcept {
    ordem_.clear();
    despertar_ = INT64_MAX;
    for (AudioNode* n : ordemCompleta_) {
        const std::int64_t prox = n->proximaAtividade();
        bool dorme;
        if (prox >= 0) {
            // Sources due within the next few quanta stay in the order (they skip cheaply until
            // their start), so one pass serves every note starting close together.
            dorme = prox >= quadro_ + 2 * kJanelaDespertar && n->saidasSilenciosas();
            if (dorme && prox < despertar_) despertar_ = prox;
        } else {
            dorme = n != destino_ && n->repousa() && n->saidasSilenciosas();
            for (auto it = n->entradas_.begin(); dorme && it != n->entradas_.end(); ++it)
                for (const AudioNodeOutput* s : it->sources)
                    if (s->owner->posicao_ >= n->posicao_ || !s->owner->dormente_) {
                        dorme = false;
                        break;
                    }
        }
        n->dormente_ = dorme;
        if (!dorme) ordem_.push_back(n);
    }
}

// A node recycled here has no inputs left (finished() asks for that), so it sits on no cycle and
// leads the traversal nowhere: the order without it is the order a new traversal would build.
// The node goes back to its pool at once; the lists it sits in (live nodes, the order) are
// compacted once for the whole batch by retirarReciclados(), in one pass each instead of one
// search per node.
void BaseAudioContext::reciclar(AudioNode* n) noexcept {
    n->desligarTudo();
    n->resetNode();
    n->ativo_ = false;
    n->candidato_ = false;
    pools_[n->tipoPool_].livres.push_back(n);
}

// Drops the nodes the scan just recycled (reciclados_) from the lists, keeping the others' order;
// the full rebuild waits for a real change of the graph.
void BaseAudioContext::retirarReciclados(bool ordenado) noexcept {
    // Asked by pointer, so the compaction reads only the lists, not every node they name. A batch
    // is a few nodes against hundreds of live ones: a 64-bit filter of the batch's pointer hashes
    // answers most of the others with a multiply and a bit test, the search only the rest.
    std::sort(reciclados_.begin(), reciclados_.end());
    auto bit = [](const AudioNode* x) {
        return std::uint64_t{1} << ((reinterpret_cast<std::uintptr_t>(x) * 0x9E3779B97F4A7C15ull) >> 58);
    };
    std::uint64_t filtro = 0;
    for (const AudioNode* x : reciclados_) filtro |= bit(x);
    auto reciclado = [&](const AudioNode* x) {
        return (filtro & bit(x)) != 0 && std::binary_search(reciclados_.begin(), reciclados_.end(), x);
    };
    const std::size_t quantos = reciclados_.size();
    vivos_.erase(std::remove_if(vivos_.begin(), vivos_.end(), reciclado), vivos_.end());
    // The positions of the others keep their relative order, which is all filtrar() compares.
    const std::size_t antes = ordemCompleta_.size();
    ordemCompleta_.erase(std::remove_if(ordemCompleta_.begin(), ordemCompleta_.end(), reciclado),
                         ordemCompleta_.end());
    ordem_.erase(std::remove_if(ordem_.begin(), ordem_.end(), reciclado), ordem_.end());
    // A node missing from the full order means the order was already stale.
    sujo_ = !ordenado || antes - ordemCompleta_.size() != quantos;
    reciclados_.clear();
}

// The recycling scan over the candidates. A recycled node frees the nodes it fed, which join the
// list and are asked in the same pass. A candidate that turns out to be still fed, or a source
// still playing, leaves the list until the one change that can make it finish brings it back: its
// last incoming connection going (nodeUnfed) or its end (sourceEnded). A candidate with neither
// stays until its tail has passed.
void BaseAudioContext::recolher() noexcept {
    const bool ordenado = !sujo_;
    std::size_t fora = 0;
    for (std::size_t i = 0; i < candidatos_.size(); ++i) {
        AudioNode* n = candidatos_[i];
        if (n->finished()) {
            reciclar(n);
            reciclados_.push_back(n);
        } else if (n->esperaFim() || n->ligacoesEntrando_ > 0) {
            n->candidato_ = false;
        } else {
            continue;
        }
        candidatos_[i] = nullptr;
        ++fora;
    }
    if (fora > 0) candidatos_.erase(std::remove(candidatos_.begin(), candidatos_.end(), nullptr), candidatos_.end());
    if (!reciclados_.empty()) retirarReciclados(ordenado);
}

const AudioBus& BaseAudioContext::renderQuantum() noexcept {
    noRender_ = true;
    if (gancho_) gancho_(*this);
    const bool refiltrar = quadro_ + kJanelaDespertar > despertar_ || quadro_ >= reordenarEm_;
    if (refiltrar) reordenarEm_ = INT64_MAX;
    if (sujo_)
        ordenar();
    else if (refiltrar)
        filtrar();
    const RenderQuantum q{quadro_, static_cast<double>(quadro_) / sampleRate_, sampleRate_};
    // The nodes lie apart in memory and each visit starts with a chain of dependent loads (node,
    // its inputs, their sources, their buses): the links of that chain are fetched a few nodes
    // ahead, each once the one before it has had time to arrive.
    const std::size_t total = ordem_.size();
    for (std::size_t i = 0; i < total; ++i) {
        AudioNode* n = ordem_[i];
        if (i + 4 < total) {
            const char* p = reinterpret_cast<const char*>(ordem_[i + 4]);
            R9_PREBUSCAR(p);
            R9_PREBUSCAR(p + 64);
        }
        if (i + 2 < total && !ordem_[i + 2]->entradas_.empty()) R9_PREBUSCAR(ordem_[i + 2]->entradas_.data());
        if (i + 1 < total && !ordem_[i + 1]->entradas_.empty()) {
            const auto& fontes = ordem_[i + 1]->entradas_.front().sources;
            if (!fontes.empty()) R9_PREBUSCAR(fontes.data());
        }
        if (n->podePular(q)) continue;
        n->mixInputs();
        n->process(q);
    }
    quadro_ += kRenderQuantum;
    // Sources that ended write silence next quantum; the one after, they and what they fed can
    // leave the order.
    if (!terminados_.empty() && reordenarEm_ == INT64_MAX) reordenarEm_ = quadro_ + kJanelaDespertar;
    // "ended" goes out after the quantum, on this thread.
    for (std::size_t i = 0; i < terminados_.size(); ++i) {
        AudioScheduledSourceNode* s = terminados_[i];
        if (s->liberado_) candidatar(s);
        if (s->onended_) s->onended_();
    }
    terminados_.clear();
    // Recycle released nodes that can no longer sound (back into their pool, never freed here),
    // looking every fourth quantum: a node waits at most 3 quanta longer.
    if ((quadro_ / kRenderQuantum) % 4 == 0) recolher();
    noRender_ = false;
    return destino_->result();
}

}  // namespace audio
