#include "master/nucleo.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <memory>
#include <optional>
#include <stdexcept>
#include <vector>

#include "master/Corrente.h"
#include "master/DetectorPico.h"
#include "texto/texto.h"

namespace master {

namespace {

// Frames kept for later as 32-bit floats, written front to back and read back front to back: the
// pre-push frames of the first pass (replayed by the later passes) and the output of each pass
// (until the search knows which one is the master).
class Guarda {
public:
    virtual ~Guarda() = default;
    // Stores k frames, rounded to float.
    virtual void gravar(const Par* x, std::size_t k) = 0;
    virtual void ler(Par* x, std::size_t k) = 0;
    // Back to the first frame (to write again, or to read).
    virtual void voltar() = 0;
};

// A Guarda in memory up to `limite` bytes, beyond that in an unnamed temporary file read back
// block by block (the system's page cache holds it, not the process). Falls back to memory when no
// temporary file can be made.
class Reprise final : public Guarda {
public:
    struct Quadro {
        float l, r;
    };

    Reprise(std::size_t quadros, std::size_t limite) {
        if (quadros * sizeof(Quadro) > limite) arquivo_ = std::tmpfile();
        // Reads and writes in large pieces: the passes go through the file front to back.
        if (arquivo_) std::setvbuf(arquivo_, nullptr, _IOFBF, std::size_t{1} << 20);
        if (!arquivo_) memoria_.resize(quadros);
    }
    ~Reprise() {
        if (arquivo_) std::fclose(arquivo_);
    }
    Reprise(const Reprise&) = delete;
    Reprise& operator=(const Reprise&) = delete;

    bool emMemoria() const { return arquivo_ == nullptr; }

    void gravar(const Par* x, std::size_t k) override {
        Quadro q[Limitador::BLOCO];
        for (std::size_t j = 0; j < k; ++j) q[j] = {static_cast<float>(x[j][0]), static_cast<float>(x[j][1])};
        if (!arquivo_) {
            std::copy(q, q + k, memoria_.begin() + static_cast<std::ptrdiff_t>(pos_));
        } else if (std::fwrite(q, sizeof(Quadro), k, arquivo_) != k) {
            throw std::runtime_error("sem espaço em disco para os arquivos temporários da masterização");
        }
        pos_ += k;
    }
    void ler(Par* x, std::size_t k) override {
        Quadro q[Limitador::BLOCO];
        const Quadro* de = q;
        if (!arquivo_) {
            de = memoria_.data() + pos_;
        } else if (std::fread(q, sizeof(Quadro), k, arquivo_) != k) {
            throw std::runtime_error("não consegui reler os arquivos temporários da masterização");
        }
        for (std::size_t j = 0; j < k; ++j) x[j] = par(de[j].l, de[j].r);
        pos_ += k;
    }
    void voltar() override {
        pos_ = 0;
        if (arquivo_ && std::fseek(arquivo_, 0, SEEK_SET) != 0)
            throw std::runtime_error("não consegui reler os arquivos temporários da masterização");
    }

private:
    std::FILE* arquivo_ = nullptr;
    std::vector<Quadro> memoria_;
    std::size_t pos_ = 0;
};

// Frames read from the source, and handed to the destination, at a time.
constexpr std::size_t PEDACO = 8192;

// Reads a source in the counts asked for, whatever sizes it gives them in, straight into the
// caller's arrays; non-finite samples become silence.
class Leitura {
public:
    explicit Leitura(Fonte& f) : f_(f) {}

    // Starts the source again from its first frame.
    void voltar() {
        f_.voltar();
        acabou_ = false;
    }
    // The next k frames into l and r, silence past the source's end; returns the frames the
    // source had.
    std::size_t pegar(float* l, float* r, std::size_t k) {
        std::size_t feito = 0;
        while (feito < k && !acabou_) {
            const std::size_t m = std::min(f_.ler(l + feito, r + feito, k - feito), k - feito);
            acabou_ = m == 0;
            for (std::size_t i = feito; i < feito + m; ++i) {
                if (!std::isfinite(l[i])) l[i] = 0.0f;
                if (!std::isfinite(r[i])) r[i] = 0.0f;
            }
            feito += m;
        }
        std::fill(l + feito, l + k, 0.0f);
        std::fill(r + feito, r + k, 0.0f);
        return feito;
    }

private:
    Fonte& f_;
    bool acabou_ = false;
};

// Output frames on their way to the destination: their true peak measured on the float values
// delivered, handed on in pieces of PEDACO frames.
class Entrega {
public:
    explicit Entrega(Destino* d) : d_(d), l_(PEDACO), r_(PEDACO) {}

    void comecar(std::size_t n) {
        if (d_) d_->comecar(n);
        k_ = 0;
        pico_.reset();
    }
    // n <= Limitador::BLOCO.
    R9_CLONES void por(const Par* x, std::size_t n) {
        for (std::size_t j = 0; j < n; ++j) {
            const float a = static_cast<float>(x[j][0]), b = static_cast<float>(x[j][1]);
            y_[j] = par(a, b);
            l_[k_] = a;
            r_[k_] = b;
            if (++k_ == PEDACO) {
                if (d_) d_->escrever(l_.data(), r_.data(), k_);
                k_ = 0;
            }
        }
        pico_.acumularBloco(y_, n);
    }
    // The rest to the destination, the intervals after the last sample to the detector; returns
    // the true peak (linear).
    double terminar() {
        if (k_ > 0 && d_) d_->escrever(l_.data(), r_.data(), k_);
        k_ = 0;
        const Par zeros[DetectorPico::ATRASO] = {};
        pico_.acumularBloco(zeros, DetectorPico::ATRASO);
        return pico_.maximo();
    }

private:
    Destino* d_;
    std::vector<float> l_, r_;
    std::size_t k_ = 0;
    Par y_[Limitador::BLOCO];  // the block as delivered (float values), for the detector
    DetectorPico pico_;
};

// Where each pass puts its output until the search knows which pass is the master (the last one
// run, which is always the best push).
class Saidas {
public:
    virtual ~Saidas() = default;
    virtual void comecar() = 0;  // a pass begins
    virtual void gravar(const Par* x, std::size_t k) = 0;
    virtual void terminar() {}  // the pass has ended
    // The search is over: the last pass's output becomes the master. Returns its true peak.
    virtual double concluir() = 0;
};

// Kept in a Guarda, and delivered once at the end: one true-peak run and one conversion in all.
class SaidasGuardadas final : public Saidas {
public:
    SaidasGuardadas(Guarda& g, Destino* d, std::size_t n) : g_(g), e_(d), n_(n) {}
    void comecar() override { g_.voltar(); }
    void gravar(const Par* x, std::size_t k) override { g_.gravar(x, k); }
    double concluir() override {
        g_.voltar();
        e_.comecar(n_);
        Par bloco[Limitador::BLOCO];
        for (std::size_t ini = 0; ini < n_; ini += Limitador::BLOCO) {
            const std::size_t k = std::min(Limitador::BLOCO, n_ - ini);
            g_.ler(bloco, k);
            e_.por(bloco, k);
        }
        return e_.terminar();
    }

private:
    Guarda& g_;
    Entrega e_;
    std::size_t n_;
};

// Too long to keep: every pass hands its output straight to the destination, which starts over
// with each pass, and measures its true peak.
class SaidasDiretas final : public Saidas {
public:
    SaidasDiretas(Destino* d, std::size_t n) : e_(d), n_(n) {}
    void comecar() override { e_.comecar(n_); }
    void gravar(const Par* x, std::size_t k) override { e_.por(x, k); }
    void terminar() override { pico_ = e_.terminar(); }
    double concluir() override { return pico_; }

private:
    Entrega e_;
    std::size_t n_;
    double pico_ = 0;
};

// A signal in memory as the source, read in place.
class FonteMemoria final : public Fonte {
public:
    FonteMemoria(const float* l, const float* r, std::size_t n) : l_(l), r_(r), n_(n) {}
    void voltar() override { lido_ = 0; }
    std::size_t ler(float* l, float* r, std::size_t max) override {
        const std::size_t k = std::min(max, n_ - lido_);
        std::copy_n(l_ + lido_, k, l);
        std::copy_n(r_ + lido_, k, r);
        lido_ += k;
        return k;
    }

private:
    const float* l_;
    const float* r_;
    std::size_t n_, lido_ = 0;
};

// The same arrays as the passes' output: the first pass has read an input frame before the output
// frame that replaces it is written (the output lags by the chain's latency, the reads run ahead).
class GuardaMemoria final : public Guarda {
public:
    GuardaMemoria(float* l, float* r) : l_(l), r_(r) {}
    void gravar(const Par* x, std::size_t k) override {
        for (std::size_t j = 0; j < k; ++j, ++pos_) {
            l_[pos_] = static_cast<float>(x[j][0]);
            r_[pos_] = static_cast<float>(x[j][1]);
        }
    }
    void ler(Par* x, std::size_t k) override {
        for (std::size_t j = 0; j < k; ++j, ++pos_) x[j] = par(l_[pos_], r_[pos_]);
    }
    void voltar() override { pos_ = 0; }

private:
    float* l_;
    float* r_;
    std::size_t pos_ = 0;
};

// A figure of a reason with one decimal and its sign ("+1.5", "-0.5", "+0.0"), rounded as the
// whole program rounds (texto::fixo).
std::string comSinal(double x) {
    std::string t = texto::fixo(x, 1);
    return t[0] == '-' ? t : "+" + t;
}

}  // namespace

const Alvo& alvoDe(std::string_view modo) noexcept {
    for (const auto& a : ALVOS)
        if (modo == a.chave) return a;
    return ALVOS[0];
}

void decidir(const Analise& antes, Ajustes& aj, std::vector<std::string>& motivos) {
    double d[6];
    for (int i = 0; i < 6; ++i) d[i] = CURVA[i].alvoDb - antes.bandas[i];

    aj.graveDb = std::clamp((d[0] + d[1]) * 0.5 * 0.5, -3.5, 3.5);
    aj.medioDb = std::clamp(d[2] * 0.5, -3.5, 2.0);  // the bell sits at 350 Hz, inside band 2
    aj.agudoDb = std::clamp((d[4] + d[5]) * 0.5 * 0.5, -3.5, 3.5);
    motivos.push_back("Graves " + comSinal(aj.graveDb) + " dB, médio-grave (350 Hz) " + comSinal(aj.medioDb) +
                      " dB, agudos " + comSinal(aj.agudoDb) + " dB, para chegar perto da curva.");
    for (int i = 0; i < 6; ++i)
        if (std::fabs(d[i]) > 4.0)
            motivos.push_back(std::string("Atenção no ") + CURVA[i].nome + ": " + comSinal(-d[i]) +
                              " dB longe da curva. Melhor corrigir na mixagem.");

    aj.graveMono = true;
    if (antes.correlacaoGrave < 0.9 || antes.ladoMeioGrave > -18)
        motivos.push_back("O grave abaixo de 120 Hz estava aberto em estéreo (correlação " +
                          texto::fixo(antes.correlacaoGrave, 2) + "). Juntei em mono para não sumir no PA.");
    else
        motivos.push_back("O grave já estava em mono: mantive firme abaixo de 120 Hz.");

    aj.forca = antes.plr > 15 ? 0.7 : antes.plr > 11 ? 0.5 : 0.3;
    motivos.push_back("A faixa tem " + texto::fixo(antes.plr, 1) +
                      " dB entre o pico e o volume: compressão em 3 faixas com força " + texto::fixo(aj.forca * 100, 0) +
                      "%.");

    aj.saturacao = antes.lufs > -11 ? 0.05 : 0.15;
    aj.largura = antes.ladoMeioGrave < -30 ? 1.05 : 1.0;
}

double inclinacaoProvavel(double reducaoDb) noexcept {
    // Once the clipper and the limiter are at work, each dB of push gains about 0.55 to 0.65 LU
    // (the mixes and pink noise of scripts/gerar-mixes-master.py); below that, close to 1.
    return reducaoDb > 0.25 ? 0.6 : 1.0;
}

Busca buscarEmpurrao(double alvo, const std::function<double(double)>& passada,
                     const std::function<void()>& melhor,
                     const std::function<double()>& primeiraInclinacao) {
    Busca b;
    double empurrao = std::clamp(alvo + 14, -6.0, 18.0);
    b.melhorEmpurrao = empurrao;
    double anterior = 0, medidoAnterior = 0;
    for (int i = 0; i < 6; ++i) {
        b.empurroes.push_back(empurrao);
        const double medido = passada(empurrao);
        const double erro = alvo - medido;
        if (std::fabs(erro) < std::fabs(b.melhorErro)) {
            b.melhorErro = erro;
            b.melhorEmpurrao = empurrao;
            melhor();
        }
        if (std::fabs(erro) < 0.1) break;
        double inclinacao = i == 0 && primeiraInclinacao ? primeiraInclinacao() : 1.0;
        if (i > 0 && std::fabs(empurrao - anterior) > 0.001)
            inclinacao = (medido - medidoAnterior) / (empurrao - anterior);
        anterior = empurrao;
        medidoAnterior = medido;
        empurrao = std::clamp(empurrao + erro / std::clamp(inclinacao, 0.15, 1.0), -6.0, 18.0);
    }
    if (b.melhorEmpurrao != b.empurroes.back()) {
        b.passadaFinal = true;
        b.empurroes.push_back(b.melhorEmpurrao);
        passada(b.melhorEmpurrao);
    }
    return b;
}

namespace {

// The mastering itself. Every pass puts its output in the caller's arrays (`emMemoria`), or keeps
// it in a Reprise (within what the replay leaves of `limiteMemoria`, beyond that in a temporary
// file) when it is at most `limiteGuarda` bytes, or else hands it to `saida` at once.
Resultado masterizar(Fonte& entrada, GuardaMemoria* emMemoria, Destino* saida, double fs, double alvo,
                     double teto, std::size_t limiteMemoria, std::size_t limiteGuarda) {
    if (!std::isfinite(fs) || fs < 22050 || fs > 384000)
        throw std::invalid_argument("taxa de amostragem fora do intervalo aceito (22050 a 384000 Hz)");
    if (!std::isfinite(alvo) || !std::isfinite(teto))
        throw std::invalid_argument("alvo de volume inválido");

    Resultado res;
    Leitura leitura(entrada);
    std::size_t n = 0;
    {
        leitura.voltar();
        Analisador analisador(fs);
        std::vector<float> l(PEDACO), r(PEDACO);
        const std::size_t previstos = entrada.quadrosPrevistos();
        while (const std::size_t k = leitura.pegar(l.data(), r.data(), PEDACO)) {
            analisador.acumular(l.data(), r.data(), k);
            n += k;
            if (saida && previstos)
                saida->progresso(0, std::min(1.0, static_cast<double>(n) / static_cast<double>(previstos)));
        }
        if (saida) saida->progresso(0, 1.0);
        res.antes = analisador.resultado();
    }
    res.ajustes.teto = teto;
    res.ajustes.alvo = alvo;
    decidir(res.antes, res.ajustes, res.motivos);

    Corrente c;
    c.ajustes = res.ajustes;
    c.ajustes.entradaDb = std::clamp(-14 - res.antes.lufs, -12.0, 24.0);
    c.preparar(fs);
    const std::size_t lat = static_cast<std::size_t>(c.latencia());
    const std::size_t total = n + lat;

    // The stages before the push are the same in every pass: the first pass keeps their output
    // (rounded to float, 24 bits, far below anything audible or measurable) and every pass, the
    // first included, runs on from those values. The input is thus read twice in all (analysis
    // and first pass). The output of the last pass is the master.
    Reprise reprise(total, limiteMemoria);
    const std::size_t usado = reprise.emMemoria() ? total * sizeof(float) * 2 : 0;
    std::optional<Reprise> guarda;
    std::unique_ptr<Saidas> saidas;
    if (emMemoria) {
        saidas = std::make_unique<SaidasGuardadas>(*emMemoria, saida, n);
    } else if (n * sizeof(float) * 2 <= limiteGuarda) {
        guarda.emplace(n, limiteMemoria > usado ? limiteMemoria - usado : 0);
        saidas = std::make_unique<SaidasGuardadas>(*guarda, saida, n);
    } else {
        saidas = std::make_unique<SaidasDiretas>(saida, n);
    }
    bool gravado = false;
    int passadas = 0;

    auto passada = [&](double empurrao) {
        ++passadas;
        c.ajustes.empurraoDb = empurrao;
        c.preparar(fs);
        if (gravado)
            reprise.voltar();
        else
            leitura.voltar();
        saidas->comecar();
        Par bloco[Limitador::BLOCO];
        float el[Limitador::BLOCO], er[Limitador::BLOCO];
        for (std::size_t ini = 0; ini < total; ini += Limitador::BLOCO) {
            const std::size_t k = std::min(Limitador::BLOCO, total - ini);
            if (!gravado) {
                // Silence after the input's end.
                const std::size_t m = ini < n ? std::min(k, n - ini) : 0;
                leitura.pegar(el, er, m);
                std::fill(el + m, el + k, 0.0f);
                std::fill(er + m, er + k, 0.0f);
                for (std::size_t j = 0; j < k; ++j) {
                    double xl = el[j], xr = er[j];
                    c.processarAntes(xl, xr);
                    bloco[j] = par(static_cast<float>(xl), static_cast<float>(xr));
                }
                reprise.gravar(bloco, k);
            } else {
                reprise.ler(bloco, k);
            }
            c.processarLimiteBloco(bloco, k);
            if (ini + k > lat) {
                const std::size_t de = ini >= lat ? 0 : lat - ini;
                saidas->gravar(bloco + de, k - de);
            }
            if (saida && (ini / Limitador::BLOCO) % 512 == 0)
                saida->progresso(passadas, static_cast<double>(ini) / static_cast<double>(total));
        }
        if (saida) saida->progresso(passadas, 1.0);
        saidas->terminar();
        gravado = true;
        return c.medidor().integrado();
    };
    auto melhor = [&] {
        res.depois.lufs = c.medidor().integrado();
        res.depois.lra = c.medidor().faixaDinamica();
    };
    res.busca = buscarEmpurrao(alvo, passada, melhor, [&] { return inclinacaoProvavel(c.reducaoDb()); });

    res.depois.picoReal = dbtp(saidas->concluir());
    res.ajustes.entradaDb = c.ajustes.entradaDb;
    res.ajustes.empurraoDb = c.ajustes.empurraoDb;
    return res;
}

}  // namespace

Resultado masterizarFluxo(Fonte& entrada, Destino& saida, double fs, double alvo, double teto,
                          std::size_t limiteMemoria, std::size_t limiteGuarda) {
    return masterizar(entrada, nullptr, &saida, fs, alvo, teto, limiteMemoria, limiteGuarda);
}

Resultado masterizarSinal(float* l, float* r, std::size_t n, double fs, double alvo, double teto,
                          std::size_t limiteMemoria) {
    FonteMemoria fonte(l, r, n);
    GuardaMemoria saidas(l, r);
    return masterizar(fonte, &saidas, nullptr, fs, alvo, teto, limiteMemoria, 0);
}

std::string relatorio(const Resultado& res) {
    const Analise& a = res.antes;
    const Analise& d = res.depois;
    const Ajustes& j = res.ajustes;
    auto n = [](double x) { return texto::fixo(x, 2); };
    std::string t = "{\"antes\":{\"lufs\":" + n(a.lufs) + ",\"picoReal\":" + n(a.picoReal) + ",\"lra\":" + n(a.lra) +
                    "},\"depois\":{\"lufs\":" + n(d.lufs) + ",\"picoReal\":" + n(d.picoReal) + ",\"lra\":" + n(d.lra) +
                    "},\"ajustes\":{\"entradaDb\":" + n(j.entradaDb) + ",\"empurraoDb\":" + n(j.empurraoDb) +
                    ",\"graveDb\":" + n(j.graveDb) + ",\"medioDb\":" + n(j.medioDb) + ",\"agudoDb\":" + n(j.agudoDb) +
                    ",\"forca\":" + n(j.forca) + ",\"graveMono\":" + (j.graveMono ? "true" : "false") +
                    ",\"saturacao\":" + n(j.saturacao) + ",\"largura\":" + n(j.largura) + "},\"motivos\":[";
    for (std::size_t i = 0; i < res.motivos.size(); ++i) {
        if (i > 0) t += ',';
        t += '"';
        for (char ch : res.motivos[i]) {
            if (ch == '"' || ch == '\\') t += '\\';
            t += ch;
        }
        t += '"';
    }
    t += "]}";
    return t;
}

}  // namespace master
