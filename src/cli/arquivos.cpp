// Whole-file reading and writing shared by the subcommands.
#include "comandos.h"

#include "host/gravacao.h"

#include <cerrno>
#include <filesystem>
#include <fstream>

namespace cli {

namespace fs = std::filesystem;

// Takes the status with an error_code, so a missing path gives a plain message instead of a
// filesystem exception.
void conferirEntrada(const std::string& caminho) {
    std::error_code erro;
    const auto estado = fs::status(caminho, erro);
    if (!fs::exists(estado)) throw std::runtime_error(caminho + " não existe");
    if (fs::is_directory(estado)) throw std::runtime_error(caminho + " é uma pasta, não um arquivo");
    if (!fs::is_regular_file(estado)) throw std::runtime_error(caminho + " não é um arquivo comum");
}

std::vector<std::uint8_t> lerBytes(const std::string& caminho) {
    conferirEntrada(caminho);
    // Opening at the end makes tellg report the file's size.
    std::ifstream in(caminho, std::ios::binary | std::ios::ate);
    if (!in) throw std::runtime_error("não consegui abrir " + caminho + ": " + host::motivoErro(errno));
    const auto tamanho = in.tellg();
    if (tamanho < 0) throw std::runtime_error("não consegui ler " + caminho);
    // Checked before allocating, so an oversized input never gets a buffer; the message reports
    // the limit in GiB by shifting right 30 bits.
    if (static_cast<std::uint64_t>(tamanho) > MAX_ENTRADA)
        throw std::runtime_error(caminho + " é grande demais: o limite de uma entrada é de " +
                                 std::to_string(MAX_ENTRADA >> 30) + " GiB");
    std::vector<std::uint8_t> b(static_cast<std::size_t>(tamanho));
    // Back to the start before reading the whole file in one call.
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
    // Writing goes through the host's atomic writer, so the target never holds a half-written
    // file.
    host::gravarAtomico(caminho, dados, n);
}

// Checks every output against every input and every earlier output; empty names are skipped on
// both sides.
void conferirSaidas(const std::vector<std::string>& entradas, const std::vector<std::string>& saidas) {
    // Two names are one file when they lead to the same file, or (for files not yet made) to the
    // same place.
    auto mesmo = [](const std::string& a, const std::string& b) {
        std::error_code e1, e2;
        // When both files exist they are compared by identity, which catches links and different
        // spellings of one path.
        if (fs::exists(a, e1) && fs::exists(b, e2)) return fs::equivalent(a, b, e1) && !e1;
        // For files not made yet, "./a.wav" and "a.wav" resolve to one place; any filesystem error
        // makes the names count as different.
        return fs::weakly_canonical(a, e1) == fs::weakly_canonical(b, e2) && !e1 && !e2;
    };
    for (std::size_t i = 0; i < saidas.size(); ++i) {
        if (saidas[i].empty()) continue;
        for (const auto& e : entradas)
            if (!e.empty() && mesmo(saidas[i], e))
                throw ErroUso("a saída " + saidas[i] + " é o próprio arquivo de entrada " + e +
                              ": escolha outro nome para não perdê-lo");
        for (std::size_t k = 0; k < i; ++k)
            if (!saidas[k].empty() && mesmo(saidas[i], saidas[k]))
                throw ErroUso("duas saídas no mesmo arquivo: " + saidas[k] + " e " + saidas[i]);
    }
}

}  // namespace cli
