// The byte channel's shelf: files the screen sent (a chosen or dropped file) and files made for it
// to download (exports), each under a random id. Any thread: the host's server threads put and take
// while the application reads and adds. Bounded: the oldest go first beyond the limits.
#pragma once

#include <cstddef>
#include <cstdint>
#include <list>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace app {

struct ArquivoBytes {
    std::string id;
    std::string nome;  // file name offered to the user
    std::string tipo;  // media type
    std::shared_ptr<const std::vector<std::uint8_t>> bytes;
};

class Arquivos {
public:
    explicit Arquivos(std::size_t maxArquivos = 16, std::size_t maxBytes = std::size_t{1} << 30)
        : maxArquivos_(maxArquivos), maxBytes_(maxBytes) {}

    // Keeps the bytes and returns their id (32 hex characters from the system's random source).
    std::string por(std::string nome, std::string tipo, std::vector<std::uint8_t> bytes);
    std::optional<ArquivoBytes> pegar(const std::string& id) const;
    void tirar(const std::string& id);

private:
    mutable std::mutex m_;
    std::list<ArquivoBytes> lista_;  // oldest first
    std::size_t total_ = 0;
    std::size_t maxArquivos_, maxBytes_;
};

// `n` random bytes as lower-case hex, from the system's random source.
std::string hexAleatorio(std::size_t n);

}  // namespace app
