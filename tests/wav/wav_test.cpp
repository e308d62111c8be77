// WAV writer: exact header, sample conversion with dither, cut length, determinism of the seed.
#include "wav/wav.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <set>

namespace {

std::uint32_t le32(const std::vector<std::uint8_t>& b, std::size_t i) {
    return b[i] | (b[i + 1] << 8) | (b[i + 2] << 16) | (static_cast<std::uint32_t>(b[i + 3]) << 24);
}
std::uint16_t le16(const std::vector<std::uint8_t>& b, std::size_t i) {
    return static_cast<std::uint16_t>(b[i] | (b[i + 1] << 8));
}
std::int16_t amostra(const std::vector<std::uint8_t>& b, std::size_t k) {
    return static_cast<std::int16_t>(le16(b, 44 + 2 * k));
}
std::string texto(const std::vector<std::uint8_t>& b, std::size_t i) {
    return std::string(reinterpret_cast<const char*>(b.data() + i), 4);
}

struct CasoCabecalho {
    int canais;
    double taxa;
    std::size_t quadros;
};

class WavCabecalho : public ::testing::TestWithParam<CasoCabecalho> {};

TEST_P(WavCabecalho, CamposExatos) {
    const auto c = GetParam();
    std::vector<std::vector<float>> canais(c.canais, std::vector<float>(c.quadros, 0.25f));
    const auto b = wav::pcm16(canais, c.taxa);
    const std::uint32_t dados = static_cast<std::uint32_t>(c.quadros * c.canais * 2);
    ASSERT_EQ(b.size(), 44u + dados);
    EXPECT_EQ(texto(b, 0), "RIFF");
    EXPECT_EQ(le32(b, 4), 36u + dados);
    EXPECT_EQ(texto(b, 8), "WAVE");
    EXPECT_EQ(texto(b, 12), "fmt ");
    EXPECT_EQ(le32(b, 16), 16u);
    EXPECT_EQ(le16(b, 20), 1u);
    EXPECT_EQ(le16(b, 22), c.canais);
    EXPECT_EQ(le32(b, 24), static_cast<std::uint32_t>(c.taxa));
    EXPECT_EQ(le32(b, 28), static_cast<std::uint32_t>(c.taxa) * c.canais * 2);
    EXPECT_EQ(le16(b, 32), c.canais * 2);
    EXPECT_EQ(le16(b, 34), 16u);
    EXPECT_EQ(texto(b, 36), "data");
    EXPECT_EQ(le32(b, 40), dados);
}

INSTANTIATE_TEST_SUITE_P(Formatos, WavCabecalho,
                         ::testing::Values(CasoCabecalho{2, 44100, 1000}, CasoCabecalho{1, 48000, 7},
                                           CasoCabecalho{2, 96000, 0}, CasoCabecalho{6, 44100, 3}));

TEST(Wav, ValoresLimiteComDither) {
    // Over many dither draws: +1 becomes 32767 or 32766, -1 becomes -32768 or -32767, 0.5 is
    // always 16383, and both outcomes of the full-scale values occur.
    const std::size_t n = 4000;
    std::vector<std::vector<float>> canais(4, std::vector<float>(n));
    for (std::size_t i = 0; i < n; ++i) {
        canais[0][i] = 1.0f;
        canais[1][i] = -1.0f;
        canais[2][i] = 0.5f;
        canais[3][i] = 2.0f;  // beyond full scale: clamped
    }
    const auto b = wav::pcm16(canais, 44100);
    std::set<int> mais, menos, meio, alem;
    for (std::size_t i = 0; i < n; ++i) {
        mais.insert(amostra(b, 4 * i));
        menos.insert(amostra(b, 4 * i + 1));
        meio.insert(amostra(b, 4 * i + 2));
        alem.insert(amostra(b, 4 * i + 3));
    }
    EXPECT_EQ(mais, (std::set<int>{32766, 32767}));
    EXPECT_EQ(menos, (std::set<int>{-32768, -32767}));
    EXPECT_EQ(meio, (std::set<int>{16383}));
    EXPECT_EQ(alem, (std::set<int>{32767}));
}

TEST(Wav, AmostraTruncaEmDirecaoAoZero) {
    // u1 - u2 chooses the dither; the conversion itself is exact.
    EXPECT_EQ(wav::amostra16(0.0f, 0.5, 0.5), 0);
    EXPECT_EQ(wav::amostra16(1.0f, 0.9, 0.0), 32767);
    EXPECT_EQ(wav::amostra16(1.0f, 0.0, 0.9), 32766);
    EXPECT_EQ(wav::amostra16(-1.0f, 0.9, 0.0), -32767);
    EXPECT_EQ(wav::amostra16(-1.0f, 0.0, 0.9), -32768);
    EXPECT_EQ(wav::amostra16(std::nanf(""), 0.5, 0.5), 0);
    // One step below zero with no dither: -1/32768 -> -1, and a hair above zero stays 0.
    EXPECT_EQ(wav::amostra16(-1.0f / 32768.0f, 0.5, 0.5), -1);
    EXPECT_EQ(wav::amostra16(0.9f / 32767.0f, 0.5, 0.5), 0);
}

TEST(Wav, DitherTriangularMedioNulo) {
    // Triangular dither of +-1/2 step, then truncation: x = 100.25 steps lands below 100 only when
    // the dither is under -1/4 step, which a triangular density does one time in eight.
    const std::size_t n = 200000;
    const float x = static_cast<float>((100.25) / 32767.0);
    std::vector<std::vector<float>> canais(1, std::vector<float>(n, x));
    const auto b = wav::pcm16(canais, 44100);
    double soma = 0;
    for (std::size_t i = 0; i < n; ++i) {
        const int v = amostra(b, i);
        ASSERT_TRUE(v == 99 || v == 100) << v;
        soma += v;
    }
    EXPECT_NEAR(soma / n, 100.0 - 0.125, 0.005);
}

TEST(Wav, CorteELimites) {
    std::vector<std::vector<float>> canais(2, std::vector<float>(44100, 0.1f));
    // Longer cut than the buffer writes the whole buffer and no more.
    EXPECT_EQ(wav::pcm16(canais, 44100, 5.0).size(), 44u + 44100u * 4);
    // round(corte x rate), halves going up: 0.5 s -> 22050 frames; 1.5 frames -> 2.
    EXPECT_EQ(wav::pcm16(canais, 44100, 0.5).size(), 44u + 22050u * 4);
    EXPECT_EQ(wav::pcm16(canais, 44100, 1.5 / 44100).size(), 44u + 2u * 4);
    EXPECT_EQ(wav::pcm16(canais, 44100, -1.0).size(), 44u);
    // Channels of different length: the shortest one rules.
    canais[1].resize(10);
    EXPECT_EQ(wav::pcm16(canais, 44100).size(), 44u + 10u * 4);
    EXPECT_THROW(wav::pcm16({}, 44100), std::invalid_argument);
    EXPECT_THROW(wav::pcm16(canais, 0), std::invalid_argument);
    EXPECT_THROW(wav::pcm16(canais, std::nan("")), std::invalid_argument);
}

// The format's limit is the RIFF size field (file size - 8, 32 bits), known before any audio is
// made: the largest frame counts that fit, and one frame more.
TEST(Wav, TamanhoAntesDoAudioELimiteDe4GiB) {
    EXPECT_EQ(wav::tamanho(0, 2), 44u);
    EXPECT_EQ(wav::tamanho(44100, 2), 44u + 44100u * 4);
    const struct {
        std::size_t canais;
        std::uint64_t maximo;  // frames
    } casos[] = {{1, 2147483629}, {2, 1073741814}, {6, 357913938}};
    for (const auto& c : casos) {
        EXPECT_LE(wav::tamanho(c.maximo, c.canais) - 8, 0xFFFFFFFFu) << c.canais;
        try {
            wav::tamanho(c.maximo + 1, c.canais);
            ADD_FAILURE() << c.canais << " canais: aceitou " << c.maximo + 1 << " quadros";
        } catch (const std::invalid_argument& e) {
            EXPECT_STREQ(e.what(), "Arquivo grande demais para WAV");
        }
    }
    EXPECT_THROW(wav::tamanho(1, 0), std::invalid_argument);
    EXPECT_THROW(wav::tamanho(1, 65536), std::invalid_argument);
}

TEST(Wav, MesmaSementeMesmosBytes) {
    std::vector<std::vector<float>> canais(2, std::vector<float>(5000));
    for (std::size_t i = 0; i < 5000; ++i) canais[0][i] = canais[1][i] = 0.3f * std::sin(0.01f * i);
    EXPECT_EQ(wav::pcm16(canais, 44100), wav::pcm16(canais, 44100));
    wav::Aleatorio a(1), b(1), c(2);
    const auto wa = wav::pcm16(canais, 44100, std::nullopt, a);
    EXPECT_EQ(wa, wav::pcm16(canais, 44100, std::nullopt, b));
    EXPECT_NE(wa, wav::pcm16(canais, 44100, std::nullopt, c));
}

// Block by block: blocks of any size (of one frame, empty, crossing the dither's 256-frame groups)
// give the bytes of the whole-buffer writer once the header is put back in front.
TEST(Wav, EmBlocosMesmosBytesQueOInteiro) {
    std::vector<std::vector<float>> canais(2, std::vector<float>(7001));
    for (std::size_t i = 0; i < canais[0].size(); ++i) {
        canais[0][i] = 0.9f * std::sin(0.37f * float(i));
        canais[1][i] = (i % 3 == 0) ? 1.5f : -0.2f;  // clipped too
    }
    const auto inteiro = wav::pcm16(canais, 48000);
    wav::WavEmBlocos w(2, 48000);
    const auto vazio = w.cabecalho();
    EXPECT_EQ(vazio[40] | vazio[41] | vazio[42] | vazio[43], 0);  // no data yet
    std::vector<std::uint8_t> bytes(44);
    std::vector<std::vector<float>> bloco(2);
    std::size_t i = 0;
    for (std::size_t q : {std::size_t{1}, std::size_t{0}, std::size_t{255}, std::size_t{300}, std::size_t{4000}, std::size_t{2445}}) {
        for (std::size_t c = 0; c < 2; ++c)
            bloco[c].assign(canais[c].begin() + std::ptrdiff_t(i), canais[c].begin() + std::ptrdiff_t(i + q));
        w.converter(bloco, q, bytes);
        i += q;
    }
    ASSERT_EQ(i, canais[0].size());
    EXPECT_EQ(w.quadros(), i);
    const auto cab = w.cabecalho();
    std::copy(cab.begin(), cab.end(), bytes.begin());
    EXPECT_EQ(bytes, inteiro);
    EXPECT_THROW(w.converter(std::vector<std::vector<float>>(1, std::vector<float>(4)), 4, bytes), std::invalid_argument);
    EXPECT_THROW(wav::WavEmBlocos(0, 44100), std::invalid_argument);
}

TEST(Aleatorio, DeterministicoEUniforme) {
    wav::Aleatorio a(42), b(42);
    for (int i = 0; i < 100; ++i) ASSERT_EQ(a.proximo(), b.proximo());
    a.semear(7);
    b.semear(7);
    EXPECT_EQ(a.proximo(), b.proximo());
    // Seed 0 works (splitmix64 seeding) and the output covers [0, 1) evenly.
    wav::Aleatorio z(0);
    int caixas[10] = {};
    double soma = 0;
    const int n = 100000;
    for (int i = 0; i < n; ++i) {
        const double u = z.uniforme();
        ASSERT_GE(u, 0.0);
        ASSERT_LT(u, 1.0);
        soma += u;
        ++caixas[static_cast<int>(u * 10)];
        const float f = z.uniformeF();
        ASSERT_GE(f, 0.0f);
        ASSERT_LT(f, 1.0f);
    }
    EXPECT_NEAR(soma / n, 0.5, 0.01);
    for (int c : caixas) EXPECT_NEAR(c, n / 10, n / 100);
}

}  // namespace
