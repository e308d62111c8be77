/*
 * Formats doubles through snprintf and trims the text; cuts UTF-8 text by counting lead bytes.
 */
#include "projeto/texto.h"

#include <cstdio>

namespace projeto {

std::string fixo(double x, int casas) {
    char b[64];
    std::snprintf(b, sizeof b, "%.*f", casas, x);
    return b;
}

std::string enxuto(double x, int casas) {
    std::string s = fixo(x, casas);
    if (s.find('.') != std::string::npos) {
        while (s.back() == '0') s.pop_back();
        if (s.back() == '.') s.pop_back();
    }
    // fixo(-0.001, 2) gives -0.00, which trims to -0 and is written as 0.
    if (s == "-0") s = "0";
    return s;
}

std::string comVirgula(std::string s) {
    for (auto& c : s)
        if (c == '.') c = ',';
    return s;
}

std::string prefixoUtf8(const std::string& s, std::size_t n) {
    std::size_t chars = 0;
    for (std::size_t i = 0; i < s.size(); ++i) {
        // Bytes of the form 10xxxxxx continue a sequence and are not counted, so a cut only falls
        // before a lead byte.
        if ((static_cast<unsigned char>(s[i]) & 0xC0) == 0x80) continue;
        if (chars == n) return s.substr(0, i);
        ++chars;
    }
    return s;
}

}  // namespace projeto
