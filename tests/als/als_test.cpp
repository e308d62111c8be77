// Live Set export: the templates, tempo, notes of drum and note clips, audio clip timing and warp
// markers, sample files and their names, rendered tracks, ids, and the ZIP read back by Python
// (zipfile, gzip, an XML parser) with every sample path present and of the size the set states.
#include "als/als.h"
#include "als/als-modelo.h"

#include "../compat/externos.h"
#include "projeto/fabrica.h"
#include "projeto/teoria.h"

#include <gtest/gtest.h>
#include <pugixml.hpp>
#include <zlib.h>

#include <algorithm>
#include <map>
#include <set>
#include <sstream>

namespace {

using projeto::Clipe;
using projeto::Faixa;
using projeto::Projeto;

// A renderer that records what it was asked for and returns `seg` seconds of a quiet tone.
struct RenderTeste {
    // Names of the soloed tracks in every project handed to the renderer, in call order; tests
    // compare it with the tracks they expect to be rendered.
    std::vector<std::string> solos;
    double seg = 10;
    // The returned function captures `this`, so the RenderTeste must outlive every call montarSet
    // makes through it.
    compat::Renderizador funcao() {
        return [this](const Projeto& q) {
            for (const auto& f : q.faixas) {
                // Every project the renderer receives must have its mutes cleared, even where the
                // exported project muted a track.
                EXPECT_FALSE(f.mudo);
                if (f.solo) solos.push_back(f.nome);
            }
            compat::Render r;
            // Stereo at 44100 frames per second: seg = 10 gives two channels of 441000 samples at
            // 0.25.
            r.canais.assign(2, std::vector<float>(static_cast<std::size_t>(seg * 44100), 0.25f));
            return r;
        };
    }
};

// Defaults 124 BPM and 8 bars; the expected beat positions in the tests count four beats to a bar,
// so 8 bars at 120 BPM are 32 beats, 16 s.
Projeto projeto(double bpm = 124, double compassos = 8) {
    Projeto p;
    p.nome = "Minha faixa";
    p.bpm = bpm;
    p.compassos = compassos;
    return p;
}

// The index given to faixaNova is the number of tracks already in the project; the track is not
// added here, the caller pushes it.
Faixa faixa(Projeto& p, const std::string& tipo, const std::string& nome) {
    Faixa f = projeto::faixaNova(tipo, static_cast<int>(p.faixas.size()));
    f.nome = nome;
    return f;
}

// A drum clip whose pattern has one 16-step row of zeros for each entry of projeto::VOZES; tests
// set steps through linhaMut.
Clipe bateria(double ini, double comp) {
    Clipe c;
    c.id = projeto::novoId("c");
    c.ini = ini;
    c.comp = comp;
    c.padrao.emplace();
    for (const auto& v : projeto::VOZES) c.padrao->emplace_back(v.id, projeto::Linha(16, 0));
    return c;
}

// The sample id is looked up in the als::Amostras map passed to montar; an id with no entry, or
// whose entry has no audio, leaves the clip out of the set.
Clipe audio(const std::string& amostra, double ini, double comp) {
    Clipe c;
    c.id = projeto::novoId("c");
    c.ini = ini;
    c.comp = comp;
    c.amostra = std::optional<std::string>(amostra);
    return c;
}

// Stereo 44100-frame-per-second audio at 0.1: seg = 2 gives 88200 frames per channel.
als::AmostraAls amostra(const std::string& nome, double seg) {
    als::AmostraAls a;
    a.nome = nome;
    a.audio.canais.assign(2, std::vector<float>(static_cast<std::size_t>(seg * 44100), 0.1f));
    return a;
}

// Keeps the parsed document beside the Set it came from, so the nodes the helpers return point
// into a document that is still alive.
struct Lido {
    pugi::xml_document doc;
    als::Set set;
    // A missing step gives an empty node, so lookups below it simply find nothing rather than
    // failing.
    pugi::xml_node liveSet() const { return doc.child("Ableton").child("LiveSet"); }
    // The new tracks (before the return tracks).
    std::vector<pugi::xml_node> faixas() const {
        std::vector<pugi::xml_node> r;
        for (pugi::xml_node t : liveSet().child("Tracks").children())
            if (std::string(t.name()) != "ReturnTrack") r.push_back(t);
        return r;
    }
};

// Builds the set, records progress messages when `progresso` is given, checks the text's opening
// and parses it; a parse failure is reported but the Lido is still returned.
std::unique_ptr<Lido> montar(const Projeto& p, const als::Amostras& a, RenderTeste& r,
                             std::vector<std::string>* progresso = nullptr) {
    auto l = std::make_unique<Lido>();
    l->set = als::montarSet(p, a, r.funcao(), [&](const std::string& s) {
        if (progresso) progresso->push_back(s);
    });
    // rfind from position 0 can only match at 0, so this is a starts-with test for the declaration
    // followed by the root element.
    EXPECT_EQ(l->set.xml.rfind("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<Ableton ", 0), 0u);
    auto ok = l->doc.load_string(l->set.xml.c_str());
    EXPECT_TRUE(ok) << ok.description();
    return l;
}

// Follows a '/'-separated path one child name at a time, taking the first child of that name, and
// returns the last element's Value attribute: "<ausente>" when a step is missing, empty text when
// Value is absent. E.g. v(t, "Name/EffectiveName").
std::string v(pugi::xml_node n, const char* caminho) {
    std::string c = caminho;
    std::size_t i = 0;
    while (true) {
        std::size_t j = c.find('/', i);
        // On the last step j is npos and substr takes the rest of the path.
        n = n.child(c.substr(i, j == std::string::npos ? std::string::npos : j - i).c_str());
        if (!n) return "<ausente>";
        if (j == std::string::npos) break;
        i = j + 1;
    }
    return n.attribute("Value").value();
}

std::string nome(pugi::xml_node t) { return v(t, "Name/EffectiveName"); }

std::vector<pugi::xml_node> clipes(pugi::xml_node t, const char* tipo) {
    std::vector<pugi::xml_node> r;
    // MIDI clips sit under MainSequencer/ClipTimeable, audio clips under MainSequencer/Sample;
    // both under ArrangerAutomation/Events.
    const bool midi = std::string(tipo) == "MidiClip";
    pugi::xml_node ev = t.child("DeviceChain").child("MainSequencer").child(midi ? "ClipTimeable" : "Sample")
                            .child("ArrangerAutomation").child("Events");
    for (pugi::xml_node c : ev.children(tipo)) r.push_back(c);
    return r;
}

// The clip in the k-th Session slot (the Value's first child), or an empty node for an empty slot
// or a k past the last slot.
pugi::xml_node slotClipe(pugi::xml_node t, std::size_t k) {
    std::size_t i = 0;
    for (pugi::xml_node s : t.child("DeviceChain").child("MainSequencer").child("ClipSlotList").children("ClipSlot"))
        if (i++ == k) return s.child("ClipSlot").child("Value").first_child();
    return {};
}

// KeyTracks as "pitch:id[time/dur/vel/noteId ...]".
std::vector<std::string> teclas(pugi::xml_node clipe) {
    std::vector<std::string> r;
    for (pugi::xml_node kt : clipe.child("Notes").child("KeyTracks").children("KeyTrack")) {
        // Each key track starts with its MidiKey value and its Id; each note then adds
        // time/duration/velocity/off velocity/note id.
        std::string s = std::string(kt.child("MidiKey").attribute("Value").value()) + ":" + kt.attribute("Id").value();
        for (pugi::xml_node n : kt.child("Notes").children("MidiNoteEvent"))
            s += std::string(" ") + n.attribute("Time").value() + "/" + n.attribute("Duration").value() + "/" +
                 n.attribute("Velocity").value() + "/" + n.attribute("OffVelocity").value() + "/" +
                 n.attribute("NoteId").value();
        r.push_back(s);
    }
    return r;
}

// ------------------------------------------------------------------ templates

TEST(AlsModelo, ModelosTemOsCaminhosQueOExportadorUsa) {
    struct Caso {
        const char* nome;
        const char* texto;
        const char* raiz;
        std::vector<const char*> caminhos;
    };
    const std::vector<Caso> casos = {
        {"BASE", als::BASE, "Ableton",
         {"LiveSet/NextPointeeId", "LiveSet/Tracks/ReturnTrack", "LiveSet/MainTrack/DeviceChain/Mixer/Tempo/Manual",
          "LiveSet/MainTrack/AutomationEnvelopes/Envelopes/AutomationEnvelope", "LiveSet/Scenes/Scene"}},
        {"FAIXA_MIDI", als::FAIXA_MIDI, "MidiTrack",
         {"Name/EffectiveName", "Name/UserName", "Color", "DeviceChain/Mixer/Volume/Manual",
          "DeviceChain/Mixer/Pan/Manual", "DeviceChain/Mixer/Speaker/Manual",
          "DeviceChain/MainSequencer/ClipSlotList/ClipSlot/ClipSlot/Value",
          "DeviceChain/MainSequencer/ClipTimeable/ArrangerAutomation/Events"}},
        {"FAIXA_AUDIO", als::FAIXA_AUDIO, "AudioTrack",
         {"Name/EffectiveName", "Name/UserName", "Color", "DeviceChain/Mixer/Volume/Manual",
          "DeviceChain/Mixer/Pan/Manual", "DeviceChain/Mixer/Speaker/Manual",
          "DeviceChain/MainSequencer/ClipSlotList/ClipSlot/ClipSlot/Value",
          "DeviceChain/MainSequencer/Sample/ArrangerAutomation/Events"}},
        {"CLIPE_MIDI", als::CLIPE_MIDI, "MidiClip",
         {"CurrentStart", "CurrentEnd", "Loop/LoopStart", "Loop/LoopEnd", "Loop/StartRelative", "Loop/LoopOn",
          "Loop/OutMarker", "Name", "Color", "Notes/KeyTracks", "Notes/NoteIdGenerator/NextId"}},
        {"CLIPE_AUDIO", als::CLIPE_AUDIO, "AudioClip",
         {"CurrentStart", "CurrentEnd", "Loop/LoopStart", "Loop/LoopEnd", "Loop/StartRelative", "Loop/LoopOn",
          "Loop/OutMarker", "Name", "Color", "IsWarped", "WarpMode", "SampleVolume",
          "SampleRef/FileRef/RelativePathType", "SampleRef/FileRef/RelativePath", "SampleRef/FileRef/Path",
          "SampleRef/FileRef/OriginalFileSize", "SampleRef/FileRef/OriginalCrc", "SampleRef/DefaultDuration",
          "SampleRef/DefaultSampleRate", "WarpMarkers"}},
    };
    // Each template must parse, have the expected root and contain every path listed, reported by
    // template name and path when one is missing.
    for (const auto& c : casos) {
        pugi::xml_document d;
        ASSERT_TRUE(d.load_string(c.texto)) << c.nome;
        pugi::xml_node r = d.document_element();
        EXPECT_STREQ(r.name(), c.raiz) << c.nome;
        for (const char* caminho : c.caminhos)
            EXPECT_TRUE(r.first_element_by_path(caminho)) << c.nome << " sem " << caminho;
    }
    // Fixed contents of the base template the other tests count on: NextPointeeId 22609 (the set's
    // ids are checked against it), the two return tracks, tempo and eight scenes.
    pugi::xml_document b;
    b.load_string(als::BASE);
    pugi::xml_node a = b.child("Ableton");
    EXPECT_STREQ(a.attribute("MajorVersion").value(), "5");
    EXPECT_STREQ(a.attribute("MinorVersion").value(), "12.0_12203");
    EXPECT_STREQ(a.attribute("SchemaChangeCount").value(), "3");
    EXPECT_STREQ(a.attribute("Creator").value(), "Ableton Live 12.2.5");
    pugi::xml_node set = a.child("LiveSet");
    EXPECT_STREQ(set.child("NextPointeeId").attribute("Value").value(), "22609");
    std::vector<std::string> retornos;
    for (pugi::xml_node t : set.child("Tracks").children()) retornos.push_back(v(t, "Name/EffectiveName"));
    EXPECT_EQ(retornos, (std::vector<std::string>{"A-Reverb", "B-Delay"}));
    EXPECT_EQ(v(set, "MainTrack/DeviceChain/Mixer/Tempo/Manual"), "127");
    EXPECT_STREQ(set.first_element_by_path("MainTrack/DeviceChain/Mixer/Tempo/AutomationTarget").attribute("Id").value(),
                 "8");
    int cenas = 0;
    for (pugi::xml_node s : set.child("Scenes").children("Scene")) cenas += !s.empty();
    EXPECT_EQ(cenas, 8);
    // Each track template has eight slots, one per scene, all empty, so exported slot clips are
    // the only ones present.
    for (const char* t : {als::FAIXA_MIDI, als::FAIXA_AUDIO}) {
        pugi::xml_document d;
        d.load_string(t);
        int slots = 0;
        for (pugi::xml_node s : d.document_element().first_element_by_path("DeviceChain/MainSequencer/ClipSlotList").children("ClipSlot")) {
            EXPECT_TRUE(s.child("ClipSlot").child("Value").first_child().empty());
            ++slots;
        }
        EXPECT_EQ(slots, 8);
    }
}

// ------------------------------------------------------------------ set

TEST(Als, AndamentoNoMainENaAutomacao) {
    Projeto p = projeto(124);
    RenderTeste r;
    auto l = montar(p, {}, r);
    pugi::xml_node main = l->liveSet().child("MainTrack");
    EXPECT_EQ(v(main, "DeviceChain/Mixer/Tempo/Manual"), "124");
    std::vector<std::string> eventos;
    for (pugi::xml_node env : main.child("AutomationEnvelopes").child("Envelopes").children())
        for (pugi::xml_node ev : env.child("Automation").child("Events").children())
            eventos.push_back(std::string(ev.name()) + "=" + ev.attribute("Value").value());
    // The tempo's envelope changes; the time signature's stays as it was.
    EXPECT_EQ(eventos, (std::vector<std::string>{"FloatEvent=124", "EnumEvent=201"}));
    // A fractional tempo is written as plain decimal text.
    EXPECT_EQ(v(montar(projeto(124.5), {}, r)->liveSet(), "MainTrack/DeviceChain/Mixer/Tempo/Manual"), "124.5");
    // No track: nothing renumbered, NextPointeeId = template + 11.
    EXPECT_EQ(v(l->liveSet(), "NextPointeeId"), "22620");
    EXPECT_TRUE(l->faixas().empty());
    EXPECT_TRUE(r.solos.empty());
}

TEST(Als, ClipeDeBateriaViraNotas) {
    Projeto p = projeto();
    Faixa f = faixa(p, "bateria", "Bateria");
    // Bar 2, one bar long: at four beats to the bar the clip starts at beat 8 and ends at 12,
    // looping over 0..4.
    Clipe c = bateria(2, 1);
    // Steps are sixteenths, a quarter beat each: kick steps 0 and 8 become times 0 and 2, the
    // hat's step 2 becomes 0.5, each 0.25 long.
    c.linhaMut("kick")[0] = 1;
    c.linhaMut("kick")[8] = 1;
    c.linhaMut("hat")[2] = 2;
    f.clipes.push_back(c);
    p.faixas.push_back(f);
    RenderTeste r;
    auto l = montar(p, {}, r);
    auto fs = l->faixas();
    ASSERT_EQ(fs.size(), 2u);
    EXPECT_STREQ(fs[0].name(), "MidiTrack");
    EXPECT_EQ(nome(fs[0]), "Bateria (MIDI)");
    auto cs = clipes(fs[0], "MidiClip");
    ASSERT_EQ(cs.size(), 1u);
    // One key track per voice with notes; note ids run 1..3 across key tracks, so NextId is 4.
    EXPECT_EQ(teclas(cs[0]), (std::vector<std::string>{"36:0 0/0.25/110/64/1 2/0.25/110/64/2", "42:1 0.5/0.25/64/64/3"}));
    EXPECT_EQ(v(cs[0], "Notes/NoteIdGenerator/NextId"), "4");
    EXPECT_STREQ(cs[0].attribute("Time").value(), "8");
    EXPECT_EQ(v(cs[0], "CurrentStart"), "8");
    EXPECT_EQ(v(cs[0], "CurrentEnd"), "12");
    EXPECT_EQ(v(cs[0], "Loop/LoopStart"), "0");
    EXPECT_EQ(v(cs[0], "Loop/LoopEnd"), "4");
    EXPECT_EQ(v(cs[0], "Loop/OutMarker"), "4");
    EXPECT_EQ(v(cs[0], "Loop/LoopOn"), "true");
    EXPECT_EQ(v(cs[0], "Name"), "Bateria");
}

TEST(Als, ClipeDeNotasComLacoMenorQueOClipe) {
    Projeto p = projeto(124, 16);
    Faixa f = faixa(p, "synth", "Lead");
    Clipe c;
    c.id = "c1";
    // Bar 4 is beat 16; 8 bars end at 16 + 32 = 48; the 2-bar loop ends at beat 8.
    c.ini = 4;
    c.comp = 8;
    c.len = 2;
    c.notas.emplace();
    projeto::Nota a;
    a.p = 64, a.t = 6, a.d = 0.5;  // shorter than a casa: one casa in Live
    projeto::Nota b;
    b.p = 60, b.t = 4, b.d = 3, b.v = 0.0;  // velocity 0: 1
    projeto::Nota d;
    d.p = 60, d.t = 0, d.d = 2, d.v = 1.5;  // over 1: 127
    // Note times and lengths are in sixteenths: t 4 and d 3 become 1 and 0.75 beats, t 6 becomes
    // 1.5; both pitch-60 notes share one key track, sorted by time.
    c.notas = {a, b, d};
    f.clipes.push_back(c);
    p.faixas.push_back(f);
    RenderTeste r;
    auto l = montar(p, {}, r);
    auto cs = clipes(l->faixas()[0], "MidiClip");
    ASSERT_EQ(cs.size(), 1u);
    EXPECT_STREQ(cs[0].attribute("Time").value(), "16");
    EXPECT_EQ(v(cs[0], "CurrentEnd"), "48");
    EXPECT_EQ(v(cs[0], "Loop/LoopEnd"), "8");
    // The note with no velocity given comes out as 114.
    EXPECT_EQ(teclas(cs[0]), (std::vector<std::string>{"60:0 0/0.5/127/64/1 1/0.75/1/64/2", "64:1 1.5/0.25/114/64/3"}));
}

TEST(Als, FaixaRenderizadaLogoAbaixoDaMidi) {
    Projeto p = projeto(120, 8);  // 16 s
    Faixa f = faixa(p, "synth", "Baixo");
    f.vol = 0.5;
    f.pan = -0.3;
    // Muted in the project: the renderer still gets it unmuted (RenderTeste checks), while the
    // exported tracks carry the mute as Speaker false.
    f.mudo = true;
    f.cor = "#38C9A0";
    f.clipes.push_back(projeto::clipeNovo(f, 0, 4));
    p.faixas.push_back(f);
    Faixa outra = faixa(p, "bateria", "Bateria");
    outra.clipes.push_back(bateria(0, 1));
    p.faixas.push_back(outra);
    RenderTeste r;
    r.seg = 18;  // song plus tail
    std::vector<std::string> progresso;
    auto l = montar(p, {}, r, &progresso);
    // The soloed names collected over all render calls and the progress messages both follow track
    // order, and the set is assembled last.
    EXPECT_EQ(r.solos, (std::vector<std::string>{"Baixo", "Bateria"}));
    EXPECT_EQ(progresso, (std::vector<std::string>{"Gravando o som de Baixo…", "Gravando o som de Bateria…",
                                                   "Montando o set do Ableton…"}));
    auto fs = l->faixas();
    // Each rendered track gives a MIDI track followed right away by its rendered audio track, so
    // two tracks become four.
    ASSERT_EQ(fs.size(), 4u);
    EXPECT_EQ(nome(fs[0]), "Baixo (MIDI)");
    EXPECT_EQ(nome(fs[1]), "Baixo (som Q9)");
    EXPECT_EQ(nome(fs[2]), "Bateria (MIDI)");
    EXPECT_EQ(nome(fs[3]), "Bateria (som Q9)");
    // The MIDI track: 0.8 and centre; the rendered one: unity (the render has the fader and pan).
    EXPECT_EQ(v(fs[0], "DeviceChain/Mixer/Volume/Manual"), "0.8");
    EXPECT_EQ(v(fs[0], "DeviceChain/Mixer/Pan/Manual"), "0");
    EXPECT_EQ(v(fs[0], "DeviceChain/Mixer/Speaker/Manual"), "false");
    EXPECT_EQ(v(fs[1], "DeviceChain/Mixer/Volume/Manual"), "1");
    EXPECT_EQ(v(fs[1], "DeviceChain/Mixer/Pan/Manual"), "0");
    EXPECT_EQ(v(fs[1], "DeviceChain/Mixer/Speaker/Manual"), "false");
    EXPECT_EQ(v(fs[3], "DeviceChain/Mixer/Speaker/Manual"), "true");
    EXPECT_EQ(v(fs[0], "Color"), "32");
    EXPECT_EQ(v(fs[1], "Color"), "32");
    EXPECT_EQ(v(fs[0], "Name/UserName"), "Baixo (MIDI)");
    std::vector<std::string> ids;
    for (auto t : fs) ids.push_back(t.attribute("Id").value());
    // Track ids run consecutively from 100 in track order.
    EXPECT_EQ(ids, (std::vector<std::string>{"100", "101", "102", "103"}));

    auto cs = clipes(fs[1], "AudioClip");
    ASSERT_EQ(cs.size(), 1u);
    const auto& c = cs[0];
    EXPECT_STREQ(c.attribute("Time").value(), "0");
    // The render's clip spans the whole song unlooped: 8 bars are 32 beats.
    EXPECT_EQ(v(c, "CurrentEnd"), "32");
    EXPECT_EQ(v(c, "Loop/LoopStart"), "0");
    EXPECT_EQ(v(c, "Loop/LoopEnd"), "32");
    EXPECT_EQ(v(c, "Loop/LoopOn"), "false");
    EXPECT_EQ(v(c, "WarpMode"), "0");
    EXPECT_EQ(v(c, "SampleVolume"), "1");
    EXPECT_EQ(v(c, "SampleRef/FileRef/RelativePath"), "Samples/Imported/Baixo Q9.wav");
    EXPECT_EQ(v(c, "SampleRef/FileRef/RelativePathType"), "3");
    EXPECT_EQ(v(c, "SampleRef/DefaultDuration"), "705600");  // cut at the song's end, 16 s
    EXPECT_EQ(v(c, "SampleRef/DefaultSampleRate"), "44100");
    // 705600 frames of two 16-bit channels: 44 + 705600 * 4 = 2822444 bytes, the size the FileRef
    // states and the file holds.
    EXPECT_EQ(v(c, "SampleRef/FileRef/OriginalFileSize"), std::to_string(44 + 705600 * 4));
    ASSERT_EQ(l->set.amostras.size(), 2u);
    EXPECT_EQ(l->set.amostras[0].nome, "Samples/Imported/Baixo Q9.wav");
    EXPECT_EQ(l->set.amostras[0].dados.size(), 44u + 705600 * 4);
    EXPECT_EQ(l->set.amostras[1].nome, "Samples/Imported/Bateria Q9.wav");
}

TEST(Als, FaixaSoComSlotsSemAudioRenderizadoESlot9Fora) {
    Projeto p = projeto();
    Faixa f = faixa(p, "synth", "Ao vivo");
    f.cor = "#123456";  // not in the table
    // Ten slots while the set has eight scenes: slot 9 must be dropped, slot 1 exported.
    f.vivo.emplace(10);
    Clipe s0 = projeto::clipeNovo(f, 0, 2);
    s0.len = 2;
    projeto::Nota n;
    n.p = 50;
    s0.notas = {n};
    (*f.vivo)[1] = s0;
    (*f.vivo)[9] = s0;  // beyond the eight scenes
    // Three tracks before it with clips, so it is the fourth exported (index 3).
    for (int i = 0; i < 3; ++i) {
        Faixa a = faixa(p, "audio", "Áudio " + std::to_string(i));
        // All three audio tracks use sample "a1"; its file must appear only once.
        a.clipes.push_back(audio("a1", 0, 1));
        p.faixas.push_back(a);
    }
    p.faixas.push_back(faixa(p, "synth", "Vazia"));  // no clip, no slot: not exported
    p.faixas.push_back(f);
    Faixa so9 = faixa(p, "bateria", "Só no slot 10");  // exported, with no clip in the set
    so9.vivo.emplace(10);
    (*so9.vivo)[9] = bateria(0, 1);
    p.faixas.push_back(so9);
    als::Amostras amostras{{"a1", amostra("Loop", 2)}};
    RenderTeste r;
    auto l = montar(p, amostras, r);
    // No render call saw a soloed track: audio tracks and tracks with only slot clips are not
    // rendered here.
    EXPECT_TRUE(r.solos.empty());
    auto fs = l->faixas();
    ASSERT_EQ(fs.size(), 5u);
    EXPECT_EQ(nome(fs[4]), "Só no slot 10 (MIDI)");
    for (std::size_t k = 0; k < 8; ++k) EXPECT_TRUE(slotClipe(fs[4], k).empty());
    EXPECT_EQ(nome(fs[3]), "Ao vivo (MIDI)");
    // A colour missing from the table still yields a Color value.
    EXPECT_EQ(v(fs[3], "Color"), "21");
    EXPECT_TRUE(clipes(fs[3], "MidiClip").empty());
    // Only slot 1 holds a clip; a slot clip starts at 0 and its 2-bar loop gives CurrentEnd and
    // LoopEnd 8.
    for (std::size_t k = 0; k < 8; ++k) EXPECT_EQ(slotClipe(fs[3], k).empty(), k != 1) << "slot " << k;
    pugi::xml_node sc = slotClipe(fs[3], 1);
    EXPECT_STREQ(sc.name(), "MidiClip");
    EXPECT_STREQ(sc.attribute("Time").value(), "0");
    EXPECT_EQ(v(sc, "CurrentStart"), "0");
    EXPECT_EQ(v(sc, "CurrentEnd"), "8");
    EXPECT_EQ(v(sc, "Loop/LoopEnd"), "8");
    // The one sample is written once for the three clips that use it.
    ASSERT_EQ(l->set.amostras.size(), 1u);
    EXPECT_EQ(l->set.amostras[0].nome, "Samples/Imported/Loop.wav");
}

TEST(Als, ClipeDeAudioLacoDe4CompassosA120NumProjetoA128) {
    Projeto p = projeto(128, 16);
    Faixa f = faixa(p, "audio", "Loop");
    // Bar 2 for 8 bars: beats 8 to 40. The 8 s sample at its own 120 BPM spans 16 beats, so the
    // loop ends at 16 and the last warp marker pairs 8 s with beat 16.
    Clipe c = audio("a1", 2, 8);
    c.ajustar = true;
    c.repetir = true;
    c.bpmOrig = 120;
    c.warp = "completo";
    c.ganho = 0.5;
    f.clipes.push_back(c);
    f.vivo.emplace(3);
    (*f.vivo)[2] = c;  // the same clip in a live slot: a Session clip from time 0
    f.vol = 0.7;
    f.pan = 0.25;
    p.faixas.push_back(f);
    RenderTeste r;
    auto l = montar(p, {{"a1", amostra("Loop 120", 8)}}, r);
    ASSERT_EQ(l->set.amostras.size(), 1u);  // one file for both clips
    auto fs = l->faixas();
    ASSERT_EQ(fs.size(), 1u);
    EXPECT_STREQ(fs[0].name(), "AudioTrack");
    EXPECT_EQ(nome(fs[0]), "Loop");
    // The audio track takes the project fader and pan as they stand, unlike the rendered tracks,
    // which stay at unity and centre.
    EXPECT_EQ(v(fs[0], "DeviceChain/Mixer/Volume/Manual"), "0.7");
    EXPECT_EQ(v(fs[0], "DeviceChain/Mixer/Pan/Manual"), "0.25");
    auto cs = clipes(fs[0], "AudioClip");
    ASSERT_EQ(cs.size(), 1u);
    pugi::xml_node a = cs[0];
    EXPECT_STREQ(a.attribute("Time").value(), "8");
    EXPECT_EQ(v(a, "CurrentStart"), "8");
    EXPECT_EQ(v(a, "CurrentEnd"), "40");
    EXPECT_EQ(v(a, "Loop/LoopStart"), "0");
    EXPECT_EQ(v(a, "Loop/LoopEnd"), "16");
    EXPECT_EQ(v(a, "Loop/StartRelative"), "0");
    EXPECT_EQ(v(a, "Loop/LoopOn"), "true");
    EXPECT_EQ(v(a, "WarpMode"), "4");
    EXPECT_EQ(v(a, "IsWarped"), "true");
    // The clip's ganho 0.5 becomes SampleVolume.
    EXPECT_EQ(v(a, "SampleVolume"), "0.5");
    EXPECT_EQ(v(a, "Name"), "Loop 120");
    std::vector<std::string> marcas;
    for (pugi::xml_node m : a.child("WarpMarkers").children("WarpMarker"))
        marcas.push_back(std::string(m.attribute("Id").value()) + ":" + m.attribute("SecTime").value() + "/" +
                         m.attribute("BeatTime").value());
    EXPECT_EQ(marcas, (std::vector<std::string>{"0:0/0", "1:8/16"}));
    pugi::xml_node sessao = slotClipe(fs[0], 2);
    EXPECT_STREQ(sessao.name(), "AudioClip");
    EXPECT_STREQ(sessao.attribute("Time").value(), "0");
    EXPECT_EQ(v(sessao, "CurrentStart"), "0");
    // The Session copy starts at 0 and keeps the 8-bar length, 32 beats.
    EXPECT_EQ(v(sessao, "CurrentEnd"), "32");
    EXPECT_EQ(v(sessao, "SampleRef/FileRef/RelativePath"), v(a, "SampleRef/FileRef/RelativePath"));
    EXPECT_TRUE(slotClipe(fs[0], 0).empty());
}

TEST(Als, ModosDeWarpEInicioDoAudio) {
    struct Caso {
        const char* nome;
        bool ajustar, repetir;
        const char* warp;
        double offset;
        const char* modo;  // empty: clip left out
        const char* loopStart, *loopEnd, *startRelative, *fim;
    };
    // A 4 s sample (8 beats at the project's 120) in a 2-bar clip at bar 0.
    const std::vector<Caso> casos = {
        {"sem ajustar", false, false, "completo", 0, "0", "0", "8", "0", "8"},
        {"vinil", true, false, "vinil", 0, "3", "0", "8", "0", "8"},
        {"batidas", true, false, "batidas", 0, "0", "0", "8", "0", "8"},
        {"offset de 1 s", true, false, "completo", 1, "4", "2", "8", "0", "6"},
        {"offset além do fim, sem laço: fica de fora", true, false, "completo", 4, "", "", "", "", ""},
        {"offset além do fim, em laço: módulo", true, true, "completo", 5, "4", "0", "8", "2", "8"},
    };
    // Worked cases: offset 1 s is 2 beats at 120, so the loop starts at 2 and the sample runs out
    // at beat 6; a 5 s offset in a loop wraps to 1 s of the 4 s sample, StartRelative 2; an empty
    // modo expects the clip left out.
    for (const auto& k : casos) {
        Projeto p = projeto(120);
        Faixa f = faixa(p, "audio", "A");
        Clipe c = audio("a1", 0, 2);
        c.ajustar = k.ajustar;
        c.repetir = k.repetir;
        c.warp = k.warp;
        c.bpmOrig = 120;
        c.offset = k.offset;
        f.clipes.push_back(c);
        p.faixas.push_back(f);
        RenderTeste r;
        auto l = montar(p, {{"a1", amostra("S", 4)}}, r);
        auto cs = clipes(l->faixas()[0], "AudioClip");
        if (std::string(k.modo).empty()) {
            EXPECT_TRUE(cs.empty()) << k.nome;
            continue;
        }
        ASSERT_EQ(cs.size(), 1u) << k.nome;
        EXPECT_EQ(v(cs[0], "WarpMode"), k.modo) << k.nome;
        EXPECT_EQ(v(cs[0], "Loop/LoopStart"), k.loopStart) << k.nome;
        EXPECT_EQ(v(cs[0], "Loop/LoopEnd"), k.loopEnd) << k.nome;
        EXPECT_EQ(v(cs[0], "Loop/StartRelative"), k.startRelative) << k.nome;
        EXPECT_EQ(v(cs[0], "CurrentEnd"), k.fim) << k.nome;
    }
}

TEST(Als, NomesDeAmostrasSemRepetirEAmostraSemAudioFica) {
    Projeto p = projeto();
    Faixa f = faixa(p, "audio", "Sons");
    for (const char* id : {"a1", "a2", "a3", "a4", "a5", "a6"}) f.clipes.push_back(audio(id, 0, 1));
    p.faixas.push_back(f);
    // Names collide regardless of case, accented letters too: "kick" after "Kick" and "Água" after
    // "ÁGUA" get " 2"; a blank name becomes "som", and '/', ':' and '?' become '-'.
    als::Amostras a{{"a1", amostra("Kick", 1)},      {"a2", amostra("kick", 1)},   {"a3", amostra("  ", 1)},
                    {"a4", amostra("a/b: c?", 1)},   {"a5", amostra("ÁGUA", 1)},   {"a6", amostra("Água", 1)}};
    als::AmostraAls muda;
    muda.nome = "Quebrada";
    a["a7"] = muda;  // no decoded audio: left out
    p.faixas[0].clipes.push_back(audio("a7", 0, 1));
    // A clip whose id has no entry: with a7, left out, so six clips remain.
    p.faixas[0].clipes.push_back(audio("nenhuma", 0, 1));
    RenderTeste r;
    auto l = montar(p, a, r);
    std::vector<std::string> nomes;
    for (const auto& e : l->set.amostras) nomes.push_back(e.nome);
    EXPECT_EQ(nomes, (std::vector<std::string>{"Samples/Imported/Kick.wav", "Samples/Imported/kick 2.wav",
                                               "Samples/Imported/som.wav", "Samples/Imported/a-b- c-.wav",
                                               "Samples/Imported/ÁGUA.wav", "Samples/Imported/Água 2.wav"}));
    EXPECT_EQ(clipes(l->faixas()[0], "AudioClip").size(), 6u);
}

// The engine plays a sample from 2 frames on, at 3 to 768 kHz; a shorter one would loop a constant
// level in Live where the program is silent. Such a sample's clips and file stay out of the set.
TEST(Als, AmostraDeMenosDeDoisQuadrosFicaForaComoNoMotor) {
    const struct {
        std::size_t quadros;
        double taxa;
        bool toca;
    } casos[] = {{0, 44100, false}, {1, 44100, false}, {2, 44100, true},   {2, 2999, false},
                 {2, 3000, true},   {2, 768000, true}, {2, 768001, false}};
    for (const auto& c : casos) {
        compat::Render r;
        r.taxa = c.taxa;
        r.canais.assign(2, std::vector<float>(c.quadros, 0.5f));
        EXPECT_EQ(als::tocavel(r), c.toca) << c.quadros << " quadros a " << c.taxa;
    }

    Projeto p = projeto();
    Faixa f = faixa(p, "audio", "Sons");
    // "um" has one frame and "dois" two: only "Dois" gets a file and a clip.
    f.clipes = {audio("um", 0, 1), audio("dois", 1, 1)};
    p.faixas.push_back(f);
    als::AmostraAls um;
    um.nome = "Um";
    um.audio.canais.assign(2, std::vector<float>(1, 0.5f));
    als::AmostraAls dois = um;
    dois.nome = "Dois";
    dois.audio.canais.assign(2, std::vector<float>(2, 0.5f));
    RenderTeste r;
    auto l = montar(p, {{"um", um}, {"dois", dois}}, r);
    ASSERT_EQ(l->set.amostras.size(), 1u);
    EXPECT_EQ(l->set.amostras[0].nome, "Samples/Imported/Dois.wav");
    EXPECT_EQ(clipes(l->faixas()[0], "AudioClip").size(), 1u);
}

TEST(Als, IdsUnicosEFaixasAntesDosRetornos) {
    Projeto p = projeto::projetoDemo();
    // Live slots on a drum track too, so clip ids run across arrangement and Session clips.
    p.faixas[0].vivo.emplace(2);
    (*p.faixas[0].vivo)[0] = p.faixas[0].clipes.at(0);
    RenderTeste r;
    auto l = montar(p, {}, r);
    pugi::xml_node set = l->liveSet();
    // Every pointee id (Pointee, *Target and ControllerTargets.N elements) is unique and below
    // NextPointeeId.
    std::set<long long> vistos;
    long long maior = 0;
    int repetidos = 0;
    // Depth-first walk with an explicit stack; children are pushed last to first, so they are
    // popped in document order.
    std::vector<pugi::xml_node> pilha{set};
    std::vector<long long> clipeIds;
    while (!pilha.empty()) {
        pugi::xml_node n = pilha.back();
        pilha.pop_back();
        for (pugi::xml_node c = n.last_child(); c; c = c.previous_sibling()) {
            if (c.type() != pugi::node_element) continue;
            const std::string tag = c.name();
            // Id-carrying elements: Pointee, names ending in "Target" (over six characters, so a
            // bare "Target" is skipped) and ControllerTargets.N.
            if ((tag == "Pointee" || (tag.size() > 6 && tag.compare(tag.size() - 6, 6, "Target") == 0) ||
                 tag.rfind("ControllerTargets.", 0) == 0) &&
                c.attribute("Id")) {
                long long id = c.attribute("Id").as_llong();
                repetidos += !vistos.insert(id).second;
                maior = std::max(maior, id);
            }
            // Clip ids are collected apart; after sorting they must run 0, 1, 2... with no gap or
            // repeat.
            if (tag == "MidiClip" || tag == "AudioClip") clipeIds.push_back(c.attribute("Id").as_llong());
            pilha.push_back(c);
        }
    }
    EXPECT_EQ(repetidos, 0);
    const long long prox = set.child("NextPointeeId").attribute("Value").as_llong();
    // NextPointeeId is exactly two above the largest id in use.
    EXPECT_EQ(prox, maior + 2);
    EXPECT_TRUE(vistos.count(22619));  // renumbering starts at the template's NextPointeeId + 10
    std::sort(clipeIds.begin(), clipeIds.end());
    ASSERT_FALSE(clipeIds.empty());
    for (std::size_t i = 0; i < clipeIds.size(); ++i) EXPECT_EQ(clipeIds[i], static_cast<long long>(i));
    // New tracks first, the returns last; track ids unique.
    std::vector<std::string> tipos;
    std::set<std::string> trackIds;
    for (pugi::xml_node t : set.child("Tracks").children()) {
        tipos.push_back(t.name());
        EXPECT_TRUE(trackIds.insert(t.attribute("Id").value()).second) << t.attribute("Id").value();
    }
    // At least two new tracks, then the two return tracks at the very end.
    ASSERT_GE(tipos.size(), 4u);
    EXPECT_EQ(tipos[tipos.size() - 1], "ReturnTrack");
    EXPECT_EQ(tipos[tipos.size() - 2], "ReturnTrack");
    for (std::size_t i = 0; i + 2 < tipos.size(); ++i) EXPECT_NE(tipos[i], "ReturnTrack");
}

// The rules every set saved by Live 11 and 12 follows and that a set must follow to open: checked on
// our output, element by element.
TEST(Als, EstruturaComoNosSetsDoLive) {
    Projeto p = projeto::projetoDemo();
    // Loop from bar 24 to 32: the transport expects LoopStart 24 * 4 = 96 and LoopLength (32 - 24)
    // * 4 = 32 beats.
    p.loop = {24, 32, true, projeto::Json::object()};
    Faixa f = faixa(p, "audio", "Vocal");
    f.clipes.push_back(audio("a1", 0, 2));
    f.clipes.push_back(audio("curta", 2, 1));  // one frame: the engine plays nothing, the set has nothing
    f.clipes.push_back(audio("a1", 60, 4));    // past the song's 48 bars: the render ignores it
    p.faixas.push_back(f);
    als::Amostras amostras{{"a1", amostra("Voz", 3)}, {"curta", amostra("Curta", 0)}};
    amostras["curta"].audio.canais.assign(2, std::vector<float>(1, 0.5f));
    RenderTeste r;
    // One-second renders keep the test quick; only structure is checked here.
    r.seg = 1;
    auto l = montar(p, amostras, r);
    pugi::xml_node set = l->liveSet();
    auto filhos = [](pugi::xml_node n) {
        std::vector<std::string> r;
        for (pugi::xml_node c : n.children())
            if (c.type() == pugi::node_element) r.push_back(c.name());
        return r;
    };
    // Name of the element right after the first child named `a`, or "<nada>" when there is no such
    // child or it is the last.
    auto depois = [&](pugi::xml_node n, const char* a) {
        const auto fs = filhos(n);
        const auto i = std::find(fs.begin(), fs.end(), a);
        return i == fs.end() || i + 1 == fs.end() ? std::string("<nada>") : *(i + 1);
    };

    // Return tracks: no clip slots in the freeze sequencer, sends off; children in Live's order.
    int retornos = 0;
    for (pugi::xml_node t : set.child("Tracks").children("ReturnTrack")) {
        ++retornos;
        pugi::xml_node dc = t.child("DeviceChain");
        EXPECT_TRUE(dc.child("FreezeSequencer").child("ClipSlotList").first_child().empty());
        int envios = 0;
        for (pugi::xml_node h : dc.child("Mixer").child("Sends").children("TrackSendHolder")) {
            EXPECT_EQ(v(h, "EnabledByUser"), "false");
            ++envios;
        }
        EXPECT_EQ(envios, 2);
        EXPECT_EQ(depois(dc, "Mixer"), "DeviceChain");
        EXPECT_EQ(filhos(dc).back(), "FreezeSequencer");
    }
    EXPECT_EQ(retornos, 2);

    // Main track: envelopes right after Color, freeze sequencer wrapped; pre-listen track without one.
    pugi::xml_node main = set.child("MainTrack");
    EXPECT_EQ(depois(main, "Color"), "AutomationEnvelopes");
    EXPECT_EQ(filhos(main.child("DeviceChain").child("FreezeSequencer")), (std::vector<std::string>{"AudioSequencer"}));
    EXPECT_FALSE(set.child("PreHearTrack").child("DeviceChain").child("FreezeSequencer"));

    // MIDI tracks: the 131 MIDI controller targets, none of the audio-only modulation targets;
    // every audio sequencer (audio tracks and every freeze sequencer) the eight modulation targets.
    const std::vector<std::string> modulacao = {
        "VolumeModulationTarget",         "TranspositionModulationTarget",      "TransientEnvelopeModulationTarget",
        "GrainSizeModulationTarget",      "FluxModulationTarget",               "SampleOffsetModulationTarget",
        "ComplexProFormantsModulationTarget", "ComplexProEnvelopeModulationTarget"};
    auto alvos = [&](pugi::xml_node seq) {
        std::vector<std::string> r;
        for (const auto& n : filhos(seq))
            if (n.find("ModulationTarget") != std::string::npos) r.push_back(n);
        return r;
    };
    // Every exported track adds one for its freeze sequencer and each non-MIDI track one more for
    // its main sequencer.
    int midi = 0, sequenciadores = 0;
    for (pugi::xml_node t : l->faixas()) {
        pugi::xml_node dc = t.child("DeviceChain");
        if (std::string(t.name()) == "MidiTrack") {
            ++midi;
            pugi::xml_node ms = dc.child("MainSequencer");
            EXPECT_TRUE(alvos(ms).empty());
            std::vector<std::string> controles = filhos(ms.child("MidiControllers"));
            ASSERT_EQ(controles.size(), 131u);
            EXPECT_EQ(controles.front(), "ControllerTargets.0");
            EXPECT_EQ(controles.back(), "ControllerTargets.130");
        } else {
            EXPECT_EQ(alvos(dc.child("MainSequencer")), modulacao);
            ++sequenciadores;
        }
        EXPECT_EQ(alvos(dc.child("FreezeSequencer")), modulacao);
        ++sequenciadores;
    }
    EXPECT_EQ(midi, 4);
    EXPECT_GT(sequenciadores, 8);

    // What the project knows: sections as locators, the loop, the key (A minor).
    std::vector<std::string> marcas;
    // Locators as "name@beat", in the order the set lists them.
    for (pugi::xml_node m : set.child("Locators").child("Locators").children("Locator"))
        marcas.push_back(v(m, "Name") + "@" + v(m, "Time"));
    EXPECT_EQ(marcas, (std::vector<std::string>{"Intro@0", "Groove@32", "Break@64", "Drop@96", "Outro@160"}));
    EXPECT_EQ(v(set, "Transport/LoopOn"), "true");
    EXPECT_EQ(v(set, "Transport/LoopStart"), "96");
    EXPECT_EQ(v(set, "Transport/LoopLength"), "32");
    EXPECT_EQ(v(set, "ScaleInformation/Root"), "9");
    EXPECT_EQ(v(set, "ScaleInformation/Name"), "1");
    EXPECT_EQ(v(set, "InKey"), "true");

    // The vocal track: its first clip only (the one-frame sample and the clip past the end are out).
    pugi::xml_node vocal = l->faixas().back();
    ASSERT_EQ(nome(vocal), "Vocal");
    const auto cs = clipes(vocal, "AudioClip");
    ASSERT_EQ(cs.size(), 1u);
    EXPECT_EQ(v(cs[0], "SampleRef/FileRef/Type"), "1");
    EXPECT_EQ(v(cs[0], "SampleRef/LastModDate"), "0");  // montarSet's default; exportarAls passes the time
    for (const auto& e : l->set.amostras) EXPECT_EQ(e.nome.find("Curta"), std::string::npos);
}

TEST(Als, ModeloSemUmCaminhoDizQualFalta) {
    Projeto p = projeto();
    Faixa f = faixa(p, "synth", "Lead");
    f.clipes.push_back(projeto::clipeNovo(f, 0, 1));
    p.faixas.push_back(f);
    // Removes from the first "<tag>" (exactly, with no attributes) through the first "</tag>": b +
    // tag.size() + 3 is the end of the closing tag. Returns "<quebrado", which cannot parse, when
    // either is missing.
    auto semElemento = [](const char* texto, const char* tag) {
        std::string s = texto;
        const std::string abre = std::string("<") + tag;
        const std::size_t a = s.find(abre + ">"), b = s.find(std::string("</") + tag + ">");
        if (a == std::string::npos || b == std::string::npos) return std::string("<quebrado");
        s.erase(a, b + abre.size() + 2 - a);
        return s;
    };
    struct Caso {
        const char* nome;
        std::string texto;
        int qual;  // 0 base, 1 MIDI track, 2 audio track, 3 MIDI clip, 4 audio clip
        const char* erro;
    };
    const std::vector<Caso> casos = {
        {"sem Tempo", semElemento(als::BASE, "Tempo"), 0, "modelo do Ableton sem DeviceChain > Mixer > Tempo"},
        {"faixa sem Speaker", semElemento(als::FAIXA_MIDI, "Speaker"), 1,
         "modelo do Ableton sem DeviceChain > Mixer > Speaker > Manual"},
        {"clipe sem Loop", semElemento(als::CLIPE_MIDI, "Loop"), 3, "modelo do Ableton sem Loop > LoopStart"},
        {"clipe de áudio sem SampleRef", semElemento(als::CLIPE_AUDIO, "SampleRef"), 4,
         "modelo do Ableton sem SampleRef > FileRef > RelativePathType"},
        {"XML quebrado", "<Ableton", 2, "modelo do Ableton ilegível: FAIXA_AUDIO"},
    };
    for (const auto& c : casos) {
        als::Modelos m;
        // Points the case's Modelos field at its text; texto lives in casos for the whole loop, so
        // the c_str pointer stays valid during montarSet.
        const char** alvo[] = {&m.base, &m.faixaMidi, &m.faixaAudio, &m.clipeMidi, &m.clipeAudio};
        *alvo[c.qual] = c.texto.c_str();
        RenderTeste r;
        try {
            als::montarSet(p, {}, r.funcao(), {}, m);
            ADD_FAILURE() << c.nome << ": deveria falhar";
        } catch (const als::ErroAls& e) {
            // The message must name the missing path or the unreadable template.
            EXPECT_STREQ(e.what(), c.erro) << c.nome;
        }
    }
}

// ------------------------------------------------------------------ archive

TEST(Als, ZipComSetGzipEAmostrasLidoPeloPython) {
    Projeto p = projeto::projetoDemo();
    p.nome = "Demo: teste";
    Faixa f = faixa(p, "audio", "Vocal");
    Clipe c = audio("a1", 4, 4);
    c.ajustar = true;
    c.bpmOrig = 124;
    c.repetir = true;
    f.clipes.push_back(c);
    p.faixas.push_back(f);
    RenderTeste r;
    r.seg = 2;  // short renders keep the test quick; the cut takes what there is
    // Fixed export time in seconds since the epoch; the script compares each entry's DOS date with
    // the local time of that instant, seconds rounded down to even.
    const std::int64_t quando = 1765000000;
    const compat::Bytes z = als::exportarAls(p, {{"a1", amostra("Voz ação", 3)}}, r.funcao(), {}, quando);
    // Same inputs and time as the archive, so its XML and sample list are what the archive should
    // hold.
    const als::Set s = als::montarSet(p, {{"a1", amostra("Voz ação", 3)}}, r.funcao(), {}, {}, quando);

    auto py = externos::python();
    // Skips rather than fails where no python3 is found.
    if (!py) GTEST_SKIP() << "python3 ausente";
    auto caminho = externos::temporario("set.zip");
    externos::gravar(caminho, z);
    const char* script = R"(
import sys, zipfile, gzip, time
import xml.etree.ElementTree as ET
z = zipfile.ZipFile(sys.argv[1])
assert z.testzip() is None
# Every entry dated the export's local time (DOS time has two-second steps); the project folder
# holds Live's "Ableton Project Info" folder.
quando = time.localtime(int(sys.argv[2]))
esperada = quando[:5] + (quando[5] // 2 * 2,)
for i in z.infolist():
    assert i.date_time == esperada, (i.filename, i.date_time, esperada)
pastas = [n for n in z.namelist() if n.endswith('/')]
nomes = [n for n in z.namelist() if not n.endswith('/')]
assert pastas == [nomes[0].rsplit('/', 1)[0] + '/Ableton Project Info/'], pastas
print(nomes[0])
xml = gzip.decompress(z.read(nomes[0]))
print(len(xml))
raiz = ET.fromstring(xml)
pasta = nomes[0].rsplit('/', 1)[0]
refs = 0
for fr in raiz.iter('FileRef'):
    rel = fr.find('RelativePath').get('Value')
    tam = int(fr.find('OriginalFileSize').get('Value'))
    assert len(z.read(pasta + '/' + rel)) == tam, rel
    refs += 1
print('refs', refs, 'arquivos', len(nomes) - 1)
for n in nomes[1:]:
    print(n)
)";
    std::string saida;
    ASSERT_EQ(externos::rodarPython(*py, script, "'" + caminho.string() + "' " + std::to_string(quando), saida), 0)
        << saida;
    std::filesystem::remove_all(caminho.parent_path());

    // gzip round trip through zlib's own inflate gives the set text back.
    z_stream zs{};
    // 15 + 16 window bits make zlib's inflate expect a gzip wrapper.
    ASSERT_EQ(inflateInit2(&zs, 15 + 16), Z_OK);
    const compat::Bytes gz = als::gzip(s.xml);
    // Room for the text plus 16 bytes, so one inflate call with Z_FINISH can reach the stream's
    // end; a longer result would stop short of Z_STREAM_END.
    std::string volta(s.xml.size() + 16, '\0');
    zs.next_in = const_cast<Bytef*>(gz.data());
    zs.avail_in = static_cast<uInt>(gz.size());
    zs.next_out = reinterpret_cast<Bytef*>(volta.data());
    zs.avail_out = static_cast<uInt>(volta.size());
    EXPECT_EQ(inflate(&zs, Z_FINISH), Z_STREAM_END);
    volta.resize(zs.total_out);
    inflateEnd(&zs);
    EXPECT_EQ(volta, s.xml);

    // The script prints the .als path, its inflated length, the refs/files line and then each
    // sample path, in that order.
    std::istringstream linhas(saida);
    std::string primeira, tamanho, refs;
    std::getline(linhas, primeira);
    std::getline(linhas, tamanho);
    std::getline(linhas, refs);
    // The ':' in the project name becomes '-' in both the folder and the file name.
    EXPECT_EQ(primeira, "Demo- teste Project/Demo- teste.als");
    EXPECT_EQ(tamanho, std::to_string(s.xml.size()));  // Python's gunzip gives the same text length
    std::vector<std::string> arquivos;
    for (std::string l; std::getline(linhas, l);) arquivos.push_back(l);
    std::vector<std::string> esperados;
    for (const auto& e : s.amostras) esperados.push_back("Demo- teste Project/" + e.nome);
    EXPECT_EQ(arquivos, esperados);
    EXPECT_EQ(arquivos.back(), "Demo- teste Project/Samples/Imported/Voz ação.wav");
    // One FileRef per audio clip: the vocal's, and one per rendered track.
    int comClipes = 0;
    // Each non-audio track with clips adds one rendered file and FileRef; the vocal clip adds one
    // more.
    for (const auto& fx : p.faixas) comClipes += fx.tipo != "audio" && !fx.clipes.empty();
    EXPECT_EQ(refs, "refs " + std::to_string(1 + comClipes) + " arquivos " + std::to_string(1 + comClipes));
}

}  // namespace
