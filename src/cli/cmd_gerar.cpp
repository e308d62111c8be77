// Subcommand gerar: writes a drum pattern for a section or notes in a key, as the clip editor's
// generate action does.
#include "comandos.h"

#include "ia/gerar.h"
#include "projeto/catalogo.h"
#include "projeto/teoria.h"

#include <nlohmann/json.hpp>

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <sstream>

namespace {

// Lower case for ASCII, keeping UTF-8 bytes.
std::string minusc(std::string s) {
    // Casting to unsigned char is needed because tolower on a negative char is undefined. Bytes
    // outside ASCII are left alone, so "Lá" becomes "lá", but an upper-case "LÁ" would not match
    // the table.
    for (auto& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

// "A menor", "Lá menor", "C# maior", "Bb maior", "Am", "F#m", "C".
projeto::Tom lerTom(const std::string& texto) {
    // Splits on whitespace into at most two words. A third word fails, so "A menor x" is an error.
    std::istringstream ss(texto);
    std::string nota, modo, resto;
    ss >> nota >> modo >> resto;
    if (nota.empty() || !resto.empty()) throw cli::ErroUso("tom inválido: " + texto);
    // A lone word ending in 'm' is read as minor: "Am" becomes note "A" and mode "menor", and
    // "F#m" becomes "F#". The size check keeps a bare "m" from becoming an empty note.
    if (modo.empty() && nota.size() > 1 && nota.back() == 'm') {
        modo = "menor";
        nota.pop_back();
    }
    if (modo.empty()) modo = "maior";
    modo = minusc(modo);
    if (modo != "maior" && modo != "menor") throw cli::ErroUso("o modo do tom é maior ou menor");
    int acidente = 0;
    // Trailing accidentals are stripped one at a time, each '#' adding 1 and each 'b' subtracting
    // 1. "Bb" becomes "B" with -1, giving 11 - 1 = 10 before projeto::classe.
    while (!nota.empty() && (nota.back() == '#' || nota.back() == 'b')) {
        acidente += nota.back() == '#' ? 1 : -1;
        nota.pop_back();
    }
    // Pitch classes in semitones from C, listed under both letter names and solfège names, with
    // and without accents.
    static const std::pair<const char*, int> nomes[] = {
        {"c", 0}, {"d", 2}, {"e", 4}, {"f", 5}, {"g", 7}, {"a", 9}, {"b", 11},
        {"dó", 0}, {"do", 0}, {"ré", 2}, {"re", 2}, {"mi", 4}, {"fá", 5}, {"fa", 5}, {"sol", 7}, {"lá", 9}, {"la", 9}, {"si", 11}};
    const std::string n = minusc(nota);
    for (const auto& [nome, pc] : nomes) {
        if (n == nome) {
            projeto::Tom t;
            t.raiz = projeto::classe(pc + acidente);
            t.modo = modo;
            return t;
        }
    }
    throw cli::ErroUso("nota do tom desconhecida: " + nota);
}

// Without --semente the default source is used. With it, the same seed gives the same output.
ia::Rnd fonte(const cli::Args& args) {
    const std::string s = cli::opcao(args, "--semente");
    if (s.empty()) return ia::rndPadrao();
    char* fim = nullptr;
    const unsigned long long v = std::strtoull(s.c_str(), &fim, 10);
    // The explicit '-' check is needed because strtoull accepts a leading minus and wraps the
    // value.
    if (*fim != '\0' || s[0] == '-') throw cli::ErroUso("--semente é um número inteiro, 0 ou mais");
    return ia::rndSemente(v);
}

int batida(const cli::Args& args) {
    std::string secao = cli::opcao(args, "--secao");
    if (secao.empty()) secao = "Groove";
    bool conhecida = false;
    // The section must match one of projeto::SECOES by exact, case-sensitive name.
    for (const auto& s : projeto::SECOES) conhecida = conhecida || secao == s.nome;
    if (!conhecida) throw cli::ErroUso("seção desconhecida: " + secao + " (Intro, Groove, Break, Drop ou Outro)");
    const ia::Padrao p = ia::gerarBatida(secao, fonte(args));
    if (cli::temOpcao(args, "--json")) {
        nlohmann::ordered_json j = nlohmann::ordered_json::object();
        // ordered_json keeps the voices in the pattern's own order.
        for (const auto& [voz, linha] : p) j[voz] = linha;
        std::cout << j.dump() << "\n";
        return 0;
    }
    std::cout << "Batida para " << secao << " (x = batida, o = suave)\n            ";
    // Prints a beat number at steps 1, 5, 9 and 13 and a space elsewhere. (s + 3) / 4 maps step 5
    // to beat 2, and the twelve spaces before it line the numbers up with the 12-character name
    // column.
    for (int s = 1; s <= 16; ++s) std::cout << (s % 4 == 1 ? std::to_string((s + 3) / 4) : std::string(" "));
    std::cout << "\n";
    // Each row's label comes from projeto::VOZES by position, not from p[v].first. Step value 1
    // prints 'x', 2 prints 'o', and anything else prints '.'.
    for (std::size_t v = 0; v < p.size(); ++v) {
        std::string nome = projeto::VOZES[v].nome;
        // Pads or cuts the name to 12 bytes, so the step grid starts in the same column.
        nome.resize(12, ' ');
        std::cout << nome;
        for (int x : p[v].second) std::cout << (x == 1 ? 'x' : x == 2 ? 'o' : '.');
        std::cout << "\n";
    }
    return 0;
}

int notas(const cli::Args& args) {
    std::string papel = cli::opcao(args, "--papel");
    if (papel.empty()) papel = "baixo";
    if (papel != "baixo" && papel != "stab" && papel != "pad" && papel != "lead")
        throw cli::ErroUso("papel desconhecido: " + papel + " (baixo, stab, pad ou lead)");
    const std::string tomTxt = cli::opcao(args, "--tom");
    const projeto::Tom tom = lerTom(tomTxt.empty() ? "A menor" : tomTxt);
    int compassos = 4;
    if (const std::string c = cli::opcao(args, "--compassos"); !c.empty()) {
        char* fim = nullptr;
        const long v = std::strtol(c.c_str(), &fim, 10);
        // Rejects trailing text and any value outside 1 to 64. The default stays 4 when the option
        // is absent.
        if (*fim != '\0' || v < 1 || v > 64) throw cli::ErroUso("--compassos vai de 1 a 64");
        compassos = static_cast<int>(v);
    }
    const auto ns = ia::gerarNotas(papel, tom, compassos, fonte(args));
    if (cli::temOpcao(args, "--json")) {
        nlohmann::ordered_json j = nlohmann::ordered_json::array();
        for (const auto& n : ns) j.push_back({{"p", n.p}, {"t", n.t}, {"d", n.d}, {"v", n.vel()}});
        std::cout << j.dump() << "\n";
        return 0;
    }
    std::cout << "Notas de " << papel << " em " << projeto::NOMES_PT[static_cast<std::size_t>(tom.raiz)] << " "
              << tom.modo << " (" << projeto::camelot(tom) << "), " << compassos << " compasso"
              << (compassos > 1 ? "s" : "") << "\n";
    std::cout << "compasso  casa  nota   duração  força\n";
    for (const auto& n : ns) {
        char linha[96];
        // t counts steps with 16 per bar. For t = 37.5, comp is 2, so the row shows bar 3 and casa
        // 5.5.
        const int comp = static_cast<int>(n.t / 16);
        std::snprintf(linha, sizeof linha, "%8d  %4g  %-5s  %7g  %5.2f", comp + 1, n.t - comp * 16.0,
                      projeto::nomeNota(n.p).c_str(), n.d, n.vel());
        std::cout << linha << "\n";
    }
    return 0;
}

const cli::Registro registro(
    "gerar", "escreve uma batida ou notas no tom, como o botão de gerar do editor",
    "Uso: r9ura gerar batida [--secao SECAO] [--semente N] [--json]\n"
    "     r9ura gerar notas [--papel baixo|stab|pad|lead] [--tom \"A menor\"] [--compassos N]\n"
    "                       [--semente N] [--json]\n\n"
    "batida: um compasso de bateria para a seção (Intro, Groove, Break, Drop ou Outro; padrão Groove).\n"
    "notas:  um clipe de notas no tom (padrão A menor, 4 compassos, papel baixo). O tom se escreve\n"
    "        \"A menor\", \"Lá menor\", \"C# maior\", \"Am\"...\n"
    "  --semente N   a mesma semente dá sempre a mesma ideia\n"
    "  --json        o padrão (voz -> 16 passos) ou a lista de notas {p, t, d, v} em JSON\n",
    [](const cli::Args& args) {
        // Only options that take a value are listed; --json is a flag.
        const auto pos = cli::posicionais(args, {"--secao", "--semente", "--papel", "--tom", "--compassos"});
        if (pos.size() != 1) throw cli::ErroUso("diga batida ou notas");
        if (pos[0] == "batida") return batida(args);
        if (pos[0] == "notas") return notas(args);
        throw cli::ErroUso("diga batida ou notas");
    });

}  // namespace
