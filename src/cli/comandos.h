// Subcommand registry of the r9ura executable. Each subcommand lives in its own file and
// registers itself with a static Registro; main() dispatches by name. Main thread only.
#pragma once

#include <cstdint>
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

namespace cli {

// Arguments after the subcommand name.
using Args = std::vector<std::string>;
using Funcao = std::function<int(const Args&)>;

struct Comando {
    std::string nome;
    std::string resumo;  // one line for "r9ura --help"
    std::string ajuda;   // full text for "r9ura NOME --help"
    Funcao rodar;
};

std::vector<Comando>& comandos();
// What `r9ura` with no command runs: the application and its screen (cmd_servir.cpp).
int semComando();

struct Registro {
    Registro(std::string nome, std::string resumo, std::string ajuda, Funcao f);
};

// Small argument helpers shared by the subcommands.
bool pedeAjuda(const Args& a);
// Value of an option "--nome VALOR"; empty when absent. Throws ErroUso when the value is missing.
std::string opcao(const Args& a, const std::string& nome);
bool temOpcao(const Args& a, const std::string& nome);
// Positional arguments (those not starting with "--" and not values of the listed options).
std::vector<std::string> posicionais(const Args& a, const std::vector<std::string>& comValor);

// Text padded with spaces to `largura` characters (counted as UTF-8 characters, not bytes), for
// tables on the terminal.
inline std::string coluna(std::string s, std::size_t largura) {
    std::size_t n = 0;
    for (unsigned char c : s)
        if ((c & 0xC0) != 0x80) ++n;
    if (n < largura) s.append(largura - n, ' ');
    return s;
}

// Text from a file made safe for the terminal: control characters (escape sequences that could
// retitle or clear it) are shown as \xNN.
std::string paraTerminal(const std::string& s);

struct ErroUso : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// The largest file a subcommand reads whole.
inline constexpr std::uint64_t MAX_ENTRADA = std::uint64_t{2} << 30;

// Whole files in and out, with the user's errors in Portuguese ("X não existe", "não consegui
// gravar X: a pasta não existe"). Writing never leaves a half-written file: the target is replaced
// only once the new bytes are on the disk (host/gravacao.h).
std::vector<std::uint8_t> lerBytes(const std::string& caminho);
// The checks of lerBytes alone, for an input read in blocks.
void conferirEntrada(const std::string& caminho);
std::string lerTexto(const std::string& caminho);
void gravarArquivo(const std::string& caminho, const void* dados, std::size_t n);
inline void gravarArquivo(const std::string& caminho, const std::string& dados) {
    gravarArquivo(caminho, dados.data(), dados.size());
}
inline void gravarArquivo(const std::string& caminho, const std::vector<std::uint8_t>& dados) {
    gravarArquivo(caminho, dados.data(), dados.size());
}

// Throws ErroUso when an output is the same file as an input or as an earlier output, before
// anything is read or written. Empty names are skipped.
void conferirSaidas(const std::vector<std::string>& entradas, const std::vector<std::string>& saidas);

}  // namespace cli
