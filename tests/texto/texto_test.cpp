// Numbers as text: the one rounding (halves up, toward +infinity, on the number as written), the
// shortest form, and UTF-8 cuts.
#include "texto/texto.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {

struct CasoFixo {
    double x;
    int casas;
    const char* fixo;
    const char* enxuto;
};

TEST(Texto, FixoEEnxutoArredondamMetadesParaCima) {
    const double inf = std::numeric_limits<double>::infinity();
    const CasoFixo casos[] = {
        {124.125, 2, "124.13", "124.13"},  // an exact half (binary 124.125) goes up; printf says 124.12
        {2.5, 0, "3", "3"},
        {-2.5, 0, "-2", "-2"},              // toward +infinity, also below zero
        {-2.51, 0, "-3", "-3"},             // past the half: away from zero
        {-0.5, 0, "0", "0"},                // never "-0"
        {-0.05, 1, "0.0", "0"},
        {-0.051, 1, "-0.1", "-0.1"},
        {1.005, 2, "1.01", "1.01"},         // stored as 1.00499999999999989..., written as 1.005
        {2.675, 2, "2.68", "2.68"},         // the same below the half in binary
        {-1.005, 2, "-1.00", "-1"},
        {0.285, 2, "0.29", "0.29"},
        {1.015625, 5, "1.01563", "1.01563"},
        {9.99996, 4, "10.0000", "10"},      // the carry runs into a new digit
        {999.95, 1, "1000.0", "1000"},
        {0.00005, 4, "0.0001", "0.0001"},
        {0.1 + 0.2, 2, "0.30", "0.3"},      // 0.30000000000000004 rounds down
        {1e-9, 2, "0.00", "0"},
        {-1e-9, 2, "0.00", "0"},
        {-0.0, 2, "0.00", "0"},
        {123.0, 0, "123", "123"},
        {1e20, 1, "100000000000000000000.0", "100000000000000000000"},
        {std::nan(""), 2, "NaN", "NaN"},
        {-inf, 1, "-Infinity", "-Infinity"},
    };
    for (const auto& c : casos) {
        EXPECT_EQ(texto::fixo(c.x, c.casas), c.fixo) << c.x << " com " << c.casas;
        EXPECT_EQ(texto::enxuto(c.x, c.casas), c.enxuto) << c.x << " com " << c.casas;
    }
}

TEST(Texto, CurtoLeDeVoltaOMesmoNumero) {
    const struct {
        double x;
        const char* texto;
    } casos[] = {{120, "120"},           {99.5, "99.5"},     {0.1 + 0.2, "0.30000000000000004"},
                 {-4, "-4"},             {0, "0"},           {-0.0, "0"},
                 {0.0000001, "0.0000001"}, {1.5e-9, "1.5e-9"}, {1e21, "1e+21"},
                 {123456789012345680000.0, "123456789012345680000"}};
    for (const auto& c : casos) EXPECT_EQ(texto::curto(c.x), c.texto) << c.texto;
    for (double x : {1.0 / 3, 5e-324, 1.7976931348623157e308, -2.675, 44100.5})
        EXPECT_EQ(std::strtod(texto::curto(x).c_str(), nullptr), x) << texto::curto(x);
}

TEST(Texto, VirgulaEPrefixoUtf8) {
    EXPECT_EQ(texto::comVirgula(texto::fixo(124.125, 2)), "124,13");
    EXPECT_EQ(texto::prefixoUtf8("ação", 2), "aç");
    EXPECT_EQ(texto::prefixoUtf8("ação", 10), "ação");
    EXPECT_EQ(texto::prefixoUtf8("🎹x", 1), "🎹");
}

}  // namespace
