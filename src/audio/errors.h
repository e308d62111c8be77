// Exceptions of the control-side API, named after the W3C DOMException kinds they stand for.
// Only construction and scheduling calls throw; render code never does. Texts are Portuguese.
#pragma once

#include <cstdint>
#include <new>
#include <stdexcept>
#include <string>

namespace audio {

// Why a scheduling call was refused, for the forms that take std::nothrow and answer instead of
// throwing (render code: the engine schedules on the rendering thread, where a throw would
// allocate its exception). Each refusal stands for the exception the throwing form raises, plus
// semEspaco: the call would have had to grow a list on a real-time context's rendering thread.
enum class Recusa : std::uint8_t {
    nenhuma,
    naoFinito,     // TypeError
    foraDeFaixa,   // RangeError
    estado,        // InvalidStateError
    naoSuportado,  // NotSupportedError
    acesso,        // InvalidAccessError
    indice,        // IndexSizeError
    semEspaco,
};

inline bool aceita(Recusa r) noexcept { return r == Recusa::nenhuma; }

// Room for one more element in v, for the throwing forms (a bad_alloc goes out as itself).
template <class V>
void abrirEspaco(V& v) {
    if (v.size() == v.capacity()) v.reserve(v.size() * 2 + 8);
}

// Room for one more element in v, for the non-throwing forms. Without podeCrescer (a real-time
// context's rendering thread) a full list stays as it is: false. Otherwise the list grows, and
// false means memory ran out.
template <class V>
bool caberMais(V& v, bool podeCrescer) noexcept {
    if (v.size() < v.capacity()) return true;
    if (!podeCrescer) return false;
    try {
        v.reserve(v.size() * 2 + 8);
    } catch (const std::bad_alloc&) {
        return false;
    }
    return true;
}

struct DOMException : std::runtime_error {
    using std::runtime_error::runtime_error;
};
struct NotSupportedError : DOMException {
    using DOMException::DOMException;
};
struct InvalidStateError : DOMException {
    using DOMException::DOMException;
};
struct InvalidAccessError : DOMException {
    using DOMException::DOMException;
};
struct IndexSizeError : DOMException {
    using DOMException::DOMException;
};
struct RangeError : DOMException {
    using DOMException::DOMException;
};
// A non-finite number where the W3C interface takes a finite double/float (JavaScript's TypeError).
struct TypeError : DOMException {
    using DOMException::DOMException;
};

}  // namespace audio
