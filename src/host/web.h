// The screen's files, embedded in the program at build time, each Brotli-compressed (the table is
// generated from web/ by r9_embutir). The desktop window and the local server mode serve the same.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

namespace host::web {

struct Embutido {
    const char* caminho;  // relative to web/, with "/"
    const char* tipo;     // media type
    const std::uint8_t* dados;
    std::size_t tamanho;   // compressed
    std::size_t original;  // before compression
};

extern const Embutido ARQUIVOS[];
extern const std::size_t N_ARQUIVOS;

const Embutido* achar(const std::string& caminho);
// The file's bytes as they were (decompressed); nullopt when the table is damaged.
std::optional<std::string> descomprimir(const Embutido& e);
// Media type by extension.
const char* tipoDe(const std::string& caminho);

}  // namespace host::web
