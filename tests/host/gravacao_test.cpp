// The atomic writer: a new file, a file replaced (permissions and links kept), a write abandoned
// halfway leaving the old file and no temporary, and the reasons a write fails.
#include "host/gravacao.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>

namespace fs = std::filesystem;
using host::ErroGravacao;
using host::GravacaoAtomica;
using host::gravarAtomico;

namespace {

fs::path pasta() {
    fs::path d = fs::temp_directory_path() / ("r9-gravacao-" + std::to_string(::getpid()));
    fs::remove_all(d);
    fs::create_directories(d);
    return d;
}

std::string ler(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

std::size_t arquivosEm(const fs::path& d) {
    std::size_t n = 0;
    for ([[maybe_unused]] const auto& e : fs::directory_iterator(d)) ++n;
    return n;
}

void gravar(const fs::path& p, const std::string& s) { gravarAtomico(p.string(), s.data(), s.size()); }

}  // namespace

TEST(Gravacao, NovoESubstituidoSemSobrarTemporario) {
    const fs::path d = pasta();
    gravar(d / "a.txt", "primeiro");
    EXPECT_EQ(ler(d / "a.txt"), "primeiro");
    ::chmod((d / "a.txt").c_str(), 0640);
    gravar(d / "a.txt", "segundo, mais longo");
    EXPECT_EQ(ler(d / "a.txt"), "segundo, mais longo");
    EXPECT_EQ(fs::status(d / "a.txt").permissions() & fs::perms::all,
              fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
    // Through a link: the file it points to is replaced, the link stays a link.
    fs::create_symlink(d / "a.txt", d / "elo.txt");
    gravar(d / "elo.txt", "pelo elo");
    EXPECT_TRUE(fs::is_symlink(d / "elo.txt"));
    EXPECT_EQ(ler(d / "a.txt"), "pelo elo");
    EXPECT_EQ(arquivosEm(d), 2u);
    fs::remove_all(d);
}

TEST(Gravacao, AbandonadaNoMeioDeixaOAnterior) {
    const fs::path d = pasta();
    gravar(d / "p.r9uvo", "{\"inteiro\": true}");
    {
        GravacaoAtomica g((d / "p.r9uvo").string());
        g.escrever("{\"pela met", 10);
        // an error here (a full disk, a failed render) leaves before concluir()
    }
    EXPECT_EQ(ler(d / "p.r9uvo"), "{\"inteiro\": true}");
    EXPECT_EQ(arquivosEm(d), 1u);
    // Bytes written over the start (a header whose sizes are known at the end).
    {
        GravacaoAtomica g((d / "p.r9uvo").string());
        g.escrever("RIFF????WAVE", 12);
        g.escreverEm(4, "1234", 4);
        g.concluir();
    }
    EXPECT_EQ(ler(d / "p.r9uvo"), "RIFF1234WAVE");
    fs::remove_all(d);
}

TEST(Gravacao, MotivosEmPortugues) {
    const fs::path d = pasta();
    fs::create_directories(d / "pasta");
    struct Caso {
        fs::path destino;
        const char* motivo;
    };
    for (const Caso& c : {Caso{d / "nao" / "existe.wav", "a pasta não existe"}, Caso{d / "pasta", "é uma pasta"}}) {
        try {
            gravar(c.destino, "x");
            ADD_FAILURE() << c.destino;
        } catch (const ErroGravacao& e) {
            EXPECT_NE(std::string(e.what()).find(c.motivo), std::string::npos) << e.what();
            EXPECT_NE(std::string(e.what()).find(c.destino.string()), std::string::npos) << e.what();
        }
    }
    EXPECT_TRUE(fs::is_directory(d / "pasta"));
    fs::remove_all(d);
}
