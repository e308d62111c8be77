// The plan: an immutable project snapshot compiled for the engine. Built on the control side after
// every change (decoded samples, stretched audio, resolved automation targets and sound settings),
// then handed to the engine, which reads it from "render the next quantum" without allocating.
// Shared read-only (std::shared_ptr<const Plano>); any thread may read it.
#pragma once

#include "audio/AudioBuffer.h"
#include "efeitos/efeitos.h"
#include "motor/Biblioteca.h"
#include "projeto/Projeto.h"

#include <array>
#include <memory>
#include <string>
#include <vector>

namespace motor {

enum class TipoFaixa : std::uint8_t { bateria, synth, sampler, audio, outra };

// Waveform of a synth sound. `tabela` plays the wavetable frames.
enum class Forma : std::uint8_t { seno, quadrada, serra, triangulo, tabela };

// Synth settings with every field resolved (defaults for the absent ones).
struct Sintese {
    Forma forma = Forma::serra;
    double pos = 0.5, vozes = 1, det = 0, sub = 0, env = 0, decai = 0.1;
    // Unison voices at most, each up to two wavetable waves into the note's filter.
    static constexpr int MAX_VOZES = 16;
    static constexpr int MAX_ONDAS_NO_FILTRO = MAX_VOZES * 2;
    double corte = 1000, reso = 1, ataque = 0.005, solta = 0.1, nivel = 0.5;
};

// Sampler settings, resolved.
struct Amostrador {
    double raiz = 60, transpor = 0, ini = 0, fim = 1;
    bool umTiro = false, repetir = false;
    double ataque = 0.002, solta = 0.12, corte = 18000, reso = 0.7, nivel = 0.9;
};

// Drum machine settings, resolved: tuning in semitones, decay factor, swing 0..100 and the
// sample of each voice (null: synthetic voice).
struct Kit {
    double tom = 0, decai = 1, swing = 0;
    std::array<std::shared_ptr<const audio::AudioBuffer>, 5> vozes;
};

// What an automation lane moves.
enum class AlvoAuto : std::uint8_t { vol, pan, rev, eco, somCorte, somReso, somEnv, somPos, fx };

struct Faixa;

struct Pista {
    AlvoAuto alvo = AlvoAuto::vol;
    const std::vector<projeto::Ponto>* pontos = nullptr;  // never empty
    double min = 0, max = 1;
    bool log = false;
    int efeito = -1;  // index into PlanoFaixa::efeitos (the enabled chain) for fx, -1 when not in it
    int param = -1;   // numeric parameter index for fx
};

struct PlanoClipe {
    const projeto::Clipe* c = nullptr;
    std::array<const projeto::Linha*, 5> linhas{};  // drum rows in VOZES order
    std::vector<const projeto::Nota*> notas;        // sorted by start casa
    // Audio clip: the buffer to play (stretched copy or the sample itself), null when silent.
    std::shared_ptr<const audio::AudioBuffer> buffer;
    bool esticado = false;
    double r = 1;        // tempo ratio (1 when the clip does not follow the tempo)
    double offset = 0;   // seconds into the sample
    bool repetir = false;
    double ganho = 1;
};

struct EfeitoPlano {
    std::string id;
    std::string tipo;
    efeitos::Parametros p;
};

struct PlanoFaixa {
    const projeto::Faixa* f = nullptr;
    TipoFaixa tipo = TipoFaixa::outra;
    bool ativa = true;  // heard: not muted, and soloed when any track is
    double vol = 0.8, pan = 0, rev = 0, eco = 0, duck = 0;
    std::vector<PlanoClipe> clipes;  // arrangement, in list order
    std::vector<PlanoClipe> vivos;   // live-view column (missing slots left out)
    std::vector<EfeitoPlano> efeitos;  // enabled effects in chain order
    std::vector<Pista> pistas;         // automation lanes with points and an existing target
    Kit kit;
    Sintese sintese;
    Amostrador amostrador;
    std::shared_ptr<const audio::AudioBuffer> amostra;  // sampler sound
};

struct Plano {
    std::shared_ptr<const projeto::Projeto> projeto;
    double bpm = 124, compassos = 64, mestre = 0.85;
    bool loopLigado = false;
    double loopIni = 0, loopFim = 8;
    std::vector<PlanoFaixa> faixas;

    double segCasa() const { return 60.0 / bpm / 4.0; }
    const PlanoFaixa* faixa(const std::string& id) const;
};

// Compiles a project snapshot with the sample map (stretching audio clips through the map's cache
// when needed). Control side: allocates. Bad data never throws here: what cannot play is left out.
std::shared_ptr<const Plano> planejar(std::shared_ptr<const projeto::Projeto> p, Biblioteca& am);

// Frames the enabled effects of a track delay it at `taxa` (their look-ahead), and the largest of
// them over the plan's tracks: every other track is scheduled that much later minus its own, so
// tracks stay aligned, and the render cuts it with the master's delay.
int latenciaFaixa(const PlanoFaixa& f, double taxa) noexcept;
int latenciaFaixas(const Plano& p, double taxa) noexcept;

// First arrangement clip covering absolute casa n, or nullptr.
const PlanoClipe* clipeEm(const PlanoFaixa& f, double n);

// The effective sound for the notes of a casa: the track's settings with automated values laid over.
struct Sobreposicao {
    bool corte = false, reso = false, env = false, pos = false;
    double vCorte = 0, vReso = 0, vEnv = 0, vPos = 0;
};

}  // namespace motor
