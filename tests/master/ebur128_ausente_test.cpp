// Built only when libebur128 is missing: the independent loudness cross-check cannot run, and the
// test run says so instead of leaving it out in silence.
#include <gtest/gtest.h>

TEST(Ebur128, ConferenciaIndependente) {
    GTEST_SKIP() << "libebur128 não encontrada: o medidor de volume não foi conferido com a biblioteca "
                    "independente (instale-a com scripts/deps.sh e configure de novo)";
}
