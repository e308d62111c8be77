// The mixer's, the effect rack's and the automation lanes' commands (docs/mixer.md).
#include "app/Aplicacao.h"
#include "app/args.h"
#include "app/mixer.h"

#include "automacao/automacao.h"
#include "projeto/catalogo.h"
#include "projeto/fabrica.h"
#include "projeto/teoria.h"
#include "texto/texto.h"

#include <algorithm>
#include <cmath>

namespace app {

std::string fmtFx(double v, const std::string& unidade) {
    // With no unit, the value is a 0..1 fraction shown as a whole percent of v × 100, so 0.456
    // reads near 46%. Otherwise it is kept to tenths before the unit is added.
    if (unidade.empty()) return texto::enxuto(projeto::arred(v * 100), 0) + "%";
    // The suffix is chosen on the value as shown, so 999.96 Hz reads "1.0k", never "1000Hz".
    const double r = projeto::arred(v * 10) / 10;
    if (unidade == "Hz" && r >= 1000) return texto::fixo(r / 1000, 1) + "k";
    return texto::enxuto(r, 1) + unidade;
}

// Picks the target the lane shows: the track's autoVer while it still names a valid target, else
// the first target with points, else "vol". A stale autoVer, such as one naming a removed effect,
// therefore falls through.
std::string alvoVisto(const projeto::Faixa& f) {
    if (f.autoVer && automacao::alvo(f, *f.autoVer)) return *f.autoVer;
    if (f.autos)
        for (const auto& [chave, pts] : *f.autos)
            if (!pts.empty() && automacao::alvo(f, chave)) return chave;
    return "vol";
}

// Gives the target's value outside automation, read from the track's own fields by key: vol, pan,
// rev, eco, som:<field> and fx:<effect>:<param>. When the field or effect is absent, it falls back
// to the parameter's default or the target's min.
double valorAtual(const projeto::Faixa& f, const automacao::Alvo& a) {
    const std::string& k = a.chave;
    if (k == "vol") return f.vol;
    if (k == "pan") return f.pan;
    if (k == "rev") return f.rev;
    if (k == "eco") return f.eco;
    if (k.rfind("som:", 0) == 0) {
        const std::string campo = k.substr(4);
        const std::optional<double>* v = nullptr;
        if (f.som) {
            if (campo == "corte") v = &f.som->corte;
            else if (campo == "reso") v = &f.som->reso;
            else if (campo == "env") v = &f.som->env;
            else if (campo == "pos") v = &f.som->pos;
        }
        // A wavetable position left out means the middle of the table.
        return v && *v ? **v : (campo == "pos" ? 0.5 : a.min);
    }
    if (k.rfind("fx:", 0) == 0 && f.efeitos) {
        // For example, "fx:e3:corte" splits at the second colon into effect "e3" and parameter
        // "corte". With no second colon, the parameter is empty.
        const auto sep = k.find(':', 3);
        const std::string eid = k.substr(3, sep - 3), param = sep == std::string::npos ? "" : k.substr(sep + 1);
        for (const auto& e : *f.efeitos)
            if (e.id == eid) {
                const projeto::ParamEfeito* pe = projeto::paramEfeito(e.tipo, param);
                return e.num(param, pe ? pe->padrao : a.min);
            }
    }
    return a.min;
}

// Builds the lane view: every target with whether it has points, the shown target's points as
// [casa, valor] with their display texts, and base, the current value normalized, for the line
// drawn where there are no points.
Json laneJson(const projeto::Faixa& f) {
    const std::string chave = alvoVisto(f);
    const auto lista = automacao::alvos(f);
    Json alvos = Json::array();
    const automacao::Alvo* visto = &lista.front();
    for (const auto& a : lista) {
        const auto* pts = f.pontos(a.chave);
        alvos.push_back(Json::array({a.chave, a.nome, pts && !pts->empty()}));
        // When the shown key matches no listed target, visto stays on the first one, so the name
        // and texts fall back to it.
        if (a.chave == chave) visto = &a;
    }
    Json pontos = Json::array(), textos = Json::array();
    if (const auto* pts = f.pontos(chave))
        for (const auto& p : *pts) {
            pontos.push_back(Json::array({p.casa, p.valor}));
            textos.push_back(automacao::texto(*visto, automacao::real(*visto, p.valor)));
        }
    // Only ASCII letters are lowercased, for the hint sentence.
    std::string minusculo = visto->nome;
    for (auto& ch : minusculo)
        if (ch >= 'A' && ch <= 'Z') ch = static_cast<char>(ch - 'A' + 'a');
    return Json{{"alvo", chave},
                {"nome", visto->nome},
                {"alvos", std::move(alvos)},
                {"pontos", std::move(pontos)},
                {"textos", std::move(textos)},
                {"base", automacao::norm(*visto, valorAtual(f, *visto))},
                {"dica", "Clique para criar pontos de " + minusculo + ". Arraste para mover, Alt e clique apaga."}};
}

namespace {

// Gives the position of the effect in the track's rack. A missing effect, including on a track
// with no rack, raises the user-facing error.
std::size_t efeitoPorId(const projeto::Faixa& f, const std::string& id) {
    if (f.efeitos)
        for (std::size_t k = 0; k < f.efeitos->size(); ++k)
            if ((*f.efeitos)[k].id == id) return k;
    throw ErroApp("Esse efeito não existe mais.");
}

// Describes each effect type for the screen: choice parameters carry their options, range
// parameters their min, max, step and unit.
Json catalogoEfeitos() {
    Json r = Json::array();
    for (const auto& t : projeto::EFEITOS()) {
        Json ps = Json::array();
        for (const auto& p : t.p) {
            Json j{{"nome", p.nome}, {"rotulo", p.rotulo}};
            if (p.escolha) {
                j["escolhas"] = p.escolhas;
            } else {
                j["min"] = p.min;
                j["max"] = p.max;
                j["passo"] = p.passo;
                j["un"] = p.unidade;
            }
            ps.push_back(std::move(j));
        }
        r.push_back(Json{{"chave", t.chave}, {"nome", t.nome}, {"ableton", t.ableton}, {"p", std::move(ps)}});
    }
    return r;
}

// The output text of every numeric parameter of a track's rack: effect id -> parameter -> text.
Json textosFx(const projeto::Faixa& f) {
    Json r = Json::object();
    if (!f.efeitos) return r;
    for (const auto& e : *f.efeitos) {
        const projeto::TipoEfeito* t = projeto::tipoEfeito(e.tipo);
        if (!t) continue;
        Json ps = Json::object();
        for (const auto& p : t->p)
            if (!p.escolha) ps[p.nome] = fmtFx(e.num(p.nome, p.padrao), p.unidade);
        r[e.id] = std::move(ps);
    }
    return r;
}

// Drops the target's entry only when its list is empty, so a lane that still has points survives.
void tirarVazia(projeto::Faixa& f, const std::string& chave) {
    if (!f.autos) return;
    auto& l = *f.autos;
    l.erase(std::remove_if(l.begin(), l.end(), [&](const auto& a) { return a.first == chave && a.second.empty(); }),
            l.end());
}

// The automation point list of a target, made when missing.
std::vector<projeto::Ponto>& pontosDe(projeto::Faixa& f, const std::string& chave) {
    if (!f.autos) f.autos.emplace();
    for (auto& [k, pts] : *f.autos)
        if (k == chave) return pts;
    // Appending can move the other entries, so a reference returned by an earlier call must not be
    // kept across this one.
    f.autos->emplace_back(chave, std::vector<projeto::Ponto>{});
    return f.autos->back().second;
}

}  // namespace

void Aplicacao::mixerDeslizar(std::optional<std::size_t> faixa, const std::string& campo, double valor) {
    // Levels, pan and sends go straight to the engine, which sets them at its next quantum. (A
    // value its full queue refuses comes with the plan at the drag's end, like every other.)
    if (mv_ && !faixa) mv_->nivel("", motor::Nivel::mestre, valor);
    // The sidechain depth is left out here; it reaches the engine only with the plan, through
    // aplicarMix below.
    if (mv_ && faixa && campo != "duck") {
        const auto& f = p_.faixas[*faixa];
        const bool algumSolo = std::any_of(p_.faixas.begin(), p_.faixas.end(), [](const auto& x) { return x.solo; });
        // A track is heard unless it is muted, or some track is soloed and this one is not.
        const bool ouvida = !f.mudo && (!algumSolo || f.solo);
        // Any other field maps to eco; when called from comandoMixer, names outside vol, pan, rev,
        // eco and duck were already rejected.
        const motor::Nivel n = campo == "vol" ? motor::Nivel::vol
                               : campo == "pan" ? motor::Nivel::pan
                               : campo == "rev" ? motor::Nivel::rev
                                                : motor::Nivel::eco;
        // An unheard track's volume goes to the engine as 0, so dragging it does not make it
        // audible. Pan and sends pass unchanged.
        mv_->nivel(f.id, n, n == motor::Nivel::vol && !ouvida ? 0.0 : valor);
    }
    // One undo step per drag: the first value marks, "mixerFim" closes the session. A drag does not
    // redraw, so its values send no mirror event either: the drag's end sends the state once. The
    // plan follows at the drag's end too, except for the sidechain depth, which only a plan carries.
    if (!deslizando_) marcar();
    deslizando_ = true;
    if (!faixa) {
        p_.mestre = valor;
    } else {
        // Any field other than vol, pan, rev and eco lands in duck.
        auto& f = p_.faixas[*faixa];
        if (campo == "vol") f.vol = valor;
        else if (campo == "pan") f.pan = valor;
        else if (campo == "rev") f.rev = valor;
        else if (campo == "eco") f.eco = valor;
        else f.duck = valor;
    }
    ++versaoP_;
    if (campo == "duck") aplicarMix();
    agendarSalvar();
}

Json Aplicacao::autoInicio(const Json& args) {
    const std::size_t i = faixaPorId(p_, texto(args, "f"));
    const projeto::Faixa& f = p_.faixas[i];
    const std::string chave = alvoVisto(f);
    // There are sixteen casas per bar, the same ratio the bar number below uses: 8 bars give casas
    // 0..128.
    const double fimMusica = p_.compassos * 16;
    const double casa = std::clamp(projeto::arred(numeroDe(args, "casa")), 0.0, fimMusica);
    const double valor = std::clamp(numeroDe(args, "valor"), 0.0, 1.0);
    const auto* pts = f.pontos(chave);
    const std::size_t n = pts ? pts->size() : 0;
    std::optional<std::size_t> sobre;
    // The index is only taken when it is a whole number naming an existing point; anything else
    // adds a new point.
    if (auto k = numeroOpcional(args, "i"); k && *k >= 0 && *k < static_cast<double>(n) && *k == std::floor(*k))
        sobre = static_cast<std::size_t>(*k);
    // Opened before any change, so the snapshot it takes is the state before this press.
    executar("arrastarInicio", Json::object());
    parcial_ = i;
    // Alt with no point under the pointer falls through and adds a point, like a plain click.
    if (sobre && booleano(args, "alt")) {
        // Alt on a point takes it away, and the drag is over.
        const std::size_t k = *sobre;
        mudar([i, k, chave](projeto::Projeto& p) {
            auto& fx = p.faixas[i];
            auto& l = pontosDe(fx, chave);
            l.erase(l.begin() + static_cast<std::ptrdiff_t>(k));
            fx.autoVer = chave;
            tirarVazia(fx, chave);
        }, false, nullptr);
        // The drag record is set only so that autoFim can find the list and drop it if that was
        // its last point.
        arrastoAuto_ = ArrastoAuto{p_.faixas[i].id, chave, 0};
        autoFim();
        return Json{{"fim", true}, {"lane", laneJson(p_.faixas[i])}};
    }
    std::size_t k;
    if (sobre) {
        k = *sobre;
        if (f.autoVer != chave)
            mudar([i, chave](projeto::Projeto& p) { p.faixas[i].autoVer = chave; }, false, nullptr);
    } else {
        // A new point goes after every point at its casa or before it.
        k = 0;
        // For example, points at casas 0, 16, 16, 32 and a click at 16 give k = 3, after both
        // points at 16.
        if (pts) k = static_cast<std::size_t>(std::upper_bound(pts->begin(), pts->end(), casa,
                                                               [](double c, const projeto::Ponto& p) { return c < p.casa; }) -
                                              pts->begin());
        mudar([i, k, chave, casa, valor](projeto::Projeto& p) {
            auto& fx = p.faixas[i];
            auto& l = pontosDe(fx, chave);
            l.insert(l.begin() + static_cast<std::ptrdiff_t>(k), projeto::Ponto{casa, valor});
            fx.autoVer = chave;
        }, false, nullptr);
    }
    arrastoAuto_ = ArrastoAuto{p_.faixas[i].id, chave, k};
    // For an existing point, this is its stored position and value, not the click's.
    const projeto::Ponto pt = (*p_.faixas[i].pontos(chave))[k];
    const auto a = automacao::alvo(p_.faixas[i], chave);
    // The bar number comes from casa: casa 40 is floor(40 / 16) + 1 = bar 3.
    aviso(a->nome + ": " + automacao::texto(*a, automacao::real(*a, pt.valor)) + " no compasso " +
              std::to_string(static_cast<long>(std::floor(pt.casa / 16)) + 1),
          1400);
    return Json{{"i", k}, {"lane", laneJson(p_.faixas[i])}};
}

Json Aplicacao::autoMover(const Json& args) {
    if (!arrastoAuto_) throw ErroApp("Nenhum ponto sendo arrastado.");
    const std::size_t i = faixaPorId(p_, arrastoAuto_->f);
    const auto* pts = p_.faixas[i].pontos(arrastoAuto_->chave);
    const std::size_t k = arrastoAuto_->i;
    if (!pts || k >= pts->size()) throw ErroApp("Esse ponto não existe mais.");
    // Between its neighbours (the song's start and end at the ends): points never change order.
    const double antes = k > 0 ? (*pts)[k - 1].casa : 0.0;
    const double depois = k + 1 < pts->size() ? (*pts)[k + 1].casa : p_.compassos * 16;
    const double casa = std::clamp(projeto::arred(numeroDe(args, "casa")), antes, depois);
    const double valor = std::clamp(numeroDe(args, "valor"), 0.0, 1.0);
    const std::string chave = arrastoAuto_->chave;
    parcial_ = i;
    // Index k stays valid for the whole drag because the clamping keeps the points in order.
    mudar([i, k, chave, casa, valor](projeto::Projeto& p) { pontosDe(p.faixas[i], chave)[k] = {casa, valor}; }, false,
          nullptr);
    const auto a = automacao::alvo(p_.faixas[i], chave);
    if (a)
        aviso(a->nome + ": " + automacao::texto(*a, automacao::real(*a, valor)) + " no compasso " +
                  std::to_string(static_cast<long>(std::floor(casa / 16)) + 1),
              1400);
    return Json{{"i", k}, {"lane", laneJson(p_.faixas[i])}};
}

void Aplicacao::autoFim() {
    if (arrastoAuto_) {
        // Copied and cleared first, so a repeated autoFim finds no drag and only closes the undo
        // session.
        const auto d = *arrastoAuto_;
        arrastoAuto_.reset();
        // Looked up by id, since the track may have been removed during the drag.
        const auto it = std::find_if(p_.faixas.begin(), p_.faixas.end(), [&](const auto& f) { return f.id == d.f; });
        if (it != p_.faixas.end()) {
            const auto* pts = it->pontos(d.chave);
            // An emptied list, left by deleting its last point, is removed instead of being kept
            // as an empty lane.
            if (pts && pts->empty()) {
                const std::size_t i = static_cast<std::size_t>(it - p_.faixas.begin());
                parcial_ = i;
                mudar([i, d](projeto::Projeto& p) { tirarVazia(p.faixas[i], d.chave); }, false, nullptr);
            }
        }
    }
    // The snapshot taken at pointer down is the one undo step, when something changed.
    executar("arrastarFim", Json::object());
    emitirEstado("tudo");
}

std::optional<Json> Aplicacao::comandoMixer(const std::string& c, const Json& args) {
    if (c == "mixer") {
        const std::string campo = texto(args, "campo");
        const bool mestre = campo == "mestre";
        if (!mestre && campo != "vol" && campo != "pan" && campo != "rev" && campo != "eco" && campo != "duck")
            throw ErroApp("Controle desconhecido: " + campo);
        std::optional<std::size_t> i;
        if (!mestre) i = faixaPorId(p_, texto(args, "f"));
        // The ranges are pan −1..1, master 0..1.2, and everything else 0..1.
        const double v = std::clamp(numeroDe(args, "valor"), campo == "pan" ? -1.0 : 0.0, mestre ? 1.2 : 1.0);
        mixerDeslizar(i, campo, v);
        return Json::object();
    }
    if (c == "mixerFim") {
        // The drag's end: the plan with its last values, and the arrangement's header sliders follow.
        deslizando_ = false;
        aplicarMix();
        emitirEstado("tudo");
        return Json::object();
    }
    if (c == "fxPor") {
        const std::size_t i = faixaPorId(p_, texto(args, "f"));
        const std::string tipo = texto(args, "tipo");
        if (!projeto::tipoEfeito(tipo)) throw ErroApp("Efeito desconhecido: " + tipo);
        parcial_ = i;
        // With mudar's default arguments, as in the rack commands below, the addition is one undo
        // step. The new effect starts enabled with its type's default values.
        mudar([i, tipo](projeto::Projeto& p) {
            auto& f = p.faixas[i];
            if (!f.efeitos) f.efeitos.emplace();
            projeto::Efeito e;
            e.id = projeto::novoId("e");
            e.tipo = tipo;
            e.liga = true;
            e.p = projeto::valorPadrao(tipo);
            f.efeitos->push_back(std::move(e));
        });
        return Json::object();
    }
    if (c == "fxLiga" || c == "fxTirar" || c == "fxMover") {
        const std::size_t i = faixaPorId(p_, texto(args, "f"));
        // The index is resolved before mudar and captured, so the lambda acts on the effect found
        // here.
        const std::size_t k = efeitoPorId(p_.faixas[i], texto(args, "e"));
        int passo = 0;
        if (c == "fxMover") {
            const std::string lado = texto(args, "lado");
            if (lado != "esq" && lado != "dir") throw ErroApp("Lado desconhecido: " + lado);
            passo = lado == "esq" ? -1 : 1;
        }
        parcial_ = i;
        // Each is one undo step, also a move past either end, which changes nothing.
        mudar([i, k, c, passo](projeto::Projeto& p) {
            auto& l = *p.faixas[i].efeitos;
            if (c == "fxLiga") l[k].liga = !l[k].liga;
            else if (c == "fxTirar") l.erase(l.begin() + static_cast<std::ptrdiff_t>(k));
            else if (passo < 0 && k > 0) std::swap(l[k], l[k - 1]);
            else if (passo > 0 && k + 1 < l.size()) std::swap(l[k], l[k + 1]);
        });
        return Json::object();
    }
    if (c == "fxParam") {
        // A parameter: a range sends numbers (a slider session), a choice its text (one step).
        const std::size_t i = faixaPorId(p_, texto(args, "f"));
        const std::size_t k = efeitoPorId(p_.faixas[i], texto(args, "e"));
        const std::string nome = texto(args, "p");
        const projeto::Efeito& e = (*p_.faixas[i].efeitos)[k];
        const projeto::ParamEfeito* pe = projeto::paramEfeito(e.tipo, nome);
        if (!pe) throw ErroApp("Parâmetro desconhecido: " + nome);
        parcial_ = i;
        // A choice is checked against its options and stored as text in one step. A range value is
        // clamped and joins the slider session.
        if (pe->escolha) {
            const std::string v = texto(args, "valor");
            if (std::find(pe->escolhas.begin(), pe->escolhas.end(), v) == pe->escolhas.end())
                throw ErroApp("Opção desconhecida: " + v);
            mudar([i, k, nome, v](projeto::Projeto& p) { (*p.faixas[i].efeitos)[k].p[nome] = v; });
            return Json::object();
        }
        const double v = std::clamp(numeroDe(args, "valor"), pe->min, pe->max);
        // This shares deslizando_ with the mixer sliders, so mixerFim also closes a parameter
        // drag.
        if (!deslizando_) marcar();
        deslizando_ = true;
        mudar([i, k, nome, v](projeto::Projeto& p) { (*p.faixas[i].efeitos)[k].p[nome] = v; }, false, nullptr);
        // The formatted value lets the control show its readout without a full state.
        return Json{{"texto", fmtFx(v, pe->unidade)}};
    }
    if (c == "autoAlvo") {
        const std::size_t i = faixaPorId(p_, texto(args, "f"));
        const std::string chave = texto(args, "alvo");
        if (!automacao::alvo(p_.faixas[i], chave)) throw ErroApp("Essa faixa não tem esse alvo de automação.");
        parcial_ = i;
        // Only the shown target changes; no points are touched.
        mudar([i, chave](projeto::Projeto& p) { p.faixas[i].autoVer = chave; }, false, "tudo");
        return Json::object();
    }
    if (c == "autoLimpar") {
        const std::size_t i = faixaPorId(p_, texto(args, "f"));
        // Clears the target the lane currently shows, not one named in the arguments, and pins
        // autoVer to it so the lane keeps showing it, now empty.
        const std::string chave = alvoVisto(p_.faixas[i]);
        parcial_ = i;
        mudar([i, chave](projeto::Projeto& p) {
            auto& f = p.faixas[i];
            f.autoVer = chave;
            if (f.autos)
                f.autos->erase(std::remove_if(f.autos->begin(), f.autos->end(),
                                              [&](const auto& a) { return a.first == chave; }),
                               f.autos->end());
        });
        aviso("Automação apagada. ⌘Z traz de volta.");
        return Json::object();
    }
    if (c == "autoInicio") return autoInicio(args);
    if (c == "autoMover") return autoMover(args);
    if (c == "autoFim") {
        autoFim();
        return Json::object();
    }
    // Any other command name is left to the caller.
    return std::nullopt;
}

void Aplicacao::estadoMixer(Json& e) const {
    // The effect catalogue never changes: with the whole state only.
    if (e.contains("p")) e["efeitosCat"] = catalogoEfeitos();
    Json fx = Json::object();
    Json lanes = Json::object();
    for (const auto& f : p_.faixas) {
        // Effect texts go out for the selected track only, and lanes only for tracks whose lane is
        // open.
        if (selF_ && f.id == *selF_) fx = textosFx(f);
        if (f.autoAberta.value_or(false)) lanes[f.id] = laneJson(f);
    }
    e["fxTextos"] = std::move(fx);
    e["lanes"] = std::move(lanes);
}

}  // namespace app
