// Beat slicing and WSOLA over plain float arrays. Sums are taken in double and stored as float, as
// the engine's buffers are float.
#include "warp/warp.h"

#include "texto/texto.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <limits>
#include <memory>

namespace warp {

namespace {

// Halves going up, also below zero.
long long arred(double x) { return static_cast<long long>(std::floor(x + 0.5)); }

void validar(double r) {
    if (!std::isfinite(r) || r < RAZAO_MIN || r > RAZAO_MAX)
        throw ErroWarp("Razão de andamento fora do intervalo aceito (0,1 a 10).");
}

std::size_t quadrosDe(const Canais& c) { return c.empty() ? 0 : c[0].size(); }

void mesmoComprimento(const Canais& c) {
    for (const auto& canal : c)
        if (canal.size() != c[0].size()) throw ErroWarp("Canais de áudio com tamanhos diferentes.");
}

// A block handed to a stretcher: its channel count, one length, and not after the end.
void receberBloco(const Canais& bloco, std::size_t canais, bool fim) {
    if (bloco.size() != canais) throw ErroWarp("Bloco de áudio com número de canais diferente.");
    mesmoComprimento(bloco);
    if (fim) throw ErroWarp("Áudio entregue depois do fim.");
}

// Frames dropped from the front of a buffer only in chunks this large, so the moves stay rare.
constexpr long long DESCARTE = 1 << 16;

void descartarFrente(std::vector<float>& v, long long n) {
    v.erase(v.begin(), v.begin() + static_cast<std::ptrdiff_t>(n));
}

// A whole buffer through a block stretcher, in blocks: the working buffers stay small.
template <class Esticador>
Canais emBlocos(Esticador& est, const Canais& entrada, double r) {
    constexpr std::size_t BLOCO = 1 << 16;
    const std::size_t len = quadrosDe(entrada);
    Canais saida(entrada.size());
    for (auto& c : saida) c.reserve(quadrosEsticados(len, r));
    Canais bloco(entrada.size());
    for (std::size_t i = 0; i < len; i += BLOCO) {
        const std::size_t q = std::min(BLOCO, len - i);
        for (std::size_t ch = 0; ch < entrada.size(); ++ch)
            bloco[ch].assign(entrada[ch].begin() + static_cast<std::ptrdiff_t>(i),
                             entrada[ch].begin() + static_cast<std::ptrdiff_t>(i + q));
        est.entrar(bloco, saida);
    }
    est.terminar(saida);
    return saida;
}

}  // namespace

bool precisaEsticar(double r) { return std::abs(r - 1.0) > 0.0001; }

std::size_t quadrosEsticados(std::size_t quadros, double r) {
    validar(r);
    long long n = arred(static_cast<double>(quadros) / r);
    return static_cast<std::size_t>(std::max<long long>(1, n));
}

// ---------------------------------------------------------------------------------------------
// Beat slicing

struct EsticadorBatidas::Estado {
    std::size_t nc;
    double r;
    long long L, o0, c;
    double L2;
    // Per-offset input position and gain; slice -1 lacks the fade-in.
    std::vector<long long> desloc;
    std::vector<double> ganho, ganhoPrimeira;

    // Input frames [base, base + entrada[0].size()).
    Canais entrada;
    long long base = 0, lidos = 0;
    bool fim = false;
    // Output sums [saiBase, saiBase + size) of the slices laid so far; frames before `entregues`
    // have been handed out.
    Canais saida;
    long long saiBase = 0, entregues = 0;
    long long i = -1;  // next slice

    Estado(std::size_t canais, double taxa, double razao, double bpmOrig, double origem)
        : nc(canais), r(razao), entrada(canais), saida(canais) {
        // One sixteenth at the audio's tempo; a tempo so fast that it rounds to nothing gets one frame.
        L = std::max<long long>(1, arred(60.0 / bpmOrig / 4.0 * taxa));
        o0 = ((arred(origem * taxa) % L) + L) % L;
        L2 = static_cast<double>(L) / r;
        c = arred(L2);
        const long long F = arred(0.003 * taxa);   // fade-out, 3 ms
        const long long E = arred(0.0008 * taxa);  // fade-in, 0.8 ms
        const long long metade = L / 2;

        desloc.resize(static_cast<std::size_t>(std::max<long long>(c, 0)));
        ganho.resize(desloc.size());
        ganhoPrimeira.resize(desloc.size());
        for (long long k = 0; k < c; ++k) {
            double g = 1.0;
            long long off = k;
            const long long repete = L - metade;
            long long fimTrecho = L;  // where the pass that holds k ends
            if (k >= L) {
                const long long pos = (k - L) % repete;
                off = metade + pos;
                if (pos < F) g *= static_cast<double>(pos) / static_cast<double>(F);
                fimTrecho = k - pos + repete;
            }
            if (k >= c - F) {
                g *= static_cast<double>(c - k) / static_cast<double>(F);
            } else if (fimTrecho < c && k >= fimTrecho - F) {
                // A repeat starts at fimTrecho: fade the pass before it out too, or the jump from the
                // slice's sound to the repeat's silent first frame clicks on every sixteenth.
                g *= static_cast<double>(fimTrecho - k) / static_cast<double>(F);
            }
            const auto ik = static_cast<std::size_t>(k);
            desloc[ik] = off;
            ganhoPrimeira[ik] = g;
            ganho[ik] = k < E ? g * static_cast<double>(k) / static_cast<double>(E) : g;
        }
    }

    long long destino(long long fatia) const { return arred(static_cast<double>(o0) / r + static_cast<double>(fatia) * L2); }

    // Lays every slice whose input is all in (or every slice, at the end), then hands out the
    // output no later slice reaches.
    void avancar(Canais& para) {
        const long long n = static_cast<long long>(quadrosEsticados(static_cast<std::size_t>(lidos), r));
        const long long ultima = static_cast<long long>(std::ceil(static_cast<double>(lidos - o0) / static_cast<double>(L)));
        for (; fim ? i <= ultima : o0 + i * L + L <= lidos; ++i) {
            const long long s0 = o0 + i * L;
            const long long d0 = destino(i);
            if (s0 + L <= 0 || (fim && d0 >= n)) continue;
            const auto& g = i == -1 ? ganhoPrimeira : ganho;
            // Before the end the output's length is not known: frames past it are laid and never handed out.
            const long long ate = fim ? std::min(d0 + c, n) : d0 + c;
            if (ate - saiBase > static_cast<long long>(saida[0].size()))
                for (auto& s : saida) s.resize(static_cast<std::size_t>(ate - saiBase), 0.0f);
            for (std::size_t ch = 0; ch < nc; ++ch) {
                const float* in = entrada[ch].data();
                float* out = saida[ch].data();
                for (long long k = 0; k < c; ++k) {
                    const auto ik = static_cast<std::size_t>(k);
                    const long long de = s0 + desloc[ik];
                    const long long em = d0 + k;
                    if (de < 0 || de >= lidos || em < 0 || em >= ate) continue;
                    float& o = out[em - saiBase];
                    o = static_cast<float>(o + static_cast<double>(in[de - base]) * g[ik]);
                }
            }
        }
        const long long pronto = fim ? n : std::min(std::max<long long>(destino(i), 0), n);
        if (pronto > entregues) {
            if (pronto - saiBase > static_cast<long long>(saida[0].size()))
                for (auto& s : saida) s.resize(static_cast<std::size_t>(pronto - saiBase), 0.0f);
            const auto de = static_cast<std::size_t>(entregues - saiBase), q = static_cast<std::size_t>(pronto - entregues);
            for (std::size_t ch = 0; ch < nc; ++ch)
                para[ch].insert(para[ch].end(), saida[ch].begin() + static_cast<std::ptrdiff_t>(de),
                                saida[ch].begin() + static_cast<std::ptrdiff_t>(de + q));
            entregues = pronto;
        }
        if (entregues - saiBase >= DESCARTE) {
            const long long m = entregues - saiBase;
            for (auto& s : saida) descartarFrente(s, m);
            saiBase = entregues;
        }
        // Slices from i on read from their start on.
        const long long fica = std::min(o0 + i * L, lidos);
        if (fica - base >= DESCARTE) {
            for (auto& e : entrada) descartarFrente(e, fica - base);
            base = fica;
        }
    }
};

EsticadorBatidas::EsticadorBatidas(std::size_t canais, double taxa, double r, double bpmOrig, double origem) {
    validar(r);
    if (!std::isfinite(taxa) || taxa <= 0) throw ErroWarp("Taxa de amostragem inválida.");
    if (!std::isfinite(bpmOrig) || bpmOrig <= 0) throw ErroWarp("BPM do áudio inválido.");
    if (!std::isfinite(origem)) origem = 0;
    if (canais == 0) throw ErroWarp("Áudio sem canais.");
    e_ = std::make_unique<Estado>(canais, taxa, r, bpmOrig, origem);
}

EsticadorBatidas::~EsticadorBatidas() = default;
EsticadorBatidas::EsticadorBatidas(EsticadorBatidas&&) noexcept = default;
EsticadorBatidas& EsticadorBatidas::operator=(EsticadorBatidas&&) noexcept = default;

void EsticadorBatidas::entrar(const Canais& bloco, Canais& saida) {
    Estado& e = *e_;
    receberBloco(bloco, e.nc, e.fim);
    for (std::size_t ch = 0; ch < e.nc; ++ch) e.entrada[ch].insert(e.entrada[ch].end(), bloco[ch].begin(), bloco[ch].end());
    e.lidos += static_cast<long long>(quadrosDe(bloco));
    saida.resize(e.nc);
    e.avancar(saida);
}

void EsticadorBatidas::terminar(Canais& saida) {
    saida.resize(e_->nc);
    if (e_->fim) return;
    e_->fim = true;
    e_->avancar(saida);
}

Canais esticarBatidas(const Canais& entrada, double taxa, double r, double bpmOrig, double origem) {
    validar(r);
    if (!std::isfinite(taxa) || taxa <= 0) throw ErroWarp("Taxa de amostragem inválida.");
    if (!std::isfinite(bpmOrig) || bpmOrig <= 0) throw ErroWarp("BPM do áudio inválido.");
    mesmoComprimento(entrada);
    if (entrada.empty()) return {};
    EsticadorBatidas est(entrada.size(), taxa, r, bpmOrig, origem);
    return emBlocos(est, entrada, r);
}

// ---------------------------------------------------------------------------------------------
// WSOLA

namespace {

constexpr long long N = 2048;       // window
constexpr long long HS = 512;       // synthesis hop
constexpr long long BUSCA = 512;    // search range, each side
constexpr long long SOBRE = N - HS; // overlap scored by the search

// Sum of x[i] * y[i] for i < n, in eight float lanes the compiler turns into vector code. The
// scores only rank candidates; digital silence still scores exactly 0 everywhere, so the first
// candidate keeps winning there.
double produto(const float* x, const float* y, long long n) {
    float a[8] = {0, 0, 0, 0, 0, 0, 0, 0};
    long long i = 0;
    for (; i + 8 <= n; i += 8)
        for (int j = 0; j < 8; ++j) a[j] += x[i + j] * y[i + j];
    double s = 0;
    for (; i < n; ++i) s += static_cast<double>(x[i]) * y[i];
    return s + ((static_cast<double>(a[0]) + a[1]) + (static_cast<double>(a[2]) + a[3])) +
           ((static_cast<double>(a[4]) + a[5]) + (static_cast<double>(a[6]) + a[7]));
}

// Finds the input position near `nominal` whose start best matches the input from `alvo` on.
// Coarse: offsets -512..512 step 8, 192 products every 8 frames; fine: -8..8 around the winner,
// 768 products every 2 frames. Scores stop at the input's end; the first of equal scores wins.
// Reads the mono mix through a view of frames [base, fim): the caller keeps every frame a search
// can reach inside it (see ALCANCE).
class Busca {
public:
    Busca() {
        x_.resize(static_cast<std::size_t>((2 * BUSCA) / 8 + SOBRE / 8 + 1));
        y_.resize(static_cast<std::size_t>(SOBRE / 2));
    }

    // `fim` is the input's end as far as it is known; frames past it read as absent.
    void ver(const float* mono, long long base, long long fim) {
        m_ = mono;
        base_ = base;
        len_ = fim;
    }

    long long melhor(long long nominal, long long alvo) {
        const long long pc = passada(nominal - BUSCA, 2 * BUSCA / 8 + 1, 8, SOBRE / 8, alvo, 8);
        return passada(pc - 8, 17, 1, SOBRE / 2, alvo, 2);
    }

private:
    float em(long long pos) const { return m_[pos - base_]; }

    // `cand` candidates start at `p0`, spaced `passoCand` (a divisor of `passo`); each score takes
    // `cont` products spaced `passo` frames. Both sides are gathered into contiguous arrays first:
    // the candidates share passo / passoCand lattices of input frames.
    long long passada(long long p0, long long cand, long long passoCand, long long cont, long long alvo,
                      long long passo) {
        const long long contAlvo = alvo >= len_ ? 0 : std::min(cont, (len_ - alvo + passo - 1) / passo);
        for (long long u = 0; u < contAlvo; ++u) y_[static_cast<std::size_t>(u)] = em(alvo + u * passo);

        const long long redes = passo / passoCand;
        const long long tot = (cand - 1) / redes + 1 + cont;
        if (static_cast<long long>(x_.size()) < redes * tot) x_.resize(static_cast<std::size_t>(redes * tot));
        for (long long r = 0; r < redes; ++r) {
            const long long base = p0 + r * passoCand;
            // Lattice points inside the input: t in [t0, t1).
            const long long t0 = std::min(tot, base >= 0 ? 0 : (-base + passo - 1) / passo);
            const long long t1 = std::max(t0, std::min(tot, base >= len_ ? 0 : (len_ - base + passo - 1) / passo));
            float* x = x_.data() + r * tot;
            std::fill(x, x + t0, 0.0f);
            for (long long t = t0; t < t1; ++t) x[t] = em(base + t * passo);
            std::fill(x + t1, x + tot, 0.0f);
        }

        long long melhorP = -1;
        double melhorS = -std::numeric_limits<double>::infinity();
        for (long long ci = 0; ci < cand; ++ci) {
            const long long p = p0 + ci * passoCand;
            if (p < 0) continue;
            const long long contP = p >= len_ ? 0 : std::min(contAlvo, (len_ - p + passo - 1) / passo);
            const float* x = x_.data() + (ci % redes) * tot + ci / redes;
            const double s = produto(x, y_.data(), contP);
            if (s > melhorS) {
                melhorS = s;
                melhorP = p;
            }
        }
        return melhorP;
    }

    const float* m_ = nullptr;
    long long base_ = 0, len_ = 0;
    std::vector<float> x_, y_;
};

// How far around a frame's nominal input position its search and window reach: the coarse pass
// reads up to nominal + 2048, the fine one up to nominal + 2057, the target (the previous pick plus
// a hop) up to nominal + 2515 at the smallest ratio, the window up to nominal + 2568; behind, down
// to nominal - 520 and to the previous pick. With this much input past the nominal position a
// frame comes out as it would with the whole input in view.
constexpr long long ALCANCE = 4096;

}  // namespace

struct EsticadorCompleto::Estado {
    std::size_t nc;
    double r, Ha;
    std::vector<float> janela;
    Busca busca;

    // Input frames [base, base + mono.size()) of each channel and of their mono mix.
    Canais entrada;
    std::vector<float> mono;
    long long base = 0;
    bool fim = false;

    // Output sums [saiBase, saiBase + soma.size()) of the windows laid so far; frames before
    // `entregues` have been handed out.
    Canais saida;
    std::vector<float> soma;
    long long saiBase = 0, entregues = 0;

    long long k = 0, anterior = 0;

    long long lidos() const { return base + static_cast<long long>(mono.size()); }

    // Output frames that no later window can reach, capped by the shortest the output can be.
    long long prontos() const {
        const long long n = static_cast<long long>(quadrosEsticados(static_cast<std::size_t>(lidos()), r));
        return std::min(k * HS, n);
    }

    void receber(const Canais& bloco) {
        receberBloco(bloco, nc, fim);
        const std::size_t q = quadrosDe(bloco);
        const std::size_t de = mono.size();
        mono.resize(de + q);
        for (std::size_t ch = 0; ch < nc; ++ch) entrada[ch].insert(entrada[ch].end(), bloco[ch].begin(), bloco[ch].end());
        for (std::size_t i = 0; i < q; ++i) {
            double s = 0;
            for (std::size_t ch = 0; ch < nc; ++ch) s += bloco[ch][i];
            mono[de + i] = static_cast<float>(s / static_cast<double>(nc));
        }
    }

    // Lays every window whose input is in view, then hands out the output that is final.
    void avancar(Canais& para) {
        const long long len = lidos();
        const long long nOut = static_cast<long long>(quadrosEsticados(static_cast<std::size_t>(len), r));
        const long long quadros = (nOut + HS - 1) / HS;
        busca.ver(mono.data(), base, len);
        for (;; ++k) {
            const long long nominal = arred(static_cast<double>(k) * Ha);
            if (fim ? k >= quadros : nominal + ALCANCE > len) break;
            const long long p = k == 0 ? nominal : busca.melhor(nominal, anterior + HS);
            anterior = p;
            const long long ini = k * HS;
            const auto precisa = static_cast<std::size_t>(ini + N - saiBase);
            if (soma.size() < precisa) {
                soma.resize(precisa, 0.0f);
                for (auto& c : saida) c.resize(precisa, 0.0f);
            }
            // Only the frames that received input count in the window sum, so the song's end is
            // not faded towards silence by the division below.
            const long long usa = p >= len ? 0 : std::min(N, len - p);
            if (usa <= 0) continue;
            const auto de = static_cast<std::size_t>(p - base);
            const auto em = static_cast<std::size_t>(ini - saiBase);
            for (std::size_t ch = 0; ch < nc; ++ch) {
                const float* in = entrada[ch].data() + de;
                float* out = saida[ch].data() + em;
                for (long long i = 0; i < usa; ++i) out[i] += in[i] * janela[static_cast<std::size_t>(i)];
            }
            float* s = soma.data() + em;
            for (long long i = 0; i < usa; ++i) s[i] += janela[static_cast<std::size_t>(i)];
        }
        entregar(fim ? nOut : prontos(), para);

        // Input no later search or window reaches.
        const long long fica = std::min({arred(static_cast<double>(k) * Ha) - 2 * BUSCA, anterior - HS, len});
        if (fica - base >= DESCARTE) {
            const long long n = fica - base;
            for (auto& c : entrada) descartarFrente(c, n);
            descartarFrente(mono, n);
            base = fica;
        }
    }

    // Output frames [entregues, ate), divided by the window sum where it is large enough to trust.
    void entregar(long long ate, Canais& para) {
        if (ate <= entregues) return;
        const auto de = static_cast<std::size_t>(entregues - saiBase);
        const auto n = static_cast<std::size_t>(ate - entregues);
        for (std::size_t j = de; j < de + n; ++j) {
            float& w = soma[j];
            w = w > 0.001f ? 1.0f / w : 1.0f;
        }
        for (std::size_t ch = 0; ch < nc; ++ch) {
            const float* out = saida[ch].data();
            auto& dest = para[ch];
            const std::size_t d0 = dest.size();
            dest.resize(d0 + n);
            for (std::size_t j = 0; j < n; ++j) dest[d0 + j] = out[de + j] * soma[de + j];
        }
        entregues = ate;
        if (entregues - saiBase >= DESCARTE) {
            const long long m = entregues - saiBase;
            for (auto& c : saida) descartarFrente(c, m);
            descartarFrente(soma, m);
            saiBase = entregues;
        }
    }
};

EsticadorCompleto::EsticadorCompleto(std::size_t canais, double r) {
    validar(r);
    if (canais == 0) throw ErroWarp("Áudio sem canais.");
    e_ = std::make_unique<Estado>();
    Estado& e = *e_;
    e.nc = canais;
    e.r = r;
    e.Ha = static_cast<double>(HS) * r;
    e.janela.resize(static_cast<std::size_t>(N));
    for (long long i = 0; i < N; ++i)
        e.janela[static_cast<std::size_t>(i)] =
            static_cast<float>(0.5 - 0.5 * std::cos(2.0 * std::numbers::pi * static_cast<double>(i) / static_cast<double>(N)));
    e.entrada.assign(canais, {});
    e.saida.assign(canais, {});
}

EsticadorCompleto::~EsticadorCompleto() = default;
EsticadorCompleto::EsticadorCompleto(EsticadorCompleto&&) noexcept = default;
EsticadorCompleto& EsticadorCompleto::operator=(EsticadorCompleto&&) noexcept = default;

std::size_t EsticadorCompleto::canais() const { return e_->nc; }

void EsticadorCompleto::entrar(const Canais& bloco, Canais& saida) {
    saida.resize(e_->nc);
    e_->receber(bloco);
    e_->avancar(saida);
}

void EsticadorCompleto::terminar(Canais& saida) {
    saida.resize(e_->nc);
    if (e_->fim) return;
    e_->fim = true;
    e_->avancar(saida);
}

Canais esticarCompleto(const Canais& entrada, double r) {
    validar(r);
    mesmoComprimento(entrada);
    if (entrada.empty()) return {};
    EsticadorCompleto est(entrada.size(), r);
    return emBlocos(est, entrada, r);
}

// ---------------------------------------------------------------------------------------------
// Cache key text

std::string chave(const std::string& modo, double r, double bpmOrig, double origem) {
    std::string k = modo + ":" + texto::fixo(r, 5) + ":" + texto::curto(bpmOrig) + ":";
    if (modo == "batidas") k += texto::fixo(origem, 4);
    return k;
}

}  // namespace warp
