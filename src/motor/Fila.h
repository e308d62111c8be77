// Lock-free single-producer single-consumer ring: one thread puts, one thread takes. Used for the
// engine's command queue (control side -> render thread) and its return queue (render thread ->
// control side). Neither side ever waits or allocates; a full ring refuses the item.
#pragma once

#include <array>
#include <atomic>
#include <cstddef>
#include <utility>

namespace motor {

template <class T, std::size_t N>
class Fila {
    static_assert((N & (N - 1)) == 0, "N must be a power of two");
    static_assert(std::atomic<std::size_t>::is_always_lock_free);

public:
    // Producer side. False when full (the item is left untouched).
    bool por(T& v) noexcept {
        const std::size_t e = escrita_.load(std::memory_order_relaxed);
        if (e - leitura_.load(std::memory_order_acquire) == N) return false;
        itens_[e & (N - 1)] = std::move(v);
        escrita_.store(e + 1, std::memory_order_release);
        return true;
    }
    bool por(T&& v) noexcept { return por(v); }

    // Consumer side. False when empty.
    bool tirar(T& v) noexcept {
        const std::size_t l = leitura_.load(std::memory_order_relaxed);
        if (l == escrita_.load(std::memory_order_acquire)) return false;
        v = std::move(itens_[l & (N - 1)]);
        leitura_.store(l + 1, std::memory_order_release);
        return true;
    }

    bool vazia() const noexcept {
        return leitura_.load(std::memory_order_acquire) == escrita_.load(std::memory_order_acquire);
    }

private:
    std::array<T, N> itens_{};
    alignas(64) std::atomic<std::size_t> escrita_{0};
    alignas(64) std::atomic<std::size_t> leitura_{0};
};

}  // namespace motor
