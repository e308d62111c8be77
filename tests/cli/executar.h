// Helpers of the command-line tests: run the built r9ura as a user would, a temporary folder that
// goes away with the test, and a WAV reader and writer of the test's own (the files are checked
// by their bytes, not by the program's reader).
#pragma once

#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <iterator>
#include <string>
#include <vector>

namespace testecli {

namespace fs = std::filesystem;

struct Saida {
    int status;
    std::string texto;
};

// Runs r9ura with the given arguments (already shell-quoted), stdout and stderr together; `antes`
// is shell text run first in the same shell (limits, traps).
inline Saida rodar(const std::string& args, const std::string& antes = "") {
    std::string cmd = antes + "'" + R9URA_EXE + "' " + args + " 2>&1";
    FILE* p = popen(cmd.c_str(), "r");
    std::string out;
    std::array<char, 4096> b{};
    while (size_t n = fread(b.data(), 1, b.size(), p)) out.append(b.data(), n);
    int st = pclose(p);
    return {WIFEXITED(st) ? WEXITSTATUS(st) : -1, out};
}

// One row of a command table: runs `args` with `saida` removed first and checks the exit code and
// that the output holds `texto`. When the row writes no file (`escreve` false) also checks that
// `saida` was not written. Returns whether the caller should go on to read `saida`.
inline bool rodarLinha(const std::string& args, int status, const std::string& texto, const fs::path& saida,
                       bool escreve) {
    fs::remove(saida);
    const Saida s = rodar(args);
    EXPECT_EQ(s.status, status) << s.texto;
    EXPECT_NE(s.texto.find(texto), std::string::npos) << s.texto;
    if (!escreve) {
        EXPECT_FALSE(fs::exists(saida));
    }
    return escreve;
}

// A fresh folder under the system's temporary folder, removed with everything in it at the end of
// the scope.
class PastaTemp {
public:
    PastaTemp() {
        static int n = 0;
        dir_ = fs::temp_directory_path() / ("r9-cli-" + std::to_string(::getpid()) + "-" + std::to_string(n++));
        fs::remove_all(dir_);
        fs::create_directories(dir_);
    }
    ~PastaTemp() {
        std::error_code e;
        fs::remove_all(dir_, e);
    }
    PastaTemp(const PastaTemp&) = delete;
    PastaTemp& operator=(const PastaTemp&) = delete;
    const fs::path& dir() const { return dir_; }
    // Path of a file inside, quoted for the shell.
    std::string operator[](const std::string& nome) const { return "'" + (dir_ / nome).string() + "'"; }
    fs::path caminho(const std::string& nome) const { return dir_ / nome; }

private:
    fs::path dir_;
};

inline std::vector<std::uint8_t> bytesDe(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

inline std::uint32_t u32(const std::vector<std::uint8_t>& b, std::size_t i) {
    return b[i] | (b[i + 1] << 8) | (b[i + 2] << 16) | (static_cast<std::uint32_t>(b[i + 3]) << 24);
}
inline std::uint16_t u16(const std::vector<std::uint8_t>& b, std::size_t i) {
    return static_cast<std::uint16_t>(b[i] | (b[i + 1] << 8));
}

// The format and data chunks of a WAV starting at byte `em` of `b` (other chunks are skipped).
struct Wav {
    bool ok = false;
    int formato = 0, canais = 0, bits = 0;
    std::uint32_t taxa = 0, bytesDados = 0;
    std::size_t inicio = 0;  // byte where the data begins
    std::size_t quadros() const { return canais && bits ? bytesDados / (canais * bits / 8) : 0; }
};
inline Wav cabecalho(const std::vector<std::uint8_t>& b, std::size_t em = 0) {
    Wav w;
    auto id = [&](std::size_t i, const char* s) { return i + 4 <= b.size() && std::equal(s, s + 4, b.begin() + i); };
    if (!id(em, "RIFF") || !id(em + 8, "WAVE")) return w;
    bool fmt = false;
    for (std::size_t i = em + 12; i + 8 <= b.size();) {
        const std::uint32_t n = u32(b, i + 4);
        if (id(i, "fmt ") && i + 24 <= b.size()) {
            fmt = true;
            w.formato = u16(b, i + 8);
            w.canais = u16(b, i + 10);
            w.taxa = u32(b, i + 12);
            w.bits = u16(b, i + 22);
        } else if (id(i, "data")) {
            w.bytesDados = n;
            w.inicio = i + 8;
            w.ok = fmt;
            return w;
        }
        i += 8 + n + (n & 1);
    }
    return w;
}

// 16-bit PCM WAV of planar channels.
inline void gravarWav(const fs::path& p, const std::vector<std::vector<float>>& c, std::uint32_t taxa) {
    const std::uint32_t n = static_cast<std::uint32_t>(c[0].size()), nc = static_cast<std::uint32_t>(c.size());
    std::vector<std::uint8_t> b;
    auto escreve = [&](std::uint32_t v, int bytes) {
        for (int i = 0; i < bytes; ++i) b.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
    };
    auto texto = [&](const char* s) { b.insert(b.end(), s, s + 4); };
    texto("RIFF");
    escreve(36 + n * nc * 2, 4);
    texto("WAVE");
    texto("fmt ");
    escreve(16, 4);
    escreve(1, 2);
    escreve(nc, 2);
    escreve(taxa, 4);
    escreve(taxa * nc * 2, 4);
    escreve(nc * 2, 2);
    escreve(16, 2);
    texto("data");
    escreve(n * nc * 2, 4);
    for (std::uint32_t i = 0; i < n; ++i)
        for (std::uint32_t k = 0; k < nc; ++k)
            escreve(static_cast<std::uint16_t>(static_cast<std::int16_t>(std::lround(c[k][i] * 32767.0f))), 2);
    std::ofstream(p, std::ios::binary).write(reinterpret_cast<const char*>(b.data()), static_cast<std::streamsize>(b.size()));
}

}  // namespace testecli
