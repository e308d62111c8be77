/*
 * Builds the player in order: context, then engine, then output. It tears them down in reverse,
 * stopping the output first. Open failures become ErroApp with text meant for the user.
 */
#include "app/Tocador.h"

#include "app/Aplicacao.h"
#include "audio/AudioContext.h"

namespace app {

Tocador::Tocador(const AbrirSaida& abrir, float taxa, int canais) {
    if (!abrir) throw ErroApp("Este programa está sem saída de áudio.");
    ctx_ = std::make_unique<audio::AudioContext>(taxa, canais);
    mv_ = std::make_unique<motor::MotorVivo>(*ctx_);
    try {
        saida_ = abrir(*ctx_);
    } catch (const std::exception& e) {
        throw ErroApp(std::string("Não abri a saída de áudio: ") + e.what());
    }
    if (!saida_) throw ErroApp("Não abri a saída de áudio.");
    ctx_->resume();
    saida_->iniciar();
}

Tocador::~Tocador() {
    if (saida_) saida_->parar();
    saida_.reset();
    mv_.reset();
    ctx_.reset();
}

void Tocador::retomar() { ctx_->resume(); }

double Tocador::posOuvida(const motor::Publicado& e, double segCasa) const {
    // Latency in seconds divided by seconds per casa gives casas. For example, 0.05 s at 0.125 s
    // per casa puts the heard position 0.4 casa behind the engine.
    return e.posicao - saida_->latencia() / segCasa;
}

}  // namespace app
