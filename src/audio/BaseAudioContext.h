// BaseAudioContext: owns the graph (every node, in pools), the audio clock and "render the next
// quantum" ("BaseAudioContext" and "Rendering an Audio Graph"). Single-threaded: build and schedule
// on the thread that renders, between quanta (or before rendering starts). Node handles are plain
// pointers owned by the context; see AudioNode::release() for recycling.
#pragma once

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <new>
#include <type_traits>
#include <typeindex>
#include <vector>

#include "audio/AnalyserNode.h"
#include "audio/AudioBuffer.h"
#include "audio/AudioBufferSourceNode.h"
#include "audio/AudioDestinationNode.h"
#include "audio/BiquadFilterNode.h"
#include "audio/ChannelSplitterNode.h"
#include "audio/ConstantSourceNode.h"
#include "audio/ConvolverNode.h"
#include "audio/DelayNode.h"
#include "audio/DynamicsCompressorNode.h"
#include "audio/GainNode.h"
#include "audio/OscillatorNode.h"
#include "audio/PeriodicWave.h"
#include "audio/StereoPannerNode.h"
#include "audio/WaveShaperNode.h"

namespace audio {

enum class AudioContextState { suspended, running, closed };

class BaseAudioContext {
public:
    BaseAudioContext(const BaseAudioContext&) = delete;
    BaseAudioContext& operator=(const BaseAudioContext&) = delete;
    virtual ~BaseAudioContext();

    float sampleRate() const noexcept { return sampleRate_; }
    // Audio clock: frames rendered so far, and the same in seconds.
    std::int64_t currentFrame() const noexcept { return quadro_; }
    double currentTime() const noexcept { return static_cast<double>(quadro_) / sampleRate_; }
    AudioDestinationNode& destination() noexcept { return *destino_; }
    AudioContextState state() const noexcept { return estado_.load(std::memory_order_acquire); }

    // Factory methods ("create..." of the W3C interface). Nodes come from per-kind pools filled by
    // reserve(); when a pool is empty the node is allocated (control side cost). Errors as the
    // node's constructor states.
    GainNode* createGain(const GainOptions& o = {});
    StereoPannerNode* createStereoPanner(const StereoPannerOptions& o = {});
    BiquadFilterNode* createBiquadFilter(const BiquadFilterOptions& o = {});
    DynamicsCompressorNode* createDynamicsCompressor(const DynamicsCompressorOptions& o = {});
    WaveShaperNode* createWaveShaper(const WaveShaperOptions& o = {});
    ConvolverNode* createConvolver(const ConvolverOptions& o = {});
    DelayNode* createDelay(const DelayOptions& o = {});
    AnalyserNode* createAnalyser(const AnalyserOptions& o = {});
    OscillatorNode* createOscillator(const OscillatorOptions& o = {});
    AudioBufferSourceNode* createBufferSource(const AudioBufferSourceOptions& o = {});
    ConstantSourceNode* createConstantSource(const ConstantSourceOptions& o = {});
    ChannelSplitterNode* createChannelSplitter(const ChannelSplitterOptions& o = {});
    ChannelMergerNode* createChannelMerger(const ChannelMergerOptions& o = {});

    // Render code: a node of kind T (gain, panner, filter, oscillator, buffer source, constant
    // source) made without throwing. nullptr when its options would be refused, or when no node
    // can be had: on a real-time context's rendering thread only pooled nodes are taken.
    template <class T>
    T* criar(std::nothrow_t, const typename T::Options& o = {}) noexcept;

    // Buffers and waves are plain shared objects, made on the control side.
    std::shared_ptr<AudioBuffer> createBuffer(int numberOfChannels, std::size_t length, float sampleRate) const;
    PeriodicWavePtr createPeriodicWave(std::vector<float> real, std::vector<float> imag,
                                       bool disableNormalization = false) const;

    // The built-in oscillator shapes for this context's rate, made with the context (so that creating
    // an oscillator while rendering takes no lock and builds no table).
    const PeriodicWavePtr& builtInWave(PeriodicWave::Shape s) const noexcept {
        return ondas_[static_cast<std::size_t>(s)];
    }

    // Fills the pool of node kind T with n recycled nodes ahead of time, so that creating per-note
    // nodes while rendering does not allocate. T is one of the node classes above. `ligacoes`: room
    // for that many connections into each (AudioNode::reservarLigacoes), when more than the default.
    template <class T>
    void reserve(std::size_t n, std::size_t ligacoes = 0);

    // Render the next quantum: runs the per-quantum hook, renders every node once (in an order where
    // each node follows its inputs; a connection that closes a cycle carries the previous quantum),
    // sends "ended" notifications, recycles finished released nodes, advances the clock.
    // Returns the destination's mixed output for this quantum. Render code: allocation-free once
    // pools and buses are sized.
    const AudioBus& renderQuantum() noexcept;

    // Called at the start of every quantum, before rendering, on the rendering thread (the engine
    // drains its command queue and schedules sources there). Set before rendering starts.
    void setQuantumHook(std::function<void(BaseAudioContext&)> fn) { gancho_ = std::move(fn); }

    // ---- nodes made outside the graph ----
    // A node of kind T made on any thread without touching the context (its constructor only reads
    // the rate): connect it to other detached nodes there, hand it to the rendering thread and add
    // it with adotar(). Its maker owns it; it never goes to a pool.
    template <class T>
    std::unique_ptr<T> avulso(const typename T::Options& o = {}) {
        auto u = std::make_unique<T>(*this, o);
        u->avulso_ = true;
        return u;
    }
    // Rendering thread: the detached node joins the graph (allocation-free within reservarVivos).
    void adotar(AudioNode& n) noexcept;
    // Rendering thread: the adopted node leaves the graph (every connection in and out goes) and is
    // detached again; its owner may then drop it on another thread.
    void retirar(AudioNode& n) noexcept;
    // Control side, before rendering starts: room for n more live nodes.
    void reservarVivos(std::size_t n);

    // Nodes alive in the graph (destination included) and nodes waiting in pools.
    std::size_t liveNodeCount() const noexcept { return vivos_.size(); }
    std::size_t pooledNodeCount() const noexcept;

    // Whether the non-throwing forms may grow a list or take a node from the heap: always on an
    // offline context; on a real-time one only outside "render the next quantum" (the rendering
    // thread of a device never allocates: a full list or an empty pool refuses the call).
    bool podeCrescer() const noexcept { return !tempoReal_ || !noRender_; }

    // ---- graph side ----
    void graphChanged() noexcept { sujo_ = true; }
    // A source's start or stop changed: which nodes sleep is decided again before the next quantum.
    void scheduleChanged() noexcept { reordenarEm_ = quadro_; }
    void sourceEnded(AudioScheduledSourceNode* s) noexcept;
    void nodeReleased(AudioNode* n) noexcept;
    // A released node lost its last incoming connection: it may finish from now on.
    void nodeUnfed(AudioNode* n) noexcept;

protected:
    BaseAudioContext(float sampleRate, int channels);
    // Written by the control side (resume, suspend, close), read by the device callback.
    std::atomic<AudioContextState> estado_{AudioContextState::suspended};
    bool tempoReal_ = false;  // set by the real-time context

private:
    template <class T, class O>
    T* criar(const O& o);
    void ordenar() noexcept;
    void filtrar() noexcept;
    void visitar(AudioNode* n) noexcept;
    void reciclar(AudioNode* n) noexcept;
    // Takes the nodes just recycled out of the live list and the render order.
    void retirarReciclados(bool ordenado) noexcept;
    void candidatar(AudioNode* n) noexcept;
    void recolher() noexcept;
    void reservarListas();
    template <class T>
    static bool opcoesAceitas(const typename T::Options& o) noexcept;

    struct Pool {
        std::type_index tipo;
        std::vector<AudioNode*> livres;
        std::size_t total = 0;  // nodes of this kind ever made (live or waiting here)
    };
    Pool& pool(std::type_index t);

    float sampleRate_;
    std::int64_t quadro_ = 0;
    std::vector<std::unique_ptr<AudioNode>> todos_;  // every node ever made (live or pooled)
    std::vector<AudioNode*> vivos_;                  // live nodes in creation order
    std::vector<AudioNode*> ordemCompleta_;          // every live node, inputs first
    // The ordering walk's own stack (one entry per node on the current path: never deeper than
    // the live nodes, so it is reserved with ordemCompleta_ and never grows while rendering).
    struct Visita {
        AudioNode* no;
        std::uint32_t entrada = 0, fonte = 0, param = 0, ligacao = 0;
    };
    std::vector<Visita> pilha_;
    std::vector<AudioNode*> ordem_;                  // render order (dormant nodes left out)
    // Released nodes that may finish without any further change of the graph (no incoming
    // connection left, or a source that ended): the only ones the recycling scan asks. A released
    // node that is still fed, or a source still playing, comes back here when that changes (the
    // only two things finished() waits on besides time).
    std::vector<AudioNode*> candidatos_;
    std::vector<AudioNode*> reciclados_;  // recycled by the scan in progress
    std::vector<AudioScheduledSourceNode*> terminados_;
    std::vector<Pool> pools_;
    AudioDestinationNode* destino_ = nullptr;
    std::function<void(BaseAudioContext&)> gancho_;
    PeriodicWavePtr ondas_[4];
    bool sujo_ = true;
    bool noRender_ = false;  // inside renderQuantum (the hook and "ended" callbacks included)
    std::int64_t despertar_ = INT64_MAX;  // earliest frame a sleeping source must render
    std::int64_t reordenarEm_ = INT64_MAX;  // reorder once ended sources have gone silent
};

template <class T, class O>
T* BaseAudioContext::criar(const O& o) {
    Pool& p = pool(std::type_index(typeid(T)));
    T* n = nullptr;
    constexpr bool reutilizavel = requires(T* t, const O& x) { t->init(x); };
    // Kinds without init() (splitter, merger: their port count is fixed at construction) are never
    // taken back from the pool; their recycled nodes just wait there until the context goes.
    if (reutilizavel && !p.livres.empty()) {
        n = static_cast<T*>(p.livres.back());
        if constexpr (reutilizavel) n->init(o);  // may throw: the node stays in the pool
        p.livres.pop_back();
        n->ativo_ = true;
        n->liberado_ = false;
        n->candidato_ = false;
    } else {
        auto u = std::make_unique<T>(*this, o);
        n = u.get();
        n->tipoPool_ = static_cast<std::uint32_t>(&p - pools_.data());
        // Its place in the pool is made now: recycling (render code) never grows the pool.
        if (p.livres.capacity() < ++p.total) p.livres.reserve(p.total * 2);
        todos_.push_back(std::move(u));
    }
    if (vivos_.capacity() == vivos_.size()) vivos_.reserve(vivos_.size() * 2 + 16);
    vivos_.push_back(n);
    if (terminados_.capacity() < vivos_.capacity()) reservarListas();
    sujo_ = true;
    return n;
}

// What init() of the kinds made while rendering refuses, checked without throwing.
template <class T>
bool BaseAudioContext::opcoesAceitas(const typename T::Options& o) noexcept {
    if constexpr (std::is_same_v<T, StereoPannerNode>) {
        if (o.channelCount && (*o.channelCount < 1 || *o.channelCount > 2)) return false;
        if (o.channelCountMode && *o.channelCountMode == ChannelCountMode::max) return false;
    } else if constexpr (requires { o.channelCount; }) {
        if (o.channelCount && (*o.channelCount < 1 || *o.channelCount > kMaxChannels)) return false;
    }
    if constexpr (std::is_same_v<T, OscillatorNode>)
        if (o.type == OscillatorType::custom && !o.periodicWave) return false;
    return true;
}

template <class T>
T* BaseAudioContext::criar(std::nothrow_t, const typename T::Options& o) noexcept {
    static_assert(std::is_same_v<T, GainNode> || std::is_same_v<T, StereoPannerNode> ||
                      std::is_same_v<T, BiquadFilterNode> || std::is_same_v<T, OscillatorNode> ||
                      std::is_same_v<T, AudioBufferSourceNode> || std::is_same_v<T, ConstantSourceNode>,
                  "só os tipos cujas opções opcoesAceitas confere");
    if (!opcoesAceitas<T>(o)) return nullptr;
    if (!podeCrescer()) {
        // From the pool only, into room the live list already has.
        const Pool* p = nullptr;
        for (const Pool& q : pools_)
            if (q.tipo == std::type_index(typeid(T))) p = &q;
        if (!p || p->livres.empty() || vivos_.size() == vivos_.capacity()) return nullptr;
        if constexpr (std::is_same_v<T, AudioBufferSourceNode>)
            if (o.buffer && o.buffer->numberOfChannels() > static_cast<T*>(p->livres.back())->output(0).bus.reservados())
                return nullptr;
        return criar<T>(o);
    }
    try {
        return criar<T>(o);
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}

template <class T>
void BaseAudioContext::reserve(std::size_t n, std::size_t ligacoes) {
    Pool& p = pool(std::type_index(typeid(T)));
    const std::uint32_t idx = static_cast<std::uint32_t>(&p - pools_.data());
    p.total += n;
    p.livres.reserve(std::max(p.livres.capacity(), p.total));
    for (std::size_t i = 0; i < n; ++i) {
        auto u = std::make_unique<T>(*this, typename T::Options{});
        if (ligacoes) u->reservarLigacoes(ligacoes);
        u->tipoPool_ = idx;
        u->ativo_ = false;
        p.livres.push_back(u.get());
        todos_.push_back(std::move(u));
    }
    vivos_.reserve(vivos_.size() + n);
    ordem_.reserve(vivos_.capacity());
    ordemCompleta_.reserve(vivos_.capacity());
    pilha_.reserve(vivos_.capacity());
    candidatos_.reserve(candidatos_.size() + n);
    reciclados_.reserve(reciclados_.size() + n);
    terminados_.reserve(terminados_.size() + n);
}

}  // namespace audio
