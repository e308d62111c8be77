// Subcommand grafo: renders a graph written in the JSON graph format of our reference renders with
// our audio graph engine and writes a 32-bit float WAV, for comparison with Chromium's reference
// render of the same file.
#include "comandos.h"

#include <cmath>
#include <cstdio>
#include <stdexcept>
#include <iostream>

#include "grafo/graph-json.h"
#include "grafo/wav-float.h"

namespace {

const cli::Registro grafo(
    "grafo", "renderiza um grafo de áudio em JSON (formato dos renders de referência) em um WAV float",
    "Uso: r9ura grafo GRAFO.json SAIDA.wav\n\n"
    "Monta o grafo descrito no JSON (nós, parâmetros e automações, ligações, buffers, ondas\n"
    "periódicas e suspensões) num contexto offline e grava o resultado como WAV de 32 bits float,\n"
    "no mesmo formato do render de referência do Chromium.\n"
    "Mostra uma linha JSON com quadros, canais, taxa e o tempo da renderização em ms.\n"
    "Um grafo inválido (tipo de nó desconhecido, ligação para um nó que não existe, buffer ausente,\n"
    "valor não finito...) dá um erro que nomeia o culpado e sai com código 1.\n",
    [](const cli::Args& a) {
        // No option takes a value, so both words count as positional: the graph and the WAV.
        const auto pos = cli::posicionais(a, {});
        if (pos.size() != 2) throw cli::ErroUso("diga o grafo e o WAV de saída");
        // The graph path is checked as the input against the WAV path before rendering.
        cli::conferirSaidas({pos[0]}, {pos[1]});
        const grafo::GraphRender r = grafo::renderGraphFile(pos[0]);
        // Every sample of every channel is scanned before encoding. The first NaN or infinity
        // stops the command, naming its frame and channel, so no WAV is written.
        for (int c = 0; c < r.buffer->numberOfChannels(); ++c) {
            const float* x = r.buffer->getChannelData(c);
            for (std::size_t i = 0; i < r.buffer->length(); ++i)
                if (!std::isfinite(x[i]))
                    throw std::runtime_error("o grafo deu um valor não finito no quadro " + std::to_string(i) +
                                             " do canal " + std::to_string(c) + "; nada foi gravado");
        }
        // The whole file is encoded in memory and written in one call.
        const std::vector<char> wav = grafo::encodeWavFloat(*r.buffer);
        cli::gravarArquivo(pos[1], wav.data(), wav.size());
        char linha[160];
        // renderSeconds is turned into milliseconds with one decimal, so 0.0123 s prints as 12.3.
        std::snprintf(linha, sizeof linha, "{\"frames\":%zu,\"channels\":%d,\"sampleRate\":%g,\"renderMs\":%.1f}",
                      r.buffer->length(), r.buffer->numberOfChannels(), static_cast<double>(r.buffer->sampleRate()),
                      r.renderSeconds * 1000.0);
        std::cout << linha << "\n";
        return 0;
    });

}  // namespace
