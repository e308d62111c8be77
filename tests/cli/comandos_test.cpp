// The export and audio commands run end to end by the built executable: exit code, the size of
// what they write (read from the file's own header) and the message the user sees. Expected sizes
// are computed here from the song's length, not taken from the program.
#include "executar.h"

#include "decod/decod.h"
#include "master/master.h"
#include "projeto/arquivo.h"
#include "projeto/fabrica.h"
#include "wav/wav.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <cmath>
#include <string>
#include <vector>

namespace {

using namespace testecli;

constexpr double BPM = 172;  // a bar is not a whole number of frames at 44.1 or 8 kHz
constexpr int COMPASSOS = 8;

// Frames of `barras` bars at `taxa`: where the export cuts the render.
long quadrosDe(double barras, double taxa) { return std::lround(barras * 240.0 / BPM * taxa); }

// 4 bars at 172 BPM: a kick only at the start of bar 2 (so which bars were rendered can be heard)
// and an audio clip whose sample cannot be decoded.
void gravarProjeto(const fs::path& arq) {
    projeto::Projeto p;
    p.nome = "Teste";
    p.bpm = BPM;
    p.compassos = COMPASSOS;
    p.faixas.clear();
    projeto::Faixa b = projeto::faixaNova("bateria", 0);
    projeto::Clipe c = projeto::clipeNovo(b, 1, 1);
    for (auto& [v, l] : *c.padrao) std::fill(l.begin(), l.end(), 0);
    c.linhaMut("kick")[0] = 1;
    b.clipes = {c};
    p.faixas.push_back(b);
    projeto::Faixa au = projeto::faixaNova("audio", 1);
    projeto::Clipe ca = projeto::clipeNovo(au, 0, 2);
    ca.amostra = std::optional<std::string>("a-ruim");
    au.clipes = {ca};
    p.faixas.push_back(au);
    projeto::MapaAmostras m;
    projeto::Amostra ruim;
    ruim.id = "a-ruim";
    ruim.nome = "ruim.wav";
    ruim.bytes = {1, 2, 3, 4, 5, 6, 7, 8};
    m["a-ruim"] = ruim;
    std::ofstream(arq, std::ios::binary) << projeto::arquivoProjeto(p, m);
}

// Largest absolute 16-bit sample among the first `n` frames of a WAV's data.
int picoInicial(const std::vector<std::uint8_t>& b, const Wav& w, std::size_t n) {
    int pico = 0;
    for (std::size_t i = 0; i < n * static_cast<std::size_t>(w.canais) && w.inicio + 2 * i + 1 < b.size(); ++i)
        pico = std::max(pico, std::abs(static_cast<int>(static_cast<std::int16_t>(u16(b, w.inicio + 2 * i)))));
    return pico;
}

TEST(CliComandos, RenderCortaNaMusicaEContaCompassosDeUm) {
    PastaTemp t;
    gravarProjeto(t.caminho("p.r9uvo"));
    const std::string P = t["p.r9uvo"], W = t["r.wav"];
    enum Som { tanto, silencio, batida };
    struct Caso {
        std::string args;
        int status;
        long quadros;  // 0: no file is written
        double taxa;
        Som som;       // what the first 10 ms hold
        std::string texto;
    };
    const std::string fora = "intervalo de compassos fora da música (1 a 8)";
    const std::string aviso = "Aviso: 1 amostra(s) não puderam ser lidas e ficam em silêncio.";
    const Caso casos[] = {
        {"render " + P + " -o " + W, 0, quadrosDe(8, 44100), 44100, silencio, aviso},
        {"render " + P + " -o " + W + " --de 2 --ate 3", 0, quadrosDe(2, 44100), 44100, batida,
         std::to_string(quadrosDe(2, 44100)) + " quadros a 44100 Hz"},
        {"render " + P + " -o " + W + " --de 2 --ate 2", 0, quadrosDe(1, 44100), 44100, batida, "Gravado em"},
        {"render " + P + " -o " + W + " --ate 1", 0, quadrosDe(1, 44100), 44100, silencio, "Gravado em"},
        {"render " + P + " -o " + W + " --de 3", 0, quadrosDe(6, 44100), 44100, silencio, "Gravado em"},
        {"render " + P + " -o " + W + " --de 2 --ate 2 --taxa 8000", 0, quadrosDe(1, 8000), 8000, batida,
         std::to_string(quadrosDe(1, 8000)) + " quadros a 8000 Hz"},
        {"render --demo -o " + W + " --de 1 --ate 1", 0, std::lround(240.0 / 124 * 44100), 44100, batida, "Gravado em"},
        {"render " + P + " -o " + W + " --de 3 --ate 2", 2, 0, 0, tanto, fora},
        {"render " + P + " -o " + W + " --ate 9", 2, 0, 0, tanto, fora},
        {"render " + P + " -o " + W + " --de 0", 2, 0, 0, tanto, fora},
        {"render " + P + " -o " + W + " --de 2 --ate 1", 2, 0, 0, tanto, fora},
        {"render " + P + " -o " + W + " --taxa muita", 2, 0, 0, tanto, "taxa inválida: muita"},
        {"render " + P + " -o " + W + " --taxa 100", 2, 0, 0, tanto, "a taxa é um número inteiro de 8000 a 384000 Hz"},
        {"render " + P, 2, 0, 0, tanto, "diga onde gravar com -o SAIDA.wav"},
        {"render " + t["nao-existe.r9uvo"] + " -o " + W, 1, 0, 0, tanto, "Erro:"},
    };
    for (const Caso& k : casos) {
        SCOPED_TRACE(k.args);
        if (!rodarLinha(k.args, k.status, k.texto, t.caminho("r.wav"), k.quadros != 0)) continue;
        const auto b = bytesDe(t.caminho("r.wav"));
        const Wav w = cabecalho(b);
        ASSERT_TRUE(w.ok);
        EXPECT_EQ(w.formato, 1);
        EXPECT_EQ(w.canais, 2);
        EXPECT_EQ(w.bits, 16);
        EXPECT_EQ(w.taxa, static_cast<std::uint32_t>(k.taxa));
        EXPECT_EQ(static_cast<long>(w.quadros()), k.quadros);
        EXPECT_EQ(w.inicio, 44u);
        EXPECT_EQ(b.size(), 44 + w.bytesDados);
        // The first casa of the range is the file's first frame: the kick of bar 2 is heard at once
        // when the range starts there, and a range without it is silent at the start.
        const int pico = picoInicial(b, w, static_cast<std::size_t>(0.01 * k.taxa));
        if (k.som == batida) {
            EXPECT_GT(pico, 3000);
        }
        if (k.som == silencio) {
            EXPECT_EQ(pico, 0);
        }
    }
    // The whole song holds the kick of bar 2 at its own frame and nothing else.
    ASSERT_EQ(rodar("render " + P + " -o " + W).status, 0);
    const auto b = bytesDe(t.caminho("r.wav"));
    const Wav w = cabecalho(b);
    std::size_t primeiro = 0;
    for (std::size_t i = 0; i < w.quadros() * 2; ++i)
        if (u16(b, w.inicio + 2 * i) != 0) {
            primeiro = i / 2;
            break;
        }
    EXPECT_NEAR(static_cast<double>(primeiro), 240.0 / BPM * 44100, 1.0);
}

TEST(CliComandos, StemsEAlsDoMesmoProjeto) {
    PastaTemp t;
    gravarProjeto(t.caminho("p.r9uvo"));
    const Saida s = rodar("stems " + t["p.r9uvo"] + " -o " + t["s.zip"]);
    ASSERT_EQ(s.status, 0) << s.texto;
    EXPECT_NE(s.texto.find("2 stem(s) em"), std::string::npos) << s.texto;
    EXPECT_NE(s.texto.find("Aviso: 1 amostra(s)"), std::string::npos) << s.texto;
    // A stored ZIP: every stem's WAV is in it whole; each is exactly the song's length.
    const auto z = bytesDe(t.caminho("s.zip"));
    ASSERT_GT(z.size(), 4u);
    EXPECT_EQ(u32(z, 0), 0x04034b50u);
    int wavs = 0;
    for (std::size_t i = 0; i + 44 <= z.size(); ++i) {
        if (z[i] != 'R' || z[i + 1] != 'I' || z[i + 2] != 'F' || z[i + 3] != 'F') continue;
        const Wav w = cabecalho(z, i);
        if (!w.ok) continue;
        ++wavs;
        EXPECT_EQ(static_cast<long>(w.quadros()), quadrosDe(COMPASSOS, 44100));
        EXPECT_EQ(w.canais, 2);
    }
    EXPECT_EQ(wavs, 2);

    const Saida a = rodar("als " + t["p.r9uvo"] + " -o " + t["a.zip"]);
    ASSERT_EQ(a.status, 0) << a.texto;
    const auto za = bytesDe(t.caminho("a.zip"));
    ASSERT_GT(za.size(), 4u);
    EXPECT_EQ(u32(za, 0), 0x04034b50u);
    const std::string nomes(za.begin(), za.end());
    EXPECT_NE(nomes.find("Teste Project/Teste.als"), std::string::npos);

    EXPECT_EQ(rodar("stems").status, 2);
    EXPECT_EQ(rodar("als " + t["p.r9uvo"] + " --demo").status, 2);
    EXPECT_EQ(rodar("stems " + t["nada.r9uvo"] + " -o " + t["x.zip"]).status, 1);
    EXPECT_FALSE(fs::exists(t.caminho("x.zip")));
}

// Seconds of a sine at `hz` with peak `pico` in every channel.
std::vector<std::vector<float>> seno(double hz, double pico, double seg, int canais, double taxa = 44100) {
    std::vector<std::vector<float>> c(static_cast<std::size_t>(canais));
    for (auto& x : c)
        for (std::size_t i = 0; i < static_cast<std::size_t>(seg * taxa); ++i)
            x.push_back(static_cast<float>(pico * std::sin(2 * M_PI * hz * i / taxa)));
    return c;
}

TEST(CliComandos, MedirEMasterizar) {
    PastaTemp t;
    // A 1 kHz sine at -20 dBFS in both channels: -20 LUFS (the weighting is 0 dB at 1 kHz and
    // two channels at the same level add 3 dB to the -3 dB of a sine), true peak -20 dB.
    gravarWav(t.caminho("seno.wav"), seno(1000, 0.1, 4, 2), 44100);
    const Saida m = rodar("medir " + t["seno.wav"] + " --json");
    ASSERT_EQ(m.status, 0) << m.texto;
    const auto j = nlohmann::json::parse(m.texto);
    EXPECT_NEAR(j["lufs"].get<double>(), -20.0, 0.1);
    EXPECT_NEAR(j["picoReal"].get<double>(), -20.0, 0.1);
    EXPECT_EQ(j["canais"].get<int>(), 2);
    EXPECT_NEAR(j["segundos"].get<double>(), 4.0, 1e-9);
    const Saida texto = rodar("medir " + t["seno.wav"]);
    EXPECT_EQ(texto.status, 0);
    EXPECT_NE(texto.texto.find("Volume integrado: -20,0 LUFS"), std::string::npos) << texto.texto;

    // Mastering a quiet mix: the same length, 16-bit stereo, and the streaming target measured by
    // the analysis above on what was written.
    auto mix = seno(110, 0.05, 4, 2);
    const auto agudo = seno(3000, 0.02, 4, 2);
    for (int c = 0; c < 2; ++c)
        for (std::size_t i = 0; i < mix[0].size(); ++i) mix[c][i] += agudo[c][i];
    gravarWav(t.caminho("mix.wav"), mix, 44100);
    const Saida ms = rodar("master " + t["mix.wav"] + " -o " + t["m.wav"] + " --modo streaming --relatorio " +
                           t["r.json"]);
    ASSERT_EQ(ms.status, 0) << ms.texto;
    EXPECT_NE(ms.texto.find("Relatório:"), std::string::npos) << ms.texto;
    const auto b = bytesDe(t.caminho("m.wav"));
    const Wav w = cabecalho(b);
    ASSERT_TRUE(w.ok);
    EXPECT_EQ(w.canais, 2);
    EXPECT_EQ(w.bits, 16);
    EXPECT_EQ(w.taxa, 44100u);
    EXPECT_EQ(w.quadros(), mix[0].size());
    const auto depois = nlohmann::json::parse(rodar("medir " + t["m.wav"] + " --json").texto);
    EXPECT_NEAR(depois["lufs"].get<double>(), -14.0, 0.5);
    EXPECT_LE(depois["picoReal"].get<double>(), -0.9);
    const auto rel = nlohmann::json::parse(bytesDe(t.caminho("r.json")));
    EXPECT_GE(rel["motivos"].size(), 3u);
    EXPECT_NEAR(rel["depois"]["lufs"].get<double>(), -14.0, 0.11);
    EXPECT_EQ(rel["ajustes"]["graveMono"], true);

    // Only the report fails (its folder does not exist): the master is on disk and the message
    // says so.
    const Saida so = rodar("master " + t["mix.wav"] + " -o " + t["m2.wav"] + " --modo streaming --relatorio " +
                           t["falta/r.json"]);
    EXPECT_EQ(so.status, 1);
    EXPECT_NE(so.texto.find("o master foi gravado em " + t.caminho("m2.wav").string() + ", mas o relatório não"),
              std::string::npos)
        << so.texto;
    EXPECT_TRUE(cabecalho(bytesDe(t.caminho("m2.wav"))).ok);

    struct Caso {
        std::string args;
        int status;
        std::string texto;
    };
    const Caso erros[] = {
        {"medir", 2, "diga o arquivo de áudio a medir"},
        {"medir " + t["seno.wav"] + " " + t["mix.wav"], 2, "um arquivo de cada vez"},
        {"medir " + t["nada.wav"], 1, "Erro:"},
        {"master " + t["mix.wav"], 2, "falta o arquivo de saída"},
        {"master " + t["mix.wav"] + " -o " + t["x.wav"] + " --modo clube", 2, "modo desconhecido: clube"},
        {"master " + t["nada.wav"] + " -o " + t["x.wav"], 1, "Erro:"},
    };
    for (const Caso& k : erros) {
        SCOPED_TRACE(k.args);
        rodarLinha(k.args, k.status, k.texto, t.caminho("x.wav"), false);
    }
}

TEST(CliComandos, MasterEmBlocosIgualAoEmMemoriaESemArquivoPelaMetade) {
    // The command reads and writes block by block (the 4 s input spans several blocks of the
    // reader and of the writer); its WAV has the bytes of the whole mix mastered in memory and
    // written at once.
    PastaTemp t;
    auto mix = seno(110, 0.1, 4, 2);
    const auto agudo = seno(5000, 0.05, 4, 2);
    for (std::size_t i = 0; i < mix[0].size(); ++i) mix[0][i] += agudo[0][i], mix[1][i] -= 0.5f * agudo[1][i];
    gravarWav(t.caminho("mix.wav"), mix, 44100);
    for (const char* modo : {"pista", "streaming"}) {
        SCOPED_TRACE(modo);
        const Saida s = rodar("master " + t["mix.wav"] + " -o " + t["m.wav"] + " --modo " + modo);
        ASSERT_EQ(s.status, 0) << s.texto;
        master::Mix m = decod::decodificar(bytesDe(t.caminho("mix.wav")));
        const auto mem = master::masterizarAgora(std::move(m), modo);
        EXPECT_TRUE(bytesDe(t.caminho("m.wav")) == wav::pcm16(mem.buffer.canais, mem.buffer.taxa));
    }

    // A write that fails halfway (the file size limit) leaves the earlier master as it was and no
    // temporary file beside it.
    const auto antes = bytesDe(t.caminho("m.wav"));
    const Saida falha = rodar("master " + t["mix.wav"] + " -o " + t["m.wav"], "trap '' XFSZ; ulimit -f 256; ");
    EXPECT_EQ(falha.status, 1) << falha.texto;
    EXPECT_NE(falha.texto.find("não consegui gravar"), std::string::npos) << falha.texto;
    EXPECT_TRUE(bytesDe(t.caminho("m.wav")) == antes);
    std::size_t arquivos = 0;
    for ([[maybe_unused]] const auto& e : fs::directory_iterator(t.dir())) ++arquivos;
    EXPECT_EQ(arquivos, 2u);  // mix.wav and m.wav
}

TEST(CliComandos, EsticarEGrafo) {
    PastaTemp t;
    gravarWav(t.caminho("in.wav"), seno(440, 0.3, 2, 1), 44100);
    struct Caso {
        std::string args;
        int status;
        double razaoTamanho;  // output length over input length; 0: no file
        std::string texto;
    };
    const std::string in = t["in.wav"], o = " -o " + t["o.wav"];
    const Caso casos[] = {
        {"esticar " + in + " --razao 2" + o, 0, 0.5, "Gravado"},
        {"esticar " + in + " --bpm 120:60" + o, 0, 2.0, "Gravado"},
        {"esticar " + in + " --razao 0.8 --modo batidas --bpm-audio 120" + o, 0, 1.25, "Gravado"},
        {"esticar " + in + " --razao 2 --bpm 120:124" + o, 2, 0, "diga --razao R ou --bpm DE:PARA"},
        {"esticar " + in + o, 2, 0, "diga --razao R ou --bpm DE:PARA"},
        {"esticar " + in + " --bpm 120" + o, 2, 0, "--bpm se escreve DE:PARA"},
        {"esticar " + in + " --razao 2 --modo lento" + o, 2, 0, "--modo é batidas ou completo"},
        {"esticar " + in + " --razao 2", 2, 0, "diga onde gravar com -o SAIDA.wav"},
        {"esticar " + t["nada.wav"] + " --razao 2" + o, 1, 0, "Erro:"},
    };
    for (const Caso& k : casos) {
        SCOPED_TRACE(k.args);
        if (!rodarLinha(k.args, k.status, k.texto, t.caminho("o.wav"), k.razaoTamanho != 0)) continue;
        const Wav w = cabecalho(bytesDe(t.caminho("o.wav")));
        ASSERT_TRUE(w.ok);
        EXPECT_EQ(w.canais, 1);
        EXPECT_EQ(w.taxa, 44100u);
        EXPECT_NEAR(static_cast<double>(w.quadros()), 2 * 44100 * k.razaoTamanho, 0.01 * 44100);
    }

    // A committed graph renders to a file of the same shape as the browser's render of it.
    const fs::path g = fs::path(R9_FONTE) / "tests/audio/graphs";
    for (const char* nome : {"gain-envelope", "splitter-merger-width"}) {
        SCOPED_TRACE(nome);
        const Saida s = rodar("grafo '" + (g / (std::string(nome) + ".json")).string() + "' " + t["g.wav"]);
        ASSERT_EQ(s.status, 0) << s.texto;
        const Wav feito = cabecalho(bytesDe(t.caminho("g.wav"))), ref = cabecalho(bytesDe(g / (std::string(nome) + ".wav")));
        ASSERT_TRUE(ref.ok);
        EXPECT_EQ(feito.formato, ref.formato);
        EXPECT_EQ(feito.canais, ref.canais);
        EXPECT_EQ(feito.taxa, ref.taxa);
        EXPECT_EQ(feito.quadros(), ref.quadros());
        const auto linha = nlohmann::json::parse(s.texto);
        EXPECT_EQ(linha["frames"].get<std::size_t>(), ref.quadros()) << s.texto;
    }
    std::ofstream(t.caminho("ruim.json")) << R"({"sampleRate": 44100, "length": 128, "nodes": [{"id": "a", "type": "nada"}]})";
    EXPECT_EQ(rodar("grafo " + t["ruim.json"] + " " + t["g2.wav"]).status, 1);
    EXPECT_FALSE(fs::exists(t.caminho("g2.wav")));
    EXPECT_EQ(rodar("grafo " + t["ruim.json"]).status, 2);
}

}  // namespace
