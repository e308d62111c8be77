#include "projeto/audio-util.h"

#include <gtest/gtest.h>

using namespace projeto;

TEST(AdivinharBpm, PeloNomeEPeloTamanho) {
    struct {
        const char* nome;
        double seg;
        double bpm;
        const char* certeza;
    } casos[] = {
        {"loop 124bpm.wav", 60, 124, "nome"},
        {"Kick_128_A.wav", 60, 128, "nome"},
        {"vocal 99,5 BPM.wav", 60, 99.5, "nome"},
        {"bass 126.wav", 60, 126, "nome"},
        {"pad 250bpm.wav", 60, 124, "nenhuma"},
        {"pad 250bpm 128.wav", 60, 124, "nenhuma"},  // first pattern out of range: second not tried
        {"loop.wav", 7.742, 124, "tamanho"},
        {"pad 250bpm.wav", 3.9, 123.08, "tamanho"},
        {"take3.wav", 45, 124, "nenhuma"},
        {"x12345.wav", 45, 124, "nenhuma"},
    };
    for (const auto& c : casos) {
        auto r = adivinharBpm(c.nome, c.seg, 124);
        EXPECT_NEAR(r.bpm, c.bpm, 1e-9) << c.nome;
        EXPECT_EQ(r.certeza, c.certeza) << c.nome;
    }
    // Nearest to the project tempo among 1..16 bars within 70..180.
    EXPECT_NEAR(adivinharBpm("a.wav", 4, 90).bpm, 120, 1e-9);
    EXPECT_EQ(adivinharBpm("a.wav", 0, 90).certeza, "nenhuma");
}

TEST(Picos, BlocosDeQuatroEmQuatro) {
    std::vector<float> curto = {0.1f, -0.5f, 0.2f};
    EXPECT_EQ(picos({curto}, 1600), (std::vector<float>{0.1f, 0.5f, 0.2f}));
    std::vector<float> esq(10000, 0.0f), dir(10000, 0.0f);
    esq[4] = -0.7f;   // on a read frame of block 0 (step 6: frames 0 and 4)
    esq[5] = 0.9f;    // skipped: only every fourth frame counts
    dir[6] = 0.3f;    // first frame of block 1
    auto r = picos({esq, dir}, 1600);
    ASSERT_EQ(r.size(), (10000 + 5) / 6);
    EXPECT_FLOAT_EQ(r[0], 0.7f);
    EXPECT_FLOAT_EQ(r[1], 0.3f);
    EXPECT_TRUE(picos({}, 100).empty());
}
