// The arrangement's rules on the record: overlaps, tail pieces, the song's length, and the live
// view's slots (fingerprints, filling them from the arrangement, a performance back into clips).
// Pure functions of the project; the commands that use them are in arranjo.cpp.
#pragma once

#include "motor/Motor.h"
#include "projeto/Projeto.h"

#include <string>
#include <vector>

namespace app::arranjo {

inline constexpr std::size_t MAX_SLOTS = 12;

// A deep copy of `o` with a new id, starting at bar `ini`, `comp` bars long, where `desloc` bars of
// `o` lie before it: notes rotate and audio moves its start so everything keeps its song position.
projeto::Clipe cauda(const projeto::Projeto& p, const projeto::Faixa& f, const projeto::Clipe& o, double ini,
                     double comp, double desloc);

// Clip `cid` just placed on track `fi` wins: the clips of that track under it are cut, split or
// removed. Live slots are not touched.
void resolverSobreposicao(projeto::Projeto& p, std::size_t fi, const std::string& cid);

// "−8": the song ends 8 bars earlier; clips and sections past it go, those across it are cut, and
// the loop is pulled inside. Nothing at 8 bars or less. True when it changed.
bool tirarOitoCompassos(projeto::Projeto& p);

// The live view's fingerprint: two clips with the same one hold the same content.
std::string chaveClipe(const projeto::Clipe& c);

// Copies the arrangement clips into the live slots (new content only, at most 12 a column).
// Answers how many slots were filled.
int trazerDoArranjo(projeto::Projeto& p);
// True when trazerDoArranjo would fill a slot.
bool temNovoParaVivo(const projeto::Projeto& p);

struct Performance {
    int feitos = 0;       // clips made
    bool cortada = false; // something lay past the longest song and was left out
};
// A live performance (the engine's launch log, up to casa `fimCasa`) as arrangement clips from bar
// `base` on; the song grows to the next multiple of 8 bars, at most 512.
Performance vivoParaArranjo(projeto::Projeto& p, const std::vector<motor::Lancamento>& log, double fimCasa,
                            double base);

}  // namespace app::arranjo
