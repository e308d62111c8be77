// Independent readers for the interchange tests: Python with mido, Python's zipfile, unzip.
// Tests that need one skip when it is missing.
#pragma once

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <random>
#include <sstream>
#include <string>
#include <vector>

namespace externos {

inline std::filesystem::path temporario(const std::string& nome) {
    static int serie = 0;
    auto dir = std::filesystem::temp_directory_path() /
               ("r9-compat-" + std::to_string(std::random_device{}()) + "-" + std::to_string(++serie));
    std::filesystem::create_directories(dir);
    return dir / nome;
}

inline void gravar(const std::filesystem::path& c, const std::vector<std::uint8_t>& b) {
    std::ofstream o(c, std::ios::binary);
    o.write(reinterpret_cast<const char*>(b.data()), static_cast<std::streamsize>(b.size()));
}

inline std::vector<std::uint8_t> ler(const std::filesystem::path& c) {
    std::ifstream i(c, std::ios::binary);
    return {std::istreambuf_iterator<char>(i), std::istreambuf_iterator<char>()};
}

// Runs a shell command; its standard output goes in `saida`. Returns the exit status.
inline int rodar(const std::string& cmd, std::string& saida) {
    auto out = temporario("saida.txt");
    int rc = std::system((cmd + " > '" + out.string() + "' 2>&1").c_str());
    auto b = ler(out);
    saida.assign(b.begin(), b.end());
    std::filesystem::remove_all(out.parent_path());
    return rc;
}

inline bool temComando(const std::string& teste) {
    std::string s;
    return rodar(teste, s) == 0;
}

// A Python interpreter that has mido, preferring the system one (a user's Python may lack it).
inline std::optional<std::string> pythonComMido() {
    for (const char* py : {"/usr/bin/python3", "python3"})
        if (temComando(std::string(py) + " -c 'import mido'")) return std::string(py);
    return std::nullopt;
}

inline std::optional<std::string> python() {
    for (const char* py : {"/usr/bin/python3", "python3"})
        if (temComando(std::string(py) + " -c 'import zipfile'")) return std::string(py);
    return std::nullopt;
}

// Runs a Python script (written to a file) with arguments.
inline int rodarPython(const std::string& py, const std::string& script, const std::string& args,
                       std::string& saida) {
    auto arq = temporario("script.py");
    {
        std::ofstream o(arq);
        o << script;
    }
    int rc = rodar(py + " '" + arq.string() + "' " + args, saida);
    std::filesystem::remove_all(arq.parent_path());
    return rc;
}

}  // namespace externos
