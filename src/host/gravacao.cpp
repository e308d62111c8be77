/*
 * Carries out write-then-rename with POSIX calls. The constructor follows a symlink to its target,
 * creates a hidden temporary next to the target with O_EXCL, and copies the target's permission
 * bits onto it. escrever and escreverEm write through that descriptor. concluir fsyncs and closes
 * it, renames it over the target and fsyncs the folder. Each failure throws ErroGravacao with a
 * reason from motivoErro, and the destructor removes a temporary that was never renamed.
 */
#include "host/gravacao.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <filesystem>

namespace host {

namespace fs = std::filesystem;

namespace {

std::string pastaDe(const std::string& caminho) {
    const fs::path p = fs::path(caminho).parent_path();
    return p.empty() ? std::string(".") : p.string();
}

}  // namespace

std::string motivoErro(int erro) {
    switch (erro) {
        case ENOENT: return "a pasta não existe";
        case ENOTDIR: return "parte do caminho não é uma pasta";
        case EACCES:
        case EPERM: return "sem permissão para gravar ali";
        case EROFS: return "o disco é só de leitura";
        case EISDIR: return "é uma pasta";
        case ENOSPC:
        case EDQUOT: return "o disco está cheio";
        case ENAMETOOLONG: return "o nome é longo demais";
        case EIO: return "erro de entrada e saída no disco";
        default: return std::string("erro ") + std::to_string(erro);
    }
}

GravacaoAtomica::GravacaoAtomica(std::string destino) : destino_(std::move(destino)) {
    std::error_code ec;
    // A link is followed: the file it points to is the one replaced, the link stays.
    if (fs::is_symlink(destino_, ec)) {
        // If canonical fails, for example on a dangling link, destino_ stays the link's own path.
        const fs::path alvo = fs::canonical(destino_, ec);
        if (!ec) destino_ = alvo.string();
    }
    if (destino_.empty()) falhar(ENOENT);
    if (fs::is_directory(destino_, ec)) falhar(EISDIR);
    static std::atomic<unsigned> contador{0};
    const std::string nome = fs::path(destino_).filename().string();
    // The name is built as "." + up to 200 characters of the target's name + pid + a process-wide
    // counter + ".tmp", e.g. ".mix.wav.4321.0.tmp". The pid separates processes and the counter
    // separates objects within one.
    temporario_ = (fs::path(pastaDe(destino_)) /
                   ("." + nome.substr(0, 200) + "." + std::to_string(::getpid()) + "." +
                    std::to_string(contador.fetch_add(1)) + ".tmp"))
                      .string();
    fd_ = ::open(temporario_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd_ < 0) {
        const int erro = errno;
        temporario_.clear();
        falhar(erro);
    }
    // A file written over keeps its permissions.
    struct stat st {};
    // Applies only when the target exists. A new file keeps mode 0666 reduced by the umask, and a
    // failed fchmod is ignored.
    if (::stat(destino_.c_str(), &st) == 0) (void)::fchmod(fd_, st.st_mode & 07777);
}

GravacaoAtomica::~GravacaoAtomica() {
    if (fd_ >= 0) ::close(fd_);
    if (!temporario_.empty()) ::unlink(temporario_.c_str());
}

void GravacaoAtomica::falhar(int erro) {
    throw ErroGravacao("não consegui gravar " + destino_ + ": " + motivoErro(erro));
}

// Loops because write may take fewer bytes than asked; EINTR retries the call, and any other error
// throws.
void GravacaoAtomica::escrever(const void* dados, std::size_t n) {
    const char* p = static_cast<const char*>(dados);
    while (n > 0) {
        const ssize_t k = ::write(fd_, p, n);
        if (k < 0) {
            if (errno == EINTR) continue;
            falhar(errno);
        }
        p += k;
        n -= static_cast<std::size_t>(k);
    }
}

// pwrite at an absolute offset leaves the position used by escrever unchanged, so a header can be
// patched after appending.
void GravacaoAtomica::escreverEm(std::uint64_t posicao, const void* dados, std::size_t n) {
    const char* p = static_cast<const char*>(dados);
    auto pos = static_cast<off_t>(posicao);
    while (n > 0) {
        const ssize_t k = ::pwrite(fd_, p, n, pos);
        if (k < 0) {
            if (errno == EINTR) continue;
            falhar(errno);
        }
        p += k;
        pos += k;
        n -= static_cast<std::size_t>(k);
    }
}

// fsync comes before rename so the new name never points at data not yet on disk. fd_ becomes -1
// even when close fails, and temporario_ is cleared only after a successful rename, so the
// destructor still removes the temporary after an earlier failure.
void GravacaoAtomica::concluir() {
    if (::fsync(fd_) != 0) falhar(errno);
    if (::close(fd_) != 0) {
        fd_ = -1;
        falhar(errno);
    }
    fd_ = -1;
    if (::rename(temporario_.c_str(), destino_.c_str()) != 0) falhar(errno);
    temporario_.clear();
    // The rename itself reaches the disk with the folder.
    const int pasta = ::open(pastaDe(destino_).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (pasta >= 0) {
        (void)::fsync(pasta);
        ::close(pasta);
    }
}

void gravarAtomico(const std::string& destino, const void* dados, std::size_t n) {
    GravacaoAtomica g(destino);
    g.escrever(dados, n);
    g.concluir();
}

}  // namespace host
