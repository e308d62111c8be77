// Opening the project a subcommand works on: a project file, or the demo song with --demo.
#pragma once

#include "comandos.h"

#include "projeto/arquivo.h"

namespace cli {

struct ProjetoAberto {
    projeto::Projeto p;
    projeto::MapaAmostras mapa;
};

// Exactly one positional argument (a .r9uvo file) or --demo; `comValor` lists the options that
// take a value, so their values are not taken for the file.
ProjetoAberto abrirProjeto(const Args& a, const std::vector<std::string>& comValor);
// A project file with its samples.
ProjetoAberto lerProjeto(const std::string& caminho);

// Warns ("Aviso: ..." on stdout) about samples that will sound as silence: `ilegiveis` that could
// not be read or decoded, and ids that clips or instruments name but the file does not hold.
void avisarAmostras(const ProjetoAberto& ab, std::size_t ilegiveis);
// How many samples of the map came from the file unreadable (their data is kept for saving).
std::size_t ilegiveis(const projeto::MapaAmostras& mapa);

}  // namespace cli
