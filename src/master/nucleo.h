// The mastering core: targets, the target band curve, the decisions, the loudness search over the
// chain and the report text. Pure and single-threaded; the service in master.h runs it on its
// worker thread.
#pragma once

#include <array>
#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "master/Ajustes.h"
#include "master/analise.h"

namespace master {

struct Alvo {
    const char* chave;
    const char* nome;
    double lufs;  // integrated loudness target
    double teto;  // true-peak ceiling, dBTP
};

inline constexpr std::array<Alvo, 2> ALVOS = {{{"pista", "Pista", -8, -1}, {"streaming", "Streaming", -14, -1}}};

// Target of a mode; an empty or unknown mode means "pista".
const Alvo& alvoDe(std::string_view modo) noexcept;

struct BandaCurva {
    const char* nome;  // display name in the reasons
    double alvoDb;     // level relative to the total band energy
};

inline constexpr std::array<BandaCurva, 6> CURVA = {{
    {"sub (até 60 Hz)", -5.140658805290089},
    {"grave (60 a 120 Hz)", -6.645808783609997},
    {"médio-grave (120 a 500 Hz)", -5.741481229153145},
    {"médio (500 Hz a 2 kHz)", -8.927295678313147},
    {"médio-agudo (2 a 6 kHz)", -12.667489711258348},
    {"agudo (acima de 6 kHz)", -15.428755429125927},
}};

// Fills `aj` from the analysis of the input (tone, mono bass, compression, saturation, width) and
// appends one reason per decision to `motivos`. `aj` should hold the defaults with teto and alvo.
void decidir(const Analise& antes, Ajustes& aj, std::vector<std::string>& motivos);

// Push search. `passada(empurrao)` runs one full pass at that push and returns the measured
// integrated loudness; `melhor()` is called right after a pass that is the closest to `alvo` so far.
// Up to six passes, plus a final pass at the best push when the best was not the last. The first
// step assumes the loudness rises by `primeiraInclinacao()` LU per dB of push (1 when not given; it
// is called once, after the first pass); later steps use the slope measured between the last two.
struct Busca {
    std::vector<double> empurroes;  // pushes in the order run, the final pass included
    double melhorEmpurrao = 0;
    double melhorErro = 1e9;
    bool passadaFinal = false;
};
Busca buscarEmpurrao(double alvo, const std::function<double(double)>& passada,
                     const std::function<void()>& melhor,
                     const std::function<double()>& primeiraInclinacao = {});

// Loudness gained per dB of push assumed after a first pass in which the clipper and the limiter
// took away `reducaoDb` of the energy.
double inclinacaoProvavel(double reducaoDb) noexcept;

struct Resultado {
    Analise antes;
    Analise depois;  // lufs, picoReal, lra of the best pass
    Ajustes ajustes;
    std::vector<std::string> motivos;
    Busca busca;
};

// The input of a master read as a stream (a long file in bounded memory): front to back twice,
// once for the analysis and once for the first pass of the chain. Both reads must give the same
// frames; a second read that ends early is taken as silence after its end.
class Fonte {
public:
    virtual ~Fonte() = default;
    // Starts again from the first frame.
    virtual void voltar() = 0;
    // The next up to `max` frames (max > 0) into `l` and `r`; 0 at the end.
    virtual std::size_t ler(float* l, float* r, std::size_t max) = 0;
    // The frames the source expects to give, for progress only (0: not known).
    virtual std::size_t quadrosPrevistos() const { return 0; }
};

// Where the master goes: `comecar`, then every frame in order. A master too long to keep until the
// search is over comes once per pass: each `comecar` starts over, and the frames after the last
// one are the master.
class Destino {
public:
    virtual ~Destino() = default;
    // `quadros` frames will follow.
    virtual void comecar(std::size_t quadros) = 0;
    virtual void escrever(const float* l, const float* r, std::size_t n) = 0;
    // How far the work is: `passada` 0 is the listening (the analysis), 1 and on the passes through
    // the chain; `fracao` grows from 0 to 1 within each (the listening's only when the source
    // expects a length).
    virtual void progresso(int /*passada*/, double /*fracao*/) {}
};

// Masters the stereo stream of `entrada` at fs Hz to the loudness `alvo` with the true-peak ceiling
// `teto`, writing to `saida`. Non-finite input samples are taken as silence. The passes replay the
// first pass's pre-push stages rounded to float, 8 bytes per frame; up to `limiteGuarda` bytes
// they keep their output the same way until the search knows which pass is the master (which then
// goes to `saida` once), beyond that every pass writes to `saida`. Both stores stay in memory up
// to `limiteMemoria` bytes in all (the replay first), beyond that in temporary files. Throws std::invalid_argument
// (Portuguese text) for an unusable rate or target, std::runtime_error when the temporary file
// fails and std::bad_alloc when the working memory cannot be had; what the source and the
// destination throw passes through.
inline constexpr std::size_t LIMITE_MEMORIA_MASTER = std::size_t{128} << 20;
// About 25 minutes at 44.1 kHz. Keeping a pass's output costs writing and reading it once more;
// writing the destination in every pass costs a true-peak run and a conversion per extra pass. On
// long files the temporary files' traffic weighs more (see docs/master.md).
inline constexpr std::size_t LIMITE_GUARDA_MASTER = std::size_t{512} << 20;
Resultado masterizarFluxo(Fonte& entrada, Destino& saida, double fs, double alvo, double teto,
                          std::size_t limiteMemoria = LIMITE_MEMORIA_MASTER,
                          std::size_t limiteGuarda = LIMITE_GUARDA_MASTER);

// The same over n frames of `l` and `r` in memory, overwritten with the master (the passes keep
// their output there; `limiteMemoria` bounds the replay alone).
Resultado masterizarSinal(float* l, float* r, std::size_t n, double fs, double alvo, double teto,
                          std::size_t limiteMemoria = LIMITE_MEMORIA_MASTER);

// The report as JSON text, numbers with two decimals.
std::string relatorio(const Resultado& res);


}  // namespace master
