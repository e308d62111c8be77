// Entry point of r9ura: dispatches to the registered subcommands.
#include "comandos.h"

#include <cstdio>
#include <exception>
#include <iostream>
#include <stdexcept>
#include <string_view>

namespace cli {

std::vector<Comando>& comandos() {
    // A function-local static is built on first call, so the Registro objects of other files can
    // register during static initialization whatever the file order.
    static std::vector<Comando> lista;
    return lista;
}

Registro::Registro(std::string nome, std::string resumo, std::string ajuda, Funcao f) {
    // Registration order is both the order of the general help and the order main searches.
    comandos().push_back({std::move(nome), std::move(resumo), std::move(ajuda), std::move(f)});
}

bool pedeAjuda(const Args& a) {
    // Any argument counts, wherever it is, including one meant as an option's value.
    for (const auto& s : a)
        if (s == "--help" || s == "-h" || s == "--ajuda") return true;
    return false;
}

std::string opcao(const Args& a, const std::string& nome) {
    // The first occurrence wins, and the value is the next argument whatever it looks like: "-o
    // --de" takes "--de" as the output.
    for (size_t i = 0; i < a.size(); ++i) {
        if (a[i] == nome) {
            if (i + 1 >= a.size()) throw ErroUso("falta o valor de " + nome);
            return a[i + 1];
        }
    }
    return {};
}

bool temOpcao(const Args& a, const std::string& nome) {
    for (const auto& s : a)
        if (s == nome) return true;
    return false;
}

std::vector<std::string> posicionais(const Args& a, const std::vector<std::string>& comValor) {
    std::vector<std::string> r;
    for (size_t i = 0; i < a.size(); ++i) {
        const auto& s = a[i];
        bool ehOpcaoComValor = false;
        for (const auto& o : comValor)
            if (s == o) ehOpcaoComValor = true;
        if (ehOpcaoComValor) {
            ++i;
            continue;
        }
        // Skips every other argument of '-' plus a non-digit; "-" alone and negative numbers such
        // as "-3" are kept. Example: {"p.r9uvo", "-o", "x.wav", "--demo"} with "-o" listed gives
        // {"p.r9uvo"}.
        if (s.size() > 1 && s[0] == '-' && !(s[1] >= '0' && s[1] <= '9')) continue;
        r.push_back(s);
    }
    return r;
}

std::string paraTerminal(const std::string& s) {
    std::string r;
    r.reserve(s.size());
    char b[8];
    for (std::size_t i = 0; i < s.size(); ++i) {
        const auto c = static_cast<unsigned char>(s[i]);
        const auto prox = i + 1 < s.size() ? static_cast<unsigned char>(s[i + 1]) : 0;
        // C0 controls and DEL become \xNN; everything else except C1 is copied byte for byte.
        if (c < 0x20 || c == 0x7f) {
            std::snprintf(b, sizeof b, "\\x%02x", c);
            r += b;
        } else if (c == 0xc2 && prox >= 0x80 && prox <= 0x9f) {  // U+0080..U+009F, the C1 controls
            std::snprintf(b, sizeof b, "\\u%04x", prox);
            r += b;
            ++i;
        } else {
            r += static_cast<char>(c);
        }
    }
    return r;
}

}  // namespace cli

// Every option a subcommand takes is in its help text; anything else that looks like an option is
// a typo, refused before it can be ignored or taken for something else.
static void conferirOpcoes(const cli::Args& a, const std::string& ajuda) {
    auto conhecida = [&](const std::string& o) {
        // A match counts only when a separator stands on each side, so "--de" is not found inside
        // "--demo".
        for (std::size_t p = ajuda.find(o); p != std::string::npos; p = ajuda.find(o, p + 1)) {
            const bool antes = p == 0 || std::string_view(" \n[(|,").find(ajuda[p - 1]) != std::string_view::npos;
            const std::size_t f = p + o.size();
            const bool depois = f == ajuda.size() || std::string_view(" \n])|,=").find(ajuda[f]) != std::string_view::npos;
            if (antes && depois) return true;
        }
        return false;
    };
    // A file name that starts with "-" is written "./-nome", as with any command-line tool.
    for (const auto& s : a) {
        // Same shape as in posicionais, plus s[1] != '.', so "-.5" passes as a number.
        const bool opcao = s.size() > 1 && s[0] == '-' && !(s[1] >= '0' && s[1] <= '9') && s[1] != '.';
        if (opcao && !conhecida(s)) throw cli::ErroUso("opção desconhecida: " + cli::paraTerminal(s));
    }
}

static void ajudaGeral() {
    std::cout << "r9ura — estação de áudio para DJs que produzem música eletrônica\n\n"
                 "Uso: r9ura COMANDO [opções]   (r9ura COMANDO --help para detalhes)\n\nComandos:\n";
    for (const auto& c : cli::comandos()) {
        std::string nome = c.nome;
        // resize pads short names and cuts longer ones to 16 bytes.
        nome.resize(16, ' ');
        std::cout << "  " << nome << c.resumo << "\n";
    }
}

int main(int argc, char** argv) {
    if (argc < 2) {
        // No command: the program itself, its screen in the browser.
        try {
            // With no arguments at all, any error ends with status 1.
            return cli::semComando();
        } catch (const std::exception& e) {
            std::cerr << "Erro: " << e.what() << "\n";
            return 1;
        }
    }
    // Checked only as the first argument; a help flag after a command name goes to pedeAjuda.
    if (std::string(argv[1]) == "--help" || std::string(argv[1]) == "-h" ||
        std::string(argv[1]) == "ajuda") {
        ajudaGeral();
        return 0;
    }
    std::string nome = argv[1];
    cli::Args args(argv + 2, argv + argc);
    for (const auto& c : cli::comandos()) {
        if (c.nome != nome) continue;
        // Help is answered before the option check, so an unknown option next to --help still
        // prints the help.
        if (cli::pedeAjuda(args)) {
            std::cout << c.ajuda;
            if (!c.ajuda.empty() && c.ajuda.back() != '\n') std::cout << "\n";
            return 0;
        }
        try {
            conferirOpcoes(args, c.ajuda);
            return c.rodar(args);
        } catch (const cli::ErroUso& e) {
            std::cerr << "r9ura " << nome << ": " << e.what() << "\n\n" << c.ajuda << "\n";
            return 2;
        } catch (const std::exception& e) {
            std::cerr << "Erro: " << e.what() << "\n";
            return 1;
        }
    }
    std::cerr << "Comando desconhecido: " << nome << "\n\n";
    ajudaGeral();
    return 2;
}
