// The project file (.r9uvo), the used-sample rule, base64 and file names made from song or track
// names. Pure; any thread.
#pragma once

#include "projeto/Projeto.h"

#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace projeto {

using Bytes = std::vector<std::uint8_t>;

// What the project keeps of a sample: its file bytes as read or recorded. Decoded audio and the
// waveform overview are rebuilt from `bytes` by whoever plays or draws it.
struct Amostra {
    std::string id;
    std::string nome;
    Bytes bytes;
    std::optional<std::string> sha;
    // The file's text for a sample whose data did not decode from base64: it plays as silence, and
    // is written back as it came, so no save loses it.
    std::optional<std::string> dadosIlegiveis;
};

using MapaAmostras = std::map<std::string, Amostra>;

// Ids of the samples a song uses: arrangement and live-slot clips, sampler sounds, drum voices.
std::set<std::string> amostrasUsadas(const Projeto& p);

std::string base64(const Bytes& b);
// Standard alphabet with padding; whitespace is ignored. nullopt on any other malformed input.
std::optional<Bytes> deBase64(const std::string& s);

// The file's bytes: {formato, projeto, amostras} with only the used samples, in the order of the
// sample map.
std::string arquivoProjeto(const Projeto& p, const MapaAmostras& amostras);

struct ArquivoLido {
    Projeto projeto;
    // In file order. An entry whose data is not base64 is kept with `dadosIlegiveis`; one without
    // an id (no clip can name it) is left out.
    std::vector<Amostra> amostras;
    size_t amostrasIgnoradas = 0;  // entries left out or kept unreadable
};
// Reads a project file's text; throws ErroProjeto with the Portuguese text for the user.
ArquivoLido lerArquivoProjeto(const std::string& texto);

// A file name from a song or track name: reserved and control characters become "-", trailing dots
// and spaces go, an empty name becomes "Sem nome", device names get "_", at most 100 characters;
// then `extensao` (with its dot) is appended.
std::string nomeArquivo(const std::string& nome, const std::string& extensao = "");

}  // namespace projeto
