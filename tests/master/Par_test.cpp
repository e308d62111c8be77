// The two-lane exponential and tanh written by hand for the mastering chain, against the standard
// library's over their whole range: dense sweeps, the ends of the range and the points where the
// range reduction switches table entries.
#include "master/Par.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {

// Distance in units in the last place of the reference.
double ulps(double calculado, double referencia) {
    const double passo = std::nextafter(std::fabs(referencia), std::numeric_limits<double>::infinity()) -
                         std::fabs(referencia);
    return std::fabs(calculado - referencia) / passo;
}

TEST(Par, ExpComoOPadraoEmTodaAFaixa) {
    double pior = 0, piorX = 0;
    auto conferir = [&](double x) {
        // Both lanes, each with its own value.
        const master::Par e = master::expPar(master::par(x, -x));
        for (const auto& [v, ref] : {std::pair{e[0], std::exp(x)}, std::pair{e[1], std::exp(-x)}}) {
            const double u = ulps(v, ref);
            if (!(u <= pior)) {
                pior = u;
                piorX = x;
            }
        }
    };
    for (double x = 0; x <= 700; x += 0.000731) conferir(x);
    // The ends, zero, the tiniest arguments and the edges of the table's steps (multiples of
    // ln2/32, where the rounding of x 32/ln2 changes the entry), with a neighbour on each side.
    for (double x : {700.0, 699.9999999, 0.0, 1e-300, 4.9e-324, 1e-17, 0.5, 1.0})
        for (double y : {x, std::nextafter(x, 0.0), std::nextafter(x, 1e9)}) conferir(y);
    const double passo = std::log(2.0) / 32;
    for (int k = -20; k <= 20000; k += 7)
        for (double meio : {(k + 0.5) * passo, k * passo})
            for (double y : {meio, std::nextafter(meio, -1e9), std::nextafter(meio, 1e9)}) conferir(std::fabs(y));
    // A few units in the last place (a dropped polynomial term alone costs about ten).
    EXPECT_LE(pior, 4.0) << "at x = " << piorX;
    EXPECT_EQ(master::expPar(master::par(0.0))[0], 1.0);
}

TEST(Par, TanhComoOPadraoEmTodaAFaixa) {
    double pior = 0, piorY = 0;
    auto conferir = [&](double y) {
        const master::Par t = master::tanhPar(master::par(y, -y));
        for (const auto& [v, ref] : {std::pair{t[0], std::tanh(y)}, std::pair{t[1], std::tanh(-y)}}) {
            const double erro = std::fabs(v - ref);
            if (!(erro <= pior)) {
                pior = erro;
                piorY = y;
            }
        }
        EXPECT_EQ(t[1], -t[0]) << y;  // odd
        EXPECT_LE(std::fabs(t[0]), 1.0) << y;
    };
    for (double y = 0; y <= 25; y += 0.0000977) conferir(y);
    for (double y : {0.0, 1e-300, 1e-12, 19.0, 19.07, 20.0, 20.0000001, 40.0, 1e6, 1e300,
                     std::numeric_limits<double>::infinity()})
        for (double z : {y, std::nextafter(y, 0.0), std::nextafter(y, 1e308)}) conferir(z);
    EXPECT_LE(pior, 5e-16) << "at y = " << piorY;
    // Far out it is exactly +-1, as in double precision.
    EXPECT_EQ(master::tanhPar(master::par(30.0))[0], 1.0);
    EXPECT_EQ(master::tanhPar(master::par(-30.0))[0], -1.0);
    EXPECT_EQ(master::tanhPar(master::par(0.0))[0], 0.0);
}

}  // namespace
