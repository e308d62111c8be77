// Standard MIDI File reader and the conversion into clips.
#include "compat/midi-leitura.h"

#include "projeto/teoria.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <map>

namespace compat {

namespace {

using projeto::arred;

[[noreturn]] void ilegivel() { throw ErroCompat(MIDI_ILEGIVEL); }

// A cursor over [pos, fim) of the file; every read checks the bound first (64-bit offsets).
struct Leitor {
    const std::uint8_t* d;
    std::uint64_t pos, fim;

    std::uint8_t byte() {
        if (pos >= fim) ilegivel();
        return d[pos++];
    }
    std::uint32_t be(int n) {
        std::uint32_t v = 0;
        for (int i = 0; i < n; ++i) v = (v << 8) | byte();
        return v;
    }
    std::uint32_t vlq() {
        std::uint32_t v = 0;
        for (int i = 0; i < 4; ++i) {
            const std::uint8_t b = byte();
            v = (v << 7) | (b & 0x7F);
            if (!(b & 0x80)) return v;
        }
        ilegivel();  // a fifth byte: not a MIDI number
    }
    void pular(std::uint64_t n) {
        if (n > fim - pos) ilegivel();
        pos += n;
    }
};

// Text of a name meta as UTF-8; each byte that does not start a valid sequence becomes U+FFFD, as
// a UTF-8 text decoder does (old files often carry Latin-1 names, and the record must stay valid
// UTF-8 to be saved as JSON).
std::string utf8(const std::uint8_t* p, std::size_t n) {
    std::string r;
    r.reserve(n);
    std::size_t i = 0;
    while (i < n) {
        const std::uint8_t c = p[i];
        std::size_t len = c < 0x80 ? 1 : (c >> 5) == 0x6 ? 2 : (c >> 4) == 0xE ? 3 : (c >> 3) == 0x1E ? 4 : 0;
        bool ok = len > 0 && i + len <= n;
        for (std::size_t k = 1; ok && k < len; ++k) ok = (p[i + k] & 0xC0) == 0x80;
        if (ok && len > 1) {
            // Overlong forms, surrogates and code points past U+10FFFF are not valid either.
            std::uint32_t cp = c & (0x7F >> len);
            for (std::size_t k = 1; k < len; ++k) cp = (cp << 6) | (p[i + k] & 0x3F);
            static const std::uint32_t MINIMO[] = {0, 0, 0x80, 0x800, 0x10000};
            ok = cp >= MINIMO[len] && cp <= 0x10FFFF && !(cp >= 0xD800 && cp <= 0xDFFF);
        }
        if (!ok) {
            r += "\xEF\xBF\xBD";
            ++i;
            continue;
        }
        r.append(reinterpret_cast<const char*>(p + i), len);
        i += len;
    }
    return r;
}

}  // namespace

LeituraMidi lerMidi(const std::uint8_t* dados, std::size_t n) {
    if (n < 4 || std::memcmp(dados, "MThd", 4) != 0) throw ErroCompat(MIDI_NAO_E);
    Leitor arq{dados, 4, n};
    const std::uint64_t tamCab = arq.be(4);
    const std::uint64_t inicioCab = arq.pos;
    if (tamCab < 6) ilegivel();
    arq.be(2);  // format: type 0 and type 1 read alike
    const std::uint32_t qtd = arq.be(2);
    const std::uint32_t divisao = arq.be(2);
    // Time-code divisions (bit 15) and 0 have no ticks per quarter note to place notes with.
    if (divisao == 0 || (divisao & 0x8000)) ilegivel();
    arq.pos = inicioCab;
    arq.pular(tamCab);

    LeituraMidi r;
    r.ppq = static_cast<int>(divisao);
    for (std::uint32_t t = 0; t < qtd && arq.pos < arq.fim; ++t) {
        // Anything but a track chunk here (padding, a vendor chunk) ends the tracks; a track
        // chunk cut inside its 8-byte head is a truncated file.
        const std::uint64_t resta = arq.fim - arq.pos;
        if (std::memcmp(dados + arq.pos, "MTrk", static_cast<std::size_t>(std::min<std::uint64_t>(resta, 4))) != 0)
            break;
        if (resta < 8) ilegivel();
        arq.pos += 4;
        const std::uint64_t tam = arq.be(4);
        if (tam > arq.fim - arq.pos) ilegivel();
        Leitor ev{dados, arq.pos, arq.pos + tam};
        arq.pos += tam;

        TrilhaMidi tr;
        std::optional<std::string> nome;
        std::map<int, std::pair<std::uint64_t, int>> abertas;  // canal*128+nota -> (tick, vel)
        std::uint64_t tick = 0;
        std::uint8_t corrente = 0;
        while (ev.pos < ev.fim) {
            tick += ev.vlq();
            std::uint8_t b = ev.byte();
            if (b == 0xFF) {
                const std::uint8_t tipo = ev.byte();
                const std::uint32_t len = ev.vlq();
                const std::uint64_t ini = ev.pos;
                ev.pular(len);
                if (tipo == 0x51 && len == 3 && !r.bpm) {
                    const std::uint32_t us = (std::uint32_t{dados[ini]} << 16) |
                                             (std::uint32_t{dados[ini + 1]} << 8) | dados[ini + 2];
                    if (us > 0) r.bpm = arred(60000000.0 / us * 100) / 100;
                } else if (tipo == 0x03) {
                    nome = utf8(dados + ini, len);
                }
                continue;
            }
            if (b == 0xF0 || b == 0xF7) {
                ev.pular(ev.vlq());
                continue;
            }
            std::uint8_t d1;
            if (b & 0x80) {
                corrente = b;
                d1 = ev.byte();
            } else {
                if (corrente == 0) ilegivel();  // data with no status before it
                d1 = b;
                b = corrente;
            }
            const std::uint8_t alto = b & 0xF0;
            if (alto == 0xC0 || alto == 0xD0) continue;
            const std::uint8_t d2 = ev.byte();
            if ((d1 | d2) & 0x80) ilegivel();
            const int canal = b & 0x0F;
            const int chave = canal * 128 + d1;
            if (alto == 0x90 && d2 > 0) {
                abertas[chave] = {tick, d2};
            } else if (alto == 0x80 || alto == 0x90) {
                auto it = abertas.find(chave);
                if (it != abertas.end()) {
                    tr.notas.push_back({it->second.first, d1, it->second.second, canal, tick - it->second.first});
                    abertas.erase(it);
                }
            }
        }
        r.semFim += abertas.size();
        if (tr.notas.empty()) continue;
        tr.nome = nome && !nome->empty() ? *nome : "MIDI " + std::to_string(r.trilhas.size() + 1);
        tr.bateria = std::all_of(tr.notas.begin(), tr.notas.end(), [](const NotaMidi& x) { return x.canal == 9; });
        r.trilhas.push_back(std::move(tr));
    }
    return r;
}

LeituraMidi lerMidi(const Bytes& dados) { return lerMidi(dados.data(), dados.size()); }

const char* vozDaNota(int nota) {
    switch (nota) {
        case 35: case 36: return "kick";
        case 38: case 39: case 40: return "clap";
        case 42: case 44: return "hat";
        case 46: return "aberto";
        default: return "perc";
    }
}

std::vector<projeto::Clipe> trilhaParaClipe(const TrilhaMidi& tr, int ppq,
                                            const std::function<std::string(const std::string&)>& novoId) {
    std::vector<projeto::Clipe> clipes;
    if (tr.notas.empty() || ppq <= 0) return clipes;
    const double porCasa = ppq / 4.0;
    auto casa = [&](std::uint64_t ticks) { return arred(static_cast<double>(ticks) / porCasa); };

    double primeira = INFINITY, ultima = -INFINITY;
    for (const auto& n : tr.notas) {
        primeira = std::min(primeira, casa(n.tick));
        // A short hit right on the last bar line still needs its bar.
        ultima = std::max({ultima, casa(n.tick) + 1, casa(n.tick + n.dur)});
    }
    const double ini = std::floor(primeira / 16 / 4) * 4;
    const double comp = std::max(1.0, std::ceil((ultima - ini * 16) / 16));

    if (tr.bateria) {
        using Compasso = std::array<projeto::Linha, 5>;
        // Only bars with hits are stored: a far-off note costs one entry, not every bar before it.
        std::map<long long, Compasso> compassos;
        for (const auto& n : tr.notas) {
            const double c = casa(n.tick) - ini * 16;
            const auto k = static_cast<long long>(std::floor(c / 16));
            auto [it, novo] = compassos.try_emplace(k);
            if (novo)
                for (auto& l : it->second) l.assign(16, 0);
            const int v = projeto::indiceVoz(vozDaNota(n.nota));
            const auto passo = static_cast<size_t>(static_cast<long long>(c) - k * 16);
            it->second[static_cast<size_t>(v)][passo] = n.vel >= 80 ? 1 : 2;
        }
        const Compasso* atual = nullptr;
        long long anterior = -2;
        for (const auto& [k, bar] : compassos) {
            if (k != anterior + 1) atual = nullptr;  // a gap of empty bars ends the run
            anterior = k;
            if (atual && *atual == bar) {
                clipes.back().comp += 1;
                continue;
            }
            projeto::Clipe c;
            c.id = novoId("c");
            c.ini = ini + static_cast<double>(k);
            c.comp = 1;
            c.padrao.emplace();
            for (size_t v = 0; v < projeto::VOZES.size(); ++v) c.padrao->emplace_back(projeto::VOZES[v].id, bar[v]);
            clipes.push_back(std::move(c));
            atual = &bar;
        }
        return clipes;
    }

    projeto::Clipe c;
    c.id = novoId("c");
    c.ini = ini;
    c.comp = comp;
    c.len = comp;
    c.notas.emplace();
    for (const auto& n : tr.notas) {
        projeto::Nota x;
        x.p = n.nota;
        x.t = casa(n.tick) - ini * 16;
        x.d = std::max(1.0, casa(n.dur));
        x.v = arred(n.vel / 127.0 * 100) / 100;
        c.notas->push_back(x);
    }
    clipes.push_back(std::move(c));
    return clipes;
}

}  // namespace compat
