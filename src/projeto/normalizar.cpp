#include "projeto/normalizar.h"

#include "projeto/teoria.h"

#include <algorithm>
#include <cmath>

namespace projeto {

namespace {

bool finito(double x) { return std::isfinite(x); }

void normalizarClipe(Clipe& c, bool notas) {
    if (!finito(c.comp) || c.comp < 1) c.comp = 1;
    if (notas || c.notas || c.len) {
        double len = c.len ? *c.len : NAN;
        if (!finito(len) || len < 1 || len != std::floor(len)) c.len = std::min(4.0, c.comp);
    }
    if (c.notas) {
        auto& ns = *c.notas;
        ns.erase(std::remove_if(ns.begin(), ns.end(),
                                [](const Nota& n) {
                                    return !finito(n.t) || !finito(n.d) || (n.v && !finito(*n.v));
                                }),
                 ns.end());
        for (auto& n : ns) {
            n.p = std::clamp(n.p, 0, 127);
            if (n.v) n.v = std::clamp(*n.v, 0.0, 1.0);
        }
    }
}

}  // namespace

void normalizar(Projeto& p, bool compassosValido) {
    if (!finito(p.bpm))
        p.bpm = 124;
    else
        p.bpm = std::clamp(p.bpm, 60.0, 200.0);
    p.tom.raiz = classe(p.tom.raiz);

    double fimClipes = 0;
    for (auto& f : p.faixas) {
        bool notas = temNotas(f);
        auto& cs = f.clipes;
        cs.erase(std::remove_if(cs.begin(), cs.end(), [](const Clipe& c) { return !finito(c.ini) || c.ini < 0; }),
                 cs.end());
        for (auto& c : cs) {
            normalizarClipe(c, notas);
            fimClipes = std::max(fimClipes, c.ini + c.comp);
        }
        if (f.vivo)
            for (auto& s : *f.vivo)
                if (s) {
                    if (!finito(s->ini) || s->ini < 0) s->ini = 0;
                    normalizarClipe(*s, notas);
                }
        if (f.autos)
            for (auto& [alvo, pts] : *f.autos)
                pts.erase(std::remove_if(pts.begin(), pts.end(),
                                         [](const Ponto& pt) { return !finito(pt.casa) || !finito(pt.valor); }),
                          pts.end());
    }

    double c = p.compassos;
    if (!compassosValido || !finito(c) || c < 1 || c != std::floor(c)) {
        c = std::max(8.0, std::ceil(fimClipes / 8.0) * 8.0);
        p.compassos = c;
    }
    if (p.compassos > MAX_COMPASSOS)
        throw ErroProjeto("Este projeto é longo demais: o máximo é de 1024 compassos.");
}

Projeto carregar(const Json& j) {
    Projeto p = projetoDe(j);
    bool valido = j.is_object() && j.contains("compassos") && j["compassos"].is_number();
    normalizar(p, valido);
    return p;
}

Projeto carregarTexto(const std::string& texto) {
    Json j = Json::parse(texto, nullptr, false);
    if (j.is_discarded()) throw ErroProjeto("Não consegui ler o projeto: o texto não é JSON válido.");
    return carregar(j);
}

}  // namespace projeto
