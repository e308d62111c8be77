// Bad graph files: every error names its culprit, never crashes, and is an ErroGrafo.
#include <gtest/gtest.h>

#include <string>

#include "grafo/graph-json.h"

using namespace audio;
using namespace grafo;
using nlohmann::json;

namespace {

// One row of the table: a graph text that renderGraphJson must refuse, and a fragment its
// ErroGrafo message must contain. The nome field also becomes the test's name.
struct Ruim {
    const char* nome;
    const char* grafo;
    const char* culpado;  // text the message must contain
};

// Parameterised over Ruim, so each table row runs ErrorNamesTheCulprit as a test of its own.
class GrafosRuins : public ::testing::TestWithParam<Ruim> {};

}  // namespace

TEST_P(GrafosRuins, ErrorNamesTheCulprit) {
    const Ruim& r = GetParam();
    // Every table text is well-formed JSON, so parsing succeeds and only the graph reader is under
    // test. A malformed row would throw the JSON library's own error here, outside the try, and
    // fail the test.
    const json g = json::parse(r.grafo);
    try {
        // Each row must end in ErroGrafo. Any other exception type escapes the catch, and gtest
        // reports it as a failure.
        renderGraphJson(g);
        // Reaching this line means the graph was accepted. FAIL records that and returns from the
        // test.
        FAIL() << "aceitou " << r.grafo;
    } catch (const ErroGrafo& e) {
        // A substring match on the message. For example, the LigacaoSemDestino row passes only if
        // the text contains "x" não existe, naming the missing end of the connection.
        EXPECT_NE(std::string(e.what()).find(r.culpado), std::string::npos) << e.what();
    }
}

// The lambda names each instance after its nome, so a failure reads as
// Tabela/GrafosRuins.ErrorNamesTheCulprit/IdRepetido.
INSTANTIATE_TEST_SUITE_P(
    Tabela, GrafosRuins,
    ::testing::Values(
        Ruim{"TipoDesconhecido", R"({"length":128,"nodes":[{"id":"a","type":"oscilador"}]})", "\"oscilador\""},
        Ruim{"LigacaoSemDestino", R"({"length":128,"nodes":[{"id":"a","type":"gain"}],"connections":[["a","x"]]})",
             "\"x\" não existe"},
        Ruim{"LigacaoSemOrigem", R"({"length":128,"connections":[["y","destination"]]})", "\"y\" não existe"},
        Ruim{"ParamInexistente", R"({"length":128,"nodes":[{"id":"a","type":"gain"}],"connections":[["a","a.pan"]]})",
             "\"pan\""},
        Ruim{"BufferAusente", R"({"length":128,"nodes":[{"id":"s","type":"bufferSource","options":{"buffer":"b"}}]})",
             "buffer \"b\""},
        Ruim{"ChaveDesconhecida", R"({"length":128,"nodes":[{"id":"a","type":"gain","opcoes":{}}]})", "\"opcoes\""},
        Ruim{"SemLength", R"({"nodes":[]})", "length"},
        // Found by the fuzzer: a buffer with neither data nor generator was read past its keys.
        Ruim{"BufferSemDadosNemGerador", R"({"length":128,"buffers":{"b":{"channels":1,"length":4}}})",
             "\"generator\""},
        Ruim{"IdRepetido", R"({"length":128,"nodes":[{"id":"a","type":"gain"},{"id":"a","type":"gain"}]})", "nó \"a\""},
        Ruim{"TempoNegativo",
             R"({"length":128,"nodes":[{"id":"a","type":"gain","params":{"gain":{"events":[["setValueAtTime",1,-1]]}}}]})",
             "events[0]"},
        Ruim{"RampaExpParaZero",
             R"({"length":128,"nodes":[{"id":"a","type":"gain","params":{"gain":{"events":[["exponentialRampToValueAtTime",0,1]]}}}]})",
             "exponentialRampToValueAtTime"},
        Ruim{"EventoDesconhecido",
             R"({"length":128,"nodes":[{"id":"a","type":"gain","params":{"gain":{"events":[["rampa",1,1]]}}}]})",
             "\"rampa\""},
        Ruim{"StartEmNaoFonte", R"({"length":128,"nodes":[{"id":"a","type":"gain","start":0}]})", "start/stop"},
        Ruim{"SaidaInexistente",
             R"({"length":128,"nodes":[{"id":"a","type":"gain"}],"connections":[["a","destination",3]]})", "saída 3"},
        Ruim{"MaxDelayZero", R"({"length":128,"nodes":[{"id":"d","type":"delay","options":{"maxDelayTime":0}}]})",
             "nó \"d\""},
        Ruim{"CurvaDeUmPonto", R"({"length":128,"nodes":[{"id":"w","type":"waveShaper","options":{"curve":[1]}}]})",
             "nó \"w\""},
        Ruim{"NaoNumero", R"({"length":128,"nodes":[{"id":"a","type":"gain","params":{"gain":{"value":"x"}}}]})",
             "gain.value"},
        Ruim{"SuspensaoRuim",
             R"({"length":1024,"nodes":[{"id":"o","type":"oscillator","start":0}],"suspends":[{"time":0.001,"connections":[["o","z"]]}]})",
             "suspends[0]"},
        Ruim{"TaxaDoBufferNoConvolver",
             R"({"length":128,"buffers":{"b":{"length":10,"generator":"noise","sampleRate":22050}},"nodes":[{"id":"c","type":"convolver","options":{"buffer":"b"}}]})",
             "nó \"c\""}),
    [](const auto& i) { return std::string(i.param.nome); });

// A path that cannot be opened must also come out as ErroGrafo, not as a file-system exception.
TEST(GrafoJson, UnreadableFileIsAGraphError) {
    EXPECT_THROW(renderGraphFile("/nao/existe/grafo.json"), ErroGrafo);
}
