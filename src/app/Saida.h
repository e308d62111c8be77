// The sound output a host opens on the player's context (a device, or a paced null output).
#pragma once

#include <functional>
#include <memory>
#include <string>

namespace audio {
class AudioContext;
}

namespace app {

class Saida {
public:
    virtual ~Saida() = default;
    virtual void iniciar() = 0;
    virtual void parar() = 0;
    // Seconds between a frame leaving the graph and it being heard.
    virtual double latencia() const = 0;
    virtual std::string nome() const = 0;
};
using AbrirSaida = std::function<std::unique_ptr<Saida>(audio::AudioContext&)>;

}  // namespace app
