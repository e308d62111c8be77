// The arrangement's and the live view's rules and commands.
#include "app/arranjo.h"

#include "app/Aplicacao.h"
#include "app/args.h"
#include "projeto/catalogo.h"
#include "projeto/fabrica.h"
#include "projeto/normalizar.h"
#include "projeto/teoria.h"

#include <algorithm>
#include <cmath>
#include <map>

namespace app {

namespace arranjo {

using projeto::Clipe;
using projeto::Faixa;
using projeto::Projeto;

// Builds the part of clip o that starts at bar ini and lasts comp bars, beginning desloc bars into
// o, with a fresh id. For a note clip, the loop of T steps (len bars, defaulting to the smaller of
// 4 and o.comp, times PASSOS) is rotated so the tail starts where o would be at that point. If T
// is 64 and the shift is 48, a note at step 50 moves to 2, and one at 10 moves to 26.
Clipe cauda(const Projeto& p, const Faixa& f, const Clipe& o, double ini, double comp, double desloc) {
    Clipe c = o;
    c.id = projeto::novoId("c");
    c.ini = ini;
    c.comp = comp;
    if (projeto::temNotas(f) && c.notas) {
        const double T = c.len.value_or(std::min(4.0, o.comp)) * projeto::PASSOS;
        if (T > 0) {
            const double s = std::fmod(desloc * projeto::PASSOS, T);
            // Adding T before fmod keeps the result non-negative when n.t is below the shift.
            for (auto& n : *c.notas) n.t = std::fmod(n.t - s + T, T);
        }
    } else if (f.tipo == "audio") {
        // r applies only when ajustar is on and bpmOrig is positive. For example, 120 bpm over 100
        // gives 1.2, so each bar skipped advances the source by 1.2 bars' worth of seconds;
        // 240/bpm is one four-beat bar, 2 s at 120 bpm.
        const double r = c.ajustar.value_or(false) && c.bpmOrig && *c.bpmOrig > 0 ? p.bpm / *c.bpmOrig : 1.0;
        c.offset = c.offset.value_or(0) + desloc * (240.0 / p.bpm) * r;
    }
    return c;
}

// Makes clip cid win over every other clip of track fi that it overlaps. A clip starting earlier
// is shortened, and split off with a tail if it also runs past cid's end. One starting inside but
// ending after becomes that tail, and one wholly inside is removed. Example: a new clip at bars
// 4–8 over an old one at 2–10 leaves the old one at 2–4 and adds a tail at 8–10.
void resolverSobreposicao(Projeto& p, std::size_t fi, const std::string& cid) {
    Faixa& f = p.faixas[fi];
    auto& cl = f.clipes;
    const auto it = std::find_if(cl.begin(), cl.end(), [&](const Clipe& c) { return c.id == cid; });
    if (it == cl.end()) return;
    // e is the exclusive end bar of the winning clip.
    const double ini = it->ini, e = it->ini + it->comp;
    // In place: only the clips under the new one move in the list.
    for (std::size_t k = 0; k < cl.size(); ++k) {
        Clipe& o = cl[k];
        if (o.id == cid) continue;
        const double oe = o.ini + o.comp;
        // Edges that only touch (oe == ini or o.ini == e) do not count as overlap.
        if (oe <= ini || o.ini >= e) continue;
        if (o.ini < ini) {
            if (oe > e) {
                Clipe resto = cauda(p, f, o, e, oe - e, e - o.ini);
                o.comp = ini - o.ini;
                cl.insert(cl.begin() + static_cast<std::ptrdiff_t>(k) + 1, std::move(resto));
                // Skips the inserted tail, which starts at e and cannot overlap.
                ++k;
            } else {
                o.comp = ini - o.ini;
            }
        } else if (oe > e) {
            // The tail replaces the old clip in place, under a new id.
            cl[k] = cauda(p, f, o, e, oe - e, e - o.ini);
        } else {
            cl.erase(cl.begin() + static_cast<std::ptrdiff_t>(k));  // wholly under the new clip
            // Stepping back makes the element that slid into k get checked; at k 0 the unsigned
            // wrap is undone by the loop's ++k.
            --k;
        }
    }
}

// Shortens the song by 8 bars. Clips and sections starting at or past the new end go, the rest are
// cut to it, and the loop is pulled inside. Returns false and changes nothing when the song has 8
// bars or fewer.
bool tirarOitoCompassos(Projeto& p) {
    if (p.compassos <= 8) return false;
    const double fim = p.compassos - 8;
    p.compassos = fim;
    for (auto& f : p.faixas) {
        std::erase_if(f.clipes, [fim](const Clipe& c) { return c.ini >= fim; });
        for (auto& c : f.clipes) c.comp = std::min(c.comp, fim - c.ini);
        // Automation past the end would never play, but it stays: "+8" gives it back.
    }
    std::erase_if(p.secoes, [fim](const projeto::Secao& s) { return s.ini >= fim; });
    for (auto& s : p.secoes) s.comp = std::min(s.comp, fim - s.ini);
    p.loop.fim = std::min(p.loop.fim, fim);
    // The loop keeps at least one bar. For example, a loop at 20–24 in a song cut to 16 bars
    // becomes 15–16.
    p.loop.ini = std::min(p.loop.ini, p.loop.fim - 1);
    return true;
}

// A fingerprint of what a clip plays, ignoring its id and start bar. It takes the listed fields
// from the clip's JSON form, with absent ones as null, dumped to text, so equal content gives
// equal strings.
std::string chaveClipe(const Clipe& c) {
    const projeto::Json j = projeto::paraJson(c);
    projeto::Json k = projeto::Json::array();
    for (const char* campo : {"comp", "len", "padrao", "notas", "amostra", "offset", "bpmOrig"})
        k.push_back(j.contains(campo) ? j[campo] : projeto::Json(nullptr));
    return k.dump();
}

namespace {

// The arrangement clips of a track that its live column does not hold yet (by fingerprint, in
// order of start bar, as many as the column has room for).
std::vector<const Clipe*> novosParaVivo(const Faixa& f) {
    std::vector<const Clipe*> r;
    // n counts every slot, empty ones included, so empty slots also use up the column's room.
    std::size_t n = f.vivo ? f.vivo->size() : 0;
    if (n >= MAX_SLOTS || f.clipes.empty()) return r;
    std::vector<const Clipe*> ordem;
    for (const auto& c : f.clipes) ordem.push_back(&c);
    // stable_sort keeps list order among clips that start on the same bar.
    std::stable_sort(ordem.begin(), ordem.end(), [](const Clipe* a, const Clipe* b) { return a->ini < b->ini; });
    std::vector<std::string> chaves;
    if (f.vivo)
        for (const auto& s : *f.vivo)
            if (s) chaves.push_back(chaveClipe(*s));
    for (const Clipe* c : ordem) {
        if (n >= MAX_SLOTS) break;
        std::string k = chaveClipe(*c);
        // Each accepted key is added to chaves, so repeats inside the arrangement itself are
        // skipped too.
        if (std::find(chaves.begin(), chaves.end(), k) != chaves.end()) continue;
        chaves.push_back(std::move(k));
        r.push_back(c);
        ++n;
    }
    return r;
}

}  // namespace

// Appends copies of each track's new clips to the end of its live column, with fresh ids and start
// 0, and returns how many were added. Empty slots inside the column are not filled.
int trazerDoArranjo(Projeto& p) {
    int feitos = 0;
    for (auto& f : p.faixas) {
        const auto novos = novosParaVivo(f);
        if (novos.empty()) continue;
        std::vector<Clipe> copias;
        for (const Clipe* c : novos) {
            Clipe novo = *c;
            novo.id = projeto::novoId("c");
            novo.ini = 0;
            copias.push_back(std::move(novo));
        }
        if (!f.vivo) f.vivo.emplace();
        for (auto& c : copias) f.vivo->push_back(std::move(c));
        feitos += static_cast<int>(copias.size());
    }
    return feitos;
}

// The same test as trazerDoArranjo without changing p, so the caller can skip the undo step when
// nothing is new.
bool temNovoParaVivo(const Projeto& p) {
    return std::any_of(p.faixas.begin(), p.faixas.end(), [](const Faixa& f) { return !novosParaVivo(f).empty(); });
}

// Turns the launch log into arrangement clips counted from bar base. Each launch lasts until the
// next launch on its track, or until fimCasa for the last one. Its span is rounded outward to
// whole bars and filled with copies of the launched slot, the last copy cut short. Example: a
// launch at casa 40 with the next at 100 covers bars 2 to 7; a 4-bar slot then gives clips at
// base+2 (4 bars) and base+6 (1 bar).
Performance vivoParaArranjo(Projeto& p, const std::vector<motor::Lancamento>& log, double fimCasa, double base) {
    Performance r;
    const double teto = projeto::MAX_COMPASSOS;
    // The log grouped by track, in order.
    std::vector<std::pair<std::string, std::vector<const motor::Lancamento*>>> porFaixa;
    for (const auto& l : log) {
        // A linear search keeps tracks in the order their first launch appears.
        auto it = std::find_if(porFaixa.begin(), porFaixa.end(), [&](const auto& x) { return x.first == l.fid; });
        if (it == porFaixa.end()) {
            porFaixa.push_back({l.fid, {}});
            it = std::prev(porFaixa.end());
        }
        it->second.push_back(&l);
    }
    double maisLonge = 0;
    for (const auto& [fid, eventos] : porFaixa) {
        std::size_t fi = p.faixas.size();
        for (std::size_t i = 0; i < p.faixas.size(); ++i)
            if (p.faixas[i].id == fid) fi = i;
        if (fi == p.faixas.size()) continue;  // the track was deleted meanwhile
        for (std::size_t k = 0; k < eventos.size(); ++k) {
            const motor::Lancamento& ev = *eventos[k];
            // A launch without an id makes no clip but still ends the previous launch through
            // fimEv.
            if (!ev.id) continue;
            const Faixa& f = p.faixas[fi];
            const Clipe* slot = nullptr;
            if (f.vivo)
                for (const auto& s : *f.vivo)
                    if (s && s->id == *ev.id) slot = &*s;
            // A slot that is gone or has no length is skipped; a non-positive comp would also
            // never advance b.
            if (!slot || slot->comp <= 0) continue;
            const Clipe modelo = *slot;
            const double fimEv = k + 1 < eventos.size() ? eventos[k + 1]->n : fimCasa;
            const double de = std::floor(ev.n / 16), ate = std::ceil(fimEv / 16);
            // maisLonge records the full span even past teto, so the cut can be reported below.
            maisLonge = std::max(maisLonge, base + ate);
            for (double b = de; b < ate; b += modelo.comp) {
                const double ini = base + b;
                if (ini >= teto) {
                    r.cortada = true;
                    break;
                }
                double comp = std::min(modelo.comp, ate - b);
                if (ini + comp > teto) {
                    comp = teto - ini;
                    r.cortada = true;
                }
                Clipe c = modelo;
                c.id = projeto::novoId("c");
                c.ini = ini;
                c.comp = comp;
                // The pattern length is kept no longer than the shortened clip.
                if (c.len) c.len = std::min(*c.len, comp);
                p.faixas[fi].clipes.push_back(std::move(c));
                // Outward rounding can make neighbouring launches share a bar; the later copy then
                // cuts the earlier one there.
                resolverSobreposicao(p, fi, p.faixas[fi].clipes.back().id);
                ++r.feitos;
            }
        }
    }
    if (maisLonge > teto) r.cortada = true;
    // The song grows to a multiple of 8 bars covering maisLonge, capped at teto; for example, 21
    // becomes 24.
    if (maisLonge > p.compassos) p.compassos = std::min(teto, std::ceil(maisLonge / 8) * 8);
    return r;
}

}  // namespace arranjo

using projeto::Projeto;

namespace {

// Index of a clip of the arrangement of track fi, or npos.
std::size_t indiceClipe(const projeto::Faixa& f, const std::string& id) {
    for (std::size_t k = 0; k < f.clipes.size(); ++k)
        if (f.clipes[k].id == id) return k;
    return std::string::npos;
}

// Rounds to the nearest integer first, so 3.0 prints as "3" rather than "3.000000".
std::string inteiro(double x) { return std::to_string(static_cast<long long>(std::llround(x))); }

}  // namespace

// Handles the arrangement and live-view commands by name; returns nullopt when c is none of them.
// Bad arguments throw ErroApp with text for the user.
std::optional<Json> Aplicacao::comandoArranjo(const std::string& c, const Json& args) {
    if (c == "faixaAlternar") {
        // M, S, A and ● of a track: no undo step.
        const std::string campo = texto(args, "campo");
        const std::size_t i = faixaPorId(p_, texto(args, "f"));
        if (campo == "mudo" || campo == "solo" || campo == "auto") {
            parcial_ = i;
            mudar([i, campo](Projeto& p) {
                auto& f = p.faixas[i];
                if (campo == "mudo") f.mudo = !f.mudo;
                else if (campo == "solo") f.solo = !f.solo;
                else f.autoAberta = !f.autoAberta.value_or(false);
            }, false, "tudo");
        } else if (campo == "armar") {
            // Arming is exclusive: every other track is disarmed, so at most one is armed, and
            // toggling the armed one leaves none.
            mudar([i](Projeto& p) {
                for (std::size_t k = 0; k < p.faixas.size(); ++k)
                    if (k != i) p.faixas[k].armada = false;
                p.faixas[i].armada = !p.faixas[i].armada.value_or(false);
            }, false, "tudo");
        } else {
            throw ErroApp("Botão desconhecido: " + campo);
        }
        return Json::object();
    }
    if (c == "secao") {
        const double i = numeroDe(args, "i");
        // i must be a whole index within secoes.
        if (i < 0 || i >= static_cast<double>(p_.secoes.size()) || i != std::floor(i)) throw ErroApp("Essa seção não existe.");
        const auto k = static_cast<std::size_t>(i);
        parcialTopo_ = true;
        mudar([k](Projeto& p) {
            auto& s = p.secoes[k];
            const auto& S = projeto::SECOES;
            auto it = std::find_if(S.begin(), S.end(), [&](const auto& x) { return s.nome == x.nome; });
            // The name advances to the next entry of SECOES, wrapping from the last to the first;
            // an unknown name also goes to the first.
            s.nome = it == S.end() ? S[0].nome : std::next(it) == S.end() ? S[0].nome : std::next(it)->nome;
        });
        return Json::object();
    }
    if (c == "clipeNovo") {
        // Double click on a lane.
        const std::size_t fi = faixaPorId(p_, texto(args, "f"));
        const projeto::Faixa& f = p_.faixas[fi];
        // A negative bar is clamped to 0, and the fraction is dropped.
        double b = std::floor(std::max(0.0, numeroDe(args, "compasso")));
        // An audio track gets no empty clip: the target is remembered in alvoAudio_, and the
        // screen is asked to pick a file.
        if (f.tipo == "audio") {
            alvoAudio_ = Json{{"f", f.id}, {"compasso", b}};
            return Json{{"escolherAudio", true}};
        }
        // Snapped down to a multiple of 4. Drum clips are 8 bars and others 4, cut at the song's
        // end. For example, bar 30 of a 32-bar song becomes 28 with length 4, even for drums.
        b = std::floor(b / 4) * 4;
        const double comp = std::min(f.tipo == "bateria" ? 8.0 : 4.0, p_.compassos - b);
        // Nothing is made when the snapped bar is at or past the end.
        if (comp <= 0) return Json::object();
        projeto::Clipe novo = projeto::clipeNovo(f, b, comp);
        // The id is read before novo is moved into the lambda.
        const std::string id = novo.id;
        parcial_ = fi;
        mudar([fi, novo = std::move(novo)](Projeto& p) mutable {
            const std::string id = novo.id;
            p.faixas[fi].clipes.push_back(std::move(novo));
            arranjo::resolverSobreposicao(p, fi, id);
        }, true, nullptr);
        selF_ = f.id;
        selC_ = id;
        emitirEstado("tudo");
        return Json{{"c", id}};
    }
    if (c == "arrastarClipe") {
        // A clip's move, resize or Alt-copy, sent once on release: one undo step when it changed.
        const std::size_t fi = faixaPorId(p_, texto(args, "f"));
        const std::string cid = texto(args, "c");
        const std::size_t k = indiceClipe(p_.faixas[fi], cid);
        if (k == std::string::npos) throw ErroApp("Esse clipe não existe mais.");
        const std::string modo = texto(args, "modo");
        if (modo != "mover" && modo != "esticar") throw ErroApp("Arraste desconhecido: " + modo);
        const double d = std::round(numeroDe(args, "d"));
        const bool copiar = modo == "mover" && booleano(args, "copiar");
        const projeto::Clipe& o = p_.faixas[fi].clipes[k];
        selF_ = p_.faixas[fi].id;
        double ini = o.ini, comp = o.comp;
        // A stretch keeps the length between 1 bar and the song's end; a move keeps the whole clip
        // inside the song. For example, a 4-bar clip at bar 26 in a 32-bar song moved by +5 stops
        // at 28.
        if (modo == "esticar")
            comp = std::clamp(o.comp + d, 1.0, std::max(1.0, p_.compassos - o.ini));
        else
            ini = std::clamp(o.ini + d, 0.0, std::max(0.0, p_.compassos - o.comp));
        // With no real change only the selection updates, and no undo step is made; an Alt-copy
        // with d 0 also ends here.
        if (d == 0 || (ini == o.ini && comp == o.comp && !copiar)) {
            selC_ = cid;
            emitirEstado("sel");
            return Json{{"c", cid}};
        }
        projeto::Clipe movido = o;
        if (copiar) movido.id = projeto::novoId("c");
        movido.ini = ini;
        movido.comp = comp;
        const std::string id = movido.id;
        parcial_ = fi;
        mudar([fi, k, copiar, movido = std::move(movido)](Projeto& p) mutable {
            const std::string id = movido.id;
            auto& cl = p.faixas[fi].clipes;
            if (copiar)
                cl.push_back(std::move(movido));
            else
                cl[k] = std::move(movido);
            arranjo::resolverSobreposicao(p, fi, id);
        }, true, nullptr);
        selC_ = id;
        emitirEstado("tudo");
        return Json{{"c", id}};
    }
    if (c == "apagarClipe" || c == "duplicarClipe") {
        if (!selF_ || !selC_) return Json::object();
        const std::size_t fi = faixaPorId(p_, *selF_);
        const std::size_t k = indiceClipe(p_.faixas[fi], *selC_);
        // indiceClipe searches only the arrangement, so a selected live slot does nothing here.
        if (k == std::string::npos) return Json::object();  // a live slot, or gone
        const projeto::Clipe& o = p_.faixas[fi].clipes[k];
        parcial_ = fi;
        if (c == "apagarClipe") {
            selC_.reset();
            mudar([fi, k](Projeto& p) { p.faixas[fi].clipes.erase(p.faixas[fi].clipes.begin() + static_cast<std::ptrdiff_t>(k)); },
                  true, nullptr);
            emitirEstado("tudo");
            return Json::object();
        }
        // The copy goes right after the original and must end within the song. On 32 bars, a 4-bar
        // clip at 24 fits, but one at 26 would end at 34.
        if (o.ini + 2 * o.comp > p_.compassos) {
            aviso("Não cabe: aumente a música com +8 na régua.");
            return Json::object();
        }
        projeto::Clipe copia = o;
        copia.id = projeto::novoId("c");
        copia.ini = o.ini + o.comp;
        const std::string id = copia.id;
        mudar([fi, copia = std::move(copia)](Projeto& p) mutable {
            const std::string id = copia.id;
            p.faixas[fi].clipes.push_back(std::move(copia));
            arranjo::resolverSobreposicao(p, fi, id);
        }, true, nullptr);
        selC_ = id;
        emitirEstado("tudo");
        return Json{{"c", id}};
    }
    if (c == "faixaNova") {
        const std::string tipo = texto(args, "tipo");
        if (tipo != "bateria" && tipo != "synth" && tipo != "sampler" && tipo != "audio")
            throw ErroApp("Tipo de faixa desconhecido: " + tipo);
        if (tipo == "audio") {
            // The import makes or reuses an audio track, at the playhead's bar.
            alvoAudio_ = Json{{"f", nullptr}, {"compasso", std::floor(pos_ / 16)}};
            return Json{{"escolherAudio", true}};
        }
        projeto::Faixa f = projeto::faixaNova(tipo, static_cast<int>(p_.faixas.size()));
        // A second synth track gets the stab preset, when somDoPreset knows it, and duck 0.5.
        const bool temSynth = std::any_of(p_.faixas.begin(), p_.faixas.end(), [](const auto& x) { return x.tipo == "synth"; });
        if (tipo == "synth" && temSynth) {
            f.nome = "Stab";
            if (auto s = projeto::somDoPreset("stab")) {
                f.som = *s;
                f.som->preset = "stab";
            }
            f.duck = 0.5;
        }
        const std::string id = f.id;
        mudar([f = std::move(f)](Projeto& p) mutable { p.faixas.push_back(std::move(f)); }, true, nullptr);
        selF_ = id;
        selC_.reset();
        emitirEstado("tudo");
        return Json{{"f", id}};
    }
    if (c == "faixaNome") {
        const std::size_t fi = faixaPorId(p_, texto(args, "f"));
        std::string n = aparado(texto(args, "texto"));
        // A blank or unchanged name changes nothing; the state is sent again so the field shows
        // the current name.
        if (n.empty() || n == p_.faixas[fi].nome) {
            emitirEstado("tudo");  // the field shows the name again
            return Json::object();
        }
        parcial_ = fi;
        mudar([fi, n](Projeto& p) { p.faixas[fi].nome = n; });
        return Json::object();
    }
    if (c == "faixaApagar") {
        const std::size_t fi = faixaPorId(p_, texto(args, "f"));
        const std::string nome = p_.faixas[fi].nome;
        // The selection is cleared only when it pointed at the track being deleted.
        if (selF_ == p_.faixas[fi].id) {
            selF_.reset();
            selC_.reset();
        }
        mudar([fi](Projeto& p) { p.faixas.erase(p.faixas.begin() + static_cast<std::ptrdiff_t>(fi)); });
        aviso("Faixa \"" + nome + "\" apagada. ⌘Z traz de volta.");
        return Json::object();
    }
    if (c == "compassos") {
        const std::string a = texto(args, "acao");
        if (a == "mais") {
            // Growing by 8 must stay within MAX_COMPASSOS; otherwise a notice is shown and nothing
            // changes.
            if (p_.compassos + 8 > projeto::MAX_COMPASSOS) {
                aviso("A música já tem o máximo de " + inteiro(projeto::MAX_COMPASSOS) + " compassos.");
                return Json::object();
            }
            mudar([](Projeto& p) { p.compassos += 8; });
        } else if (a == "menos") {
            // At 8 bars or fewer this does nothing, matching tirarOitoCompassos's own check.
            if (p_.compassos <= 8) return Json::object();
            mudar([](Projeto& p) { arranjo::tirarOitoCompassos(p); });
        } else {
            throw ErroApp("Use mais ou menos.");
        }
        return Json::object();
    }
    if (c == "selecaoTempo") {
        // Bars under the pointer (fractional) where the drag began and where it is.
        const double b0 = std::clamp(numeroDe(args, "b0"), 0.0, p_.compassos);
        const double b1 = std::clamp(numeroDe(args, "b1"), 0.0, p_.compassos);
        // Whole bars covering both points, at least one bar; dragging from 3.4 back to 1.2 selects
        // bars 1–4.
        const double ini = std::floor(std::min(b0, b1));
        const double fim = std::max(ini + 1, std::ceil(std::max(b0, b1)));
        selecao_ = {ini, fim};
        emitirEstado("selecao");
        return Json{{"ini", ini}, {"fim", fim}};
    }
    if (c == "selecaoSoltar") {
        // Release of a lane drag: after a move the playhead goes to the selection's start; a click
        // clears the selection and, stopped, puts the playhead at the clicked bar.
        if (booleano(args, "moveu") && selecao_) {
            // Bars times 16 gives the casa position that irPara takes, as in posTexto.
            irPara(selecao_->first * 16);
            // The start is shown one-based and the exclusive end as is, so a selection of 1–4
            // reads "2 a 4".
            aviso("Selecionado: compassos " + inteiro(selecao_->first + 1) + " a " + inteiro(selecao_->second) +
                      ". ⌘L toca em loop.",
                  3000);
        } else {
            selecao_.reset();
            emitirEstado("selecao");
            if (!tocando_) irPara(std::floor(std::clamp(numeroDe(args, "b"), 0.0, p_.compassos)) * 16);
        }
        return Json::object();
    }
    if (c == "selecaoLimpar") {
        selecao_.reset();
        emitirEstado("selecao");
        return Json::object();
    }
    if (c == "loopNaSelecao") {
        // A time selection takes precedence; otherwise the selected arrangement clip's span is
        // used.
        std::optional<std::pair<double, double>> alvo = selecao_;
        if (!alvo && selF_ && selC_) {
            if (const auto* f = p_.faixa(*selF_))
                if (auto k = indiceClipe(*f, *selC_); k != std::string::npos)
                    alvo = std::pair{f->clipes[k].ini, f->clipes[k].ini + f->clipes[k].comp};
        }
        if (!alvo) {
            aviso("Arraste numa faixa para selecionar a área, ou escolha um clipe, e aperte ⌘L.", 4000);
            return Json::object();
        }
        parcialTopo_ = true;
        mudar([alvo](Projeto& p) {
            p.loop.ini = alvo->first;
            p.loop.fim = alvo->second;
            p.loop.ligado = true;
        }, false, "tudo");
        if (!tocando_) irPara(alvo->first * 16);
        aviso("Loop nos compassos " + inteiro(alvo->first + 1) + " a " + inteiro(alvo->second) + ". Espaço toca.", 3000);
        return Json::object();
    }
    if (c == "reguaArrastar") {
        // A drag on the ruler: "ini", "fim" or "banda" move the loop's edges or the whole band by
        // whole bars from where they were (ini0, fim0); "novo" draws a new loop and switches it on.
        const std::string modo = texto(args, "modo");
        const double N = p_.compassos;
        const double b0 = std::clamp(numeroDe(args, "b0"), 0.0, N), b1 = std::clamp(numeroDe(args, "b1"), 0.0, N);
        double ini, fim;
        bool ligar = p_.loop.ligado;
        if (modo == "novo") {
            // Same rounding as selecaoTempo, then clamped to the song. With N 32, a drag from 31.5
            // to 32 gives 31–32.
            ini = std::floor(std::min(b0, b1));
            fim = std::max(ini + 1, std::ceil(std::max(b0, b1)));
            fim = std::min(fim, N);
            ini = std::min(ini, fim - 1);
            ligar = true;
        } else {
            const double i0 = numeroDe(args, "ini0"), f0 = numeroDe(args, "fim0");
            // d is the whole-bar distance from where the drag began, applied to the edges as they
            // were at the start.
            const double d = std::round(b1 - b0);
            if (modo == "ini") {
                // The start moves but stays at least one bar before fim0.
                ini = std::clamp(i0 + d, 0.0, f0 - 1);
                fim = f0;
            } else if (modo == "fim") {
                ini = i0;
                fim = std::clamp(f0 + d, i0 + 1, N);
            } else if (modo == "banda") {
                const double tam = f0 - i0;
                // The band keeps its size and stays within 0..N.
                ini = std::clamp(i0 + d, 0.0, std::max(0.0, N - tam));
                fim = ini + tam;
            } else {
                throw ErroApp("Arraste desconhecido: " + modo);
            }
        }
        // Only a real change calls mudar, so repeated drag events on the same bar cost nothing.
        if (ini != p_.loop.ini || fim != p_.loop.fim || ligar != p_.loop.ligado) {
            parcialTopo_ = true;
            mudar([ini, fim, ligar](Projeto& p) {
                p.loop.ini = ini;
                p.loop.fim = fim;
                p.loop.ligado = ligar;
            }, false, "tudo");
        }
        return Json{{"ini", ini}, {"fim", fim}};
    }
    if (c == "reguaSoltar") {
        if (booleano(args, "mudou")) {
            aviso("Loop: compassos " + inteiro(p_.loop.ini + 1) + " a " + inteiro(p_.loop.fim));
        } else {
            // No change on release means a click, which moves the playhead to the clicked bar.
            irPara(std::floor(std::clamp(numeroDe(args, "b"), 0.0, p_.compassos)) * 16);
        }
        return Json::object();
    }
    if (c == "vivo") {
        alternarVivo();
        return Json::object();
    }
    if (c == "lancarSlot") {
        lancarSlot(texto(args, "f"), numeroOpcional(args, "i"));
        return Json::object();
    }
    if (c == "lancarCena") {
        lancarCena(numeroDe(args, "i"));
        return Json::object();
    }
    if (c == "pararTudo") {
        garantirAudio();
        // Launching nothing on every track stops them all.
        for (const auto& f : p_.faixas) mv_->lancar(f.id, std::nullopt);
        emitirVivo();
        return Json::object();
    }
    if (c == "criarSlot") {
        const std::size_t fi = faixaPorId(p_, texto(args, "f"));
        const double i = numeroDe(args, "i");
        if (i < 0 || i >= static_cast<double>(arranjo::MAX_SLOTS) || i != std::floor(i)) throw ErroApp("Essa cena não existe.");
        const auto k = static_cast<std::size_t>(i);
        const projeto::Faixa& f = p_.faixas[fi];
        if (f.tipo == "audio") {
            aviso("Áudio entra pelo arranjo: solte ou grave lá, e ao voltar para o Ao vivo ele aparece aqui.", 5000);
            return Json::object();
        }
        // An occupied slot is left as it is.
        if (f.vivo && k < f.vivo->size() && (*f.vivo)[k]) return Json::object();  // not empty
        // A drum slot is 1 bar, and others are 4.
        projeto::Clipe novo = projeto::clipeNovo(f, 0, f.tipo == "bateria" ? 1 : 4);
        const std::string id = novo.id;
        parcial_ = fi;
        mudar([fi, k, novo = std::move(novo)](Projeto& p) mutable {
            auto& col = p.faixas[fi].vivo;
            if (!col) col.emplace();
            // The column is padded with empty slots up to index k.
            if (col->size() <= k) col->resize(k + 1);
            (*col)[k] = std::move(novo);
        }, true, nullptr);
        selF_ = f.id;
        selC_ = id;
        emitirEstado("tudo");
        return Json{{"c", id}};
    }
    return std::nullopt;
}

void Aplicacao::alternarVivo() {
    garantirAudio();
    // Switching views stops playback first.
    if (tocando_) parar();
    vivo_ = !vivo_;
    mv_->vivo(vivo_);
    if (vivo_) {
        // Arrangement content is brought into slots only when entering the live view.
        if (arranjo::temNovoParaVivo(p_)) {
            // New content of the arrangement gets slots: one undo step.
            mudar([](Projeto& p) { arranjo::trazerDoArranjo(p); }, true, nullptr);
        }
        aviso("Ao vivo: clique num clipe para lançar no próximo compasso. Números lançam as cenas. Tab volta ao arranjo.",
              5000);
    }
    emitirEstado("tudo");
}

void Aplicacao::lancarSlot(const std::string& fid, std::optional<double> i) {
    const std::size_t fi = faixaPorId(p_, fid);
    garantirAudio();
    std::optional<std::string> id;
    // A negative or fractional i, or an empty slot, leaves id empty, which stops the track.
    if (i && *i >= 0 && *i == std::floor(*i)) {
        const auto& col = p_.faixas[fi].vivo;
        const auto k = static_cast<std::size_t>(*i);
        if (col && k < col->size() && (*col)[k]) id = (*col)[k]->id;
    }
    mv_->lancar(fid, id);
    // Launching a clip while stopped starts playback; a stop only refreshes the display.
    if (!tocando_ && id)
        tocar(std::nullopt);
    else
        emitirVivo();
}

void Aplicacao::lancarCena(double i) {
    // Negative or fractional scene indices are ignored.
    if (i < 0 || i != std::floor(i)) return;
    const auto k = static_cast<std::size_t>(i);
    auto slot = [k](const projeto::Faixa& f) -> const projeto::Clipe* {
        return f.vivo && k < f.vivo->size() && (*f.vivo)[k] ? &*(*f.vivo)[k] : nullptr;
    };
    // A row with no clips launches nothing, so the tracks keep playing.
    if (std::none_of(p_.faixas.begin(), p_.faixas.end(), [&](const auto& f) { return slot(f) != nullptr; })) return;
    garantirAudio();
    for (const auto& f : p_.faixas) {
        const projeto::Clipe* c = slot(f);
        // Tracks with no clip in row k are stopped.
        mv_->lancar(f.id, c ? std::optional<std::string>(c->id) : std::nullopt);
    }
    if (!tocando_)
        tocar(std::nullopt);
    else
        emitirVivo();
}

Json Aplicacao::vivoJson() {
    Json tocandoJ = Json::object(), fila = Json::object();
    // Both maps stay empty outside the live view or without an engine.
    if (mv_ && vivo_) {
        const motor::EstadoVivo& e = mv_->estadoVivo();
        for (const auto& [fid, t] : e.tocando) tocandoJ[fid] = Json{{"id", t.first}, {"desde", t.second}};
        for (const auto& [fid, id] : e.fila) fila[fid] = opcional(id);
    }
    return Json{{"tocando", std::move(tocandoJ)}, {"fila", std::move(fila)}};
}

// While playing, the heard position (the engine's position less latency, not below 0) is used;
// stopped, it is pos_.
void Aplicacao::emitirVivo() { emitirTique(tocando_ && mv_ ? std::max(0.0, posOuvida(mv_->estado())) : pos_, ultimoPico_); }

// Stop in the live view with ● on: the performance becomes arrangement clips.
void Aplicacao::vivoParaArranjo() {
    // Acts only in the live view, with recording on and an engine present.
    if (!mv_ || !vivo_ || !gravando_) return;
    const motor::EstadoVivo& e = mv_->estadoVivo();
    if (e.log.empty()) return;
    const auto log = e.log;
    // The engine's position, floored, ends the last launch on each track.
    const double fimCasa = std::floor(mv_->estado().posicao);
    // base is the bar holding pos_, so the clips are laid from there.
    const double base = std::floor(pos_ / 16);
    arranjo::Performance r;
    mudar([&](Projeto& p) { r = arranjo::vivoParaArranjo(p, log, fimCasa, base); }, true, nullptr);
    if (r.feitos > 0) {
        std::string t = "O que você tocou ao vivo virou " + std::to_string(r.feitos) + " clipe" + (r.feitos > 1 ? "s" : "") +
                        " no arranjo, a partir do compasso " + inteiro(base + 1) + ". ⌘Z desfaz.";
        if (r.cortada) t += " O que passou de " + inteiro(projeto::MAX_COMPASSOS) + " compassos ficou de fora.";
        aviso(t, 6000);
    }
}

void Aplicacao::estadoArranjo(Json& /*e*/) const {}

}  // namespace app
