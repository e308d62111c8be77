// Entry point of r9ura: dispatches to the registered subcommands.
#include "comandos.h"

#include <cstdio>
#include <exception>
#include <iostream>
#include <stdexcept>

namespace cli {

std::vector<Comando>& comandos() {
    static std::vector<Comando> lista;
    return lista;
}

Registro::Registro(std::string nome, std::string resumo, std::string ajuda, Funcao f) {
    comandos().push_back({std::move(nome), std::move(resumo), std::move(ajuda), std::move(f)});
}

bool pedeAjuda(const Args& a) {
    for (const auto& s : a)
        if (s == "--help" || s == "-h" || s == "--ajuda") return true;
    return false;
}

std::string opcao(const Args& a, const std::string& nome) {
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
        if (s.size() > 1 && s[0] == '-' && !(s[1] >= '0' && s[1] <= '9')) continue;
        r.push_back(s);
    }
    return r;
}

}  // namespace cli

static void ajudaGeral() {
    std::cout << "r9ura — estação de áudio para DJs que produzem música eletrônica\n\n"
                 "Uso: r9ura COMANDO [opções]   (r9ura COMANDO --help para detalhes)\n\nComandos:\n";
    for (const auto& c : cli::comandos()) {
        std::string nome = c.nome;
        nome.resize(16, ' ');
        std::cout << "  " << nome << c.resumo << "\n";
    }
}

int main(int argc, char** argv) {
    if (argc < 2) {
        // No command: the program itself, its screen in the browser.
        try {
            return cli::semComando();
        } catch (const std::exception& e) {
            std::cerr << "Erro: " << e.what() << "\n";
            return 1;
        }
    }
    if (std::string(argv[1]) == "--help" || std::string(argv[1]) == "-h" ||
        std::string(argv[1]) == "ajuda") {
        ajudaGeral();
        return 0;
    }
    std::string nome = argv[1];
    cli::Args args(argv + 2, argv + argc);
    for (const auto& c : cli::comandos()) {
        if (c.nome != nome) continue;
        if (cli::pedeAjuda(args)) {
            std::cout << c.ajuda;
            if (!c.ajuda.empty() && c.ajuda.back() != '\n') std::cout << "\n";
            return 0;
        }
        try {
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
