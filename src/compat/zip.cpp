// Stored ZIP writer: local headers with the data, central directory, end record.
#include "compat/zip.h"

#include <zlib.h>

#include <algorithm>
#include <utility>

namespace compat {

namespace {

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
        const std::size_t k = std::min<std::size_t>(n, 1u << 30);
        c = ::crc32(c, dados, static_cast<uInt>(k));
        dados += k;
        n -= k;
    }
    return static_cast<std::uint32_t>(c);
}

std::uint32_t crc32(const Bytes& dados) { return crc32(dados.data(), dados.size()); }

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

Bytes zip(const std::vector<Entrada>& arquivos) {
    std::vector<std::pair<std::size_t, std::uint64_t>> medidas;
    medidas.reserve(arquivos.size());
    for (const auto& e : arquivos) medidas.emplace_back(e.nome.size(), e.dados.size());
    const std::uint64_t total = tamanhoZip(medidas);

    Bytes out;
    out.reserve(static_cast<std::size_t>(total));
    std::vector<std::uint32_t> crcs, posicoes;
    crcs.reserve(arquivos.size());
    posicoes.reserve(arquivos.size());
    for (const auto& e : arquivos) {
        const auto n = static_cast<std::uint32_t>(e.nome.size());
        const auto size = static_cast<std::uint32_t>(e.dados.size());
        const std::uint32_t crc = crc32(e.dados);
        crcs.push_back(crc);
        posicoes.push_back(static_cast<std::uint32_t>(out.size()));
        u32(out, 0x04034b50);
        u16(out, 20);
        u16(out, 0x0800);
        u16(out, 0);
        u16(out, 0);
        u16(out, 0);
        u32(out, crc);
        u32(out, size);
        u32(out, size);
        u16(out, n);
        u16(out, 0);
        out.insert(out.end(), e.nome.begin(), e.nome.end());
        out.insert(out.end(), e.dados.begin(), e.dados.end());
    }
    const auto inicioCentral = static_cast<std::uint32_t>(out.size());
    for (std::size_t i = 0; i < arquivos.size(); ++i) {
        const auto& e = arquivos[i];
        const auto n = static_cast<std::uint32_t>(e.nome.size());
        const auto size = static_cast<std::uint32_t>(e.dados.size());
        u32(out, 0x02014b50);
        u16(out, 20);
        u16(out, 20);
        u16(out, 0x0800);
        u16(out, 0);
        u16(out, 0);
        u16(out, 0);
        u32(out, crcs[i]);
        u32(out, size);
        u32(out, size);
        u16(out, n);
        u16(out, 0);
        u16(out, 0);
        u16(out, 0);
        u16(out, 0);
        u32(out, 0);
        u32(out, posicoes[i]);
        out.insert(out.end(), e.nome.begin(), e.nome.end());
    }
    const auto tamCentral = static_cast<std::uint32_t>(out.size() - inicioCentral);
    const auto qtd = static_cast<std::uint32_t>(arquivos.size());
    u32(out, 0x06054b50);
    u16(out, 0);
    u16(out, 0);
    u16(out, qtd);
    u16(out, qtd);
    u32(out, tamCentral);
    u32(out, inicioCentral);
    u16(out, 0);
    return out;
}

}  // namespace compat
