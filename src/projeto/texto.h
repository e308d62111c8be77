// Numbers as text, the way the program shows them, and cutting UTF-8 text. Pure; any thread.
#pragma once

#include <cstddef>
#include <string>

namespace projeto {

// Fixed number of decimals with a point ("%.*f").
std::string fixo(double x, int casas);
// Rounded to at most `casas` decimals, trailing zeros dropped, "-0" written as "0".
std::string enxuto(double x, int casas);
// Every decimal point becomes a comma, as the interface writes numbers.
std::string comVirgula(std::string s);
// The first `n` characters (code points) of a UTF-8 text, never cutting a sequence.
std::string prefixoUtf8(const std::string& s, std::size_t n);

}  // namespace projeto
