// A 16-bit WAV written block by block into its target in bounded memory, through the atomic writer:
// the target is replaced only by concluir(), once the whole file with its final header is on the
// disk. The bytes are those of wav::pcm16 of the whole audio, whatever the blocks.
#pragma once

#include "host/gravacao.h"
#include "wav/wav.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace cli {

class WavEmArquivo {
public:
    WavEmArquivo(const std::string& caminho, std::size_t canais, double taxa)
        : arquivo_(caminho), canais_(canais), taxa_(taxa) {}

    // From the first frame again, over what was written (the dither restarts with it).
    void recomecar() {
        escritor_.emplace(canais_, taxa_);
        posicao_ = 44;
    }
    // The first n frames of `canais` (this many channels, each at least n long).
    void escrever(const std::vector<std::vector<float>>& canais, std::size_t n) {
        if (!escritor_) recomecar();
        bytes_.clear();
        escritor_->converter(canais, n, bytes_);
        arquivo_.escreverEm(posicao_, bytes_.data(), bytes_.size());
        posicao_ += bytes_.size();
    }
    // The header with the final sizes, then the file in place of the target. Returns the frames.
    std::uint64_t concluir() {
        if (!escritor_) recomecar();
        const auto cab = escritor_->cabecalho();
        arquivo_.escreverEm(0, cab.data(), cab.size());
        arquivo_.concluir();
        return escritor_->quadros();
    }

private:
    host::GravacaoAtomica arquivo_;
    std::size_t canais_;
    double taxa_;
    std::optional<wav::WavEmBlocos> escritor_;
    std::vector<std::uint8_t> bytes_;
    std::uint64_t posicao_ = 44;
};

}  // namespace cli
