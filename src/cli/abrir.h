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

}  // namespace cli
