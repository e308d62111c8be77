/*
 * Tests the store behind guardar and ler: each test gives it a fresh database file in its own
 * temporary folder. Values go in and come back as equal JSON, binary fields included. A bad path
 * or a file that is not a database makes both calls report failure instead of throwing. On Unix, a
 * child killed mid-write must leave the last committed value whole.
 */
#include "app/armazem.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#if defined(__unix__)
#include <csignal>
#include <sys/wait.h>
#include <unistd.h>
#endif

using namespace app;
namespace fs = std::filesystem;

namespace {

class Armazem : public ::testing::Test {
protected:
    void SetUp() override {
        // The random seed and the test name make each folder unique, so repeated or parallel runs
        // do not share a store.
        pasta = fs::temp_directory_path() / ("r9-armazem-" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) +
                                            "-" + ::testing::UnitTest::GetInstance()->current_test_info()->name());
        // Removing first clears anything left by an earlier run that stopped before TearDown.
        fs::remove_all(pasta);
        fs::create_directories(pasta);
        usarArmazem((pasta / "kv.sqlite").string());
    }
    void TearDown() override {
        usarArmazem("");
        fs::remove_all(pasta);
    }
    fs::path pasta;
};

// Every byte equals n cut to 8 bits, so a reader can check that the bytes and n came from the same
// write.
Json valorComBytes(int n, size_t tamanho) {
    return Json{{"n", n}, {"bytes", Json::binary(std::vector<std::uint8_t>(tamanho, static_cast<std::uint8_t>(n)))}};
}

}  // namespace

TEST_F(Armazem, GuardaELe) {
    EXPECT_FALSE(ler("atual"));
    Json v = {{"projeto", "{\"nome\":\"x\"}"}, {"amostras", Json::array({valorComBytes(7, 1000)})}};
    EXPECT_TRUE(guardar("atual", v));
    EXPECT_EQ(*ler("atual"), v);
    EXPECT_TRUE(guardar("atual", Json{{"outro", 1}}));
    EXPECT_EQ(*ler("atual"), (Json{{"outro", 1}}));
    // Writing a different key leaves "atual" as it was.
    EXPECT_TRUE(guardar("midi-mapa", Json::object()));
    EXPECT_EQ((*ler("atual"))["outro"], 1);
}

TEST_F(Armazem, FalhaSemLevantarErro) {
    fs::path arquivo = pasta / "um-arquivo";
    { std::ofstream(arquivo) << std::string(4096, 'x'); }
    usarArmazem((arquivo / "kv.sqlite").string());  // parent is a file: cannot be created
    EXPECT_FALSE(guardar("atual", Json{{"a", 1}}));
    // The failed write also leaves nothing to read.
    EXPECT_FALSE(ler("atual"));
    // A file that is not a database is not a store.
    usarArmazem(arquivo.string());
    EXPECT_FALSE(guardar("atual", Json{{"a", 1}}));
    EXPECT_FALSE(ler("atual"));
}

#if defined(__unix__)
TEST_F(Armazem, EscritorMortoNoMeioDeixaOValorAnterior) {
    // The 4 MiB value makes each write long enough for the kill to land inside one.
    ASSERT_TRUE(guardar("atual", valorComBytes(0, 4 << 20)));
    for (int rodada = 0; rodada < 6; ++rodada) {
        pid_t filho = fork();
        ASSERT_GE(filho, 0);
        if (filho == 0) {
            // The child writes with growing numbers and never returns; only the parent's SIGKILL
            // ends it.
            for (int i = 1;; ++i) guardar("atual", valorComBytes(i, 4 << 20));
        }
        // Each round waits 37 ms more, from 20 ms up to 205 ms, so the kills land at different
        // points in a write.
        usleep(20000 + rodada * 37000);
        kill(filho, SIGKILL);
        int status = 0;
        waitpid(filho, &status, 0);
        auto v = ler("atual");
        ASSERT_TRUE(v) << "rodada " << rodada;
        // Whatever was last committed is whole: every byte carries the same write number.
        int n = (*v)["n"];
        const auto& b = (*v)["bytes"].get_binary();
        ASSERT_EQ(b.size(), 4u << 20);
        // Checking one byte in every 4096 against n is enough to catch a value mixed from two
        // writes.
        for (size_t i = 0; i < b.size(); i += 4096) ASSERT_EQ(b[i], static_cast<std::uint8_t>(n));
    }
}
#endif
