// Import of a read MIDI file into the project record.
#include "compat/importar-midi.h"

#include "projeto/catalogo.h"
#include "projeto/fabrica.h"
#include "projeto/teoria.h"
#include "texto/texto.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <map>

namespace compat {

namespace {

// Shortens a clip so that it ends at bar `fim`; false when nothing of it is left.
bool limitar(projeto::Clipe& c, double fim) {
    // A clip starting at or past `fim` is dropped whole, and one ending at or before it is kept
    // untouched. Example: ini 250, comp 10, fim 256 gives comp 6.
    if (c.ini >= fim) return false;
    if (c.ini + c.comp <= fim) return true;
    c.comp = fim - c.ini;
    if (c.notas) {
        // casas is the shortened clip's length in grid steps. Notes are kept by start only, so a
        // kept note may still run past the cut; the length is reduced further below.
        const double casas = c.comp * projeto::PASSOS;
        std::vector<projeto::Nota> ficam;
        double ultima = 0;  // casa after the last remaining note (a hit needs its own casa)
        for (const auto& n : *c.notas)
            if (n.t < casas) {
                ficam.push_back(n);
                // Each note counts for at least one casa, so a hit with d 0 at t 5 still gives
                // ultima 6.
                ultima = std::max({ultima, n.t + 1, n.t + n.d});
            }
        // If every note starts past the cut, the clip counts as having nothing left.
        if (ficam.empty()) return false;
        c.notas = std::move(ficam);
        // A stray far-off event made the clip long; what is left ends at its last note.
        c.comp = std::min(c.comp, std::max(1.0, std::ceil(ultima / projeto::PASSOS)));
        // The loop length must not exceed the clip's new length.
        if (c.len && *c.len > c.comp) c.len = c.comp;
    }
    return true;
}

}  // namespace

// Mean pitch is tested first, so a low track is "baixo" even with chords. Otherwise, three or more
// notes on one start tick make it chordal, and a mean length above two beats makes it "pad".
// Example: ppq 96 and mean dur 250 > 192 gives "pad".
std::string presetDaTrilha(const TrilhaMidi& tr, int ppq) {
    // An empty track returns here, before the mean divides by zero.
    if (tr.notas.empty()) return "lead";
    double soma = 0, somaDur = 0;
    std::map<std::uint64_t, int> porTick;
    int maxJuntas = 0;
    for (const auto& n : tr.notas) {
        soma += n.nota;
        somaDur += static_cast<double>(n.dur);
        maxJuntas = std::max(maxJuntas, ++porTick[n.tick]);
    }
    const double qtd = static_cast<double>(tr.notas.size());
    if (soma / qtd < 48) return "baixo";
    if (maxJuntas >= 3) return somaDur / qtd > 2.0 * ppq ? "pad" : "stab";
    return "lead";
}

// Every check that can throw runs before `p` is touched, so a failed import leaves the project
// unchanged.
ImportacaoMidi importarMidi(projeto::Projeto& p, const LeituraMidi& m) {
    // With no complete notes, the unreleased note-ons explain the failure better than "no notes".
    if (m.trilhas.empty() && m.semFim)
        throw ErroCompat("Esse MIDI não tem notas completas: " + std::to_string(m.semFim) +
                         " nota(s) começam e nunca terminam (falta o note-off).");
    if (m.trilhas.empty()) throw ErroCompat("Esse MIDI não tem notas.");
    // Checked before anything changes: the project must still open after it is saved.
    if (p.faixas.size() + m.trilhas.size() > projeto::MAX_FAIXAS)
        throw ErroCompat("Esse MIDI tem trilhas demais: o projeto passaria de " + std::to_string(projeto::MAX_FAIXAS) +
                         " faixas.");
    // Every track's note count is checked before any track is added.
    for (const auto& tr : m.trilhas)
        if (tr.notas.size() > projeto::MAX_NOTAS)
            throw ErroCompat("Uma trilha desse MIDI tem notas demais: o máximo por clipe é " +
                             std::to_string(projeto::MAX_NOTAS) + ".");
    ImportacaoMidi r;
    for (const auto& tr : m.trilhas) {
        // The index passed is the current track count, which grows with each push below.
        projeto::Faixa f = projeto::faixaNova(tr.bateria ? "bateria" : "synth", static_cast<int>(p.faixas.size()));
        f.nome = texto::prefixoUtf8(tr.nome, 22);
        if (!tr.bateria) {
            const std::string preset = presetDaTrilha(tr, m.ppq);
            f.som = projeto::somDoPreset(preset);
            // Only the "lead" preset also gets duck set to 0.
            if (preset == "lead") f.duck = 0;
        }
        for (auto& c : trilhaParaClipe(tr, m.ppq, [](const std::string& pre) { return projeto::novoId(pre); })) {
            const double antes = c.comp;
            // A clip lying wholly past MAX_COMPASSOS is skipped but still reported as cut.
            if (!limitar(c, MAX_COMPASSOS)) {
                r.cortado = true;
                continue;
            }
            // A shortened clip is reported as cut too.
            if (c.comp != antes) r.cortado = true;
            if (c.ini + c.comp > p.compassos)
                p.compassos = std::min(MAX_COMPASSOS, std::ceil((c.ini + c.comp) / 8) * 8);
            f.clipes.push_back(std::move(c));
        }
        // The selection targets the first imported track; clipeId stays empty when all its clips
        // were cut.
        if (r.trilhas == 0) {
            r.faixaId = f.id;
            r.clipeId = f.clipes.empty() ? "" : f.clipes.front().id;
        }
        p.faixas.push_back(std::move(f));
        ++r.trilhas;
    }
    const std::string s = r.trilhas > 1 ? "s" : "";
    r.aviso = std::to_string(r.trilhas) + " trilha" + s + " MIDI importada" + s;
    // The file's tempo is only reported here; the project's bpm is not changed.
    if (m.bpm) r.aviso += " (o MIDI estava em " + texto::curto(*m.bpm) + " BPM)";
    r.aviso += ".";
    if (r.cortado)
        r.aviso += " O que passava do compasso " + texto::curto(MAX_COMPASSOS) + " ficou de fora.";
    return r;
}

}  // namespace compat
