#include "app/Aplicacao.h"
#include "app/args.h"

namespace app {

std::optional<Json> Aplicacao::comandoMixer(const std::string& /*c*/, const Json& /*args*/) { return std::nullopt; }

void Aplicacao::estadoMixer(Json& /*e*/) const {}

}  // namespace app
