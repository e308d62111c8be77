// Stored ZIP writer: local headers with the data, central directory, end record.
#include "compat/zip.h"

#include <zlib.h>

#include <algorithm>
#include <utility>

namespace compat {

namespace {

// ZIP fields are little-endian.
void u16(Bytes& b, std::uint32_t v) {
    b.push_back(static_cast<std::uint8_t>(v & 0xFF));
    b.push_back(static_cast<std::uint8_t>((v >> 8) & 0xFF));
}

void u32(Bytes& b, std::uint32_t v) {
    u16(b, v & 0xFFFF);
    u16(b, v >> 16);
}

[[noreturn]] void grandeDemais() { throw ErroCompat("Arquivo grande demais para ZIP"); }

}  // namespace

// zlib's CRC-32 (the ZIP one), fed in pieces that fit its length type.
std::uint32_t crc32(const std::uint8_t* dados, std::size_t n, std::uint32_t anterior) {
    uLong c = anterior;
    while (n > 0) {
        // zlib takes a uInt length, so input goes in slices of at most 2^30 bytes, each continuing
        // the running CRC.
        const std::size_t k = std::min<std::size_t>(n, 1u << 30);
        c = ::crc32(c, dados, static_cast<uInt>(k));
        dados += k;
        n -= k;
    }
    return static_cast<std::uint32_t>(c);
}

std::uint32_t crc32(const Bytes& dados) { return crc32(dados.data(), dados.size()); }

// Local headers take 30 bytes plus the name, central entries 46 plus the name, and the end record
// 22. Example: one entry with a 10-byte name and 100 bytes of data gives 140 + 56 + 22 = 218.
std::uint64_t tamanhoZip(const std::vector<std::pair<std::size_t, std::uint64_t>>& nomesETamanhos) {
    if (nomesETamanhos.size() > ZIP_MAX_ENTRADAS) grandeDemais();
    std::uint64_t locais = 0, central = 0;
    for (const auto& [n, size] : nomesETamanhos) {
        if (n > ZIP_MAX_NOME || size > ZIP_MAX_BYTES) grandeDemais();
        // Every local header must start at an offset that fits in 32 bits.
        if (locais > ZIP_MAX_BYTES) grandeDemais();
        locais += 30 + n + size;
        central += 46 + n;
    }
    // The central directory's offset and size are 32-bit fields too.
    if (locais > ZIP_MAX_BYTES || central > ZIP_MAX_BYTES) grandeDemais();
    std::uint64_t total = locais + central + 22;
    if (total > ZIP_MAX_BYTES) grandeDemais();
    return total;
}

std::uint32_t dataDos(std::int64_t quando) {
    const auto t = static_cast<std::time_t>(quando);
    std::tm tm{};
    // A negative time, a failed conversion, or a year before 1980 falls back to the earliest DOS
    // date.
    if (quando < 0 || !localtime_r(&t, &tm) || tm.tm_year < 80) return (1u << 5 | 1u) << 16;  // 1980-01-01 00:00
    // The DOS year field is 7 bits from 1980, so the year is capped at 127. Seconds are stored
    // halved, and a leap second 60 is held at 59. Example: 02:30:45 gives hora 2<<11 | 30<<5 | 22.
    const auto ano = static_cast<std::uint32_t>(std::min(tm.tm_year - 80, 127));
    const auto data = ano << 9 | static_cast<std::uint32_t>(tm.tm_mon + 1) << 5 | static_cast<std::uint32_t>(tm.tm_mday);
    const auto hora = static_cast<std::uint32_t>(tm.tm_hour) << 11 | static_cast<std::uint32_t>(tm.tm_min) << 5 |
                      static_cast<std::uint32_t>(std::min(tm.tm_sec, 59) / 2);
    return data << 16 | hora;
}

// The date is fixed at construction and shared by every entry.
EscritorZip::EscritorZip(Saida saida, std::int64_t quando) : saida_(std::move(saida)), data_(dataDos(quando)) {}

// posicao_ counts every byte sent to the output, giving each entry's offset and the central
// directory's start.
void EscritorZip::emitir(const Bytes& b) {
    saida_(b.data(), b.size());
    posicao_ += b.size();
}

// The fields a local header and its central directory entry share, from the flags to the extra
// field's length: UTF-8 names, stored, the date, CRC, both sizes, the name's length, no extra.
void EscritorZip::comum(Bytes& b, const Feita& e) const {
    // Flag 0x0800 marks UTF-8 names; method 0 is stored, uncompressed.
    u16(b, 0x0800);
    u16(b, 0);
    u16(b, data_ & 0xFFFF);
    u16(b, data_ >> 16);
    u32(b, e.crc);
    u32(b, e.tamanho);
    u32(b, e.tamanho);
    u16(b, static_cast<std::uint32_t>(e.nome.size()));
    u16(b, 0);
}

void EscritorZip::acrescentar(const std::string& nome, const Bytes& dados) {
    // Limits are checked before anything is written, so a throw emits nothing for this entry.
    if (feitas_.size() >= ZIP_MAX_ENTRADAS || nome.size() > ZIP_MAX_NOME || dados.size() > ZIP_MAX_BYTES ||
        posicao_ + 30 + nome.size() + dados.size() > ZIP_MAX_BYTES)
        grandeDemais();
    const auto size = static_cast<std::uint32_t>(dados.size());
    const std::uint32_t crc = crc32(dados);
    // The entry's offset is recorded before its header is written.
    feitas_.push_back({nome, crc, size, static_cast<std::uint32_t>(posicao_)});
    Bytes h;
    h.reserve(30 + nome.size());
    u32(h, 0x04034b50);
    // Version needed to extract: 2.0.
    u16(h, 20);
    comum(h, feitas_.back());
    h.insert(h.end(), nome.begin(), nome.end());
    emitir(h);
    // Data goes straight to the output rather than being copied after the header.
    saida_(dados.data(), dados.size());
    posicao_ += dados.size();
}

void EscritorZip::fechar() {
    std::vector<std::pair<std::size_t, std::uint64_t>> medidas;
    for (const auto& e : feitas_) medidas.emplace_back(e.nome.size(), e.tamanho);
    // Sizes are checked again, because the central directory must also fit 32-bit fields.
    tamanhoZip(medidas);
    const auto inicioCentral = static_cast<std::uint32_t>(posicao_);
    Bytes out;
    for (const auto& e : feitas_) {
        u32(out, 0x02014b50);
        u16(out, 20);
        u16(out, 20);
        comum(out, e);
        // Extra and comment lengths, disk start, and internal attributes are all zero.
        u16(out, 0);
        u16(out, 0);
        u16(out, 0);
        // External attributes: the MS-DOS folder bit for a folder entry.
        u32(out, !e.nome.empty() && e.nome.back() == '/' ? 0x10 : 0);
        u32(out, e.posicao);
        out.insert(out.end(), e.nome.begin(), e.nome.end());
    }
    const auto tamCentral = static_cast<std::uint32_t>(out.size());
    const auto qtd = static_cast<std::uint32_t>(feitas_.size());
    u32(out, 0x06054b50);
    // A single-disk archive: both disk numbers are 0.
    u16(out, 0);
    u16(out, 0);
    u16(out, qtd);
    u16(out, qtd);
    u32(out, tamCentral);
    u32(out, inicioCentral);
    u16(out, 0);
    emitir(out);
}

Bytes zip(const std::vector<Entrada>& arquivos, std::int64_t quando) {
    std::vector<std::pair<std::size_t, std::uint64_t>> medidas;
    medidas.reserve(arquivos.size());
    for (const auto& e : arquivos) medidas.emplace_back(e.nome.size(), e.dados.size());
    // The total is known in advance, so the buffer is reserved once.
    const std::uint64_t total = tamanhoZip(medidas);

    Bytes out;
    out.reserve(static_cast<std::size_t>(total));
    EscritorZip z([&out](const std::uint8_t* d, std::size_t n) { out.insert(out.end(), d, d + n); }, quando);
    for (const auto& e : arquivos) z.acrescentar(e.nome, e.dados);
    z.fechar();
    return out;
}

}  // namespace compat
