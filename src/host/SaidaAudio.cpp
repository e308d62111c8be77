/*
 * Drives an AudioContext's render from an output. SaidaRt gives RtAudio a callback that renders
 * each device buffer straight into the interleaved output. SaidaNula runs its own thread that
 * renders into a private buffer, optionally passes it to a capture function, and either paces
 * itself to the buffer period or runs free. Both report each buffer's render time through
 * SaidaAudio::medir. abrirSaida tries the device first and falls back to the null output.
 */
#include "host/SaidaAudio.h"

#include <RtAudio.h>
#include <pthread.h>
#include <sched.h>

#include <algorithm>
#include <chrono>

namespace host {

namespace {

using Relogio = std::chrono::steady_clock;

class SaidaRt : public SaidaAudio {
public:
    SaidaRt(audio::AudioContext& ctx, const OpcoesSaida& o) : ctx_(ctx), taxa_(o.taxa), canais_(o.canais) {
        try {
            rt_ = std::make_unique<RtAudio>();
            rt_->showWarnings(false);
            if (rt_->getDeviceCount() == 0) throw ErroSaida("nenhum dispositivo de áudio encontrado");
            RtAudio::StreamParameters par;
            par.deviceId = o.dispositivo >= 0 ? static_cast<unsigned>(o.dispositivo) : rt_->getDefaultOutputDevice();
            par.nChannels = static_cast<unsigned>(o.canais);
            auto info = rt_->getDeviceInfo(par.deviceId);
            if (!info.probed || info.outputChannels < par.nChannels)
                throw ErroSaida("o dispositivo " + std::to_string(par.deviceId) + " não tem saída estéreo");
            nome_ = info.name;
            buffer_ = o.buffer;
            RtAudio::StreamOptions opc;
            opc.flags = RTAUDIO_MINIMIZE_LATENCY | RTAUDIO_SCHEDULE_REALTIME;
            opc.streamName = "r9ura";
            // buffer_ is passed by address, so openStream may rewrite it with the frame count the
            // device grants, and buffer() then reports that count.
            rt_->openStream(&par, nullptr, RTAUDIO_FLOAT32, taxa_, &buffer_, &SaidaRt::chamada, this, &opc);
        } catch (const RtAudioError& e) {
            // RtAudio errors become ErroSaida, the type abrirSaida catches for its fallback.
            throw ErroSaida(std::string("não consegui abrir a saída de áudio: ") + e.what());
        }
    }
    ~SaidaRt() override {
        try {
            parar();
            if (rt_ && rt_->isStreamOpen()) rt_->closeStream();
        } catch (...) {
        }
    }
    void iniciar() override {
        try {
            if (!rt_->isStreamRunning()) rt_->startStream();
        } catch (const RtAudioError& e) {
            throw ErroSaida(std::string("não consegui iniciar a saída de áudio: ") + e.what());
        }
    }
    void parar() override {
        try {
            if (rt_ && rt_->isStreamRunning()) rt_->stopStream();
        } catch (const RtAudioError&) {
        }
    }
    std::string nome() const override { return nome_; }
    unsigned buffer() const override { return buffer_; }
    unsigned taxa() const override { return taxa_; }
    double latencia() const override {
        try {
            const long l = rt_->getStreamLatency();
            // l is in frames, so 256 frames at 48000 Hz give about 5.3 ms. A zero or failed query
            // falls back to the base value.
            if (l > 0) return static_cast<double>(l) / taxa_;
        } catch (...) {
        }
        return SaidaAudio::latencia();
    }

private:
    // Runs on RtAudio's audio thread. Only renderInterleaved is timed, and returning 0 keeps the
    // stream running.
    static int chamada(void* saida, void*, unsigned quadros, double, RtAudioStreamStatus, void* eu) {
        auto* s = static_cast<SaidaRt*>(eu);
        const auto t0 = Relogio::now();
        s->ctx_.renderInterleaved(static_cast<float*>(saida), s->canais_, static_cast<int>(quadros));
        const double gasto = std::chrono::duration<double>(Relogio::now() - t0).count();
        s->medir(gasto, static_cast<double>(quadros) / s->taxa_);
        return 0;
    }

    audio::AudioContext& ctx_;
    std::unique_ptr<RtAudio> rt_;
    std::string nome_;
    unsigned buffer_ = 128, taxa_;
    int canais_;
};

}  // namespace

void SaidaAudio::medir(double gasto, double periodo) noexcept {
    // Load is render time over buffer period, smoothed by 0.01. Starting from 0, one buffer at
    // load 0.5 moves the average to 0.005, so it follows roughly the last hundred buffers.
    const double c = periodo > 0 ? gasto / periodo : 0.0;
    const double velho = carga_.load(std::memory_order_relaxed);
    carga_.store(velho + (c - velho) * 0.01, std::memory_order_relaxed);
    buffers_.fetch_add(1, std::memory_order_relaxed);
    if (gasto > periodo) atrasados_.fetch_add(1, std::memory_order_relaxed);
    if (gasto > maiorGasto_.load(std::memory_order_relaxed)) maiorGasto_.store(gasto, std::memory_order_relaxed);
}

std::vector<Dispositivo> dispositivos() {
    std::vector<Dispositivo> r;
    try {
        RtAudio rt;
        rt.showWarnings(false);
        // The default index is 0 when there are no devices. If RtAudio throws, the list gathered
        // so far is returned.
        const unsigned padrao = rt.getDeviceCount() ? rt.getDefaultOutputDevice() : 0;
        for (unsigned i = 0; i < rt.getDeviceCount(); ++i) {
            auto info = rt.getDeviceInfo(i);
            if (!info.probed || info.outputChannels == 0) continue;
            r.push_back({i, info.name, info.outputChannels, info.preferredSampleRate, i == padrao});
        }
    } catch (const RtAudioError&) {
    }
    return r;
}

std::unique_ptr<SaidaAudio> abrirDispositivo(audio::AudioContext& ctx, const OpcoesSaida& o) {
    return std::make_unique<SaidaRt>(ctx, o);
}

SaidaNula::SaidaNula(audio::AudioContext& ctx, const OpcoesSaida& o, Captura captura, bool tempoReal)
    : ctx_(ctx),
      buffer_(o.buffer ? o.buffer : 128),
      taxa_(o.taxa),
      canais_(o.canais),
      captura_(std::move(captura)),
      tempoReal_(tempoReal),
      dados_(static_cast<std::size_t>(buffer_) * static_cast<std::size_t>(o.canais)) {}

SaidaNula::~SaidaNula() { parar(); }

void SaidaNula::iniciar() {
    // exchange makes a second call while running start no second thread.
    if (rodando_.exchange(true)) return;
    fio_ = std::thread([this] { laco(); });
}

void SaidaNula::parar() {
    // The loop checks the flag once per buffer, so join waits at most for the buffer in progress
    // and its sleep.
    rodando_.store(false);
    if (fio_.joinable()) fio_.join();
}

// Also returns once the output stops, so the count may still be short of n.
void SaidaNula::esperarBuffers(std::uint64_t n) const {
    while (buffers() < n && rodando_.load()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

void SaidaNula::laco() {
    const double periodo = static_cast<double>(buffer_) / taxa_;
    pthread_setname_np(pthread_self(), "r9-saida");
    // Paced like a device, scheduled like one: the device's callback thread asks for real-time
    // priority, so this one does too where the system allows it (else it stays as it is).
    if (tempoReal_) {
        sched_param sp{};
        // Uses half the maximum FIFO priority, at least 1. A refused request is ignored.
        sp.sched_priority = std::max(1, sched_get_priority_max(SCHED_FIFO) / 2);
        pthread_setschedparam(pthread_self(), SCHED_FIFO, &sp);
    }
    auto proximo = Relogio::now();
    while (rodando_.load(std::memory_order_relaxed)) {
        const auto t0 = Relogio::now();
        ctx_.renderInterleaved(dados_.data(), canais_, static_cast<int>(buffer_));
        if (captura_) captura_(dados_.data(), canais_, static_cast<int>(buffer_));
        medir(std::chrono::duration<double>(Relogio::now() - t0).count(), periodo);
        if (tempoReal_) {
            // The deadline advances by a fixed period from the start, not from when rendering
            // ended (128 frames at 48000 Hz is about 2.67 ms). Render time therefore adds no
            // drift, and after a late buffer sleep_until returns at once until the loop catches
            // up.
            proximo += std::chrono::duration_cast<Relogio::duration>(std::chrono::duration<double>(periodo));
            std::this_thread::sleep_until(proximo);
        }
    }
}

std::unique_ptr<SaidaAudio> abrirSaida(audio::AudioContext& ctx, const OpcoesSaida& o, std::string* aviso) {
    try {
        return abrirDispositivo(ctx, o);
    } catch (const ErroSaida& e) {
        // The warning is written only when a pointer is given.
        if (aviso) *aviso = std::string(e.what()) + "; tocando na saída nula";
        return std::make_unique<SaidaNula>(ctx, o);
    }
}

}  // namespace host
