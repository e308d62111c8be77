// Reading a command's arguments, and small texts the commands share. Every refusal is an ErroApp
// whose text the user reads.
#pragma once

#include "app/Aplicacao.h"

#include <cmath>
#include <optional>
#include <string>

namespace app {

inline std::string aparado(const std::string& s) {
    const char* ws = " \t\r\n\f\v";
    const auto a = s.find_first_not_of(ws);
    if (a == std::string::npos) return {};
    return s.substr(a, s.find_last_not_of(ws) - a + 1);
}

inline const Json* campo(const Json& args, const char* nome) {
    if (!args.is_object()) return nullptr;
    auto it = args.find(nome);
    return it == args.end() ? nullptr : &*it;
}

inline std::string texto(const Json& args, const char* nome) {
    const Json* v = campo(args, nome);
    if (!v || !v->is_string()) throw ErroApp(std::string("Falta o texto \"") + nome + "\".");
    return v->get<std::string>();
}

inline double numeroDe(const Json& args, const char* nome) {
    const Json* v = campo(args, nome);
    if (!v || !v->is_number() || !std::isfinite(v->get<double>()))
        throw ErroApp(std::string("Falta o número \"") + nome + "\".");
    return v->get<double>();
}

// A number argument that may be missing or null.
inline std::optional<double> numeroOpcional(const Json& args, const char* nome) {
    const Json* v = campo(args, nome);
    if (!v || v->is_null()) return std::nullopt;
    if (!v->is_number() || !std::isfinite(v->get<double>()))
        throw ErroApp(std::string("Falta o número \"") + nome + "\".");
    return v->get<double>();
}

inline bool booleano(const Json& args, const char* nome, bool padrao = false) {
    const Json* v = campo(args, nome);
    return v && v->is_boolean() ? v->get<bool>() : padrao;
}

inline Json opcional(const std::optional<std::string>& s) { return s ? Json(*s) : Json(nullptr); }

// Index of the track with that id; a refusal the user reads when it is gone.
inline std::size_t faixaPorId(const projeto::Projeto& p, const std::string& id) {
    for (std::size_t i = 0; i < p.faixas.size(); ++i)
        if (p.faixas[i].id == id) return i;
    throw ErroApp("Essa faixa não existe mais.");
}

// "bar.beat.sixteenth", each counted from 1, as the position display shows it.
inline std::string posTexto(double casa) {
    const long c = static_cast<long>(std::floor(std::max(0.0, casa)));
    return std::to_string(c / 16 + 1) + "." + std::to_string((c % 16) / 4 + 1) + "." + std::to_string(c % 4 + 1);
}

}  // namespace app
