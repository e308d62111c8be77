// Stored ZIP writer: CRC-32 values, the exact layout of headers and offsets, UTF-8 names, the
// format's limits, and archives read back by unzip and Python's zipfile.
#include "compat/zip.h"

#include "externos.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <string>

using compat::Bytes;
using compat::Entrada;

namespace {

// Tests for the stored ZIP writer: CRC-32 values and chaining, DOS timestamps under set time
// zones, byte offsets of local headers, central directory and end record, the UTF-8 name flag, and
// the size limits enforced by tamanhoZip and zip. le32 and le16 read little-endian fields straight
// from the produced bytes, so each layout check names a fixed offset. The last test writes a real
// archive to a temporary file and lets unzip and Python's zipfile read it back; it runs only the
// readers it finds.
std::uint32_t le32(const Bytes& b, std::size_t i) {
    return b[i] | (b[i + 1] << 8) | (b[i + 2] << 16) | (static_cast<std::uint32_t>(b[i + 3]) << 24);
}
std::uint16_t le16(const Bytes& b, std::size_t i) { return static_cast<std::uint16_t>(b[i] | (b[i + 1] << 8)); }

Bytes bytes(const std::string& s) { return Bytes(s.begin(), s.end()); }

TEST(Crc32, ValoresConhecidos) {
    EXPECT_EQ(compat::crc32(bytes("abc")), 0x352441C2u);
    EXPECT_EQ(compat::crc32(Bytes{}), 0u);
    EXPECT_EQ(compat::crc32(bytes("123456789")), 0xCBF43926u);  // the CRC's check value
    // Chaining over pieces gives the CRC of the whole.
    Bytes a = bytes("1234"), b = bytes("56789");
    // The third argument carries the CRC of "1234" into the second piece, so the chained result
    // must equal the one-shot check value.
    EXPECT_EQ(compat::crc32(b.data(), b.size(), compat::crc32(a)), 0xCBF43926u);
}

TEST(Zip, DataDosNoFusoLocal) {
    // dataDos works in local time, so TZ is forced and tzset re-read; otherwise the expected
    // fields would depend on the machine's zone.
    setenv("TZ", "UTC", 1);
    tzset();
    // 2023-11-14 22:13:20: date (43 << 9 | 11 << 5 | 14), time (22 << 11 | 13 << 5 | 20 / 2).
    EXPECT_EQ(compat::dataDos(1700000000), (22382u << 16) | 45482u);
    // 33 is 0 << 9 | 1 << 5 | 1: year offset 0, month 1, day 1.
    EXPECT_EQ(compat::dataDos(0), (33u << 16) | 0u);  // before 1980: 1980-01-01, never the invalid 0
    setenv("TZ", "America/Sao_Paulo", 1);
    tzset();
    // The instant 22:13:20 UTC is 19:13:20 here, still the same day, so the date half is
    // unchanged; seconds stay 20 / 2 = 10.
    EXPECT_EQ(compat::dataDos(1700000000) >> 16, 22382u);  // 19:13 the same day
    EXPECT_EQ(compat::dataDos(1700000000) & 0xFFFF, (19u << 11) | (13u << 5) | 10u);
    // Restores the default zone so later tests are not affected.
    unsetenv("TZ");
    tzset();
}

TEST(Zip, DuasEntradasNosDeslocamentosCertos) {
    const std::int64_t quando = 1700000000;
    Bytes z = compat::zip({{"a.txt", Bytes(10, 'x')}, {"bb.txt", Bytes(20, 'y')}}, quando);
    // Local headers at 0 and 30 + 5 + 10 = 45; central directory at 45 + 30 + 6 + 20 = 101.
    ASSERT_EQ(z.size(), 101u + 103u + 22u);
    EXPECT_EQ(le32(z, 0), 0x04034b50u);
    EXPECT_EQ(le32(z, 45), 0x04034b50u);
    EXPECT_EQ(le32(z, 101), 0x02014b50u);
    EXPECT_EQ(le32(z, 101 + 46 + 5), 0x02014b50u);
    EXPECT_EQ(le32(z, 101 + 42), 0u);          // offset of the first local header
    // 101 + 51 skips the first central header; 42 is the offset field inside the second.
    EXPECT_EQ(le32(z, 101 + 51 + 42), 45u);    // of the second
    const std::size_t fim = z.size() - 22;
    EXPECT_EQ(le32(z, fim), 0x06054b50u);
    EXPECT_EQ(le16(z, fim + 8), 2u);
    EXPECT_EQ(le16(z, fim + 10), 2u);
    EXPECT_EQ(le32(z, fim + 12), 103u);
    EXPECT_EQ(le32(z, fim + 16), 101u);
    EXPECT_EQ(le16(z, fim + 20), 0u);
    // Local header fields of the first entry.
    EXPECT_EQ(le16(z, 4), 20u);
    // Method 0 means stored, which is why both sizes at 18 and 22 equal the data length 10.
    EXPECT_EQ(le16(z, 8), 0u);   // stored
    EXPECT_EQ(le32(z, 10), compat::dataDos(quando));  // time and date
    EXPECT_EQ(le32(z, 101 + 12), compat::dataDos(quando));
    EXPECT_EQ(le32(z, 14), compat::crc32(Bytes(10, 'x')));
    EXPECT_EQ(le32(z, 18), 10u);
    EXPECT_EQ(le32(z, 22), 10u);
    EXPECT_EQ(le16(z, 26), 5u);
    EXPECT_EQ(le16(z, 28), 0u);
    EXPECT_EQ(std::string(z.begin() + 30, z.begin() + 35), "a.txt");
    EXPECT_EQ(z[35], 'x');
}

TEST(Zip, NomeUtf8ComABandeiraNosDoisCabecalhos) {
    const std::string nome = "Voz ação.wav";
    Bytes z = compat::zip({{nome, bytes("RIFF")}});
    const std::size_t n = nome.size();
    EXPECT_EQ(n, 14u);  // "çã" are two bytes each
    // 0x0800 is the general-purpose bit that marks the name as UTF-8; it must appear in both
    // headers.
    EXPECT_EQ(le16(z, 6), 0x0800u);
    EXPECT_EQ(std::string(z.begin() + 30, z.begin() + 30 + static_cast<long>(n)), nome);
    // The local entry is 30 + 14 + 4 ("RIFF") = 48 bytes, so the central header starts there.
    const std::size_t central = 30 + n + 4;
    EXPECT_EQ(le32(z, central), 0x02014b50u);
    EXPECT_EQ(le16(z, central + 4), 20u);
    EXPECT_EQ(le16(z, central + 8), 0x0800u);
    EXPECT_EQ(le16(z, central + 28), n);
}

TEST(Zip, VazioTemSoORegistroFinal) {
    Bytes z = compat::zip({});
    ASSERT_EQ(z.size(), 22u);
    EXPECT_EQ(le32(z, 0), 0x06054b50u);
    EXPECT_EQ(le32(z, 12), 0u);
    EXPECT_EQ(le32(z, 16), 0u);
}

TEST(Zip, LimitesSemZip64) {
    using V = std::vector<std::pair<std::size_t, std::uint64_t>>;
    // Pairs are (name length, data size): (30+5+10) + (30+6+20) = 101, central 51 + 52 = 103, plus
    // 22 gives 226.
    EXPECT_EQ(compat::tamanhoZip({{5, 10}, {6, 20}}), 226u);
    // Each case must be refused before anything is written.
    const std::vector<std::pair<const char*, V>> recusados = {
        {"entrada de 4 GiB", {{5, 0x100000000ull}}},
        {"nome de 65536 bytes", {{65536, 1}}},
        {"arquivo que passa de 4 GiB no total", {{5, 0xFFFFFFF0ull}, {5, 0xFFFFFFF0ull}}},
        {"65536 entradas", V(65536, {1, 0})},
    };
    for (const auto& [caso, medidas] : recusados) {
        try {
            compat::tamanhoZip(medidas);
            ADD_FAILURE() << caso << ": deveria recusar";
        } catch (const compat::ErroCompat& e) {
            EXPECT_STREQ(e.what(), "Arquivo grande demais para ZIP") << caso;
        }
    }
    // The largest counts that still fit.
    EXPECT_NO_THROW(compat::tamanhoZip(V(65535, {1, 0})));
    // A 65535-byte name is the largest the 16-bit length field holds.
    EXPECT_NO_THROW(compat::tamanhoZip({{65535, 0}}));
    Bytes z;
    // zip enforces the same limit as tamanhoZip, throwing instead of writing a truncated length.
    EXPECT_THROW(z = compat::zip({{std::string(65536, 'a'), {}}}), compat::ErroCompat);
}

// unzip -t and Python's zipfile read the archive: names, contents and CRCs.
TEST(Zip, LidoPorLeitoresIndependentes) {
    std::vector<Entrada> es = {{"01 Bateria.wav", Bytes(1000, 7)},
                               {"Pasta Project/Samples/Imported/Voz ação.wav", bytes("conteúdo")},
                               {"vazio.txt", {}}};
    // Three passes over 1000 bytes leave each byte set from i in 2000..2999, giving varied content
    // for the CRC and sum checks.
    for (std::size_t i = 0; i < 3000; ++i) es[0].dados[i % 1000] = static_cast<std::uint8_t>(i * 31);
    auto caminho = externos::temporario("teste.zip");
    externos::gravar(caminho, compat::zip(es));

    std::string saida;
    // unzip is optional; its absence only skips this check, while missing Python skips the rest.
    if (externos::temComando("unzip -v")) {
        EXPECT_EQ(externos::rodar("unzip -t '" + caminho.string() + "'", saida), 0) << saida;
        EXPECT_NE(saida.find("No errors detected"), std::string::npos) << saida;
    }
    auto py = externos::python();
    if (!py) GTEST_SKIP() << "python3 ausente";
    const char* script = R"(
import sys, zipfile, zlib
with zipfile.ZipFile(sys.argv[1]) as z:
    assert z.testzip() is None
    for i in z.infolist():
        d = z.read(i)
        assert zlib.crc32(d) == i.CRC
        assert i.compress_type == zipfile.ZIP_STORED
        print(i.filename, len(d), i.flag_bits & 0x800, sum(d) % 65521)
)";
    ASSERT_EQ(externos::rodarPython(*py, script, "'" + caminho.string() + "'", saida), 0) << saida;
    std::string esperado;
    for (const auto& e : es) {
        unsigned long soma = 0;
        for (auto b : e.dados) soma += b;
        // Mirrors the script's print: the UTF-8 flag 0x800 prints as 2048 for each entry, and the
        // sum mod 65521 compares contents compactly.
        esperado += e.nome + " " + std::to_string(e.dados.size()) + " 2048 " + std::to_string(soma % 65521) + "\n";
    }
    EXPECT_EQ(saida, esperado);
    std::filesystem::remove_all(caminho.parent_path());
}

}  // namespace
