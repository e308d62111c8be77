// MIDI import into a project: track kinds, names, presets, clips, song growth up to 512 bars, the
// message, and a file without notes leaving the project as it was.
#include "compat/importar-midi.h"

#include "projeto/fabrica.h"

#include <gtest/gtest.h>

using compat::LeituraMidi;
using compat::NotaMidi;
using compat::TrilhaMidi;

namespace {

TrilhaMidi trilha(const std::string& nome, bool bateria, std::vector<NotaMidi> notas) {
    return TrilhaMidi{nome, std::move(notas), bateria};
}

// n notes of one pitch, one per beat at ppq 96, each `dur` ticks; `acorde` notes per start.
std::vector<NotaMidi> notas(int pitch, int n, std::uint64_t dur, int acorde = 1, int canal = 0) {
    std::vector<NotaMidi> r;
    for (int i = 0; i < n; ++i)
        for (int a = 0; a < acorde; ++a)
            r.push_back({static_cast<std::uint64_t>(i) * 96, pitch + a * 4, 100, canal, dur});
    return r;
}

TEST(ImportarMidi, PresetPelasNotas) {
    struct Caso {
        const char* nome;
        std::vector<NotaMidi> notas;
        const char* preset;
    };
    const std::vector<Caso> casos = {
        {"grave", notas(40, 4, 48), "baixo"},
        {"acordes graves", notas(39, 4, 48, 3), "baixo"},  // 39, 43, 47: mean 43
        {"acordes longos", notas(60, 2, 193, 3), "pad"},
        {"acordes de exatamente dois tempos", notas(60, 2, 192, 3), "stab"},
        {"linha sem acordes", notas(72, 8, 400, 2), "lead"},
    };
    for (const auto& c : casos)
        EXPECT_EQ(compat::presetDaTrilha(trilha("x", false, c.notas), 96), c.preset) << c.nome;
}

TEST(ImportarMidi, FaixasNomesClipesEAviso) {
    projeto::Projeto p = projeto::projetoVazio();
    p.compassos = 16;
    const double bpm = p.bpm;
    const size_t antes = p.faixas.size();
    LeituraMidi m;
    m.bpm = 128.5;
    std::vector<NotaMidi> bat = notas(36, 4, 12, 1, 9);
    m.trilhas.push_back(trilha("Bateria do arquivo", true, bat));
    // A lead line from bar 17 to past bar 24: the song grows to 32 bars.
    std::vector<NotaMidi> lead;
    for (int i = 0; i < 4; ++i) lead.push_back({17ull * 384 + static_cast<std::uint64_t>(i) * 768, 76, 100, 0, 700});
    lead.push_back({24ull * 384 + 96, 79, 100, 0, 96});
    m.trilhas.push_back(trilha("Um nome de trilha bem comprido, ação", false, lead));
    m.trilhas.push_back(trilha("Baixo", false, notas(36, 4, 90)));

    compat::ImportacaoMidi r = compat::importarMidi(p, m);
    EXPECT_EQ(r.trilhas, 3);
    ASSERT_EQ(p.faixas.size(), antes + 3);
    const auto& fb = p.faixas[antes];
    const auto& fl = p.faixas[antes + 1];
    const auto& fx = p.faixas[antes + 2];
    EXPECT_EQ(fb.tipo, "bateria");
    EXPECT_EQ(fb.nome, "Bateria do arquivo");
    EXPECT_EQ(fl.tipo, "synth");
    EXPECT_EQ(fl.nome, "Um nome de trilha bem ");  // 22 characters
    ASSERT_TRUE(fl.som && fl.som->preset);
    EXPECT_EQ(*fl.som->preset, "lead");
    EXPECT_EQ(fl.duck, 0);
    EXPECT_EQ(*fx.som->preset, "baixo");
    EXPECT_EQ(fx.duck, 0.7);  // the new synth track's default
    EXPECT_EQ(fb.cor, projeto::faixaNova("bateria", static_cast<int>(antes)).cor);
    EXPECT_EQ(fl.cor, projeto::faixaNova("synth", static_cast<int>(antes + 1)).cor);
    ASSERT_EQ(fl.clipes.size(), 1u);
    EXPECT_EQ(fl.clipes[0].ini, 16);
    EXPECT_EQ(fl.clipes[0].comp, 9);
    EXPECT_EQ(p.compassos, 32);
    EXPECT_EQ(p.bpm, bpm);
    EXPECT_EQ(r.faixaId, fb.id);
    EXPECT_EQ(r.clipeId, fb.clipes.at(0).id);
    EXPECT_FALSE(r.cortado);
    EXPECT_EQ(r.aviso, "3 trilhas MIDI importadas (o MIDI estava em 128.5 BPM).");
}

TEST(ImportarMidi, UmaTrilhaSemAndamento) {
    projeto::Projeto p = projeto::projetoVazio();
    LeituraMidi m;
    m.trilhas.push_back(trilha("MIDI 1", false, notas(60, 1, 96)));
    EXPECT_EQ(compat::importarMidi(p, m).aviso, "1 trilha MIDI importada.");
    m.bpm = 120;
    EXPECT_EQ(compat::importarMidi(p, m).aviso, "1 trilha MIDI importada (o MIDI estava em 120 BPM).");
}

TEST(ImportarMidi, MusicaCresceAte512Compassos) {
    projeto::Projeto p = projeto::projetoVazio();
    LeituraMidi m;
    // Drum bars at 500 to 519 (one run) and at 600; a note line from bar 508 to 530.
    std::vector<NotaMidi> bat;
    for (std::uint64_t bar = 500; bar < 520; ++bar) bat.push_back({bar * 384, 36, 100, 9, 12});
    bat.push_back({600ull * 384, 36, 100, 9, 12});
    m.trilhas.push_back(trilha("Bateria", true, bat));
    m.trilhas.push_back(trilha("Lead", false, {{508ull * 384, 72, 100, 0, 96}, {530ull * 384, 74, 100, 0, 96}}));
    auto r = compat::importarMidi(p, m);
    EXPECT_EQ(p.compassos, 512);
    const auto& fb = p.faixas[p.faixas.size() - 2];
    ASSERT_EQ(fb.clipes.size(), 1u);
    EXPECT_EQ(fb.clipes[0].ini, 500);
    EXPECT_EQ(fb.clipes[0].comp, 12);
    const auto& fl = p.faixas.back();
    ASSERT_EQ(fl.clipes.size(), 1u);
    EXPECT_EQ(fl.clipes[0].ini, 508);
    ASSERT_EQ(fl.clipes[0].notas->size(), 1u);  // the note at bar 530 is left out
    EXPECT_EQ(fl.clipes[0].comp, 1);            // and the clip ends with the bar of the one left
    EXPECT_EQ(fl.clipes[0].len, 1);
    EXPECT_TRUE(r.cortado);
    EXPECT_EQ(r.aviso, "2 trilhas MIDI importadas. O que passava do compasso 512 ficou de fora.");
}

TEST(ImportarMidi, UmEventoPerdidoLongeNaoAlongaClipeNemMusica) {
    projeto::Projeto p = projeto::projetoVazio();
    LeituraMidi m;
    auto ns = notas(60, 7, 96);                     // bars 0 and 1
    ns.push_back({5000ull * 384, 60, 100, 0, 96});  // far past the longest song
    m.trilhas.push_back(trilha("Lead", false, ns));
    auto r = compat::importarMidi(p, m);
    EXPECT_TRUE(r.cortado);
    EXPECT_EQ(p.compassos, 64);
    const auto& c = p.faixas.back().clipes.at(0);
    EXPECT_EQ(c.ini, 0);
    EXPECT_EQ(c.comp, 2);
    EXPECT_EQ(c.len, 2);
    EXPECT_EQ(c.notas->size(), 7u);
}

TEST(ImportarMidi, SemNotasNaoMudaNada) {
    projeto::Projeto p = projeto::projetoVazio();
    const std::string antes = projeto::paraTexto(p);
    try {
        compat::importarMidi(p, LeituraMidi{});
        FAIL() << "deveria recusar";
    } catch (const compat::ErroCompat& e) {
        EXPECT_STREQ(e.what(), "Esse MIDI não tem notas.");
    }
    // Note-ons that never end say so, instead of "no notes".
    LeituraMidi soInicios;
    soInicios.semFim = 3;
    try {
        compat::importarMidi(p, soInicios);
        FAIL() << "deveria recusar";
    } catch (const compat::ErroCompat& e) {
        EXPECT_NE(std::string(e.what()).find("3 nota(s) começam e nunca terminam"), std::string::npos) << e.what();
    }
    // Too many tracks for the project is refused before anything changes.
    LeituraMidi muitas;
    muitas.trilhas.assign(projeto::MAX_FAIXAS, trilha("T", false, notas(60, 1, 96)));
    EXPECT_THROW(compat::importarMidi(p, muitas), compat::ErroCompat);
    EXPECT_EQ(projeto::paraTexto(p), antes);
}

}  // namespace
