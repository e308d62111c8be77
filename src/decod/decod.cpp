// Decoding through libsndfile's virtual I/O over a memory block, resampling through libsoxr.
#include "decod/decod.h"

#include <sndfile.h>
#include <soxr.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <string>

namespace decod {

namespace {

// Read-only view of the caller's bytes for libsndfile.
struct Memoria {
    const std::uint8_t* dados;
    sf_count_t tamanho;
    sf_count_t pos = 0;
};

sf_count_t vioTamanho(void* u) { return static_cast<Memoria*>(u)->tamanho; }

sf_count_t vioBuscar(sf_count_t desloc, int deOnde, void* u) {
    auto* m = static_cast<Memoria*>(u);
    sf_count_t base = 0;
    switch (deOnde) {
        case SEEK_SET: base = 0; break;
        case SEEK_CUR: base = m->pos; break;
        case SEEK_END: base = m->tamanho; break;
        default: return -1;
    }
    // Keep the position inside 0..tamanho whatever a damaged header asks for.
    if (desloc > 0 && base > m->tamanho - desloc) return -1;
    sf_count_t novo = base + desloc;
    if (novo < 0) return -1;
    m->pos = novo;
    return m->pos;
}

sf_count_t vioLer(void* ptr, sf_count_t n, void* u) {
    auto* m = static_cast<Memoria*>(u);
    if (n <= 0 || m->pos >= m->tamanho) return 0;
    sf_count_t resta = m->tamanho - m->pos;
    if (n > resta) n = resta;
    std::memcpy(ptr, m->dados + m->pos, static_cast<std::size_t>(n));
    m->pos += n;
    return n;
}

sf_count_t vioEscrever(const void*, sf_count_t, void*) { return 0; }

sf_count_t vioPosicao(void* u) { return static_cast<Memoria*>(u)->pos; }

struct Fechar {
    void operator()(SNDFILE* f) const { sf_close(f); }
};

constexpr double TAXA_MIN = 3000.0;    // the range an audio context accepts
constexpr double TAXA_MAX = 768000.0;

[[noreturn]] void longoDemais() {
    throw ErroDecod("Áudio longo demais para abrir no projeto.");
}

std::uint32_t le32(const std::uint8_t* p) { return p[0] | (p[1] << 8) | (p[2] << 16) | (std::uint32_t(p[3]) << 24); }
std::uint32_t be32(const std::uint8_t* p) { return (std::uint32_t(p[0]) << 24) | (p[1] << 16) | (p[2] << 8) | p[3]; }

// True when a WAV or AIFF file declares more audio data than it holds: the file was cut. libsndfile
// quietly shortens such a file to what is there, which would import half a sound without a word.
// Streaming writers' "unknown size" markers (0 and 0xFFFFFFFF) do not count.
bool cortado(const std::uint8_t* b, std::size_t n) {
    if (n < 12) return false;
    bool riff = std::memcmp(b, "RIFF", 4) == 0 && std::memcmp(b + 8, "WAVE", 4) == 0;
    bool aiff = std::memcmp(b, "FORM", 4) == 0 && (std::memcmp(b + 8, "AIFF", 4) == 0 || std::memcmp(b + 8, "AIFC", 4) == 0);
    if (!riff && !aiff) return false;
    const char* dados = riff ? "data" : "SSND";
    std::size_t pos = 12;
    while (pos + 8 <= n) {
        std::uint32_t tam = riff ? le32(b + pos + 4) : be32(b + pos + 4);
        if (std::memcmp(b + pos, dados, 4) == 0) {
            if (tam == 0 || tam == 0xFFFFFFFFu) return false;
            return tam > n - (pos + 8);
        }
        std::size_t prox = pos + 8 + std::size_t(tam) + (tam & 1);
        if (prox <= pos) return false;
        pos = prox;
    }
    return false;
}

}  // namespace

Buffer decodificar(const std::vector<std::uint8_t>& bytes, const Limites& lim) {
    return decodificar(bytes.data(), bytes.size(), lim);
}

Buffer decodificar(const std::uint8_t* bytes, std::size_t n, const Limites& lim) {
    if (bytes == nullptr || n == 0) throw ErroDecod("O arquivo está vazio.");

    if (cortado(bytes, n)) throw ErroDecod("O arquivo de áudio está incompleto (foi cortado no meio).");

    Memoria mem{bytes, static_cast<sf_count_t>(n)};
    SF_VIRTUAL_IO vio{vioTamanho, vioBuscar, vioLer, vioEscrever, vioPosicao};
    SF_INFO info{};
    std::unique_ptr<SNDFILE, Fechar> arq(sf_open_virtual(&vio, SFM_READ, &info, &mem));
    if (!arq) throw ErroDecod("Formato de áudio não reconhecido ou arquivo danificado.");

    if (info.channels <= 0 || static_cast<std::size_t>(info.channels) > lim.maxCanais)
        throw ErroDecod("Número de canais inválido no arquivo de áudio.");
    if (!(info.samplerate >= TAXA_MIN && info.samplerate <= TAXA_MAX))
        throw ErroDecod("Taxa de amostragem inválida no arquivo de áudio.");

    // Read in blocks, never trusting the frame count of the header for allocation.
    const auto nc = static_cast<std::size_t>(info.channels);
    Buffer b;
    b.taxa = info.samplerate;
    b.taxaArquivo = info.samplerate;
    b.canais.assign(nc, {});
    constexpr sf_count_t BLOCO = 16384;
    std::vector<float> inter(static_cast<std::size_t>(BLOCO) * nc);
    std::size_t total = 0;
    for (;;) {
        sf_count_t lidos = sf_readf_float(arq.get(), inter.data(), BLOCO);
        if (lidos <= 0) break;
        const auto q = static_cast<std::size_t>(lidos);
        if ((total + q) > lim.maxAmostras / nc) longoDemais();
        for (std::size_t c = 0; c < nc; ++c) {
            auto& canal = b.canais[c];
            canal.resize(total + q);  // grows geometrically
            for (std::size_t i = 0; i < q; ++i) {
                float v = inter[i * nc + c];
                canal[total + i] = std::isfinite(v) ? v : 0.0f;
            }
        }
        total += q;
        if (lidos < BLOCO && sf_error(arq.get()) != SF_ERR_NO_ERROR) break;
    }
    if (total == 0) throw ErroDecod("O arquivo não tem áudio ou está incompleto.");

    if (b.taxa != TAXA) return reamostrar(b, TAXA, lim);
    return b;
}

Buffer reamostrar(const Buffer& b, double taxa, const Limites& lim) {
    if (!(taxa >= TAXA_MIN && taxa <= TAXA_MAX) || !(b.taxa >= TAXA_MIN && b.taxa <= TAXA_MAX))
        throw ErroDecod("Taxa de amostragem inválida no arquivo de áudio.");
    Buffer r;
    r.taxa = taxa;
    r.taxaArquivo = b.taxaArquivo;
    if (b.taxa == taxa) {
        r.canais = b.canais;
        return r;
    }
    const std::size_t entra = b.quadros();
    const double exato = std::floor(static_cast<double>(entra) * taxa / b.taxa + 0.5);
    const std::size_t nc = b.canais.size();
    if (nc == 0) return r;
    if (exato > static_cast<double>(lim.maxAmostras / nc)) longoDemais();
    const auto sai = static_cast<std::size_t>(exato);

    const soxr_quality_spec_t qual = soxr_quality_spec(SOXR_HQ, 0);
    const soxr_io_spec_t io = soxr_io_spec(SOXR_FLOAT32_I, SOXR_FLOAT32_I);
    r.canais.resize(nc);
    for (std::size_t c = 0; c < nc; ++c) {
        auto& saida = r.canais[c];
        saida.assign(sai + 16, 0.0f);
        std::size_t feitos = 0;
        soxr_error_t erro = soxr_oneshot(b.taxa, taxa, 1, b.canais[c].data(), entra, nullptr,
                                         saida.data(), saida.size(), &feitos, &io, &qual, nullptr);
        if (erro) throw ErroDecod(std::string("Falha ao converter a taxa de amostragem: ") + erro);
        // soxr gives round-ish lengths; the contract is round(frames x taxa / rate), zero-padded.
        saida.resize(sai);
        if (feitos < sai) std::fill(saida.begin() + static_cast<std::ptrdiff_t>(feitos), saida.end(), 0.0f);
    }
    return r;
}

}  // namespace decod
