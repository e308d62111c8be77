// The local key-value store: one SQLite file in the user's data folder. Each call opens the file,
// runs one transaction and closes it; nothing here ever throws. Any thread (SQLite serialises).
#pragma once

#include "projeto/Projeto.h"

#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace app {

using projeto::Json;

// Store file path: $XDG_DATA_HOME/r9ura/r9-uvo.sqlite, else ~/.local/share/r9ura/r9-uvo.sqlite.
// R9URA_DADOS, when set, names the data folder instead (tests, portable installs).
std::string caminhoArmazem();
// Overrides the store file for this process (empty string restores the default).
void usarArmazem(const std::string& caminho);

// Writes `valor` under `chave`; true only when the transaction committed. Binary values inside
// `valor` (Json::binary) are kept as bytes.
bool guardar(const std::string& chave, const Json& valor);
// The stored value, or nullopt when absent or unreadable.
std::optional<Json> ler(const std::string& chave);
// Several writes and removals in one transaction: all of them or none. True when it committed.
bool gravarLote(const std::vector<std::pair<std::string, Json>>& escrever, const std::vector<std::string>& apagar);
// Keys that start with `prefixo` (empty when the store cannot be read).
std::vector<std::string> chaves(const std::string& prefixo);

}  // namespace app
