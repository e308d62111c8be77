// The application's change path on a large song (512 bars, 16 tracks, a clip every 4 bars, dense
// notes): undo mark + change + plan (with the player open) + the mirror event, and the working
// copy's write on its worker.
#include "app/Aplicacao.h"
#include "app/arranjo.h"
#include "app/armazem.h"
#include "host/memoria.h"
#include "audio/AudioContext.h"
#include "motor/Plano.h"
#include "projeto/fabrica.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <vector>

namespace {

struct Mudo : app::Ouvinte {
    std::size_t bytes = 0;
    void evento(const std::string&, const app::Json& d) override { bytes += d.size(); }
};

struct SaidaMuda : app::Saida {
    void iniciar() override {}
    void parar() override {}
    double latencia() const override { return 0; }
    std::string nome() const override { return "muda"; }
};

projeto::Projeto grande() {
    projeto::Projeto p = projeto::projetoVazio();
    p.faixas.clear();
    p.compassos = 512;
    const char* tipos[] = {"bateria", "synth", "sampler", "synth"};
    for (int i = 0; i < 16; ++i) {
        projeto::Faixa f = projeto::faixaNova(tipos[i % 4], i);
        for (int b = 0; b < 512; b += 4) {
            projeto::Clipe c = projeto::clipeNovo(f, b, 4);
            if (c.notas) {
                for (int t = 0; t < 64; ++t) {
                    projeto::Nota n;
                    n.p = 48 + (t * 7) % 24;
                    n.t = t;
                    n.d = 1;
                    c.notas->push_back(n);
                }
            }
            f.clipes.push_back(std::move(c));
        }
        p.faixas.push_back(std::move(f));
    }
    return p;
}

struct Banco {
    std::filesystem::path pasta = std::filesystem::temp_directory_path() / "r9-app-bench";
    Banco() {
        std::filesystem::remove_all(pasta);
        std::filesystem::create_directories(pasta);
        app::usarArmazem((pasta / "kv.sqlite").string());
    }
    ~Banco() {
        app::usarArmazem("");
        std::filesystem::remove_all(pasta);
    }
};

// An application that can open its (silent) output, booted. `ctx`: where the player's context goes
// once it is made, for a caller that renders it.
std::unique_ptr<app::Aplicacao> comSaida(Mudo& mudo, audio::AudioContext** ctx = nullptr) {
    app::OpcoesAplicacao o;
    o.abrirSaida = [ctx](audio::AudioContext& c) {
        if (ctx) *ctx = &c;
        return std::make_unique<SaidaMuda>();
    };
    auto a = std::make_unique<app::Aplicacao>(std::move(o), mudo);
    a->iniciar();
    return a;
}

// The output pulls a quantum after each edit, as a running device does (stopped, it renders
// silence), so the engine takes each plan and gives the one it replaces back.
void BM_MudarProjetoGrande(benchmark::State& st) {
    Banco banco;
    Mudo mudo;
    audio::AudioContext* ctx = nullptr;
    auto pa = comSaida(mudo, &ctx);
    app::Aplicacao& a = *pa;
    a.trocarProjeto(grande(), "");
    a.executar("metro", {});  // opens the player: every change now compiles a plan
    a.executar("metro", {});
    a.sincronizar();
    std::vector<float> buf(2 * 128);
    double v = 0, espera = 0;
    for (auto _ : st) {
        v = v > 0.9 ? 0.1 : v + 0.01;
        a.executar("editar", {{"caminho", st.range(0) ? "/faixas/3/clipes/40/ini" : "/faixas/3/vol"},
                              {"valor", st.range(0) ? 40 + static_cast<int>(v * 2) : v}});
        const auto t1 = std::chrono::steady_clock::now();
        a.esperarPlano();  // the plan is compiled and handed to the engine
        st.PauseTiming();
        espera += std::chrono::duration<double>(std::chrono::steady_clock::now() - t1).count();
        ctx->renderInterleaved(buf.data(), 2, 128);
        a.sincronizar();  // the undo step's text is made on its own worker, after
        st.ResumeTiming();
    }
    st.counters["bytesEvento"] = static_cast<double>(mudo.bytes) / static_cast<double>(st.iterations() + 3);
    // Of the time per edit, how much is the wait for the planner (the rest is the application thread).
    st.counters["esperaPlanoMs"] = 1000 * espera / static_cast<double>(st.iterations());
}
BENCHMARK(BM_MudarProjetoGrande)->Arg(0)->Arg(1)->ArgName("clipe")->Unit(benchmark::kMillisecond);

// The same edits on a song just opened: the first 150 fill the undo history, which is where a
// growing heap shows. One iteration is the whole run; the counter is the mean per edit.
void BM_MudarProjetoGrandeAberto(benchmark::State& st) {
    Banco banco;
    std::vector<float> buf(2 * 128);
    for (auto _ : st) {
        st.PauseTiming();
        Mudo mudo;
        audio::AudioContext* ctx = nullptr;
        auto pa = comSaida(mudo, &ctx);
        app::Aplicacao& a = *pa;
        a.trocarProjeto(grande(), "");
        a.executar("metro", {});
        a.executar("metro", {});
        a.sincronizar();
        const std::string texto = projeto::paraTexto(a.projeto());
        st.counters["MBtexto"] = static_cast<double>(texto.size()) / 1e6;
        st.ResumeTiming();
        for (int i = 0; i < 150; ++i) {
            a.executar("editar", {{"caminho", "/faixas/3/vol"}, {"valor", 0.1 + i * 0.005}});
            a.esperarPlano();
            st.PauseTiming();
            ctx->renderInterleaved(buf.data(), 2, 128);
            a.sincronizar();
            st.ResumeTiming();
        }
        st.PauseTiming();
        pa.reset();
        st.ResumeTiming();
    }
}
BENCHMARK(BM_MudarProjetoGrandeAberto)->Iterations(1)->Repetitions(2)->Unit(benchmark::kMillisecond);

void BM_CopiaDeTrabalhoGrande(benchmark::State& st) {
    Banco banco;
    Mudo mudo;
    app::Aplicacao a({}, mudo);
    a.iniciar();
    a.trocarProjeto(grande(), "");
    a.sincronizar();
    for (auto _ : st) {
        a.autoSalvar();
        a.sincronizar();
    }
}
BENCHMARK(BM_CopiaDeTrabalhoGrande)->Unit(benchmark::kMillisecond);

// A mixer fader dragged while the song plays: the application's work for one value, which puts
// the value in the engine's queue first (the engine applies its queue at the start of every
// 128-frame quantum: tests/host TempoReal.NivelNoProximoQuantum). The plan follows at the drag's
// end (BM_MudarProjetoGrande is what a plan per value would cost).
void BM_FaderTocando(benchmark::State& st) {
    Banco banco;
    Mudo mudo;
    audio::AudioContext* ctx = nullptr;
    auto pa = comSaida(mudo, &ctx);
    app::Aplicacao& a = *pa;
    if (st.range(0)) a.trocarProjeto(grande(), "");
    a.executar("tocar", {});
    a.sincronizar();
    std::vector<float> buf(2 * 128);
    const std::string fid = a.projeto().faixas[1].id;
    double v = 0;
    for (auto _ : st) {
        v = v > 0.9 ? 0.1 : v + 0.01;
        a.executar("mixer", {{"f", fid}, {"campo", "vol"}, {"valor", v}});
        st.PauseTiming();
        ctx->renderInterleaved(buf.data(), 2, 128);  // the engine takes the value
        st.ResumeTiming();
    }
    a.executar("mixerFim", {});
    a.sincronizar();
}
BENCHMARK(BM_FaderTocando)->Arg(0)->Arg(1)->ArgName("grande")->Unit(benchmark::kMicrosecond);

}  // namespace

// The overlap rule on a dense track of the large project: a 16-bar clip dropped across four.
void BM_SobreposicaoGrande(benchmark::State& st) {
    const projeto::Projeto base = grande();
    projeto::Projeto p = base;
    for (auto _ : st) {
        st.PauseTiming();
        p.faixas[1] = base.faixas[1];
        projeto::Clipe c = projeto::clipeNovo(p.faixas[1], 250, 16);
        const std::string id = c.id;
        p.faixas[1].clipes.push_back(std::move(c));
        st.ResumeTiming();
        app::arranjo::resolverSobreposicao(p, 1, id);
        benchmark::DoNotOptimize(p.faixas[1].clipes.data());
    }
}
BENCHMARK(BM_SobreposicaoGrande)->Unit(benchmark::kMicrosecond);

// A 4-minute performance on all 16 tracks (a launch per track every 8 bars) back into the large
// project's arrangement.
void BM_VivoParaArranjoGrande(benchmark::State& st) {
    projeto::Projeto base = grande();
    base.compassos = 256;
    for (auto& f : base.faixas) {
        std::erase_if(f.clipes, [](const projeto::Clipe& c) { return c.ini >= 256; });
        f.vivo = std::vector<std::optional<projeto::Clipe>>{projeto::clipeNovo(f, 0, 4), projeto::clipeNovo(f, 0, 2)};
    }
    std::vector<motor::Lancamento> log;
    for (int b = 0; b < 128; b += 8)
        for (const auto& f : base.faixas) log.push_back({f.id, (*f.vivo)[(b / 8) % 2]->id, b * 16.0});
    for (auto _ : st) {
        st.PauseTiming();
        projeto::Projeto p = base;
        st.ResumeTiming();
        const auto r = app::arranjo::vivoParaArranjo(p, log, 128 * 16, 64);
        benchmark::DoNotOptimize(r.feitos);
    }
}
BENCHMARK(BM_VivoParaArranjoGrande)->Unit(benchmark::kMicrosecond);

int main(int argc, char** argv) {
    host::guardarMemoriaLiberada();  // as the program does
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}

// The two halves of the change path's cost on the large project: the snapshot the change shares
// with the planner and the undo history (application thread), and the plan compiled from it (planner).
void BM_InstantaneoGrande(benchmark::State& st) {
    const projeto::Projeto p = grande();
    for (auto _ : st) {
        auto s = std::make_shared<const projeto::Projeto>(p);
        benchmark::DoNotOptimize(s.get());
    }
}
BENCHMARK(BM_InstantaneoGrande)->Unit(benchmark::kMillisecond);

void BM_PlanoGrande(benchmark::State& st) {
    const auto p = std::make_shared<const projeto::Projeto>(grande());
    motor::Biblioteca b;
    for (auto _ : st) {
        auto plano = motor::planejar(p, b);
        benchmark::DoNotOptimize(plano.get());
    }
}
BENCHMARK(BM_PlanoGrande)->Unit(benchmark::kMillisecond);
