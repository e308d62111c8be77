/*
 * Runs the built r9ura executable through testecli::rodar, which returns its exit status and
 * printed text, inside temporary folders from PastaTemp. The shown cases exit with 0 on success, 1
 * when a file is missing or cannot be read, and 2 for usage errors such as an unknown command, a
 * missing -o or a malformed argument. The tests cover writing the demo and printing its info,
 * Portuguese error messages, guessing BPM, seeded generators, and a MIDI export and import round
 * trip.
 */
#include "executar.h"

#include "projeto/arquivo.h"
#include "projeto/fabrica.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>

namespace fs = std::filesystem;
using testecli::PastaTemp;
using testecli::rodar;

TEST(Cli, DemoEInfo) {
    PastaTemp t;
    fs::path arq = t.caminho("demo.r9uvo");
    // Paths are single-quoted so that a path with spaces stays one argument on the command line.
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
    // Both sides are parsed as JSON before comparison, so key order and whitespace in the printed
    // text do not matter.
    auto lido = projeto::lerArquivoProjeto(ss.str());
    EXPECT_EQ(nlohmann::json::parse(json.texto), nlohmann::json::parse(projeto::paraTexto(lido.projeto)));
}

TEST(Cli, ErrosClarosEmPortugues) {
    PastaTemp t;
    const fs::path& d = t.dir();
    // Two bad files: one is not JSON at all, and one is JSON with a different formato. Both must
    // be refused with status 1.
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
    // An unknown command, and demo without -o, are usage errors with status 2.
    EXPECT_EQ(rodar("comando-que-nao-existe").status, 2);
    EXPECT_EQ(rodar("demo").status, 2);
    auto ajuda = rodar("info --help");
    EXPECT_EQ(ajuda.status, 0);
    EXPECT_NE(ajuda.texto.find("Uso: r9ura info"), std::string::npos);
}

TEST(Cli, Bpm) {
    auto r = rodar("bpm 'vocal 99,5 BPM.wav' 12");
    EXPECT_EQ(r.status, 0);
    // The BPM is read from the file name, printed with a decimal comma, and its source is named in
    // parentheses.
    EXPECT_EQ(r.texto, "99,5 BPM (nome)\n");
    // With no BPM in the name, the length decides: 3.9 s holds 8 beats near the project's 124 BPM,
    // and 8 × 60 / 3.9 = 123.08.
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
    // A minor, one bar: every pitch in the scale, every note inside the bar.
    const std::set<int> laMenor = {9, 11, 0, 2, 4, 5, 7};
    for (const auto& n : j) {
        EXPECT_EQ(laMenor.count(n["p"].get<int>() % 12), 1u) << n;
        EXPECT_GE(n["t"].get<double>(), 0);
        // Note start t plus duration d must not pass 16, the length of one bar in these units.
        EXPECT_LE(n["t"].get<double>() + n["d"].get<double>(), 16) << n;
    }
    // Another seed, another idea (a generator that ignored the seed gives the same every time).
    std::set<std::string> batidas, linhas;
    for (int s = 1; s <= 4; ++s) {
        batidas.insert(rodar("gerar batida --secao Drop --semente " + std::to_string(s) + " --json").texto);
        linhas.insert(rodar("gerar notas --papel baixo --tom 'A menor' --compassos 1 --semente " + std::to_string(s) +
                            " --json").texto);
    }
    // At least three distinct results from four seeds, which allows one chance collision.
    EXPECT_GE(batidas.size(), 3u);
    for (const auto& texto : batidas) {
        const auto jb = nlohmann::json::parse(texto);
        // Five voices, each a line of 16 steps with values 0, 1 or 2.
        EXPECT_EQ(jb.size(), 5u);
        for (const auto& [voz, linha] : jb.items()) {
            ASSERT_EQ(linha.size(), 16u) << voz;
            for (const auto& v : linha) EXPECT_TRUE(v == 0 || v == 1 || v == 2) << voz << ": " << v;
        }
    }
    EXPECT_GE(linhas.size(), 3u);
    EXPECT_EQ(rodar("gerar notas --tom 'Z menor'").status, 2);
    EXPECT_EQ(rodar("analisar /caminho/que/nao/existe.wav").status, 1);
}

TEST(Cli, MidiIdaEVolta) {
    PastaTemp t;
    const fs::path& d = t.dir();
    std::string proj = (d / "demo-midi.r9uvo").string(), mid = (d / "demo.mid").string(),
                volta = (d / "volta.r9uvo").string();
    ASSERT_EQ(rodar("demo -o '" + proj + "'").status, 0);
    auto m = rodar("midi '" + proj + "' -o '" + mid + "'");
    ASSERT_EQ(m.status, 0) << m.texto;
    auto imp = rodar("importar-midi '" + mid + "' --em '" + proj + "' -o '" + volta + "'");
    ASSERT_EQ(imp.status, 0) << imp.texto;
    // The MIDI file written from the demo carries four tracks.
    EXPECT_NE(imp.texto.find("4 trilhas MIDI importadas"), std::string::npos) << imp.texto;
    std::ifstream in(volta);
    std::stringstream ss;
    ss << in.rdbuf();
    auto p = projeto::lerArquivoProjeto(ss.str()).projeto;
    ASSERT_EQ(p.faixas.size(), 9u);  // the demo's five plus drums, bass, stab and pad from the file
    EXPECT_EQ(p.bpm, 124);
    // Index 5 is the first imported track, the drums, which come back with five clips.
    EXPECT_EQ(p.faixas[5].tipo, "bateria");
    EXPECT_EQ(p.faixas[5].clipes.size(), 5u);
    // A project file given as the MIDI input is refused with status 1.
    EXPECT_EQ(rodar("importar-midi '" + proj + "' -o '" + volta + "'").status, 1);  // not a MIDI file
}
