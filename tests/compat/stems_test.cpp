// Stems: which tracks, the solo copy handed to the renderer, entry names, WAV length at the song's
// end, progress, a failing render, and sizes refused before rendering.
#include "compat/stems.h"

#include "externos.h"
#include "projeto/fabrica.h"

#include <gtest/gtest.h>

namespace {

std::uint32_t le32(const compat::Bytes& b, std::size_t i) {
    return b[i] | (b[i + 1] << 8) | (b[i + 2] << 16) | (static_cast<std::uint32_t>(b[i + 3]) << 24);
}

// Lists the archive's entries by walking the local headers: name and data size.
std::vector<std::pair<std::string, std::uint32_t>> entradas(const compat::Bytes& z) {
    std::vector<std::pair<std::string, std::uint32_t>> r;
    std::size_t pos = 0;
    while (le32(z, pos) == 0x04034b50u) {
        const std::uint32_t tam = le32(z, pos + 18);
        const std::size_t n = z[pos + 26] | (z[pos + 27] << 8);
        r.emplace_back(std::string(z.begin() + static_cast<long>(pos) + 30, z.begin() + static_cast<long>(pos + 30 + n)),
                       tam);
        pos += 30 + n + tam;
    }
    return r;
}

TEST(Stems, NomesDasEntradas) {
    EXPECT_EQ(compat::nomeStem(3, "Baixo"), "03 Baixo.wav");
    EXPECT_EQ(compat::nomeStem(1, "A/B"), "01 A-B.wav");
    EXPECT_EQ(compat::nomeStem(10, "x:y*z?\"<>|\\"), "10 x-y-z------.wav");
    EXPECT_EQ(compat::nomeStem(100, "Voz ação"), "100 Voz ação.wav");
}

TEST(Stems, UmWavPorFaixaComClipesSoloESemMudo) {
    projeto::Projeto p;
    p.bpm = 120;
    p.compassos = 2;  // 4 s
    for (int i = 0; i < 4; ++i) p.faixas.push_back(projeto::faixaNova(i == 2 ? "audio" : "synth", i));
    p.faixas[0].nome = "A/B";
    p.faixas[0].clipes.push_back(projeto::clipeNovo(p.faixas[0], 0, 1));
    p.faixas[1].nome = "Só ao vivo";  // live slots only: no stem
    p.faixas[1].vivo.emplace();
    p.faixas[1].vivo->push_back(projeto::clipeNovo(p.faixas[1], 0, 1));
    p.faixas[2].nome = "Voz";
    p.faixas[2].mudo = true;  // muted, still gets its stem
    p.faixas[2].clipes.push_back(projeto::clipeNovo(p.faixas[2], 0, 1));
    p.faixas[3].nome = "Solo";
    p.faixas[3].solo = true;
    p.faixas[3].clipes.push_back(projeto::clipeNovo(p.faixas[3], 1, 1));
    const std::string antes = projeto::paraTexto(p);

    std::vector<std::string> progresso, solos;
    int chamadas = 0;
    compat::Renderizador render = [&](const projeto::Projeto& q) {
        ++chamadas;
        std::string s;
        for (const auto& f : q.faixas) {
            EXPECT_FALSE(f.mudo);
            if (f.solo) s += f.nome;
        }
        solos.push_back(s);
        // 4 s of song plus a 2 s tail, a tone per render so the stems differ.
        compat::Render r;
        r.canais.assign(2, std::vector<float>(6 * 44100, 0.1f * static_cast<float>(chamadas)));
        return r;
    };
    auto z = compat::stems(p, render, [&](std::size_t i, std::size_t n, const std::string& nome) {
        progresso.push_back("Stems: " + std::to_string(i + 1) + " de " + std::to_string(n) + " (" + nome + ")…");
    });
    EXPECT_EQ(projeto::paraTexto(p), antes);
    EXPECT_EQ(solos, (std::vector<std::string>{"A/B", "Voz", "Solo"}));
    EXPECT_EQ(progresso, (std::vector<std::string>{"Stems: 1 de 3 (A/B)…", "Stems: 2 de 3 (Voz)…",
                                                   "Stems: 3 de 3 (Solo)…"}));
    auto es = entradas(z);
    ASSERT_EQ(es.size(), 3u);
    const std::uint32_t wav = 44 + 4 * 44100 * 2 * 2;  // cut at 4 s
    EXPECT_EQ(es[0], std::make_pair(std::string("01 A-B.wav"), wav));
    EXPECT_EQ(es[1], std::make_pair(std::string("02 Voz.wav"), wav));
    EXPECT_EQ(es[2], std::make_pair(std::string("03 Solo.wav"), wav));

    auto py = externos::python();
    if (!py) GTEST_SKIP() << "python3 ausente";
    auto caminho = externos::temporario("stems.zip");
    externos::gravar(caminho, z);
    const char* script = R"(
import sys, zipfile, io, wave
with zipfile.ZipFile(sys.argv[1]) as z:
    assert z.testzip() is None
    for n in z.namelist():
        w = wave.open(io.BytesIO(z.read(n)))
        print(n, w.getnchannels(), w.getframerate(), w.getsampwidth(), w.getnframes())
)";
    std::string saida;
    ASSERT_EQ(externos::rodarPython(*py, script, "'" + caminho.string() + "'", saida), 0) << saida;
    EXPECT_EQ(saida, "01 A-B.wav 2 44100 2 176400\n02 Voz.wav 2 44100 2 176400\n03 Solo.wav 2 44100 2 176400\n");
    std::filesystem::remove_all(caminho.parent_path());
}

TEST(Stems, SemClipesDaArquivoVazioEFalhaDoRenderPropaga) {
    projeto::Projeto p;
    p.faixas.push_back(projeto::faixaNova("synth", 0));
    int chamadas = 0;
    compat::Renderizador conta = [&](const projeto::Projeto&) {
        ++chamadas;
        return compat::Render{};
    };
    EXPECT_EQ(compat::stems(p, conta).size(), 22u);
    EXPECT_EQ(chamadas, 0);

    p.faixas[0].clipes.push_back(projeto::clipeNovo(p.faixas[0], 0, 1));
    compat::Renderizador falha = [](const projeto::Projeto&) -> compat::Render {
        throw std::runtime_error("sem memória para renderizar");
    };
    EXPECT_THROW(compat::stems(p, falha), std::runtime_error);
}

// Sizes are checked before the first render: a long song with many tracks is refused at once
// (each stem fits its WAV, the archive does not fit a ZIP), not after rendering every stem.
TEST(Stems, GrandeDemaisRecusadoAntesDeRenderizar) {
    projeto::Projeto p;
    p.bpm = 60;
    p.compassos = 512;  // 2048 s: 361 MB per stem, 12 stems pass the ZIP's 4 GiB
    for (int i = 0; i < 12; ++i) {
        p.faixas.push_back(projeto::faixaNova("synth", i));
        p.faixas.back().clipes.push_back(projeto::clipeNovo(p.faixas.back(), 0, 1));
    }
    int chamadas = 0;
    compat::Renderizador conta = [&](const projeto::Projeto&) {
        ++chamadas;
        return compat::Render{};
    };
    std::size_t gravados = 0;
    try {
        compat::gravarStems(p, conta, [&](const std::uint8_t*, std::size_t n) { gravados += n; });
        FAIL() << "aceitou 12 stems de 2048 s";
    } catch (const compat::ErroCompat& e) {
        EXPECT_STREQ(e.what(), "Arquivo grande demais para ZIP");
    }
    EXPECT_EQ(chamadas, 0);
    EXPECT_EQ(gravados, 0u);
}

}  // namespace
