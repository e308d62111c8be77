#include "texto/texto.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace texto {

namespace {

// |x| (finite, not zero) as its shortest significant digits and the place of the decimal point:
// x = 0.d1d2d3... x 10^ponto.
struct Digitos {
    std::string dig;
    int ponto = 0;
};

Digitos digitos(double a) {
    char buf[64];
    for (int p = 1; p <= 17; ++p) {
        std::snprintf(buf, sizeof buf, "%.*e", p - 1, a);
        if (std::strtod(buf, nullptr) == a) break;
    }
    Digitos d;
    const char* e = buf;
    for (; *e && *e != 'e'; ++e)
        if (*e >= '0' && *e <= '9') d.dig += *e;
    d.ponto = std::atoi(e + 1) + 1;
    while (d.dig.size() > 1 && d.dig.back() == '0') d.dig.pop_back();
    return d;
}

const char* naoFinito(double x) { return std::isnan(x) ? "NaN" : (x > 0 ? "Infinity" : "-Infinity"); }

}  // namespace

std::string fixo(double x, int casas) {
    if (!std::isfinite(x)) return naoFinito(x);
    if (casas < 0) casas = 0;
    if (casas > 17) casas = 17;
    const bool negativo = std::signbit(x);
    std::string inteiros = "0", frac(static_cast<std::size_t>(casas), '0');
    if (x != 0) {
        const Digitos d = digitos(std::fabs(x));
        // The digits as integer part and fraction, the fraction one digit longer than kept.
        std::string todos;  // digits from 10^max(ponto-1, 0) down to 10^-(casas+1)
        const int n = static_cast<int>(d.dig.size());
        const int topo = std::max(d.ponto, 1);  // digits before the point
        for (int i = 0; i < topo + casas + 1; ++i) {
            const int k = i - (topo - d.ponto);  // index into d.dig
            todos += k >= 0 && k < n ? d.dig[static_cast<std::size_t>(k)] : '0';
        }
        // Whether anything beyond the guard digit is not zero.
        const int kGuarda = topo + casas - (topo - d.ponto);
        const bool resto = kGuarda + 1 < n;
        const char guarda = todos.back();
        todos.pop_back();
        // Halves up toward +infinity: a positive number goes up from the half on; a negative one
        // (whose magnitude is rounded here) only past the half.
        const bool sobe = negativo ? (guarda > '5' || (guarda == '5' && resto)) : guarda >= '5';
        if (sobe) {
            int j = static_cast<int>(todos.size()) - 1;
            for (; j >= 0 && todos[static_cast<std::size_t>(j)] == '9'; --j) todos[static_cast<std::size_t>(j)] = '0';
            if (j < 0) todos.insert(todos.begin(), '1');
            else ++todos[static_cast<std::size_t>(j)];
        }
        inteiros = todos.substr(0, todos.size() - static_cast<std::size_t>(casas));
        frac = todos.substr(inteiros.size());
        const std::size_t z = inteiros.find_first_not_of('0');
        inteiros = z == std::string::npos ? "0" : inteiros.substr(z);
    }
    const bool zero = inteiros == "0" && frac.find_first_not_of('0') == std::string::npos;
    std::string r = negativo && !zero ? "-" : "";
    r += inteiros;
    if (casas > 0) r += '.' + frac;
    return r;
}

std::string enxuto(double x, int casas) {
    std::string s = fixo(x, casas);
    if (!std::isfinite(x)) return s;
    if (s.find('.') != std::string::npos) {
        while (s.back() == '0') s.pop_back();
        if (s.back() == '.') s.pop_back();
    }
    return s;
}

std::string curto(double x) {
    if (!std::isfinite(x)) return naoFinito(x);
    if (x == 0) return "0";
    const Digitos d = digitos(std::fabs(x));
    const int k = static_cast<int>(d.dig.size());
    const int n = d.ponto;
    std::string r = x < 0 ? "-" : "";
    if (k <= n && n <= 21) {
        r += d.dig;
        r.append(static_cast<std::size_t>(n - k), '0');
    } else if (0 < n && n <= 21) {
        r.append(d.dig, 0, static_cast<std::size_t>(n));
        r += '.';
        r.append(d.dig, static_cast<std::size_t>(n), std::string::npos);
    } else if (-7 < n && n <= 0) {
        r += "0.";
        r.append(static_cast<std::size_t>(-n), '0');
        r += d.dig;
    } else {
        r += d.dig[0];
        if (k > 1) {
            r += '.';
            r.append(d.dig, 1, std::string::npos);
        }
        r += n - 1 >= 0 ? "e+" : "e-";
        r += std::to_string(std::abs(n - 1));
    }
    return r;
}

std::string comVirgula(std::string s) {
    for (auto& c : s)
        if (c == '.') c = ',';
    return s;
}

std::string prefixoUtf8(const std::string& s, std::size_t n) {
    std::size_t chars = 0;
    for (std::size_t i = 0; i < s.size(); ++i) {
        if ((static_cast<unsigned char>(s[i]) & 0xC0) == 0x80) continue;
        if (chars == n) return s.substr(0, i);
        ++chars;
    }
    return s;
}

}  // namespace texto
