// The engine's offline render handed to the exporters (stems, Live Set), which take it as a
// function and need no engine of their own. Control side.
#pragma once

#include "compat/stems.h"
#include "motor/Biblioteca.h"
#include "motor/render.h"

namespace cli {

// The whole song plus its tail at 44.1 kHz over the samples of `am`, which must outlive the function.
inline compat::Renderizador renderizadorMotor(motor::Biblioteca& am) {
    return [&am](const projeto::Projeto& p) {
        motor::Audio a = motor::renderizar(p, am);
        return compat::Render{a.taxa, std::move(a.canais)};
    };
}

}  // namespace cli
