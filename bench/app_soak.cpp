// Soak: the demo plays on the null output at 128-frame buffers, in real time, while edits arrive
// through the application at 100 a second (faders as slider sessions, effect parameters, tempo,
// mute and solo). Counts what a listener would hear as gaps (buffers whose render took longer than
// their period) and every allocation made on the audio thread.
//
//   app_soak [SEGUNDOS=600] [EDICOES_POR_SEGUNDO=100]
#include "app/Laco.h"
#include "app/armazem.h"
#include "host/SaidaApp.h"
#include "host/memoria.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <new>
#include <sys/resource.h>
#include <time.h>
#include <random>
#include <thread>
#include <vector>

#include "../tests/comum/alocacoes.h"  // counts what the audio thread allocates once it marks itself

namespace {

struct Mudo : app::Ouvinte {
    void evento(const std::string&, const app::Json&) override {}
};

// What the audio thread went through between two buffers, kept for every late one: wall and CPU
// time of the thread, its context switches (voluntary: it blocked; involuntary: it was preempted)
// and its page faults. A render that is late with little CPU time was not running; one that blocked
// or faulted says where.
struct Amostra {
    double t, wall, cpu;
    long voluntarias, involuntarias, faltasMenores, faltasMaiores;
    int edicao;  // kind of the last edit sent before this buffer (the case of the main loop)
};

struct Diario {
    static constexpr std::size_t MAX = 4096;
    Amostra tardias[MAX];
    std::atomic<std::size_t> n{0};
    double inicio = -1, ultimoWall = 0, ultimoCpu = 0;
    rusage ultimoUso{};
    std::uint64_t ultimosAtrasados = 0;
    Amostra anterior{};
    std::atomic<int> edicao{-1};

    static double agora(clockid_t c) {
        timespec ts;
        clock_gettime(c, &ts);
        return static_cast<double>(ts.tv_sec) + 1e-9 * static_cast<double>(ts.tv_nsec);
    }

    // Called on the audio thread right after each render, before the driver counts it: a change of
    // `atrasados` seen here belongs to the buffer before, whose interval is `anterior`.
    void depoisDoRender(std::uint64_t atrasados) noexcept {
        const double w = agora(CLOCK_MONOTONIC), c = agora(CLOCK_THREAD_CPUTIME_ID);
        rusage u;
        getrusage(RUSAGE_THREAD, &u);
        if (inicio < 0) inicio = w;
        if (atrasados != ultimosAtrasados && n.load(std::memory_order_relaxed) < MAX) {
            tardias[n.load(std::memory_order_relaxed)] = anterior;
            n.fetch_add(1, std::memory_order_release);
        }
        anterior = Amostra{w - inicio, w - ultimoWall, c - ultimoCpu, u.ru_nvcsw - ultimoUso.ru_nvcsw,
                           u.ru_nivcsw - ultimoUso.ru_nivcsw, u.ru_minflt - ultimoUso.ru_minflt,
                           u.ru_majflt - ultimoUso.ru_majflt, edicao.load(std::memory_order_relaxed)};
        ultimosAtrasados = atrasados;
        ultimoWall = w;
        ultimoCpu = c;
        ultimoUso = u;
    }
};

}  // namespace

int main(int argc, char** argv) {
    host::guardarMemoriaLiberada();  // as the program does
    const double segundos = argc > 1 ? std::atof(argv[1]) : 600;
    const double taxa = argc > 2 ? std::atof(argv[2]) : 100;
    const auto pasta = std::filesystem::temp_directory_path() / "r9-soak";
    std::filesystem::remove_all(pasta);
    std::filesystem::create_directories(pasta);
    app::usarArmazem((pasta / "kv.sqlite").string());

    std::atomic<host::SaidaDoHost*> saida{nullptr};
    static Diario diario;
    app::OpcoesAplicacao o;
    o.abrirSaida = [&saida](audio::AudioContext& ctx) -> std::unique_ptr<app::Saida> {
        host::OpcoesSaida os;
        os.buffer = 128;
        // The driver's thread marks itself at its first buffer; from then on every allocation
        // there is counted.
        auto s = std::make_unique<host::SaidaDoHost>(std::make_unique<host::SaidaNula>(
            ctx, os,
            [&saida](const float*, int, int) {
                contando = true;
                const host::SaidaDoHost* h = saida.load(std::memory_order_acquire);
                diario.depoisDoRender(h ? h->driver().atrasados() : 0);
            },
            true));
        saida = s.get();
        return s;
    };
    Mudo mudo;
    app::Laco laco(std::move(o), mudo);
    laco.invocar("demo", app::Json::object()).get();
    const app::Json est = laco.invocar("estado", app::Json::object()).get();
    const std::size_t faixas = est["p"]["faixas"].size();
    // Effect parameters of the demo's racks: (track, effect, parameter).
    std::vector<std::string> params;
    for (std::size_t f = 0; f < faixas; ++f) {
        const auto& fx = est["p"]["faixas"][f].value("efeitos", app::Json::array());
        for (std::size_t e = 0; e < fx.size(); ++e)
            for (const auto& [k, v] : fx[e]["p"].items())
                if (v.is_number())
                    params.push_back("/faixas/" + std::to_string(f) + "/efeitos/" + std::to_string(e) + "/p/" + k);
    }
    {
        app::Json r = laco.invocar("editar", {{"caminho", "/loop"}, {"valor", {{"ini", 0}, {"fim", 48}, {"ligado", true}}},
                                              {"historico", false}}).get();
        r = laco.invocar("tocar", app::Json::object()).get();
        if (r.contains("erro")) {
            std::fprintf(stderr, "não tocou: %s\n", r["erro"].get<std::string>().c_str());
            return 1;
        }
    }
    std::mt19937 acaso(7);
    std::uniform_real_distribution<double> u(0, 1);
    const auto inicio = std::chrono::steady_clock::now();
    auto proxima = inicio;
    std::uint64_t edicoes = 0, recusas = 0;
    double latMax = 0, latSoma = 0;
    std::vector<double> lats;
    lats.reserve(static_cast<std::size_t>(segundos * taxa) + 16);
    while (std::chrono::duration<double>(std::chrono::steady_clock::now() - inicio).count() < segundos) {
        const std::size_t f = edicoes % faixas;
        app::Json r;
        const auto t0 = std::chrono::steady_clock::now();
        diario.edicao.store(edicoes % 200 == 9 ? 10 : static_cast<int>(edicoes % 10), std::memory_order_relaxed);
        switch (edicoes % 10) {
            case 0: case 1: case 2: case 3:
                r = laco.invocar("deslizar", {{"caminho", "/faixas/" + std::to_string(f) + "/vol"}, {"valor", u(acaso)}}).get();
                if (edicoes % 40 == 3) laco.invocar("deslizarFim", app::Json::object()).get();
                break;
            case 4: case 5: case 6:
                if (!params.empty()) {
                    const std::string& c = params[edicoes % params.size()];
                    r = laco.invocar("editar", {{"caminho", c}, {"valor", 0.2 + 0.6 * u(acaso)}, {"redesenhar", nullptr}}).get();
                }
                break;
            case 7:
                r = laco.invocar("editar", {{"caminho", "/faixas/" + std::to_string(f) + "/mudo"}, {"valor", u(acaso) < 0.3},
                                            {"historico", false}}).get();
                break;
            case 8:
                r = laco.invocar("editar", {{"caminho", "/faixas/" + std::to_string(f) + "/solo"}, {"valor", u(acaso) < 0.1},
                                            {"historico", false}}).get();
                break;
            default:
                if (edicoes % 200 == 9) r = laco.invocar("bpm", {{"valor", 118 + 12 * u(acaso)}}).get();
                break;
        }
        const double lat = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
        latMax = std::max(latMax, lat);
        latSoma += lat;
        lats.push_back(lat);
        if (r.is_object() && r.contains("erro")) ++recusas;
        ++edicoes;
        proxima += std::chrono::duration_cast<std::chrono::steady_clock::duration>(std::chrono::duration<double>(1 / taxa));
        std::this_thread::sleep_until(proxima);
    }
    laco.invocar("parar", app::Json::object()).get();
    host::SaidaDoHost* s = saida.load();
    std::sort(lats.begin(), lats.end());
    const auto quantil = [&lats](double q) {
        return lats.empty() ? 0.0 : lats[std::min(lats.size() - 1, static_cast<std::size_t>(q * static_cast<double>(lats.size())))];
    };
    std::printf("{\"segundos\": %.0f, \"edicoes\": %llu, \"recusadas\": %llu, \"buffers\": %llu, \"atrasados\": %llu, "
                "\"alocacoesNoAudio\": %llu, \"invocarMedioMs\": %.3f, \"invocarP50Ms\": %.3f, \"invocarP99Ms\": %.3f, "
                "\"invocarMaxMs\": %.3f, \"maiorRenderMs\": %.3f}\n",
                segundos, static_cast<unsigned long long>(edicoes), static_cast<unsigned long long>(recusas),
                static_cast<unsigned long long>(s ? s->driver().buffers() : 0),
                static_cast<unsigned long long>(s ? s->driver().atrasados() : 0),
                static_cast<unsigned long long>(alocacoes.load()), 1000 * latSoma / std::max<std::uint64_t>(1, edicoes),
                1000 * quantil(0.5), 1000 * quantil(0.99), 1000 * latMax, 1000 * (s ? s->driver().maiorGasto() : 0.0));
    // One line per late buffer: since start (s), then between it and the buffer before: wall and
    // thread CPU (ms), voluntary / involuntary switches, minor / major faults, and the kind of the
    // last edit sent (0-3 fader, 4-6 effect parameter, 7 mute, 8 solo, 9 none, 10 tempo).
    for (std::size_t i = 0; i < diario.n.load(std::memory_order_acquire); ++i) {
        const Amostra& a = diario.tardias[i];
        std::fprintf(stderr, "atrasado t=%.3f (monotônico %.3f) wall=%.3f cpu=%.3f vol=%ld invol=%ld faltas=%ld/%ld edicao=%d\n", a.t,
                     a.t + diario.inicio, 1000 * a.wall, 1000 * a.cpu, a.voluntarias, a.involuntarias, a.faltasMenores, a.faltasMaiores,
                     a.edicao);
    }
    laco.encerrar();
    std::filesystem::remove_all(pasta);
    return 0;
}
