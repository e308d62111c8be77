// Numbers as text, the way the program writes them (screen, terminal, file names, cache keys, the
// Live Set), and cutting UTF-8 text. One rounding for all of them. Pure; any thread; no locale.
#pragma once

#include <cstddef>
#include <string>

namespace texto {

// `x` with exactly `casas` decimals (0..17) and a point, rounded halves up, toward +infinity:
// 124.125 -> "124.13", 2.5 -> "3", -2.5 -> "-2", -2.51 -> "-3". The rounding is done on the number
// as it is written (its shortest decimal that reads back as the same double), not on the binary
// value: 1.005, stored a little below, gives "1.01" as anyone reading "1.005" expects. Never "-0";
// NaN and the infinities are "NaN", "Infinity", "-Infinity".
std::string fixo(double x, int casas);
// Rounded as above to at most `casas` decimals, trailing zeros and a bare point dropped ("2.5", "3").
std::string enxuto(double x, int casas);
// The shortest decimal that reads back as the same double ("128.5", "120", "0.30000000000000004"),
// plain from 1e-7 up to 1e21, with an exponent beyond ("1e+21", "1.5e-9").
std::string curto(double x);
// Every decimal point becomes a comma, as the interface writes numbers.
std::string comVirgula(std::string s);
// The first `n` characters (code points) of a UTF-8 text, never cutting a sequence.
std::string prefixoUtf8(const std::string& s, std::size_t n);

}  // namespace texto
