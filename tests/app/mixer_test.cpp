/*
 * Exercises the mixer and automation commands of Aplicacao through executar, reading the results
 * back from the project, the undo history and the collected events. Fader and master drags clamp
 * their values and become one undo step when mixerFim closes them. Effect cards are added, set,
 * toggled, removed and reordered. Automation lanes pick a target, create, drag and delete points,
 * and clear them. Tests look tracks up by name in the project that abrir opens, and the pure
 * helpers fmtFx, alvoVisto and laneJson are checked directly on hand-built values.
 */
#include "app/Aplicacao.h"
#include "app/mixer.h"
#include "fixture.h"

#include "projeto/catalogo.h"
#include "projeto/fabrica.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

using namespace app;
using namespace app::teste;

namespace {

// Linear search by name. A missing track records a non-fatal failure and falls back to index 0, so
// the test keeps running.
std::size_t indice(const Aplicacao& a, const std::string& nome) {
    const auto& fs = a.projeto().faixas;
    for (std::size_t i = 0; i < fs.size(); ++i)
        if (fs[i].nome == nome) return i;
    ADD_FAILURE() << "sem a faixa " << nome;
    return 0;
}

// Returns a reference into the live project, so tests call it again after commands instead of
// keeping an older one.
const projeto::Faixa& faixa(const Aplicacao& a, const std::string& nome) { return a.projeto().faixas[indice(a, nome)]; }

// The bass's automation lane, open on a target: the track's index and id.
std::pair<std::size_t, std::string> abrirLane(Aplicacao& a, const std::string& alvo) {
    const std::size_t i = indice(a, "Baixo");
    const std::string fid = a.projeto().faixas[i].id;
    // Opens the lane first, then chooses which target it shows.
    a.executar("faixaAlternar", {{"f", fid}, {"campo", "auto"}});
    a.executar("autoAlvo", {{"f", fid}, {"alvo", alvo}});
    return {i, fid};
}

// Copies the points and gives an empty list when the track has no entry for the key, so before and
// after snapshots can be indexed and compared.
std::vector<projeto::Ponto> pontos(const projeto::Faixa& f, const std::string& chave) {
    const auto* p = f.pontos(chave);
    return p ? *p : std::vector<projeto::Ponto>{};
}

}  // namespace

// Worked cases: an empty unit prints a percent (0.25 is 25%). 999.94 Hz prints 999.9Hz while
// 999.96 rounds up to 1.0k. -0.04 dB rounds to 0dB with no sign.
TEST(Mixer, TextoDosCartoes) {
    const struct {
        double v;
        const char* un;
        const char* esperado;
    } casos[] = {
        {0.25, "", "25%"},        {1, "", "100%"},          {20, "Hz", "20Hz"},      {8000, "Hz", "8.0k"},
        {999.94, "Hz", "999.9Hz"}, {999.96, "Hz", "1.0k"},   {18000, "Hz", "18.0k"},  {-18, "dB", "-18dB"},
        {-0.3, "dB", "-0.3dB"},   {-0.04, "dB", "0dB"},     {4, ":1", "4:1"},        {2.2, "s", "2.2s"},
        {0.5, "ms", "0.5ms"},
    };
    for (const auto& c : casos) EXPECT_EQ(fmtFx(c.v, c.un), c.esperado) << c.v << " " << c.un;
}

// Three fader moves and one mixerFim make a single undo step, and undo restores the volume from
// before the drag.
TEST_F(App, FaderEMasterSaoUmPassoPorArrasteDentroDosLimites) {
    auto& a = abrir();
    const std::size_t baixo = indice(a, "Baixo");
    const std::string fid = a.projeto().faixas[baixo].id;
    const std::size_t antes = a.historia().tamanhoAtras();
    const double volAntes = a.projeto().faixas[baixo].vol;
    for (double v : {0.5, 0.4, 0.3}) a.executar("mixer", {{"f", fid}, {"campo", "vol"}, {"valor", v}});
    a.executar("mixerFim", Json::object());
    EXPECT_DOUBLE_EQ(a.projeto().faixas[baixo].vol, 0.3);
    EXPECT_EQ(a.historia().tamanhoAtras(), antes + 1);
    EXPECT_EQ(ultimoEstado(ev)["redesenhar"], "tudo");  // the arrangement's header follows on release
    a.executar("desfazer", Json::object());
    EXPECT_DOUBLE_EQ(a.projeto().faixas[baixo].vol, volAntes);

    // Out-of-range values stop at the control's ends.
    const struct {
        const char* campo;
        double valor, esperado;
    } casos[] = {{"vol", 5, 1}, {"pan", -3, -1}, {"rev", -1, 0}, {"eco", 2, 1}, {"duck", 0.25, 0.25}, {"mestre", 1.5, 1.2}};
    // vol, eco and rev are held to 0..1 and pan to -1..1. Duck 0.25 is in range and kept, and the
    // master stops at 1.2.
    for (const auto& c : casos) {
        Json args{{"campo", c.campo}, {"valor", c.valor}};
        // The master is a project field, so its command carries no track id.
        if (std::string(c.campo) != "mestre") args["f"] = fid;
        a.executar("mixer", args);
        const auto& f = a.projeto().faixas[baixo];
        const double lido = std::string(c.campo) == "vol"   ? f.vol
                            : std::string(c.campo) == "pan" ? f.pan
                            : std::string(c.campo) == "rev" ? f.rev
                            : std::string(c.campo) == "eco" ? f.eco
                            : std::string(c.campo) == "duck" ? f.duck
                                                             : a.projeto().mestre;
        EXPECT_DOUBLE_EQ(lido, c.esperado) << c.campo;
    }
    // Closes the drag opened by the clamping cases before the two refusals: an unknown field and
    // an unknown track id.
    a.executar("mixerFim", Json::object());
    EXPECT_THROW(a.executar("mixer", {{"f", fid}, {"campo", "volume"}, {"valor", 1}}), ErroApp);
    EXPECT_THROW(a.executar("mixer", {{"f", "nao-existe"}, {"campo", "vol"}, {"valor", 1}}), ErroApp);
}

// A drag's values go to the project (and the engine) without a mirror event each; its end sends
// the state once.
TEST_F(App, FaderTocandoSoOFimDoArrasteMandaOEstado) {
    // Playback runs so the drag reaches a live engine. The count of "estado" events must not
    // change until mixerFim, which sends exactly one, with deslizando false and the final volume.
    auto& a = abrir(true);
    a.executar("tocar", Json::object());
    a.sincronizar();
    const std::string fid = faixa(a, "Baixo").id;
    auto estados = [&] {
        return std::count_if(ev.lista.begin(), ev.lista.end(), [](const auto& e) { return e.first == "estado"; });
    };
    const auto antes = estados();
    for (double v : {0.6, 0.4, 0.2}) a.executar("mixer", {{"f", fid}, {"campo", "vol"}, {"valor", v}});
    // A master move within the same drag also sends no state.
    a.executar("mixer", {{"campo", "mestre"}, {"valor", 0.5}});
    EXPECT_DOUBLE_EQ(faixa(a, "Baixo").vol, 0.2);
    EXPECT_DOUBLE_EQ(a.projeto().mestre, 0.5);
    EXPECT_EQ(estados(), antes);
    a.executar("mixerFim", Json::object());
    EXPECT_EQ(estados(), antes + 1);
    const Json e = ultimoEstado(ev);
    EXPECT_EQ(e["redesenhar"], "tudo");
    EXPECT_FALSE(e["deslizando"].get<bool>());
    EXPECT_DOUBLE_EQ(e["p"]["faixas"][indice(a, "Baixo")]["vol"].get<double>(), 0.2);
    a.sincronizar();
}

TEST_F(App, EfeitoNovoComPadroesLigaTiraEEscolhaComoTexto) {
    auto& a = abrir();
    const std::string fid = faixa(a, "Bateria").id;
    // efeitos may be absent, so the starting count treats that as zero cards.
    const std::size_t n = faixa(a, "Bateria").efeitos.value_or(std::vector<projeto::Efeito>{}).size();
    a.executar("fxPor", {{"f", fid}, {"tipo", "filtro"}});
    const auto& rack = *faixa(a, "Bateria").efeitos;
    ASSERT_EQ(rack.size(), n + 1);
    const projeto::Efeito& e = rack.back();
    // rfind at position 0 checks that the new id starts with "e".
    EXPECT_EQ(e.id.rfind("e", 0), 0u);
    EXPECT_EQ(e.tipo, "filtro");
    EXPECT_TRUE(e.liga);
    EXPECT_EQ(e.p, projeto::valorPadrao("filtro"));
    EXPECT_TRUE(e.p["tipo"].is_string());
    EXPECT_TRUE(e.p["ritmo"].is_string());
    const std::string eid = e.id;

    // A choice is stored as its text; a range as a number, clamped, and its card text comes back.
    a.executar("fxParam", {{"f", fid}, {"e", eid}, {"p", "tipo"}, {"valor", "passa-alta"}});
    a.executar("fxParam", {{"f", fid}, {"e", eid}, {"p", "ritmo"}, {"valor", "1/4"}});
    // 99999 Hz is clamped to 18000, and the command returns the card text for the stored value.
    const Json r = a.executar("fxParam", {{"f", fid}, {"e", eid}, {"p", "freq"}, {"valor", 99999}});
    // Ends the parameter drag before checking what was stored.
    a.executar("deslizarFim", Json::object());
    EXPECT_EQ(r["texto"], "18.0k");
    const projeto::Efeito& depois = faixa(a, "Bateria").efeitos->back();
    EXPECT_EQ(depois.p["tipo"], "passa-alta");
    EXPECT_EQ(depois.p["ritmo"], "1/4");
    EXPECT_TRUE(depois.p["freq"].is_number());
    EXPECT_DOUBLE_EQ(depois.p["freq"].get<double>(), 18000);
    EXPECT_EQ(ultimoEstado(ev)["fxTextos"][eid]["freq"], "18.0k");
    // Refused: a choice outside its list, a number for a choice, a parameter the filter lacks and
    // an unknown effect type.
    EXPECT_THROW(a.executar("fxParam", {{"f", fid}, {"e", eid}, {"p", "tipo"}, {"valor", "notch"}}), ErroApp);
    EXPECT_THROW(a.executar("fxParam", {{"f", fid}, {"e", eid}, {"p", "tipo"}, {"valor", 2}}), ErroApp);
    EXPECT_THROW(a.executar("fxParam", {{"f", fid}, {"e", eid}, {"p", "drive"}, {"valor", 2}}), ErroApp);
    EXPECT_THROW(a.executar("fxPor", {{"f", fid}, {"tipo", "flanger"}}), ErroApp);

    // fxLiga toggles, so the newly enabled card turns off.
    a.executar("fxLiga", {{"f", fid}, {"e", eid}});
    EXPECT_FALSE(faixa(a, "Bateria").efeitos->back().liga);
    a.executar("fxTirar", {{"f", fid}, {"e", eid}});
    EXPECT_EQ(faixa(a, "Bateria").efeitos->size(), n);
    // Once the card is removed its id is unknown, and commands on it fail.
    EXPECT_THROW(a.executar("fxLiga", {{"f", fid}, {"e", eid}}), ErroApp);
}

TEST_F(App, MoverEfeitoTrocaComOVizinhoEAsPontasSaoUmPassoCada) {
    auto& a = abrir();
    const std::string fid = faixa(a, "Pad").id;
    // The Pad's rack is emptied first, so the order starts as exactly eq, comp, reverb.
    a.executar("editar", {{"caminho", "/faixas/" + std::to_string(indice(a, "Pad")) + "/efeitos"}, {"valor", Json::array()}});
    for (const char* t : {"eq", "comp", "reverb"}) a.executar("fxPor", {{"f", fid}, {"tipo", t}});
    auto ordem = [&] {
        std::string s;
        for (const auto& e : *faixa(a, "Pad").efeitos) s += e.tipo + " ";
        return s;
    };
    // Reads the id at position k when called, so after a move it names whichever card now sits
    // there.
    auto id = [&](std::size_t k) { return (*faixa(a, "Pad").efeitos)[k].id; };
    const struct {
        std::size_t k;
        const char* lado;
        const char* depois;
    } casos[] = {
        {0, "esq", "eq comp reverb "},  // the first card has nothing before it
        {2, "dir", "eq comp reverb "},  // nor the last after it
        {1, "esq", "comp eq reverb "},
        {1, "dir", "comp reverb eq "},
    };
    // Traced: the middle card (comp) going left gives comp eq reverb. The middle card is then eq,
    // and going right swaps it with reverb. Moves off either end leave the order alone but still
    // count one undo step.
    for (const auto& c : casos) {
        const std::size_t antes = a.historia().tamanhoAtras();
        a.executar("fxMover", {{"f", fid}, {"e", id(c.k)}, {"lado", c.lado}});
        EXPECT_EQ(ordem(), c.depois) << c.k << c.lado;
        EXPECT_EQ(a.historia().tamanhoAtras(), antes + 1) << c.k << c.lado;
    }
    // Only esq and dir are accepted as sides.
    EXPECT_THROW(a.executar("fxMover", {{"f", fid}, {"e", id(0)}, {"lado", "cima"}}), ErroApp);
}

// alvoVisto keeps the chosen target while it exists. Otherwise it takes an entry with points,
// passing over keys of removed effects and empty lists. With none, it falls back to vol.
TEST(Mixer, AlvoVistoCaiParaOPrimeiroComPontosOuVolume) {
    projeto::Faixa f = projeto::faixaNova("synth");
    projeto::Efeito e;
    e.id = "e1";
    e.tipo = "filtro";
    e.p = projeto::valorPadrao("filtro");
    f.efeitos = std::vector<projeto::Efeito>{e};
    using Autos = std::vector<std::pair<std::string, std::vector<projeto::Ponto>>>;
    const struct {
        const char* caso;
        std::optional<std::string> autoVer;
        Autos autos;
        const char* visto;
    } casos[] = {
        {"o alvo escolhido existe", "fx:e1:freq", {}, "fx:e1:freq"},
        {"efeito tirado, outro alvo com pontos", "fx:sumiu:freq", Autos{{"fx:sumiu:freq", {{0, 1}}}, {"pan", {}}, {"rev", {{16, 0.5}}}}, "rev"},
        {"efeito tirado, nenhum com pontos", "fx:sumiu:freq", Autos{{"pan", {}}}, "vol"},
        {"sem escolha", std::nullopt, Autos{{"som:corte", {{0, 0.2}}}}, "som:corte"},
    };
    for (const auto& c : casos) {
        f.autoVer = c.autoVer;
        f.autos = c.autos;
        EXPECT_EQ(alvoVisto(f), c.visto) << c.caso;
    }
    // The empty lane's base line sits at the static value: the filter's 8000 Hz on its log scale.
    f.autos.reset();
    f.autoVer = "fx:e1:freq";
    // With no points, the base line is the target's normalised static value. The check uses the
    // same norm call, so the scale itself is not pinned by this test.
    const Json l = laneJson(f);
    EXPECT_NEAR(l["base"].get<double>(), automacao::norm(*automacao::alvo(f, "fx:e1:freq"), 8000), 1e-12);
    EXPECT_EQ(l["dica"], "Clique para criar pontos de filtro: frequência. Arraste para mover, Alt e clique apaga.");
}

TEST_F(App, PontoArrastadoNuncaPassaOsVizinhos) {
    auto& a = abrir();
    const auto [i, fid] = abrirLane(a, "vol");
    // fim is the song's length in casas, at 16 per bar.
    const double fim = a.projeto().compassos * 16;
    // Three points made by clicks.
    for (double c : {64.0, 128.0, 192.0}) {
        // A click without an index creates a point, and the autoFim right after makes it a plain
        // click.
        a.executar("autoInicio", {{"f", fid}, {"casa", c}, {"valor", 0.5}});
        a.executar("autoFim", Json::object());
    }
    ASSERT_EQ(pontos(a.projeto().faixas[i], "vol").size(), 3u);
    const struct {
        std::size_t ponto;
        double para, esperado;
    } casos[] = {
        {1, 10, 64},            // stops on its left neighbour (sharing its casa: a jump)
        {1, 300, 192},          // and on its right one
        {1, 100.4, 100},        // the nearest whole casa
        {0, -50, 0},            // the song's start
        {2, fim + 99, fim},     // the song's end
    };
    // Each case grabs point c.ponto and drags it with valor 2.0, which is stored as 1.0. The cases
    // run in order on the same points: point 1 goes to 64, then 192, then 100, before points 0 and
    // 2 hit the song's ends.
    for (const auto& c : casos) {
        const auto antes = pontos(a.projeto().faixas[i], "vol");
        // Passing i grabs an existing point at its current casa instead of making a new one.
        a.executar("autoInicio", {{"f", fid}, {"i", c.ponto}, {"casa", antes[c.ponto].casa}, {"valor", 0.5}});
        a.executar("autoMover", {{"casa", c.para}, {"valor", 2.0}});
        a.executar("autoFim", Json::object());
        const auto depois = pontos(a.projeto().faixas[i], "vol");
        EXPECT_DOUBLE_EQ(depois[c.ponto].casa, c.esperado) << c.para;
        EXPECT_DOUBLE_EQ(depois[c.ponto].valor, 1.0);
        // Whatever the drag, the points stay sorted by casa.
        for (std::size_t k = 1; k < depois.size(); ++k) EXPECT_LE(depois[k - 1].casa, depois[k].casa);
    }
    // The toast names the target, the value as text and the bar.
    a.executar("autoInicio", {{"f", fid}, {"i", 1}, {"casa", 100}, {"valor", 0.5}});
    // Casa 40 is 2.5 bars in, so the toast says bar 3, and 0.8 on the volume reads 80%.
    a.executar("autoMover", {{"casa", 40}, {"valor", 0.8}});
    EXPECT_EQ(ev.avisos().back(), "Volume: 80% no compasso 3");
    a.executar("autoFim", Json::object());
}

TEST_F(App, CliqueCriaPontoUmPassoEAltNoUnicoTiraOAlvo) {
    auto& a = abrir();
    const auto [i, fid] = abrirLane(a, "pan");
    const std::size_t passos = a.historia().tamanhoAtras();

    // Casa 37.6 falls in bar 3, and a pan value of 0.25 reads esquerda 50. The new point's index
    // comes back as the result.
    const Json r = a.executar("autoInicio", {{"f", fid}, {"casa", 37.6}, {"valor", 0.25}});
    EXPECT_EQ(r["i"], 0);
    EXPECT_EQ(ev.avisos().back(), "Pan: esquerda 50 no compasso 3");
    // Moving to 0.75 makes the lane's text direita 50.
    a.executar("autoMover", {{"casa", 48}, {"valor", 0.75}});
    a.executar("autoFim", Json::object());
    auto pts = pontos(a.projeto().faixas[i], "pan");
    ASSERT_EQ(pts.size(), 1u);
    EXPECT_DOUBLE_EQ(pts[0].casa, 48);
    EXPECT_EQ(a.historia().tamanhoAtras(), passos + 1);  // the whole drag is one step
    Json lane = ultimoEstado(ev)["lanes"][fid];
    EXPECT_EQ(lane["alvo"], "pan");
    EXPECT_EQ(lane["textos"], Json::array({"direita 50"}));

    // A second click on the same casa goes after the first.
    a.executar("autoInicio", {{"f", fid}, {"casa", 48}, {"valor", 0.1}});
    a.executar("autoFim", Json::object());
    pts = pontos(a.projeto().faixas[i], "pan");
    ASSERT_EQ(pts.size(), 2u);
    EXPECT_DOUBLE_EQ(pts[1].valor, 0.1);
    // Alt with an index deletes that point instead of starting a drag.
    a.executar("autoInicio", {{"f", fid}, {"i", 1}, {"casa", 48}, {"valor", 0.1}, {"alt", true}});
    EXPECT_EQ(pontos(a.projeto().faixas[i], "pan").size(), 1u);

    // Alt on the only point: the target's entry goes, so the select no longer marks it.
    const Json fim = a.executar("autoInicio", {{"f", fid}, {"i", 0}, {"casa", 48}, {"valor", 0.75}, {"alt", true}});
    // fim true reports that no drag was left open. The target's entry is gone and its select row
    // shows false, yet the lane still shows pan, with no points.
    EXPECT_EQ(fim["fim"], true);
    EXPECT_EQ(a.projeto().faixas[i].pontos("pan"), nullptr);
    lane = ultimoEstado(ev)["lanes"][fid];
    EXPECT_EQ(lane["alvos"][1], Json::array({"pan", "Pan", false}));
    EXPECT_EQ(lane["alvo"], "pan");
    EXPECT_TRUE(lane["pontos"].empty());
    EXPECT_THROW(a.executar("autoMover", {{"casa", 1}, {"valor", 1}}), ErroApp);  // the drag is over
    // Undo brings back the single point removed by the last alt.
    a.executar("desfazer", Json::object());
    EXPECT_EQ(pontos(a.projeto().faixas[i], "pan").size(), 1u);
}

// Stab's target in the opened project is expected to hold two points. autoLimpar removes that
// whole entry, and undo brings both points back.
TEST_F(App, LimparApagaOAlvoVistoEVoltaComDesfazer) {
    auto& a = abrir();
    const std::size_t i = indice(a, "Stab");
    const std::string fid = a.projeto().faixas[i].id;
    const std::string chave = *a.projeto().faixas[i].autoVer;
    ASSERT_FALSE(pontos(a.projeto().faixas[i], chave).empty());
    a.executar("autoLimpar", {{"f", fid}});
    EXPECT_EQ(a.projeto().faixas[i].pontos(chave), nullptr);
    EXPECT_EQ(ev.avisos().back(), "Automação apagada. ⌘Z traz de volta.");
    a.executar("desfazer", Json::object());
    EXPECT_EQ(pontos(a.projeto().faixas[i], chave).size(), 2u);
    // Choosing a target leaves no undo step; a target the track does not have is refused.
    const std::size_t passos = a.historia().tamanhoAtras();
    a.executar("autoAlvo", {{"f", fid}, {"alvo", "som:env"}});
    EXPECT_EQ(a.projeto().faixas[i].autoVer, "som:env");
    EXPECT_EQ(a.historia().tamanhoAtras(), passos);
    // fx:nada:freq names an effect the track lacks.
    EXPECT_THROW(a.executar("autoAlvo", {{"f", fid}, {"alvo", "fx:nada:freq"}}), ErroApp);
}
