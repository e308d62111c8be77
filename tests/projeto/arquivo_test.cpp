/*
 * Covers the project file format. arquivoProjeto writes a JSON document tagged formato "r9uvo"
 * that holds the project and, base64-encoded, only the samples it references. lerArquivoProjeto
 * rejects anything else with one message and reads back the project and samples, counting entries
 * it cannot decode. Samples it cannot decode are kept with empty bytes, so saving them again
 * writes their original data back. The tests also cover the base64 helpers and nomeArquivo's rules
 * for file names.
 */
#include "projeto/arquivo.h"

#include "projeto/fabrica.h"

#include <gtest/gtest.h>

using namespace projeto;

namespace {
// Builds a sample with name "som " plus its id and empty optional fields.
Amostra amostra(const std::string& id, Bytes b) { return Amostra{id, "som " + id, std::move(b), std::nullopt, std::nullopt}; }
}  // namespace

TEST(Arquivo, Base64) {
    struct {
        Bytes b;
        std::string codificado;
    } casos[] = {{{}, ""}, {{'a'}, "YQ=="}, {{'a', 'b'}, "YWI="}, {{'a', 'b', 'c'}, "YWJj"}, {{0xff, 0x00, 0x10}, "/wAQ"}};
    for (const auto& c : casos) {
        const Bytes& b = c.b;
        EXPECT_EQ(base64(b), c.codificado);
        // Each case must round-trip: 1 and 2 input bytes need "==" and "=" padding, and 3 bytes
        // need none.
        EXPECT_EQ(*deBase64(c.codificado), b);
    }
    // Line breaks inside the encoded text are skipped.
    EXPECT_EQ(*deBase64("YW\nJj"), (Bytes{'a', 'b', 'c'}));
    // Rejected: missing padding, too much padding, data after padding, and a character outside the
    // alphabet.
    for (const char* ruim : {"YQ", "Y===", "YQ==YQ==", "YW*j"}) EXPECT_FALSE(deBase64(ruim)) << ruim;
}

TEST(Arquivo, SoAsAmostrasUsadasVaoParaOArquivo) {
    Projeto p = projetoDemo();
    MapaAmostras mapa;
    for (const char* id : {"aClipe", "aVivo", "aSampler", "aVoz", "aSobra"})
        mapa[id] = amostra(id, Bytes{1, 2, 3, static_cast<std::uint8_t>(id[1])});
    Faixa& audio = p.faixas[4];
    Clipe c = clipeNovo(audio, 0, 4);
    c.amostra = std::optional<std::string>("aClipe");
    audio.clipes.push_back(c);
    Clipe vivo = clipeNovo(audio, 0, 1);
    vivo.amostra = std::optional<std::string>("aVivo");
    audio.vivo = std::vector<std::optional<Clipe>>{std::nullopt, vivo};
    Faixa s = faixaNova("sampler", 5);
    s.som->amostra = std::optional<std::string>("aSampler");
    p.faixas.push_back(s);
    // The four other ids are reached four ways: an audio clip, a live slot, a sampler's sound and
    // a drum voice mapping.
    p.faixas[0].som->amostras = std::vector<std::pair<std::string, std::string>>{{"kick", "aVoz"}};

    EXPECT_EQ(amostrasUsadas(p), (std::set<std::string>{"aClipe", "aVivo", "aSampler", "aVoz"}));
    std::string texto = arquivoProjeto(p, mapa);
    Json j = Json::parse(texto);
    EXPECT_EQ(j["formato"], "r9uvo");
    // aSobra is in the map but must not be written.
    EXPECT_EQ(j["amostras"].size(), 4u);

    ArquivoLido lido = lerArquivoProjeto(texto);
    EXPECT_EQ(paraTexto(lido.projeto), paraTexto(p));
    ASSERT_EQ(lido.amostras.size(), 4u);
    // Bytes come back per id after the base64 trip.
    for (const auto& a : lido.amostras) EXPECT_EQ(a.bytes, mapa[a.id].bytes) << a.id;

    Json semAudio = Json::parse(arquivoProjeto(projetoDemo(), mapa));
    EXPECT_TRUE(semAudio["amostras"].is_array());
    // With no references the key is still an empty array, not missing.
    EXPECT_TRUE(semAudio["amostras"].empty());
}

TEST(Arquivo, DocumentosQueNaoSaoProjetos) {
    const char* naoEh = "Este arquivo não é um projeto da R9 URA.";
    // Wrong formato, no projeto, a projeto without faixas, and a top-level array or string all
    // give the same message.
    for (const char* doc : {R"({"formato": "outro", "projeto": {"faixas": []}})", R"({"formato": "r9uvo"})",
                            R"({"formato": "r9uvo", "projeto": {"nome": "x"}})", R"([1, 2])", R"("r9uvo")"}) {
        try {
            lerArquivoProjeto(doc);
            ADD_FAILURE() << doc;
        } catch (const ErroProjeto& e) {
            EXPECT_STREQ(e.what(), naoEh) << doc;
        }
    }
    try {
        // Binary-looking text that is not JSON also maps to ErroProjeto.
        lerArquivoProjeto("RIFF\x01\x02 not json");
        ADD_FAILURE();
    } catch (const ErroProjeto& e) {
        EXPECT_NE(std::string(e.what()).find("não é um projeto"), std::string::npos);
    }
    // A broken sample does not stop the file from opening; versao is not looked at.
    auto lido = lerArquivoProjeto(R"({"formato": "r9uvo", "projeto": {"versao": 99, "faixas": []},
        "amostras": [{"id": "a1", "nome": "x", "dados": "@@@"}, {"id": "a2", "nome": "y", "dados": "YWJj"}, 5]})");
    // a1's bad data still yields an entry (index 0, empty bytes), and the bare 5 yields none. Both
    // count as ignored, hence 2.
    ASSERT_EQ(lido.amostras.size(), 2u);
    EXPECT_EQ(lido.amostras[1].id, "a2");
    EXPECT_EQ(lido.amostras[1].bytes, (Bytes{'a', 'b', 'c'}));
    EXPECT_EQ(lido.amostrasIgnoradas, 2u);
}

TEST(Arquivo, AmostraIlegivelVoltaIntactaAoSalvar) {
    auto lido = lerArquivoProjeto(R"({"formato": "r9uvo",
        "projeto": {"faixas": [{"tipo": "audio", "clipes": [{"id": "c", "ini": 0, "comp": 1, "amostra": "a1"}]}]},
        "amostras": [{"id": "a1", "nome": "x", "dados": "@@@ não é base64"}]})");
    ASSERT_EQ(lido.amostras.size(), 1u);
    EXPECT_TRUE(lido.amostras[0].bytes.empty());
    MapaAmostras mapa{{"a1", lido.amostras[0]}};
    const Json salvo = Json::parse(arquivoProjeto(lido.projeto, mapa));
    // The unreadable data string is written back unchanged, not re-encoded from the empty bytes.
    EXPECT_EQ(salvo["amostras"][0]["dados"], "@@@ não é base64");
    EXPECT_EQ(salvo["amostras"][0]["nome"], "x");
}

TEST(Arquivo, AninhamentoFundoNaoEhProjeto) {
    // Deep nesting in an unknown field is refused before anything walks it.
    const std::string fundo = std::string(100000, '[') + std::string(100000, ']');
    try {
        lerArquivoProjeto(R"({"formato": "r9uvo", "projeto": {"faixas": [], "x": )" + fundo + "}}");
        ADD_FAILURE();
    } catch (const ErroProjeto& e) {
        EXPECT_NE(std::string(e.what()).find("não é um projeto"), std::string::npos) << e.what();
    }
    const std::string raso = std::string(200, '[') + std::string(200, ']');
    // 200 levels are still accepted.
    EXPECT_NO_THROW(lerArquivoProjeto(R"({"formato": "r9uvo", "projeto": {"faixas": [], "x": )" + raso + "}}"));
}

TEST(Arquivo, NomesDeArquivo) {
    struct {
        std::string nome, esperado;
    } casos[] = {
        {"Minha música", "Minha música.r9uvo"},
        {"a\\b/c:d*e?f\"g<h>i|j", "a-b-c-d-e-f-g-h-i-j.r9uvo"},
        {"linha\nnova\ttab", "linha-nova-tab.r9uvo"},
        {"fim. . ", "fim.r9uvo"},
        {"", "Sem nome.r9uvo"},
        {"...", "Sem nome.r9uvo"},
        {"CON", "CON_.r9uvo"},
        {"com1", "com1_.r9uvo"},
        {"nul.backup", "nul_.backup.r9uvo"},
        {"CONSOLE", "CONSOLE.r9uvo"},
        {std::string(150, 'x'), std::string(100, 'x') + ".r9uvo"},
    };
    // Path separators, reserved symbols and control characters become "-", and trailing dots and
    // spaces are trimmed. An empty or all-dot name becomes "Sem nome". Device names like CON or
    // com1 get "_" even before another extension, but CONSOLE does not. The stem is capped at 100
    // characters.
    for (const auto& c : casos) EXPECT_EQ(nomeArquivo(c.nome, ".r9uvo"), c.esperado) << c.nome;
    // The cap counts characters, not bytes, and never splits one.
    std::string acentos;
    for (int i = 0; i < 120; ++i) acentos += "é";
    std::string r = nomeArquivo(acentos);
    // 120 two-byte "é" cut to 100 characters gives 200 bytes, and the single-argument call adds no
    // extension.
    EXPECT_EQ(r.size(), 200u);
}
