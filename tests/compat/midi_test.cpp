// Standard MIDI File: the writer's exact bytes, the reader on hand-made files (running status,
// metas, sysex, malformed and truncated input), the conversion into clips, and both directions
// checked against an independent parser (Python's mido).
#include "compat/importar-midi.h"
#include "compat/midi-escrita.h"
#include "compat/midi-leitura.h"

#include "externos.h"
#include "projeto/fabrica.h"
#include "projeto/teoria.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <random>
#include <sstream>
#include <tuple>

using compat::Bytes;
using compat::LeituraMidi;
using compat::NotaMidi;
using compat::TrilhaMidi;

namespace {

// ------------------------------------------------------------------ helpers

std::uint32_t be32(const Bytes& b, std::size_t i) {
    // Reads a big-endian 32-bit value, as SMF chunk lengths are stored. The first byte is widened
    // before the shift by 24, so a high bit set there cannot overflow a signed int. Example: bytes
    // 0,0,0,19 give 19.
    return (static_cast<std::uint32_t>(b[i]) << 24) | (b[i + 1] << 16) | (b[i + 2] << 8) | b[i + 3];
}

// Events of track chunk `n` (0 = conductor) as "tick:status,d1,d2" with absolute ticks; the writer
// never uses running status, so three bytes per channel event.
std::vector<std::string> eventos(const Bytes& b, int n) {
    // Chunk walking starts after the 14-byte header (4-byte id, 4-byte length, 6 bytes of data),
    // so this helper only fits headers of declared length 6, which is what the writer emits.
    std::size_t pos = 14;
    // Each earlier chunk is skipped by its 8-byte id and length plus its declared length.
    for (int i = 0; i < n; ++i) pos += 8 + be32(b, pos + 4);
    const std::size_t fim = pos + 8 + be32(b, pos + 4);
    pos += 8;
    std::vector<std::string> r;
    std::uint64_t tick = 0;
    while (pos < fim) {
        std::uint32_t d = 0;
        std::uint8_t x;
        // Variable-length delta: 7 bits per byte, and a set high bit means another byte follows.
        // Example: 0x81 0x00 gives 128.
        do {
            x = b[pos++];
            d = (d << 7) | (x & 0x7F);
        } while (x & 0x80);
        tick += d;
        // Meta events (0xFF, type, length) are skipped whole. Taking the length from one byte only
        // holds for metas shorter than 128 bytes, such as the name, tempo, time signature and
        // end-of-track metas written here.
        if (b[pos] == 0xFF) {
            pos += 3 + b[pos + 2];
            continue;
        }
        std::ostringstream s;
        // The status prints in hex with no leading zero, so the expected strings read "90", "80",
        // "99", "89"; the data bytes print in decimal.
        s << tick << ":" << std::hex << int(b[pos]) << std::dec << "," << int(b[pos + 1]) << "," << int(b[pos + 2]);
        r.push_back(s.str());
        pos += 3;
    }
    return r;
}

// Starts from a default-constructed project rather than projetoVazio, so the one new track is the
// only track, and in `eventos` it is chunk 1.
projeto::Projeto projetoCom(const std::string& tipo, double bpm = 120) {
    projeto::Projeto p;
    p.bpm = bpm;
    p.faixas.push_back(projeto::faixaNova(tipo, 0));
    return p;
}

// `len` (the loop length) defaults to `comp`, so a clip plays its notes once unless a shorter loop
// is given.
projeto::Clipe clipeNotas(double ini, double comp, std::vector<projeto::Nota> notas, std::optional<double> len = {}) {
    projeto::Clipe c;
    c.id = "c1";
    c.ini = ini;
    c.comp = comp;
    c.len = len ? *len : comp;
    c.notas = std::move(notas);
    return c;
}

// `v` stays empty unless given; the writer's table shows an empty velocity written as 108.
projeto::Nota nota(int p, double t, double d, std::optional<double> v = {}) {
    projeto::Nota n;
    n.p = p;
    n.t = t;
    n.d = d;
    n.v = v;
    return n;
}

// A small SMF builder for the reader's tests.
struct Smf {
    int ppq = 96;
    std::vector<Bytes> trilhas;
    // `qtd` overrides the header's track count, and 0xFFFF means "use the real number of chunks".
    // This lets a test declare more tracks than the bytes hold.
    Bytes bytes(std::uint16_t qtd = 0xFFFF) const {
        // 'MThd', a 6-byte length and format 1; the track count and ppq follow, big-endian.
        Bytes b{'M', 'T', 'h', 'd', 0, 0, 0, 6, 0, 1};
        std::uint16_t n = qtd == 0xFFFF ? static_cast<std::uint16_t>(trilhas.size()) : qtd;
        b.insert(b.end(), {static_cast<std::uint8_t>(n >> 8), static_cast<std::uint8_t>(n),
                           static_cast<std::uint8_t>(ppq >> 8), static_cast<std::uint8_t>(ppq)});
        for (const auto& t : trilhas) {
            b.insert(b.end(), {'M', 'T', 'r', 'k'});
            // The chunk length is written big-endian over 4 bytes, matching what `be32` reads.
            for (int i = 3; i >= 0; --i) b.push_back(static_cast<std::uint8_t>(t.size() >> (8 * i)));
            b.insert(b.end(), t.begin(), t.end());
        }
        return b;
    }
};

std::string texto(const NotaMidi& n) {
    std::ostringstream s;
    // Same tick/pitch/velocity/channel/duration form that the mido script prints, so both note
    // lists compare as strings.
    s << n.tick << "/" << n.nota << "/" << n.vel << "/" << n.canal << "/" << n.dur;
    return s.str();
}

std::vector<std::string> textos(const TrilhaMidi& t) {
    std::vector<std::string> r;
    for (const auto& n : t.notas) r.push_back(texto(n));
    return r;
}

std::string erroDe(const Bytes& b) {
    try {
        compat::lerMidi(b);
    } catch (const compat::ErroCompat& e) {
        return e.what();
    }
    // An empty string means the read succeeded, so tests can compare against the reader's message
    // constants or against "".
    return "";
}

// Shared by every test in this file, so each id handed to trilhaParaClipe is distinct across
// calls. Example: idTeste("c") gives "c1", then "c2".
int contador = 0;
std::string idTeste(const std::string& pre) { return pre + std::to_string(++contador); }

// ------------------------------------------------------------------ writer

TEST(MidiEscrita, CabecalhoEMaestroA120Bpm) {
    auto p = projetoCom("synth");
    // The header count below is 3 (conductor, synth, drums) because the audio track produces no
    // chunk.
    p.faixas.push_back(projeto::faixaNova("audio", 1));  // audio tracks are not written
    p.faixas.push_back(projeto::faixaNova("bateria", 2));
    Bytes b = compat::midi(p);
    const Bytes cab{'M', 'T', 'h', 'd', 0, 0, 0, 6, 0, 1, 0, 3, 0, 96};
    // Header, chunk header and the 19 bytes of conductor data must all be present before the
    // slices below are taken.
    ASSERT_GE(b.size(), 14u + 8 + 19);
    EXPECT_EQ(Bytes(b.begin(), b.begin() + 14), cab);
    const Bytes maestro{'M', 'T', 'r', 'k', 0, 0, 0, 19, 0x00, 0xFF, 0x51, 0x03, 0x07, 0xA1, 0x20,
                        0x00, 0xFF, 0x58, 0x04, 4, 2, 24, 8, 0x00, 0xFF, 0x2F, 0x00};
    // The conductor chunk is 8 + 19 = 27 bytes, which is why track 2 starts at 14 + 27.
    EXPECT_EQ(Bytes(b.begin() + 14, b.begin() + 14 + 27), maestro);
    // Track 2 starts with its name, Baixo (the new synth track's name).
    const std::size_t t2 = 14 + 27;
    EXPECT_EQ(Bytes(b.begin() + t2 + 8, b.begin() + t2 + 8 + 9), (Bytes{0, 0xFF, 0x03, 5, 'B', 'a', 'i', 'x', 'o'}));
    // An empty track is its name and the end of track.
    EXPECT_EQ(be32(b, t2 + 4), 9u + 4u);
    EXPECT_EQ(compat::lerMidi(b).bpm, 120.0);
}

TEST(MidiEscrita, BumboNosQuatroTempos) {
    auto p = projetoCom("bateria");
    auto c = projeto::clipeNovo(p.faixas[0], 0, 1);
    // Every voice's row is cleared first, so only the steps set below produce events.
    for (auto& [v, l] : *c.padrao) std::fill(l.begin(), l.end(), 0);
    for (int i : {0, 4, 8, 12}) c.linhaMut("kick")[i] = 1;
    c.linhaMut("hat")[2] = 2;
    p.faixas[0].clipes.push_back(c);
    // Steps are 24 ticks at ppq 96 (384 per bar / 16), so step 4 lands at tick 96 and the hat's
    // step 2 at tick 48. Drums go out on channel 10 (0x99) with 12-tick notes; the output shows
    // value 1 at velocity 110 and value 2 at velocity 60.
    EXPECT_EQ(eventos(compat::midi(p), 1),
              (std::vector<std::string>{"0:99,36,110", "12:89,36,0", "48:99,42,60", "60:89,42,0", "96:99,36,110",
                                        "108:89,36,0", "192:99,36,110", "204:89,36,0", "288:99,36,110",
                                        "300:89,36,0"}));
}

TEST(MidiEscrita, NotasCortadasNoFimDoClipe) {
    struct Caso {
        const char* nome;
        projeto::Clipe clipe;
        std::vector<std::string> esperado;
    };
    // One casa is 24 ticks and each note-off lands 2 ticks before the written end: 4 casas give 96
    // - 2 = 94. The note at casa 12 would reach tick 480, but it is cut at the clip end, 384 - 2 =
    // 382. The clip at bar 2 starts at tick 768, and its 1-bar loop repeats the note at 1152.
    const std::vector<Caso> casos = {
        {"4 casas na casa 0", clipeNotas(0, 1, {nota(60, 0, 4)}), {"0:90,60,108", "94:80,60,0"}},
        {"8 casas na casa 12 de 1 compasso", clipeNotas(0, 1, {nota(60, 12, 8)}), {"288:90,60,108", "382:80,60,0"}},
        {"velocidade 0 vira 1", clipeNotas(0, 1, {nota(60, 0, 1, 0.0)}), {"0:90,60,1", "22:80,60,0"}},
        {"velocidade 1 vira 120", clipeNotas(0, 1, {nota(60, 0, 1, 1.0)}), {"0:90,60,120", "22:80,60,0"}},
        {"clipe no compasso 2 repete o laço de 1 compasso",
         clipeNotas(2, 2, {nota(48, 0, 2, 0.5)}, 1.0),
         {"768:90,48,60", "814:80,48,0", "1152:90,48,60", "1198:80,48,0"}},
        {"solta antes de liga no mesmo tick",
         clipeNotas(0, 1, {nota(60, 0, 1), nota(62, 1, 1)}),
         {"0:90,60,108", "22:80,60,0", "24:90,62,108", "46:80,62,0"}},
        {"nota fora de 0..127 fica de fora", clipeNotas(0, 1, {nota(130, 0, 1)}), {}},
    };
    for (const auto& c : casos) {
        auto p = projetoCom("synth");
        p.faixas[0].clipes.push_back(c.clipe);
        // Chunk 1 is the first track after the conductor.
        EXPECT_EQ(eventos(compat::midi(p), 1), c.esperado) << c.nome;
    }
    // Equal ticks: the note-off first, even when the note-on was made before it (the clip at bar
    // 1 comes first in the list; the note of the clip at bar 0 ends on bar 1's line).
    auto p = projetoCom("synth");
    // The bar-0 clip's note starts at casa 15 (tick 360) and lasts 26 ticks, ending at 386; minus
    // 2 that is tick 384, the same tick as the bar-1 note-on. The off must still come first.
    p.faixas[0].clipes = {clipeNotas(1, 1, {nota(62, 0, 1)}), clipeNotas(0, 2, {nota(60, 15, 26.0 / 24)})};
    EXPECT_EQ(eventos(compat::midi(p), 1),
              (std::vector<std::string>{"360:90,60,108", "384:80,60,0", "384:90,62,108", "406:80,62,0"}));
}

// ------------------------------------------------------------------ reader

// More tracks than one byte counts: the header's 16-bit count, every track written, read back in
// order and imported whole.
TEST(MidiEscrita, MaisDe255FaixasIdaEVolta) {
    // 300 tracks plus the conductor give 301 chunks, which only fits in the header's 16-bit count.
    constexpr int N = 300;
    projeto::Projeto p;
    p.bpm = 120;
    for (int i = 0; i < N; ++i) {
        projeto::Faixa f = projeto::faixaNova("synth", i);
        f.nome = "F" + std::to_string(i);
        // Each track gets one note whose pitch and casa depend on its index, so a track read back
        // out of order would show the wrong note.
        f.clipes = {clipeNotas(0, 1, {nota(36 + i % 60, i % 16, 1)})};
        p.faixas.push_back(f);
    }
    const Bytes b = compat::midi(p);
    // The header's track count sits in bytes 10 and 11, big-endian.
    EXPECT_EQ((b[10] << 8) | b[11], N + 1);
    const LeituraMidi m = compat::lerMidi(b);
    ASSERT_EQ(m.trilhas.size(), static_cast<std::size_t>(N));
    for (int i = 0; i < N; ++i) {
        const auto& t = m.trilhas[static_cast<std::size_t>(i)];
        EXPECT_EQ(t.nome, "F" + std::to_string(i));
        ASSERT_EQ(t.notas.size(), 1u) << i;
        EXPECT_EQ(t.notas[0].nota, 36 + i % 60) << i;
        // The read-back tick is the casa times compat::POR_CASA ticks.
        EXPECT_EQ(t.notas[0].tick, static_cast<std::uint64_t>(i % 16) * compat::POR_CASA) << i;
    }
    projeto::Projeto q;
    q.bpm = 120;
    // Importing the read must give one project track per MIDI track.
    compat::importarMidi(q, m);
    ASSERT_EQ(q.faixas.size(), static_cast<std::size_t>(N));
    EXPECT_EQ(q.faixas[299].nome, "F299");
}

TEST(MidiLeitura, NaoEMidi) {
    // Non-MIDI input, including empty input, gets MIDI_NAO_E rather than MIDI_ILEGIVEL.
    EXPECT_EQ(erroDe(Bytes{'R', 'I', 'F', 'F', 0, 0}), compat::MIDI_NAO_E);
    EXPECT_EQ(erroDe(Bytes{'M', 'T'}), compat::MIDI_NAO_E);
    EXPECT_EQ(erroDe(Bytes{}), compat::MIDI_NAO_E);
}

TEST(MidiLeitura, StatusCorrenteMetasSysexEVelocidadeZero) {
    Smf s;
    s.trilhas.push_back({0x00, 0xFF, 0x51, 0x03, 0x07, 0xA1, 0x20,  // tempo 120
                         0x00, 0xFF, 0x03, 0x03, 'U', 'm', 'a',     // first name
                         0x00, 0xF0, 0x03, 0x7E, 0x01, 0xF7,        // sysex
                         0x00, 0xC0, 0x05,                          // program change: one data byte
                         0x00, 0x90, 60, 100,                       // note on
                         0x10, 64, 90,                              // running status: another note on
                         0x08, 60, 0,                               // running status, velocity 0: off
                         0x00, 0xD0, 0x40,                          // channel pressure
                         0x00, 0xB0, 7, 100,                        // control change
                         0x10, 0x80, 64, 0,                         // note off
                         0x00, 0xFF, 0x03, 0x04, 'D', 'o', 'i', 's',  // a later name replaces
                         0x00, 0x90, 67, 80,                        // still open at the end: dropped
                         0x00, 0xFF, 0x2F, 0x00});
    LeituraMidi m = compat::lerMidi(s.bytes());
    EXPECT_EQ(m.ppq, 96);
    EXPECT_EQ(m.bpm, 120.0);
    ASSERT_EQ(m.trilhas.size(), 1u);
    EXPECT_EQ(m.trilhas[0].nome, "Dois");
    EXPECT_FALSE(m.trilhas[0].bateria);
    // Trace: 60 on at tick 0; the running-status 64 on at 16; 60 closed by velocity 0 at 24
    // (duration 24); pressure and control change are skipped; 64 off at 40 (duration 24). The 67
    // opened last has no off and yields no note.
    EXPECT_EQ(textos(m.trilhas[0]), (std::vector<std::string>{"0/60/100/0/24", "16/64/90/0/24"}));
}

TEST(MidiLeitura, TrilhasSemNotasSomemENomesMidiN) {
    Smf s;
    s.ppq = 480;
    // This track holds only a tempo, so it gives no TrilhaMidi; the two tracks read come from the
    // later chunks.
    s.trilhas.push_back({0x00, 0xFF, 0x51, 0x03, 0x07, 0x27, 0x0E, 0x00, 0xFF, 0x2F, 0x00});  // 468750 us: 128 BPM
    // Channel 10 (status 0x99/0x89) marks this track as drums.
    s.trilhas.push_back({0x00, 0x99, 36, 120, 0x60, 0x89, 36, 0, 0x00, 0x99, 49, 70, 0x10, 0x99, 49, 0});
    s.trilhas.push_back({0x00, 0x91, 36, 120, 0x60, 0x81, 36, 0,                      // second note-on replaces
                         0x00, 0x91, 50, 1, 0x05, 0x91, 50, 2, 0x05, 0x81, 50, 0});
    LeituraMidi m = compat::lerMidi(s.bytes());
    EXPECT_EQ(m.ppq, 480);
    EXPECT_EQ(m.bpm, 128.0);
    ASSERT_EQ(m.trilhas.size(), 2u);
    EXPECT_EQ(m.trilhas[0].nome, "MIDI 1");
    EXPECT_TRUE(m.trilhas[0].bateria);
    EXPECT_EQ(m.trilhas[1].nome, "MIDI 2");
    EXPECT_FALSE(m.trilhas[1].bateria);
    // The 50 opened at tick 96 with velocity 1 is replaced by the second note-on at 101; the off
    // at 106 closes only that one, giving 101/50/2/1/5.
    EXPECT_EQ(textos(m.trilhas[1]), (std::vector<std::string>{"0/36/120/1/96", "101/50/2/1/5"}));
}

TEST(MidiLeitura, NomesEmUtf8ValidoOuMidiN) {
    struct Caso {
        const char* nome;
        Bytes bytes;
        std::string esperado;
    };
    const std::vector<Caso> casos = {
        {"UTF-8", {'A', 0xC3, 0xA7, 0xC3, 0xA3, 'o'}, "Ação"},
        {"Latin-1 de arquivo antigo", {'A', 0xE7, 0xE3, 'o'}, "A\xEF\xBF\xBD\xEF\xBF\xBDo"},
        {"sequência cortada no fim", {'x', 0xE2, 0x82}, "x\xEF\xBF\xBD\xEF\xBF\xBD"},
        {"forma longa demais", {0xC0, 0xAF}, "\xEF\xBF\xBD\xEF\xBF\xBD"},
        {"vazio vira MIDI 1", {}, "MIDI 1"},
    };
    for (const auto& c : casos) {
        // The single-byte length holds because every name here is shorter than 128 bytes.
        Bytes t{0x00, 0xFF, 0x03, static_cast<std::uint8_t>(c.bytes.size())};
        t.insert(t.end(), c.bytes.begin(), c.bytes.end());
        t.insert(t.end(), {0x00, 0x90, 60, 100, 0x10, 0x80, 60, 0});
        Smf s;
        s.trilhas.push_back(t);
        LeituraMidi m = compat::lerMidi(s.bytes());
        ASSERT_EQ(m.trilhas.size(), 1u) << c.nome;
        EXPECT_EQ(m.trilhas[0].nome, c.esperado) << c.nome;
    }
}

TEST(MidiLeitura, AndamentoPrimeiroValidoComDuasCasas) {
    struct Caso {
        const char* nome;
        Bytes metas;
        std::optional<double> bpm;
    };
    const std::vector<Caso> casos = {
        {"quase 120", {0x00, 0xFF, 0x51, 0x03, 0x07, 0xA1, 0x21}, 120.0},  // 500001 us
        {"124", {0x00, 0xFF, 0x51, 0x03, 0x07, 0x62, 0x1F}, 124.0},       // 483871 us
        {"zero é ignorado", {0x00, 0xFF, 0x51, 0x03, 0, 0, 0, 0x00, 0xFF, 0x51, 0x03, 0x07, 0xA1, 0x20}, 120.0},
        {"tamanho 2 é ignorado", {0x00, 0xFF, 0x51, 0x02, 0x07, 0xA1, 0x00, 0xFF, 0x51, 0x03, 0x0F, 0x42, 0x40}, 60.0},
        {"o primeiro vale", {0x00, 0xFF, 0x51, 0x03, 0x0F, 0x42, 0x40, 0x00, 0xFF, 0x51, 0x03, 0x07, 0xA1, 0x20}, 60.0},
        {"sem andamento", {}, std::nullopt},
    };
    for (const auto& c : casos) {
        Smf s;
        Bytes t = c.metas;
        // Each case needs a note, because tracks without notes are dropped.
        t.insert(t.end(), {0x00, 0x90, 60, 100, 0x10, 0x80, 60, 0});
        s.trilhas.push_back(t);
        EXPECT_EQ(compat::lerMidi(s.bytes()).bpm, c.bpm) << c.nome;
    }
}

TEST(MidiLeitura, ArquivosMalFormadosFalhamPorInteiro) {
    const Bytes nota{0x00, 0x90, 60, 100, 0x10, 0x80, 60, 0};
    struct Caso {
        const char* nome;
        Bytes arquivo;
    };
    auto comDivisao = [&](int ppq) {
        Smf s;
        s.ppq = ppq;
        s.trilhas.push_back(nota);
        return s.bytes();
    };
    auto comTrilha = [&](Bytes t) {
        Smf s;
        s.trilhas.push_back(std::move(t));
        return s.bytes();
    };
    Bytes cabecaCurta{'M', 'T', 'h', 'd', 0, 0, 0, 2, 0, 1};
    Bytes trilhaMaior = comTrilha(nota);
    // Byte 21 is the low byte of the track chunk's length, so the chunk now claims one byte past
    // the end of the file.
    trilhaMaior[14 + 7] += 1;  // the chunk claims one byte more than the file has
    const std::vector<Caso> casos = {
        {"divisão 0", comDivisao(0)},
        {"divisão em código de tempo (SMPTE)", comDivisao(0xE728)},
        {"cabeçalho menor que 6", cabecaCurta},
        {"trilha declarada maior que o arquivo", trilhaMaior},
        {"número de 5 bytes", comTrilha({0x81, 0x80, 0x80, 0x80, 0x00, 0x90, 60, 100})},
        {"dado sem status antes", comTrilha({0x00, 60, 100})},
        {"evento cortado pelo fim da trilha", comTrilha({0x00, 0x90, 60})},
        {"meta maior que a trilha", comTrilha({0x00, 0xFF, 0x03, 0x7F, 'a'})},
        {"sysex maior que a trilha", comTrilha({0x00, 0xF0, 0x8F, 0xFF, 0xFF, 0x7F})},
        {"dado com o bit alto", comTrilha({0x00, 0x90, 60, 0xC0})},
    };
    for (const auto& c : casos) EXPECT_EQ(erroDe(c.arquivo), compat::MIDI_ILEGIVEL) << c.nome;

    // Every cut of a good two-track file fails as a whole, except cuts at a chunk boundary.
    Smf s;
    // The first track uses running status (0x10, 60, 0 with no status byte), so cuts land inside
    // that path too.
    s.trilhas.push_back({0x00, 0xFF, 0x03, 0x02, 'A', 'B', 0x00, 0x90, 60, 100, 0x10, 60, 0, 0x00, 0xFF, 0x2F, 0x00});
    s.trilhas.push_back(nota);
    const Bytes todo = s.bytes();
    const std::size_t fimPrimeira = 14 + 8 + s.trilhas[0].size();
    for (std::size_t n = 8; n < todo.size(); ++n) {
        Bytes parte(todo.begin(), todo.begin() + static_cast<long>(n));
        // A cut right after the header, or right after a whole chunk, is read as fewer tracks even
        // though the header claims 2; a cut inside any chunk fails the whole file.
        if (n == 14 || n == fimPrimeira) {
            EXPECT_EQ(erroDe(parte), "") << "corte em " << n;
            EXPECT_EQ(compat::lerMidi(parte).trilhas.size(), n == 14 ? 0u : 1u);
        } else {
            EXPECT_EQ(erroDe(parte), compat::MIDI_ILEGIVEL) << "corte em " << n;
        }
    }
}

TEST(MidiLeitura, PedacoDesconhecidoParaALeitura) {
    Smf s;
    s.trilhas.push_back({0x00, 0x90, 60, 100, 0x10, 0x80, 60, 0});
    // The header claims 3 tracks, but an unknown chunk ends the read, so the later track (pitch
    // 62) is never seen.
    Bytes b = s.bytes(3);
    b.insert(b.end(), {'X', 'F', 'I', 'H', 0, 0, 0, 2, 1, 2});
    auto mais = Smf{96, {{0x00, 0x90, 62, 100, 0x10, 0x80, 62, 0}}}.bytes();
    // Only the second file's track chunk is appended; its 14-byte header is dropped.
    b.insert(b.end(), mais.begin() + 14, mais.end());
    LeituraMidi m = compat::lerMidi(b);
    ASSERT_EQ(m.trilhas.size(), 1u);
    EXPECT_EQ(m.trilhas[0].notas[0].nota, 60);
    // The header may be longer than 6: it is skipped by its declared length.
    Bytes longo = s.bytes();
    // The header's declared length becomes 8, and two extra bytes fill it out, so the track chunk
    // is found only by honoring that length.
    longo[7] = 8;
    longo.insert(longo.begin() + 14, {0xAA, 0xBB});
    EXPECT_EQ(compat::lerMidi(longo).trilhas.size(), 1u);
}

TEST(MidiLeitura, BytesEmbaralhadosNuncaLeemForaDoArquivo) {
    // Mutations of a real file: each read either succeeds or fails with the reader's own error.
    // Run under the address sanitizer this also proves no read past the buffer.
    projeto::Projeto p = projeto::projetoDemo();
    const Bytes bom = compat::midi(p);
    // A fixed seed makes the 3000 mutations the same on each run.
    std::mt19937 gerador(1234);
    int lidos = 0, recusados = 0;
    for (int rodada = 0; rodada < 3000; ++rodada) {
        Bytes b = bom;
        const int mudancas = 1 + static_cast<int>(gerador() % 8);
        // Bytes 0 to 3 ('MThd') are never changed, so most inputs reach past the magic check.
        for (int m = 0; m < mudancas; ++m) b[4 + gerador() % (b.size() - 4)] = static_cast<std::uint8_t>(gerador());
        // Every third round also truncates, keeping at least the 4 magic bytes.
        if (rodada % 3 == 0) b.resize(4 + gerador() % (b.size() - 4));
        // Exact-size copy on the heap so that a read one past the end is caught.
        std::unique_ptr<std::uint8_t[]> exato(new std::uint8_t[b.size()]);
        std::copy(b.begin(), b.end(), exato.get());
        try {
            LeituraMidi m = compat::lerMidi(exato.get(), b.size());
            for (const auto& t : m.trilhas) {
                auto cs = compat::trilhaParaClipe(t, m.ppq, idTeste);
                // Each track that is read must convert into at least one clip.
                EXPECT_FALSE(cs.empty());
            }
            ++lidos;
        } catch (const compat::ErroCompat& e) {
            EXPECT_TRUE(std::string(e.what()) == compat::MIDI_ILEGIVEL || std::string(e.what()) == compat::MIDI_NAO_E);
            ++recusados;
        }
    }
    EXPECT_GT(lidos, 0);
    // Both outcomes must occur, or the mutations did not exercise both paths.
    EXPECT_GT(recusados, 0);
}

// ------------------------------------------------------------------ clips

TrilhaMidi trilha(bool bateria, std::vector<NotaMidi> notas) {
    TrilhaMidi t;
    t.nome = "T";
    t.bateria = bateria;
    t.notas = std::move(notas);
    return t;
}

std::string passos(const projeto::Clipe& c, const char* voz) {
    std::string s;
    // Each step value becomes one digit. `linha` is dereferenced directly, so the voice must exist
    // in the clip.
    for (int x : *c.linha(voz)) s += static_cast<char>('0' + x);
    return s;
}

TEST(TrilhaParaClipe, BateriaEmCorridasDeCompassosIguais) {
    std::vector<NotaMidi> ns;
    for (int bar = 0; bar < 8; ++bar) {
        const std::uint64_t base = static_cast<std::uint64_t>(bar) * 384;
        if (bar < 4) {
            // Bars 0 to 3 repeat the same four kicks and bars 4 to 7 another pattern, so identical
            // consecutive bars form runs: two clips of 4 bars each.
            for (int k = 0; k < 4; ++k) ns.push_back({base + k * 96u, 36, 100, 9, 12});
        } else {
            ns.push_back({base, 36, 100, 9, 12});
            ns.push_back({base + 48, 42, 60, 9, 12});
        }
    }
    auto cs = compat::trilhaParaClipe(trilha(true, ns), 96, idTeste);
    ASSERT_EQ(cs.size(), 2u);
    EXPECT_EQ(cs[0].ini, 0);
    EXPECT_EQ(cs[0].comp, 4);
    EXPECT_EQ(passos(cs[0], "kick"), "1000100010001000");
    EXPECT_EQ(cs[1].ini, 4);
    EXPECT_EQ(cs[1].comp, 4);
    EXPECT_EQ(passos(cs[1], "kick"), "1000000000000000");
    // Tick 48 is step 2 (48 / 24); velocity 60 gives value 2.
    EXPECT_EQ(passos(cs[1], "hat"), "0020000000000000");
    EXPECT_NE(cs[0].id, cs[1].id);
    // The drum clip has a pattern of 5 voice rows and no note list.
    EXPECT_EQ(cs[0].padrao->size(), 5u);
    EXPECT_FALSE(cs[0].notas.has_value());
}

TEST(TrilhaParaClipe, BateriaVozesLacunasEInicioArredondado) {
    // Bar index 5 and 6 hold the same bar, bar 8 the same again after an empty bar 7: two clips.
    // 49, 51 and 57 become "perc"; 38/40 "clap"; 44 "hat"; 46 "aberto"; 35 "kick".
    std::vector<NotaMidi> ns;
    // Bar 7 is empty, which breaks the run: bars 5 and 6 make one clip of 2 bars and bar 8 a clip
    // of 1 bar.
    for (int bar : {5, 6, 8}) {
        const std::uint64_t base = static_cast<std::uint64_t>(bar) * 384;
        ns.push_back({base + 0, 49, 100, 9, 6});
        ns.push_back({base + 24, 51, 100, 9, 6});
        ns.push_back({base + 48, 57, 100, 9, 6});
        ns.push_back({base + 72, 38, 79, 9, 6});
        ns.push_back({base + 96, 40, 80, 9, 6});
        ns.push_back({base + 120, 44, 80, 9, 6});
        ns.push_back({base + 144, 46, 80, 9, 6});
        ns.push_back({base + 168, 35, 80, 9, 6});
        ns.push_back({base + 168, 35, 10, 9, 6});  // a later note on the same step overwrites
    }
    auto cs = compat::trilhaParaClipe(trilha(true, ns), 96, idTeste);
    ASSERT_EQ(cs.size(), 2u);
    EXPECT_EQ(cs[0].ini, 5);
    EXPECT_EQ(cs[0].comp, 2);
    EXPECT_EQ(cs[1].ini, 8);
    EXPECT_EQ(cs[1].comp, 1);
    EXPECT_EQ(passos(cs[0], "perc"), "1110000000000000");
    // Velocity 79 gives step value 2 and velocity 80 gives 1.
    EXPECT_EQ(passos(cs[0], "clap"), "0002100000000000");
    EXPECT_EQ(passos(cs[0], "hat"), "0000010000000000");
    EXPECT_EQ(passos(cs[0], "aberto"), "0000001000000000");
    // The later note at step 7, velocity 10, replaces the earlier velocity 80, giving value 2.
    EXPECT_EQ(passos(cs[0], "kick"), "0000000200000000");
}

TEST(TrilhaParaClipe, NotasDesdeOCompassoMultiploDe4) {
    // First note in bar index 6 at ppq 480 (120 ticks per casa); a note of 60 ticks rounds to
    // half a casa, so at least 1.
    auto cs = compat::trilhaParaClipe(
        trilha(false, {{6 * 1920 + 240, 60, 127, 0, 60}, {7 * 1920, 64, 100, 0, 1920}, {7 * 1920, 67, 64, 0, 3 * 120}}),
        480, idTeste);
    ASSERT_EQ(cs.size(), 1u);
    const auto& c = cs[0];
    // At ppq 480 a bar is 1920 ticks and a casa 120. The first note falls in bar 6, and the clip
    // starts at bar 4.
    EXPECT_EQ(c.ini, 4);
    EXPECT_EQ(c.comp, 4);  // the last note ends on the bar line of bar index 8
    EXPECT_EQ(c.len, 4);
    ASSERT_EQ(c.notas->size(), 3u);
    const auto& n = *c.notas;
    // t = (6*1920 + 240 - 4*1920) / 120 = 34. Velocity 127 gives 1.0.
    EXPECT_EQ(std::make_tuple(n[0].p, n[0].t, n[0].d, *n[0].v), std::make_tuple(60, 34.0, 1.0, 1.0));
    // The note starts at casa (7-4)*16 = 48 and lasts 1920 / 120 = 16 casas. Velocity 100 / 127 =
    // 0.787 gives 0.79.
    EXPECT_EQ(std::make_tuple(n[1].p, n[1].t, n[1].d, *n[1].v), std::make_tuple(64, 48.0, 16.0, 0.79));
    // 360 ticks is 3 casas. Velocity 64 / 127 = 0.504 gives 0.5.
    EXPECT_EQ(std::make_tuple(n[2].p, n[2].t, n[2].d, *n[2].v), std::make_tuple(67, 48.0, 3.0, 0.5));
}

TEST(TrilhaParaClipe, BatidaCurtaNaUltimaBarraNaoSePerde) {
    // A hit of 1 tick right on the line of bar 1 (casa 16): its casa would end where it starts.
    auto notas = compat::trilhaParaClipe(trilha(false, {{0, 60, 100, 0, 96}, {384, 62, 100, 0, 1}}), 96, idTeste);
    ASSERT_EQ(notas.size(), 1u);
    // The 1-tick hit at tick 384 belongs to bar 1, so the clip spans 2 bars instead of ending on
    // that line.
    EXPECT_EQ(notas[0].comp, 2);
    auto bat = compat::trilhaParaClipe(trilha(true, {{0, 36, 100, 9, 1}, {384, 36, 100, 9, 1}}), 96, idTeste);
    ASSERT_EQ(bat.size(), 1u);
    EXPECT_EQ(bat[0].comp, 2);
}

TEST(TrilhaParaClipe, NotaMuitoDistanteNaoAlocaOsCompassosDoMeio) {
    auto cs = compat::trilhaParaClipe(trilha(true, {{0, 36, 100, 9, 1}, {384ull * 100000000, 36, 100, 9, 1}}), 96,
                                      idTeste);
    ASSERT_EQ(cs.size(), 2u);
    // The second clip starts at the far bar itself, with nothing between the two hits.
    EXPECT_EQ(cs[1].ini, 100000000);
}

// ------------------------------------------------------------------ independent parser

const char* MIDO_LER = R"(
import sys, mido
m = mido.MidiFile(sys.argv[1])
print('tipo', m.type, 'ppq', m.ticks_per_beat, 'trilhas', len(m.tracks))
for i, t in enumerate(m.tracks):
    tick = 0
    nome = None
    abertas = {}
    for msg in t:
        tick += msg.time
        if msg.type == 'set_tempo':
            print('tempo', msg.tempo)
        elif msg.type == 'track_name':
            nome = msg.name.encode('latin1').hex()
        elif msg.type == 'note_on' and msg.velocity > 0:
            abertas[(msg.channel, msg.note)] = (tick, msg.velocity)
        elif msg.type in ('note_on', 'note_off'):
            k = (msg.channel, msg.note)
            if k in abertas:
                ini, vel = abertas.pop(k)
                print('nota', i, '%d/%d/%d/%d/%d' % (ini, msg.note, vel, msg.channel, tick - ini))
    if nome is not None:
        print('nome', i, nome)
)";

TEST(MidiIndependente, MidoLeOQueEscrevemos) {
    auto py = externos::pythonComMido();
    if (!py) GTEST_SKIP() << "python3 com mido ausente";
    projeto::Projeto p = projeto::projetoDemo();
    // An added synth track with a non-ASCII name and a 1-bar loop in a 2-bar clip. The 40-casa
    // note is cut at the loop end, and the loop repeats in bar 2.
    p.faixas.push_back(projeto::faixaNova("synth", 5));
    p.faixas.back().nome = "Voz ação";
    p.faixas.back().clipes.push_back(clipeNotas(1, 2, {nota(72, 0, 40, 0.25), nota(74, 3, 1)}, 1.0));
    const Bytes b = compat::midi(p);
    auto caminho = externos::temporario("demo.mid");
    externos::gravar(caminho, b);
    std::string saida;
    ASSERT_EQ(externos::rodarPython(*py, MIDO_LER, "'" + caminho.string() + "'", saida), 0) << saida;
    std::filesystem::remove_all(caminho.parent_path());

    // What we read from the same bytes, in the same form.
    LeituraMidi m = compat::lerMidi(b);
    std::ostringstream esperado;
    int naoAudio = 0;
    // Audio tracks are not written, so mido sees the non-audio tracks plus the conductor.
    for (const auto& f : p.faixas) naoAudio += f.tipo != "audio";
    esperado << "tipo 1 ppq 96 trilhas " << naoAudio + 1 << "\n";
    char tempo[32];
    // The tempo meta holds microseconds per beat, rounded: 60000000 / bpm.
    std::snprintf(tempo, sizeof tempo, "tempo %d\n", static_cast<int>(projeto::arred(60000000.0 / p.bpm)));
    esperado << tempo;
    std::istringstream linhas(saida);
    std::string linha;
    std::map<int, std::vector<std::string>> notasMido;
    std::map<int, std::string> nomesMido;
    std::string cabeca;
    while (std::getline(linhas, linha)) {
        std::istringstream l(linha);
        std::string tipo;
        l >> tipo;
        if (tipo == "nota") {
            int i;
            std::string n;
            l >> i >> n;
            notasMido[i].push_back(n);
        } else if (tipo == "nome") {
            int i;
            l >> i;
            std::string resto;
            std::getline(l, resto);
            // Drops the space between the track index and the hex name.
            nomesMido[i] = resto.substr(1);
        } else {
            cabeca += linha + "\n";
        }
    }
    EXPECT_EQ(cabeca, esperado.str());
    // Every non-audio track with notes; the same notes in the same order.
    int i = 0, lidas = 0;
    for (const auto& f : p.faixas) {
        if (f.tipo == "audio") continue;
        ++i;
        std::string hex;
        // The script encodes the name back with latin1, which yields the raw bytes; hex-encoding
        // our UTF-8 bytes the same way makes the two comparable.
        for (unsigned char ch : f.nome) {
            char h[3];
            std::snprintf(h, sizeof h, "%02x", ch);
            hex += h;
        }
        EXPECT_EQ(nomesMido[i], hex);
        // Our reader drops tracks without notes, so `lidas` advances only for tracks where mido
        // found notes.
        if (notasMido[i].empty()) continue;
        ASSERT_LT(static_cast<size_t>(lidas), m.trilhas.size());
        EXPECT_EQ(m.trilhas[static_cast<size_t>(lidas)].nome, f.nome);
        auto nossas = textos(m.trilhas[static_cast<size_t>(lidas)]);
        // mido lists notes by their end; ours too (a note is produced when it closes).
        EXPECT_EQ(notasMido[i], nossas) << f.nome;
        ++lidas;
    }
    EXPECT_EQ(static_cast<size_t>(lidas), m.trilhas.size());
    // The demo project plus the added track must give at least 4 tracks with notes.
    EXPECT_GE(lidas, 4);
}

TEST(MidiIndependente, LemosOQueOMidoEscreve) {
    auto py = externos::pythonComMido();
    if (!py) GTEST_SKIP() << "python3 com mido ausente";
    // mido writes running status; a type-0 file mixes channels in one track; a type-1 file at
    // 480 ppq with a tempo, note_off messages and overlapping notes.
    const char* script = R"(
import sys, mido
t0 = mido.MidiFile(type=0, ticks_per_beat=96)
tr = mido.MidiTrack(); t0.tracks.append(tr)
tr.append(mido.MetaMessage('track_name', name='Tudo junto', time=0))
tr.append(mido.MetaMessage('set_tempo', tempo=mido.bpm2tempo(128), time=0))
for k in range(8):
    tr.append(mido.Message('note_on', channel=9, note=36, velocity=110, time=0 if k == 0 else 84))
    tr.append(mido.Message('note_on', channel=9, note=36, velocity=0, time=12))
tr.append(mido.Message('program_change', channel=0, program=5, time=0))
tr.append(mido.Message('note_on', channel=0, note=45, velocity=90, time=0))
tr.append(mido.Message('note_on', channel=0, note=45, velocity=0, time=192))
t0.save(sys.argv[1])
t1 = mido.MidiFile(type=1, ticks_per_beat=480)
c = mido.MidiTrack(); t1.tracks.append(c)
c.append(mido.MetaMessage('set_tempo', tempo=500000, time=0))
b = mido.MidiTrack(); t1.tracks.append(b)
b.append(mido.MetaMessage('track_name', name='Bateria GM', time=0))
for k in range(16):
    b.append(mido.Message('note_on', channel=9, note=42, velocity=70, time=0 if k == 0 else 60))
    b.append(mido.Message('note_off', channel=9, note=42, velocity=0, time=60))
l = mido.MidiTrack(); t1.tracks.append(l)
l.append(mido.Message('control_change', channel=2, control=7, value=100, time=0))
l.append(mido.Message('note_on', channel=2, note=60, velocity=100, time=1920 * 6))
l.append(mido.Message('note_on', channel=2, note=64, velocity=100, time=0))
l.append(mido.Message('pitchwheel', channel=2, pitch=100, time=10))
l.append(mido.Message('note_off', channel=2, note=60, velocity=0, time=950))
l.append(mido.Message('note_off', channel=2, note=64, velocity=0, time=0))
t1.save(sys.argv[2])
)";
    auto a0 = externos::temporario("t0.mid"), a1 = externos::temporario("t1.mid");
    std::string saida;
    ASSERT_EQ(externos::rodarPython(*py, script, "'" + a0.string() + "' '" + a1.string() + "'", saida), 0) << saida;
    const Bytes b0 = externos::ler(a0), b1 = externos::ler(a1);
    std::filesystem::remove_all(a0.parent_path());
    std::filesystem::remove_all(a1.parent_path());

    LeituraMidi m0 = compat::lerMidi(b0);
    EXPECT_EQ(m0.ppq, 96);
    EXPECT_EQ(m0.bpm, 128.0);
    ASSERT_EQ(m0.trilhas.size(), 1u);
    EXPECT_EQ(m0.trilhas[0].nome, "Tudo junto");
    EXPECT_FALSE(m0.trilhas[0].bateria);  // channels 10 and 1 together
    ASSERT_EQ(m0.trilhas[0].notas.size(), 9u);
    // Each kick starts 84 ticks after the previous off, 12 ticks after its own on, so kick k
    // starts at 96k: the eighth at 672.
    EXPECT_EQ(texto(m0.trilhas[0].notas[7]), "672/36/110/9/12");
    // The note 45 starts after the last kick's off, at 672 + 12 = 684, and lasts 192 ticks.
    EXPECT_EQ(texto(m0.trilhas[0].notas[8]), "684/45/90/0/192");

    LeituraMidi m1 = compat::lerMidi(b1);
    EXPECT_EQ(m1.ppq, 480);
    EXPECT_EQ(m1.bpm, 120.0);
    // The conductor track holds only a tempo and is dropped, leaving the drum and lead tracks.
    ASSERT_EQ(m1.trilhas.size(), 2u);
    EXPECT_EQ(m1.trilhas[0].nome, "Bateria GM");
    EXPECT_TRUE(m1.trilhas[0].bateria);
    EXPECT_EQ(m1.trilhas[1].nome, "MIDI 2");
    auto bat = compat::trilhaParaClipe(m1.trilhas[0], m1.ppq, idTeste);
    ASSERT_EQ(bat.size(), 1u);
    EXPECT_EQ(bat[0].comp, 1);
    // Hats every 120 ticks (60 on, 60 off) at ppq 480 fill all 16 casas of one bar; velocity 70
    // gives value 2.
    EXPECT_EQ(passos(bat[0], "hat"), "2222222222222222");
    auto mel = compat::trilhaParaClipe(m1.trilhas[1], m1.ppq, idTeste);
    ASSERT_EQ(mel.size(), 1u);
    // The first note is at 1920 * 6, in bar 6, so the clip starts at bar 4 and ends with bar 6
    // (comp 3).
    EXPECT_EQ(mel[0].ini, 4);
    EXPECT_EQ(mel[0].comp, 3);
    ASSERT_EQ(mel[0].notas->size(), 2u);
    EXPECT_EQ((*mel[0].notas)[0].t, 32);
    // t = (6-4) * 16 = 32. The note lasts 10 + 950 = 960 ticks, which is 8 casas of 120; the pitch
    // wheel and control change add nothing.
    EXPECT_EQ((*mel[0].notas)[0].d, 8);
}

}  // namespace
