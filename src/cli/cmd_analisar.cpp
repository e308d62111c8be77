// Subcommand analisar: decodes audio files and shows what the import hears in them.
#include "comandos.h"

#include "texto/texto.h"

#include "decod/decod.h"
#include "ia/detectar.h"
#include "projeto/audio-util.h"
#include "projeto/teoria.h"

#include <nlohmann/json.hpp>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <optional>

namespace {

// Accepts both slash kinds, so Windows-style paths also give their bare file name.
std::string nomeDoArquivo(const std::string& caminho) {
    const auto barra = caminho.find_last_of("/\\");
    return barra == std::string::npos ? caminho : caminho.substr(barra + 1);
}

struct Analise {
    std::string arquivo;
    // Non-empty only when decoding or detection threw; the other fields then stay at their
    // defaults.
    std::string erro;
    double duracao = 0;
    std::size_t canais = 0;
    // taxaArquivo is the rate the table and the JSON show as the file's; taxa is what the
    // detectors receive.
    double taxa = 0, taxaArquivo = 0;
    double bpm = 0;
    std::string certeza;           // "ouvido", "nome", "tamanho" or "nenhuma"
    std::optional<double> ouvido;  // what the detector heard, even when the name wins
    std::optional<ia::TomOuvido> tom;
    std::optional<int> nota;
};

// Tempo, key and root as the import decides them: a tempo in the file name wins, else the heard
// tempo, else the loop-length guess; key only above 4 s.
Analise analisar(const std::string& caminho, double bpmProjeto) {
    Analise a;
    a.arquivo = caminho;
    // Any exception is caught into erro, so one bad file does not stop the rest.
    try {
        const decod::Buffer b = decod::decodificar(cli::lerBytes(caminho));
        a.duracao = b.segundos();
        a.canais = b.canais.size();
        a.taxa = b.taxa;
        a.taxaArquivo = b.taxaArquivo;
        // The guess tries the file name first and falls back to loop length at the project tempo.
        const projeto::PalpiteBpm palpite = projeto::adivinharBpm(nomeDoArquivo(caminho), a.duracao, bpmProjeto);
        a.bpm = palpite.bpm;
        a.certeza = palpite.certeza;
        a.ouvido = ia::detectarBpm(b.canais, b.taxa);
        // A heard tempo replaces the guess unless the name supplied it; a name like "loop 128bpm"
        // keeps 128 even when the detector heard something else.
        if (a.ouvido && palpite.certeza != "nome") {
            a.bpm = *a.ouvido;
            a.certeza = "ouvido";
        }
        // Clips of 4 s or less get no key, so tom stays empty.
        if (a.duracao > 4) a.tom = ia::detectarTom(b.canais, b.taxa);
        // Root-note detection runs for every file whatever its length.
        a.nota = ia::detectarNota(b.canais, b.taxa);
    } catch (const std::exception& e) {
        a.erro = e.what();
    }
    return a;
}

// Any other certainty, "nenhuma" included, reads as nothing found.
const char* comoTexto(const std::string& certeza) {
    if (certeza == "nome") return "pelo nome do arquivo";
    if (certeza == "ouvido") return "a IA ouviu";
    if (certeza == "tamanho") return "pelo tamanho do loop";
    return "não achei";
}

std::string tomTexto(const ia::TomOuvido& t) {
    // The root is reduced to its pitch class to index the Portuguese note names.
    return std::string(projeto::NOMES_PT[static_cast<std::size_t>(projeto::classe(t.raiz))]) + " " + t.modo + " (" +
           projeto::camelot(t.tom()) + ")";
}

nlohmann::ordered_json paraJson(const Analise& a) {
    nlohmann::ordered_json j;
    j["arquivo"] = a.arquivo;
    // An error record holds only the file and the message.
    if (!a.erro.empty()) {
        j["erro"] = a.erro;
        return j;
    }
    j["duracao"] = a.duracao;
    j["canais"] = a.canais;
    j["taxa"] = a.taxa;
    j["taxaArquivo"] = a.taxaArquivo;
    j["bpm"] = a.bpm;
    j["certeza"] = a.certeza;
    // Missing results become JSON null, so every successful record has the same keys.
    j["bpmOuvido"] = a.ouvido ? nlohmann::ordered_json(*a.ouvido) : nlohmann::ordered_json(nullptr);
    if (a.tom) {
        j["tom"] = {{"raiz", a.tom->raiz},
                    {"modo", a.tom->modo},
                    {"certeza", a.tom->certeza},
                    {"camelot", projeto::camelot(a.tom->tom())}};
    } else {
        j["tom"] = nullptr;
    }
    j["nota"] = a.nota ? nlohmann::ordered_json(*a.nota) : nlohmann::ordered_json(nullptr);
    j["nomeNota"] = a.nota ? nlohmann::ordered_json(projeto::nomeNota(*a.nota)) : nlohmann::ordered_json(nullptr);
    return j;
}

const cli::Registro registro(
    "analisar", "ouve arquivos de áudio: duração, andamento, tom e nota",
    "Uso: r9ura analisar ARQUIVO... [--json] [--bpm-projeto N]\n\n"
    "Para cada arquivo de áudio (WAV, AIFF, FLAC, OGG, MP3): duração, canais, taxa de amostragem,\n"
    "andamento (o que a IA ouve; um BPM no nome do arquivo vale mais; sem nenhum dos dois, o\n"
    "tamanho do loop), tom com o código Camelot quando o áudio passa de 4 s, e a nota de um som\n"
    "afinado.\n"
    "  --json            uma lista JSON, um registro por arquivo\n"
    "  --bpm-projeto N   andamento do projeto para o palpite pelo tamanho (padrão 124)\n"
    "Sai com 1 quando algum arquivo não pôde ser lido.\n",
    [](const cli::Args& args) {
        // Naming --bpm-projeto keeps its value from being taken for an audio file.
        const auto arquivos = cli::posicionais(args, {"--bpm-projeto"});
        if (arquivos.empty()) throw cli::ErroUso("diga ao menos um arquivo de áudio");
        double bpmProjeto = 124;
        // An empty value means the option was not given, so 124 stays.
        if (const std::string v = cli::opcao(args, "--bpm-projeto"); !v.empty()) {
            char* fim = nullptr;
            bpmProjeto = std::strtod(v.c_str(), &fim);
            // The whole text must parse; "120x" fails on the trailing character, and the negated
            // range test also refuses NaN.
            if (*fim != '\0' || !(bpmProjeto >= 40 && bpmProjeto <= 240))
                throw cli::ErroUso("--bpm-projeto vai de 40 a 240");
        }
        std::vector<Analise> res;
        // All files are analysed before any output, so the table width can fit the longest name.
        for (const auto& f : arquivos) res.push_back(analisar(f, bpmProjeto));
        bool falhou = false;
        for (const auto& a : res) falhou = falhou || !a.erro.empty();

        if (cli::temOpcao(args, "--json")) {
            nlohmann::ordered_json lista = nlohmann::ordered_json::array();
            for (const auto& a : res) lista.push_back(paraJson(a));
            std::cout << lista.dump(2) << "\n";
            // JSON mode still exits with 1 when any file failed.
            return falhou ? 1 : 0;
        }
        // At least the width of the header "Arquivo" plus room to spare; each name gets two spaces
        // of padding.
        std::size_t larg = 9;
        for (const auto& a : res) larg = std::max(larg, nomeDoArquivo(a.arquivo).size() + 2);
        std::cout << cli::coluna("Arquivo", larg) << cli::coluna("Duração", 10) << cli::coluna("Canais", 8) << cli::coluna("Taxa", 9)
                  << cli::coluna("BPM", 30) << cli::coluna("Tom", 20) << "Nota\n";
        for (const auto& a : res) {
            std::cout << cli::coluna(nomeDoArquivo(a.arquivo), larg);
            if (!a.erro.empty()) {
                // A failed file prints its error in place of the remaining columns.
                std::cout << "erro: " << a.erro << "\n";
                continue;
            }
            std::cout << cli::coluna(texto::enxuto(a.duracao, 2) + " s", 10) << cli::coluna(std::to_string(a.canais), 8)
                      << cli::coluna(texto::enxuto(a.taxaArquivo, 0), 9)
                      << cli::coluna(texto::enxuto(a.bpm, 2) + " (" + comoTexto(a.certeza) + ")", 30)
                      << cli::coluna(a.tom ? tomTexto(*a.tom) : "-", 20) << (a.nota ? projeto::nomeNota(*a.nota) : "-")
                      << "\n";
        }
        return falhou ? 1 : 0;
    });

}  // namespace
