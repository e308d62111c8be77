// Audio output drivers: they call the real-time context's render from a device callback (RtAudio:
// ALSA, PulseAudio, JACK) or from a thread of our own that pulls buffers at the device's pace when
// there is no sound card (SaidaNula), so tests and headless machines run the same real-time path.
// Open, start and stop from the control thread; the callback runs on the driver's thread and is
// then the graph's only thread.
#pragma once

#include "audio/AudioContext.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace host {

struct Dispositivo {
    unsigned id = 0;
    std::string nome;
    unsigned canais = 0;
    unsigned taxaPreferida = 0;
    bool padrao = false;
};

// Output devices the system offers (empty without a sound system).
std::vector<Dispositivo> dispositivos();

struct OpcoesSaida {
    int dispositivo = -1;    // -1: the default output
    unsigned buffer = 128;   // frames per device buffer
    unsigned taxa = 44100;
    int canais = 2;
};

// The text is meant for the user.
struct ErroSaida : std::runtime_error {
    using std::runtime_error::runtime_error;
};

class SaidaAudio {
public:
    virtual ~SaidaAudio() = default;
    virtual void iniciar() = 0;
    virtual void parar() = 0;
    virtual std::string nome() const = 0;
    // Frames per buffer and rate actually in use.
    virtual unsigned buffer() const = 0;
    virtual unsigned taxa() const = 0;
    // Output latency the device reports, in seconds.
    virtual double latencia() const { return static_cast<double>(buffer()) / taxa(); }
    // Fraction of the time between callbacks that the callbacks spend rendering (0..1, smoothed).
    double carga() const noexcept { return carga_.load(std::memory_order_relaxed); }
    std::uint64_t buffers() const noexcept { return buffers_.load(std::memory_order_relaxed); }
    // Buffers whose render took longer than their own period: on a device, each is a gap heard.
    std::uint64_t atrasados() const noexcept { return atrasados_.load(std::memory_order_relaxed); }
    // The longest render so far, in seconds.
    double maiorGasto() const noexcept { return maiorGasto_.load(std::memory_order_relaxed); }

protected:
    void medir(double segundosGastos, double periodo) noexcept;
    std::atomic<double> carga_{0};
    std::atomic<std::uint64_t> buffers_{0};
    std::atomic<std::uint64_t> atrasados_{0};
    std::atomic<double> maiorGasto_{0};
};

// Opens the device (RtAudio) for the context's rate and channels. Throws ErroSaida when no device
// can be opened.
std::unique_ptr<SaidaAudio> abrirDispositivo(audio::AudioContext& ctx, const OpcoesSaida& o);

// A driver with no device: a thread renders one buffer per buffer period (or as fast as it can when
// `tempoReal` is false) and hands each interleaved buffer to `captura`, when given.
class SaidaNula : public SaidaAudio {
public:
    using Captura = std::function<void(const float* intercalado, int canais, int quadros)>;
    SaidaNula(audio::AudioContext& ctx, const OpcoesSaida& o, Captura captura = {}, bool tempoReal = true);
    ~SaidaNula() override;
    void iniciar() override;
    void parar() override;
    std::string nome() const override { return "saída nula"; }
    unsigned buffer() const override { return buffer_; }
    unsigned taxa() const override { return taxa_; }
    // Blocks until `n` buffers were rendered since start (for tests with tempoReal false or true).
    void esperarBuffers(std::uint64_t n) const;

private:
    void laco();
    audio::AudioContext& ctx_;
    unsigned buffer_, taxa_;
    int canais_;
    Captura captura_;
    bool tempoReal_;
    std::atomic<bool> rodando_{false};
    std::thread fio_;
    std::vector<float> dados_;
};

// The device when one opens, otherwise the null driver (paced in real time).
std::unique_ptr<SaidaAudio> abrirSaida(audio::AudioContext& ctx, const OpcoesSaida& o, std::string* aviso = nullptr);

}  // namespace host
