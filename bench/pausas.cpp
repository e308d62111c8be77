// A probe of the machine, not of the program: a thread scheduled and paced as the audio thread is
// (real-time priority where allowed, one wake-up per 128 frames at 44.1 kHz) that spends a fixed
// 100 µs of plain arithmetic at each wake-up and reports every wake-up whose 100 µs took longer
// than the whole period. Run beside `app_soak`: a late buffer there at the same moment as a pause
// here was the machine's (the virtual CPU stopped), not the render's.
//
//   pausas [SEGUNDOS=600]   → one line per pause on stderr (CLOCK_MONOTONIC seconds), a summary on stdout
#include <pthread.h>
#include <sched.h>
#include <time.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>

namespace {

double agora(clockid_t c) {
    timespec t;
    clock_gettime(c, &t);
    return static_cast<double>(t.tv_sec) + 1e-9 * static_cast<double>(t.tv_nsec);
}

}  // namespace

int main(int argc, char** argv) {
    const double segundos = argc > 1 ? std::atof(argv[1]) : 600;
    const double periodo = 128.0 / 44100.0;
    sched_param sp{};
    sp.sched_priority = std::max(1, sched_get_priority_max(SCHED_FIFO) / 2);
    pthread_setschedparam(pthread_self(), SCHED_FIFO, &sp);
    timespec proximo;
    clock_gettime(CLOCK_MONOTONIC, &proximo);
    const double inicio = agora(CLOCK_MONOTONIC);
    long vezes = 0, pausas = 0;
    double maiorSalto = 0;
    while (agora(CLOCK_MONOTONIC) - inicio < segundos) {
        const double a = agora(CLOCK_MONOTONIC), cpuA = agora(CLOCK_THREAD_CPUTIME_ID);
        double antes = a, salto = 0;
        // 100 µs of work, watching the clock: the largest step between two readings is how long
        // this thread stood still inside it.
        for (double x = a; x - a < 100e-6;) {
            x = agora(CLOCK_MONOTONIC);
            salto = std::max(salto, x - antes);
            antes = x;
        }
        const double parede = agora(CLOCK_MONOTONIC) - a, cpu = agora(CLOCK_THREAD_CPUTIME_ID) - cpuA;
        ++vezes;
        maiorSalto = std::max(maiorSalto, salto);
        if (parede > periodo) {
            ++pausas;
            std::fprintf(stderr, "pausa monotônico=%.3f parede=%.3f ms cpu=%.3f ms salto=%.3f ms\n", a, 1000 * parede,
                         1000 * cpu, 1000 * salto);
        }
        long ns = proximo.tv_nsec + static_cast<long>(periodo * 1e9);
        proximo.tv_sec += ns / 1000000000;
        proximo.tv_nsec = ns % 1000000000;
        clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &proximo, nullptr);
    }
    std::printf("{\"segundos\": %.0f, \"vezes\": %ld, \"pausas\": %ld, \"maiorSaltoMs\": %.3f}\n", segundos, vezes, pausas,
                1000 * maiorSalto);
    return 0;
}
