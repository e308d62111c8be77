/* Independent loudness meter for the mastering measurements (scripts/medir-teto.py): reads a
 * sound file with libsndfile and prints libebur128's integrated loudness, loudness range and true
 * peak (the largest of the channels), "I LRA TP" on one line. Built on the fly by the script.
 * Usage: ebur128-medir ARQUIVO */
#include <ebur128.h>
#include <math.h>
#include <sndfile.h>
#include <stdio.h>
#include <stdlib.h>

int main(int argc, char** argv) {
    if (argc != 2) return 2;
    SF_INFO info = {0};
    SNDFILE* f = sf_open(argv[1], SFM_READ, &info);
    if (!f) return 1;
    ebur128_state* st = ebur128_init((unsigned)info.channels, (unsigned long)info.samplerate,
                                     EBUR128_MODE_I | EBUR128_MODE_LRA | EBUR128_MODE_TRUE_PEAK);
    enum { BLOCO = 65536 };
    float* buf = malloc(sizeof(float) * BLOCO * (size_t)info.channels);
    sf_count_t n;
    while ((n = sf_readf_float(f, buf, BLOCO)) > 0) ebur128_add_frames_float(st, buf, (size_t)n);
    double i = 0, lra = 0, tp = 0, c;
    ebur128_loudness_global(st, &i);
    ebur128_loudness_range(st, &lra);
    for (int k = 0; k < info.channels; ++k)
        if (ebur128_true_peak(st, (unsigned)k, &c) == EBUR128_SUCCESS && c > tp) tp = c;
    printf("%.3f %.3f %.3f\n", i, lra, 20 * log10(tp > 1e-12 ? tp : 1e-12));
    free(buf);
    ebur128_destroy(&st);
    sf_close(f);
    return 0;
}
