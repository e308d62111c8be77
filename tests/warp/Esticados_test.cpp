// The stretch cache: hits by key, the origin only in "batidas" keys, and the bound of seven.
#include "warp/Esticados.h"

#include <gtest/gtest.h>

namespace {

using warp::Canais;

// Builds two channels of n noise samples from a linear congruential generator seeded with 1, so
// every call returns the same signal; the top 24 bits of the state, divided by 2^24 and shifted by
// 0.5, fall in [-0.5, 0.5).
Canais ruido(std::size_t n) {
    Canais c(2, std::vector<float>(n));
    unsigned s = 1;
    for (auto& ch : c)
        for (auto& x : ch) {
            s = s * 1664525u + 1013904223u;
            x = float(s >> 8) / float(1u << 24) - 0.5f;
        }
    return c;
}

TEST(Esticados, ReusaPelaChave) {
    warp::Esticados cache;
    const Canais a = ruido(30000);
    auto r1 = cache.esticado(a, 44100, "completo", 124.0 / 120.0, 120, 0);
    EXPECT_TRUE(r1.novo);
    EXPECT_EQ(*r1.audio, warp::esticarCompleto(a, 124.0 / 120.0));
    // A "completo" key carries no origin field, so offset 0.5 yields the same key and hits.
    auto r2 = cache.esticado(a, 44100, "completo", 124.0 / 120.0, 120, 0.5);  // offset ignored
    EXPECT_FALSE(r2.novo);
    EXPECT_EQ(r1.audio, r2.audio);
    auto b1 = cache.esticado(a, 44100, "batidas", 124.0 / 120.0, 120, 0);
    auto b2 = cache.esticado(a, 44100, "batidas", 124.0 / 120.0, 120, 0.5);  // new grid origin
    EXPECT_TRUE(b1.novo);
    EXPECT_TRUE(b2.novo);
    EXPECT_EQ(*b2.audio, warp::esticarBatidas(a, 44100, 124.0 / 120.0, 120, 0.5));
    // The ratio 124/120 = 1.0333… is printed with five decimals, and an origin with four appears
    // only in "batidas" keys.
    EXPECT_EQ(cache.chaves(), (std::vector<std::string>{"completo:1.03333:120:", "batidas:1.03333:120:0.0000",
                                                        "batidas:1.03333:120:0.5000"}));
}

TEST(Esticados, OitavoExpulsaOPrimeiro) {
    warp::Esticados cache;
    const Canais a = ruido(5000);
    std::vector<std::string> feitas;
    for (int i = 0; i < 7; ++i) {
        // Ratios 1.01 through 1.07 give seven distinct keys that fill the cache.
        auto r = cache.esticado(a, 44100, "batidas", 1.0 + 0.01 * (i + 1), 128, 0);
        EXPECT_TRUE(r.novo);
        feitas.push_back(warp::chave("batidas", 1.0 + 0.01 * (i + 1), 128, 0));
    }
    EXPECT_EQ(cache.tamanho(), 7u);  // seven, not six
    auto primeira = cache.esticado(a, 44100, "batidas", 1.01, 128, 0);
    EXPECT_FALSE(primeira.novo);
    EXPECT_TRUE(cache.esticado(a, 44100, "completo", 1.5, 128, 0).novo);
    EXPECT_EQ(cache.tamanho(), 7u);
    EXPECT_EQ(cache.achar(feitas[0]), nullptr);
    EXPECT_NE(cache.achar(feitas[1]), nullptr);
    // A copy handed out before the eviction stays valid.
    EXPECT_EQ(primeira.audio->size(), 2u);
    // Remaking the evicted key pushes out the next oldest, feitas[1].
    EXPECT_TRUE(cache.esticado(a, 44100, "batidas", 1.01, 128, 0).novo);  // made again
    EXPECT_EQ(cache.achar(feitas[1]), nullptr);
}

}  // namespace
