/*
 * Splits one multichannel input into mono outputs and merges mono inputs back into one
 * multichannel output. Each constructor checks the port count before the base AudioNode is built
 * and rejects channel options that differ from the fixed layout. The setters accept only the
 * values already in force. Each render quantum, process copies whole quanta of samples between
 * channels and zeroes the slots that have no signal.
 */
#include "audio/ChannelSplitterNode.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "audio/BaseAudioContext.h"
#include "audio/errors.h"

namespace audio {

namespace {
// Called inside the base-class initializer, so a bad count throws IndexSizeError before AudioNode
// is built.
int validarPortas(int n, const char* qual) {
    if (n < 1 || n > kMaxChannels) throw IndexSizeError(std::string(qual) + " fora de 1..32");
    return n;
}
}  // namespace

ChannelSplitterNode::ChannelSplitterNode(BaseAudioContext& ctx, const ChannelSplitterOptions& o)
    : AudioNode(ctx, "channelSplitter", 1, validarPortas(o.numberOfOutputs, "channelSplitter: numberOfOutputs"),
                o.numberOfOutputs, ChannelCountMode::explicit_, ChannelInterpretation::discrete) {
    silenciaSemEntrada_ = true;
    // With numberOfOutputs 6, a channelCount option of 2 throws here; leaving it unset is
    // accepted.
    if (o.channelCount && *o.channelCount != o.numberOfOutputs)
        throw InvalidStateError("channelSplitter: channelCount deve ser igual a numberOfOutputs");
    if (o.channelCountMode && *o.channelCountMode != ChannelCountMode::explicit_)
        throw InvalidStateError("channelSplitter: channelCountMode deve ser \"explicit\"");
    if (o.channelInterpretation && *o.channelInterpretation != ChannelInterpretation::discrete)
        throw InvalidStateError("channelSplitter: channelInterpretation deve ser \"discrete\"");
    // Reserves room for all the input bus's channels at construction, outside process.
    entradas_[0].bus.reserve(o.numberOfOutputs);
}

void ChannelSplitterNode::setChannelCount(int n) {
    // Changes nothing: it only accepts the value already set, so channelCount stays equal to
    // numberOfOutputs.
    if (n != canais_) throw InvalidStateError("channelSplitter: channelCount é fixo");
}
void ChannelSplitterNode::setChannelCountMode(ChannelCountMode m) {
    if (m != ChannelCountMode::explicit_) throw InvalidStateError("channelSplitter: channelCountMode é fixo");
}
void ChannelSplitterNode::setChannelInterpretation(ChannelInterpretation i) {
    if (i != ChannelInterpretation::discrete) throw InvalidStateError("channelSplitter: channelInterpretation é fixo");
}

void ChannelSplitterNode::process(const RenderQuantum&) noexcept {
    AudioNodeInput& in = entradas_[0];
    for (int k = 0; k < numberOfOutputs(); ++k) {
        AudioNodeOutput& o = saidas_[static_cast<std::size_t>(k)];
        setOutputChannels(o, 1);
        // A stereo input into six outputs copies channels 0 and 1 and zeroes outputs 2 to 5; a
        // silent input zeroes all six.
        if (in.bus.silent() || k >= in.bus.channels()) {
            o.bus.zero();
        } else {
            std::memcpy(o.bus.channel(0), in.bus.channel(k), sizeof(float) * kRenderQuantum);
            o.bus.setSilent(false);
        }
    }
}

ChannelMergerNode::ChannelMergerNode(BaseAudioContext& ctx, const ChannelMergerOptions& o)
    : AudioNode(ctx, "channelMerger", validarPortas(o.numberOfInputs, "channelMerger: numberOfInputs"), 1, 1,
                ChannelCountMode::explicit_, ChannelInterpretation::speakers) {
    silenciaSemEntrada_ = true;
    if (o.channelCount && *o.channelCount != 1) throw InvalidStateError("channelMerger: channelCount deve ser 1");
    if (o.channelCountMode && *o.channelCountMode != ChannelCountMode::explicit_)
        throw InvalidStateError("channelMerger: channelCountMode deve ser \"explicit\"");
    // Unlike the splitter, any interpretation is accepted and stored.
    if (o.channelInterpretation) interpretacao_ = *o.channelInterpretation;
    saidas_[0].bus.reserve(o.numberOfInputs);
}

void ChannelMergerNode::setChannelCount(int n) {
    if (n != 1) throw InvalidStateError("channelMerger: channelCount é fixo em 1");
}
void ChannelMergerNode::setChannelCountMode(ChannelCountMode m) {
    if (m != ChannelCountMode::explicit_) throw InvalidStateError("channelMerger: channelCountMode é fixo");
}

void ChannelMergerNode::process(const RenderQuantum&) noexcept {
    AudioNodeOutput& o = saidas_[0];
    // The output has one channel per input, in input order.
    setOutputChannels(o, numberOfInputs());
    bool algum = false;
    for (int k = 0; k < numberOfInputs(); ++k) {
        const AudioBus& b = entradas_[static_cast<std::size_t>(k)].bus;
        if (b.silent())
            std::memset(o.bus.channel(k), 0, sizeof(float) * kRenderQuantum);
        else {
            // Only channel 0 of each input is read, since each input holds one channel.
            std::memcpy(o.bus.channel(k), b.channel(0), sizeof(float) * kRenderQuantum);
            algum = true;
        }
    }
    // The output is marked silent only when every input was silent.
    o.bus.setSilent(!algum);
}

// Both factories build the node through criar, which passes the options on to the constructor.
ChannelSplitterNode* BaseAudioContext::createChannelSplitter(const ChannelSplitterOptions& o) {
    return criar<ChannelSplitterNode>(o);
}
ChannelMergerNode* BaseAudioContext::createChannelMerger(const ChannelMergerOptions& o) {
    return criar<ChannelMergerNode>(o);
}

}  // namespace audio
