/*
 * Stores CBOR-encoded JSON values in one SQLite table, kv, keyed by text. Each public call opens a
 * fresh connection through abrir, which also creates the folder and the table. The call does its
 * work and closes the connection through Banco's destructor. The path comes from usarArmazem's
 * override when one is set, otherwise from environment variables. Failures of any kind end as
 * false, nullopt or an empty list, never an exception.
 */
#include "app/armazem.h"

#include <sqlite3.h>

#include <cstdlib>
#include <filesystem>
#include <mutex>

namespace app {

namespace {

// Guards caminhoFixo, which usarArmazem may set while another thread reads it.
std::mutex mutexCaminho;
std::string caminhoFixo;

// Closes the connection on every exit path, including a failed open, since sqlite3_open_v2 can
// leave a handle that still needs closing.
struct Banco {
    sqlite3* db = nullptr;
    ~Banco() {
        if (db) sqlite3_close_v2(db);
    }
};

bool abrir(Banco& b) {
    std::string caminho = caminhoArmazem();
    // An empty path means no data folder could be found, and every caller then reports failure.
    if (caminho.empty()) return false;
    std::error_code ec;
    // The error is ignored here; if the folder cannot be made, the open below fails instead.
    std::filesystem::create_directories(std::filesystem::path(caminho).parent_path(), ec);
    if (sqlite3_open_v2(caminho.c_str(), &b.db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr) != SQLITE_OK)
        return false;
    // A write lock held by another connection is retried for up to 3 seconds before SQLite reports
    // busy.
    sqlite3_busy_timeout(b.db, 3000);
    return sqlite3_exec(b.db, "CREATE TABLE IF NOT EXISTS kv (chave TEXT PRIMARY KEY, valor BLOB NOT NULL)",
                        nullptr, nullptr, nullptr) == SQLITE_OK;
}

}  // namespace

std::string caminhoArmazem() {
    {
        std::lock_guard<std::mutex> l(mutexCaminho);
        // Only the override is read under the lock; the environment lookup below runs without it.
        if (!caminhoFixo.empty()) return caminhoFixo;
    }
    std::filesystem::path pasta;
    // R9URA_DADOS names the folder itself, while XDG_DATA_HOME and HOME get an r9ura subfolder,
    // and APPDATA comes last. For example, HOME=/h with the first two unset gives
    // /h/.local/share/r9ura/r9-uvo.sqlite.
    if (const char* d = std::getenv("R9URA_DADOS"); d && *d)
        pasta = d;
    else if (const char* x = std::getenv("XDG_DATA_HOME"); x && *x)
        pasta = std::filesystem::path(x) / "r9ura";
    else if (const char* h = std::getenv("HOME"); h && *h)
        pasta = std::filesystem::path(h) / ".local" / "share" / "r9ura";
    else if (const char* u = std::getenv("APPDATA"); u && *u)
        pasta = std::filesystem::path(u) / "r9ura";
    else
        return {};
    return (pasta / "r9-uvo.sqlite").string();
}

void usarArmazem(const std::string& caminho) {
    std::lock_guard<std::mutex> l(mutexCaminho);
    caminhoFixo = caminho;
}

bool guardar(const std::string& chave, const Json& valor) { return gravarLote({{chave, valor}}, {}); }

bool gravarLote(const std::vector<std::pair<std::string, Json>>& escrever, const std::vector<std::string>& apagar) {
    try {
        Banco b;
        if (!abrir(b)) return false;
        // BEGIN IMMEDIATE takes the write lock up front, so a conflict shows up here, after the
        // busy timeout, rather than partway through the writes.
        if (sqlite3_exec(b.db, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr) != SQLITE_OK) return false;
        bool ok = true;
        sqlite3_stmt* st = nullptr;
        if (!escrever.empty()) {
            ok = sqlite3_prepare_v2(b.db, "INSERT OR REPLACE INTO kv (chave, valor) VALUES (?1, ?2)", -1, &st,
                                    nullptr) == SQLITE_OK;
            // Testing ok in the loop condition stops at the first failed bind or step; the rest
            // are skipped and the whole batch is rolled back.
            for (size_t i = 0; ok && i < escrever.size(); ++i) {
                // CBOR keeps Json::binary values as raw bytes, which a text dump would not.
                const std::vector<std::uint8_t> dados = Json::to_cbor(escrever[i].second);
                const std::string& chave = escrever[i].first;
                ok = sqlite3_bind_text(st, 1, chave.data(), static_cast<int>(chave.size()), SQLITE_TRANSIENT) ==
                         SQLITE_OK &&
                     sqlite3_bind_blob64(st, 2, dados.data(), dados.size(), SQLITE_TRANSIENT) == SQLITE_OK &&
                     sqlite3_step(st) == SQLITE_DONE;
                // The reset lets the one prepared statement run again with the next bindings.
                sqlite3_reset(st);
            }
            sqlite3_finalize(st);
            st = nullptr;
        }
        if (ok && !apagar.empty()) {
            ok = sqlite3_prepare_v2(b.db, "DELETE FROM kv WHERE chave = ?1", -1, &st, nullptr) == SQLITE_OK;
            for (size_t i = 0; ok && i < apagar.size(); ++i) {
                ok = sqlite3_bind_text(st, 1, apagar[i].data(), static_cast<int>(apagar[i].size()),
                                       SQLITE_TRANSIENT) == SQLITE_OK &&
                     sqlite3_step(st) == SQLITE_DONE;
                sqlite3_reset(st);
            }
            sqlite3_finalize(st);
        }
        if (!ok) {
            // Rolling back means a partly applied batch never becomes visible.
            sqlite3_exec(b.db, "ROLLBACK", nullptr, nullptr, nullptr);
            return false;
        }
        return sqlite3_exec(b.db, "COMMIT", nullptr, nullptr, nullptr) == SQLITE_OK;
    } catch (...) {
        return false;
    }
}

std::vector<std::string> chaves(const std::string& prefixo) {
    std::vector<std::string> r;
    try {
        Banco b;
        if (!abrir(b)) return r;
        sqlite3_stmt* st = nullptr;
        // The prefix is compared with substr over its own length rather than LIKE, so % and _ in
        // it match literally. An empty prefix compares '' with '' and so lists every key.
        if (sqlite3_prepare_v2(b.db, "SELECT chave FROM kv WHERE substr(chave, 1, ?2) = ?1 ORDER BY chave", -1, &st,
                               nullptr) != SQLITE_OK)
            return r;
        sqlite3_bind_text(st, 1, prefixo.data(), static_cast<int>(prefixo.size()), SQLITE_TRANSIENT);
        sqlite3_bind_int(st, 2, static_cast<int>(prefixo.size()));
        while (sqlite3_step(st) == SQLITE_ROW)
            r.emplace_back(reinterpret_cast<const char*>(sqlite3_column_text(st, 0)),
                           static_cast<size_t>(sqlite3_column_bytes(st, 0)));
        sqlite3_finalize(st);
    } catch (...) {
        r.clear();
    }
    return r;
}

std::optional<Json> ler(const std::string& chave) {
    try {
        Banco b;
        if (!abrir(b)) return std::nullopt;
        sqlite3_stmt* st = nullptr;
        if (sqlite3_prepare_v2(b.db, "SELECT valor FROM kv WHERE chave = ?1", -1, &st, nullptr) != SQLITE_OK)
            return std::nullopt;
        std::optional<Json> r;
        sqlite3_bind_text(st, 1, chave.data(), static_cast<int>(chave.size()), SQLITE_TRANSIENT);
        if (sqlite3_step(st) == SQLITE_ROW) {
            const auto* p = static_cast<const std::uint8_t*>(sqlite3_column_blob(st, 0));
            int n = sqlite3_column_bytes(st, 0);
            // With strict parsing and exceptions off, malformed bytes yield a discarded value
            // instead of throwing, and that becomes nullopt.
            Json v = Json::from_cbor(p, p + n, true, false);
            if (!v.is_discarded()) r = std::move(v);
        }
        sqlite3_finalize(st);
        return r;
    } catch (...) {
        return std::nullopt;
    }
}

}  // namespace app
