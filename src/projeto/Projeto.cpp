// JSON conversion of the record. Reading is lenient: a known field of the wrong type takes its
// default; fields this code does not know are kept in `extra` and written back after the known
// ones.
#include "projeto/Projeto.h"
#include "projeto/normalizar.h"

#include <cmath>
#include <initializer_list>
#include <string_view>

namespace projeto {

namespace {

using Chaves = std::initializer_list<std::string_view>;

// Copies every member whose key is not in the known list, in file order. r stays null when every
// key is known and becomes an object on its first assignment.
Json extras(const Json& j, Chaves conhecidas) {
    Json r;  // null while there is nothing unknown
    for (auto it = j.begin(); it != j.end(); ++it) {
        bool conhecida = false;
        for (auto c : conhecidas)
            if (it.key() == c) conhecida = true;
        if (!conhecida) r[it.key()] = it.value();
    }
    return r;
}

const Json* campo(const Json& j, const char* k) {
    // Returning nullptr for any non-object lets every reader below take arbitrary JSON and fall
    // back to its default.
    if (!j.is_object()) return nullptr;
    auto it = j.find(k);
    return it == j.end() ? nullptr : &*it;
}

// Whole number from any JSON number without undefined behaviour for huge or non-finite values.
int inteiro(double x, int padrao) {
    // NaN and infinities take the default. Other values are clamped to ±1e9 so the cast is
    // defined, then truncated toward zero: 60.7 gives 60 and -2.5 gives -2.
    if (!std::isfinite(x)) return padrao;
    if (x > 1e9) return 1000000000;
    if (x < -1e9) return -1000000000;
    return static_cast<int>(x);
}

double num(const Json& j, const char* k, double padrao) {
    const Json* v = campo(j, k);
    // A present field of the wrong type, such as "bpm": "120", gives the default exactly as if it
    // were absent.
    return v && v->is_number() ? v->get<double>() : padrao;
}

std::optional<double> optNum(const Json& j, const char* k) {
    const Json* v = campo(j, k);
    // An absent or mistyped field stays empty here, so paraJson leaves it out on the next save.
    if (v && v->is_number()) return v->get<double>();
    return std::nullopt;
}

std::string str(const Json& j, const char* k, const std::string& padrao) {
    const Json* v = campo(j, k);
    return v && v->is_string() ? v->get<std::string>() : padrao;
}

std::optional<std::string> optStr(const Json& j, const char* k) {
    const Json* v = campo(j, k);
    if (v && v->is_string()) return v->get<std::string>();
    return std::nullopt;
}

bool booleano(const Json& j, const char* k, bool padrao) {
    const Json* v = campo(j, k);
    return v && v->is_boolean() ? v->get<bool>() : padrao;
}

std::optional<bool> optBool(const Json& j, const char* k) {
    const Json* v = campo(j, k);
    if (v && v->is_boolean()) return v->get<bool>();
    return std::nullopt;
}

// A string-or-null field: outer optional says present, inner says not null.
std::optional<std::optional<std::string>> optStrNulo(const Json& j, const char* k) {
    const Json* v = campo(j, k);
    // For example, "amostra": "x" gives a present value and "amostra": null gives a present empty
    // value that is written back as null. A number or a missing key gives nullopt, and the field
    // is dropped on save.
    if (!v) return std::nullopt;
    if (v->is_string()) return std::optional<std::string>(v->get<std::string>());
    if (v->is_null()) return std::optional<std::string>();
    return std::nullopt;
}

void poe(Json& j, const char* k, const std::optional<double>& v) {
    // Each poe overload writes nothing for an absent value, so optional fields appear only when
    // they were read or set.
    if (v) j[k] = numero(*v);
}
void poe(Json& j, const char* k, const std::optional<std::string>& v) {
    if (v) j[k] = *v;
}
void poe(Json& j, const char* k, const std::optional<bool>& v) {
    if (v) j[k] = *v;
}
void poe(Json& j, const char* k, const std::optional<std::optional<std::string>>& v) {
    if (!v) return;
    // Writing the inner empty value as JSON null keeps a file's explicit null distinct from a
    // missing field.
    if (*v)
        j[k] = **v;
    else
        j[k] = nullptr;
}

void juntaExtras(Json& j, const Json& extra) {
    // Runs after the known fields are written, so unknown ones follow them. A key in extra that
    // matches one already written replaces that value in place instead of adding an entry.
    if (!extra.is_object()) return;
    for (auto it = extra.begin(); it != extra.end(); ++it) j[it.key()] = it.value();
}

Tom tomDe(const Json& j) {
    Tom t;
    // For example, a root of 2.9 gives 2, and a string root falls back to 9.
    t.raiz = inteiro(num(j, "raiz", 9), 9);
    t.modo = str(j, "modo", "menor");
    t.extra = extras(j, {"raiz", "modo"});
    return t;
}

Json paraJsonTom(const Tom& t) {
    Json j = Json::object();
    j["raiz"] = t.raiz;
    j["modo"] = t.modo;
    juntaExtras(j, t.extra);
    return j;
}

Loop loopDe(const Json& j) {
    Loop l;
    l.ini = num(j, "ini", 0);
    l.fim = num(j, "fim", 8);
    l.ligado = booleano(j, "ligado", false);
    l.extra = extras(j, {"ini", "fim", "ligado"});
    return l;
}

Secao secaoDe(const Json& j) {
    Secao s;
    s.nome = str(j, "nome", "");
    // A missing start stays NaN, which numero writes as null and num reads back as NaN, so the
    // missing state survives a save.
    s.ini = num(j, "ini", NAN);
    s.comp = num(j, "comp", 8);
    s.extra = extras(j, {"nome", "ini", "comp"});
    return s;
}

Master masterDe(const Json& j) {
    Master m;
    m.ligado = booleano(j, "ligado", false);
    m.modo = str(j, "modo", "pista");
    m.extra = extras(j, {"ligado", "modo"});
    return m;
}

}  // namespace

Json numero(double x) {
    if (!std::isfinite(x)) return nullptr;  // as JSON.stringify writes NaN and infinities
    // Whole values below 2^53 in magnitude, where every integer is exact in a double, become int64
    // so the text has no decimal point. 4.0 is written as 4, while 0.25 and 1e20 stay floating.
    if (x == std::floor(x) && std::fabs(x) < 9007199254740992.0)
        return static_cast<std::int64_t>(x);
    return x;
}

// ---------------------------------------------------------------- notes and clips

Nota notaDe(const Json& j) {
    Nota n;
    // A fractional pitch is made whole, so 61.5 becomes 61.
    n.p = inteiro(num(j, "p", 60), 60);
    n.t = num(j, "t", 0);
    n.d = num(j, "d", 1);
    // Velocity stays absent when missing, and Nota::vel then supplies 0.9.
    n.v = optNum(j, "v");
    n.extra = extras(j, {"p", "t", "d", "v"});
    return n;
}

Json paraJson(const Nota& n) {
    Json j = Json::object();
    j["p"] = n.p;
    j["t"] = numero(n.t);
    j["d"] = numero(n.d);
    poe(j, "v", n.v);
    juntaExtras(j, n.extra);
    return j;
}

const Linha* Clipe::linha(const std::string& voz) const {
    // Linear search in file order; returns nullptr when the clip has no pattern or the voice has
    // no row.
    if (!padrao) return nullptr;
    for (const auto& [k, l] : *padrao)
        if (k == voz) return &l;
    return nullptr;
}

Linha& Clipe::linhaMut(const std::string& voz) {
    // Creates the pattern if needed and appends a 16-step silent row for a new voice. The returned
    // reference may be invalidated when another row is appended, since emplace_back can
    // reallocate.
    if (!padrao) padrao.emplace();
    for (auto& [k, l] : *padrao)
        if (k == voz) return l;
    padrao->emplace_back(voz, Linha(16, 0));
    return padrao->back().second;
}

Clipe clipeDe(const Json& j) {
    Clipe c;
    c.id = str(j, "id", "");
    c.ini = num(j, "ini", NAN);  // a clip with no place: the loader drops it (a live slot takes 0)
    c.comp = num(j, "comp", 4);
    c.nome = optStr(j, "nome");
    // A non-object padrao leaves the clip without a pattern. Each row keeps its key, a non-array
    // row becomes empty, and non-number steps become 0, so [1, "x", 2.7] gives 1, 0, 2.
    if (const Json* pj = campo(j, "padrao"); pj && pj->is_object()) {
        c.padrao.emplace();
        for (auto it = pj->begin(); it != pj->end(); ++it) {
            Linha l;
            if (it.value().is_array())
                for (const auto& v : it.value()) l.push_back(v.is_number() ? inteiro(v.get<double>(), 0) : 0);
            c.padrao->emplace_back(it.key(), std::move(l));
        }
    }
    c.len = optNum(j, "len");
    if (const Json* nj = campo(j, "notas"); nj && nj->is_array()) {
        c.notas.emplace();
        // Non-object notes are skipped, so the list can be shorter than the file's array.
        for (const auto& n : *nj)
            if (n.is_object()) c.notas->push_back(notaDe(n));
    }
    c.amostra = optStrNulo(j, "amostra");
    c.bpmOrig = optNum(j, "bpmOrig");
    c.ajustar = optBool(j, "ajustar");
    c.warp = optStr(j, "warp");
    c.repetir = optBool(j, "repetir");
    c.offset = optNum(j, "offset");
    c.ganho = optNum(j, "ganho");
    c.extra = extras(j, {"id", "ini", "comp", "nome", "padrao", "len", "notas", "amostra", "bpmOrig",
                         "ajustar", "warp", "repetir", "offset", "ganho"});
    return c;
}

Json paraJson(const Clipe& c) {
    Json j = Json::object();
    j["id"] = c.id;
    // ini and comp are always written, and a NaN ini becomes null.
    j["ini"] = numero(c.ini);
    j["comp"] = numero(c.comp);
    poe(j, "nome", c.nome);
    if (c.padrao) {
        Json p = Json::object();
        for (const auto& [k, l] : *c.padrao) p[k] = l;
        j["padrao"] = std::move(p);
    }
    poe(j, "len", c.len);
    if (c.notas) {
        Json ns = Json::array();
        for (const auto& n : *c.notas) ns.push_back(paraJson(n));
        j["notas"] = std::move(ns);
    }
    poe(j, "amostra", c.amostra);
    poe(j, "bpmOrig", c.bpmOrig);
    poe(j, "ajustar", c.ajustar);
    poe(j, "warp", c.warp);
    poe(j, "repetir", c.repetir);
    poe(j, "offset", c.offset);
    poe(j, "ganho", c.ganho);
    juntaExtras(j, c.extra);
    return j;
}

// ---------------------------------------------------------------- instrument and effects

Som somDe(const Json& j) {
    Som s;
    s.tom = optNum(j, "tom");
    s.swing = optNum(j, "swing");
    // Only string values are kept as samples; other entries under amostras are dropped.
    if (const Json* a = campo(j, "amostras"); a && a->is_object()) {
        s.amostras.emplace();
        for (auto it = a->begin(); it != a->end(); ++it)
            if (it.value().is_string()) s.amostras->emplace_back(it.key(), it.value().get<std::string>());
    }
    s.preset = optStr(j, "preset");
    s.nome = optStr(j, "nome");
    s.papel = optStr(j, "papel");
    s.forma = optStr(j, "forma");
    s.pos = optNum(j, "pos");
    s.vozes = optNum(j, "vozes");
    s.det = optNum(j, "det");
    s.sub = optNum(j, "sub");
    s.env = optNum(j, "env");
    s.decai = optNum(j, "decai");
    s.corte = optNum(j, "corte");
    s.reso = optNum(j, "reso");
    s.ataque = optNum(j, "ataque");
    s.solta = optNum(j, "solta");
    s.nivel = optNum(j, "nivel");
    s.base = optNum(j, "base");
    s.amostra = optStrNulo(j, "amostra");
    s.raiz = optNum(j, "raiz");
    s.transpor = optNum(j, "transpor");
    s.ini = optNum(j, "ini");
    s.fim = optNum(j, "fim");
    s.modo = optStr(j, "modo");
    s.repetir = optBool(j, "repetir");
    // Every key read above must appear in this list. A missing one would also be copied into
    // extra, and juntaExtras would then overwrite the typed value with the raw one on save.
    s.extra = extras(j, {"tom",   "swing", "amostras", "preset", "nome",   "papel",    "forma",
                         "pos",   "vozes", "det",      "sub",    "env",    "decai",    "corte",
                         "reso",  "ataque", "solta",   "nivel",  "base",   "amostra",  "raiz",
                         "transpor", "ini", "fim",     "modo",   "repetir"});
    return s;
}

Json paraJson(const Som& s) {
    Json j = Json::object();
    // Fields are written in this fixed order rather than the order they were read, so a save can
    // reorder a file's known keys.
    poe(j, "preset", s.preset);
    poe(j, "nome", s.nome);
    poe(j, "papel", s.papel);
    poe(j, "forma", s.forma);
    poe(j, "pos", s.pos);
    poe(j, "vozes", s.vozes);
    poe(j, "det", s.det);
    poe(j, "corte", s.corte);
    poe(j, "reso", s.reso);
    poe(j, "env", s.env);
    poe(j, "tom", s.tom);
    poe(j, "decai", s.decai);
    poe(j, "swing", s.swing);
    if (s.amostras) {
        Json a = Json::object();
        for (const auto& [k, v] : *s.amostras) a[k] = v;
        j["amostras"] = std::move(a);
    }
    poe(j, "amostra", s.amostra);
    poe(j, "raiz", s.raiz);
    poe(j, "transpor", s.transpor);
    poe(j, "ini", s.ini);
    poe(j, "fim", s.fim);
    poe(j, "modo", s.modo);
    poe(j, "repetir", s.repetir);
    poe(j, "ataque", s.ataque);
    poe(j, "solta", s.solta);
    poe(j, "nivel", s.nivel);
    poe(j, "sub", s.sub);
    poe(j, "base", s.base);
    juntaExtras(j, s.extra);
    return j;
}

double Efeito::num(const std::string& nome, double padrao) const {
    // Anything but a finite number, including a missing entry, gives padrao.
    if (!p.is_object()) return padrao;
    auto it = p.find(nome);
    if (it == p.end() || !it->is_number()) return padrao;
    double v = it->get<double>();
    return std::isfinite(v) ? v : padrao;
}

std::string Efeito::texto(const std::string& nome, const std::string& padrao) const {
    if (!p.is_object()) return padrao;
    auto it = p.find(nome);
    if (it == p.end()) return padrao;
    if (it->is_string()) return it->get<std::string>();
    // Numbers pass through numero, so 2.0 returns "2" and 0.5 returns "0.5". Booleans, nulls and
    // objects give padrao.
    if (it->is_number()) return numero(it->get<double>()).dump();
    return padrao;
}

Efeito efeitoDe(const Json& j) {
    Efeito e;
    e.id = str(j, "id", "");
    e.tipo = str(j, "tipo", "");
    e.liga = booleano(j, "liga", true);
    // When p is missing or not an object, it keeps the struct's empty object.
    if (const Json* p = campo(j, "p"); p && p->is_object()) e.p = *p;
    e.extra = extras(j, {"id", "tipo", "liga", "p"});
    return e;
}

Json paraJson(const Efeito& e) {
    Json j = Json::object();
    j["id"] = e.id;
    j["tipo"] = e.tipo;
    j["liga"] = e.liga;
    j["p"] = e.p;
    juntaExtras(j, e.extra);
    return j;
}

// ---------------------------------------------------------------- tracks

const std::vector<Ponto>* Faixa::pontos(const std::string& alvo) const {
    // Returns the first target with that name, or nullptr when there is no automation or no such
    // target.
    if (!autos) return nullptr;
    for (const auto& [k, v] : *autos)
        if (k == alvo) return &v;
    return nullptr;
}

Faixa faixaDe(const Json& j) {
    Faixa f;
    f.id = str(j, "id", "");
    f.tipo = str(j, "tipo", "");
    f.nome = str(j, "nome", "");
    f.cor = str(j, "cor", "#888");
    f.vol = num(j, "vol", 0.8);
    f.pan = num(j, "pan", 0);
    f.mudo = booleano(j, "mudo", false);
    f.solo = booleano(j, "solo", false);
    f.rev = num(j, "rev", 0);
    f.eco = num(j, "eco", 0);
    f.duck = num(j, "duck", 0);
    if (const Json* cs = campo(j, "clipes"); cs && cs->is_array())
        for (const auto& c : *cs)
            if (c.is_object()) f.clipes.push_back(clipeDe(c));
    if (const Json* s = campo(j, "som"); s && s->is_object()) f.som = somDe(*s);
    if (const Json* es = campo(j, "efeitos"); es && es->is_array()) {
        f.efeitos.emplace();
        for (const auto& e : *es)
            if (e.is_object()) f.efeitos->push_back(efeitoDe(e));
    }
    // Each target keeps its name even if no point survives. A point needs an array whose first two
    // items are numbers, so [4, 0.5, 9] becomes (4, 0.5) and [4] is dropped.
    if (const Json* as = campo(j, "autos"); as && as->is_object()) {
        f.autos.emplace();
        for (auto it = as->begin(); it != as->end(); ++it) {
            std::vector<Ponto> pts;
            if (it.value().is_array())
                for (const auto& pt : it.value())
                    if (pt.is_array() && pt.size() >= 2 && pt[0].is_number() && pt[1].is_number())
                        pts.push_back({pt[0].get<double>(), pt[1].get<double>()});
            f.autos->emplace_back(it.key(), std::move(pts));
        }
    }
    f.autoVer = optStr(j, "autoVer");
    f.autoAberta = optBool(j, "autoAberta");
    // Non-object slots become empty slots instead of being skipped, so each clip keeps its slot
    // index.
    if (const Json* vs = campo(j, "vivo"); vs && vs->is_array()) {
        f.vivo.emplace();
        for (const auto& v : *vs) {
            if (v.is_object())
                f.vivo->push_back(clipeDe(v));
            else
                f.vivo->push_back(std::nullopt);
        }
    }
    f.armada = optBool(j, "armada");
    // The file key is "_ativa", while the member is named ativa.
    f.ativa = optBool(j, "_ativa");
    f.extra = extras(j, {"id", "tipo", "nome", "cor", "vol", "pan", "mudo", "solo", "rev", "eco", "duck",
                         "clipes", "som", "efeitos", "autos", "autoVer", "autoAberta", "vivo", "armada",
                         "_ativa"});
    return f;
}

Json paraJson(const Faixa& f) {
    Json j = Json::object();
    j["id"] = f.id;
    j["tipo"] = f.tipo;
    j["nome"] = f.nome;
    j["cor"] = f.cor;
    j["vol"] = numero(f.vol);
    j["pan"] = numero(f.pan);
    j["mudo"] = f.mudo;
    j["solo"] = f.solo;
    j["rev"] = numero(f.rev);
    j["eco"] = numero(f.eco);
    j["duck"] = numero(f.duck);
    // clipes is always written, as an empty array when the track has none.
    Json cs = Json::array();
    for (const auto& c : f.clipes) cs.push_back(paraJson(c));
    j["clipes"] = std::move(cs);
    if (f.som) j["som"] = paraJson(*f.som);
    if (f.efeitos) {
        Json es = Json::array();
        for (const auto& e : *f.efeitos) es.push_back(paraJson(e));
        j["efeitos"] = std::move(es);
    }
    if (f.autos) {
        Json as = Json::object();
        for (const auto& [k, pts] : *f.autos) {
            Json l = Json::array();
            // Each point is written as a two-item array, the shape faixaDe accepts.
            for (const auto& p : pts) l.push_back(Json::array({numero(p.casa), numero(p.valor)}));
            as[k] = std::move(l);
        }
        j["autos"] = std::move(as);
    }
    poe(j, "autoVer", f.autoVer);
    poe(j, "autoAberta", f.autoAberta);
    if (f.vivo) {
        Json vs = Json::array();
        // Empty slots are written as null so slot positions survive a round trip.
        for (const auto& v : *f.vivo) vs.push_back(v ? paraJson(*v) : Json(nullptr));
        j["vivo"] = std::move(vs);
    }
    poe(j, "armada", f.armada);
    poe(j, "_ativa", f.ativa);
    juntaExtras(j, f.extra);
    return j;
}

// ---------------------------------------------------------------- project

Faixa* Projeto::faixa(const std::string& id) {
    // Returns the first track with that id, or nullptr. The pointer is invalidated by anything
    // that reallocates faixas.
    for (auto& f : faixas)
        if (f.id == id) return &f;
    return nullptr;
}

const Faixa* Projeto::faixa(const std::string& id) const {
    for (const auto& f : faixas)
        if (f.id == id) return &f;
    return nullptr;
}

Projeto projetoDe(const Json& j) {
    Projeto p;
    p.versao = num(j, "versao", 1);
    p.nome = str(j, "nome", "Faixa nova");
    p.bpm = num(j, "bpm", 124);
    // tom, loop and master are replaced only when the file has an object there; otherwise the
    // struct defaults stay.
    if (const Json* t = campo(j, "tom"); t && t->is_object()) p.tom = tomDe(*t);
    p.compassos = num(j, "compassos", 64);
    p.mestre = num(j, "mestre", 0.85);
    if (const Json* l = campo(j, "loop"); l && l->is_object()) p.loop = loopDe(*l);
    if (const Json* ss = campo(j, "secoes"); ss && ss->is_array())
        for (const auto& s : *ss)
            if (s.is_object()) p.secoes.push_back(secaoDe(s));
    if (const Json* fs = campo(j, "faixas"); fs && fs->is_array())
        for (const auto& f : *fs)
            if (f.is_object()) p.faixas.push_back(faixaDe(f));
    if (const Json* m = campo(j, "master"); m && m->is_object()) p.master = masterDe(*m);
    p.nuvemId = optStr(j, "nuvemId");
    p.extra = extras(j, {"versao", "nome", "bpm", "tom", "compassos", "mestre", "loop", "secoes", "faixas",
                         "master", "nuvemId"});
    return p;
}

Json paraJson(const Projeto& p) {
    Json j = Json::object();
    // Version, name, tempo, key, loop and sections are always written, even when the source
    // omitted them.
    j["versao"] = numero(p.versao);
    j["nome"] = p.nome;
    j["bpm"] = numero(p.bpm);
    j["tom"] = paraJsonTom(p.tom);
    j["compassos"] = numero(p.compassos);
    j["mestre"] = numero(p.mestre);
    Json l = Json::object();
    l["ini"] = numero(p.loop.ini);
    l["fim"] = numero(p.loop.fim);
    l["ligado"] = p.loop.ligado;
    juntaExtras(l, p.loop.extra);
    j["loop"] = std::move(l);
    Json ss = Json::array();
    for (const auto& s : p.secoes) {
        Json sj = Json::object();
        sj["nome"] = s.nome;
        sj["ini"] = numero(s.ini);
        sj["comp"] = numero(s.comp);
        juntaExtras(sj, s.extra);
        ss.push_back(std::move(sj));
    }
    j["secoes"] = std::move(ss);
    Json fs = Json::array();
    for (const auto& f : p.faixas) fs.push_back(paraJson(f));
    j["faixas"] = std::move(fs);
    // master is written only when present.
    if (p.master) {
        Json m = Json::object();
        m["ligado"] = p.master->ligado;
        m["modo"] = p.master->modo;
        juntaExtras(m, p.master->extra);
        j["master"] = std::move(m);
    }
    poe(j, "nuvemId", p.nuvemId);
    juntaExtras(j, p.extra);
    return j;
}

std::string paraTexto(const Projeto& p) { return paraJson(p).dump(); }

Projeto deTexto(const std::string& texto) {
    // A discarded result means the text did not parse. Valid JSON that is not an object, such as
    // an array, is rejected separately.
    Json j = lerJson(texto);
    if (j.is_discarded()) throw ErroProjeto("O texto do projeto não é JSON válido.");
    if (!j.is_object()) throw ErroProjeto("Este arquivo não é um projeto da R9 URA.");
    return projetoDe(j);
}

}  // namespace projeto
