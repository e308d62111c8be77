// Factories of the record: ids, new tracks and clips, the empty project, the demo song and the
// role lookup. Pure apart from novoId's counter (atomic, so any thread may call it).
#pragma once

#include "projeto/Projeto.h"

#include <string>

namespace projeto {

// prefix + wall-clock milliseconds in base 36 + a per-run counter in base 36.
std::string novoId(const std::string& pre = "x");

Faixa faixaNova(const std::string& tipo, int n = 0, const Json& extra = Json::object());
Clipe clipeNovo(const Faixa& f, double ini, double comp = 4);
Projeto projetoVazio();
Projeto projetoDemo();
// Loads a sound into a sampler: sample id, root at the detected note (60 when none), whole region,
// no transposition, one-shot below 1.5 s, and the piano roll starting an octave below the root.
void carregarNoSampler(Som& som, const std::string& amostra, std::optional<int> notaDetectada, double segundos);
// Musical role of a sound: "baixo", "stab", "lead" or "pad".
std::string papel(const Som& som);

}  // namespace projeto
