#include "audio/CompressorKernel.h"

#include <algorithm>
#include <cmath>

namespace audio {

namespace {

constexpr int kDivisao = 32;          // the envelope rate is set every 32 frames
constexpr unsigned kMascara = 1023;   // pre-delay line of 1024 frames
constexpr float kMeioPi = 1.57079632679489661923f;
constexpr float kEspacoDb = 5.0f;     // release: dB per release time
constexpr float kSatRelease = 0.0025f;  // detector release (s)
constexpr float kMedidorRelease = 0.325f;
// Release time by how far the gain is from its target (x = 0: 12 dB or more, x = 3: none), as
// fractions of the release parameter.
constexpr float kZonas[4] = {0.09f, 0.16f, 0.42f, 0.98f};

float dbParaLinear(float db) { return std::exp(0.11512925464970229f * db); }  // 10^(db/20)
float linearParaDb(float x) { return 20.0f * std::log10(x); }
bool estranho(float x) { return std::isnan(x) || std::isinf(x); }

// sin(pi/2 * g) for g in [0, 1] (the caller clamps), by its Taylor series to x^15 in double (error
// below 1e-9, far under float resolution): the compressor needs it every frame and libm's sinf
// costs more than the rest of the frame. Branch-free, so a loop over a division vectorises.
float senoMeioPi(float g) noexcept {
    const double x = static_cast<double>(g) * 1.5707963267948966;
    const double x2 = x * x;
    double p = -1.0 / 1307674368000.0;          // -1/15!
    p = p * x2 + 1.0 / 6227020800.0;             // 1/13!
    p = p * x2 - 1.0 / 39916800.0;               // -1/11!
    p = p * x2 + 1.0 / 362880.0;                 // 1/9!
    p = p * x2 - 1.0 / 5040.0;                   // -1/7!
    p = p * x2 + 1.0 / 120.0;                    // 1/5!
    p = p * x2 - 1.0 / 6.0;                      // -1/3!
    p = p * x2 + 1.0;
    return static_cast<float>(x * p);
}

}  // namespace

CompressorKernel::CompressorKernel(float sampleRate, int maxChannels)
    : sr_(sampleRate), preAtraso_(static_cast<int>(std::floor(0.006 * sampleRate))) {
    if (preAtraso_ > static_cast<int>(kMascara)) preAtraso_ = static_cast<int>(kMascara);
    atraso_.assign(static_cast<std::size_t>(std::max(1, maxChannels)), std::vector<float>(kMascara + 1, 0.0f));
    atrasados_.assign(atraso_.size() * kDivisao, 0.0f);
    reset();
}

void CompressorKernel::reset() noexcept {
    for (auto& a : atraso_) std::fill(a.begin(), a.end(), 0.0f);
    escrita_ = 0;
    detector_ = 0;
    ganho_ = 1;
    maxDifAtaque_ = -1;
    medidor_ = 0;
}

// Knee: from the linear threshold the curve bends as t + (1 - e^{-k (x - t)}) / k, with k chosen so
// that its slope in dB at threshold + knee equals 1 / ratio; above that, a straight line of slope
// 1 / ratio in dB.
float CompressorKernel::curvaJoelho(float x, float k) const noexcept {
    if (x < limiarLinear_) return x;
    return limiarLinear_ + (1.0f - std::exp(-k * (x - limiarLinear_))) / k;
}

float CompressorKernel::saturate(float x) const noexcept {
    if (x < limiarJoelhoLinear_) return curvaJoelho(x, k_);
    const float xDb = linearParaDb(x);
    const float yDb = yJoelhoDb_ + inclinacao_ * (xDb - limiarJoelhoDb_);
    return dbParaLinear(yDb);
}

float CompressorKernel::inclinacaoEm(float x, float k) const noexcept {
    if (x < limiarLinear_) return 1.0f;
    const float x2 = x * 1.001f;
    const float xDb = linearParaDb(x), x2Db = linearParaDb(x2);
    const float yDb = linearParaDb(curvaJoelho(x, k)), y2Db = linearParaDb(curvaJoelho(x2, k));
    return (y2Db - yDb) / (x2Db - xDb);
}

// Geometric bisection of k in [0.1, 10000]: a larger k bends harder and gives a smaller slope.
float CompressorKernel::kParaInclinacao(float alvo) const noexcept {
    const float x = dbParaLinear(limiarDb_ + joelhoDb_);
    float lo = 0.1f, hi = 10000.0f, k = 5.0f;
    for (int i = 0; i < 15; ++i) {
        const float s = inclinacaoEm(x, k);
        if (s < alvo) hi = k;
        else lo = k;
        k = std::sqrt(lo * hi);
    }
    return k;
}

void CompressorKernel::atualizarCurva(float thresholdDb, float kneeDb, float ratio) noexcept {
    if (thresholdDb == ultimoLimiar_ && kneeDb == ultimoJoelho_ && ratio == ultimaRazao_) return;
    ultimoLimiar_ = thresholdDb;
    ultimoJoelho_ = kneeDb;
    ultimaRazao_ = ratio;
    limiarDb_ = thresholdDb;
    joelhoDb_ = kneeDb;
    limiarLinear_ = dbParaLinear(thresholdDb);
    inclinacao_ = 1.0f / ratio;
    k_ = kParaInclinacao(inclinacao_);
    limiarJoelhoDb_ = thresholdDb + kneeDb;
    limiarJoelhoLinear_ = dbParaLinear(limiarJoelhoDb_);
    yJoelhoDb_ = linearParaDb(curvaJoelho(limiarJoelhoLinear_, k_));
    const float cheio = saturate(1.0f);
    ganhoMestre_ = std::pow(1.0f / cheio, 0.6f);
}

// Cubic through the four release zones at x = 0, 1, 2, 3 (Lagrange form).
static float tempoRelease(float x, float releaseFrames) {
    const float y0 = kZonas[0] * releaseFrames, y1 = kZonas[1] * releaseFrames, y2 = kZonas[2] * releaseFrames,
                y3 = kZonas[3] * releaseFrames;
    const float l0 = -(x - 1) * (x - 2) * (x - 3) / 6.0f;
    const float l1 = x * (x - 2) * (x - 3) / 2.0f;
    const float l2 = -x * (x - 1) * (x - 3) / 2.0f;
    const float l3 = x * (x - 1) * (x - 2) / 6.0f;
    return y0 * l0 + y1 * l1 + y2 * l2 + y3 * l3;
}

void CompressorKernel::process(const float* const* in, float* const* out, int channels, int frames,
                               float thresholdDb, float kneeDb, float ratio, float attack, float release) noexcept {
    atualizarCurva(thresholdDb, kneeDb, ratio);
    const float framesAtaque = std::max(0.001f, attack) * sr_;
    const float framesRelease = release * sr_;
    const float framesSat = kSatRelease * sr_;
    // Below the threshold (and in silence) the detector's attenuation is 1, floored to 2 dB.
    const float taxaSat2 = dbParaLinear(2.0f / framesSat) - 1.0f;
    const float kMedidorDivisao = 1.0f - std::exp(-static_cast<float>(kDivisao) / (sr_ * kMedidorRelease));
    const int nc = std::min(channels, static_cast<int>(atraso_.size()));
    for (int d = 0; d < frames; d += kDivisao) {
        // Envelope rate for this division, from where the detector stands.
        const float desejado = std::min(1.0f, std::max(0.0f, detector_));
        const float desejadoEsc = std::asin(desejado) / kMeioPi;
        float difDb = linearParaDb(ganho_ / desejadoEsc);
        float taxa;
        const bool soltando = desejadoEsc > ganho_;
        // A target of zero (the detector starts there) gives an infinite difference: taken as 1 dB
        // of attack, or -1 dB of release.
        if (estranho(difDb)) difDb = soltando ? -1.0f : 1.0f;
        if (soltando) {
            // Release: slower when the gain is far from its target.
            maxDifAtaque_ = -1;
            float x = std::clamp(difDb, -12.0f, 0.0f);
            x = 0.25f * (x + 12.0f);
            const float fr = tempoRelease(x, framesRelease);
            taxa = dbParaLinear(kEspacoDb / fr);
        } else {
            if (maxDifAtaque_ == -1 || maxDifAtaque_ < difDb) maxDifAtaque_ = difDb;
            const float ef = std::max(0.5f, maxDifAtaque_);
            const float x = 0.25f / ef;
            taxa = 1.0f - std::pow(x, 1.0f / framesAtaque);
        }
        // The envelope frame by frame; the delayed samples are taken as the line is written, and
        // the output gain (a sine of the envelope) is computed for the whole division afterwards,
        // where it vectorises.
        float ganhos[kDivisao];
        float* atrasados = atrasados_.data();  // channel c at c * kDivisao
        for (int i = d; i < d + kDivisao; ++i) {
            float pico = 0;
            const unsigned leitura = (escrita_ - static_cast<unsigned>(preAtraso_)) & kMascara;
            for (int c = 0; c < nc; ++c) {
                const float s = in[c][i];
                atraso_[static_cast<std::size_t>(c)][escrita_] = s;
                pico = std::max(pico, std::fabs(s));
            }
            // Detector on the undelayed input: attenuation the static curve asks for, released at
            // a rate that grows with the attenuation (at least 2 dB per 2.5 ms).
            float atenuacao = 1.0f;
            float taxaSat = taxaSat2;
            if (pico > 0.0001f && pico >= limiarLinear_) {
                atenuacao = saturate(pico) / pico;
                const float atenDb = -linearParaDb(atenuacao);
                if (atenDb > 2.0f) taxaSat = dbParaLinear(atenDb / framesSat) - 1.0f;
            }
            const float r = atenuacao > detector_ ? taxaSat : 1.0f;
            detector_ += (atenuacao - detector_) * r;
            detector_ = std::min(1.0f, detector_);
            if (estranho(detector_)) detector_ = 1;
            if (taxa < 1) {
                ganho_ += (desejadoEsc - ganho_) * taxa;
            } else {
                ganho_ *= taxa;
                ganho_ = std::min(1.0f, ganho_);
            }
            if (estranho(ganho_)) ganho_ = 1;
            ganhos[i - d] = std::clamp(ganho_, 0.0f, 1.0f);
            for (int c = 0; c < nc; ++c) atrasados[c * kDivisao + (i - d)] = atraso_[static_cast<std::size_t>(c)][leitura];
            escrita_ = (escrita_ + 1) & kMascara;
        }
        float totais[kDivisao];
        for (int j = 0; j < kDivisao; ++j) totais[j] = senoMeioPi(ganhos[j]);
        const float ultimoGanhoPos = totais[kDivisao - 1];
        for (int j = 0; j < kDivisao; ++j) totais[j] *= ganhoMestre_;
        for (int c = 0; c < nc; ++c)
            for (int j = 0; j < kDivisao; ++j) out[c][d + j] = atrasados[c * kDivisao + j] * totais[j];
        // Meter once per division (it only feeds `reduction`): falls at once, rises with the
        // 325 ms release over the division's 32 frames.
        const float realDb = ultimoGanhoPos == 1.0f ? 0.0f : linearParaDb(ultimoGanhoPos);
        if (realDb < medidor_) medidor_ = realDb;
        else medidor_ += (realDb - medidor_) * kMedidorDivisao;
        if (std::fabs(medidor_) < 1e-20f) medidor_ = 0;
    }
}

}  // namespace audio
