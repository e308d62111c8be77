// Writing a file so that a failure never costs the previous one: the bytes go to a temporary file
// in the target's folder, which is flushed to the disk and then renamed over the target. Every
// file the program writes (exports, project files, saves) goes through here. Any thread; one
// object per file being written.
#pragma once

#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

namespace host {

// A write that failed; the text says which file and why, in Portuguese.
struct ErroGravacao : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// A file written in parts (a long render written block by block). Until `concluir` the target is
// untouched; destroying the object before that removes the temporary file.
class GravacaoAtomica {
public:
    // Creates the temporary file; throws ErroGravacao when the folder is missing, read-only, or the
    // target is a folder.
    explicit GravacaoAtomica(std::string destino);
    ~GravacaoAtomica();
    GravacaoAtomica(const GravacaoAtomica&) = delete;
    GravacaoAtomica& operator=(const GravacaoAtomica&) = delete;

    void escrever(const void* dados, std::size_t n);
    // Writes over bytes already written (a header whose sizes are known at the end).
    void escreverEm(std::uint64_t posicao, const void* dados, std::size_t n);
    // Flushes to the disk and puts the file in place of the target.
    void concluir();

    const std::string& destino() const { return destino_; }

private:
    [[noreturn]] void falhar(int erro);

    std::string destino_;
    std::string temporario_;
    int fd_ = -1;
};

// The whole file at once.
void gravarAtomico(const std::string& destino, const void* dados, std::size_t n);

// Why an open or write failed, for "não consegui gravar X: ...".
std::string motivoErro(int erro);

}  // namespace host
