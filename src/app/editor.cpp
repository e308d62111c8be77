#include "app/Aplicacao.h"
#include "app/args.h"

namespace app {

std::optional<Json> Aplicacao::comandoEditor(const std::string& /*c*/, const Json& /*args*/) { return std::nullopt; }

void Aplicacao::estadoEditor(Json& /*e*/) const {}

}  // namespace app
