// Standard MIDI File writer.
#include "compat/midi-escrita.h"

#include "projeto/teoria.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace compat {

namespace {

using projeto::arred;

// One channel message at an absolute tick. `solta` lets the sort put note-offs before note-ons on
// the same tick.
struct Evento {
    std::uint64_t tick;
    bool solta;  // note-off
    std::uint8_t status, d1, d2;
};

void vlq(Bytes& b, std::uint64_t v) {
    // 0x0FFFFFFF is the largest value four 7-bit groups hold; a longer delta is clamped, not
    // split.
    v = std::min<std::uint64_t>(v, 0x0FFFFFFF);  // four bytes at most
    std::uint8_t tmp[4];
    int n = 0;
    // Groups are gathered low first, with the continuation bit on all but the lowest, then emitted
    // in reverse. Example: 200 gives tmp [0x48, 0x81], written as 0x81 0x48.
    tmp[n++] = static_cast<std::uint8_t>(v & 0x7F);
    while ((v >>= 7) != 0) tmp[n++] = static_cast<std::uint8_t>((v & 0x7F) | 0x80);
    while (n > 0) b.push_back(tmp[--n]);
}

// Writes the low `bytes` bytes of v, most significant first.
void be(Bytes& b, std::uint32_t v, int bytes) {
    for (int i = bytes - 1; i >= 0; --i) b.push_back(static_cast<std::uint8_t>((v >> (8 * i)) & 0xFF));
}

void bloco(Bytes& out, const Bytes& dados) {
    out.insert(out.end(), {'M', 'T', 'r', 'k'});
    be(out, static_cast<std::uint32_t>(dados.size()), 4);
    out.insert(out.end(), dados.begin(), dados.end());
}

// Bar positions are whole numbers in a sane record; anything else is floored, and negatives are
// left out (there is no tick before 0).
long long inteiro(double x) { return std::isfinite(x) ? static_cast<long long>(std::floor(x)) : 0; }

// A negative casa or a pitch outside 0..127 writes nothing. The tick is casa times POR_CASA.
void evento(std::vector<Evento>& ev, long long casa, double durTicks, int canal, int nota, int vel) {
    if (casa < 0 || nota < 0 || nota > 127) return;
    const auto tick = static_cast<std::uint64_t>(casa) * POR_CASA;
    // A negative rounded duration becomes 0.
    const auto dur = static_cast<std::uint64_t>(std::max(0.0, arred(durTicks)));
    vel = std::clamp(vel, 1, 127);  // a note-on of velocity 0 would be a note-off for every reader
    ev.push_back({tick, false, static_cast<std::uint8_t>(0x90 | canal), static_cast<std::uint8_t>(nota),
                  static_cast<std::uint8_t>(vel)});
    ev.push_back({tick + dur, true, static_cast<std::uint8_t>(0x80 | canal), static_cast<std::uint8_t>(nota), 0});
}

Bytes trilha(const projeto::Faixa& f) {
    const bool bateria = f.tipo == "bateria";
    // Channel 9 counted from 0 is the General MIDI drum channel 10.
    const int canal = bateria ? 9 : 0;
    std::vector<Evento> ev;
    for (const auto& c : f.clipes) {
        // Clip start and length are floored to whole bars before being turned into casas.
        const long long casas = inteiro(c.comp) * projeto::PASSOS;
        const long long base = inteiro(c.ini) * projeto::PASSOS;
        if (bateria) {
            if (!c.padrao) continue;
            for (long long k = 0; k < casas; ++k) {
                const long long n = base + k;
                // The pattern step repeats every 16 casas of absolute position; the double modulo
                // keeps it in 0..15 for negative n. Example: n = -3 gives 13.
                const auto passo = static_cast<size_t>(((n % 16) + 16) % 16);
                for (const auto& v : projeto::VOZES) {
                    const projeto::Linha* l = c.linha(v.id);
                    if (!l || passo >= l->size() || (*l)[passo] == 0) continue;
                    // A cell of 1 plays at velocity 110 and any other nonzero value at 60, each
                    // lasting 12 ticks.
                    evento(ev, n, 12, canal, v.gm, (*l)[passo] == 1 ? 110 : 60);
                }
            }
        } else {
            if (!c.notas || c.notas->empty()) continue;
            double len = c.len.value_or(c.comp);
            long long ciclo = inteiro(len * projeto::PASSOS);
            // With no usable loop length, the cycle is the clip itself, and at least one casa.
            if (ciclo <= 0) ciclo = std::max<long long>(1, casas);
            for (long long k = 0; k < casas; ++k) {
                // Notes repeat every `ciclo` casas. Only a note whose t equals the whole-number
                // position in the loop sounds.
                const double s = static_cast<double>(k % ciclo);
                for (const auto& nt : *c.notas) {
                    if (nt.t != s) continue;
                    const double resta = static_cast<double>(casas - k);
                    // Duration is cut at the clip's end and is at least one casa. The 2 ticks
                    // taken off leave a gap before a repeat of the same pitch. Example: d 4 gives
                    // 94 ticks.
                    const double d = std::max(1.0, std::min(nt.d, resta));
                    evento(ev, base + k, d * POR_CASA - 2, canal, nt.p, static_cast<int>(arred(nt.vel() * 120)));
                }
            }
        }
    }
    // The stable sort keeps insertion order among equal events.
    std::stable_sort(ev.begin(), ev.end(), [](const Evento& a, const Evento& b) {
        if (a.tick != b.tick) return a.tick < b.tick;
        return a.solta && !b.solta;
    });

    Bytes d;
    // Track name meta event at delta 0.
    d.insert(d.end(), {0x00, 0xFF, 0x03});
    vlq(d, f.nome.size());
    d.insert(d.end(), f.nome.begin(), f.nome.end());
    std::uint64_t antes = 0;
    for (const auto& e : ev) {
        // Deltas come from the previous event; the sort keeps them non-negative.
        vlq(d, e.tick - antes);
        antes = e.tick;
        d.insert(d.end(), {e.status, e.d1, e.d2});
    }
    // End-of-track meta event.
    d.insert(d.end(), {0x00, 0xFF, 0x2F, 0x00});
    return d;
}

}  // namespace

Bytes midi(const projeto::Projeto& p) {
    std::vector<const projeto::Faixa*> faixas;
    for (const auto& f : p.faixas)
        if (f.tipo != "audio") faixas.push_back(&f);
    // The conductor track is the +1, and the header's track count is a 16-bit field.
    if (faixas.size() + 1 > 0xFFFF) throw ErroCompat("Faixas demais para um arquivo MIDI.");

    Bytes out{'M', 'T', 'h', 'd'};
    be(out, 6, 4);
    // Format 1: several tracks played together.
    be(out, 1, 2);
    be(out, static_cast<std::uint32_t>(faixas.size() + 1), 2);
    be(out, PPQ, 2);

    const double bpm = std::isfinite(p.bpm) && p.bpm > 0 ? p.bpm : 120.0;
    // Microseconds per quarter note, clamped to the 24-bit tempo field. Example: 120 BPM gives
    // 500000.
    const auto us = static_cast<std::uint32_t>(std::clamp(arred(60000000.0 / bpm), 1.0, 16777215.0));
    Bytes cond{0x00, 0xFF, 0x51, 0x03};
    be(cond, us, 3);
    // Time signature 4/4 (denominator as a power of two), 24 clocks per click, 8 thirty-seconds
    // per quarter, then end of track.
    cond.insert(cond.end(), {0x00, 0xFF, 0x58, 0x04, 4, 2, 24, 8, 0x00, 0xFF, 0x2F, 0x00});
    bloco(out, cond);
    for (const auto* f : faixas) bloco(out, trilha(*f));
    return out;
}

}  // namespace compat
