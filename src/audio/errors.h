// Exceptions of the control-side API, named after the W3C DOMException kinds they stand for.
// Only construction and scheduling calls throw; render code never does. Texts are Portuguese.
#pragma once

#include <stdexcept>
#include <string>

namespace audio {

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
