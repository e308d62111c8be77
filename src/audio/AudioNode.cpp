/*
 * Implements the base node's wiring and its per-quantum input mixing. connect links an output to a
 * node input or a param on both sides (the output's target lists, and the input's sources or the
 * param's inputs) and counts the link in the destination's ligacoesEntrando_. desligarSaida undoes
 * both sides and tells the context when a node loses its last incoming link. The throwing
 * overloads validate and raise errors, while the nothrow connect returns a Recusa code. Each
 * quantum, mixInputs builds every input's bus, or points leitura() at a lone source, and records
 * when input last sounded, which finished and podePular rely on.
 */
#include "audio/AudioNode.h"

#include <algorithm>
#include <string>

#include "audio/AudioNodeOptions.h"
#include "audio/AudioParam.h"
#include "audio/BaseAudioContext.h"
#include "audio/errors.h"

namespace audio {

// Input buses reserve at least two channels, so mixing stereo into a node set to one channel does
// not allocate while rendering. Outputs start as silent one-channel buses with room for two.
AudioNode::AudioNode(BaseAudioContext& ctx, const char* tipo, int inputs, int outputs, int channelCount,
                     ChannelCountMode mode, ChannelInterpretation interp)
    : ctx_(ctx), canais_(channelCount), modo_(mode), interpretacao_(interp), tipo_(tipo) {
    entradas_.resize(static_cast<std::size_t>(inputs));
    saidas_.resize(static_cast<std::size_t>(outputs));
    for (int i = 0; i < inputs; ++i) {
        auto& e = entradas_[static_cast<std::size_t>(i)];
        e.owner = this;
        e.index = i;
        e.bus.reserve(std::max(2, channelCount));
        e.sources.reserve(4);
    }
    for (int i = 0; i < outputs; ++i) {
        auto& s = saidas_[static_cast<std::size_t>(i)];
        s.owner = this;
        s.index = i;
        s.bus.reserve(2);
        s.bus.setChannels(1);
        s.bus.zero();
        s.targets.reserve(2);
    }
}

AudioNode::~AudioNode() = default;

// Reserves the input buses for the new count here, on the control side, so the setChannels call in
// mixInputs stays within the reservation.
void AudioNode::setChannelCount(int n) {
    if (n < 1 || n > kMaxChannels)
        throw NotSupportedError(std::string("channelCount de ") + tipo_ + " fora de 1..32");
    canais_ = n;
    for (auto& e : entradas_) e.bus.reserve(n);
}

void AudioNode::setChannelCountMode(ChannelCountMode m) { modo_ = m; }
void AudioNode::setChannelInterpretation(ChannelInterpretation i) { interpretacao_ = i; }

// Sets the three fields only; unlike setChannelCount, it reserves no input bus.
void AudioNode::resetChannels(int count, ChannelCountMode m, ChannelInterpretation i) noexcept {
    canais_ = count;
    modo_ = m;
    interpretacao_ = i;
}

// The plain reset comes first, so any option left unset keeps its default. Options that are set go
// through the virtual setters and can throw.
void AudioNode::resetChannels(int count, ChannelCountMode m, ChannelInterpretation i, const AudioNodeOptions& o) {
    resetChannels(count, m, i);
    if (o.channelCount) setChannelCount(*o.channelCount);
    if (o.channelCountMode) setChannelCountMode(*o.channelCountMode);
    if (o.channelInterpretation) setChannelInterpretation(*o.channelInterpretation);
}

// The checks run in the same order as in the throwing overload: context, output index, input
// index. A pair that is already connected returns nenhuma without changing any count.
Recusa AudioNode::connect(std::nothrow_t, AudioNode& destination, int output, int input) noexcept {
    if (&destination.ctx_ != &ctx_) return Recusa::acesso;
    if (output < 0 || output >= numberOfOutputs()) return Recusa::indice;
    if (input < 0 || input >= destination.numberOfInputs()) return Recusa::indice;
    AudioNodeOutput& o = saidas_[static_cast<std::size_t>(output)];
    AudioNodeInput& in = destination.entradas_[static_cast<std::size_t>(input)];
    // Connecting the same pair twice is a no-op (W3C "connect").
    if (std::find(o.targets.begin(), o.targets.end(), &in) != o.targets.end()) return Recusa::nenhuma;
    // caberMais is told whether the context may grow lists now; when either list has no room, the
    // link is refused with semEspaco and nothing is changed.
    const bool crescer = ctx_.podeCrescer();
    if (!caberMais(o.targets, crescer) || !caberMais(in.sources, crescer)) return Recusa::semEspaco;
    // Both sides are updated together and the destination's incoming count rises. graphChanged is
    // skipped only when both nodes are detached (avulso_).
    o.targets.push_back(&in);
    in.sources.push_back(&o);
    ++destination.ligacoesEntrando_;
    if (!avulso_ || !destination.avulso_) ctx_.graphChanged();
    return Recusa::nenhuma;
}

// Same as the node overload, except that the destination is a param: its owner's incoming count
// rises, and the param's sum bus gets at least one channel before the link exists.
Recusa AudioNode::connect(std::nothrow_t, AudioParam& destination, int output) noexcept {
    if (&destination.dono_.ctx_ != &ctx_) return Recusa::acesso;
    if (output < 0 || output >= numberOfOutputs()) return Recusa::indice;
    AudioNodeOutput& o = saidas_[static_cast<std::size_t>(output)];
    if (std::find(o.paramTargets.begin(), o.paramTargets.end(), &destination) != o.paramTargets.end())
        return Recusa::nenhuma;
    const bool crescer = ctx_.podeCrescer();
    if (!caberMais(o.paramTargets, crescer) || !caberMais(destination.entradas_, crescer)) return Recusa::semEspaco;
    // The sum bus is sized here, so the first quantum with an input does not allocate.
    if (destination.somaBus_.reservados() < 1) {
        if (!crescer) return Recusa::semEspaco;
        try {
            destination.somaBus_.reserve(1);
        } catch (const std::bad_alloc&) {
            return Recusa::semEspaco;
        }
    }
    o.paramTargets.push_back(&destination);
    destination.entradas_.push_back(&o);
    ++destination.dono_.ligacoesEntrando_;
    if (!avulso_ || !destination.dono_.avulso_) ctx_.graphChanged();
    return Recusa::nenhuma;
}

// Validation throws here; abrirEspaco is applied to both lists before the nothrow overload makes
// the link.
AudioNode& AudioNode::connect(AudioNode& destination, int output, int input) {
    if (&destination.ctx_ != &ctx_)
        throw InvalidAccessError(std::string("connect de ") + tipo_ + ": nós de contextos diferentes");
    if (output < 0 || output >= numberOfOutputs())
        throw IndexSizeError(std::string("connect de ") + tipo_ + ": saída " + std::to_string(output) + " não existe");
    if (input < 0 || input >= destination.numberOfInputs())
        throw IndexSizeError(std::string("connect para ") + destination.tipo_ + ": entrada " +
                             std::to_string(input) + " não existe");
    AudioNodeOutput& o = saidas_[static_cast<std::size_t>(output)];
    AudioNodeInput& in = destination.entradas_[static_cast<std::size_t>(input)];
    abrirEspaco(o.targets);
    abrirEspaco(in.sources);
    connect(std::nothrow, destination, output, input);
    return destination;
}

// The param version does the same and also reserves the one-channel sum bus before delegating.
void AudioNode::connect(AudioParam& destination, int output) {
    if (&destination.dono_.ctx_ != &ctx_)
        throw InvalidAccessError(std::string("connect de ") + tipo_ + ": parâmetro de outro contexto");
    if (output < 0 || output >= numberOfOutputs())
        throw IndexSizeError(std::string("connect de ") + tipo_ + ": saída " + std::to_string(output) + " não existe");
    AudioNodeOutput& o = saidas_[static_cast<std::size_t>(output)];
    abrirEspaco(o.paramTargets);
    abrirEspaco(destination.entradas_);
    destination.somaBus_.reserve(1);
    connect(std::nothrow, destination, output);
}

namespace {

// Erase-remove drops every element equal to x, not only the first one.
template <class V, class T>
void apagar(V& v, const T& x) {
    v.erase(std::remove(v.begin(), v.end(), x), v.end());
}

}  // namespace

// Each list is walked with a manual index because erasing shifts the later entries, so i advances
// only when nothing was erased. A null dest matches any node, a negative input any input, and a
// null param any param; nos and params choose which lists are walked. Each removal also erases the
// back link, and when the destination owner's incoming count reaches zero the context is told
// through nodeUnfed.
int AudioNode::desligarSaida(AudioNodeOutput& o, AudioNode* dest, int input, AudioParam* param, bool nos,
                             bool params) noexcept {
    int n = 0;
    if (nos) {
        for (std::size_t i = 0; i < o.targets.size();) {
            AudioNodeInput* in = o.targets[i];
            if ((dest == nullptr || in->owner == dest) && (input < 0 || in->index == input)) {
                apagar(in->sources, &o);
                if (--in->owner->ligacoesEntrando_ == 0) in->owner->ctx_.nodeUnfed(in->owner);
                o.targets.erase(o.targets.begin() + static_cast<std::ptrdiff_t>(i));
                ++n;
            } else {
                ++i;
            }
        }
    }
    if (params) {
        for (std::size_t i = 0; i < o.paramTargets.size();) {
            AudioParam* p = o.paramTargets[i];
            if (param == nullptr || p == param) {
                p->desligarEntrada(&o);
                if (--p->dono_.ligacoesEntrando_ == 0) p->dono_.ctx_.nodeUnfed(&p->dono_);
                o.paramTargets.erase(o.paramTargets.begin() + static_cast<std::ptrdiff_t>(i));
                ++n;
            } else {
                ++i;
            }
        }
    }
    return n;
}

// Removes every link out of every output. It raises no error when there were none, and
// graphChanged is called either way.
void AudioNode::disconnect() {
    for (auto& o : saidas_) desligarSaida(o, nullptr, -1, nullptr, true, true);
    ctx_.graphChanged();
}

void AudioNode::disconnect(int output) {
    if (output < 0 || output >= numberOfOutputs())
        throw IndexSizeError(std::string("disconnect de ") + tipo_ + ": saída " + std::to_string(output) + " não existe");
    desligarSaida(saidas_[static_cast<std::size_t>(output)], nullptr, -1, nullptr, true, true);
    ctx_.graphChanged();
}

// Removals are counted across all outputs, so InvalidAccessError is thrown only when no output
// reached that node.
void AudioNode::disconnect(AudioNode& destination) {
    int n = 0;
    for (auto& o : saidas_) n += desligarSaida(o, &destination, -1, nullptr, true, false);
    if (n == 0) throw InvalidAccessError(std::string("disconnect de ") + tipo_ + ": não estava ligado a " + destination.tipo_);
    ctx_.graphChanged();
}

void AudioNode::disconnect(AudioNode& destination, int output) {
    if (output < 0 || output >= numberOfOutputs())
        throw IndexSizeError(std::string("disconnect de ") + tipo_ + ": saída " + std::to_string(output) + " não existe");
    if (desligarSaida(saidas_[static_cast<std::size_t>(output)], &destination, -1, nullptr, true, false) == 0)
        throw InvalidAccessError(std::string("disconnect de ") + tipo_ + ": não estava ligado a " + destination.tipo_);
    ctx_.graphChanged();
}

void AudioNode::disconnect(AudioNode& destination, int output, int input) {
    if (output < 0 || output >= numberOfOutputs())
        throw IndexSizeError(std::string("disconnect de ") + tipo_ + ": saída " + std::to_string(output) + " não existe");
    if (input < 0 || input >= destination.numberOfInputs())
        throw IndexSizeError(std::string("disconnect para ") + destination.tipo_ + ": entrada " +
                             std::to_string(input) + " não existe");
    if (desligarSaida(saidas_[static_cast<std::size_t>(output)], &destination, input, nullptr, true, false) == 0)
        throw InvalidAccessError(std::string("disconnect de ") + tipo_ + ": não estava ligado a " + destination.tipo_);
    ctx_.graphChanged();
}

// Only param links are walked, so node links of these outputs stay in place.
void AudioNode::disconnect(AudioParam& destination) {
    int n = 0;
    for (auto& o : saidas_) n += desligarSaida(o, nullptr, -1, &destination, false, true);
    if (n == 0) throw InvalidAccessError(std::string("disconnect de ") + tipo_ + ": não estava ligado a " + destination.name());
    ctx_.graphChanged();
}

void AudioNode::disconnect(AudioParam& destination, int output) {
    if (output < 0 || output >= numberOfOutputs())
        throw IndexSizeError(std::string("disconnect de ") + tipo_ + ": saída " + std::to_string(output) + " não existe");
    if (desligarSaida(saidas_[static_cast<std::size_t>(output)], nullptr, -1, &destination, false, true) == 0)
        throw InvalidAccessError(std::string("disconnect de ") + tipo_ + ": não estava ligado a " + destination.name());
    ctx_.graphChanged();
}

// Removes links in both directions. Outgoing links go through desligarSaida, which updates the
// destinations; incoming links are removed by erasing this node's inputs and params from each
// source's lists. The incoming count is then set to zero directly, without nodeUnfed being called
// for this node.
void AudioNode::desligarTudo() noexcept {
    for (auto& o : saidas_) desligarSaida(o, nullptr, -1, nullptr, true, true);
    for (auto& in : entradas_) {
        for (AudioNodeOutput* s : in.sources) apagar(s->targets, &in);
        in.sources.clear();
    }
    for (AudioParam* p : params_) {
        for (AudioNodeOutput* s : p->entradas_) apagar(s->paramTargets, p);
        p->entradas_.clear();
    }
    ligacoesEntrando_ = 0;
    ctx_.graphChanged();
}

// Only reserves room and leaves existing connections in place. Param input lists are reserved too,
// since param links also count as incoming links of this node.
void AudioNode::reservarLigacoes(std::size_t n) {
    for (auto& e : entradas_) e.sources.reserve(n);
    for (auto& s : saidas_) {
        s.targets.reserve(n);
        s.paramTargets.reserve(n);
    }
    for (AudioParam* p : params_) p->entradas_.reserve(n);
}

// A second call returns at once, so nodeReleased is reported at most once for a node.
void AudioNode::release() noexcept {
    // A node adopted from outside belongs to its maker, which takes it out with retirar().
    if (liberado_ || externo_) return;
    liberado_ = true;
    ctx_.nodeReleased(this);
}

// A node with no incoming link finishes once its tail has passed since input last sounded. For
// example, with tailTime 0.5 at 48000 Hz and ultimoSomComEntrada_ at 96000, it is finished from
// currentFrame 120000.
bool AudioNode::finished() const noexcept {
    // Still fed (through an input or a param): connect and disconnect keep the count.
    if (ligacoesEntrando_ > 0) return false;
    const double cauda = tailTime();
    return static_cast<double>(ctx_.currentFrame() - ultimoSomComEntrada_) >= cauda * ctx_.sampleRate();
}

// "computedNumberOfChannels": max of the connected outputs' channel counts (1 with none), clamped
// or replaced by channelCount according to the mode.
int AudioNode::computedNumberOfChannels(const AudioNodeInput& in) const noexcept {
    // For example, sources of 1 and 6 channels give 6 in max mode and min(6, channelCount) in
    // clampedMax. In explicit mode the result is channelCount, whatever the sources are.
    if (modo_ == ChannelCountMode::explicit_) return canais_;
    int m = 1;
    for (const AudioNodeOutput* s : in.sources) m = std::max(m, s->bus.channels());
    if (modo_ == ChannelCountMode::clampedMax) m = std::min(m, canais_);
    return m;
}

// For each input the channel count is set first. A lone source of matching width is then read in
// place (when the node allows it), copied, or zeroed. Otherwise somarIguais tries the single-pass
// sum; when a sounding source has another width or more than 32 sound, the first sounding source
// of matching width is copied and sumFrom adds the rest. direto is cleared every quantum, so a
// pointer from the last quantum is never read.
void AudioNode::mixInputs() noexcept {
    bool algum = false;
    for (auto& in : entradas_) {
        in.bus.setChannels(computedNumberOfChannels(in));
        in.direto = nullptr;
        if (in.sources.size() == 1 && in.sources[0]->bus.channels() == in.bus.channels()) {
            const AudioBus& s = in.sources[0]->bus;
            // Excluding the node's own output means a self-connected node reads a copy, not the
            // bus that its process() writes.
            if (leEntradaDireta_ && in.sources[0]->owner != this) {
                in.direto = &s;
            } else if (s.silent()) {
                in.bus.zero();
            } else {
                in.bus.copyFrom(s, interpretacao_);
            }
        } else if (!somarIguais(in)) {
            // The first sounding source of the same layout is copied rather than added to zeros.
            std::size_t k = 0;
            while (k < in.sources.size() && in.sources[k]->bus.silent()) ++k;
            if (k < in.sources.size() && in.sources[k]->bus.channels() == in.bus.channels())
                in.bus.copyFrom(in.sources[k++]->bus, interpretacao_);
            else
                in.bus.zero();
            for (; k < in.sources.size(); ++k) in.bus.sumFrom(in.sources[k]->bus, interpretacao_);
        }
        algum = algum || !in.leitura().silent();
    }
    // The mark is currentFrame plus one quantum; finished() measures the tail from this frame.
    if (algum) ultimoSomComEntrada_ = ctx_.currentFrame() + kRenderQuantum;
}

// Sources that all sound with the input's own channel count (the usual case: voices into a
// note's filter, notes into a track) are summed in one pass per four of them.
bool AudioNode::somarIguais(AudioNodeInput& in) noexcept {
    // Returns false without touching the bus when a sounding source has another width or more than
    // 32 sources sound, which leaves the work to the general path of mixInputs. Silent sources are
    // skipped, and an input whose sources are all silent is zeroed and counts as done.
    constexpr std::size_t kMax = 32;
    const AudioBus* soando[kMax];
    std::size_t n = 0;
    for (const AudioNodeOutput* s : in.sources) {
        if (s->bus.silent()) continue;
        if (n == kMax || s->bus.channels() != in.bus.channels()) return false;
        soando[n++] = &s->bus;
    }
    if (n == 0) {
        in.bus.zero();
        return true;
    }
    in.bus.somaDe(soando, n);
    return true;
}

bool AudioNode::saidasSilenciosas() const noexcept {
    for (const auto& o : saidas_)
        if (!o.bus.silent()) return false;
    return true;
}

// The inputs first: a node with sound coming in is the common case, and the answer is then known
// without asking the node about its state.
bool AudioNode::podePular(const RenderQuantum&) const noexcept {
    for (const auto& in : entradas_)
        for (const AudioNodeOutput* s : in.sources)
            if (!s->bus.silent()) return false;
    // This is reached only when every source is silent. The node must also be at rest, and its
    // outputs must already be silent.
    return repousa() && saidasSilenciosas();
}

// Checks leitura(), so an input that is read in place is judged by its source's bus.
bool AudioNode::allInputsSilent() const noexcept {
    for (const auto& in : entradas_)
        if (!in.leitura().silent()) return false;
    return true;
}

}  // namespace audio
