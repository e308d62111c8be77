/*
 * Looks up, decodes and types the embedded web files. achar scans the generated table for an exact
 * path, descomprimir inflates one entry with Brotli's one-shot decoder, and tipoDe picks a media
 * type by suffix.
 */
#include "host/web.h"

#include <brotli/decode.h>

#include <cstring>

namespace host::web {

const Embutido* achar(const std::string& caminho) {
    for (std::size_t i = 0; i < N_ARQUIVOS; ++i)
        if (caminho == ARQUIVOS[i].caminho) return &ARQUIVOS[i];
    return nullptr;
}

std::optional<std::string> descomprimir(const Embutido& e) {
    // The output is sized to the recorded original length. The result counts only if the decoder
    // reports success and fills exactly that many bytes; otherwise it is nullopt.
    std::string s(e.original, '\0');
    std::size_t n = e.original;
    if (BrotliDecoderDecompress(e.tamanho, e.dados, &n, reinterpret_cast<std::uint8_t*>(s.data())) !=
            BROTLI_DECODER_RESULT_SUCCESS ||
        n != e.original)
        return std::nullopt;
    return s;
}

const char* tipoDe(const std::string& caminho) {
    struct Par {
        const char* ext;
        const char* tipo;
    };
    static const Par TIPOS[] = {
        {".html", "text/html; charset=utf-8"},  {".css", "text/css; charset=utf-8"},
        {".js", "text/javascript; charset=utf-8"}, {".mjs", "text/javascript; charset=utf-8"},
        {".json", "application/json"},           {".svg", "image/svg+xml"},
        {".png", "image/png"},                   {".ico", "image/x-icon"},
        {".webmanifest", "application/manifest+json"}, {".wav", "audio/wav"},
    };
    // The first matching suffix wins, compared case-sensitively, so ".JS" or an unlisted suffix
    // gets application/octet-stream.
    for (const auto& t : TIPOS) {
        const std::size_t n = std::strlen(t.ext);
        if (caminho.size() >= n && caminho.compare(caminho.size() - n, n, t.ext) == 0) return t.tipo;
    }
    return "application/octet-stream";
}

}  // namespace host::web
