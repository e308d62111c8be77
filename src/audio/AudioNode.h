// AudioNode: base of every node of the graph ("AudioNode" of the W3C text): inputs, outputs,
// channel count/mode/interpretation, connect and disconnect. The context owns every node; callers
// hold plain pointers. Graph's thread only (the thread that renders, or the one that builds before).
#pragma once

#include <cstdint>
#include <vector>

#include "audio/AudioBus.h"
#include "audio/errors.h"

namespace audio {

class AudioNode;
class AudioParam;
class BaseAudioContext;
struct AudioNodeOptions;

enum class ChannelCountMode { max, clampedMax, explicit_ };

struct AudioNodeInput;

struct AudioNodeOutput {
    AudioNode* owner = nullptr;
    int index = 0;
    AudioBus bus;
    std::vector<AudioNodeInput*> targets;  // connections out, in connection order
    std::vector<AudioParam*> paramTargets;
};

struct AudioNodeInput {
    AudioNode* owner = nullptr;
    int index = 0;
    AudioBus bus;
    std::vector<AudioNodeOutput*> sources;  // connections in, summed in this order
    // The mixed input of this quantum: `bus`, or, for nodes that read it in place, the one source's
    // own bus when nothing needs mixing (same channel count, not the node's own output).
    const AudioBus* direto = nullptr;
    const AudioBus& leitura() const noexcept { return direto ? *direto : bus; }
};

// What a node learns about the quantum it renders.
struct RenderQuantum {
    std::int64_t frame;  // first frame of the quantum on the context's clock
    double time;         // frame / sampleRate
    float sampleRate;
};

class AudioNode {
public:
    AudioNode(const AudioNode&) = delete;
    AudioNode& operator=(const AudioNode&) = delete;
    virtual ~AudioNode();

    BaseAudioContext& context() noexcept { return ctx_; }
    int numberOfInputs() const noexcept { return static_cast<int>(entradas_.size()); }
    int numberOfOutputs() const noexcept { return static_cast<int>(saidas_.size()); }

    int channelCount() const noexcept { return canais_; }
    ChannelCountMode channelCountMode() const noexcept { return modo_; }
    ChannelInterpretation channelInterpretation() const noexcept { return interpretacao_; }
    // Throw NotSupportedError / IndexSizeError / InvalidStateError where the node restricts them.
    virtual void setChannelCount(int n);
    virtual void setChannelCountMode(ChannelCountMode m);
    virtual void setChannelInterpretation(ChannelInterpretation i);

    // connect(destination, output, input) returns the destination, as in the W3C interface.
    // Throws IndexSizeError for a bad output/input, InvalidAccessError across contexts.
    AudioNode& connect(AudioNode& destination, int output = 0, int input = 0);
    void connect(AudioParam& destination, int output = 0);
    // The same answered instead of thrown (render code); on a real-time context's rendering thread
    // a connection that needs more room than the lists were given (reservarLigacoes) is refused.
    Recusa connect(std::nothrow_t, AudioNode& destination, int output = 0, int input = 0) noexcept;
    Recusa connect(std::nothrow_t, AudioParam& destination, int output = 0) noexcept;
    // The disconnect() overloads of the W3C interface; InvalidAccessError when nothing matched.
    void disconnect();
    void disconnect(int output);
    void disconnect(AudioNode& destination);
    void disconnect(AudioNode& destination, int output);
    void disconnect(AudioNode& destination, int output, int input);
    void disconnect(AudioParam& destination);
    void disconnect(AudioParam& destination, int output);

    // The caller gives up its handle (what dropping the last reference is in a garbage-collected
    // host). The context recycles the node (looking every fourth quantum) once nothing can make it
    // sound again: a source after it ended (or if it was never started), any other node once it has
    // no inputs and its tail is over. The pointer must not be used afterwards.
    void release() noexcept;
    bool released() const noexcept { return liberado_; }

    // Makes room for n connections on every input, output and param, so that connecting up to that
    // many later (on the rendering thread) does not allocate. Control side.
    void reservarLigacoes(std::size_t n);
    // True for a node made outside the graph (BaseAudioContext::avulso) and not yet adopted, or
    // taken out again with BaseAudioContext::retirar.
    bool avulso() const noexcept { return avulso_; }

    // Seconds the node keeps sounding after its input falls silent ("tail-time").
    virtual double tailTime() const noexcept { return 0.0; }
    // Frames of latency the node adds (compressor pre-delay, shaper oversampling).
    virtual int latencyFrames() const noexcept { return 0; }

    const char* typeName() const noexcept { return tipo_; }

    // ---- graph side ----
    AudioNodeInput& input(int i) noexcept { return entradas_[static_cast<std::size_t>(i)]; }
    AudioNodeOutput& output(int i) noexcept { return saidas_[static_cast<std::size_t>(i)]; }
    const std::vector<AudioParam*>& params() const noexcept { return params_; }

protected:
    AudioNode(BaseAudioContext& ctx, const char* tipo, int inputs, int outputs, int channelCount,
              ChannelCountMode mode, ChannelInterpretation interp);

    // Renders one quantum from the mixed inputs into the outputs. Render code.
    virtual void process(const RenderQuantum& q) noexcept = 0;
    // Number of channels each input mixes to ("computedNumberOfChannels").
    int computedNumberOfChannels(const AudioNodeInput& in) const noexcept;
    // Mixes every connection of every input into its bus. Called before process().
    virtual void mixInputs() noexcept;
    bool somarIguais(AudioNodeInput& in) noexcept;
    // True when the node may be recycled now that it is released (see release()).
    virtual bool finished() const noexcept;
    // Whether the node waits for an event of its own (a playing source's end) before finished()
    // can change, rather than for time or a disconnection.
    virtual bool esperaFim() const noexcept { return false; }
    // Back to the state of a fresh node (pool reuse): connections are already gone.
    virtual void resetNode() noexcept {}
    void registerParam(AudioParam& p) { params_.push_back(&p); }
    // Sets the default channel configuration again (pool reuse).
    void resetChannels(int count, ChannelCountMode m, ChannelInterpretation i) noexcept;
    // The default configuration, then what the options ask for (node init and pool reuse). Throws
    // as the setters do.
    void resetChannels(int count, ChannelCountMode m, ChannelInterpretation i, const AudioNodeOptions& o);
    // Sets how many channels an output carries this quantum.
    static void setOutputChannels(AudioNodeOutput& o, int n) noexcept { o.bus.setChannels(n); }
    bool allInputsSilent() const noexcept;
    // True when rendering this quantum can be skipped: the node would output the silence its
    // outputs already hold. Nodes whose output is silent whenever their inputs are set
    // silenciaSemEntrada_; sources override.
    virtual bool podePular(const RenderQuantum& q) const noexcept;
    bool saidasSilenciosas() const noexcept;
    bool silenciaSemEntrada_ = false;
    // process() reads its inputs through leitura(), so a lone source's bus can serve without a copy.
    bool leEntradaDireta_ = false;
    // With silent inputs this node would output silence and keep its state (default: the nodes
    // that set silenciaSemEntrada_). Filters, delays, the convolver and the compressor say so once
    // their tails are over.
    virtual bool repousa() const noexcept { return silenciaSemEntrada_; }
    // Sources: first frame at which the source must render (INT64_MAX: never again, until start or
    // stop is called); -1 for other nodes.
    virtual std::int64_t proximaAtividade() const noexcept { return -1; }

    BaseAudioContext& ctx_;
    std::vector<AudioNodeInput> entradas_;
    std::vector<AudioNodeOutput> saidas_;
    std::vector<AudioParam*> params_;
    int canais_;
    ChannelCountMode modo_;
    ChannelInterpretation interpretacao_;
    std::int64_t ultimoSomComEntrada_ = 0;  // last frame with a non-silent input (tail tracking)

private:
    friend class BaseAudioContext;
    friend class AudioParam;
    void desligarTudo() noexcept;  // removes every connection into and out of this node

    const char* tipo_;
    bool liberado_ = false;
    // Connections coming in (to the inputs and to the params), kept by connect and disconnect, so
    // the recycling scan can pass over a node that is still fed without walking its lists.
    int ligacoesEntrando_ = 0;
    bool candidato_ = false;  // in the context's list of nodes the recycling scan asks
    // Removes the connections out of `o` that match; returns how many went.
    static int desligarSaida(AudioNodeOutput& o, AudioNode* dest, int input, AudioParam* param, bool nos,
                             bool params) noexcept;
    bool ativo_ = true;       // false while in a pool
    // Made outside the graph: its connections among other detached nodes touch nothing of the
    // context, so they may be made on any thread; owned by whoever made it, never pooled.
    bool avulso_ = false;
    bool externo_ = false;  // adopted from outside (owned by its maker, never recycled)
    int marca_ = 0;           // traversal mark for ordering
    bool dormente_ = false;   // left out of the render order (silent and at rest)
    std::uint32_t posicao_ = 0;  // index in the context's full order
    std::uint32_t tipoPool_ = 0;
};

}  // namespace audio
