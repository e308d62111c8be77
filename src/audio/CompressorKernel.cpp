#include "audio/CompressorKernel.h"
#include "audio/vetorial.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>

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
// The same in the render loop (twice per division): the C library's log2f is several times
// quicker than its log10f; the two differ in the last bit.
float linearParaDbRender(float x) { return 6.02059991327962390f * std::log2(x); }
bool estranho(float x) { return std::isnan(x) || std::isinf(x); }

// One division of samples.
inline void copiarDivisao(const float* de, float* para) noexcept { std::memcpy(para, de, kDivisao * sizeof(float)); }

// GCC keeps a select of floating-point values as a branch while FP exceptions are assumed to
// trap (a comparison could raise one), and a branch stops the vectoriser; nothing here reads the
// exception flags.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC push_options
#pragma GCC optimize("no-trapping-math")
#endif

// Vectorised kernels of a division. Within this region the compiler does not inline functions
// compiled with other options (std::min and the like), so it has its own. log2 and exp2 are in
// float, branch-free (selects only) so loops over a division vectorise, to a few float roundings.
inline float menor(float a, float b) noexcept { return b < a ? b : a; }
inline float absoluto(float x) noexcept {  // std::fabs, by clearing the sign bit
    std::uint32_t b;
    std::memcpy(&b, &x, sizeof b);
    b &= 0x7fffffffu;
    std::memcpy(&x, &b, sizeof x);
    return x;
}
inline bool estranhoAqui(float x) noexcept { return x != x || x - x != 0.0f; }  // NaN or infinite

// sin(pi/2 * g) for g in [0, 1] (the caller clamps), by its Taylor series to x^13 in float
// (truncation under 1e-9, then a few float roundings): the compressor needs it every frame and
// libm's sinf costs more than the rest of the frame. Branch-free, so a loop over a division
// vectorises.
inline float senoMeioPi(float g) noexcept {
    const float x = g * 1.57079632679489662f;
    const float x2 = x * x;
    float p = 1.0f / 6227020800.0f;  // 1/13!
    p = p * x2 - 1.0f / 39916800.0f;  // -1/11!
    p = p * x2 + 1.0f / 362880.0f;    // 1/9!
    p = p * x2 - 1.0f / 5040.0f;      // -1/7!
    p = p * x2 + 1.0f / 120.0f;       // 1/5!
    p = p * x2 - 1.0f / 6.0f;         // -1/3!
    p = p * x2 + 1.0f;
    return x * p;
}

constexpr float kLog2e = 1.44269504088896341f;
constexpr float kLn2 = 0.693147180559945309f;
constexpr float kLog2de10 = 3.32192809488736235f;  // log2(10)

std::uint32_t bitsDe(float x) noexcept {
    std::uint32_t b;
    std::memcpy(&b, &x, sizeof b);
    return b;
}
float deBits(std::uint32_t b) noexcept {
    float x;
    std::memcpy(&x, &b, sizeof x);
    return x;
}

// log2(q) for a positive, normal, finite q: q = 2^e * m with m in [sqrt(1/2), sqrt(2)), and
// ln(m) = 2 atanh(t), t = (m - 1) / (m + 1), |t| < 0.172, by its series to t^9 (truncation under
// 1e-9; a few float roundings in all).
inline float log2Pos(float q) noexcept {
    const std::uint32_t b = bitsDe(q);
    // The exponent field as a float: placed in the mantissa of 2^23 and 2^23 taken away.
    const float campo = deBits((b >> 23) | 0x4b000000u) - 8388608.0f;
    const float m0 = deBits((b & 0x007fffffu) | 0x3f800000u);
    const float mMeio = 0.5f * m0, campoMais1 = campo + 1.0f;
    const bool alto = m0 > 1.41421356f;
    const float m = alto ? mMeio : m0;
    const float e = (alto ? campoMais1 : campo) - 127.0f;
    const float t = (m - 1.0f) / (m + 1.0f);
    const float t2 = t * t;
    float p = 2.0f / 9.0f;
    p = p * t2 + 2.0f / 7.0f;
    p = p * t2 + 2.0f / 5.0f;
    p = p * t2 + 2.0f / 3.0f;
    p = p * t2 + 2.0f;
    return e + t * p * kLog2e;
}

// 2^y - 1 for y in [-1/2, 1/2] without the cancellation of 2^y - 1: the Taylor series of
// e^x - 1, x = y ln 2, to degree 7.
inline float exp2m1Perto(float y) noexcept {
    const float x = y * kLn2;
    float p = 1.0f / 5040.0f;
    p = p * x + 1.0f / 720.0f;
    p = p * x + 1.0f / 120.0f;
    p = p * x + 1.0f / 24.0f;
    p = p * x + 1.0f / 6.0f;
    p = p * x + 0.5f;
    p = p * x + 1.0f;
    return p * x;
}

// 2^y and 2^y - 1, y clamped to [-126, 127]: y = r + f with r the nearest integer (by the
// 1.5 * 2^23 trick, whose sum also holds r in its low bits for the exponent) and |f| <= 1/2, so
// 2^y = (p + 1) s and 2^y - 1 = p s + (s - 1), with p = 2^f - 1 and s = 2^r (s - 1 is exact
// for the r where it matters, and 0 for |y| <= 1/2: no cancellation near y = 0).
struct Exp2Partes {
    float p, s;
};
inline Exp2Partes exp2Partes(float y) noexcept {
    y = y < -126.0f ? -126.0f : y;
    y = y > 127.0f ? 127.0f : y;
    constexpr float kMagico = 12582912.0f;  // 1.5 * 2^23
    const float soma = y + kMagico;
    const float r = soma - kMagico;
    return {exp2m1Perto(y - r), deBits((bitsDe(soma) + 127u) << 23)};
}
inline float exp2Lim(float y) noexcept {
    const Exp2Partes e = exp2Partes(y);
    return (e.p + 1.0f) * e.s;
}
inline float exp2m1Lim(float y) noexcept {
    const Exp2Partes e = exp2Partes(y);
    return e.p * e.s + (e.s - 1.0f);
}

// 1 - x^e for x in (0, 1) and e > 0 (the attack rate, once per division), without the
// cancellation of 1 - x^e near 1; the C library's form for other x.
float umMenosPotencia(float x, float e) noexcept {
    if (!(x >= 1.17549435e-38f && x < 1.0f)) return 1.0f - std::pow(x, e);
    return -exp2m1Lim(log2Pos(x) * e);
}

// Detector input per frame of a division from the frame's peak over the channels: the attenuation
// the static curve asks for (1 at or below the threshold and in near silence) and the rate at
// which the detector releases towards it. With L = log2(attenuation): above the knee
// L = base + (1 / ratio - 1) log2(peak) (the straight line in dB); in the knee
// L = log2((t + (1 - e^{-k (peak - t)}) / k) / peak); the release rate is 10^(dB / 20 / frames)
// - 1 = 2^(-L / frames) - 1 for an attenuation over 2 dB (L < -log2(10) / 10), else the 2 dB rate.
// An infinite peak gives NaN, which the envelope turns into 1, as the per-frame formulas did.
struct Detector {
    float limiar, limiarJoelho;  // linear
    float kLog2, invK, base, inclinacaoMenos1, invFramesSat, taxaSat2;
    bool joelho;  // some frame of the division lies in the knee
};

R9_VETORIAL
void detectar(const float* pico, float* atenuacao, float* taxaSat, const Detector& d) noexcept {
    constexpr int n = kDivisao;
    constexpr float kLimite2Db = -kLog2de10 / 10.0f;
    const float limiar = d.limiar, limiarJoelho = d.limiarJoelho, kLog2 = d.kLog2, invK = d.invK, base = d.base,
                inclinacaoMenos1 = d.inclinacaoMenos1, invFramesSat = d.invFramesSat, taxaSat2 = d.taxaSat2;
    // Every value is computed for every frame and the right one selected (no short-circuit tests
    // either), which vectorises.
    float q[n];  // what log2 is taken of: the peak, or in the knee the curve's value over the peak
    if (d.joelho) {
        for (int i = 0; i < n; ++i) {
            const float p = pico[i];
            // 1 - e^{-z} = -(2^{-z log2 e} - 1).
            const float razao = (limiar - exp2m1Lim(-kLog2 * (p - limiar)) * invK) / p;
            q[i] = p < limiarJoelho ? razao : p;
        }
    } else {
        for (int i = 0; i < n; ++i) q[i] = pico[i];
    }
    // In the knee L is log2(q) itself; with no frame there, the test below is false for all.
    const float joelhoAte = d.joelho ? limiarJoelho : 0.0f;
    for (int i = 0; i < n; ++i) {
        const float p = pico[i];
        const bool ativo = (p > 0.0001f) & (p >= limiar);
        const float lq = log2Pos(ativo ? q[i] : 1.0f);
        const float reta = base + inclinacaoMenos1 * lq;
        float L = p < joelhoAte ? lq : reta;
        L = ativo ? L : 0.0f;
        const float t = exp2m1Lim(-L * invFramesSat);  // 2^(-L / frames) - 1
        const float a = exp2Lim(L);
        const bool finito = p <= 3.40282347e38f;
        atenuacao[i] = finito ? a : std::numeric_limits<float>::quiet_NaN();
        taxaSat[i] = ((L < kLimite2Db) & finito) ? t : taxaSat2;
    }
}

// The envelope frame by frame over a division, in registers: the detector releases towards the
// frame's attenuation at the frame's rate and attacks at once (min(1, ...) also turns a NaN into
// 1); the gain moves towards `alvo` at the division's rate, or grows by it while releasing.
// With `constante` (every frame has the same attenuation and rate, as below the threshold), a
// state that one frame's step leaves as it is stays so for the division: the envelope at rest, or
// stuck a float step from its target, skips the loop with the same result.
R9_VETORIAL
void envelope(const float* atenuacao, const float* taxaSat, float& detector, float& ganho, float alvo, float taxa,
              bool constante, float* ganhos) noexcept {
    float det = detector, g = ganho;
    const bool aproxima = taxa < 1;
    const auto passo = [&](float a, float ts) {
        const float r = a > det ? ts : 1.0f;
        det += (a - det) * r;
        det = menor(1.0f, det);
        if (aproxima) {
            g += (alvo - g) * taxa;
        } else {
            g *= taxa;
            g = menor(1.0f, g);
        }
        if (estranhoAqui(g)) g = 1;
    };
    if (constante) {
        passo(atenuacao[0], taxaSat[0]);
        if (det == detector && g == ganho) {
            const float saida = g < 0.0f ? 0.0f : menor(g, 1.0f);
            for (int j = 0; j < kDivisao; ++j) ganhos[j] = saida;
            return;
        }
        det = detector;
        g = ganho;
    }
    for (int j = 0; j < kDivisao; ++j) {
        passo(atenuacao[j], taxaSat[j]);
        ganhos[j] = g < 0.0f ? 0.0f : menor(g, 1.0f);
    }
    detector = det;
    ganho = g;
}

// Output gain of a division: the sine of each frame's envelope times the makeup gain, applied to
// the delayed samples. Returns the last frame's gain before makeup (for the meter).
R9_VETORIAL
float aplicarGanho(const float* ganhos, float mestre, const float* atrasados, float* const* out, int nc,
                   int d) noexcept {
    float totais[kDivisao];
    for (int j = 0; j < kDivisao; ++j) totais[j] = senoMeioPi(ganhos[j]);
    const float ultimo = totais[kDivisao - 1];
    for (int j = 0; j < kDivisao; ++j) totais[j] *= mestre;
    for (int c = 0; c < nc; ++c)
        for (int j = 0; j < kDivisao; ++j) out[c][d + j] = atrasados[c * kDivisao + j] * totais[j];
    return ultimo;
}

// Per frame of a division, the peak over the channels (a NaN sample counts as none, as in
// max(peak, |x|)); with the division's largest peak and the smallest one at or above the
// threshold (infinity when none is).
struct Picos {
    float maximo, minimoAtivo;
};

R9_VETORIAL
Picos picos(const float* const* in, int nc, int d, float limiar, float* pico) noexcept {
    for (int j = 0; j < kDivisao; ++j) {
        const float s = absoluto(in[0][d + j]);
        pico[j] = s > 0.0f ? s : 0.0f;
    }
    for (int c = 1; c < nc; ++c) {
        const float* x = in[c] + d;
        for (int j = 0; j < kDivisao; ++j) {
            const float s = absoluto(x[j]);
            pico[j] = pico[j] < s ? s : pico[j];
        }
    }
    // The peaks are non-negative and never NaN, so their bit patterns order as they do.
    std::uint32_t maximo = 0, minimo = 0x7f800000u;
    std::uint32_t bitsLimiar;
    std::memcpy(&bitsLimiar, &limiar, sizeof bitsLimiar);
    for (int j = 0; j < kDivisao; ++j) {
        std::uint32_t b;
        std::memcpy(&b, &pico[j], sizeof b);
        maximo = b > maximo ? b : maximo;
        const std::uint32_t ativo = b >= bitsLimiar ? b : 0x7f800000u;
        minimo = ativo < minimo ? ativo : minimo;
    }
    Picos r;
    std::memcpy(&r.maximo, &maximo, sizeof maximo);
    std::memcpy(&r.minimoAtivo, &minimo, sizeof minimo);
    return r;
}

#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC pop_options
#endif

}  // namespace

int CompressorKernel::preDelayFramesAt(float sampleRate) noexcept {
    const int n = static_cast<int>(std::floor(0.006 * sampleRate));
    return std::min(n, static_cast<int>(kMascara));
}

CompressorKernel::CompressorKernel(float sampleRate, int maxChannels)
    : sr_(sampleRate), preAtraso_(preDelayFramesAt(sampleRate)) {
    // Below the threshold (and in silence) the detector's attenuation is 1, floored to 2 dB:
    // 10^(2 / 20 / frames) - 1, without the cancellation of the subtraction.
    taxaSat2_ = static_cast<float>(std::expm1(0.11512925464970229 * 2.0 / (kSatRelease * sampleRate)));
    medidorDivisao_ = 1.0f - std::exp(-static_cast<float>(kDivisao) / (sampleRate * kMedidorRelease));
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
    const float taxaSat2 = taxaSat2_;
    const float kMedidorDivisao = medidorDivisao_;
    const int nc = std::min(channels, static_cast<int>(atraso_.size()));
    Detector det;
    det.limiar = limiarLinear_;
    det.limiarJoelho = limiarJoelhoLinear_;
    det.kLog2 = k_ * kLog2e;
    det.invK = 1.0f / k_;
    det.base = static_cast<float>((static_cast<double>(yJoelhoDb_) - static_cast<double>(inclinacao_) * limiarJoelhoDb_) *
                                  (3.32192809488736235 / 20.0));
    det.inclinacaoMenos1 = inclinacao_ - 1.0f;
    det.invFramesSat = 1.0f / framesSat;
    det.taxaSat2 = taxaSat2;
    det.joelho = false;
    for (int d = 0; d < frames; d += kDivisao) {
        // Envelope rate for this division, from where the detector stands.
        const float desejado = std::min(1.0f, std::max(0.0f, detector_));
        // The same inputs as the division before (the envelope at rest) give the same values.
        if (!(desejado == memo_.desejado)) {
            memo_.desejado = desejado;
            memo_.desejadoEsc = std::asin(desejado) / kMeioPi;
        }
        const float desejadoEsc = memo_.desejadoEsc;
        const float razaoGanho = ganho_ / desejadoEsc;
        if (!(razaoGanho == memo_.razao)) {
            memo_.razao = razaoGanho;
            memo_.difDb = linearParaDbRender(razaoGanho);
        }
        float difDb = memo_.difDb;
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
            const float e = 1.0f / framesAtaque;
            // Mostly the same from one division to the next (ef rests at 0.5 until the gain has to
            // fall by more than half a decibel).
            if (!(x == memo_.xAtaque && e == memo_.expAtaque)) {
                memo_.xAtaque = x;
                memo_.expAtaque = e;
                memo_.taxaAtaque = umMenosPotencia(x, e);
            }
            taxa = memo_.taxaAtaque;
        }
        // Peak over the channels, then the detector's input for every frame of the division at
        // once: it depends on the input only, not on the envelope.
        float pico[kDivisao];
        const Picos pp = picos(in, nc, d, limiarLinear_, pico);
        const float picoMax = pp.maximo, picoAtivoMin = pp.minimoAtivo;
        float atenuacoes[kDivisao], taxasSat[kDivisao];
        const bool ativa = picoMax > 0.0001f && picoMax >= limiarLinear_;
        if (ativa) {
            det.joelho = picoAtivoMin < limiarJoelhoLinear_;
            detectar(pico, atenuacoes, taxasSat, det);
        } else {
            std::fill(atenuacoes, atenuacoes + kDivisao, 1.0f);
            std::fill(taxasSat, taxasSat + kDivisao, taxaSat2);
        }
        // Pre-delay line, a division at a time (the write position is a multiple of 32, so the
        // written block never wraps). With a delay of 32 frames or more the division reads only
        // older frames and reads first; a shorter delay reads part of what this division writes.
        float* atrasados = atrasados_.data();  // channel c at c * kDivisao
        const unsigned leitura = (escrita_ - static_cast<unsigned>(preAtraso_)) & kMascara;
        const int antesDaVolta = static_cast<int>(std::min<unsigned>(kDivisao, kMascara + 1 - leitura));
        const auto ler = [&] {
            for (int c = 0; c < nc; ++c) {
                const float* linha = atraso_[static_cast<std::size_t>(c)].data();
                float* dst = atrasados + c * kDivisao;
                if (antesDaVolta == kDivisao) {
                    copiarDivisao(linha + leitura, dst);
                } else {
                    std::copy(linha + leitura, linha + leitura + antesDaVolta, dst);
                    std::copy(linha, linha + (kDivisao - antesDaVolta), dst + antesDaVolta);
                }
            }
        };
        const auto escrever = [&] {
            for (int c = 0; c < nc; ++c) copiarDivisao(in[c] + d, atraso_[static_cast<std::size_t>(c)].data() + escrita_);
        };
        if (preAtraso_ >= kDivisao) {
            ler();
            escrever();
        } else {
            escrever();
            ler();
        }
        escrita_ = (escrita_ + kDivisao) & kMascara;
        float ganhos[kDivisao];
        envelope(atenuacoes, taxasSat, detector_, ganho_, desejadoEsc, taxa, !ativa, ganhos);
        const float ultimoGanhoPos = aplicarGanho(ganhos, ganhoMestre_, atrasados, out, nc, d);
        // Meter once per division (it only feeds `reduction`): falls at once, rises with the
        // 325 ms release over the division's 32 frames.
        if (!(ultimoGanhoPos == memo_.ultimoGanho)) {
            memo_.ultimoGanho = ultimoGanhoPos;
            memo_.realDb = ultimoGanhoPos == 1.0f ? 0.0f : linearParaDbRender(ultimoGanhoPos);
        }
        const float realDb = memo_.realDb;
        if (realDb < medidor_) medidor_ = realDb;
        else medidor_ += (realDb - medidor_) * kMedidorDivisao;
        if (std::fabs(medidor_) < 1e-20f) medidor_ = 0;
    }
}

}  // namespace audio
