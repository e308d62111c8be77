/*
 * Serves the screen and the bridge over cpp-httplib on loopback. A pre-routing handler adds
 * headers to every response, refuses a foreign Host, Origin or Sec-Fetch-Site, and requires the
 * session key under /ponte/ before any route runs. Commands go to the Laco and are awaited for up
 * to 30 s, and files go to and from its shelf. Event streams are Fluxo queues kept in a list under
 * mFluxos: evento() appends to them and wakes their providers, which drain them onto each
 * connection. ligar() must come before ouvir(), and parar() closes the streams before it stops the
 * server.
 */
#include "host/Servidor.h"

#include "app/Laco.h"
#include "host/web.h"

#include <httplib.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <fstream>
#include <iterator>
#include <list>
#include <mutex>
#include <stdexcept>

namespace host {

namespace {

// Limits per client: 16 open streams, 8 MiB (8u<<20) queued per stream before that stream is
// closed, 16 MiB of command JSON, and 1 GiB per upload, which is also set as the server's payload
// limit.
constexpr std::size_t MAX_FLUXOS = 16;               // open event streams
constexpr std::size_t MAX_FILA_FLUXO = 8u << 20;      // bytes waiting for a slow reader
constexpr std::size_t MAX_INVOCAR = 16u << 20;        // a command's JSON
constexpr std::size_t MAX_ENVIO = 1024u << 20;        // a file sent to the shelf
const char* const CSP =
    "default-src 'self'; script-src 'self'; style-src 'self'; img-src 'self' data: blob:; "
    "media-src 'self' blob:; connect-src 'self'; object-src 'none'; base-uri 'none'; form-action 'none'; "
    "frame-ancestors 'none'";

// Differences are ORed over every byte instead of returning at the first mismatch, so the time
// taken depends only on the length. Unequal lengths return at once.
bool iguaisTempoConstante(const std::string& a, const std::string& b) {
    if (a.size() != b.size()) return false;
    unsigned char d = 0;
    for (std::size_t i = 0; i < a.size(); ++i) d |= static_cast<unsigned char>(a[i] ^ b[i]);
    return d == 0;
}

// Percent-encodes a name for Content-Disposition's filename*=UTF-8'' form. Letters, digits, '.',
// '-' and '_' pass, and every other byte, including each byte of a UTF-8 sequence, becomes %XX; "a
// b.wav" becomes "a%20b.wav".
std::string porcento(const std::string& s) {
    static const char* HEX = "0123456789ABCDEF";
    std::string r;
    for (unsigned char c : s) {
        if (std::isalnum(c) || c == '.' || c == '-' || c == '_') {
            r += static_cast<char>(c);
        } else {
            r += '%';
            r += HEX[c >> 4];
            r += HEX[c & 15];
        }
    }
    return r;
}

void json(httplib::Response& res, int status, const app::Json& j) {
    res.status = status;
    res.set_content(j.dump(-1, ' ', false, app::Json::error_handler_t::replace), "application/json; charset=utf-8");
}

// One open event stream: what is waiting to be written to it.
struct Fluxo {
    std::mutex m;
    std::condition_variable cv;
    std::string fila;
    bool fechado = false;
};

}  // namespace

// Counts brackets in one pass, ignoring those inside string literals by tracking quotes and
// backslash escapes, and fails as soon as the depth exceeds max. With max 2, "[[1]]" passes,
// "[[[1]]]" fails at the third '[', and "[\"[[[\"]" passes. Malformed text is left for the parser
// to reject.
bool profundidadeJsonOk(const std::string& texto, int max) {
    int d = 0;
    bool emTexto = false, escape = false;
    for (char c : texto) {
        if (emTexto) {
            if (escape)
                escape = false;
            else if (c == '\\')
                escape = true;
            else if (c == '"')
                emTexto = false;
        } else if (c == '"') {
            emTexto = true;
        } else if (c == '[' || c == '{') {
            if (++d > max) return false;
        } else if (c == ']' || c == '}') {
            --d;
        }
    }
    return true;
}

struct Servidor::Impl {
    OpcoesServidor o;
    httplib::Server svr;
    int porta = 0;
    std::string chave;
    app::Laco* laco = nullptr;
    std::mutex mFluxos;
    std::list<std::shared_ptr<Fluxo>> fluxos;
    std::atomic<bool> parando{false};

    bool hostOk(const httplib::Request& req) const {
        const std::string h = req.get_header_value("Host");
        const std::string p = ":" + std::to_string(porta);
        if (h != "127.0.0.1" + p && h != "localhost" + p) return false;
        if (req.has_header("Origin")) {
            const std::string origem = req.get_header_value("Origin");
            if (origem != "http://127.0.0.1" + p && origem != "http://localhost" + p) return false;
        }
        // A browser tells where a request comes from; only our own pages may use the bridge.
        const std::string site = req.get_header_value("Sec-Fetch-Site");
        if (!site.empty() && site != "same-origin" && site != "none") return false;
        return true;
    }

    // The header wins; ?chave= is read only when the header is absent or empty, for clients such
    // as EventSource that cannot set headers.
    bool chaveOk(const httplib::Request& req) const {
        std::string dada = req.get_header_value("X-R9-Chave");
        if (dada.empty() && req.has_param("chave")) dada = req.get_param_value("chave");
        return iguaisTempoConstante(dada, chave);
    }

    // The leading slash is dropped, and any path holding ".." or a backslash gets 404 before the
    // disk or the table is touched. With pastaWeb set, each request reads the file fresh from that
    // folder; otherwise the file comes from the embedded table.
    void servirArquivo(const httplib::Request& req, httplib::Response& res) {
        std::string caminho = req.path;
        if (caminho.empty() || caminho == "/") caminho = "/index.html";
        caminho.erase(0, 1);
        if (caminho.find("..") != std::string::npos || caminho.find('\\') != std::string::npos) {
            res.status = 404;
            return;
        }
        if (!o.pastaWeb.empty()) {
            std::ifstream f(o.pastaWeb + "/" + caminho, std::ios::binary);
            if (!f) {
                res.status = 404;
                return;
            }
            std::string dados((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
            res.set_content(dados, web::tipoDe(caminho));
            return;
        }
        const web::Embutido* e = web::achar(caminho);
        if (!e) {
            res.status = 404;
            res.set_content("Não encontrado.", "text/plain; charset=utf-8");
            return;
        }
        // Clients that accept Brotli get the stored bytes as they are. Others get them decoded, or
        // a 500 when decoding fails.
        if (req.get_header_value("Accept-Encoding").find("br") != std::string::npos) {
            res.set_header("Content-Encoding", "br");
            res.set_content(reinterpret_cast<const char*>(e->dados), e->tamanho, e->tipo);
        } else if (auto s = web::descomprimir(*e)) {
            res.set_content(*s, e->tipo);
        } else {
            res.status = 500;
        }
        res.set_header("Vary", "Accept-Encoding");
    }

    // Size and depth are checked before parsing, and parse with exceptions off returns a discarded
    // value on bad JSON. The pool thread then blocks on the Laco's future for up to 30 s and
    // answers 503 if it is not ready. A result is sent with 200 whatever it holds.
    void invocar(const httplib::Request& req, httplib::Response& res) {
        if (req.body.size() > MAX_INVOCAR || !profundidadeJsonOk(req.body))
            return json(res, 400, {{"erro", "Pedido grande ou aninhado demais."}});
        app::Json pedido = app::Json::parse(req.body, nullptr, false);
        if (pedido.is_discarded() || !pedido.is_object() || !pedido.contains("comando") || !pedido["comando"].is_string())
            return json(res, 400, {{"erro", "Pedido inválido: falta o comando."}});
        app::Json args = pedido.contains("args") ? pedido["args"] : app::Json::object();
        auto futuro = laco->invocar(pedido["comando"].get<std::string>(), std::move(args));
        if (futuro.wait_for(std::chrono::seconds(30)) != std::future_status::ready)
            return json(res, 503, {{"erro", "O programa não respondeu a tempo."}});
        json(res, 200, futuro.get());
    }

    // A 17th stream is refused with 503. httplib calls the provider repeatedly on this
    // connection's thread, and each call waits up to 2 s. It returns false to end the response
    // when the stream is closed or the server is stopping; otherwise it takes the whole queue by
    // swap and writes it. The done callback removes the Fluxo from the list however the stream
    // ended.
    void eventos(httplib::Response& res) {
        auto f = std::make_shared<Fluxo>();
        {
            std::lock_guard<std::mutex> trava(mFluxos);
            if (fluxos.size() >= MAX_FLUXOS) {
                res.status = 503;
                res.set_content("Telas demais abertas.", "text/plain; charset=utf-8");
                return;
            }
            fluxos.push_back(f);
        }
        f->fila = "retry: 1000\n\n";
        res.set_header("Cache-Control", "no-store");
        res.set_chunked_content_provider(
            "text/event-stream",
            [this, f](std::size_t, httplib::DataSink& sink) {
                std::string dados;
                {
                    std::unique_lock<std::mutex> trava(f->m);
                    f->cv.wait_for(trava, std::chrono::seconds(2),
                                   [&] { return !f->fila.empty() || f->fechado || parando.load(); });
                    if (f->fechado || parando) return false;
                    dados.swap(f->fila);
                }
                if (dados.empty()) dados = ": \n\n";  // keeps the line open, and finds closed ones
                if (!sink.is_writable() || !sink.write(dados.data(), dados.size())) return false;
                return true;
            },
            [this, f](bool) {
                std::lock_guard<std::mutex> trava(mFluxos);
                fluxos.remove(f);
            });
    }

    void enviar(const httplib::Request& req, httplib::Response& res) {
        if (req.body.size() > MAX_ENVIO) return json(res, 413, {{"erro", "Arquivo grande demais."}});
        const std::string nome = req.has_param("nome") ? req.get_param_value("nome") : "arquivo";
        std::vector<std::uint8_t> bytes(req.body.begin(), req.body.end());
        const std::string id = laco->arquivos().por(nome, req.get_header_value("Content-Type"), std::move(bytes));
        json(res, 200, {{"arquivo", id}, {"nome", nome}, {"bytes", req.body.size()}});
    }

    void baixar(const httplib::Request& req, httplib::Response& res) {
        const std::string id = req.matches.size() > 1 ? std::string(req.matches[1]) : std::string();
        auto a = laco->arquivos().pegar(id);
        if (!a) return json(res, 404, {{"erro", "Esse arquivo não está mais aqui."}});
        res.set_header("Content-Disposition", "attachment; filename*=UTF-8''" + porcento(a->nome));
        res.set_content(reinterpret_cast<const char*>(a->bytes->data()), a->bytes->size(),
                        a->tipo.empty() ? "application/octet-stream" : a->tipo.c_str());
    }
};

// Each open stream and each waiting command holds one of the pool's 48 threads for as long as it
// lasts. Handlers capture s by reference; Impl lives on the heap behind impl_, so its address
// stays fixed.
Servidor::Servidor(const OpcoesServidor& o) : impl_(std::make_unique<Impl>()) {
    Impl& s = *impl_;
    s.o = o;
    s.chave = o.chave.empty() ? app::hexAleatorio(16) : o.chave;
    s.svr.new_task_queue = [] { return new httplib::ThreadPool(48); };
    s.svr.set_keep_alive_timeout(2);
    s.svr.set_tcp_nodelay(true);  // small answers leave at once, not after the peer's delayed ack
    s.svr.set_payload_max_length(MAX_ENVIO);
    // Headers are set first so that refusals carry them too. Host and Origin are checked for every
    // path, but the key only under /ponte/, and Unhandled lets routing continue.
    s.svr.set_pre_routing_handler([&s](const httplib::Request& req, httplib::Response& res) {
        res.set_header("X-Content-Type-Options", "nosniff");
        res.set_header("Referrer-Policy", "no-referrer");
        res.set_header("Content-Security-Policy", CSP);
        res.set_header("Cache-Control", "no-store");
        if (!s.hostOk(req)) {
            res.status = 403;
            res.set_content("Endereço ou origem recusados.", "text/plain; charset=utf-8");
            return httplib::Server::HandlerResponse::Handled;
        }
        if (req.path.rfind("/ponte/", 0) == 0 && !s.chaveOk(req)) {
            json(res, 403, {{"erro", "Chave da sessão ausente ou errada."}});
            return httplib::Server::HandlerResponse::Handled;
        }
        return httplib::Server::HandlerResponse::Unhandled;
    });
    s.svr.Post("/ponte/invocar", [&s](const httplib::Request& req, httplib::Response& res) { s.invocar(req, res); });
    s.svr.Get("/ponte/eventos", [&s](const httplib::Request&, httplib::Response& res) { s.eventos(res); });
    s.svr.Post("/ponte/enviar", [&s](const httplib::Request& req, httplib::Response& res) { s.enviar(req, res); });
    s.svr.Get(R"(/ponte/baixar/([0-9a-f]{32}))",
              [&s](const httplib::Request& req, httplib::Response& res) { s.baixar(req, res); });
    s.svr.Get(R"(/.*)", [&s](const httplib::Request& req, httplib::Response& res) { s.servirArquivo(req, res); });

    if (o.porta == 0) {
        s.porta = s.svr.bind_to_any_port("127.0.0.1");
    } else {
        s.porta = s.svr.bind_to_port("127.0.0.1", o.porta) ? o.porta : -1;
    }
    if (s.porta <= 0)
        throw std::runtime_error("não consegui abrir a porta " + std::to_string(o.porta) + " em 127.0.0.1 (em uso?)");
}

Servidor::~Servidor() { parar(); }

void Servidor::ligar(app::Laco& laco) { impl_->laco = &laco; }
int Servidor::porta() const { return impl_->porta; }
const std::string& Servidor::chave() const { return impl_->chave; }

std::string Servidor::endereco() const {
    return "http://127.0.0.1:" + std::to_string(impl_->porta) + "/#chave=" + impl_->chave;
}

void Servidor::ouvir() { impl_->svr.listen_after_bind(); }

// Streams are closed and notified first, so providers blocked in wait_for return false and free
// their threads; only then does the listening loop stop. mFluxos is taken before each f->m, the
// same order evento() uses.
void Servidor::parar() {
    impl_->parando = true;
    {
        std::lock_guard<std::mutex> trava(impl_->mFluxos);
        for (auto& f : impl_->fluxos) {
            std::lock_guard<std::mutex> t(f->m);
            f->fechado = true;
            f->cv.notify_all();
        }
    }
    impl_->svr.stop();
}

// The SSE message is built once, then appended to each stream while holding mFluxos and the
// stream's own lock. A stream whose queue would pass 8 MiB is closed instead of growing: it loses
// this line, and its provider ends the response.
void Servidor::evento(const std::string& nome, const app::Json& dados) {
    const std::string linha = "data: " +
                              app::Json{{"evento", nome}, {"dados", dados}}.dump(-1, ' ', false,
                                                                               app::Json::error_handler_t::replace) +
                              "\n\n";
    std::lock_guard<std::mutex> trava(impl_->mFluxos);
    for (auto& f : impl_->fluxos) {
        std::lock_guard<std::mutex> t(f->m);
        if (f->fila.size() + linha.size() > MAX_FILA_FLUXO) {
            f->fechado = true;  // a reader that stopped reading: it reconnects and asks for the state
        } else {
            f->fila += linha;
        }
        f->cv.notify_all();
    }
}

}  // namespace host
