/*
 * Keeps uploaded and exported bytes under random ids in a bounded list, oldest first. `por` adds
 * an entry and drops the oldest while the count or byte total is over its limit; `pegar` and
 * `tirar` find an entry by id. Every list access holds `m_`.
 */
#include "app/Arquivos.h"

#include <random>

namespace app {

std::string hexAleatorio(std::size_t n) {
    static std::mutex m;
    static std::random_device dispositivo;  // the system's source (/dev/urandom, BCryptGenRandom)
    static const char* HEX = "0123456789abcdef";
    std::string s;
    s.reserve(n * 2);
    std::lock_guard<std::mutex> trava(m);
    // Each draw gives 32 bits, which is four bytes: n = 16 takes 4 draws and yields 32 hex
    // characters. The inner bound stops a final partial draw at n.
    for (std::size_t i = 0; i < n; i += 4) {
        const std::uint32_t x = dispositivo();
        for (std::size_t k = 0; k < 4 && i + k < n; ++k) {
            const unsigned b = (x >> (8 * k)) & 0xFF;
            s += HEX[b >> 4];
            s += HEX[b & 15];
        }
    }
    return s;
}

std::string Arquivos::por(std::string nome, std::string tipo, std::vector<std::uint8_t> bytes) {
    ArquivoBytes a{hexAleatorio(16), std::move(nome), std::move(tipo),
                   std::make_shared<const std::vector<std::uint8_t>>(std::move(bytes))};
    std::lock_guard<std::mutex> trava(m_);
    total_ += a.bytes->size();
    lista_.push_back(a);
    // The `size() > 1` test keeps the newest entry even when it alone exceeds `maxBytes_`.
    while (lista_.size() > 1 && (lista_.size() > maxArquivos_ || total_ > maxBytes_)) {
        total_ -= lista_.front().bytes->size();
        lista_.pop_front();
    }
    return a.id;
}

std::optional<ArquivoBytes> Arquivos::pegar(const std::string& id) const {
    std::lock_guard<std::mutex> trava(m_);
    // A hit returns a copy holding the same `shared_ptr`, so the bytes outlive a later `tirar`.
    for (const auto& a : lista_)
        if (a.id == id) return a;
    return std::nullopt;
}

void Arquivos::tirar(const std::string& id) {
    std::lock_guard<std::mutex> trava(m_);
    for (auto it = lista_.begin(); it != lista_.end(); ++it) {
        if (it->id != id) continue;
        total_ -= it->bytes->size();
        lista_.erase(it);
        // Only the first match is removed; an unknown id changes nothing.
        return;
    }
}

}  // namespace app
