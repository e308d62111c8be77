// Beat slicing and WSOLA on signals made here: lengths for every ratio, the grid of the slices,
// click-free repeats, pitch and level kept, the song's end not faded, and the key text.
#include "warp/warp.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <random>
#include <string>
#include <vector>

namespace {

using warp::Canais;

constexpr double SR = 44100.0;

Canais seno(std::size_t n, double hz, int canais = 1, double amp = 0.5) {
    Canais c(static_cast<std::size_t>(canais), std::vector<float>(n));
    for (std::size_t i = 0; i < n; ++i)
        for (auto& ch : c) ch[i] = static_cast<float>(amp * std::sin(2 * std::numbers::pi * hz * double(i) / SR));
    return c;
}

double rms(const std::vector<float>& v, std::size_t de, std::size_t ate) {
    double s = 0;
    for (std::size_t i = de; i < ate; ++i) s += double(v[i]) * v[i];
    return std::sqrt(s / double(ate - de));
}

// Frequency from upward zero crossings over a range.
double frequencia(const std::vector<float>& v, std::size_t de, std::size_t ate) {
    int cruzou = 0;
    std::size_t primeiro = 0, ultimo = 0;
    for (std::size_t i = de + 1; i < ate; ++i)
        if (v[i - 1] < 0 && v[i] >= 0) {
            if (cruzou == 0) primeiro = i;
            ultimo = i;
            ++cruzou;
        }
    return cruzou < 2 ? 0 : (cruzou - 1) * SR / double(ultimo - primeiro);
}

TEST(Esticar, ComprimentoExatoECanaisParaCadaRazao) {
    const double razoes[] = {0.1, 0.5, 0.7, 0.96875, 1.0, 124.0 / 120.0, 1.015625, 2.0, 3.3, 10.0};
    const std::size_t tamanhos[] = {0, 1, 7, 511, 2048, 2049, 44107};
    for (double r : razoes)
        for (std::size_t n : tamanhos)
            for (int nc : {1, 2}) {
                const Canais in = seno(n, 220.0, nc);
                const std::size_t esperado = std::max<long long>(1, (long long)std::floor(double(n) / r + 0.5));
                SCOPED_TRACE("r=" + std::to_string(r) + " n=" + std::to_string(n) + " canais=" + std::to_string(nc));
                EXPECT_EQ(warp::quadrosEsticados(n, r), esperado);
                for (const Canais& out : {warp::esticarCompleto(in, r), warp::esticarBatidas(in, SR, r, 128.0, 0.25)}) {
                    ASSERT_EQ(out.size(), std::size_t(nc));
                    for (const auto& ch : out) EXPECT_EQ(ch.size(), esperado);
                }
            }
}

TEST(Esticar, RazaoOuTempoInvalidosDaoErro) {
    const Canais in = seno(1000, 220.0);
    for (double r : {0.0, -1.0, 0.05, 11.0, double(NAN), double(INFINITY)}) {
        EXPECT_THROW(warp::esticarCompleto(in, r), warp::ErroWarp) << r;
        EXPECT_THROW(warp::esticarBatidas(in, SR, r, 120), warp::ErroWarp) << r;
    }
    EXPECT_THROW(warp::esticarBatidas(in, SR, 1.1, 0), warp::ErroWarp);
    EXPECT_THROW(warp::esticarBatidas(in, SR, 1.1, NAN), warp::ErroWarp);
    EXPECT_THROW(warp::esticarCompleto({std::vector<float>(10), std::vector<float>(9)}, 1.1), warp::ErroWarp);
}

TEST(Esticar, RazaoPertoDeUmNaoEstica) {
    EXPECT_FALSE(warp::precisaEsticar(1.0));
    EXPECT_FALSE(warp::precisaEsticar(1.00009));
    EXPECT_FALSE(warp::precisaEsticar(0.99991));
    EXPECT_TRUE(warp::precisaEsticar(1.0002));
    EXPECT_TRUE(warp::precisaEsticar(124.0 / 120.0));
}

// A two-bar loop at 128 BPM with a 200-frame burst at every sixteenth, in a 124-BPM project.
TEST(Batidas, AtaquesCaemNaNovaGrade) {
    const double r = 124.0 / 128.0;
    const long long L = (long long)std::floor(60.0 / 128 / 4 * SR + 0.5);  // 5168
    Canais in(2, std::vector<float>(std::size_t(32 * L), 0.0f));
    for (long long s = 0; s < 32; ++s)
        for (long long j = 0; j < 200; ++j)
            for (auto& ch : in) ch[std::size_t(s * L + j)] = 1.0f;
    const Canais out = warp::esticarBatidas(in, SR, r, 128.0);
    ASSERT_EQ(out[0].size(), std::size_t(std::floor(double(32 * L) / r + 0.5)));
    const long long E = 35;  // 0.8 ms
    const double passoNovo = 60.0 / 124 / 4 * SR;
    for (long long s = 0; s < 32; ++s) {
        const long long d0 = (long long)std::floor(double(s * L) / r + 0.5);
        // On the 124-BPM grid, give or take the rounding of the slice to whole frames.
        EXPECT_NEAR(double(d0), s * passoNovo, 1.5);
        if (d0 > 0) {
            EXPECT_EQ(out[0][std::size_t(d0 - 1)], 0.0f) << "silêncio antes do ataque " << s;
        }
        EXPECT_FLOAT_EQ(out[1][std::size_t(d0 + E)], 1.0f) << "ataque " << s;
        EXPECT_EQ(out[0][std::size_t(d0 + 200)], 0.0f) << "o ataque não se repete " << s;
    }
}

TEST(Batidas, OrigemDesviaAGrade) {
    // A burst three sixteenths after the grid origin 0.5 s starts a slice, which lands at
    // (0.5 s + 3 sixteenths) / r on the output with its fade-in.
    const double r = 0.8;
    const long long L = 5513;  // round(5512.5) at 120 BPM
    Canais in(1, std::vector<float>(std::size_t(SR * 2), 0.0f));
    const long long ataque = (long long)(0.5 * SR) + 3 * L;
    for (long long j = 0; j < 100; ++j) in[0][std::size_t(ataque + j)] = 1.0f;
    const Canais out = warp::esticarBatidas(in, SR, r, 120.0, 0.5);
    const long long d0 = (long long)std::floor(double(ataque) / r + 0.5);
    EXPECT_EQ(out[0][std::size_t(d0 - 1)], 0.0f);
    EXPECT_GT(out[0][std::size_t(d0 + 1)], 0.0f);
    EXPECT_FLOAT_EQ(out[0][std::size_t(d0 + 50)], 1.0f);
    // Without the origin the burst sits inside a slice and is not faded in where it starts.
    const Canais sem = warp::esticarBatidas(in, SR, r, 120.0, 0.0);
    EXPECT_NE(sem[0][std::size_t(d0 + 1)], out[0][std::size_t(d0 + 1)]);
}

// Slowing down repeats the second half of every slice; on a steady tone that must not jump.
TEST(Batidas, RepeticoesSemClique) {
    for (double r : {0.5, 0.75, 0.9, 1.3}) {
        Canais in(1, std::vector<float>(std::size_t(SR), 0.8f));
        const Canais out = warp::esticarBatidas(in, SR, r, 120.0);
        double pior = 0;
        // Up to the last whole slice: past it the input simply ends.
        const std::size_t ate = out[0].size() - std::size_t(2 * 5513 / r);
        for (std::size_t i = 1; i < ate; ++i) pior = std::max(pior, double(std::abs(out[0][i] - out[0][i - 1])));
        // Fades of 0.8 ms (35 frames) and 3 ms on a level of 0.8.
        EXPECT_LT(pior, 0.8 / 35 + 1e-4) << "r=" << r;
    }
}

TEST(Completo, MantemAlturaENivel) {
    for (double r : {0.8, 124.0 / 120.0, 1.25}) {
        const Canais in = seno(std::size_t(SR * 2), 440.0, 2);
        const Canais out = warp::esticarCompleto(in, r);
        ASSERT_EQ(out.size(), 2u);
        const std::size_t n = out[0].size();
        EXPECT_NEAR(frequencia(out[0], 4096, n - 4096), 440.0, 2.0) << r;
        EXPECT_NEAR(rms(out[0], 4096, n - 4096), 0.5 / std::sqrt(2.0), 0.03) << r;
        // The last frames keep the level: only windows that received input count in the sum.
        EXPECT_NEAR(rms(out[1], n - 1500, n), 0.5 / std::sqrt(2.0), 0.04) << r;
    }
}

TEST(Completo, SilencioFicaSilencioEVazioDaUmQuadro) {
    const Canais out = warp::esticarCompleto({std::vector<float>(10000, 0.0f)}, 1.1);
    for (float x : out[0]) ASSERT_EQ(x, 0.0f);
    const Canais vazio = warp::esticarCompleto({std::vector<float>()}, 0.9);
    ASSERT_EQ(vazio.size(), 1u);
    EXPECT_EQ(vazio[0], std::vector<float>{0.0f});
    EXPECT_TRUE(warp::esticarCompleto({}, 0.9).empty());
}

// A long bright input (noise bursts over tones, with digital silence between them).
Canais brilhante(std::size_t n) {
    std::mt19937 gen(5);
    std::uniform_real_distribution<float> ruido(-0.6f, 0.6f);
    Canais in(2, std::vector<float>(n));
    for (std::size_t i = 0; i < n; ++i) {
        const bool silencio = (i / 22050) % 5 == 3;
        in[0][i] = silencio ? 0.0f : ruido(gen) * float(i % 11025 < 3000) + 0.3f * float(std::sin(0.031 * double(i)));
        in[1][i] = silencio ? 0.0f : ruido(gen) * 0.2f + 0.4f * float(std::sin(0.007 * double(i)));
    }
    return in;
}

// `in` fed to a block stretcher in blocks of random sizes up to `maior`, empty ones included.
template <class Esticador>
Canais emBlocosAleatorios(Esticador& est, const Canais& in, std::size_t maior, std::mt19937& gen) {
    std::uniform_int_distribution<std::size_t> tamanho(0, maior);
    Canais out, bloco(in.size());
    const std::size_t n = in[0].size();
    for (std::size_t i = 0; i < n;) {
        const std::size_t q = std::min(tamanho(gen), n - i);
        for (std::size_t c = 0; c < in.size(); ++c)
            bloco[c].assign(in[c].begin() + std::ptrdiff_t(i), in[c].begin() + std::ptrdiff_t(i + q));
        est.entrar(bloco, out);
        EXPECT_EQ(out[0].size(), out[1].size());
        i += q;
    }
    est.terminar(out);
    const std::size_t total = out[0].size();
    est.terminar(out);  // a second end adds nothing
    EXPECT_EQ(out[0].size(), total);
    return out;
}

// Streaming gives exactly the whole-buffer result, in both modes, whatever the blocks.
TEST(EmBlocos, IgualAoBufferInteiro) {
    const std::size_t n = std::size_t(SR * 12) + 333;
    const Canais in = brilhante(n);
    std::mt19937 gen(9);
    for (double r : {0.1, 0.73, 124.0 / 120.0, 10.0}) {
        const Canais completo = warp::esticarCompleto(in, r);
        const Canais batidas = warp::esticarBatidas(in, SR, r, 97.3, 0.123);
        ASSERT_EQ(completo[0].size(), warp::quadrosEsticados(n, r));
        for (std::size_t maior : {std::size_t{1} << 10, std::size_t{1} << 17}) {
            warp::EsticadorCompleto c(2, r);
            EXPECT_TRUE(emBlocosAleatorios(c, in, maior, gen) == completo) << "completo, razão " << r << ", blocos até " << maior;
            warp::EsticadorBatidas b(2, SR, r, 97.3, 0.123);
            EXPECT_TRUE(emBlocosAleatorios(b, in, maior, gen) == batidas) << "batidas, razão " << r << ", blocos até " << maior;
        }
    }
}

TEST(EmBlocos, ErrosDeUso) {
    EXPECT_THROW(warp::EsticadorCompleto(0, 1.1), warp::ErroWarp);
    EXPECT_THROW(warp::EsticadorCompleto(2, 11), warp::ErroWarp);
    EXPECT_THROW(warp::EsticadorBatidas(2, SR, 1.1, 0), warp::ErroWarp);
    warp::EsticadorCompleto est(2, 1.1);
    Canais out;
    EXPECT_THROW(est.entrar(Canais(1, std::vector<float>(10)), out), warp::ErroWarp);
    EXPECT_THROW(est.entrar(Canais{std::vector<float>(10), std::vector<float>(9)}, out), warp::ErroWarp);
    est.terminar(out);
    EXPECT_THROW(est.entrar(Canais(2, std::vector<float>(10)), out), warp::ErroWarp);
}

TEST(Chave, FormatoDaChave) {
    EXPECT_EQ(warp::chave("completo", 124.0 / 120.0, 120, 0), "completo:1.03333:120:");
    EXPECT_EQ(warp::chave("batidas", 124.0 / 128.0, 128, 0), "batidas:0.96875:128:0.0000");
    EXPECT_EQ(warp::chave("completo", 124.0 / 120.0, 120, 0.5), "completo:1.03333:120:");
    EXPECT_EQ(warp::chave("batidas", 130.0 / 128.0, 128, 0.5), "batidas:1.01563:128:0.5000");
    EXPECT_EQ(warp::chave("batidas", 1.25, 99.5, 1.23456), "batidas:1.25000:99.5:1.2346");
}

}  // namespace
