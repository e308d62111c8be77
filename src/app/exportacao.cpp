/*
 * Turns a project into export bytes: one WAV cut to a bar range, a stems ZIP, or a Live Set ZIP.
 * Both WAV entry points first run conferirTamanho, which estimates the frames of the range plus a
 * 2 s tail and throws before anything renders. gravar then trims the render to the range, encodes
 * it and analyses it. The stems and Live Set paths fill a local motor::Biblioteca and pass the
 * writer renderizadorMotor, whose lambda holds that Biblioteca by reference and so is only valid
 * during the call.
 */
#include "app/exportacao.h"

#include "als/als.h"
#include "wav/wav.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>

namespace app {

namespace {

// Bars the options ask for.
double fimPedido(const projeto::Projeto& p, const motor::OpcoesRender& o) { return o.fim ? *o.fim : p.compassos; }

WavExportado gravar(motor::Audio audio, const projeto::Projeto& p, const motor::OpcoesRender& o) {
    WavExportado r;
    r.taxa = audio.taxa;
    r.segundosRender = audio.segundos();
    // Cut where the range ends (the tail is left out), then written and measured as it is.
    const double corte = (fimPedido(p, o) - o.ini) * 240.0 / p.bpm;
    // Rounded to the nearest frame (16 s at 44100 Hz is 705600) and never above what was rendered,
    // so a short render is not padded.
    r.quadros = std::min(audio.quadros(), static_cast<std::size_t>(std::floor(corte * audio.taxa + 0.5)));
    for (auto& c : audio.canais) c.resize(r.quadros);
    r.bytes = wav::pcm16(audio.canais, audio.taxa);
    // Analysed after the resize, so the figures describe the trimmed channels.
    r.analise = motor::analisar(audio);
    return r;
}

}  // namespace

compat::Renderizador renderizadorMotor(motor::Biblioteca& am) {
    return [&am](const projeto::Projeto& p) { return motor::renderizar(p, am); };
}

void conferirTamanho(const projeto::Projeto& p, const motor::OpcoesRender& o) {
    // The same seconds as gravar plus 2: 8 bars at 120 bpm and 44100 Hz estimate 18 × 44100 =
    // 793800 frames.
    const double quadros = ((fimPedido(p, o) - o.ini) * 240.0 / p.bpm + 2.0) * o.taxa;  // with the 2 s tail
    if (quadros > MAX_QUADROS_RENDER)
        throw std::runtime_error("a renderização pedida é grande demais: " +
                                 std::to_string(static_cast<long long>(quadros)) + " quadros, e o limite é de " +
                                 std::to_string(static_cast<long long>(MAX_QUADROS_RENDER)) +
                                 " (cerca de 50 minutos a 44,1 kHz); renderize menos compassos ou a uma taxa menor");
}

WavExportado exportarWav(const projeto::Projeto& p, motor::Biblioteca& am, const motor::OpcoesRender& o) {
    conferirTamanho(p, o);
    return gravar(motor::renderizar(p, am, o), p, o);
}

WavExportado exportarWav(std::shared_ptr<const motor::Plano> plano, const projeto::Projeto& p,
                         const motor::OpcoesRender& o) {
    conferirTamanho(p, o);
    return gravar(motor::renderizar(std::move(plano), o), p, o);
}

std::size_t exportarStems(const projeto::Projeto& p, const projeto::MapaAmostras& mapa,
                          const std::function<void(const std::uint8_t*, std::size_t)>& escrever,
                          const compat::ProgressoStems& aoAndar) {
    motor::Biblioteca am;
    const std::size_t ruins = am.carregar(mapa);
    compat::gravarStems(p, renderizadorMotor(am), escrever, aoAndar);
    return ruins;
}

SetExportado exportarAls(const projeto::Projeto& p, const projeto::MapaAmostras& mapa,
                         const std::function<void(const std::string&)>& aoAndar) {
    // Decoded once: the set's audio files and the engine that renders each track use the same.
    const als::Amostras amostras = als::decodificar(mapa);
    motor::Biblioteca am;
    for (const auto& [id, x] : amostras) am.por(id, x.audio.canais, x.audio.taxa);
    SetExportado r;
    r.zip = als::exportarAls(p, amostras, renderizadorMotor(am), aoAndar);
    // A sample counts as unreadable when decoding left it with no channels.
    for (const auto& [id, x] : amostras) r.ilegiveis += x.audio.canais.empty();
    return r;
}

}  // namespace app
