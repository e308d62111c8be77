// Subcommands on project files: demo, info, bpm.
#include "comandos.h"

#include "projeto/arquivo.h"
#include "projeto/audio-util.h"
#include "projeto/catalogo.h"
#include "projeto/fabrica.h"
#include "projeto/teoria.h"
#include "texto/texto.h"

#include <cmath>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <sstream>

namespace {

using namespace projeto;

// Number as the interface shows it: decimal comma, at most two decimals.
std::string numBr(double x) { return texto::comVirgula(texto::enxuto(x, 2)); }

const cli::Registro demo(
    "demo", "grava a música de demonstração como arquivo de projeto",
    "Uso: r9ura demo -o ARQUIVO.r9uvo\n\nGrava a música de demonstração (Demo Q9) como arquivo de projeto.\n",
    [](const cli::Args& a) {
        // Only -o is read; any positional words are not looked at.
        std::string saida = cli::opcao(a, "-o");
        if (saida.empty()) throw cli::ErroUso("diga onde gravar com -o ARQUIVO.r9uvo");
        cli::gravarArquivo(saida, arquivoProjeto(projetoDemo(), {}));
        std::cout << "Projeto de demonstração gravado em " << saida << "\n";
        return 0;
    });

const cli::Registro info(
    "info", "mostra o conteúdo de um arquivo de projeto",
    "Uso: r9ura info ARQUIVO.r9uvo [--json]\n\n"
    "Mostra nome, andamento, tom (com o código Camelot), compassos, seções e faixas com seus clipes.\n"
    "  --json   escreve o projeto como foi lido (JSON), para conferir que nada se perdeu\n",
    [](const cli::Args& a) {
        auto pos = cli::posicionais(a, {});
        if (pos.size() != 1) throw cli::ErroUso("diga um arquivo de projeto");
        // lido carries the parsed project along with its samples, which are only counted at the
        // end.
        ArquivoLido lido = lerArquivoProjeto(cli::lerTexto(pos[0]));
        const Projeto& p = lido.projeto;
        if (cli::temOpcao(a, "--json")) {
            // Dumps the project exactly as parsed, indented by 2, without the readable summary.
            std::cout << paraJson(p).dump(2) << "\n";
            return 0;
        }
        using cli::paraTerminal;
        std::cout << "Nome:       " << paraTerminal(p.nome) << "\n"
                  << "Andamento:  " << numBr(p.bpm) << " BPM\n"
                  << "Tom:        " << NOMES_PT[classe(p.tom.raiz)] << " " << p.tom.modo << " ("
                  << camelot(p.tom) << ")\n"
                  << "Compassos:  " << numBr(p.compassos) << "\n";
        // The loop shows only when it is on and non-empty. ini is zero-based and fim is printed as
        // is, so ini 0 and fim 4 print "compassos 1 a 4".
        if (p.loop.ligado && p.loop.fim > p.loop.ini)
            std::cout << "Loop:       compassos " << numBr(p.loop.ini + 1) << " a " << numBr(p.loop.fim) << "\n";
        std::cout << "Seções:\n";
        for (const auto& s : p.secoes)
            std::cout << "  " << paraTerminal(s.nome) << ": compasso " << numBr(s.ini + 1) << ", " << numBr(s.comp)
                      << " compassos\n";
        std::cout << "Faixas:\n";
        for (const auto& f : p.faixas) {
            std::cout << "  " << paraTerminal(f.nome) << " (" << paraTerminal(f.tipo);
            // som and its nome are both optional, so both are checked.
            if (f.som && f.som->nome) std::cout << ", " << paraTerminal(*f.som->nome);
            std::cout << ")";
            if (f.mudo) std::cout << " [mudo]";
            if (f.solo) std::cout << " [solo]";
            if (f.efeitos && !f.efeitos->empty()) {
                std::cout << " efeitos:";
                for (const auto& e : *f.efeitos) {
                    // A known effect type prints its catalog name. An unknown one prints the raw
                    // type through paraTerminal.
                    const TipoEfeito* t = tipoEfeito(e.tipo);
                    std::cout << " " << (t ? std::string(t->nome) : paraTerminal(e.tipo)) << (e.liga ? "" : "(desligado)");
                }
            }
            std::cout << "\n";
            for (const auto& c : f.clipes) {
                std::cout << "    clipe no compasso " << numBr(c.ini + 1) << ", " << numBr(c.comp) << " compassos";
                if (c.notas) std::cout << ", " << c.notas->size() << " notas";
                if (c.padrao) {
                    int batidas = 0;
                    // Counts every non-zero step across all voices. A kick with 4 hits and a hat
                    // with 8 give 12.
                    for (const auto& [v, l] : *c.padrao)
                        for (int x : l) batidas += x != 0;
                    std::cout << ", " << batidas << " batidas por compasso";
                }
                // The sample name is printed only when both optional levels hold a value.
                if (c.amostra && *c.amostra) std::cout << ", amostra " << paraTerminal(**c.amostra);
                std::cout << "\n";
            }
        }
        std::cout << "Amostras:   " << lido.amostras.size() << "\n";
        return 0;
    });

const cli::Registro bpm(
    "bpm", "adivinha o andamento de um áudio pelo nome ou duração",
    "Uso: r9ura bpm NOME SEGUNDOS [--bpm-projeto N]\n\n"
    "Adivinha o andamento de um arquivo de áudio pelo nome (\"loop 124bpm.wav\") ou, para áudios\n"
    "curtos, pela duração. --bpm-projeto dá o andamento do projeto (padrão 124).\n",
    [](const cli::Args& a) {
        // --bpm-projeto takes a value, so it is excluded from the two positionals.
        auto pos = cli::posicionais(a, {"--bpm-projeto"});
        if (pos.size() != 2) throw cli::ErroUso("diga o nome e a duração em segundos");
        char* fim = nullptr;
        double seg = std::strtod(pos[1].c_str(), &fim);
        // Rejects trailing text, infinity, NaN, and durations of zero or less.
        if (!fim || *fim || !std::isfinite(seg) || seg <= 0) throw cli::ErroUso("duração inválida: " + pos[1]);
        double proj = 124;
        if (auto s = cli::opcao(a, "--bpm-projeto"); !s.empty()) {
            proj = std::strtod(s.c_str(), &fim);
            // !(proj > 0) also rejects NaN.
            if (!fim || *fim || !(proj > 0) || !std::isfinite(proj)) throw cli::ErroUso("andamento do projeto inválido: " + s);
        }
        // The guess comes from the name, as in "loop 124bpm.wav", or for short audio from the
        // duration and the project tempo. It is printed with its certainty.
        PalpiteBpm r = adivinharBpm(pos[0], seg, proj);
        std::cout << numBr(r.bpm) << " BPM (" << r.certeza << ")\n";
        return 0;
    });

}  // namespace
