// Stored ZIP archives (no compression, UTF-8 names) and their CRC-32, for stems and the Live Set
// folder. Pure functions; any thread.
#pragma once

#include <cstddef>
#include <cstdint>
#include <ctime>
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

namespace compat {

using Bytes = std::vector<std::uint8_t>;

// The text is meant for the user (Portuguese).
struct ErroCompat : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// CRC-32 of ZIP and PNG (reflected polynomial 0xEDB88320, init and final XOR 0xFFFFFFFF).
std::uint32_t crc32(const std::uint8_t* dados, std::size_t n, std::uint32_t anterior = 0);
std::uint32_t crc32(const Bytes& dados);

// One file of the archive: `nome` is its path inside (UTF-8, "/" between folders).
struct Entrada {
    std::string nome;
    Bytes dados;
};

// The archive's bytes: each entry as a local header, its name and its data, in the given order;
// then the central directory and its end record. Every header says stored, UTF-8 names (flag
// 0x0800), and the date and time of `quando` (Unix seconds, written as the local time, as unzip
// reads it; 1980-01-01 for earlier times). A name ending in "/" is a folder. No ZIP64: an archive
// or entry of 4 GiB or more, 65 536 entries or more, or a name of 65 536 bytes or more raises
// ErroCompat "Arquivo grande demais para ZIP".
Bytes zip(const std::vector<Entrada>& arquivos, std::int64_t quando = std::time(nullptr));

// DOS date (high 16 bits) and time (low 16 bits) of `quando` in local time.
std::uint32_t dataDos(std::int64_t quando);

// The same archive written entry by entry to `saida`, so that only one entry is in memory at a
// time (stems of a long song). The limits are checked as entries come; a failure leaves what was
// already handed to `saida`, which the caller discards.
class EscritorZip {
public:
    using Saida = std::function<void(const std::uint8_t*, std::size_t)>;
    EscritorZip(Saida saida, std::int64_t quando);
    void acrescentar(const std::string& nome, const Bytes& dados);
    // The central directory and the end record.
    void fechar();

private:
    struct Feita {
        std::string nome;
        std::uint32_t crc, tamanho, posicao;
    };
    void emitir(const Bytes& b);
    void comum(Bytes& b, const Feita& e) const;
    Saida saida_;
    std::uint32_t data_;
    std::vector<Feita> feitas_;
    std::uint64_t posicao_ = 0;
};

// Limits of the format without ZIP64, exposed for the tests.
inline constexpr std::uint64_t ZIP_MAX_BYTES = 0xFFFFFFFFull;
inline constexpr std::size_t ZIP_MAX_ENTRADAS = 0xFFFF;
inline constexpr std::size_t ZIP_MAX_NOME = 0xFFFF;

// Checks the limits without building anything: the archive's final size given the entries' name
// lengths and data sizes. Raises ErroCompat when a field would not fit.
std::uint64_t tamanhoZip(const std::vector<std::pair<std::size_t, std::uint64_t>>& nomesETamanhos);

}  // namespace compat
