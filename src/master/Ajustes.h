// Settings of the mastering chain, chosen by decidir() and read by Corrente. Plain record.
#pragma once

namespace master {

struct Ajustes {
    double entradaDb = 0;      // input gain
    double empurraoDb = 0;     // push before saturation and limiter
    double graveDb = 0;        // low shelf gain
    double graveHz = 90;
    double medioDb = 0;        // bell gain
    double medioHz = 350;
    double medioQ = 0.9;
    double agudoDb = 0;        // high shelf gain
    double agudoHz = 9000;
    double corteBaixoHz = 120; // low/mid crossover
    double corteAltoHz = 4000; // mid/high crossover
    double forca = 0.5;        // compression strength 0..1
    bool graveMono = true;
    double monoHz = 120;
    double largura = 1.0;      // side gain of the mid and high bands
    double saturacao = 0.15;   // 0..1
    double teto = -1;          // limiter ceiling, dBTP
    double alvo = -8;          // loudness target, LUFS (read by the search only)
};

}  // namespace master
