// Decoding from memory: every container the installed libsndfile writes, resampling to 44.1 kHz,
// and hostile input (empty, cut, lying headers, random bytes) that must end in ErroDecod.
#include "decod/decod.h"

#include <gtest/gtest.h>
#include <sndfile.h>
#include <unistd.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <numbers>
#include <cstring>
#include <random>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<std::uint8_t>;

// Growable memory file for writing fixtures with libsndfile.
struct Saida {
    // Whole contents of the memory file; writes at or past the end grow it.
    Bytes dados;
    // Current read/write position; buscar may set it past the end of `dados`, and escrever then
    // fills the gap with zeros when it resizes.
    sf_count_t pos = 0;
};
// Length callback for libsndfile's virtual I/O: the current size of the byte vector.
sf_count_t tam(void* u) { return static_cast<sf_count_t>(static_cast<Saida*>(u)->dados.size()); }
// Seek callback: SEEK_SET counts from 0, SEEK_CUR from `pos`, and any other `w` from the end; the
// new position is returned as the offset from the start.
sf_count_t buscar(sf_count_t d, int w, void* u) {
    auto* s = static_cast<Saida*>(u);
    sf_count_t base = w == SEEK_SET ? 0 : w == SEEK_CUR ? s->pos : static_cast<sf_count_t>(s->dados.size());
    s->pos = base + d;
    return s->pos;
}
// Read callback: copies at most the bytes left after `pos` and returns 0 once `pos` is at or
// beyond the end, which libsndfile sees as end of file.
sf_count_t ler(void* p, sf_count_t n, void* u) {
    auto* s = static_cast<Saida*>(u);
    sf_count_t resta = static_cast<sf_count_t>(s->dados.size()) - s->pos;
    if (n > resta) n = resta;
    if (n <= 0) return 0;
    std::memcpy(p, s->dados.data() + s->pos, static_cast<size_t>(n));
    s->pos += n;
    return n;
}
// Write callback: grows the vector to pos + n first, so a write after a seek back overwrites bytes
// in place and a write beyond the end extends the file.
sf_count_t escrever(const void* p, sf_count_t n, void* u) {
    auto* s = static_cast<Saida*>(u);
    if (static_cast<size_t>(s->pos + n) > s->dados.size()) s->dados.resize(static_cast<size_t>(s->pos + n));
    std::memcpy(s->dados.data() + s->pos, p, static_cast<size_t>(n));
    s->pos += n;
    return n;
}
// Tell callback: reports `pos` unchanged.
sf_count_t posicao(void* u) { return static_cast<Saida*>(u)->pos; }

// Interleaved float frames -> encoded file; empty when this libsndfile cannot write the format.
Bytes codificar(int formato, int taxa, int canais, const std::vector<float>& inter) {
    SF_INFO info{};
    info.samplerate = taxa;
    info.channels = canais;
    info.format = formato;
    // Formats this libsndfile cannot write give empty bytes, which the parameterised test turns
    // into a skip.
    if (!sf_format_check(&info)) return {};
    Saida s;
    // The field order is the one SF_VIRTUAL_IO declares: length, seek, read, write, tell.
    SF_VIRTUAL_IO vio{tam, buscar, ler, escrever, posicao};
    SNDFILE* f = sf_open_virtual(&vio, SFM_WRITE, &info, &s);
    if (!f) return {};
    // Frames = interleaved samples / channels, e.g. 2000 floats in stereo write 1000 frames.
    sf_writef_float(f, inter.data(), static_cast<sf_count_t>(inter.size() / static_cast<size_t>(canais)));
    // Closing before returning flushes everything into `s.dados`; `s` is local, so it must not be
    // read after this function ends.
    sf_close(f);
    return s.dados;
}

// Stereo sine: left at f, right at f with half amplitude.
std::vector<float> seno(int taxa, int quadros, double f, int canais) {
    // One float per channel per frame, interleaved frame by frame.
    std::vector<float> v(static_cast<size_t>(quadros * canais));
    for (int i = 0; i < quadros; ++i)
        for (int c = 0; c < canais; ++c)
            v[static_cast<size_t>(i * canais + c)] =
                static_cast<float>((c == 0 ? 0.5 : 0.25) * std::sin(2 * std::numbers::pi * f * i / taxa));
    return v;
}

// RMS over the half-open range [de, ate) of one channel.
double rms(const std::vector<float>& v, size_t de, size_t ate) {
    double s = 0;
    for (size_t i = de; i < ate; ++i) s += double(v[i]) * v[i];
    return std::sqrt(s / double(ate - de));
}

// One container/encoding under test; `semPerdas` selects the exact length and sample-by-sample
// checks over the looser length check used for lossy codecs.
struct Caso {
    const char* nome;
    int formato;
    int taxa;
    bool semPerdas;
};

class Formatos : public ::testing::TestWithParam<Caso> {};

TEST_P(Formatos, DecodificaEmEstereo44k) {
    const Caso c = GetParam();
    // Half a second at the file's own rate, e.g. 24000 frames at 48 kHz, which the decoder should
    // turn into 22050 frames at 44.1 kHz.
    const int quadros = c.taxa / 2;  // 0.5 s
    // At 44.1 kHz a 441 Hz sine has a period of exactly 100 samples.
    Bytes arq = codificar(c.formato, c.taxa, 2, seno(c.taxa, quadros, 441.0, 2));
    if (arq.empty()) GTEST_SKIP() << "esta libsndfile não escreve " << c.nome;
    // Kept to prove that decodificar leaves its input vector unchanged.
    const Bytes copia = arq;

    decod::Buffer b = decod::decodificar(arq);
    EXPECT_EQ(arq, copia);  // the caller's bytes stay intact
    EXPECT_EQ(b.taxa, 44100.0);
    EXPECT_EQ(b.taxaArquivo, double(c.taxa));
    ASSERT_EQ(b.canais.size(), 2u);
    ASSERT_EQ(b.canais[0].size(), b.canais[1].size());
    // For every lossless case the expected length works out to 22050: 24000 x 44100 / 48000, 11025
    // x 2, 48000 x 44100 / 96000.
    if (c.semPerdas) {
        // Exactly round(frames x 44100 / rate) frames.
        EXPECT_EQ(b.quadros(), size_t(std::floor(quadros * 44100.0 / c.taxa + 0.5)));
        // Sample by sample against the ideal sine, away from the resampler's edges.
        double pior = 0;
        // The first and last 1000 frames are skipped because the resampler's edge effects would
        // exceed the tolerance there.
        for (size_t i = 1000; i + 1000 < b.quadros(); ++i)
            pior = std::max(pior, std::abs(b.canais[0][i] - 0.5 * std::sin(2 * std::numbers::pi * 441.0 * double(i) / 44100.0)));
        EXPECT_LT(pior, 0.01) << c.nome;  // 8-bit fixtures quantise at 1/128
    } else {
        // Lossy codecs add priming frames; the level survives.
        EXPECT_NEAR(double(b.quadros()), 22050.0, 3000.0);
    }
    // A window of 4410 frames on each side of the middle, 0.2 s in all; a sine of amplitude a has
    // RMS a/sqrt(2), which is about 0.354 on the left and 0.177 on the right.
    const size_t meio = b.quadros() / 2;
    EXPECT_NEAR(rms(b.canais[0], meio - 4410, meio + 4410), 0.5 / std::sqrt(2.0), 0.02) << c.nome;
    EXPECT_NEAR(rms(b.canais[1], meio - 4410, meio + 4410), 0.25 / std::sqrt(2.0), 0.02) << c.nome;
}

INSTANTIATE_TEST_SUITE_P(
    Todos, Formatos,
    ::testing::Values(Caso{"wav_u8", SF_FORMAT_WAV | SF_FORMAT_PCM_U8, 44100, true},
                      Caso{"wav_16", SF_FORMAT_WAV | SF_FORMAT_PCM_16, 44100, true},
                      Caso{"wav_24_48k", SF_FORMAT_WAV | SF_FORMAT_PCM_24, 48000, true},
                      Caso{"wav_32_22k", SF_FORMAT_WAV | SF_FORMAT_PCM_32, 22050, true},
                      Caso{"wav_float_96k", SF_FORMAT_WAV | SF_FORMAT_FLOAT, 96000, true},
                      Caso{"aiff_16", SF_FORMAT_AIFF | SF_FORMAT_PCM_16, 44100, true},
                      Caso{"flac_16_48k", SF_FORMAT_FLAC | SF_FORMAT_PCM_16, 48000, true},
                      Caso{"ogg_vorbis", SF_FORMAT_OGG | SF_FORMAT_VORBIS, 44100, false},
                      Caso{"mp3", SF_FORMAT_MPEG | SF_FORMAT_MPEG_LAYER_III, 44100, false}),
    [](const auto& i) { return std::string(i.param.nome); });

// A file of the test's own in the temporary folder, removed at the end.
struct Arquivo {
    // The process id in the name keeps separate runs of the test binary that happen at the same
    // time from sharing one file.
    std::string caminho =
        (std::filesystem::temp_directory_path() / ("r9-decod-" + std::to_string(::getpid()) + ".bin")).string();
    // The file is removed when the object goes out of scope, even if an assertion ended the test
    // early.
    ~Arquivo() { std::filesystem::remove(caminho); }
    // The ofstream opens in output mode and so truncates: each call replaces the file's contents
    // rather than appending.
    void gravar(const Bytes& b) const {
        std::ofstream(caminho, std::ios::binary).write(reinterpret_cast<const char*>(b.data()), std::streamsize(b.size()));
    }
};

// A canonical 16-bit PCM WAV written by hand.
Bytes wav16(int taxa, int canais, const std::vector<std::int16_t>& amostras) {
    // Builds the canonical little-endian layout: RIFF chunk, 16-byte fmt chunk (format 1 = PCM,
    // byte rate, block align, 16 bits) and data chunk, so six mono samples give 12 data bytes, a
    // RIFF size of 48 and 56 bytes in all.
    Bytes b;
    auto u32 = [&](std::uint32_t v) { for (int i = 0; i < 4; ++i) b.push_back(std::uint8_t(v >> (8 * i))); };
    auto u16 = [&](std::uint16_t v) { b.push_back(std::uint8_t(v)); b.push_back(std::uint8_t(v >> 8)); };
    auto tag = [&](const char* t) { for (int i = 0; i < 4; ++i) b.push_back(std::uint8_t(t[i])); };
    const auto dados = std::uint32_t(amostras.size() * 2);
    tag("RIFF"); u32(36 + dados); tag("WAVE");
    tag("fmt "); u32(16); u16(1); u16(std::uint16_t(canais)); u32(std::uint32_t(taxa));
    u32(std::uint32_t(taxa * canais * 2)); u16(std::uint16_t(canais * 2)); u16(16);
    tag("data"); u32(dados);
    // The cast to uint16 keeps the two's complement bits, so -16384 is stored as 0xC000.
    for (auto a : amostras) u16(std::uint16_t(a));
    return b;
}

TEST(Decodificar, MonoFicaMonoEAmostrasDe16BitsSaoExatas) {
    // Includes both extremes; each sample must decode to x/32768, e.g. 16384 -> 0.5, -32768 -> -1
    // and 32767 -> just under 1.
    const std::vector<std::int16_t> v = {0, 16384, -16384, 32767, -32768, 1};
    decod::Buffer b = decod::decodificar(wav16(44100, 1, v));
    ASSERT_EQ(b.canais.size(), 1u);
    ASSERT_EQ(b.quadros(), v.size());
    for (size_t i = 0; i < v.size(); ++i) EXPECT_EQ(b.canais[0][i], float(v[i]) / 32768.0f);
}

TEST(Decodificar, AmostrasNaoFinitasViramZero) {
    // NaN and both infinities are stored as they are in a float WAV; the decoder must turn each
    // one into 0 and keep the finite samples.
    std::vector<float> v = {0.25f, NAN, INFINITY, -INFINITY, -0.25f};
    Bytes arq = codificar(SF_FORMAT_WAV | SF_FORMAT_FLOAT, 44100, 1, v);
    decod::Buffer b = decod::decodificar(arq);
    ASSERT_EQ(b.quadros(), 5u);
    EXPECT_EQ(b.canais[0], (std::vector<float>{0.25f, 0, 0, 0, -0.25f}));
}

TEST(Decodificar, ArquivoCortadoNoMeioDoAudioDaErro) {
    for (int formato : {SF_FORMAT_WAV, SF_FORMAT_AIFF}) {
        // 1000 stereo 16-bit frames are 4000 audio bytes; removing 1999 leaves the header intact
        // and cuts the audio mid-frame.
        Bytes arq = codificar(formato | SF_FORMAT_PCM_16, 44100, 2, seno(44100, 1000, 441, 2));
        Bytes inteiro = arq;
        arq.resize(arq.size() - 1999);
        try {
            decod::decodificar(arq);
            ADD_FAILURE() << "formato " << formato;
        } catch (const decod::ErroDecod& e) {
            // Only the key word is checked here; the full message is compared in
            // EntradaRuimDaErroEmPortugues.
            EXPECT_NE(std::string(e.what()).find("incompleto"), std::string::npos);
        }
        // Trailing bytes after the data (other chunks, padding) are fine.
        inteiro.insert(inteiro.end(), {'L', 'I', 'S', 'T', 0, 0, 0, 0});
        // A zero-length LIST chunk after the audio must still decode to the 1000 frames that were
        // written.
        EXPECT_EQ(decod::decodificar(inteiro).quadros(), 1000u);
    }
}

// Little-endian 32-bit write into a canonical 44-byte WAV header.
void poe32(Bytes& b, size_t pos, std::uint32_t v) {
    // Writes v least significant byte first, overwriting four existing bytes; `pos + 3` must lie
    // inside the vector.
    for (int i = 0; i < 4; ++i) b[pos + size_t(i)] = std::uint8_t(v >> (8 * i));
}
// Two-byte little-endian counterpart of poe32, with the same bounds precondition.
void poe16(Bytes& b, size_t pos, std::uint16_t v) {
    b[pos] = std::uint8_t(v);
    b[pos + 1] = std::uint8_t(v >> 8);
}

TEST(Decodificar, EntradaRuimDaErroEmPortugues) {
    const Bytes bom = codificar(SF_FORMAT_WAV | SF_FORMAT_PCM_16, 44100, 2, seno(44100, 1000, 441, 2));
    // Each case gets its own copy of the good file with one mutation applied, so the cases do not
    // affect each other.
    auto com = [&](auto mudar) {
        Bytes b = bom;
        mudar(b);
        return b;
    };
    struct Ruim {
        const char* nome;
        Bytes arq;
        const char* texto;  // what the user reads
    };
    const char* vazio = "O arquivo está vazio.";
    const char* formato = "Formato de áudio não reconhecido ou arquivo danificado.";
    const char* cortado = "O arquivo de áudio está incompleto (foi cortado no meio).";
    // The offsets treat the header as the canonical 44 bytes: 22 holds the channel count, 24 the
    // rate and 40 the data size; 20 bytes end inside the fmt chunk, 44 bytes are a header with no
    // audio, and 45 add one byte, less than the 4 bytes of a stereo 16-bit frame.
    std::vector<Ruim> casos = {
        {"vazio", {}, vazio},
        {"texto", Bytes{'o', 'l', 'a', ' ', 'm', 'u', 'n', 'd', 'o', '\n'}, formato},
        {"cabecalho cortado", Bytes(bom.begin(), bom.begin() + 20), formato},
        {"sem quadros", Bytes(bom.begin(), bom.begin() + 44), cortado},
        {"zero canais", com([](Bytes& b) { poe16(b, 22, 0); }), formato},
        {"taxa zero", com([](Bytes& b) { poe32(b, 24, 0); }), formato},
        {"taxa absurda", com([](Bytes& b) { poe32(b, 24, 0xFFFFFFFFu); }), formato},
        {"canais demais", com([](Bytes& b) { poe16(b, 22, 60000); }), formato},
        {"so um byte de audio", Bytes(bom.begin(), bom.begin() + 45), cortado},
    };
    // A single file on disk is reused: gravar overwrites it for each case.
    const Arquivo arq;
    for (const auto& c : casos) {
        try {
            decod::decodificar(c.arq);
            ADD_FAILURE() << c.nome << ": devia falhar";
        } catch (const decod::ErroDecod& e) {
            EXPECT_STREQ(e.what(), c.texto) << c.nome;
        }
        // The reader of files on disk says the same.
        arq.gravar(c.arq);
        try {
            // Construction alone must throw: the reader checks the file when it is opened, not on
            // the first ler.
            decod::Leitor leitor(arq.caminho);
            ADD_FAILURE() << c.nome << ": o leitor devia falhar";
        } catch (const decod::ErroDecod& e) {
            EXPECT_STREQ(e.what(), c.texto) << c.nome << " (leitor)";
        }
    }
    // A missing path and a directory must both end in ErroDecod rather than in some other
    // exception.
    EXPECT_THROW(decod::Leitor(arq.caminho + ".nao-existe"), decod::ErroDecod);
    EXPECT_THROW(decod::Leitor(std::filesystem::temp_directory_path().string()), decod::ErroDecod);
}

TEST(Decodificar, TamanhoMentirosoNoCabecalhoNaoAlocaODeclarado) {
    Bytes arq = codificar(SF_FORMAT_WAV | SF_FORMAT_PCM_16, 44100, 1, seno(44100, 100, 441, 1));
    // With both size fields near 4 GiB, decoding must fail with ErroDecod rather than try to
    // reserve room for the claimed length.
    poe32(arq, 4, 0xFFFFFFF0u);   // RIFF size
    poe32(arq, 40, 0xFFFFFFF0u);  // data size: about 2 billion frames claimed
    EXPECT_THROW(decod::decodificar(arq), decod::ErroDecod);
    // The streaming writers' "size unknown" marker reads what is there, without allocating the claim.
    poe32(arq, 40, 0xFFFFFFFFu);
    // Only the 100 frames actually present are returned.
    EXPECT_EQ(decod::decodificar(arq).quadros(), 100u);
}

TEST(Decodificar, LimiteDeMemoriaRecusaAudioLongo) {
    Bytes arq = codificar(SF_FORMAT_WAV | SF_FORMAT_PCM_16, 44100, 2, seno(44100, 50000, 441, 2));
    decod::Limites lim;
    lim.maxAmostras = 60000;  // 30000 stereo frames
    // 50000 stereo frames are 100000 samples, more than the 60000 allowed.
    EXPECT_THROW(decod::decodificar(arq, lim), decod::ErroDecod);
    // Upsampling is bounded too: 20000 frames at 8 kHz become 110250 at 44.1 kHz.
    Bytes baixa = codificar(SF_FORMAT_WAV | SF_FORMAT_PCM_16, 8000, 2, seno(8000, 20000, 441, 2));
    // The cap applies to the output: 20000 x 44100 / 8000 = 110250 frames, or 220500 samples after
    // resampling.
    EXPECT_THROW(decod::decodificar(baixa, lim), decod::ErroDecod);
    // A buffer of exactly maxAmostras samples is accepted, so the limit is inclusive.
    lim.maxAmostras = 2 * 110250;
    EXPECT_EQ(decod::decodificar(baixa, lim).quadros(), 110250u);
}

TEST(Decodificar, BytesAleatoriosNuncaDerrubam) {
    // A fixed seed makes the same 300 inputs every run, so any failure can be reproduced.
    std::mt19937 gen(7);
    const Bytes bom = codificar(SF_FORMAT_WAV | SF_FORMAT_PCM_16, 44100, 2, seno(44100, 2000, 441, 2));
    // Even iterations try up to 4095 random bytes; odd ones overwrite 3 of the first 64 bytes of a
    // real file, which mostly lands in the header.
    for (int k = 0; k < 300; ++k) {
        Bytes b;
        if (k % 2 == 0) {
            b.resize(gen() % 4096);
            for (auto& x : b) x = std::uint8_t(gen());
        } else {
            b = bom;  // a real file with a few bytes of its header spoiled
            for (int j = 0; j < 3; ++j) b[gen() % 64] = std::uint8_t(gen());
        }
        // Two outcomes pass: a buffer whose channels all have the same length and only finite
        // samples, or an ErroDecod; anything else fails the test.
        try {
            decod::Buffer r = decod::decodificar(b);
            for (const auto& c : r.canais) {
                ASSERT_EQ(c.size(), r.quadros());
                for (float x : c) ASSERT_TRUE(std::isfinite(x));
            }
        } catch (const decod::ErroDecod&) {
        }
    }
}

TEST(Reamostrar, ComprimentoArredondadoEMesmaTaxaCopia) {
    decod::Buffer b;
    b.taxa = 48000;
    // A single channel of 4801 constant samples at 48 kHz.
    b.canais = {std::vector<float>(4801, 0.25f)};
    decod::Buffer r = decod::reamostrar(b, 44100);
    EXPECT_EQ(r.quadros(), 4411u);  // 4801 x 0.91875 = 4410.92
    EXPECT_NEAR(r.canais[0][2205], 0.25f, 1e-3);
    // When the target rate equals the buffer's rate, the samples must come back bit for bit.
    decod::Buffer igual = decod::reamostrar(r, 44100);
    EXPECT_EQ(igual.canais, r.canais);
}

// Bright material (white noise over a tone), several blocks long, at rates that need resampling
// and at 44.1 kHz: read from disk in blocks of any size, it is the whole-buffer resampling of the
// same samples (soxr in one shot, channel by channel) to within float rounding, at the same length.
TEST(Leitor, BlocosDoArquivoSaoAReamostragemDoArquivoInteiro) {
    struct Caso {
        int taxa, canais, quadros;
    };
    // A fixed seed keeps the noise, and so the comparison, the same on every run.
    std::mt19937 gen(3);
    std::uniform_real_distribution<float> ruido(-0.45f, 0.45f);
    const Arquivo arq;
    // The frame counts are not multiples of the block sizes, so the last block is short; the 44.1
    // kHz case checks the path that needs no resampling.
    for (const Caso c : {Caso{48000, 2, 150001}, Caso{22050, 1, 40000}, Caso{96000, 2, 100000},
                         Caso{8000, 2, 9001}, Caso{44100, 2, 70000}}) {
        std::vector<float> inter(size_t(c.quadros) * size_t(c.canais));
        for (size_t i = 0; i < inter.size(); ++i)
            inter[i] = ruido(gen) + 0.5f * float(std::sin(0.05 * double(i / size_t(c.canais))));
        arq.gravar(codificar(SF_FORMAT_WAV | SF_FORMAT_FLOAT, c.taxa, c.canais, inter));

        // The expected output is the same samples deinterleaved into one buffer and resampled in a
        // single call.
        decod::Buffer inteiro;
        inteiro.taxa = c.taxa;
        inteiro.canais.assign(size_t(c.canais), std::vector<float>(size_t(c.quadros)));
        for (size_t i = 0; i < size_t(c.quadros); ++i)
            for (size_t k = 0; k < size_t(c.canais); ++k) inteiro.canais[k][i] = inter[i * size_t(c.canais) + k];
        const decod::Buffer esperado = decod::reamostrar(inteiro, 44100);

        // Holds the output read with the first block size; later sizes must match it exactly, not
        // just within 1e-5.
        std::vector<std::vector<float>> primeira;
        // 16384, 777 and 100000 frames, i.e. a block size that is a power of two, an odd size and
        // one larger than some whole files.
        for (std::size_t bloco : {std::size_t{1} << 14, std::size_t{777}, std::size_t{100000}}) {
            decod::Leitor leitor(arq.caminho);
            EXPECT_EQ(leitor.canais(), size_t(c.canais));
            EXPECT_EQ(leitor.taxaArquivo(), double(c.taxa));
            // The length is predicted before reading and must equal what whole-buffer resampling
            // produces.
            EXPECT_EQ(leitor.quadrosPrevistos(), esperado.quadros());
            std::vector<std::vector<float>> lido(size_t(c.canais));
            decod::Audio b;
            // A return of 0 marks the end; each block replaces `b`'s contents, so it is copied out
            // before the next call.
            while (const size_t q = leitor.ler(b, bloco)) {
                ASSERT_LE(q, bloco);
                ASSERT_EQ(b.taxa, 44100.0);
                ASSERT_EQ(b.quadros(), q);
                for (size_t k = 0; k < lido.size(); ++k) lido[k].insert(lido[k].end(), b.canais[k].begin(), b.canais[k].end());
            }
            // Once ended, further calls keep returning 0.
            EXPECT_EQ(leitor.ler(b, bloco), 0u);  // the end stays the end
            ASSERT_EQ(lido[0].size(), esperado.quadros()) << c.taxa << " em blocos de " << bloco;
            double pior = 0;
            for (size_t k = 0; k < lido.size(); ++k)
                for (size_t i = 0; i < lido[k].size(); ++i)
                    pior = std::max(pior, double(std::abs(lido[k][i] - esperado.canais[k][i])));
            // The tolerance allows float rounding differences between streamed and one-shot
            // resampling.
            EXPECT_LT(pior, 1e-5) << c.taxa << " em blocos de " << bloco;
            // The block size changes nothing at all.
            if (primeira.empty()) primeira = lido;
            else EXPECT_EQ(lido, primeira) << c.taxa << " em blocos de " << bloco;
        }
    }
}

// The cap on a decoded buffer is not the reader's: it reads audio longer than any buffer allowed.
TEST(Leitor, SemTetoDeAmostrasMasComTetoDeCanais) {
    // 50000 stereo frames, or 100000 samples.
    const Bytes arq = codificar(SF_FORMAT_WAV | SF_FORMAT_PCM_16, 44100, 2, seno(44100, 50000, 441, 2));
    decod::Limites lim;
    // Far below the file's 100000 samples, yet the reader must still deliver every frame.
    lim.maxAmostras = 1000;
    decod::Leitor leitor(arq.data(), arq.size(), lim);
    decod::Audio b;
    size_t total = 0;
    while (const size_t q = leitor.ler(b)) total += q;
    EXPECT_EQ(total, 50000u);
    // One channel allowed against a stereo file: construction must throw.
    lim.maxCanais = 1;
    EXPECT_THROW(decod::Leitor(arq.data(), arq.size(), lim), decod::ErroDecod);
}

}  // namespace
