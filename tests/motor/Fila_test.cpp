// The lock-free command ring: order across the wrap, a full ring that refuses without touching the
// item, and a producer and a consumer on two threads (meaningful under the thread-sanitizer build
// as well: every item carries data written before it was put).
#include "motor/Fila.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace {

TEST(Fila, OrdemAtravesDaVoltaECheiaRecusaSemTocarNoItem) {
    motor::Fila<std::string, 4> f;
    std::string v;
    EXPECT_TRUE(f.vazia());
    EXPECT_FALSE(f.tirar(v));
    // Fill and drain by uneven amounts so that the positions wrap many times, at every phase.
    int proximoPor = 0, proximoTirar = 0, recusadas = 0;
    for (int rodada = 0; rodada < 50; ++rodada) {
        const int quantosPor = 1 + (rodada * 5) % 6, quantosTirar = 1 + (rodada * 3) % 4;
        for (int i = 0; i < quantosPor; ++i) {
            std::string item = "item " + std::to_string(proximoPor);
            const int dentro = proximoPor - proximoTirar;
            if (dentro == 4) {
                // Full: refused, and the caller still holds its item (not moved from).
                EXPECT_FALSE(f.por(item));
                ++recusadas;
                EXPECT_EQ(item, "item " + std::to_string(proximoPor));
            } else {
                ASSERT_TRUE(f.por(item));
                ++proximoPor;
            }
        }
        for (int i = 0; i < quantosTirar; ++i) {
            if (proximoTirar == proximoPor) {
                EXPECT_TRUE(f.vazia());
                EXPECT_FALSE(f.tirar(v));
                continue;
            }
            ASSERT_TRUE(f.tirar(v));
            EXPECT_EQ(v, "item " + std::to_string(proximoTirar)) << "round " << rodada;
            ++proximoTirar;
        }
    }
    EXPECT_GT(proximoPor, 20);
    EXPECT_GT(recusadas, 5);

    // A move-only item: a refused one keeps its resource.
    motor::Fila<std::unique_ptr<int>, 2> g;
    ASSERT_TRUE(g.por(std::make_unique<int>(1)));
    ASSERT_TRUE(g.por(std::make_unique<int>(2)));
    auto terceiro = std::make_unique<int>(3);
    EXPECT_FALSE(g.por(terceiro));
    ASSERT_NE(terceiro, nullptr);
    EXPECT_EQ(*terceiro, 3);
    std::unique_ptr<int> p;
    ASSERT_TRUE(g.tirar(p));
    EXPECT_EQ(*p, 1);
    EXPECT_TRUE(g.por(terceiro));
    EXPECT_EQ(terceiro, nullptr);
    ASSERT_TRUE(g.tirar(p));
    EXPECT_EQ(*p, 2);
    ASSERT_TRUE(g.tirar(p));
    EXPECT_EQ(*p, 3);
    EXPECT_FALSE(g.tirar(p));
}

// An item whose payload is written by the producer before it is put: the consumer must see the
// payload whole (a ring publishing the position before the item, or without release/acquire,
// shows torn or stale payloads here, and a data race under the thread sanitizer).
struct Pacote {
    std::uint64_t seq = 0;
    std::uint64_t dados[6] = {};
};

TEST(Fila, DuasLinhasVeemTudoEmOrdem) {
    constexpr std::uint64_t TOTAL = 200000;
    motor::Fila<Pacote, 64> f;
    std::uint64_t recusas = 0;
    std::thread produtor([&] {
        for (std::uint64_t s = 1; s <= TOTAL;) {
            Pacote p;
            p.seq = s;
            for (int k = 0; k < 6; ++k) p.dados[k] = s * 31 + static_cast<std::uint64_t>(k);
            if (f.por(p))
                ++s;
            else
                ++recusas, std::this_thread::yield();
        }
    });
    std::uint64_t esperado = 1, erradas = 0;
    Pacote p;
    while (esperado <= TOTAL) {
        if (!f.tirar(p)) {
            std::this_thread::yield();
            continue;
        }
        bool inteiro = p.seq == esperado;
        for (int k = 0; k < 6; ++k) inteiro = inteiro && p.dados[k] == p.seq * 31 + static_cast<std::uint64_t>(k);
        if (!inteiro && ++erradas < 5) ADD_FAILURE() << "expected " << esperado << ", got " << p.seq;
        esperado = p.seq + 1;
    }
    produtor.join();
    EXPECT_EQ(erradas, 0u);
    EXPECT_TRUE(f.vazia());
    EXPECT_FALSE(f.tirar(p));
    RecordProperty("recusas", std::to_string(recusas));
}

}  // namespace
