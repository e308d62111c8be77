/*
 * Lists the automation targets of a track, maps stored lane values between 0..1 and real units,
 * formats values for display and reads a lane at any casa. A target's key says where its value
 * goes: "vol", "pan", "rev" and "eco" are track controls, "som:field" goes to the synth or sampler
 * sound, and "fx:id:param" goes to one effect instance. valoresEm ties these together by finding
 * each lane's target, reading the lane with emCasa and converting the result with real into effect
 * and sound maps. Nothing here keeps state between calls.
 */
#include "automacao/automacao.h"

#include "projeto/catalogo.h"
#include "projeto/teoria.h"
#include "texto/texto.h"

#include <algorithm>
#include <cmath>

namespace automacao {

namespace {

// Labels of effect parameters in automation lanes (the effect panel uses its own labels).
const char* rotuloAuto(const std::string& p) {
    // Keys are parameter names from the effect catalogue; a name not in this table falls back to
    // the raw name.
    static const std::pair<const char*, const char*> tabela[] = {
        {"corte", "corte grave"}, {"grave", "grave"},       {"medioHz", "médio em"}, {"medio", "médio"},
        {"agudo", "agudo"},       {"limiar", "limiar"},     {"razao", "razão"},      {"teto", "teto"},
        {"ataque", "ataque"},     {"soltura", "soltura"},   {"ganho", "ganho"},      {"freq", "frequência"},
        {"reso", "ressonância"},  {"lfo", "movimento"},     {"drive", "drive"},      {"mix", "mistura"},
        {"saida", "saída"},       {"volta", "repetições"},  {"cor", "cor"},          {"brilho", "brilho"},
        {"largura", "largura"},   {"pan", "pan"},
    };
    // Linear search, first match wins.
    for (const auto& [k, v] : tabela)
        if (p == k) return v;
    return nullptr;
}

}  // namespace

std::vector<Alvo> alvos(const Faixa& f) {
    // Fixed targets, present on every track, always in this order.
    std::vector<Alvo> r = {
        {"vol", "Volume", 0, 1, false, "%"},
        {"pan", "Pan", -1, 1, false, "pan"},
        {"rev", "Envio de reverb", 0, 1, false, "%"},
        {"eco", "Envio de eco", 0, 1, false, "%"},
    };
    // Only "synth" and "sampler" tracks add sound targets; any other tipo gets none.
    if (f.tipo == "synth") {
        r.push_back({"som:corte", "Synth: filtro", 60, 8000, true, "Hz"});
        r.push_back({"som:reso", "Synth: ressonância", 0.5, 18, false, ""});
        r.push_back({"som:env", "Synth: envelope do filtro", 0, 6000, false, ""});
        r.push_back({"som:pos", "Synth: posição da wavetable", 0, 1, false, ""});
    } else if (f.tipo == "sampler") {
        r.push_back({"som:corte", "Sampler: filtro", 60, 18000, true, "Hz"});
        r.push_back({"som:reso", "Sampler: ressonância", 0.5, 18, false, ""});
    }
    // A track without an effect rack gets only the fixed and sound targets.
    if (f.efeitos)
        for (const auto& e : *f.efeitos) {
            const projeto::TipoEfeito* t = projeto::tipoEfeito(e.tipo);
            // Effect types the catalogue does not know add no targets.
            if (!t) continue;
            for (const auto& p : t->p) {
                // Choice parameters have no continuous range, so they cannot be automated.
                if (p.escolha) continue;
                if (e.tipo == "reverb" && std::string(p.nome) == "tamanho") continue;
                const char* rot = rotuloAuto(p.nome);
                std::string un = p.unidade;
                // A parameter is on a log scale exactly when its unit is "Hz"; every other unit
                // maps linearly.
                r.push_back({"fx:" + e.id + ":" + p.nome, std::string(t->nome) + ": " + (rot ? rot : p.nome), p.min,
                             p.max, un == "Hz", un});
            }
        }
    return r;
}

// Rebuilds the whole target list on each call and returns the first one whose key matches.
std::optional<Alvo> alvo(const Faixa& f, const std::string& chave) {
    for (auto& a : alvos(f))
        if (a.chave == chave) return a;
    return std::nullopt;
}

double real(const Alvo& a, double x) { return real(a.min, a.max, a.log, x); }

double real(double min, double max, bool log, double x) noexcept {
    // Log scale: min 60, max 8000, x 0.5 gives 60 * sqrt(133.3), about 693 Hz, the geometric
    // middle.
    if (log) return min * std::pow(max / min, x);
    // Linear: pan from -1 to 1 with x 0.25 gives -0.5.
    return min + x * (max - min);
}

double norm(const Alvo& a, double v) {
    double x;
    // Inverse of real: 693 Hz on 60..8000 gives about 0.5; zero or negative values give 0, since
    // their log is undefined.
    if (a.log)
        x = v > 0 ? std::log(v / a.min) / std::log(a.max / a.min) : 0;
    else
        x = a.max != a.min ? (v - a.min) / (a.max - a.min) : 0;
    // Catches NaN or infinity from a bad range, such as min 0 on a log target.
    if (!std::isfinite(x)) return 0;
    // Values outside the range land on an end of the lane.
    return std::clamp(x, 0.0, 1.0);
}

std::string texto(const Alvo& a, double v) {
    // Stored as a fraction: 0.456 shows as the rounded 46%.
    if (a.un == "%") return texto::enxuto(projeto::arred(v * 100), 0) + "%";
    if (a.un == "pan") {
        // Within 0.01 of zero counts as centred; -0.3 shows as "esquerda 30".
        if (std::fabs(v) < 0.01) return "centro";
        return std::string(v < 0 ? "esquerda " : "direita ") + texto::enxuto(projeto::arred(std::fabs(v) * 100), 0);
    }
    if (a.un == "Hz") {
        // Decided on the value as shown: 999.6 Hz reads "1.0 kHz", never "1000 Hz".
        if (projeto::arred(v) >= 1000) return texto::fixo(v / 1000, 1) + " kHz";
        return texto::enxuto(projeto::arred(v), 0) + " Hz";
    }
    // Unitless targets such as resonance get two decimals, other units one decimal.
    if (a.un.empty()) return texto::enxuto(v, 2);
    return texto::enxuto(v, 1) + " " + a.un;
}

std::optional<double> emCasa(const std::vector<Ponto>& pts, double n) {
    // Points are taken as sorted by casa; before the first point the lane holds the first value.
    if (pts.empty()) return std::nullopt;
    if (n < pts.front().casa) return pts.front().valor;
    // First point strictly after n; the one before it is the last point at or before n, so two
    // points sharing casa n give the later value exactly at n (the jump lands on its casa).
    size_t i = 0;
    while (i < pts.size() && pts[i].casa <= n) ++i;
    // Past the last point the lane holds the last value.
    if (i == pts.size()) return pts.back().valor;
    const Ponto& a = pts[i - 1];
    const Ponto& b = pts[i];
    if (a.casa == n) return a.valor;
    // Linear interpolation: points (0, 0.2) and (4, 0.6) at n 2 give 0.4.
    return a.valor + (b.valor - a.valor) * (n - a.casa) / (b.casa - a.casa);
}

std::optional<double> chegandoEm(const std::vector<Ponto>& pts, double n) noexcept {
    if (pts.empty()) return std::nullopt;
    // Unlike emCasa, n equal to the first casa also returns the first point, since nothing arrives
    // from its left.
    if (n <= pts.front().casa) return pts.front().valor;
    // First point at or after n; the one before it lies strictly before n.
    size_t i = 0;
    while (i < pts.size() && pts[i].casa < n) ++i;
    if (i == pts.size()) return pts.back().valor;
    const Ponto& a = pts[i - 1];
    const Ponto& b = pts[i];
    // b.casa is at or after n and a.casa is before it, so the divisor is never zero; a shared casa
    // at n gives exactly a.valor.
    return a.valor + (b.valor - a.valor) * (n - a.casa) / (b.casa - a.casa);
}

std::optional<Valores> valoresEm(const Faixa& f, double n) {
    // A track with no lanes has no values.
    if (!f.autos) return std::nullopt;
    auto lista = alvos(f);
    Valores r;
    bool algum = false;
    for (const auto& [chave, pts] : *f.autos) {
        if (pts.empty()) continue;
        const Alvo* a = nullptr;
        // With duplicate keys the last matching target wins.
        for (const auto& x : lista)
            if (x.chave == chave) a = &x;
        // Lanes whose target no longer exists, such as a removed effect, are skipped.
        if (!a) continue;
        // Set for any known target, fixed ones included, so the result can come back with both
        // maps empty.
        algum = true;
        double v = real(*a, *emCasa(pts, n));
        if (chave.rfind("fx:", 0) == 0) {
            // For "fx:e1:mix" the second colon splits id "e1" from parameter "mix"; ids therefore
            // must not contain a colon.
            size_t sep = chave.find(':', 3);
            if (sep == std::string::npos) continue;
            r.fx[chave.substr(3, sep - 3)][chave.substr(sep + 1)] = v;
        } else if (chave.rfind("som:", 0) == 0) {
            // The fixed targets "vol", "pan", "rev" and "eco" match neither prefix and add nothing
            // here.
            r.som[chave.substr(4)] = v;
        }
    }
    if (!algum) return std::nullopt;
    return r;
}

}  // namespace automacao
