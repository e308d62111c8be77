// Whole-file reading and writing shared by the subcommands.
#include "comandos.h"

#include <filesystem>
#include <fstream>

namespace cli {

std::vector<std::uint8_t> lerBytes(const std::string& caminho) {
    std::error_code erro;
    if (!std::filesystem::is_regular_file(caminho, erro)) throw std::runtime_error(caminho + " não é um arquivo");
    std::ifstream in(caminho, std::ios::binary | std::ios::ate);
    if (!in) throw std::runtime_error("não consegui abrir " + caminho);
    const auto tamanho = in.tellg();
    if (tamanho < 0) throw std::runtime_error("não consegui ler " + caminho);
    std::vector<std::uint8_t> b(static_cast<std::size_t>(tamanho));
    in.seekg(0);
    if (!in.read(reinterpret_cast<char*>(b.data()), static_cast<std::streamsize>(b.size())))
        throw std::runtime_error("não consegui ler " + caminho);
    return b;
}

std::string lerTexto(const std::string& caminho) {
    auto b = lerBytes(caminho);
    return std::string(b.begin(), b.end());
}

void gravarArquivo(const std::string& caminho, const void* dados, std::size_t n) {
    std::ofstream out(caminho, std::ios::binary | std::ios::trunc);
    if (!out) throw std::runtime_error("não consegui criar " + caminho);
    if (!out.write(static_cast<const char*>(dados), static_cast<std::streamsize>(n)) || !out.flush())
        throw std::runtime_error("não consegui gravar " + caminho);
}

}  // namespace cli
