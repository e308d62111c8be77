/*
 * Packs a project and the samples it references into one JSON text tagged "r9uvo", and reads such
 * text back. Writing gathers referenced ids with amostrasUsadas and base64-encodes only those
 * samples. Reading checks the tag, loads the project through carregar and decodes each sample.
 * Undecodable data is kept as text so it is saved again unchanged. nomeArquivo turns a project
 * name into a file name.
 */
#include "projeto/arquivo.h"

#include "projeto/normalizar.h"
#include "texto/texto.h"

#include <algorithm>
#include <cctype>

namespace projeto {

namespace {

void usadasDoClipe(const Clipe& c, std::set<std::string>& r) {
    // Only a present, non-null clip sample counts as a reference.
    if (c.amostra && *c.amostra) r.insert(**c.amostra);
}

}  // namespace

// Gathers ids from timeline clips, filled live slots, the instrument's single sample and every
// voice of its sample map. The set removes duplicates.
std::set<std::string> amostrasUsadas(const Projeto& p) {
    std::set<std::string> r;
    for (const auto& f : p.faixas) {
        for (const auto& c : f.clipes) usadasDoClipe(c, r);
        if (f.vivo)
            for (const auto& s : *f.vivo)
                if (s) usadasDoClipe(*s, r);
        if (f.som) {
            if (f.som->amostra && *f.som->amostra) r.insert(**f.som->amostra);
            if (f.som->amostras)
                for (const auto& [voz, id] : *f.som->amostras) r.insert(id);
        }
    }
    return r;
}

static const char* ALFABETO = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

std::string base64(const Bytes& b) {
    std::string r;
    // Every started group of three bytes gives four characters, so 4 bytes give 8.
    r.reserve((b.size() + 2) / 3 * 4);
    size_t i = 0;
    for (; i + 2 < b.size(); i += 3) {
        std::uint32_t v = (b[i] << 16) | (b[i + 1] << 8) | b[i + 2];
        r += ALFABETO[(v >> 18) & 63];
        r += ALFABETO[(v >> 12) & 63];
        r += ALFABETO[(v >> 6) & 63];
        r += ALFABETO[v & 63];
    }
    // One leftover byte gives two characters plus "==". Two leftover bytes give three characters
    // plus "=".
    if (i + 1 == b.size()) {
        std::uint32_t v = b[i] << 16;
        r += ALFABETO[(v >> 18) & 63];
        r += ALFABETO[(v >> 12) & 63];
        r += "==";
    } else if (i + 2 == b.size()) {
        std::uint32_t v = (b[i] << 16) | (b[i + 1] << 8);
        r += ALFABETO[(v >> 18) & 63];
        r += ALFABETO[(v >> 12) & 63];
        r += ALFABETO[(v >> 6) & 63];
        r += '=';
    }
    return r;
}

std::optional<Bytes> deBase64(const std::string& s) {
    int valor[256];
    std::fill(std::begin(valor), std::end(valor), -1);
    for (int i = 0; i < 64; ++i) valor[static_cast<unsigned char>(ALFABETO[i])] = i;
    Bytes r;
    r.reserve(s.size() / 4 * 3);
    std::uint32_t acc = 0;
    int bits = 0, pad = 0, n = 0;
    for (unsigned char ch : s) {
        if (std::isspace(ch)) continue;
        // Padding counts toward the length but adds no bits. Any data character after it makes the
        // decode fail.
        if (ch == '=') {
            ++pad;
            ++n;
            continue;
        }
        if (pad || valor[ch] < 0) return std::nullopt;  // data after padding, or a foreign character
        acc = (acc << 6) | static_cast<std::uint32_t>(valor[ch]);
        bits += 6;
        ++n;
        // A byte is emitted once 8 bits are buffered. High bits lost from acc on the shift are
        // never read. For example, "QQ==" gives 12 bits, one byte and four dropped bits.
        if (bits >= 8) {
            bits -= 8;
            r.push_back(static_cast<std::uint8_t>((acc >> bits) & 0xff));
        }
    }
    // Characters plus padding, whitespace excluded, must be a multiple of four with at most two
    // '='. An empty string passes and gives no bytes.
    if (pad > 2 || n % 4 != 0) return std::nullopt;
    return r;
}

std::string arquivoProjeto(const Projeto& p, const MapaAmostras& amostras) {
    Json j = Json::object();
    j["formato"] = "r9uvo";
    j["projeto"] = paraJson(p);
    Json as = Json::array();
    auto usadas = amostrasUsadas(p);
    for (const auto& [id, a] : amostras) {
        // Samples in the map that the project does not use are left out of the file.
        if (!usadas.count(id)) continue;
        // Data that could not be decoded on load is written back as its original text.
        as.push_back(Json{{"id", a.id}, {"nome", a.nome}, {"dados", a.dadosIlegiveis ? *a.dadosIlegiveis : base64(a.bytes)}});
    }
    j["amostras"] = std::move(as);
    return j.dump();
}

ArquivoLido lerArquivoProjeto(const std::string& texto) {
    Json j = lerJson(texto);
    if (j.is_discarded())
        throw ErroProjeto("Não consegui ler o arquivo: ele não é um projeto da R9 URA (o texto não é JSON válido).");
    const char* naoEh = "Este arquivo não é um projeto da R9 URA.";
    // The file must carry the tag and a project object with a faixas key; any other input gets the
    // same message.
    if (!j.is_object() || !j.contains("formato") || j["formato"] != "r9uvo" || !j.contains("projeto") ||
        !j["projeto"].is_object() || !j["projeto"].contains("faixas"))
        throw ErroProjeto(naoEh);
    ArquivoLido r;
    r.projeto = carregar(j["projeto"]);
    if (j.contains("amostras") && j["amostras"].is_array()) {
        for (const auto& a : j["amostras"]) {
            // Entries without a string id are dropped and counted as ignored.
            if (!a.is_object() || !a.contains("id") || !a["id"].is_string()) {
                ++r.amostrasIgnoradas;
                continue;
            }
            Amostra am;
            am.id = a["id"].get<std::string>();
            am.nome = a.contains("nome") && a["nome"].is_string() ? a["nome"].get<std::string>() : am.id;
            const std::string dados = a.contains("dados") && a["dados"].is_string() ? a["dados"].get<std::string>() : "";
            // Empty data counts as unreadable even though it decodes. Such samples stay in the
            // list with dadosIlegiveis set and are counted as ignored.
            if (auto bytes = deBase64(dados); bytes && !dados.empty()) {
                am.bytes = std::move(*bytes);
            } else {
                am.dadosIlegiveis = dados;
                ++r.amostrasIgnoradas;
            }
            r.amostras.push_back(std::move(am));
        }
    }
    return r;
}

std::string nomeArquivo(const std::string& nome, const std::string& extensao) {
    std::string s;
    for (unsigned char ch : nome) {
        if (ch < 0x20 || ch == 0x7f || std::string_view("\\/:*?\"<>|").find(static_cast<char>(ch)) !=
                                            std::string_view::npos)
            s += '-';
        else
            s += static_cast<char>(ch);
    }
    s = texto::prefixoUtf8(s, 100);  // at most 100 characters
    while (!s.empty() && (s.back() == '.' || s.back() == ' ')) s.pop_back();
    if (s.empty()) s = "Sem nome";
    std::string maius;
    for (char ch : s) maius += static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
    static const char* dispositivos[] = {"CON",  "PRN",  "AUX",  "NUL",  "COM1", "COM2", "COM3", "COM4",
                                         "COM5", "COM6", "COM7", "COM8", "COM9", "LPT1", "LPT2", "LPT3",
                                         "LPT4", "LPT5", "LPT6", "LPT7", "LPT8", "LPT9"};
    // Device names are matched case-insensitively on the part before the first dot. The uppercase
    // copy has the same length, so the insert lands right after the base: "con.txt" becomes
    // "con_.txt" before the extension is added.
    std::string base = maius.substr(0, maius.find('.'));
    for (const char* d : dispositivos)
        if (base == d) {
            s.insert(base.size(), "_");  // "con.txt" is the device too: mark the base name
            break;
        }
    return s + extensao;
}

}  // namespace projeto
