// The local server mode: the screen's files and the bridge over HTTP on 127.0.0.1 only.
//
// Bridge: POST /ponte/invocar {comando, args} -> the command's result or {erro}; GET /ponte/eventos
// is the event stream (Server-Sent Events, each `data:` one {evento, dados}); POST /ponte/enviar
// puts a file on the byte channel's shelf, GET /ponte/baixar/ID takes one. Every bridge request
// carries the run's secret (header X-R9-Chave, or ?chave= where a header cannot be set); every
// request must name the server's own address as Host (no DNS rebinding) and a foreign Origin is
// refused; there are no CORS headers. The web files come from the embedded table (web.h), or from
// a folder on disk when one is given (while working on the screen).
#pragma once

#include "app/Aplicacao.h"

#include <memory>
#include <string>

namespace app {
class Laco;
}

namespace host {

struct OpcoesServidor {
    int porta = 0;                // 0: a free port
    std::string pastaWeb;         // empty: the embedded files
    std::string chave;            // empty: a random one (128 bits)
};

class Servidor : public app::Ouvinte {
public:
    // Binds 127.0.0.1; throws std::runtime_error with the user's text when the port is taken.
    explicit Servidor(const OpcoesServidor& o);
    ~Servidor() override;

    // The application to serve; before ouvir().
    void ligar(app::Laco& laco);
    int porta() const;
    const std::string& chave() const;
    // The address to open: http://127.0.0.1:PORT/#chave=SECRET
    std::string endereco() const;
    // Serves until parar() (from any thread).
    void ouvir();
    void parar();

    // Events of the application: to every open event stream.
    void evento(const std::string& nome, const app::Json& dados) override;

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

// Nesting depth of a JSON text (brackets outside strings); refuses texts deeper than `max` before
// any parser recurses into them.
bool profundidadeJsonOk(const std::string& texto, int max = 64);

}  // namespace host
