// Sound sources: drum hits, noise bursts, synth and sampler notes, held notes, previews and the
// metronome click. Each call builds fresh nodes for one hit or note, gives every source its stop
// time and hands the nodes back to the context, so the graph frees itself.
#include "motor/Motor.h"

#include "projeto/teoria.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace motor {

namespace {

// Used to turn the 0..1 wavetable crossfade fraction into a quarter-turn angle, giving equal-power
// weights.
constexpr double PI = 3.14159265358979323846;

// Any form other than sine, square or triangle falls through to sawtooth, but `nota` sends the
// wavetable form down its own branch, so the default only applies to the remaining forms.
audio::OscillatorType tipoOsc(Forma f) {
    switch (f) {
        case Forma::seno: return audio::OscillatorType::sine;
        case Forma::quadrada: return audio::OscillatorType::square;
        case Forma::triangulo: return audio::OscillatorType::triangle;
        default: return audio::OscillatorType::sawtooth;
    }
}

}  // namespace

// Gives the amplitude of harmonic n in frame q, and 0 for an unknown q. For example, q=0 is the
// pure fundamental; q=3 keeps odd harmonics at 1/n (n=3 gives 0.333, n=2 gives 0); q=1 gives n=2
// the value 1/4·0.6 = 0.15; in q=4 every fifth harmonic falls to about zero because sin(π·k)=0;
// q=6 adds bumps near n=7 and n=13 (n=7 gives about 2.49/7 ≈ 0.355).
double harmonico(int q, int n) noexcept {
    const double dn = n;
    switch (q) {
        case 0: return n == 1 ? 1.0 : 0.0;
        case 1: return n <= 10 ? 1.0 / (dn * dn) * (n % 2 == 0 ? 0.6 : 1.0) : 0.0;
        case 2: return 1.0 / dn;
        case 3: return n % 2 == 1 ? 1.0 / dn : 0.0;
        case 4: return std::sin(0.2 * PI * dn) / dn;
        case 5: return n <= 40 ? 0.5 / std::sqrt(dn) : 0.0;
        case 6:
            return (1.0 / dn) *
                   (0.25 + 2.2 * std::exp(-(dn - 7) * (dn - 7) / 6.0) + 1.4 * std::exp(-(dn - 13) * (dn - 13) / 10.0));
        case 7: return (n == 1 || n == 3 || n == 5 || n == 9 || n == 15) ? 0.8 / std::sqrt(dn) : 0.0;
        default: return 0.0;
    }
}

// The eight frames never change: engines made one after another (each render, each stem of an
// export, the live engine) share their tables (PeriodicWave::partilhada). Control side only.
audio::PeriodicWavePtr Motor::fazerOnda(int q) const {
    // The real parts stay all zero and index 0 (DC) is never written, so each frame is a sum of
    // sine terms with harmonic n stored at index n.
    std::vector<float> re(HARM + 1, 0.0f), im(HARM + 1, 0.0f);
    for (int n = 1; n <= HARM; ++n) im[static_cast<std::size_t>(n)] = static_cast<float>(harmonico(q, n));
    return audio::PeriodicWave::partilhada(ctx.sampleRate(), std::move(re), std::move(im));
}

// Maps pos 0..1 onto frames 0..7 and crossfades the two neighbouring frames with cos/sin weights,
// so the power stays constant. Non-finite input counts as 0.5. For example, pos=0.5 gives q=3.5,
// frames 3 and 4, and both weights 0.707. pos=1 gives a=b=7, a single frame. pos=0 gives frame 0
// at 1 and frame 1 at 0; `nota` later skips that zero weight.
Mistura Motor::tabela(double pos) noexcept {
    Mistura m;
    const double q = std::clamp(std::isfinite(pos) ? pos : 0.5, 0.0, 1.0) * 7.0;
    const int a = static_cast<int>(std::floor(q));
    const int b = std::min(7, a + 1);
    const double f = q - a;
    if (a == b) {
        m.ondas[0] = {7, 1.0};
        m.n = 1;
        return m;
    }
    m.ondas[0] = {a, std::cos(f * PI / 2)};
    m.ondas[1] = {b, std::sin(f * PI / 2)};
    m.n = 2;
    return m;
}

// Takes over the caller's reference. The node is queued only if the queue still has room, so
// push_back never reallocates inside this noexcept path. Otherwise the reference is dropped at
// once.
void Motor::iniciarFonte(audio::AudioScheduledSourceNode* s, double t) noexcept {
    // While the transport runs, kept until it has started, so that a restart can still silence it.
    if (tocando && pendentes_.size() < pendentes_.capacity())
        pendentes_.push_back({s, t});
    else
        s->release();
}

// Nodes made for one hit or note: when the graph cannot give them all, the ones it gave go back
// (released before they start, they return to their pools at once) and nothing sounds.
namespace {

// Fold over all pointers: returns true only if every one is non-null. Otherwise it releases each
// non-null one, and the caller must return without touching any of them.
template <class... N>
bool todos(N*... n) noexcept {
    if ((... && (n != nullptr))) return true;
    (..., (n ? n->release() : void()));
    return false;
}

}  // namespace

// Plays a noise burst through source → biquad → gain into destino, with the gain falling
// exponentially from vol to 0.001 over dur. Only the source is tracked, because the filter and
// gain references are dropped once they are connected.
void Motor::ruidoEm(double t, double freq, double dur, double vol, audio::BiquadFilterType tipo,
                    audio::AudioNode& destino) noexcept {
    if (!vozLivre(destino)) return;
    audio::AudioBufferSourceOptions so;
    so.buffer = ruido_;
    audio::BiquadFilterOptions fo;
    fo.type = tipo;
    fo.frequency = static_cast<float>(freq);
    // Only bandpass gets an explicit Q; highpass keeps its default.
    if (tipo == audio::BiquadFilterType::bandpass) fo.Q = 1.2f;
    auto* src = no<audio::AudioBufferSourceNode>(so);
    auto* f = no<audio::BiquadFilterNode>(fo);
    auto* g = no<audio::GainNode>();
    if (!todos(src, f, g)) return;
    em(g->gain()).setValueAtTime(static_cast<float>(vol), t).exponentialRampToValueAtTime(0.001f, t + dur);
    ligar(*src, *f);
    ligar(*f, *g);
    ligar(*g, destino);
    // Starts at a random offset of 0..0.5 s into the shared noise buffer, so repeated hits differ.
    // It plays for dur+20 ms, which is just past the envelope's end.
    aceito(src->start(std::nothrow, t, acaso_.uniforme() * 0.5, dur + 0.02));
    f->release();
    g->release();
    iniciarFonte(src, t);
}

// Voices 0..4 only; anything else is ignored. razao transposes by kit.tom semitones (tom=12 gives
// 2), and a non-positive decai counts as 1. With a sample, dur = min(length/razao, 4 s)·min(1,
// dec): a 2 s sample at tom=12 lasts 1 s, and 0.5 s with dec=0.5. A dec above 1 never lengthens a
// sample, but it does scale the synthetic voices below without a cap.
void Motor::bateria(int voz, double t, double v, audio::AudioNode& destino, const Kit& kit) noexcept {
    if (voz < 0 || voz > 4) return;
    const double razao = std::pow(2.0, kit.tom / 12.0);
    const double dec = kit.decai > 0 ? kit.decai : 1.0;
    if (const auto& amostra = kit.vozes[static_cast<std::size_t>(voz)]) {
        if (!vozLivre(destino)) return;
        const double dur = std::min(amostra->duration() / razao, 4.0) * std::min(1.0, dec);
        audio::AudioBufferSourceOptions so;
        so.buffer = amostra;
        so.playbackRate = static_cast<float>(razao);
        auto* src = no<audio::AudioBufferSourceNode>(so);
        auto* g = no<audio::GainNode>();
        if (!todos(src, g)) return;
        em(g->gain()).setValueAtTime(static_cast<float>(0.9 * v), t);
        // A shortened decay starts fading at 60% of dur with a time constant of 12% of dur. The
        // stop 50 ms after dur then cuts what is left.
        if (dec < 1) em(g->gain()).setTargetAtTime(0.0f, t + 0.6 * dur, 0.12 * dur);
        ligar(*src, *g);
        ligar(*g, destino);
        aceito(src->start(std::nothrow, t));
        aceito(src->stop(std::nothrow, t + dur + 0.05));
        g->release();
        iniciarFonte(src, t);
        return;
    }
    using audio::BiquadFilterType;
    // One pitched component: the oscillator glides exponentially from f0 to f1 over tGlide, the
    // gain decays to 0.001 by tFim, and the source stops at tStop. Every frequency is scaled by
    // razao.
    auto tom = [&](audio::OscillatorType tipo, double f0, double f1, double tGlide, double nivel, double tFim,
                   double tStop) {
        if (!vozLivre(destino)) return;
        audio::OscillatorOptions oo;
        oo.type = tipo;
        oo.frequency = static_cast<float>(f0 * razao);
        auto* o = no<audio::OscillatorNode>(oo);
        auto* g = no<audio::GainNode>();
        if (!todos(o, g)) return;
        em(o->frequency())
            .setValueAtTime(static_cast<float>(f0 * razao), t)
            .exponentialRampToValueAtTime(static_cast<float>(f1 * razao), t + tGlide);
        em(g->gain()).setValueAtTime(static_cast<float>(nivel), t).exponentialRampToValueAtTime(0.001f, t + tFim);
        ligar(*o, *g);
        ligar(*g, destino);
        aceito(o->start(std::nothrow, t));
        aceito(o->stop(std::nothrow, t + tStop));
        g->release();
        iniciarFonte(o, t);
    };
    switch (voz) {
        case 0:  // kick
            tom(audio::OscillatorType::sine, 165, 47, 0.11, 0.95 * v, 0.34 * dec, 0.36 * dec);
            ruidoEm(t, 3500, 0.008, 0.25 * v, BiquadFilterType::highpass, destino);
            break;
        case 1:  // clap
            // Three bursts 11 and 23 ms apart make the clap; only the last one's tail follows dec.
            ruidoEm(t, 1500, 0.02, 0.28 * v, BiquadFilterType::bandpass, destino);
            ruidoEm(t + 0.011, 1500, 0.02, 0.28 * v, BiquadFilterType::bandpass, destino);
            ruidoEm(t + 0.023, 1500, 0.15 * dec, 0.28 * v, BiquadFilterType::bandpass, destino);
            break;
        case 2:  // closed hat
            ruidoEm(t, 8500, 0.045 * dec, 0.2 * v, BiquadFilterType::highpass, destino);
            break;
        case 3:  // open hat
            ruidoEm(t, 7000, 0.24 * dec, 0.14 * v, BiquadFilterType::highpass, destino);
            break;
        case 4:  // perc
            tom(audio::OscillatorType::triangle, 430, 300, 0.08, 0.35 * v, 0.12 * dec, 0.14 * dec);
            ruidoEm(t, 2600, 0.02, 0.1 * v, BiquadFilterType::bandpass, destino);
            break;
    }
}

// Builds a synth voice: unison oscillators, wavetable frames and an optional sub go into one
// lowpass filter, then a gain, then destino. The filter opens from corte to min(18000, corte+env)
// in 4 ms, then falls back with a time constant of decai/3 (at least 10 ms). With guardar, the
// oscillators and gain are kept in the result for `soltar`; otherwise they are handed off or
// released.
NotaTocada Motor::nota(const Sintese& s, int nota, double t, double dur, double vel, audio::AudioNode& destino,
                       bool guardar) noexcept {
    NotaTocada h;
    if (!vozLivre(destino)) return h;
    // MIDI number to Hz: 69 gives 440 and 60 gives about 261.63.
    const double hz = 440.0 * std::pow(2.0, (nota - 69) / 12.0);
    audio::BiquadFilterOptions fo;
    fo.type = audio::BiquadFilterType::lowpass;
    fo.Q = static_cast<float>(s.reso);
    fo.frequency = static_cast<float>(s.corte);
    auto* filtro = no<audio::BiquadFilterNode>(fo);
    auto* g = no<audio::GainNode>();
    if (!todos(filtro, g)) return h;
    const double topo = std::min(18000.0, s.corte + s.env);
    em(filtro->frequency())
        .setValueAtTime(static_cast<float>(s.corte), t)
        .linearRampToValueAtTime(static_cast<float>(topo), t + 0.004)
        .setTargetAtTime(static_cast<float>(s.corte), t + 0.004, std::max(0.01, s.decai / 3.0));

    const double nivel = s.nivel * vel;
    // The note is held at least 10 ms past the attack, so even a very short note reaches its peak
    // before release.
    const double fim = t + std::max(dur, s.ataque + 0.01);
    em(g->gain())
        .setValueAtTime(0.0f, t)
        .linearRampToValueAtTime(static_cast<float>(nivel), t + s.ataque)
        .setValueAtTime(static_cast<float>(nivel), fim)
        .setTargetAtTime(0.0f, fim, std::max(0.005, s.solta / 4.0));
    const double pare = fim + s.solta + 0.05;

    // Unison count is floored and at least 1. det spreads voices evenly from −s.det to +s.det: 3
    // voices with det=10 give −10, 0 and +10.
    const int vozes = std::max(1, static_cast<int>(std::floor(s.vozes)));
    const Mistura mix = s.forma == Forma::tabela ? tabela(s.pos) : Mistura{};
    // Starts and stops each oscillator. With guardar, only the first MAX_FONTES are kept for
    // `soltar`, and any more are released. Without guardar, each one goes to iniciarFonte.
    auto guardarFonte = [&](audio::OscillatorNode* o) {
        aceito(o->start(std::nothrow, t));
        aceito(o->stop(std::nothrow, pare));
        if (guardar && h.n < NotaTocada::MAX_FONTES)
            h.fontes[static_cast<std::size_t>(h.n++)] = o;
        else if (guardar)
            o->release();
        else
            iniciarFonte(o, t);
    };
    for (int i = 0; i < vozes; ++i) {
        const double det = vozes == 1 ? 0.0 : (static_cast<double>(i) / (vozes - 1) - 0.5) * 2.0 * s.det;
        if (s.forma == Forma::tabela) {
            for (int k = 0; k < mix.n; ++k) {
                const Peso& w = mix.ondas[static_cast<std::size_t>(k)];
                // Frames weighted under 0.02 are skipped. A weight of 0.999 or more connects
                // straight to the filter, without a gain of its own.
                if (w.peso < 0.02) continue;
                audio::OscillatorOptions oo;
                oo.type = audio::OscillatorType::custom;
                oo.periodicWave = ondas_[static_cast<std::size_t>(w.quadro)];
                oo.frequency = static_cast<float>(hz);
                oo.detune = static_cast<float>(det);
                auto* o = no<audio::OscillatorNode>(oo);
                if (!o) continue;
                if (w.peso < 0.999) {
                    auto* pg = no<audio::GainNode>({{}, static_cast<float>(w.peso)});
                    // If the frame's gain cannot be made, the oscillator goes back too and the
                    // note plays with the frames that remain.
                    if (!todos(pg, o)) continue;
                    ligar(*o, *pg);
                    ligar(*pg, *filtro);
                    pg->release();
                } else {
                    ligar(*o, *filtro);
                }
                guardarFonte(o);
            }
        } else {
            audio::OscillatorOptions oo;
            oo.type = tipoOsc(s.forma);
            oo.frequency = static_cast<float>(hz);
            oo.detune = static_cast<float>(det);
            auto* o = no<audio::OscillatorNode>(oo);
            if (!o) continue;
            ligar(*o, *filtro);
            guardarFonte(o);
        }
    }
    // The sub runs one octave down with the default oscillator options. It feeds g directly, so it
    // follows the amplitude envelope but not the filter sweep.
    if (s.sub != 0) {
        audio::OscillatorOptions oo;
        oo.frequency = static_cast<float>(hz / 2);
        auto* o = no<audio::OscillatorNode>(oo);
        auto* sg = no<audio::GainNode>({{}, static_cast<float>(s.sub)});
        if (todos(o, sg)) {
            ligar(*o, *sg);
            ligar(*sg, *g);
            sg->release();
            guardarFonte(o);
        }
    }
    ligar(*filtro, *g);
    ligar(*g, destino);
    filtro->release();
    // Early returns leave h.g null; `notaViva` uses that to tell whether a note was built.
    h.g = g;
    h.solta = s.solta;
    if (!guardar) g->release();
    return h;
}

// Sampler voice. r = 2^((nota − raiz + transpor)/12), so raiz+12 gives r=2. The region comes from
// the fractions s.ini and s.fim of the duration, is at least 5 ms long, and is played at r. For
// example, D=2 s with fractions 0.25 and 0.75 gives 0.5..1.5 s, which lasts 0.5 s at r=2.
NotaTocada Motor::amostraNota(const Amostrador& s, const std::shared_ptr<const audio::AudioBuffer>& amostra, int nota, double t, double dur,
                              double vel, audio::AudioNode& destino, bool guardar) noexcept {
    NotaTocada h;
    // Buffers shorter than 2 frames are refused.
    if (!amostra || amostra->length() < 2 || !vozLivre(destino)) return h;
    const double r = std::pow(2.0, (nota - s.raiz + s.transpor) / 12.0);
    const double D = amostra->duration();
    // The region stays inside the buffer whatever the settings say.
    const double ini = std::min(s.ini * D, std::max(0.0, D - 0.005));
    const double fimReg = std::min(D, std::max(ini + 0.005, s.fim * D));
    const double regiao = (fimReg - ini) / r;
    // NaN settings would pass the clamps above, so they are counted in falhas and no note plays.
    if (!std::isfinite(ini) || !std::isfinite(fimReg) || !std::isfinite(regiao)) {
        ++falhas;
        return h;
    }

    audio::AudioBufferSourceOptions so;
    so.buffer = amostra;
    so.playbackRate = static_cast<float>(r);
    audio::BiquadFilterOptions fo;
    fo.type = audio::BiquadFilterType::lowpass;
    fo.frequency = static_cast<float>(s.corte);
    fo.Q = static_cast<float>(s.reso);
    auto* src = no<audio::AudioBufferSourceNode>(so);
    auto* filtro = no<audio::BiquadFilterNode>(fo);
    auto* g = no<audio::GainNode>();
    if (!todos(src, filtro, g)) return h;
    const double nivel = s.nivel * vel;
    const double tA = t + std::max(0.001, s.ataque);
    em(g->gain()).setValueAtTime(0.0f, t);
    double fimSom;
    // A one-shot plays its region once whatever dur is: it fades in, holds, then fades linearly to
    // 0 over the last 10 ms before the region's end.
    if (s.umTiro) {
        fimSom = t + regiao;
        if (tA < fimSom) {
            em(g->gain())
                .linearRampToValueAtTime(static_cast<float>(nivel), tA)
                .setValueAtTime(static_cast<float>(nivel), std::max(tA, fimSom - 0.01));
        } else {
            // Region shorter than the attack: up and straight down, events in time order.
            em(g->gain()).linearRampToValueAtTime(static_cast<float>(nivel), t + (fimSom - t) * 0.5);
        }
        em(g->gain()).linearRampToValueAtTime(0.0f, fimSom);
    } else {
        em(g->gain()).linearRampToValueAtTime(static_cast<float>(nivel), tA);
        // The gain is held at least 5 ms past the attack, then released with a time constant of
        // solta/4.
        const double solta = t + std::max(dur, s.ataque + 0.005);
        em(g->gain())
            .setValueAtTime(static_cast<float>(nivel), solta)
            .setTargetAtTime(0.0f, solta, std::max(0.005, s.solta / 4.0));
        fimSom = solta + s.solta + 0.05;
        if (s.repetir) {
            // Finite, checked above: these setters do not throw.
            src->setLoop(true);
            src->setLoopStart(ini);
            src->setLoopEnd(fimReg);
        } else {
            // Without a loop, sound cannot outlast the region, so the stop time is capped at the
            // region's end.
            fimSom = std::min(fimSom, t + regiao);
        }
    }
    ligar(*src, *filtro);
    ligar(*filtro, *g);
    ligar(*g, destino);
    filtro->release();
    // Playback starts ini seconds into the buffer and stops 10 ms after the envelope's end.
    aceito(src->start(std::nothrow, t, ini));
    aceito(src->stop(std::nothrow, fimSom + 0.01));
    h.g = g;
    h.solta = s.solta;
    if (guardar) {
        h.fontes[0] = src;
        h.n = 1;
    } else {
        g->release();
        iniciarFonte(src, t);
    }
    return h;
}

// Metronome click: 1760 Hz for the accent and 1100 Hz otherwise, a 50 ms decay stopped at 60 ms.
// It goes straight into limite, bypassing every channel strip.
void Motor::clique(double t, bool forte) noexcept {
    audio::OscillatorOptions oo;
    oo.frequency = forte ? 1760.0f : 1100.0f;
    auto* o = no<audio::OscillatorNode>(oo);
    auto* g = no<audio::GainNode>();
    if (!todos(o, g)) return;
    em(g->gain()).setValueAtTime(0.25f, t).exponentialRampToValueAtTime(0.001f, t + 0.05);
    ligar(*o, *g);
    ligar(*g, *limite);
    aceito(o->start(std::nothrow, t));
    aceito(o->stop(std::nothrow, t + 0.06));
    g->release();
    iniciarFonte(o, t);
}

// The strip a held note or a preview plays into. The plan's mix is in place since the plan
// arrived; an offline engine that was never mixed gets it now.
Canal* Motor::canalDe(const Plano& p, const std::string& fid) {
    if (Canal* c = canalExistente(fid)) return c;
    if (opcoes_.tempoReal) return nullptr;
    aplicarMix(p);
    return canalExistente(fid);
}

// Starts a held note 5 ms ahead, scheduled for 60 s so that it sustains until `soltar`. The nodes
// are kept (guardar). Tracks that are neither synth nor sampler return an invalid Soltura.
Motor::Soltura Motor::notaViva(const Plano& p, const std::string& fid, int n, double vel) {
    Soltura s;
    const PlanoFaixa* f = p.faixa(fid);
    if (!f) return s;
    Canal* cp = canalDe(p, fid);
    if (!cp) return s;
    Canal& c = *cp;
    const double t = ctx.currentTime() + 0.005;
    if (f->tipo == TipoFaixa::synth) {
        s.nota = nota(f->sintese, n, t, 60.0, vel, *c.entrada, true);
    } else if (f->tipo == TipoFaixa::sampler) {
        s.nota = amostraNota(f->amostrador, f->amostra, n, t, 60.0, vel, *c.entrada, true);
        s.umTiro = f->amostrador.umTiro;
    }
    s.valida = s.nota.g != nullptr;
    return s;
}

// Only the first call on a Soltura does anything. For a sustained note, the gain is pinned at its
// current value and faded with a time constant of solta/4, and the unfinished sources stop
// solta+0.1 s later. A one-shot plays out its region. Either way, every held reference is then
// dropped and the handle cleared.
void Motor::soltar(Soltura& s) noexcept {
    if (!s.valida) return;
    s.valida = false;
    NotaTocada& h = s.nota;
    if (!s.umTiro) {
        const double agora = ctx.currentTime();
        // The live value is read before the events are cancelled, so the fade starts where the
        // envelope is instead of jumping.
        const float v = h.g->gain().value();
        em(h.g->gain())
            .cancelScheduledValues(agora)
            .setValueAtTime(v, agora)
            .setTargetAtTime(0.0f, agora, std::max(0.005, h.solta / 4.0));
        for (int i = 0; i < h.n; ++i) {
            auto* f = h.fontes[static_cast<std::size_t>(i)];
            if (f->ended()) continue;
            aceito(f->stop(std::nothrow, agora + h.solta + 0.1));
        }
    }
    for (int i = 0; i < h.n; ++i) h.fontes[static_cast<std::size_t>(i)]->release();
    h.g->release();
    h.n = 0;
    h.g = nullptr;
}

// Preview 10 ms ahead: drum tracks take vozOuNota as a voice, synths play it for two casas and
// samplers for four, both at velocity 0.9.
void Motor::ouvir(const Plano& p, const std::string& fid, int vozOuNota) {
    const PlanoFaixa* f = p.faixa(fid);
    if (!f) return;
    Canal* cp = canalDe(p, fid);
    if (!cp) return;
    Canal& c = *cp;
    const double t = ctx.currentTime() + 0.01;
    const double d16 = p.segCasa();
    switch (f->tipo) {
        case TipoFaixa::bateria: bateria(vozOuNota, t, 1.0, *c.entrada, f->kit); break;
        case TipoFaixa::synth: nota(f->sintese, vozOuNota, t, 2 * d16, 0.9, *c.entrada); break;
        case TipoFaixa::sampler:
            amostraNota(f->amostrador, f->amostra, vozOuNota, t, 4 * d16, 0.9, *c.entrada);
            break;
        default: break;
    }
}

void Motor::tocarPad(const Plano& p, const std::string& fid, int voz, double vel) {
    const PlanoFaixa* f = p.faixa(fid);
    if (!f || f->tipo != TipoFaixa::bateria) return;
    Canal* cp = canalDe(p, fid);
    if (!cp) return;
    Canal& c = *cp;
    // Pads start only 3 ms ahead, less than the other previews.
    bateria(voz, ctx.currentTime() + 0.003, vel, *c.entrada, f->kit);
}

}  // namespace motor
