// Decoding through libsndfile's virtual I/O over a memory block, resampling through libsoxr.
#include "decod/decod.h"

#include <sndfile.h>
#include <soxr.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <limits>
#include <memory>
#include <string>
#include <type_traits>

namespace decod {

namespace {

// What libsndfile reads from: the caller's bytes (read in place) or an open file (read with pread,
// so the position is ours alone).
struct Fonte {
    // dados non-null means memory mode and fd is unused. Otherwise fd is read with pread. pos is
    // the cursor the virtual I/O callbacks move; pread never moves the file's own offset.
    const std::uint8_t* dados = nullptr;
    int fd = -1;
    sf_count_t tamanho = 0;
    sf_count_t pos = 0;

    // Only file mode owns a descriptor. The file constructor stores fd before its later checks, so
    // a throw from those checks still closes it here.
    ~Fonte() {
        if (fd >= 0) ::close(fd);
    }

    // Up to n bytes from `de`; returns how many came.
    sf_count_t lerEm(sf_count_t de, void* ptr, sf_count_t n) const {
        // Reads at or past the end give 0. A read that reaches past the end is shortened: tamanho
        // 100, de 90, n 50 gives 10 bytes.
        if (n <= 0 || de < 0 || de >= tamanho) return 0;
        n = std::min(n, tamanho - de);
        if (dados != nullptr) {
            std::memcpy(ptr, dados + de, static_cast<std::size_t>(n));
            return n;
        }
        sf_count_t feito = 0;
        while (feito < n) {
            // pread may return fewer bytes than asked, so it loops. EINTR retries. An error or 0
            // (the file shrank) stops with the partial count.
            const ssize_t r = ::pread(fd, static_cast<char*>(ptr) + feito, static_cast<std::size_t>(n - feito),
                                      static_cast<off_t>(de + feito));
            if (r < 0 && errno == EINTR) continue;
            if (r <= 0) break;
            feito += r;
        }
        return feito;
    }
};

// u is the Fonte handed to sf_open_virtual in Estado::abrir.
sf_count_t vioTamanho(void* u) { return static_cast<Fonte*>(u)->tamanho; }

sf_count_t vioBuscar(sf_count_t desloc, int deOnde, void* u) {
    auto* m = static_cast<Fonte*>(u);
    sf_count_t base = 0;
    switch (deOnde) {
        case SEEK_SET: base = 0; break;
        case SEEK_CUR: base = m->pos; break;
        case SEEK_END: base = m->tamanho; break;
        default: return -1;
    }
    // Keep the position inside 0..tamanho whatever a damaged header asks for.
    if (desloc > 0 && base > m->tamanho - desloc) return -1;
    // A negative result is refused after the sum: SEEK_CUR -5 at pos 3 gives -2, and pos stays 3.
    // Seeking exactly to tamanho is allowed.
    sf_count_t novo = base + desloc;
    if (novo < 0) return -1;
    m->pos = novo;
    return m->pos;
}

// pos advances only by what actually came, so a short read at the end leaves it at tamanho.
sf_count_t vioLer(void* ptr, sf_count_t n, void* u) {
    auto* m = static_cast<Fonte*>(u);
    const sf_count_t lidos = m->lerEm(m->pos, ptr, n);
    m->pos += lidos;
    return lidos;
}

// Writing is refused: the source is opened only with SFM_READ.
sf_count_t vioEscrever(const void*, sf_count_t, void*) { return 0; }

sf_count_t vioPosicao(void* u) { return static_cast<Fonte*>(u)->pos; }

struct Fechar {
    void operator()(SNDFILE* f) const { sf_close(f); }
};

constexpr double TAXA_MIN = 3000.0;    // the range an audio context accepts
constexpr double TAXA_MAX = 768000.0;

[[noreturn]] void longoDemais() {
    throw ErroDecod("Áudio longo demais para abrir no projeto.");
}

// RIFF chunk sizes are little-endian and AIFF sizes big-endian. The top byte is widened first so
// the shift by 24 stays unsigned.
std::uint32_t le32(const std::uint8_t* p) { return p[0] | (p[1] << 8) | (p[2] << 16) | (std::uint32_t(p[3]) << 24); }
std::uint32_t be32(const std::uint8_t* p) { return (std::uint32_t(p[0]) << 24) | (p[1] << 16) | (p[2] << 8) | p[3]; }

// True when a WAV or AIFF file declares more audio data than it holds: the file was cut. libsndfile
// quietly shortens such a file to what is there, which would import half a sound without a word.
// Streaming writers' "unknown size" markers (0 and 0xFFFFFFFF) do not count.
bool cortado(const Fonte& f) {
    std::uint8_t b[12];
    if (f.lerEm(0, b, 12) < 12) return false;
    bool riff = std::memcmp(b, "RIFF", 4) == 0 && std::memcmp(b + 8, "WAVE", 4) == 0;
    bool aiff = std::memcmp(b, "FORM", 4) == 0 && (std::memcmp(b + 8, "AIFF", 4) == 0 || std::memcmp(b + 8, "AIFC", 4) == 0);
    if (!riff && !aiff) return false;
    const char* dados = riff ? "data" : "SSND";
    const auto n = static_cast<std::uint64_t>(f.tamanho);
    // Chunks follow the 12-byte header, each as a 4-byte id and a 4-byte size. If the data chunk
    // is never found, the file is left to libsndfile.
    std::uint64_t pos = 12;
    while (pos + 8 <= n) {
        if (f.lerEm(static_cast<sf_count_t>(pos), b, 8) < 8) return false;
        std::uint32_t tam = riff ? le32(b + 4) : be32(b + 4);
        if (std::memcmp(b, dados, 4) == 0) {
            if (tam == 0 || tam == 0xFFFFFFFFu) return false;
            // Example: a 1000-byte file whose data header sits at 36 and declares 2000 bytes has
            // only 956 bytes after the header, so it counts as cut.
            return tam > n - (pos + 8);
        }
        // Odd-sized chunks are followed by one pad byte (tam 5 skips 14). Summing in 64 bits keeps
        // a size near 0xFFFFFFFF from wrapping.
        pos += 8 + std::uint64_t(tam) + (tam & 1);
    }
    return false;
}

}  // namespace

// Everything one Leitor needs. A move only moves the pointer to it.
struct Leitor::Estado {
    Fonte fonte;
    std::unique_ptr<SNDFILE, Fechar> arq;
    std::size_t nc = 0;
    double taxaArquivo = 0;
    std::size_t previstos = 0;

    // Interleaved frames read from the file and not yet handed on (to the caller or to soxr).
    std::vector<float> entrada;
    // Frames entradaIni..entradaFim of entrada are still unconsumed. entrada holds BLOCO frames of
    // nc floats.
    std::size_t entradaIni = 0, entradaFim = 0;  // frames
    bool fimArquivo = false;
    // Counts every file frame read so far; total() scales it to 44100 Hz.
    std::uint64_t lidosArquivo = 0;

    // Resampling, when the file is not at 44100 Hz.
    std::unique_ptr<std::remove_pointer_t<soxr_t>, decltype(&soxr_delete)> soxr{nullptr, &soxr_delete};
    std::vector<float> saida;  // interleaved output of soxr
    // Frames already returned at 44100 Hz, compared with total() to trim or pad the end.
    std::uint64_t entregues = 0;
    bool esvaziado = false;    // soxr flushed to the end

    void abrir(const Limites& lim) {
        // The truncation check runs on the raw bytes before libsndfile opens them, because
        // libsndfile would hide a cut.
        if (cortado(fonte)) throw ErroDecod("O arquivo de áudio está incompleto (foi cortado no meio).");
        SF_VIRTUAL_IO vio{vioTamanho, vioBuscar, vioLer, vioEscrever, vioPosicao};
        SF_INFO info{};
        arq.reset(sf_open_virtual(&vio, SFM_READ, &info, &fonte));
        if (!arq) throw ErroDecod("Formato de áudio não reconhecido ou arquivo danificado.");
        // The channel count is checked before any size is derived from it.
        if (info.channels <= 0 || static_cast<std::size_t>(info.channels) > lim.maxCanais)
            throw ErroDecod("Número de canais inválido no arquivo de áudio.");
        if (!(info.samplerate >= TAXA_MIN && info.samplerate <= TAXA_MAX))
            throw ErroDecod("Taxa de amostragem inválida no arquivo de áudio.");
        nc = static_cast<std::size_t>(info.channels);
        taxaArquivo = info.samplerate;
        // Only a positive header count gives an estimate: 48000 frames at 48000 Hz give 44100.
        // Otherwise it stays 0.
        if (info.frames > 0)
            previstos = static_cast<std::size_t>(std::floor(static_cast<double>(info.frames) * TAXA / taxaArquivo + 0.5));
        // The size the header declares is never used for allocation: blocks until the real end.
        entrada.resize(BLOCO * nc);
        // A file already at 44100 Hz gets no resampler, and produzir copies its frames straight
        // through.
        if (taxaArquivo != TAXA) {
            const soxr_quality_spec_t qual = soxr_quality_spec(SOXR_HQ, 0);
            const soxr_io_spec_t io = soxr_io_spec(SOXR_FLOAT32_I, SOXR_FLOAT32_I);
            soxr_error_t erro = nullptr;
            soxr.reset(soxr_create(taxaArquivo, TAXA, static_cast<unsigned>(nc), &erro, &io, &qual, nullptr));
            if (erro || !soxr) throw ErroDecod(std::string("Falha ao converter a taxa de amostragem: ") + (erro ? erro : "?"));
        }
        // Reading the first block here means a file with no frames throws at construction instead
        // of at the first ler.
        encher();
        if (entradaFim == 0) throw ErroDecod("O arquivo não tem áudio ou está incompleto.");
    }

    // Reads the next block of the file when the previous one is used up.
    void encher() {
        // Called at every produzir step, it does nothing while frames remain or once the end is
        // known.
        if (entradaIni < entradaFim || fimArquivo) return;
        entradaIni = entradaFim = 0;
        const sf_count_t lidos = sf_readf_float(arq.get(), entrada.data(), static_cast<sf_count_t>(BLOCO));
        if (lidos <= 0) {
            fimArquivo = true;
            return;
        }
        const auto q = static_cast<std::size_t>(lidos);
        for (std::size_t i = 0; i < q * nc; ++i)
            if (!std::isfinite(entrada[i])) entrada[i] = 0.0f;
        entradaFim = q;
        lidosArquivo += q;
        // A short block with an error marks the end now. A short block without one lets the next
        // read return 0 and mark it then.
        if (q < BLOCO && sf_error(arq.get()) != SF_ERR_NO_ERROR) fimArquivo = true;
    }

    // The length every block together must reach: round(file frames x 44100 / file rate).
    std::uint64_t total() const {
        // Example: 1000 file frames at 48000 Hz give 918.75, rounded to 919.
        return static_cast<std::uint64_t>(std::floor(static_cast<double>(lidosArquivo) * TAXA / taxaArquivo + 0.5));
    }

    // Up to `max` interleaved frames at 44100 Hz into `para`; returns the count.
    std::size_t produzir(float* para, std::size_t max) {
        std::size_t feitos = 0;
        while (feitos < max) {
            encher();
            if (!soxr) {
                // Without resampling, output simply ends when the input does.
                if (entradaIni == entradaFim) break;
                const std::size_t q = std::min(max - feitos, entradaFim - entradaIni);
                std::memcpy(para + feitos * nc, entrada.data() + entradaIni * nc, q * nc * sizeof(float));
                entradaIni += q;
                feitos += q;
                continue;
            }
            if (esvaziado) break;
            std::size_t usados = 0, saiu = 0;
            // Once the input is used up, soxr is called with a null input to flush its filter
            // tail. The loop repeats until a flush yields nothing.
            const bool fim = entradaIni == entradaFim;  // encher() found the end of the file
            const soxr_error_t erro =
                soxr_process(soxr.get(), fim ? nullptr : entrada.data() + entradaIni * nc, entradaFim - entradaIni,
                             &usados, para + feitos * nc, max - feitos, &saiu);
            if (erro) throw ErroDecod(std::string("Falha ao converter a taxa de amostragem: ") + erro);
            entradaIni += usados;
            feitos += saiu;
            if (fim && saiu == 0) esvaziado = true;
        }
        if (soxr) {
            // soxr gives round-ish lengths; the contract is the rounded length, zero-padded.
            const std::uint64_t alvo = fimArquivo ? total() : std::numeric_limits<std::uint64_t>::max();
            // The target is known only once the file has ended. Example: total 919, entregues 900,
            // feitos 30 trims feitos to 19.
            if (entregues + feitos > alvo) feitos = static_cast<std::size_t>(alvo - std::min(alvo, entregues));
            // After a full flush a short result is padded: entregues 900 and feitos 10 against 919
            // add 9 zeros, as far as max allows.
            if (esvaziado && entregues + feitos < alvo) {
                const std::size_t falta = static_cast<std::size_t>(std::min<std::uint64_t>(alvo - entregues - feitos, max - feitos));
                std::fill(para + feitos * nc, para + (feitos + falta) * nc, 0.0f);
                feitos += falta;
            }
        }
        entregues += feitos;
        return feitos;
    }
};

// The bytes are not copied; libsndfile reads them in place through Fonte.
Leitor::Leitor(const std::uint8_t* bytes, std::size_t n, const Limites& lim) : e_(std::make_unique<Estado>()) {
    if (bytes == nullptr || n == 0) throw ErroDecod("O arquivo está vazio.");
    e_->fonte.dados = bytes;
    e_->fonte.tamanho = static_cast<sf_count_t>(n);
    e_->abrir(lim);
}

Leitor::Leitor(const std::string& caminho, const Limites& lim) : e_(std::make_unique<Estado>()) {
    const int fd = ::open(caminho.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) throw ErroDecod("Não consegui abrir o arquivo de áudio.");
    // The descriptor goes into Fonte at once, so the throws below still close it.
    e_->fonte.fd = fd;
    struct stat st {};
    // Only regular files: the size comes from st_size, which a pipe or device does not give.
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) throw ErroDecod("Não consegui abrir o arquivo de áudio.");
    if (st.st_size == 0) throw ErroDecod("O arquivo está vazio.");
    e_->fonte.tamanho = static_cast<sf_count_t>(st.st_size);
    e_->abrir(lim);
}

Leitor::~Leitor() = default;
// A moved-from reader holds no state and is fit only to be destroyed or assigned.
Leitor::Leitor(Leitor&&) noexcept = default;
Leitor& Leitor::operator=(Leitor&&) noexcept = default;

std::size_t Leitor::canais() const { return e_->nc; }
double Leitor::taxaArquivo() const { return e_->taxaArquivo; }
std::size_t Leitor::quadrosPrevistos() const { return e_->previstos; }

std::size_t Leitor::ler(Audio& bloco, std::size_t max) {
    // 0 becomes 1, so a return of 0 means only the end. The cap keeps max * nc bounded.
    max = std::clamp<std::size_t>(max, 1, std::size_t{1} << 24);
    Estado& e = *e_;
    // The interleaved scratch buffer only grows and is reused across calls.
    if (e.saida.size() < max * e.nc) e.saida.resize(max * e.nc);
    const std::size_t q = e.produzir(e.saida.data(), max);
    bloco.taxa = TAXA;
    bloco.canais.resize(e.nc);
    for (std::size_t c = 0; c < e.nc; ++c) {
        auto& canal = bloco.canais[c];
        canal.resize(q);
        // De-interleaving: in stereo, frame i has left at 2i and right at 2i+1.
        const float* de = e.saida.data() + c;
        for (std::size_t i = 0; i < q; ++i) canal[i] = de[i * e.nc];
    }
    return q;
}

Buffer decodificar(const std::vector<std::uint8_t>& bytes, const Limites& lim) {
    return decodificar(bytes.data(), bytes.size(), lim);
}

Buffer decodificar(const std::uint8_t* bytes, std::size_t n, const Limites& lim) {
    Leitor leitor(bytes, n, lim);
    const std::size_t nc = leitor.canais();
    Buffer b;
    b.taxaArquivo = leitor.taxaArquivo();
    b.canais.assign(nc, {});
    Audio bloco;
    std::size_t total = 0;
    while (const std::size_t q = leitor.ler(bloco)) {
        // The cap is checked before appending. The default 2^28 over 2 channels is 134217728
        // frames, about 50.7 minutes at 44100 Hz.
        if (total + q > lim.maxAmostras / nc) longoDemais();
        for (std::size_t c = 0; c < nc; ++c)
            b.canais[c].insert(b.canais[c].end(), bloco.canais[c].begin(), bloco.canais[c].end());  // grows geometrically
        total += q;
    }
    return b;
}

Buffer reamostrar(const Buffer& b, double taxa, const Limites& lim) {
    if (!(taxa >= TAXA_MIN && taxa <= TAXA_MAX) || !(b.taxa >= TAXA_MIN && b.taxa <= TAXA_MAX))
        throw ErroDecod("Taxa de amostragem inválida no arquivo de áudio.");
    Buffer r;
    r.taxa = taxa;
    r.taxaArquivo = b.taxaArquivo;
    // Equal rates copy the channels, so the result has the same length.
    if (b.taxa == taxa) {
        r.canais = b.canais;
        return r;
    }
    const std::size_t entra = b.quadros();
    // The exact length is computed first so the cap is checked before any allocation.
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
        // sai + 16 frames leave room for soxr to overshoot; the result is then cut to sai and any
        // shortfall is zeroed.
        saida.assign(sai + 16, 0.0f);
        std::size_t feitos = 0;
        // Each channel is resampled on its own as mono, with the same filter as the streaming
        // path.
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
