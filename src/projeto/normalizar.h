// The one normalising step every record from outside (file, store, cloud, snapshot) goes through
// before anyone plays or edits it. Pure; any thread.
#pragma once

#include "projeto/Projeto.h"

#include <string>

namespace projeto {

inline constexpr double MAX_COMPASSOS = 1024;

// Brings a record read from outside into the ranges the engine relies on; leaves unknown data
// alone. Throws ErroProjeto when the song is longer than MAX_COMPASSOS bars.
void normalizar(Projeto& p, bool compassosValido = true);

// JSON value of a record from outside -> normalised record. The way every load path reads one.
Projeto carregar(const Json& j);
// Same from JSON text; throws ErroProjeto with a Portuguese text when the text is not JSON.
Projeto carregarTexto(const std::string& texto);

}  // namespace projeto
