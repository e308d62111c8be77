// The mastering service: worker round trip, mono in stereo out, modes, errors that leave the
// worker serving.
#include "app/Mestre.h"

#include <gtest/gtest.h>

#include <mutex>

#include "master/analise.h"
#include "sinais.h"

namespace {

// Mono input comes back as two identical channels of the same length and rate. The "streaming"
// mode is expected to land at -14 LUFS, with the true peak at or under -1 dB and at least three
// reasons listed.
TEST(Servico, MonoViraEstereoIgual) {
    master::Mix mix;
    mix.taxa = 44100;
    mix.canais.push_back(sinais::musica(44100, 6, 0.3).l);
    const std::size_t n = mix.canais[0].size();
    // get() blocks until the worker has answered this request.
    auto r = app::masterizar(std::move(mix), "streaming").get();
    ASSERT_EQ(r.buffer.canais.size(), 2u);
    EXPECT_EQ(r.buffer.canais[0].size(), n);
    EXPECT_EQ(r.buffer.canais[0], r.buffer.canais[1]);
    EXPECT_EQ(r.buffer.taxa, 44100);
    EXPECT_NEAR(r.info.depois.lufs, -14.0, 0.1);
    EXPECT_LE(r.info.depois.picoReal, -1.0);
        EXPECT_GE(r.info.motivos.size(), 3u);
}

// An unrecognised mode ("radio") is expected to master to -8 LUFS.
TEST(Servico, ModoDesconhecidoEhPista) {
    master::Mix mix;
    const auto m = sinais::musica(44100, 6, 0.3);
    mix.canais = {m.l, m.r};
    auto r = app::masterizar(std::move(mix), "radio").get();
    EXPECT_NEAR(r.info.depois.lufs, -8.0, 0.1);
    const auto& c = r.buffer.canais;
    // The output is measured again with analisarSinal, so the reported loudness is checked against
    // the buffer itself, with a looser 0.2 tolerance.
    const auto a = master::analisarSinal(c[0].data(), c[1].data(), c[0].size(), 44100);
    EXPECT_NEAR(a.lufs, -8.0, 0.2);
}

TEST(Servico, ErrosEmPortuguesEOTrabalhadorContinua) {
    // Returns the message of the runtime_error that get() rethrows, or an empty string when the
    // request succeeds.
    auto erro = [](master::Mix m) {
        try {
            app::masterizar(std::move(m)).get();
        } catch (const std::runtime_error& e) {
            return std::string(e.what());
        }
        return std::string();
    };
    EXPECT_EQ(erro({}), "o áudio não tem canais");
    master::Mix taxa;
    taxa.canais = {std::vector<float>(100), std::vector<float>(100)};
    taxa.taxa = 0;
    // Only part of the zero-rate message is checked.
    EXPECT_NE(erro(taxa).find("taxa de amostragem"), std::string::npos);
    master::Mix desigual;
    desigual.canais = {std::vector<float>(100), std::vector<float>(99)};
    EXPECT_EQ(erro(desigual), "os canais do áudio têm tamanhos diferentes");
    // Later requests still work.
    master::Mix ok;
    // A silent mono request after three failures shows the worker still serves; all-zero input is
    // expected to read -70 LUFS before mastering.
    ok.canais = {std::vector<float>(1000, 0.0f)};
    auto r = app::masterizar(std::move(ok)).get();
    EXPECT_EQ(r.info.antes.lufs, -70.0);
}

TEST(Servico, PedidosEmSequencia) {
    // All three futures are taken before any get(), so the requests are queued together.
    std::vector<std::future<master::Masterizado>> fs;
    for (int i = 0; i < 3; ++i) {
        master::Mix m;
        m.canais = {sinais::seno(440, 0.1 * (i + 1), 44100, 1 + 0.5 * i)};
        fs.push_back(app::masterizar(std::move(m)));
    }
    // Each answer is its own request's: the input loudness follows the level sent (0.1, 0.2 and
    // 0.3, so 6.02 and 9.54 dB over the first), and the output has that request's length (1, 1.5
    // and 2 s).
    std::vector<double> antes;
    for (auto& f : fs) {
        const auto r = f.get();
        EXPECT_EQ(r.buffer.canais.size(), 2u);
        // The expected lengths are 44100, 66150 and 88200 samples, indexed by how many answers
        // have been read so far.
        EXPECT_EQ(r.buffer.canais[0].size(), static_cast<std::size_t>(std::lround((1 + 0.5 * antes.size()) * 44100)));
        antes.push_back(r.info.antes.lufs);
    }
    ASSERT_EQ(antes.size(), 3u);
    EXPECT_NEAR(antes[1] - antes[0], 20 * std::log10(2.0), 0.05);
    EXPECT_NEAR(antes[2] - antes[0], 20 * std::log10(3.0), 0.05);
}

}  // namespace

TEST(Servico, FimChegaPorChamadaNaOrdemDosPedidos) {
    // The form the application uses: no one waits; each request's end arrives as a call, in order.
    std::mutex m;
    std::vector<std::string> fins;
    std::promise<void> ultimo;
    app::masterizar({}, "pista", [&](app::Masterizacao r) {
        std::lock_guard<std::mutex> g(m);
        fins.push_back(r.pronto ? "pronto" : r.erro);
    });
    master::Mix ok;
    ok.canais = {std::vector<float>(1000, 0.0f)};
    app::masterizar(std::move(ok), "pista", [&](app::Masterizacao r) {
        {
            std::lock_guard<std::mutex> g(m);
            fins.push_back(r.pronto ? "pronto" : r.erro);
        }
        ultimo.set_value();
    });
    // Only the second callback sets the promise, so the expected order requires the failed first
    // request's callback to have run already.
    ultimo.get_future().wait();
    std::lock_guard<std::mutex> g(m);
    EXPECT_EQ(fins, (std::vector<std::string>{"o áudio não tem canais", "pronto"}));
}
