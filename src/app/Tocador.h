// The real-time player: a context, the engine that plays plans on it, and the output a host opened
// on it. The screen's application and `r9ura tocar` play through the same one. Control side.
#pragma once

#include "app/Saida.h"
#include "motor/MotorVivo.h"

#include <memory>

namespace audio {
class AudioContext;
}

namespace app {

class Tocador {
public:
    // Opens the output with `abrir`; throws ErroApp (Aplicacao.h) with the user's text when there
    // is none or it does not open. The output starts at once (the engine plays silence until told).
    explicit Tocador(const AbrirSaida& abrir, float taxa = 44100.0f, int canais = 2);
    // Stops the output before the engine and the context go.
    ~Tocador();
    Tocador(const Tocador&) = delete;
    Tocador& operator=(const Tocador&) = delete;

    audio::AudioContext& contexto() { return *ctx_; }
    motor::MotorVivo& motor() { return *mv_; }
    Saida& saida() { return *saida_; }
    const Saida& saida() const { return *saida_; }
    // Lets the context run again after a suspend (the output keeps pulling meanwhile).
    void retomar();
    // The casa being heard: the engine's position less the output's latency.
    double posOuvida(const motor::Publicado& e, double segCasa) const;

private:
    std::unique_ptr<audio::AudioContext> ctx_;
    std::unique_ptr<motor::MotorVivo> mv_;
    std::unique_ptr<Saida> saida_;
};

}  // namespace app
