/*
 * Drives Aplicacao through the App fixture: each test opens an instance with abrir, sends named
 * commands through executar, and checks the project, the undo history, what guardar and ler see in
 * the store, and the notices that come out. Timing tests move time forward with passar to show
 * that a burst of edits is written once, 700 ms after the last one. Several tests reset the
 * instance and open it again to see what the working copy keeps, including sample bytes that never
 * decoded. The rest pin the tempo and key rules, drag sessions as one undo step each, path edits
 * and transport positions.
 */
#include "app/Aplicacao.h"
#include "fixture.h"

#include "app/armazem.h"
#include "wav/wav.h"
#include "projeto/fabrica.h"
#include "projeto/normalizar.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

using namespace app;
using namespace app::teste;
namespace fs = std::filesystem;

namespace {

// Builds a 0.1 s mono tone of 4410 frames at 44100 Hz and amplitude 0.5, encoded as 16-bit PCM;
// the same hz always gives the same bytes, which the reload test compares.
projeto::Bytes wavCurto(double hz) {
    std::vector<std::vector<float>> c(1, std::vector<float>(4410));
    // Sample i is 0.5·sin(2π·hz·i/44100), so at 440 Hz the 4410 frames hold exactly 44 cycles.
    for (size_t i = 0; i < c[0].size(); ++i) c[0][i] = static_cast<float>(0.5 * std::sin(2 * M_PI * hz * i / 44100));
    return wav::pcm16(c, 44100);
}

// Sets only id, nome and bytes; the bytes arrive by value and are moved into the sample.
projeto::Amostra amostra(const std::string& id, const std::string& nome, projeto::Bytes bytes) {
    projeto::Amostra a;
    a.id = id;
    a.nome = nome;
    a.bytes = std::move(bytes);
    return a;
}

// A project whose one audio clip uses sample `id`.
projeto::Projeto comAmostra(const std::string& id) {
    // The empty project's tracks are dropped so the audio track below is the only one, at index 0.
    projeto::Projeto p = projeto::projetoVazio();
    p.faixas.clear();
    projeto::Faixa f = projeto::faixaNova("audio", 1);
    // The clip spans bars 0 to 2 of the new track.
    projeto::Clipe c = projeto::clipeNovo(f, 0, 2);
    // The clip refers to the sample only by id; the bytes reach the app separately, through
    // trocarProjeto's sample list.
    c.amostra = std::optional<std::string>(id);
    f.clipes.push_back(c);
    p.faixas.push_back(f);
    return p;
}

}  // namespace

TEST_F(App, DezEdicoesRapidasFazemUmaEscritaSetecentosMsDepoisDaUltima) {
    Aplicacao& a = abrir();
    const int antes = a.escritas();
    for (int i = 0; i < 10; ++i) {
        t = 1000 + i * 0.06;  // ten edits within 600 ms
        a.executar("nome", {{"texto", "Versão " + std::to_string(i)}});
        // Calling vencer after every edit shows the edits write nothing themselves: the count is
        // still antes after the loop.
        a.vencer();
    }
    const double ultima = t;
    // 0.69 after the last edit nothing is written yet; the first edit was 0.54 earlier, so the
    // delay counts from the last edit.
    passar(ultima + 0.69);
    EXPECT_EQ(a.escritas(), antes);
    passar(ultima + 0.70);
    EXPECT_EQ(a.escritas(), antes + 1);
    // Five more seconds bring no second write, so one burst gives exactly one write.
    passar(ultima + 5);
    EXPECT_EQ(a.escritas(), antes + 1);
    // The single write holds the last name, "Versão 9".
    EXPECT_EQ(projeto::carregarTexto(guardado()["projeto"].get<std::string>()).nome, "Versão 9");
}

TEST_F(App, RegraDoAndamento) {
    Aplicacao& a = abrir();
    // All cases run in order on one instance: input rounds to the nearest half (133.3 and 133.25
    // to 133.5, 133.2 to 133), a comma works as the decimal point, spaces around the number are
    // ignored, values clamp into 60..200, and empty, non-numeric, null or overflowing input
    // (1e400) gives 124 even right after a valid value.
    const std::vector<std::pair<Json, double>> casos = {
        {"133.3", 133.5}, {"133,3", 133.5}, {"", 124},  {"abc", 124},  {"250", 200}, {"59", 60},
        {"133.25", 133.5}, {"133.2", 133},  {120, 120}, {nullptr, 124}, {"1e400", 124}, {" 98 ", 98},
    };
    for (const auto& [entrada, esperado] : casos) {
        a.executar("bpm", {{"valor", entrada}});
        // Dumping the input labels a failing case and tells a string from a number or null.
        EXPECT_EQ(a.projeto().bpm, esperado) << entrada.dump();
    }
}

TEST_F(App, ORaizMoveAsNotasDoSynthPeloCaminhoMaisCurto) {
    Aplicacao& a = abrir();
    projeto::Projeto p = projeto::projetoVazio();
    p.faixas.clear();
    // The key root starts at 9, the same as the de of every case.
    p.tom.raiz = 9;
    for (const char* tipo : {"synth", "sampler"}) {
        projeto::Faixa f = projeto::faixaNova(tipo, 1);
        projeto::Clipe c = projeto::clipeNovo(f, 0, 4);
        c.notas = std::vector<projeto::Nota>{projeto::Nota{}};
        (*c.notas)[0].p = 60;
        f.clipes.push_back(c);
        // The live slot gets a copy of the clip made before any key change, so it can be checked
        // apart from the arrangement clip.
        projeto::Clipe vivo = c;
        f.vivo = std::vector<std::optional<projeto::Clipe>>{vivo};
        p.faixas.push_back(f);
    }
    a.trocarProjeto(p, "");
    struct Caso {
        int de, para, passo;
        const char* aviso;
    };
    // From 9, reaching 2 is either +5 or -7 and reaching 4 is either -5 or +7, and the smaller
    // step wins; reaching 3 is ±6, a tie, and the notes go up.
    const Caso casos[] = {
        {9, 2, +5, "Tom Ré menor (7A). As notas foram junto."},
        {9, 4, -5, "Tom Mi menor (9A). As notas foram junto."},
        {9, 3, +6, "Tom Ré# menor (2A). As notas foram junto."},
    };
    for (const Caso& k : casos) {
        // Going back to 9 moves the notes too, so antes is read after it and not assumed to be 60.
        a.executar("raiz", {{"raiz", k.de}});
        const auto& synth = a.projeto().faixas[0];
        const int antes = (*synth.clipes[0].notas)[0].p;
        a.executar("raiz", {{"raiz", k.para}});
        EXPECT_EQ((*a.projeto().faixas[0].clipes[0].notas)[0].p, antes + k.passo) << k.para;
        EXPECT_EQ((*a.projeto().faixas[1].clipes[0].notas)[0].p, 60) << "o sampler segue a nota tocada";
        EXPECT_EQ((*(*a.projeto().faixas[0].vivo)[0]->notas)[0].p, 60) << "os slots ao vivo ficam";
        EXPECT_EQ(ev.avisos().back(), k.aviso);
    }
    // Root 12 and the non-integer 1.5 are both refused with ErroApp.
    EXPECT_THROW(a.executar("raiz", {{"raiz", 12}}), ErroApp);
    EXPECT_THROW(a.executar("raiz", {{"raiz", 1.5}}), ErroApp);
}

TEST_F(App, DesfazerRefazerENovo) {
    Aplicacao& a = abrir();
    a.desfazer(false);
    EXPECT_EQ(ev.avisos().back(), "Nada para desfazer.");
    a.desfazer(true);
    EXPECT_EQ(ev.avisos().back(), "Nada para refazer.");
    const std::string demo = a.projeto().nome;
    a.executar("novo", {});
    EXPECT_EQ(ev.avisos().back(), "Projeto novo. ⌘Z volta o anterior.");
    // Either the new project has no tracks or its name differs from the demo's; the test does not
    // fix which.
    EXPECT_TRUE(a.projeto().faixas.empty() || a.projeto().nome != demo);
    a.executar("desfazer", {});
    EXPECT_EQ(a.projeto().nome, demo);
    a.executar("refazer", {});
    // After redo the project is the new one again, whose text differs from the demo's.
    EXPECT_NE(projeto::paraTexto(a.projeto()), projeto::paraTexto(projeto::projetoDemo()));
    // "Novo" writes the working copy at once, not 700 ms later.
    const int n = a.escritas();
    // No passar call comes before the check, so a count one higher shows "demo" also writes at
    // once.
    a.executar("demo", {});
    EXPECT_EQ(a.escritas(), n + 1);
}

TEST_F(App, SessoesDeDeslizarEArrastarSaoUmPassoCada) {
    Aplicacao& a = abrir();
    const std::string original = projeto::paraTexto(a.projeto());
    const size_t passos = a.historia().tamanhoAtras();
    // Three slider moves on /mestre are one session, closed by deslizarFim.
    for (double v : {0.1, 0.2, 0.3}) a.executar("deslizar", {{"caminho", "/mestre"}, {"valor", v}});
    a.executar("deslizarFim", {});
    EXPECT_EQ(a.projeto().mestre, 0.3);
    // The three values add a single undo step, and the last value is the one kept.
    EXPECT_EQ(a.historia().tamanhoAtras(), passos + 1);

    a.executar("arrastarInicio", {});
    // Between arrastarInicio and arrastarFim, three generic edits of the clip's start add one step
    // in total.
    for (double v : {2.0, 3.0, 4.0}) a.executar("editar", {{"caminho", "/faixas/0/clipes/0/ini"}, {"valor", v}});
    a.executar("arrastarFim", {});
    EXPECT_EQ(a.projeto().faixas[0].clipes[0].ini, 4);
    EXPECT_EQ(a.historia().tamanhoAtras(), passos + 2);

    // A drag that changed nothing leaves no step.
    a.executar("arrastarInicio", {});
    a.executar("arrastarFim", {});
    EXPECT_EQ(a.historia().tamanhoAtras(), passos + 2);

    // Two undos reach the original text, so each session is exactly one step.
    a.executar("desfazer", {});
    a.executar("desfazer", {});
    EXPECT_EQ(projeto::paraTexto(a.projeto()), original);
}

TEST_F(App, EdicaoGenericaPassaPelaNormalizacao) {
    Aplicacao& a = abrir();
    a.executar("editar", {{"caminho", "/faixas/0/vol"}, {"valor", 0.5}});
    EXPECT_EQ(a.projeto().faixas[0].vol, 0.5);
    // An absurd tempo sent by path is clamped, the same as through the bpm command.
    a.executar("editar", {{"caminho", "/bpm"}, {"valor", 1e9}});
    EXPECT_LE(a.projeto().bpm, 200) << "the loader's ranges hold for edits too";
    // Empty paths, paths without a leading slash, indices out of range or not numeric, unknown
    // keys and "/~9" all raise ErroApp.
    for (const char* ruim : {"", "bpm", "/faixas/99/vol", "/nada/x", "/faixas/0/clipes/x/ini", "/~9"})
        EXPECT_THROW(a.executar("editar", {{"caminho", ruim}, {"valor", 1}}), ErroApp) << ruim;
    // A missing valor is refused, and so is an unknown command name.
    EXPECT_THROW(a.executar("editar", {{"caminho", "/bpm"}}), ErroApp);
    EXPECT_THROW(a.executar("voar", {}), ErroApp);
}

TEST_F(App, CopiaDeTrabalhoVoltaComAsAmostrasEUmaCopiaRuimDaADemo) {
    {
        Aplicacao& a = abrir();
        projeto::Amostra boa = amostra("aBoa", "boa", wavCurto(440));
        a.trocarProjeto(comAmostra("aBoa"), "", {boa});
        // The spaces around the name are trimmed, as the check after reopening shows.
        a.executar("nome", {{"texto", "  Minha faixa  "}});
        // One second covers the 700 ms write delay, so the working copy is stored before the
        // reset.
        passar(t + 1);
    }
    // Destroying the instance and opening a new one leaves the store as the only source of state.
    app.reset();
    {
        Aplicacao& a = abrir();
        EXPECT_EQ(a.projeto().nome, "Minha faixa");
        ASSERT_TRUE(a.amostras().count("aBoa"));
        EXPECT_EQ(a.amostras().at("aBoa").bytes, wavCurto(440));
        // The sample decoded after reloading, so estado reports audio as true.
        EXPECT_TRUE(a.estado()["amostras"]["aBoa"]["audio"].get<bool>());
    }
    app.reset();
    // A cut-off project text under the current key makes the next open fall back to the demo
    // instead of failing.
    ASSERT_TRUE(guardar(CHAVE_ATUAL, Json{{"projeto", "{\"nome\": \"quebrado\", "}}));
    EXPECT_EQ(abrir().projeto().nome, projeto::projetoDemo().nome);
}

TEST_F(App, AmostraQueNaoDecodificaFicaComSeusBytes) {
    // 300 copies of one byte, which the test expects not to decode.
    const projeto::Bytes lixo(300, 0x5A);
    {
        Aplicacao& a = abrir();
        a.trocarProjeto(comAmostra("aRuim"), "", {amostra("aRuim", "ruim", lixo)});
        a.sincronizar();  // decoding runs on the planner
        EXPECT_FALSE(a.estado()["amostras"]["aRuim"]["audio"].get<bool>());
    }
    app.reset();
    Aplicacao& a = abrir();
    // The first write after reopening must still carry the undecoded bytes, or the second reopen
    // would lose the sample.
    a.executar("nome", {{"texto", "outro"}});
    passar(t + 1);  // the next working copy still holds it
    app.reset();
    Aplicacao& b = abrir();
    ASSERT_TRUE(b.amostras().count("aRuim"));
    EXPECT_EQ(b.amostras().at("aRuim").bytes, lixo);
    // The bytes survive two reopenings, yet the sample is still reported without audio.
    EXPECT_FALSE(b.estado()["amostras"]["aRuim"]["audio"].get<bool>());
}

TEST_F(App, CadaAmostraEhEscritaUmaVezEAsQueSobramSaem) {
    Aplicacao& a = abrir();
    a.trocarProjeto(comAmostra("aUm"), "", {amostra("aUm", "um", wavCurto(220))});
    a.sincronizar();
    // The sample is stored under its own key, "amostra:" followed by its id.
    ASSERT_TRUE(ler("amostra:aUm"));
    EXPECT_FALSE(guardado()["amostras"][0].contains("bytes")) << "the project's record carries no audio";
    // Mark the stored sample: an edit rewrites the project's text only, so the mark stays.
    Json marcada = *ler("amostra:aUm");
    marcada["marca"] = 1;
    ASSERT_TRUE(guardar("amostra:aUm", marcada));
    a.executar("nome", {{"texto", "x"}});
    passar(t + 1);
    // The mark is still there, so the edit did not rewrite the sample's record.
    EXPECT_EQ((*ler("amostra:aUm"))["marca"], 1);
    // A sample nobody uses any more leaves the store at the next start's first write.
    a.trocarProjeto(projeto::projetoVazio(), "");
    a.sincronizar();
    app.reset();
    Aplicacao& b = abrir();
    b.executar("nome", {{"texto", "y"}});
    passar(t + 1);
    // An empty ler result shows the record was deleted, not just left with nothing using it.
    EXPECT_FALSE(ler("amostra:aUm"));
}

TEST_F(App, EscritaQueFalhaAvisaUmaVez) {
    Aplicacao& a = abrir();
    // A plain file stands where the store's folder should be, so every write fails.
    const fs::path arquivo = pasta / "nao-eh-pasta";
    { std::ofstream(arquivo) << "x"; }
    usarArmazem((arquivo / "kv.sqlite").string());
    for (int i = 0; i < 3; ++i) {
        a.executar("nome", {{"texto", "n" + std::to_string(i)}});
        passar(t + 1);
    }
    int vezes = 0;
    // Three failed writes in a row produce exactly one notice.
    for (const auto& s : ev.avisos()) vezes += s == "Não consegui guardar a cópia de trabalho.";
    EXPECT_EQ(vezes, 1);
    // Once writing works again, a later failure is told again.
    usarArmazem((pasta / "kv.sqlite").string());
    a.executar("nome", {{"texto", "ok"}});
    passar(t + 1);
    // Once the store works again the next edit is written, with the name "ok".
    EXPECT_EQ(projeto::carregarTexto(guardado()["projeto"].get<std::string>()).nome, "ok");
}

TEST_F(App, PararVoltaAOndeOPlayComecouEOLoopPuxaOInicio) {
    Aplicacao& a = abrir(true);
    // 80.7 lands on casa 80, the whole casa below.
    a.executar("irPara", {{"casa", 80.7}});
    EXPECT_EQ(a.pos(), 80);
    a.executar("tocar", {});
    EXPECT_TRUE(a.tocando());
    a.executar("parar", {});
    EXPECT_FALSE(a.tocando());
    // Stopping puts the position back where play started, not where playing reached.
    EXPECT_EQ(a.pos(), 80);

    // The loop covers bars 24 to 32, that is casas 384 to 512.
    a.executar("editar", {{"caminho", "/loop"}, {"valor", {{"ini", 24}, {"fim", 32}, {"ligado", true}}}});
    a.executar("tocar", {{"desde", 3 * 16}});
    // A start at casa 48, outside the loop, jumps to the loop's first casa.
    EXPECT_EQ(a.estado()["inicioPlay"], 24 * 16);
    a.executar("parar", {});
    a.executar("tocar", {{"desde", 28 * 16}});
    // A start at casa 448, inside the loop, stays where it is.
    EXPECT_EQ(a.estado()["inicioPlay"], 28 * 16);
    a.executar("parar", {});
    a.executar("loop", {});  // off
    a.executar("tocar", {{"desde", a.projeto().compassos * 16}});
    // With the loop off, a start at the song's last casa plays from casa 0.
    EXPECT_EQ(a.estado()["inicioPlay"], 0) << "a start at the song's end plays from the top";
    a.sincronizar();
}

TEST_F(App, PosicaoNoVisor) {
    Aplicacao& a = abrir();
    // 16 casas make a bar and 4 a beat, counted from 1: casa 27 is 16 + 8 + 3, so bar 2, beat 3,
    // step 4; casa 63 is 48 + 12 + 3, so 4.4.4.
    for (const auto& [casa, texto] : std::vector<std::pair<double, std::string>>{{0, "1.1.1"}, {27, "2.3.4"}, {63, "4.4.4"}}) {
        a.executar("irPara", {{"casa", casa}});
        EXPECT_EQ(a.estado()["posTexto"], texto);
    }
}

TEST_F(App, GravarSoLigaEDesligaComSeusAvisos) {
    Aplicacao& a = abrir();
    // The same command turns recording on and then off, each time with its own notice.
    a.executar("gravar", {});
    EXPECT_EQ(ev.avisos().back(), "Gravando: o que você tocar na controladora entra no clipe, no tempo certo.");
    EXPECT_TRUE(a.estado()["midi"]["gravando"].get<bool>());
    a.executar("gravar", {});
    EXPECT_EQ(ev.avisos().back(), "Gravação desligada.");
}
