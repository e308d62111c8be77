// The one normalising step every record from outside (file, store, cloud, snapshot) goes through
// before anyone plays or edits it. Pure; any thread.
#pragma once

#include "projeto/Projeto.h"

#include <cstddef>
#include <string>

namespace projeto {

// The longest song: loading refuses more, and every path that grows a song stops here.
inline constexpr double MAX_COMPASSOS = 512;
// The most tracks, and notes in one clip, a project may hold; loading refuses more. Far above any
// song, low enough that the engine and the exporters never run out of memory on one.
inline constexpr std::size_t MAX_FAIXAS = 1024;
inline constexpr std::size_t MAX_NOTAS = 100000;

// Brings a record read from outside into the ranges the engine relies on; leaves unknown data
// alone. Throws ErroProjeto when the song is longer than MAX_COMPASSOS bars or holds more than
// MAX_FAIXAS tracks or MAX_NOTAS notes in a clip.
void normalizar(Projeto& p, bool compassosValido = true);

// Nesting deeper than any record needs; text nested deeper is refused as not a project before it
// can exhaust the stack of the code that copies or walks it.
inline constexpr int MAX_PROFUNDIDADE = 256;
// JSON text -> value; a discarded value when the text is not JSON or is nested deeper than
// MAX_PROFUNDIDADE. Every reader of JSON from outside parses through here.
Json lerJson(const std::string& texto);

// JSON value of a record from outside -> normalised record. The way every load path reads one.
Projeto carregar(const Json& j);
// Same from JSON text; throws ErroProjeto with a Portuguese text when the text is not JSON.
Projeto carregarTexto(const std::string& texto);

}  // namespace projeto
