// Scheduling from render code: the non-throwing forms of AudioParam with their refusals counted.
// Each call the graph refuses adds one to the counter and changes nothing; nothing here throws.
#pragma once

#include <cstdint>
#include <new>

#include "audio/AudioParam.h"
#include "audio/errors.h"

namespace audio {

// Adds one to `recusas` when r is a refusal; true when the call was taken.
inline bool contar(Recusa r, std::uint64_t& recusas) noexcept {
    if (r == Recusa::nenhuma) return true;
    ++recusas;
    return false;
}

class ParamContado {
public:
    ParamContado(AudioParam& p, std::uint64_t& recusas) noexcept : p_(p), recusas_(recusas) {}

    ParamContado& setValueAtTime(float v, double t) noexcept { return conta(p_.setValueAtTime(std::nothrow, v, t)); }
    ParamContado& linearRampToValueAtTime(float v, double t) noexcept {
        return conta(p_.linearRampToValueAtTime(std::nothrow, v, t));
    }
    ParamContado& exponentialRampToValueAtTime(float v, double t) noexcept {
        return conta(p_.exponentialRampToValueAtTime(std::nothrow, v, t));
    }
    ParamContado& setTargetAtTime(float v, double t, double constante) noexcept {
        return conta(p_.setTargetAtTime(std::nothrow, v, t, constante));
    }
    ParamContado& cancelScheduledValues(double t) noexcept { return conta(p_.cancelScheduledValues(std::nothrow, t)); }
    ParamContado& cancelAndHoldAtTime(double t) noexcept { return conta(p_.cancelAndHoldAtTime(std::nothrow, t)); }

private:
    ParamContado& conta(Recusa r) noexcept {
        contar(r, recusas_);
        return *this;
    }
    AudioParam& p_;
    std::uint64_t& recusas_;
};

}  // namespace audio
