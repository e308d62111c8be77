#include "projeto/arquivo.h"
#include "projeto/fabrica.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace fs = std::filesystem;

namespace {

struct Saida {
    int status;
    std::string texto;
};

// Runs r9ura with the given arguments (already shell-quoted), stdout and stderr together.
Saida rodar(const std::string& args) {
    std::string cmd = std::string("'") + R9URA_EXE + "' " + args + " 2>&1";
    FILE* p = popen(cmd.c_str(), "r");
    std::string out;
    std::array<char, 4096> b{};
    while (size_t n = fread(b.data(), 1, b.size(), p)) out.append(b.data(), n);
    int st = pclose(p);
    return {WEXITSTATUS(st), out};
}

fs::path pastaTemp() {
    fs::path d = fs::temp_directory_path() / ("r9-cli-" + std::to_string(::getpid()));
    fs::create_directories(d);
    return d;
}

}  // namespace

TEST(Cli, DemoEInfo) {
    fs::path arq = pastaTemp() / "demo.r9uvo";
    auto demo = rodar("demo -o '" + arq.string() + "'");
    ASSERT_EQ(demo.status, 0) << demo.texto;
    auto info = rodar("info '" + arq.string() + "'");
    ASSERT_EQ(info.status, 0) << info.texto;
    for (const char* s : {"Demo Q9", "124 BPM", "Lá menor (8A)", "Compassos:  48", "Intro", "Groove", "Break",
                          "Drop", "Outro", "Bateria (bateria)", "Baixo (synth", "Stab (synth", "Pad (synth",
                          "Áudio (audio)"})
        EXPECT_NE(info.texto.find(s), std::string::npos) << s << "\n" << info.texto;

    // --json prints the record as loaded: the same record the file holds.
    auto json = rodar("info --json '" + arq.string() + "'");
    ASSERT_EQ(json.status, 0);
    std::ifstream in(arq);
    std::stringstream ss;
    ss << in.rdbuf();
    auto lido = projeto::lerArquivoProjeto(ss.str());
    EXPECT_EQ(nlohmann::json::parse(json.texto), nlohmann::json::parse(projeto::paraTexto(lido.projeto)));
}

TEST(Cli, ErrosClarosEmPortugues) {
    fs::path d = pastaTemp();
    std::ofstream(d / "lixo.r9uvo") << "isto não é json";
    std::ofstream(d / "outro.r9uvo") << R"({"formato": "outro"})";
    auto lixo = rodar("info '" + (d / "lixo.r9uvo").string() + "'");
    EXPECT_EQ(lixo.status, 1);
    EXPECT_NE(lixo.texto.find("não é um projeto"), std::string::npos) << lixo.texto;
    auto outro = rodar("info '" + (d / "outro.r9uvo").string() + "'");
    EXPECT_EQ(outro.status, 1);
    EXPECT_NE(outro.texto.find("Este arquivo não é um projeto da R9 URA."), std::string::npos);
    auto falta = rodar("info '" + (d / "nao-existe.r9uvo").string() + "'");
    EXPECT_EQ(falta.status, 1);
    EXPECT_EQ(rodar("comando-que-nao-existe").status, 2);
    EXPECT_EQ(rodar("demo").status, 2);
    auto ajuda = rodar("info --help");
    EXPECT_EQ(ajuda.status, 0);
    EXPECT_NE(ajuda.texto.find("Uso: r9ura info"), std::string::npos);
}

TEST(Cli, Bpm) {
    auto r = rodar("bpm 'vocal 99,5 BPM.wav' 12");
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.texto, "99,5 BPM (nome)\n");
    EXPECT_EQ(rodar("bpm loop.wav 3.9 --bpm-projeto 124").texto, "123,08 BPM (tamanho)\n");
    EXPECT_EQ(rodar("bpm loop.wav dez").status, 2);
}

TEST(Cli, GerarEAnalisar) {
    // The same seed gives the same idea; the pattern lists every drum voice.
    auto a = rodar("gerar batida --secao Drop --semente 3");
    auto b = rodar("gerar batida --secao Drop --semente 3");
    ASSERT_EQ(a.status, 0) << a.texto;
    EXPECT_EQ(a.texto, b.texto);
    for (const char* voz : {"Kick", "Clap", "Hat", "Hat aberto", "Perc"})
        EXPECT_NE(a.texto.find(voz), std::string::npos) << voz;
    auto notas = rodar("gerar notas --papel baixo --tom 'A menor' --compassos 1 --semente 2 --json");
    ASSERT_EQ(notas.status, 0) << notas.texto;
    auto j = nlohmann::json::parse(notas.texto);
    ASSERT_TRUE(j.is_array());
    for (const auto& n : j) EXPECT_LT(n["t"].get<double>(), 16);
    EXPECT_EQ(rodar("gerar notas --tom 'Z menor'").status, 2);
    EXPECT_EQ(rodar("analisar /caminho/que/nao/existe.wav").status, 1);
}

TEST(Cli, MidiIdaEVolta) {
    fs::path d = pastaTemp();
    std::string proj = (d / "demo-midi.r9uvo").string(), mid = (d / "demo.mid").string(),
                volta = (d / "volta.r9uvo").string();
    ASSERT_EQ(rodar("demo -o '" + proj + "'").status, 0);
    auto m = rodar("midi '" + proj + "' -o '" + mid + "'");
    ASSERT_EQ(m.status, 0) << m.texto;
    auto imp = rodar("importar-midi '" + mid + "' --em '" + proj + "' -o '" + volta + "'");
    ASSERT_EQ(imp.status, 0) << imp.texto;
    EXPECT_NE(imp.texto.find("4 trilhas MIDI importadas"), std::string::npos) << imp.texto;
    std::ifstream in(volta);
    std::stringstream ss;
    ss << in.rdbuf();
    auto p = projeto::lerArquivoProjeto(ss.str()).projeto;
    ASSERT_EQ(p.faixas.size(), 9u);  // the demo's five plus drums, bass, stab and pad from the file
    EXPECT_EQ(p.bpm, 124);
    EXPECT_EQ(p.faixas[5].tipo, "bateria");
    EXPECT_EQ(p.faixas[5].clipes.size(), 5u);
    EXPECT_EQ(rodar("importar-midi '" + proj + "' -o '" + volta + "'").status, 1);  // not a MIDI file
}
