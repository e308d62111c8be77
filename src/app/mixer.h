// The mixer's and the automation lanes' rules that tests reach directly.
#pragma once

#include "automacao/automacao.h"
#include "projeto/Projeto.h"

#include <string>

namespace app {

// An effect parameter's value as its card shows it: a plain number (empty unit) as a percentage
// of 1; Hz from 1000 on as kHz with one decimal and "k"; anything else with at most one decimal,
// then the unit ("-18dB", "4:1", "2.2s").
std::string fmtFx(double v, const std::string& unidade);

// The target a track's lane shows: its `autoVer` when that is one of its targets, else the first
// target with points, else "vol".
std::string alvoVisto(const projeto::Faixa& f);

// A target's static value (what plays without automation), in its real unit.
double valorAtual(const projeto::Faixa& f, const automacao::Alvo& a);

// What the screen draws a lane with: the shown target and its name, every target (key, name,
// has points), the points and their value texts, the static value (0..1) and the empty lane's hint.
projeto::Json laneJson(const projeto::Faixa& f);

}  // namespace app
