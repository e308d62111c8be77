// The mastering entry: decisions and their texts, the push search, the report, and whole masters
// on silence, short and musical signals.
#include "master/master.h"
#include "master/nucleo.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <regex>

#include "master/Corrente.h"
#include "master/Limitador.h"
#include "sinais.h"

namespace {

using master::Analise;

Analise analiseNaCurva() {
    Analise a;
    for (int i = 0; i < 6; ++i) a.bandas[i] = master::CURVA[i].alvoDb;
    a.lufs = -12;
    a.picoReal = -1;
    a.plr = 11;
    a.correlacaoGrave = 0.99;
    a.ladoMeioGrave = -40;
    return a;
}

TEST(Alvos, ModosEPadrao) {
    EXPECT_EQ(master::alvoDe("pista").lufs, -8);
    EXPECT_EQ(master::alvoDe("streaming").lufs, -14);
    EXPECT_EQ(master::alvoDe("streaming").teto, -1);
    EXPECT_STREQ(master::alvoDe("radio").chave, "pista");
    EXPECT_STREQ(master::alvoDe("").chave, "pista");
    // The curve is the dB form of energy shares that sum to 1.
    double soma = 0;
    for (const auto& b : master::CURVA) soma += std::pow(10.0, b.alvoDb / 10);
    EXPECT_NEAR(soma, 1.0, 1e-9);
}

TEST(Decidir, NaCurvaMonoEDinamicaMedia) {
    master::Ajustes aj;
    std::vector<std::string> m;
    master::decidir(analiseNaCurva(), aj, m);
    EXPECT_EQ(aj.graveDb, 0.0);
    EXPECT_EQ(aj.medioDb, 0.0);
    EXPECT_EQ(aj.agudoDb, 0.0);
    EXPECT_TRUE(aj.graveMono);
    EXPECT_EQ(aj.forca, 0.3);      // plr 11 is not above 11
    EXPECT_EQ(aj.saturacao, 0.15);  // -12 LUFS is not above -11
    EXPECT_EQ(aj.largura, 1.05);    // side 40 dB under mid
    ASSERT_EQ(m.size(), 3u);
    EXPECT_EQ(m[0], "Graves +0.0 dB, médio-grave (350 Hz) +0.0 dB, agudos +0.0 dB, para chegar perto da curva.");
    EXPECT_EQ(m[1], "O grave já estava em mono: mantive firme abaixo de 120 Hz.");
    EXPECT_EQ(m[2], "A faixa tem 11.0 dB entre o pico e o volume: compressão em 3 faixas com força 30%.");
}

struct CasoForca {
    double plr, lufs, lado;
    double forca, saturacao, largura;
    const char* fim;
};

class DecidirRegras : public ::testing::TestWithParam<CasoForca> {};

TEST_P(DecidirRegras, ForcaSaturacaoLargura) {
    const auto c = GetParam();
    auto a = analiseNaCurva();
    a.plr = c.plr;
    a.lufs = c.lufs;
    a.ladoMeioGrave = c.lado;
    master::Ajustes aj;
    std::vector<std::string> m;
    master::decidir(a, aj, m);
    EXPECT_EQ(aj.forca, c.forca);
    EXPECT_EQ(aj.saturacao, c.saturacao);
    EXPECT_EQ(aj.largura, c.largura);
    EXPECT_TRUE(m.back().ends_with(c.fim)) << m.back();
}

INSTANTIATE_TEST_SUITE_P(Tabela, DecidirRegras,
                         ::testing::Values(CasoForca{15.01, -10.9, -30.0, 0.7, 0.05, 1.0, "força 70%."},
                                           CasoForca{15.0, -11.0, -30.01, 0.5, 0.15, 1.05, "força 50%."},
                                           CasoForca{11.01, -20, -50, 0.5, 0.15, 1.05, "força 50%."},
                                           CasoForca{3.0, -5, -20, 0.3, 0.05, 1.0, "força 30%."}));

TEST(Decidir, ForaDaCurvaEGraveAberto) {
    auto a = analiseNaCurva();
    a.bandas[0] += 6;  // sub 6 dB above the curve
    a.bandas[5] -= 10; // highs 10 dB below
    a.bandas[2] -= 2;
    a.correlacaoGrave = 0.5;
    master::Ajustes aj;
    std::vector<std::string> m;
    master::decidir(a, aj, m);
    EXPECT_DOUBLE_EQ(aj.graveDb, -1.5);  // (-6 + 0) / 4
    EXPECT_DOUBLE_EQ(aj.medioDb, 1.0);
    EXPECT_DOUBLE_EQ(aj.agudoDb, 2.5);
    ASSERT_EQ(m.size(), 5u);
    EXPECT_EQ(m[0], "Graves -1.5 dB, médio-grave (350 Hz) +1.0 dB, agudos +2.5 dB, para chegar perto da curva.");
    EXPECT_EQ(m[1], "Atenção no sub (até 60 Hz): +6.0 dB longe da curva. Melhor corrigir na mixagem.");
    EXPECT_EQ(m[2], "Atenção no agudo (acima de 6 kHz): -10.0 dB longe da curva. Melhor corrigir na mixagem.");
    EXPECT_EQ(m[3], "O grave abaixo de 120 Hz estava aberto em estéreo (correlação 0.50). Juntei em mono para não sumir no PA.");
    // Clamps: far below the curve everywhere.
    for (double& b : a.bandas) b -= 30;
    m.clear();
    master::decidir(a, aj, m);
    EXPECT_EQ(aj.graveDb, 3.5);
    EXPECT_EQ(aj.medioDb, 2.0);
    EXPECT_EQ(aj.agudoDb, 3.5);
}

TEST(Decidir, FigurasArredondadasComoNoRestoDoPrograma) {
    // Halves go up (toward +infinity) on the number as written, and a zero has no minus sign:
    // printf would give +0.2, -0.0, 0.12 and 12.2 here.
    auto a = analiseNaCurva();
    a.bandas[0] -= 1.0;   // graveDb +0.25
    a.bandas[2] += 0.5;   // medioDb -0.25
    a.bandas[5] += 0.16;  // agudoDb -0.04
    a.correlacaoGrave = 0.125;
    a.plr = 12.25;
    master::Ajustes aj;
    std::vector<std::string> m;
    master::decidir(a, aj, m);
    ASSERT_EQ(m.size(), 3u);
    EXPECT_EQ(m[0], "Graves +0.3 dB, médio-grave (350 Hz) -0.2 dB, agudos +0.0 dB, para chegar perto da curva.");
    EXPECT_EQ(m[1], "O grave abaixo de 120 Hz estava aberto em estéreo (correlação 0.13). Juntei em mono para não sumir no PA.");
    EXPECT_EQ(m[2], "A faixa tem 12.3 dB entre o pico e o volume: compressão em 3 faixas com força 50%.");
}

TEST(Busca, ParaNaPrimeiraPassadaQuandoAcerta) {
    int melhores = 0;
    const auto b = master::buscarEmpurrao(
        -8, [](double e) { return -8.05 + (e - 6); }, [&] { ++melhores; });
    EXPECT_EQ(b.empurroes, std::vector<double>{6.0});
    EXPECT_FALSE(b.passadaFinal);
    EXPECT_EQ(melhores, 1);
}

TEST(Busca, AprendeAInclinacao) {
    // Loudness grows half a dB per dB of push: the first step overshoots by slope 1, the second
    // uses the measured slope and lands.
    const auto b = master::buscarEmpurrao(-14, [](double e) { return -20 + 0.5 * e; }, [] {});
    ASSERT_GE(b.empurroes.size(), 3u);
    EXPECT_EQ(b.empurroes[0], 0.0);
    EXPECT_EQ(b.empurroes[1], 6.0);   // err 6 / slope 1
    EXPECT_EQ(b.empurroes[2], 12.0);  // err 3 / slope 0.5
    EXPECT_LT(std::fabs(b.melhorErro), 0.1);
    EXPECT_FALSE(b.passadaFinal);
}

TEST(Busca, SeisPassadasEVoltaAMelhor) {
    // The measured loudness never moves: every pass misses; the first is the best (strictly
    // closer only), and a final pass runs at its push.
    int chamadas = 0;
    const auto b = master::buscarEmpurrao(-8, [&](double) { ++chamadas; return -70.0; }, [] {});
    EXPECT_EQ(chamadas, 7);
    EXPECT_TRUE(b.passadaFinal);
    EXPECT_EQ(b.melhorEmpurrao, 6.0);
    EXPECT_EQ(b.empurroes.back(), 6.0);
    EXPECT_EQ(b.empurroes[1], 18.0);  // clamped at +18
    // A pass closer than the first but not last: the final pass returns to it.
    const std::vector<double> medidas = {-12, -8.5, -7.0, -9.0, -7.5, -9.5};
    int i = 0;
    const auto c = master::buscarEmpurrao(-8, [&](double) { return i < 6 ? medidas[i++] : 0.0; }, [] {});
    EXPECT_TRUE(c.passadaFinal);
    EXPECT_EQ(c.melhorEmpurrao, c.empurroes[1]);
    EXPECT_EQ(c.empurroes.size(), 7u);
}

TEST(Relatorio, JsonValidoEFormatos) {
    master::Resultado r;
    r.antes.lufs = -13.456;
    r.antes.picoReal = -0.004;  // never "-0.00"
    r.depois.lufs = -8;
    r.depois.lra = 0.125;  // halves up, as everywhere in the program (printf gives 0.12)
    r.ajustes.forca = 0.7;
    r.motivos = {"um \"citado\" e \\barra\\", "dois á"};
    const std::string t = master::relatorio(r);
    const std::regex forma(
        R"(^\{"antes":\{"lufs":-13\.46,"picoReal":0\.00,"lra":0\.00\},"depois":\{"lufs":-8\.00,"picoReal":-100\.00,"lra":0\.13\},)"
        R"("ajustes":\{"entradaDb":0\.00,"empurraoDb":0\.00,"graveDb":0\.00,"medioDb":0\.00,"agudoDb":0\.00,"forca":0\.70,)"
        R"("graveMono":true,"saturacao":0\.15,"largura":1\.00\},"motivos":\[.*\]\}$)");
    EXPECT_TRUE(std::regex_match(t, forma)) << t;
    const auto j = nlohmann::json::parse(t);
    EXPECT_EQ(j["motivos"][0], "um \"citado\" e \\barra\\");
    EXPECT_EQ(j["motivos"][1], "dois á");
    EXPECT_NE(t.find(R"("um \"citado\" e \\barra\\","dois á"])"), std::string::npos);
}

TEST(Masterizar, Silencio) {
    std::vector<float> l(44100 * 2, 0.0f), r(44100 * 2, 0.0f);
    const auto res = master::masterizarSinal(l.data(), r.data(), l.size(), 44100, -8, -1);
    EXPECT_EQ(res.antes.lufs, -70.0);
    EXPECT_EQ(res.antes.picoReal, -240.0);
    EXPECT_EQ(res.antes.lra, 0.0);
    EXPECT_EQ(res.ajustes.entradaDb, 24.0);
    EXPECT_EQ(res.ajustes.empurraoDb, 6.0);
    EXPECT_TRUE(res.busca.passadaFinal);
    EXPECT_EQ(res.busca.empurroes.size(), 7u);
    ASSERT_EQ(res.motivos.size(), 9u);  // 3 + all six bands off the curve
    EXPECT_NE(res.motivos[7].find("(correlação 0.00)"), std::string::npos);
    for (std::size_t i = 0; i < l.size(); ++i) ASSERT_TRUE(l[i] == 0.0f && r[i] == 0.0f);
    const auto j = nlohmann::json::parse(master::relatorio(res));
    EXPECT_EQ(j["depois"]["lufs"], -70.0);
    EXPECT_EQ(j["ajustes"]["graveMono"], true);
}

TEST(Masterizar, CurtoDemaisMasComPico) {
    auto l = sinais::seno(1000, 0.5, 44100, 0.3);
    auto r = l;
    const auto res = master::masterizarSinal(l.data(), r.data(), l.size(), 44100, -14, -1);
    EXPECT_EQ(res.antes.lufs, -70.0);
    EXPECT_EQ(res.ajustes.entradaDb, 24.0);
    EXPECT_NEAR(res.antes.picoReal, -6.02, 0.05);
    // The output is limited: no sample above the linear ceiling.
    EXPECT_LE(sinais::picoAmostra(l), std::pow(10, (-1 - master::Limitador::MARGEM_DB) / 20) * (1 + 1e-6));
}

TEST(Masterizar, NadaEscritoSemQuadros) {
    float l = 0.5f, r = 0.5f;
    const auto res = master::masterizarSinal(&l, &r, 0, 44100, -8, -1);
    EXPECT_EQ(l, 0.5f);
    EXPECT_EQ(res.antes.lufs, -70.0);
}

TEST(Masterizar, EntradaInvalida) {
    float l = 0, r = 0;
    EXPECT_THROW(master::masterizarSinal(&l, &r, 1, 0, -8, -1), std::invalid_argument);
    EXPECT_THROW(master::masterizarSinal(&l, &r, 1, std::nan(""), -8, -1), std::invalid_argument);
    EXPECT_THROW(master::masterizarSinal(&l, &r, 1, 44100, std::nan(""), -1), std::invalid_argument);
    // Non-finite samples are silence, not a poisoned master.
    auto m = sinais::musica(44100, 2);
    m.l[1000] = std::nanf("");
    m.r[2000] = INFINITY;
    master::masterizarSinal(m.l.data(), m.r.data(), m.size(), 44100, -8, -1);
    for (std::size_t i = 0; i < m.size(); ++i) ASSERT_TRUE(std::isfinite(m.l[i]) && std::isfinite(m.r[i]));
}

// The same search run the plain way: every pass frame by frame through the chain (the pre-push
// stages' output rounded to float, as the replay keeps it), output in doubles, true peak from the
// chain's own output detector in the last pass.
std::vector<float> masterIngenuo(const sinais::Estereo& in, double fs, const master::Resultado& ref,
                                 double& picoReal) {
    master::Corrente c;
    c.ajustes = ref.ajustes;
    std::vector<double> ol(in.size()), orr(in.size());
    for (double e : ref.busca.empurroes) {
        c.ajustes.empurraoDb = e;
        c.preparar(fs);
        const std::size_t lat = c.latencia();
        for (std::size_t i = 0; i < in.size() + lat; ++i) {
            double l = i < in.size() ? in.l[i] : 0.0, r = i < in.size() ? in.r[i] : 0.0;
            c.processarAntes(l, r);
            l = static_cast<float>(l);
            r = static_cast<float>(r);
            c.processarDepois(l, r);
            if (i >= lat) ol[i - lat] = l, orr[i - lat] = r;
        }
        picoReal = master::dbtp(c.detector().maximo());
    }
    return std::vector<float>(ol.begin(), ol.end());
}

TEST(Masterizar, ReusoDaPrimeiraPassadaEhExato) {
    // The second input ends in a full-scale burst inside a partial block of the chain (120 of 128
    // frames), so that what the passes run after the input's end (silence) reaches the limiter.
    const double fs = 44100;
    auto estouro = sinais::musica(fs, (1034 * 128 + 120) / fs, 0.3);
    for (std::size_t i = estouro.size() - 120; i < estouro.size(); ++i)
        estouro.l[i] = estouro.r[i] = (i / 10) % 2 ? 1.0f : -1.0f;
    for (const auto& in : {sinais::musica(fs, 6, 0.3), estouro}) {
        SCOPED_TRACE(in.size());
        auto out = in;
        const auto res = master::masterizarSinal(out.l.data(), out.r.data(), out.size(), fs, -8, -1);
        EXPECT_GE(res.busca.empurroes.size(), 2u);
        double picoReal = 0;
        EXPECT_EQ(out.l, masterIngenuo(in, fs, res, picoReal));
        // The report measures the float output it delivers; the chain's detector saw the doubles.
        EXPECT_NEAR(res.depois.picoReal, picoReal, 1e-5);

        // The replay from a temporary file (no memory allowed) gives the same master and report.
        auto emArquivo = in;
        const auto resArquivo =
            master::masterizarSinal(emArquivo.l.data(), emArquivo.r.data(), emArquivo.size(), fs, -8, -1, 0);
        EXPECT_EQ(emArquivo.l, out.l);
        EXPECT_EQ(emArquivo.r, out.r);
        EXPECT_EQ(master::relatorio(resArquivo), master::relatorio(res));
    }
}

// A source that gives its frames in uneven pieces, and a destination that keeps what it is handed.
struct FontePedacos final : master::Fonte {
    const sinais::Estereo& s;
    std::size_t pos = 0, vez = 0, previstos = 0;
    int voltas = 0;
    explicit FontePedacos(const sinais::Estereo& e) : s(e) {}
    std::size_t quadrosPrevistos() const override { return previstos; }
    void voltar() override {
        pos = 0;
        ++voltas;
    }
    std::size_t ler(float* l, float* r, std::size_t max) override {
        static constexpr std::size_t tamanhos[] = {1, 1000, 7, 8191, 8192, 333, 127};
        const std::size_t k = std::min({max, tamanhos[vez++ % 7], s.size() - pos});
        std::copy_n(s.l.data() + pos, k, l);
        std::copy_n(s.r.data() + pos, k, r);
        pos += k;
        return k;
    }
};

struct DestinoGuardado final : master::Destino {
    std::vector<float> l, r;
    std::size_t anunciados = 0;
    int vezes = 0;
    std::vector<std::pair<int, double>> progressos;
    void progresso(int passada, double fracao) override { progressos.emplace_back(passada, fracao); }
    void comecar(std::size_t quadros) override {
        l.clear();
        r.clear();
        anunciados = quadros;
        ++vezes;
    }
    void escrever(const float* a, const float* b, std::size_t n) override {
        l.insert(l.end(), a, a + n);
        r.insert(r.end(), b, b + n);
    }
};

TEST(Masterizar, EmFluxoIgualAoEmMemoria) {
    // A stream read in pieces of every size around the chain's blocks gives the master and the
    // report of the whole signal in memory, wherever the replay and the passes' outputs are kept.
    const double fs = 44100;
    const auto in = sinais::musica(fs, 6, 0.3);
    auto memoria = in;
    const auto res = master::masterizarSinal(memoria.l.data(), memoria.r.data(), memoria.size(), fs, -8, -1);
    ASSERT_GE(res.busca.empurroes.size(), 2u);
    // The outputs kept until the end (memory for all, for the replay alone, for nothing), or every
    // pass written to the destination (the destination starts over with each).
    struct Caso {
        std::size_t memoria, guarda;
        bool direto;
    };
    const std::size_t tudo = master::LIMITE_GUARDA_MASTER;
    for (const Caso& k : {Caso{master::LIMITE_MEMORIA_MASTER, tudo, false}, Caso{(in.size() + 300) * 8, tudo, false},
                          Caso{0, tudo, false}, Caso{master::LIMITE_MEMORIA_MASTER, 0, true}}) {
        SCOPED_TRACE(::testing::Message() << k.memoria << " " << k.guarda);
        FontePedacos fonte(in);
        DestinoGuardado destino;
        const auto resFluxo = master::masterizarFluxo(fonte, destino, fs, -8, -1, k.memoria, k.guarda);
        EXPECT_EQ(fonte.voltas, 2);  // the analysis and the first pass
        EXPECT_EQ(destino.vezes, k.direto ? static_cast<int>(res.busca.empurroes.size()) : 1);
        EXPECT_EQ(destino.anunciados, in.size());
        EXPECT_EQ(destino.l, memoria.l);
        EXPECT_EQ(destino.r, memoria.r);
        EXPECT_EQ(master::relatorio(resFluxo), master::relatorio(res));
    }
}

TEST(Masterizar, ProgressoDeCadaPassada) {
    // The listening, then each pass in order, each growing to exactly 1, never beyond; the
    // listening's fractions come only from a source that expects a length (here a wrong one: the
    // fraction stops at 1 instead of passing it).
    const double fs = 44100;
    const auto in = sinais::musica(fs, 4, 0.3);
    for (const std::size_t previstos : {std::size_t{0}, in.size(), in.size() / 2}) {
        SCOPED_TRACE(previstos);
        FontePedacos fonte(in);
        fonte.previstos = previstos;
        DestinoGuardado destino;
        const auto res = master::masterizarFluxo(fonte, destino, fs, -8, -1);
        const int passadas = static_cast<int>(res.busca.empurroes.size());
        ASSERT_FALSE(destino.progressos.empty());
        EXPECT_EQ(destino.progressos.front().first, 0);
        EXPECT_EQ(destino.progressos.back(), std::make_pair(passadas, 1.0));
        int fins = 0;
        for (std::size_t i = 0; i < destino.progressos.size(); ++i) {
            const auto [p, f] = destino.progressos[i];
            EXPECT_GE(f, 0.0);
            EXPECT_LE(f, 1.0);
            if (i == 0) continue;
            const auto [p0, f0] = destino.progressos[i - 1];
            if (p == p0) {
                EXPECT_GE(f, f0);
            } else {
                EXPECT_EQ(p, p0 + 1);  // the one before ended the previous stage at 1
                EXPECT_EQ(f0, 1.0);
                ++fins;
            }
        }
        EXPECT_EQ(fins, passadas);
        if (previstos == 0) {
            EXPECT_EQ(destino.progressos.front(), std::make_pair(0, 1.0));  // no length: done at once
        }
    }
}

TEST(Busca, PrimeiroPassoComAInclinacaoDada) {
    // Loudness rises 0.6 LU per dB: told so after the first pass, the search lands on the second.
    int perguntas = 0;
    const auto b = master::buscarEmpurrao(
        -8, [](double e) { return -11 + 0.6 * (e - 6); }, [] {}, [&] { ++perguntas; return 0.6; });
    ASSERT_EQ(b.empurroes.size(), 2u);
    EXPECT_DOUBLE_EQ(b.empurroes[1], 11.0);
    EXPECT_EQ(perguntas, 1);
    EXPECT_EQ(master::inclinacaoProvavel(0.0), 1.0);
    EXPECT_EQ(master::inclinacaoProvavel(1.5), 0.6);
}

TEST(Masterizar, MusicaChegaAoAlvoSobOTeto) {
    for (const char* modo : {"pista", "streaming"}) {
        const auto& alvo = master::alvoDe(modo);
        auto m = sinais::musica(48000, 20, 0.2);
        const auto res = master::masterizarSinal(m.l.data(), m.r.data(), m.size(), 48000, alvo.lufs, alvo.teto);
        EXPECT_NEAR(res.depois.lufs, alvo.lufs, 0.1) << modo;
        EXPECT_LE(res.depois.picoReal, alvo.teto) << modo;
        const auto a = master::analisarSinal(m.l.data(), m.r.data(), m.size(), 48000);
        EXPECT_NEAR(a.lufs, alvo.lufs, 0.15) << modo;  // the output cut to the input length
        EXPECT_LE(a.picoReal, alvo.teto + 0.05) << modo;
        EXPECT_LE(res.busca.empurroes.size(), 7u);
    }
}

TEST(Servico, AmostrasSemSentidoSaoRecusadas) {
    // Audio that holds no sound a file could mean is refused with the reason, not measured into
    // figures; loud but real audio (+12 dB over full scale, a float file) is mastered.
    struct Caso {
        float valor;
        const char* texto;  // empty: accepted
    };
    const Caso casos[] = {
        {std::nanf(""), "amostras inválidas"},
        {INFINITY, "amostras inválidas"},
        {-INFINITY, "amostras inválidas"},
        {3e38f, "+60 dB"},
        {-1001.0f, "+60 dB"},
        {4.0f, ""},
    };
    for (const Caso& k : casos) {
        SCOPED_TRACE(k.valor);
        master::Mix mix;
        mix.canais = {sinais::seno(440, 0.5, 44100, 1), sinais::seno(440, 0.5, 44100, 1)};
        mix.canais[1][100] = k.valor;
        std::string erro;
        try {
            const auto m = master::masterizarAgora(std::move(mix), "pista");
            EXPECT_LE(m.info.depois.picoReal, -1.0);
        } catch (const std::runtime_error& e) {
            erro = e.what();
        }
        if (*k.texto)
            EXPECT_NE(erro.find(k.texto), std::string::npos) << erro;
        else
            EXPECT_EQ(erro, "");
    }
}

}  // namespace
