#include "app/Aplicacao.h"
#include "app/args.h"

namespace app {

std::optional<Json> Aplicacao::comandoArranjo(const std::string& /*c*/, const Json& /*args*/) { return std::nullopt; }

void Aplicacao::estadoArranjo(Json& /*e*/) const {}

}  // namespace app
