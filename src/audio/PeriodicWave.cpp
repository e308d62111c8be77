#include "audio/PeriodicWave.h"

#include <algorithm>
#include <cmath>
#include <complex>
#include <mutex>

#include "audio/AudioBus.h"
#include "audio/FFT.h"
#include "audio/errors.h"

namespace audio {

namespace {

constexpr int kFaixasPorOitava = 3;

// Table length: 2048 points up to 24 kHz, 4096 up to 88.2 kHz, 16384 above (the rates browsers use,
// so the same partials are culled near Nyquist).
int tamanhoPara(float sr) { return sr <= 24000.0f ? 2048 : sr <= 88200.0f ? 4096 : 16384; }

}  // namespace

PeriodicWave::PeriodicWave(float sampleRate, std::vector<float> real, std::vector<float> imag,
                           bool disableNormalization)
    : sampleRate_(sampleRate), tamanho_(tamanhoPara(sampleRate)) {
    if (!real.empty() && !imag.empty() && real.size() != imag.size())
        throw IndexSizeError("PeriodicWave: real e imag com comprimentos diferentes");
    const std::size_t n = std::max(real.size(), imag.size());
    if (n < 2) throw IndexSizeError("PeriodicWave: são precisos ao menos 2 coeficientes");
    real.resize(n, 0.0f);
    imag.resize(n, 0.0f);
    for (std::size_t i = 0; i < n; ++i)
        if (!std::isfinite(real[i]) || !std::isfinite(imag[i]))
            throw TypeError("PeriodicWave: coeficiente não finito");
    construir(real, imag, !disableNormalization);
}

// Band-limited tables ("Waveform Generation"): range r keeps the partials below
// (N/2) * 2^(-r/3), so each range is a third of an octave narrower than the one before.
// Normalisation ("Waveform Normalization") uses the peak of the fullest table for every range.
void PeriodicWave::construir(const std::vector<float>& real, const std::vector<float>& imag, bool normalizar) {
    const int N = tamanho_;
    const int maxParciais = N / 2;
    const std::size_t L = real.size();
    umaSo_ = true;
    for (std::size_t k = 2; k < L; ++k)
        if (real[k] != 0 || imag[k] != 0) umaSo_ = false;
    // A lone fundamental never needs culling: table 0 serves every range, so it is the only one built.
    const int faixas =
        umaSo_ ? 1 : static_cast<int>(std::lround(kFaixasPorOitava * std::log2(static_cast<double>(N))));
    harmonicos_ = maxParciais;
    frequenciaBase_ = (sampleRate_ / 2.0f) / static_cast<float>(maxParciais);
    FFT<double> fft(static_cast<std::size_t>(N), true);
    std::vector<std::complex<double>> x(static_cast<std::size_t>(N));
    tabelas_.assign(static_cast<std::size_t>(faixas), std::vector<float>(static_cast<std::size_t>(N) + 1));
    double escala = 1.0;
    for (int r = 0; r < faixas; ++r) {
        const float centsCortados = static_cast<float>(r) * (1200.0f / kFaixasPorOitava);
        const float fator = std::pow(2.0f, -centsCortados / 1200.0f);
        const std::size_t parciais = static_cast<std::size_t>(fator * static_cast<float>(maxParciais));
        std::fill(x.begin(), x.end(), std::complex<double>(0, 0));
        for (std::size_t k = 1; k < std::min(parciais + 1, L); ++k) {
            if (k >= static_cast<std::size_t>(maxParciais)) break;
            // x(n) = sum a_k cos + b_k sin  =  Re sum (a_k - i b_k) e^{+i 2 pi k n / N}
            x[k] = std::complex<double>(real[k], -static_cast<double>(imag[k]));
        }
        fft.complexInverse(x.data());
        std::vector<float>& t = tabelas_[static_cast<std::size_t>(r)];
        if (r == 0 && normalizar) {
            double pico = 0;
            for (int i = 0; i < N; ++i) pico = std::max(pico, std::abs(x[static_cast<std::size_t>(i)].real()));
            if (pico > 0) escala = 1.0 / pico;
        }
        for (int i = 0; i < N; ++i)
            t[static_cast<std::size_t>(i)] = static_cast<float>(x[static_cast<std::size_t>(i)].real() * escala);
        t[static_cast<std::size_t>(N)] = t[0];
    }
}

std::shared_ptr<const PeriodicWave> PeriodicWave::partilhada(float sampleRate, std::vector<float> real,
                                                            std::vector<float> imag, bool disableNormalization) {
    static std::mutex trava;
    struct Item {
        float sr;
        bool semNormalizar;
        std::vector<float> real, imag;
        std::shared_ptr<const PeriodicWave> w;
    };
    static std::vector<Item> feitas;
    std::lock_guard<std::mutex> g(trava);
    for (const Item& i : feitas)
        if (i.sr == sampleRate && i.semNormalizar == disableNormalization && i.real == real && i.imag == imag)
            return i.w;
    auto w = std::make_shared<const PeriodicWave>(sampleRate, real, imag, disableNormalization);
    feitas.push_back({sampleRate, disableNormalization, std::move(real), std::move(imag), w});
    // A few rates times a dozen waves in practice; the oldest go first.
    if (feitas.size() > 64) feitas.erase(feitas.begin());
    return w;
}

std::shared_ptr<const PeriodicWave> PeriodicWave::builtIn(float sampleRate, Shape s) {
    // Contexts call this when they are made (control side); the tables are shared (partilhada).
    const int N = tamanhoPara(sampleRate);
    std::vector<float> re(static_cast<std::size_t>(N / 2), 0.0f), im(static_cast<std::size_t>(N / 2), 0.0f);
    // "Oscillator Coefficients"
    for (int n = 1; n < N / 2; ++n) {
        const double dn = n;
        double b = 0;
        switch (s) {
            case Shape::sine: b = n == 1 ? 1.0 : 0.0; break;
            case Shape::square: b = (n & 1) ? 4.0 / (dn * kPi) : 0.0; break;
            case Shape::sawtooth: b = ((n & 1) ? 2.0 : -2.0) / (dn * kPi); break;
            case Shape::triangle: b = (n & 1) ? ((n % 4 == 1) ? 8.0 : -8.0) / (kPi * kPi * dn * dn) : 0.0; break;
        }
        im[static_cast<std::size_t>(n)] = static_cast<float>(b);
    }
    return partilhada(sampleRate, std::move(re), std::move(im));
}

void PeriodicWave::tablesFor(float frequency, const float*& lower, const float*& higher, float& mix) const noexcept {
    if (umaSo_) {
        lower = higher = tabelas_[0].data();
        mix = 0;
        return;
    }
    const float f = std::fabs(frequency);
    const float razao = f > 0 ? f / frequenciaBase_ : 0.5f;
    const float centsAcima = std::log2(razao) * 1200.0f;
    const int faixas = static_cast<int>(tabelas_.size());
    // One range up from the exact one, so partials are culled before they alias.
    float faixa = 1.0f + centsAcima / (1200.0f / kFaixasPorOitava);
    faixa = std::clamp(faixa, 0.0f, static_cast<float>(faixas - 1));
    const int i1 = static_cast<int>(faixa);
    const int i2 = i1 < faixas - 1 ? i1 + 1 : i1;
    higher = tabelas_[static_cast<std::size_t>(i1)].data();
    lower = tabelas_[static_cast<std::size_t>(i2)].data();
    mix = faixa - static_cast<float>(i1);
}

}  // namespace audio
