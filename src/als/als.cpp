// Live Set export: clones the templates' tracks and clips, fills their values, renumbers the ids.
#include "als/als.h"

#include "als/als-modelo.h"
#include "decod/decod.h"
#include "projeto/teoria.h"
#include "texto/texto.h"
#include "wav/wav.h"

#include <pugixml.hpp>
#include <zlib.h>

#include <algorithm>
#include <cmath>
#include <set>
#include <sstream>

namespace als {

namespace {

using projeto::arred;

// Numbers in the set's XML: the shortest decimal that reads back; never NaN or an infinity.
std::string num(double x) { return std::isfinite(x) ? texto::curto(x) : "0"; }
const char* booleano(bool b) { return b ? "true" : "false"; }

// The element at `caminho` (tags separated by " > ") below `de`; an error names the path.
pugi::xml_node achar(pugi::xml_node de, const std::string& caminho) {
    pugi::xml_node n = de;
    std::size_t i = 0;
    // Walks one tag per segment, taking the first child of that name each time; after a segment
    // `i` jumps past the three-character separator. For "Mixer > Tempo" (size 13): "Mixer" is
    // taken and `i` becomes 8, then `find` fails, so "Tempo" runs to the end and `i` becomes 16,
    // which ends the loop.
    while (i <= caminho.size()) {
        std::size_t j = caminho.find(" > ", i);
        if (j == std::string::npos) j = caminho.size();
        n = n.child(caminho.substr(i, j - i).c_str());
        if (!n) throw ErroAls("modelo do Ableton sem " + caminho);
        i = j + 3;
    }
    return n;
}

// Writes `v` into the Value attribute of the element at `caminho`, adding the attribute when the
// template lacks it; a missing path throws through `achar` before anything is changed.
void valor(pugi::xml_node de, const std::string& caminho, const std::string& v) {
    pugi::xml_node n = achar(de, caminho);
    pugi::xml_attribute a = n.attribute("Value");
    if (!a) a = n.append_attribute("Value");
    a.set_value(v.c_str());
}

// Same as `valor` but on a node already found and for any attribute name; an existing attribute is
// overwritten, never duplicated.
void atributo(pugi::xml_node n, const char* nome, const std::string& v) {
    pugi::xml_attribute a = n.attribute(nome);
    if (!a) a = n.append_attribute(nome);
    a.set_value(v.c_str());
}

// Parses one template into `d`; a null text, a parse failure or a document without a root element
// all throw, naming the template.
void modelo(pugi::xml_document& d, const char* texto, const char* nome) {
    if (!texto || !d.load_string(texto) || !d.document_element())
        throw ErroAls(std::string("modelo do Ableton ilegível: ") + nome);
}

// Letter case folded for ASCII and the Latin-1 letters of UTF-8 (À..Þ), enough for names typed
// in Portuguese.
std::string minusculas(const std::string& s) {
    // Latin-1 capitals are the UTF-8 pairs C3 80..C3 9E and their small forms are C3 A0..C3 BE, so
    // adding 0x20 to the second byte folds them: "É" (C3 89) becomes "é" (C3 A9). The byte 0x97 in
    // that range is left as is.
    std::string r = s;
    for (std::size_t i = 0; i < r.size(); ++i) {
        auto c = static_cast<unsigned char>(r[i]);
        if (c >= 'A' && c <= 'Z') r[i] = static_cast<char>(c + 32);
        else if (c == 0xC3 && i + 1 < r.size()) {
            auto d = static_cast<unsigned char>(r[i + 1]);
            if (d >= 0x80 && d <= 0x9E && d != 0x97) r[i + 1] = static_cast<char>(d + 0x20);
            // Skips the continuation byte just handled, so it is never read again as a lead byte.
            ++i;
        }
    }
    return r;
}

// Trims spaces only, not tabs or newlines; an empty or all-space name gives "".
std::string aparar(const std::string& s) {
    std::size_t a = s.find_first_not_of(' '), b = s.find_last_not_of(' ');
    return a == std::string::npos ? "" : s.substr(a, b - a + 1);
}

// One WAV written into the project: `bytes` is the encoded file size, `quadros` the frames per
// channel after any cut, `taxa` its sample rate.
struct Wav {
    std::string arquivo;  // with ".wav"
    std::size_t bytes = 0;
    std::size_t quadros = 0;
    double taxa = 44100;
};

// A note in the clip's beats: key `p`, start `t`, length `d` and velocity `v` (1..127), as
// `notasDoClipe` fills it.
struct NotaAls {
    int p;
    double t, d;
    int v;
};

// Pairs of a project palette color (lowercase hex) and the Live color index that `corLive` returns
// for it.
const char* const CORES_LIVE[][2] = {{"#ff5d5d", "14"}, {"#4f8cff", "41"}, {"#38c9a0", "32"}, {"#ffb020", "2"},
                                     {"#b07cff", "24"}, {"#ff7ac6", "9"},  {"#5fd3ff", "40"}, {"#c6e05a", "19"}};

// Builds one set: `montar` clones tracks and clips into `base_`, collects the WAVs in `arquivos_`,
// then renumbers ids. It keeps references to its inputs, so they must outlive it, and `montar`
// moves `arquivos_` out, so it is meant to run once.
class Montagem {
public:
    Montagem(const projeto::Projeto& p, const Amostras& amostras, const compat::Renderizador& renderizar,
             const ProgressoAls& aoAndar, const Modelos& m, std::int64_t quando)
        : p_(p), amostras_(amostras), renderizar_(renderizar), aoAndar_(aoAndar), quando_(quando) {
        // All templates are parsed up front, so an unreadable one fails before any render or WAV
        // is made.
        modelo(base_, m.base, "BASE");
        modelo(faixaMidi_, m.faixaMidi, "FAIXA_MIDI");
        // The controller targets are added to the MIDI template once, so every clone of it carries
        // them.
        controles(faixaMidi_.document_element());
        modelo(faixaAudio_, m.faixaAudio, "FAIXA_AUDIO");
        modelo(clipeMidi_, m.clipeMidi, "CLIPE_MIDI");
        modelo(clipeAudio_, m.clipeAudio, "CLIPE_AUDIO");
    }

    Set montar() {
        pugi::xml_node set = achar(base_, "Ableton > LiveSet");
        tracks_ = achar(set, "Tracks");
        // New tracks go before the base's first existing track, each after the previous one, so
        // they keep the project's order ahead of what the base already holds.
        primeira_ = tracks_.first_child();
        tempo(set);
        marcas(set);
        // Song end in seconds, used to cut the solo renders.
        fimSeg_ = projeto::fimDaMusica(p_);

        // `i` counts only exported tracks, so fallback colors follow the visible order.
        int i = 0;
        for (std::size_t k = 0; k < p_.faixas.size(); ++k) {
            const auto& f = p_.faixas[k];
            // A track with neither arrangement clips nor a filled slot is left out of the set.
            if (f.clipes.empty() && !temSlot(f)) continue;
            const std::string cor = num(corLive(f.cor, i));
            if (f.tipo == "audio")
                faixaDeAudio(f, cor);
            else
                faixaDeNotas(f, k, cor);
            ++i;
        }
        if (aoAndar_) aoAndar_("Montando o set do Ableton…");
        // Runs after all tracks exist, because every clone still carries its template's ids.
        renumerar(set);

        std::ostringstream xml;
        // Only the root element is printed, so the XML declaration is written by hand first.
        xml << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n";
        base_.document_element().print(xml, "\t", pugi::format_indent, pugi::encoding_utf8);
        return Set{xml.str(), std::move(arquivos_)};
    }

private:
    // ------------------------------------------------------------ set
    void tempo(pugi::xml_node set) {
        // Sets the main tempo, then finds the envelope whose PointeeId equals the tempo's
        // AutomationTarget Id and overwrites each of its FloatEvents, so the template's automation
        // cannot hold a different tempo.
        pugi::xml_node main = achar(set, "MainTrack");
        pugi::xml_node t = achar(main, "DeviceChain > Mixer > Tempo");
        valor(t, "Manual", num(p_.bpm));
        const std::string alvo = achar(t, "AutomationTarget").attribute("Id").value();
        for (pugi::xml_node env : achar(main, "AutomationEnvelopes > Envelopes").children("AutomationEnvelope")) {
            if (std::string(achar(env, "EnvelopeTarget > PointeeId").attribute("Value").value()) != alvo) continue;
            for (pugi::xml_node ev : achar(env, "Automation > Events").children("FloatEvent"))
                atributo(ev, "Value", num(p_.bpm));
        }
    }

    // Every MIDI track of a set saved by Live has ControllerTargets.0 to .130 (the MIDI controllers
    // and pitch bend, for automation), each with its own pointee id; renumbering gives them theirs.
    static void controles(pugi::xml_node faixa) {
        // Returns when the path is absent or already has children, so a template that lists its
        // targets is never doubled; the Ids 0..130 given here are replaced in `renumerar`.
        pugi::xml_node mc = faixa.first_element_by_path("DeviceChain/MainSequencer/MidiControllers");
        if (!mc || mc.first_child()) return;
        for (int k = 0; k < 131; ++k) {
            pugi::xml_node c = mc.append_child(("ControllerTargets." + std::to_string(k)).c_str());
            c.append_attribute("Id").set_value(k);
            c.append_child("LockEnvelope").append_attribute("Value").set_value("0");
        }
    }

    // What the project knows of its form: sections as locators, the loop range, the key.
    void marcas(pugi::xml_node set) {
        // Locator ids count from 0 in section order; times are bars times four beats, so a section
        // at bar 8 sits at 32.
        pugi::xml_node lista = achar(set, "Locators > Locators");
        int id = 0;
        for (const auto& s : p_.secoes) {
            pugi::xml_node l = lista.append_child("Locator");
            l.append_attribute("Id").set_value(id++);
            l.append_child("LomId").append_attribute("Value").set_value("0");
            l.append_child("Time").append_attribute("Value").set_value(num(s.ini * 4).c_str());
            l.append_child("Name").append_attribute("Value").set_value(s.nome.c_str());
            l.append_child("Annotation").append_attribute("Value").set_value("");
            l.append_child("IsSongStart").append_attribute("Value").set_value("false");
        }
        const auto& lp = p_.loop;
        // The loop is on only when enabled and its end is after its start; its length is at least
        // one bar, so ini 4, fim 4 gives LoopStart 16 and LoopLength 4.
        valor(set, "Transport > LoopOn", booleano(lp.ligado && lp.fim > lp.ini));
        valor(set, "Transport > LoopStart", num(lp.ini * 4));
        valor(set, "Transport > LoopLength", num(std::max(1.0, lp.fim - lp.ini) * 4));
        // Live's scale list starts Major, Minor.
        valor(set, "ScaleInformation > Root", std::to_string(projeto::classe(p_.tom.raiz)));
        // "maior" picks the first scale, any other mode the second.
        valor(set, "ScaleInformation > Name", p_.tom.modo == "maior" ? "0" : "1");
        valor(set, "InKey", "true");
    }

    void renumerar(pugi::xml_node set) {
        // New ids start ten above the base's NextPointeeId (22609 gives 22619) and are taken in
        // document order; afterwards NextPointeeId is written as one above the last value of `n`.
        // Only the new tracks are walked, so the base's own ids stay as they are.
        pugi::xml_node prox = achar(set, "NextPointeeId");
        long long n = prox.attribute("Value").as_llong() + 10;
        // Clip ids have their own counter from 0, shared by all new tracks.
        long long clipe = 0;
        for (pugi::xml_node t : novas_) {
            renumerarEm(t, n, clipe);
        }
        atributo(prox, "Value", std::to_string(n + 1));
    }

    // Depth-first, each element before its children; only elements are visited. An element named
    // Pointee, ending in "Target" or starting "ControllerTargets." gets the next pointee id, but
    // only if it already has an Id attribute.
    static void renumerarEm(pugi::xml_node no, long long& n, long long& clipe) {
        for (pugi::xml_node c : no.children()) {
            if (c.type() != pugi::node_element) continue;
            const std::string tag = c.name();
            // MIDI controller targets ("ControllerTargets.7") share the same id space.
            const bool alvo = tag == "Pointee" || (tag.size() >= 6 && tag.compare(tag.size() - 6, 6, "Target") == 0) ||
                              tag.rfind("ControllerTargets.", 0) == 0;
            if (alvo && c.attribute("Id")) atributo(c, "Id", std::to_string(n++));
            if (tag == "MidiClip" || tag == "AudioClip") atributo(c, "Id", std::to_string(clipe++));
            renumerarEm(c, n, clipe);
        }
    }

    // ------------------------------------------------------------ tracks
    // Any filled live slot makes the track part of the set, even one past the exported scenes.
    static bool temSlot(const projeto::Faixa& f) {
        // A track with no live slot list, or only empty slots, has none.
        if (!f.vivo) return false;
        for (const auto& s : *f.vivo)
            if (s) return true;
        return false;
    }

    // The arrangement clips as the render plays them: those that start before the song's end, cut
    // there.
    std::vector<projeto::Clipe> arranjo(const projeto::Faixa& f) const {
        // With 16 bars, a clip at bar 14 of length 4 is kept with length 2, and one at bar 16 is
        // dropped; a NaN start also fails `<` and is dropped.
        std::vector<projeto::Clipe> r;
        for (const auto& c : f.clipes) {
            if (!(c.ini < p_.compassos)) continue;
            r.push_back(c);
            r.back().comp = std::min(c.comp, p_.compassos - c.ini);
        }
        return r;
    }

    // Filled slots with their scene index, only for the first CENAS slots; the pointers point into
    // `f.vivo` and live as long as the track.
    static std::vector<std::pair<std::size_t, const projeto::Clipe*>> slots(const projeto::Faixa& f) {
        std::vector<std::pair<std::size_t, const projeto::Clipe*>> r;
        if (!f.vivo) return r;
        for (std::size_t k = 0; k < f.vivo->size() && k < static_cast<std::size_t>(CENAS); ++k)
            if ((*f.vivo)[k]) r.emplace_back(k, &*(*f.vivo)[k]);
        return r;
    }

    pugi::xml_node novaFaixa(const pugi::xml_document& modelo, const std::string& nome, const std::string& cor,
                             double vol, double pan, bool mudo) {
        // The template root is copied, placed before `primeira_`, and given a track Id counting up
        // from 100.
        pugi::xml_node t = tracks_.insert_copy_before(modelo.document_element(), primeira_);
        atributo(t, "Id", std::to_string(proximaFaixa_++));
        valor(t, "Name > EffectiveName", nome);
        valor(t, "Name > UserName", nome);
        valor(t, "Color", cor);
        valor(t, "DeviceChain > Mixer > Volume > Manual", num(vol));
        valor(t, "DeviceChain > Mixer > Pan > Manual", num(pan));
        // The track's speaker stays on unless the project track is muted.
        valor(t, "DeviceChain > Mixer > Speaker > Manual", booleano(!mudo));
        novas_.push_back(t);
        return t;
    }

    // Returns the inner "ClipSlot > Value" of the k-th ClipSlot, where a session clip is appended;
    // a template with fewer slots throws.
    pugi::xml_node slot(pugi::xml_node t, std::size_t k) {
        pugi::xml_node lista = achar(t, "DeviceChain > MainSequencer > ClipSlotList");
        std::size_t i = 0;
        for (pugi::xml_node s : lista.children("ClipSlot"))
            if (i++ == k) return achar(s, "ClipSlot > Value");
        throw ErroAls("modelo do Ableton sem DeviceChain > MainSequencer > ClipSlotList > ClipSlot " +
                      std::to_string(k));
    }

    void faixaDeAudio(const projeto::Faixa& f, const std::string& cor) {
        pugi::xml_node t = novaFaixa(faixaAudio_, f.nome, cor, f.vol, f.pan, f.mudo);
        pugi::xml_node eventos = achar(t, "DeviceChain > MainSequencer > Sample > ArrangerAutomation > Events");
        auto um = [&](const projeto::Clipe& c, pugi::xml_node destino, bool sessao) {
            // Clips without a sample, with an unknown sample, or with audio `tocavel` rejects are
            // skipped silently.
            if (!c.amostra || !*c.amostra) return;
            auto it = amostras_.find(**c.amostra);
            if (it == amostras_.end() || !tocavel(it->second.audio)) return;
            // Shared per sample id, so a sample used by several clips is written once.
            const Wav* w = importada(**c.amostra, it->second);
            const bool ajustar = c.ajustar.value_or(false);
            const std::string warp = c.warp.value_or("completo");
            // Without adjusting the mode is 0; when adjusting, "vinil" gives 3, "batidas" 0 and
            // any other or missing warp 4.
            const int modo = !ajustar ? 0 : warp == "vinil" ? 3 : warp == "batidas" ? 0 : 4;
            clipeAudio(destino, it->second.nome, cor, *w, c.ini, c.comp,
                       ajustar && c.bpmOrig && *c.bpmOrig > 0 ? *c.bpmOrig : p_.bpm, c.offset.value_or(0),
                       c.repetir.value_or(false), modo, c.ganho.value_or(1), sessao);
        };
        for (const auto& c : arranjo(f)) um(c, eventos, false);
        for (const auto& [k, c] : slots(f)) um(*c, slot(t, k), true);
    }

    void faixaDeNotas(const projeto::Faixa& f, std::size_t indice, const std::string& cor) {
        // The MIDI track gets a fixed volume of 0.8 and center pan; the project track's own volume
        // and pan are applied only in the render below.
        pugi::xml_node t = novaFaixa(faixaMidi_, f.nome + " (MIDI)", cor, 0.8, 0, f.mudo);
        pugi::xml_node eventos = achar(t, "DeviceChain > MainSequencer > ClipTimeable > ArrangerAutomation > Events");
        for (const auto& c : arranjo(f)) {
            auto [notas, fimLaco] = notasDoClipe(f, c);
            clipeMidi(eventos, f.nome, cor, c.ini, c.comp, fimLaco, notas, false);
        }
        for (const auto& [k, c] : slots(f)) {
            auto [notas, fimLaco] = notasDoClipe(f, *c);
            clipeMidi(slot(t, k), f.nome, cor, c->ini, c->comp, fimLaco, notas, true);
        }
        // Tracks with only session slots get no render.
        if (f.clipes.empty()) return;

        if (aoAndar_) aoAndar_("Gravando o som de " + f.nome + "…");
        compat::Render r = renderizar_(compat::projetoSolo(p_, indice));
        // Rendered solo and cut at the song's end; the name gets " Q9" and later a number if
        // taken.
        const Wav w = guardarWav(f.nome + " Q9", r, fimSeg_);
        // The render already went through the track's fader and pan: unity here, mute kept.
        pugi::xml_node a = novaFaixa(faixaAudio_, f.nome + " (som Q9)", cor, 1, 0, f.mudo);
        // The clip spans the whole song from bar 0, named after its file without ".wav", at the
        // project tempo, unlooped.
        clipeAudio(achar(a, "DeviceChain > MainSequencer > Sample > ArrangerAutomation > Events"),
                   w.arquivo.substr(0, w.arquivo.size() - 4), cor, w, 0, p_.compassos, p_.bpm, 0, false, 0, 1, false);
    }

    // ------------------------------------------------------------ samples
    const Wav* importada(const std::string& id, const AmostraAls& a) {
        auto it = importadas_.find(id);
        if (it != importadas_.end()) return &it->second;
        // A std::map node never moves, so the returned pointer stays valid while more samples are
        // added.
        return &importadas_.emplace(id, guardarWav(a.nome, a.audio, std::nullopt)).first->second;
    }

    Wav guardarWav(const std::string& nome, const compat::Render& audio, std::optional<double> corte) {
        std::string limpo = aparar(nome);
        // Empty names become "som"; others are cleaned by `nomeArquivo`.
        limpo = limpo.empty() ? "som" : projeto::nomeArquivo(limpo);
        std::string arq = limpo;
        // Names taken so far are compared case-folded: "Bass" then "bass" become "Bass" and "bass
        // 2".
        for (int n = 2; usados_.count(minusculas(arq)); ++n) arq = limpo + " " + std::to_string(n);
        usados_.insert(minusculas(arq));
        Wav w;
        w.arquivo = arq + ".wav";
        w.taxa = audio.taxa;
        const double dur = audio.canais.empty() ? 0 : static_cast<double>(audio.canais[0].size()) / audio.taxa;
        // Frames are the shorter of file length and cut, times the rate: 10 s at 44100 cut at 8 s
        // gives 352800.
        w.quadros = static_cast<std::size_t>(arred(std::min(dur, corte.value_or(dur)) * audio.taxa));
        Bytes b = wav::pcm16(audio.canais, audio.taxa, corte);
        w.bytes = b.size();
        // Every WAV goes under Samples/Imported, the same path the clip's RelativePath names.
        arquivos_.push_back({"Samples/Imported/" + w.arquivo, std::move(b)});
        return w;
    }

    // ------------------------------------------------------------ clips
    static std::pair<std::vector<NotaAls>, double> notasDoClipe(const projeto::Faixa& f, const projeto::Clipe& c) {
        std::vector<NotaAls> r;
        // Drum patterns read up to 16 steps per voice, each a sixteenth (0.25 beat); step value 1
        // gives velocity 110, any other nonzero value 64; the loop is one bar.
        if (f.tipo == "bateria") {
            if (c.padrao)
                for (const auto& v : projeto::VOZES) {
                    const projeto::Linha* l = c.linha(v.id);
                    if (!l) continue;
                    for (std::size_t s = 0; s < 16 && s < l->size(); ++s)
                        if ((*l)[s] != 0)
                            r.push_back({notaBateria(v.id), static_cast<double>(s) / 4, 0.25, (*l)[s] == 1 ? 110 : 64});
                }
            return {r, 4.0};
        }
        if (c.notas)
            for (const auto& n : *c.notas)
                r.push_back({n.p, n.t / 4, std::max(1.0, n.d) / 4,
                             static_cast<int>(std::clamp(arred(n.vel() * 127), 1.0, 127.0))});
        // The loop end is `len`, or the clip length when absent, in bars times four beats.
        return {r, c.len.value_or(c.comp) * 4};
    }

    void clipeMidi(pugi::xml_node destino, const std::string& nome, const std::string& cor, double ini, double comp,
                   double fimLaco, std::vector<NotaAls> notas, bool sessao) {
        pugi::xml_node c = destino.append_copy(clipeMidi_.document_element());
        // A session clip starts at 0 and ends at its loop end; one in the arrangement starts at
        // its bar: ini 2, comp 4 covers beats 8 to 24.
        const double t = sessao ? 0 : ini * 4;
        const double fim = sessao ? fimLaco : (ini + comp) * 4;
        atributo(c, "Time", num(t));
        valor(c, "CurrentStart", num(t));
        valor(c, "CurrentEnd", num(fim));
        valor(c, "Name", nome);
        valor(c, "Color", cor);
        valor(c, "Loop > LoopStart", "0");
        valor(c, "Loop > LoopEnd", num(fimLaco));
        valor(c, "Loop > StartRelative", "0");
        valor(c, "Loop > LoopOn", "true");
        valor(c, "Loop > OutMarker", num(fimLaco));

        pugi::xml_node keys = achar(c, "Notes > KeyTracks");
        // Notes are grouped by key, ordered by time within a key; the sort is stable, so equal
        // notes keep their order.
        std::stable_sort(notas.begin(), notas.end(), [](const NotaAls& a, const NotaAls& b) {
            return a.p != b.p ? a.p < b.p : a.t < b.t;
        });
        // Note ids run from 1 across all keys and NextId ends one past the last; KeyTrack ids
        // count from 0.
        long long id = 1;
        int indice = 0;
        for (std::size_t i = 0; i < notas.size();) {
            const int p = notas[i].p;
            pugi::xml_node kt = keys.append_child("KeyTrack");
            kt.append_attribute("Id").set_value(indice++);
            pugi::xml_node ns = kt.append_child("Notes");
            for (; i < notas.size() && notas[i].p == p; ++i) {
                pugi::xml_node e = ns.append_child("MidiNoteEvent");
                e.append_attribute("Time").set_value(num(notas[i].t).c_str());
                e.append_attribute("Duration").set_value(num(notas[i].d).c_str());
                e.append_attribute("Velocity").set_value(notas[i].v);
                e.append_attribute("OffVelocity").set_value(64);
                e.append_attribute("NoteId").set_value(id++);
            }
            // Added after Notes, so each KeyTrack lists its notes before its key.
            kt.append_child("MidiKey").append_attribute("Value").set_value(p);
        }
        valor(c, "Notes > NoteIdGenerator > NextId", std::to_string(id));
    }

    void clipeAudio(pugi::xml_node destino, const std::string& nome, const std::string& cor, const Wav& w, double ini,
                    double comp, double bpmArquivo, double offset, bool laco, int modo, double ganho, bool sessao) {
        // `r` is beats per second at the file's tempo and `total` the file's length in beats: 120
        // bpm and 6 s give r 2 and total 12. The offset in seconds becomes a start in beats, `ls`.
        const double r = bpmArquivo / 60;
        const double dur = static_cast<double>(w.quadros) / w.taxa;
        const double total = dur * r;
        double ls = offset * r;
        if (laco) {
            // With a total of 12, an offset of 7 s (14 beats) starts at beat 2 and -1 s (-2 beats)
            // at beat 10.
            if (total > 0) ls = std::fmod(ls, total);  // the engine wraps a looping start too
            if (ls < 0) ls += total;
        } else if (ls >= total) {
            return;  // starts past the end of its file: the engine plays nothing
        }
        double fimLaco;
        if (laco) {
            fimLaco = total;
        } else {
            // An unlooped clip stops at its length or the file's end; when that is not after the
            // start, as with zero length, it gets one bar instead.
            fimLaco = std::min(total, ls + comp * 4);
            if (!(fimLaco > ls)) fimLaco = std::min(total, ls + 4);
        }
        const double t = sessao ? 0 : ini * 4;
        // A looping clip plays its full length; an unlooped one no more than is left of the file.
        const double tocado = laco ? comp * 4 : std::min(comp * 4, fimLaco - ls);

        pugi::xml_node c = destino.append_copy(clipeAudio_.document_element());
        atributo(c, "Time", num(t));
        valor(c, "CurrentStart", num(t));
        valor(c, "CurrentEnd", num(t + tocado));
        valor(c, "Name", nome);
        valor(c, "Color", cor);
        // Looping clips loop the whole file and begin `ls` into it; unlooped ones use
        // `ls`..`fimLaco` as their region.
        valor(c, "Loop > LoopStart", num(laco ? 0 : ls));
        valor(c, "Loop > LoopEnd", num(fimLaco));
        valor(c, "Loop > StartRelative", num(laco ? ls : 0));
        valor(c, "Loop > LoopOn", booleano(laco));
        valor(c, "Loop > OutMarker", num(fimLaco));
        valor(c, "IsWarped", "true");
        valor(c, "WarpMode", std::to_string(modo));
        valor(c, "SampleVolume", num(ganho));
        // The sample is found by its path relative to the project, the file written by
        // `guardarWav`.
        valor(c, "SampleRef > FileRef > RelativePathType", "3");
        valor(c, "SampleRef > FileRef > RelativePath", "Samples/Imported/" + w.arquivo);
        valor(c, "SampleRef > FileRef > Path", "");
        valor(c, "SampleRef > FileRef > OriginalFileSize", std::to_string(w.bytes));
        valor(c, "SampleRef > FileRef > OriginalCrc", "0");
        // Every clip gets the same export time as the sample's modification date.
        valor(c, "SampleRef > LastModDate", std::to_string(quando_));
        valor(c, "SampleRef > DefaultDuration", std::to_string(w.quadros));
        valor(c, "SampleRef > DefaultSampleRate", num(w.taxa));
        pugi::xml_node wm = achar(c, "WarpMarkers");
        // Two markers replace any in the template: 0 s at beat 0 and the file's end at `total`, a
        // straight line at `bpmArquivo`.
        wm.remove_children();
        pugi::xml_node m0 = wm.append_child("WarpMarker");
        m0.append_attribute("Id").set_value(0);
        m0.append_attribute("SecTime").set_value("0");
        m0.append_attribute("BeatTime").set_value("0");
        pugi::xml_node m1 = wm.append_child("WarpMarker");
        m1.append_attribute("Id").set_value(1);
        m1.append_attribute("SecTime").set_value(num(dur).c_str());
        m1.append_attribute("BeatTime").set_value(num(total).c_str());
    }

    const projeto::Projeto& p_;
    const Amostras& amostras_;
    const compat::Renderizador& renderizar_;
    const ProgressoAls& aoAndar_;
    std::int64_t quando_;
    pugi::xml_document base_, faixaMidi_, faixaAudio_, clipeMidi_, clipeAudio_;
    pugi::xml_node tracks_, primeira_;
    std::vector<pugi::xml_node> novas_;
    // Track Ids for new tracks start at 100.
    int proximaFaixa_ = 100;
    double fimSeg_ = 0;
    // Case-folded names of WAVs already written.
    std::set<std::string> usados_;
    std::map<std::string, Wav> importadas_;
    std::vector<compat::Entrada> arquivos_;
};

}  // namespace

int corLive(const std::string& cor, int i) {
    const std::string c = minusculas(cor);
    for (const auto& [de, para] : CORES_LIVE)
        if (c == de) return std::stoi(para);
    // Colors not in the table are spread by export order: 0, 7, 14, and at the tenth track back to
    // 0.
    return (i * 7) % 70;
}

int notaBateria(const std::string& voz) {
    const int i = projeto::indiceVoz(voz);
    // A voice not found gives key 37.
    return i < 0 ? 37 : projeto::VOZES[static_cast<std::size_t>(i)].gm;
}

Amostras decodificar(const projeto::MapaAmostras& mapa) {
    Amostras r;
    for (const auto& [id, a] : mapa) {
        AmostraAls x;
        x.nome = a.nome;
        try {
            // A sample that fails to decode stays in the map with empty audio, which `tocavel`
            // rejects.
            decod::Buffer b = decod::decodificar(a.bytes);
            x.audio.taxa = b.taxa;
            x.audio.canais = std::move(b.canais);
        } catch (const std::exception&) {
            // Not decodable: its clips stay out of the set, as they stay silent in the program.
        }
        r.emplace(id, std::move(x));
    }
    return r;
}

Set montarSet(const projeto::Projeto& p, const Amostras& amostras, const compat::Renderizador& renderizar,
              const ProgressoAls& aoAndar, const Modelos& modelos, std::int64_t quando) {
    // One Montagem per call.
    return Montagem(p, amostras, renderizar, aoAndar, modelos, quando).montar();
}

bool tocavel(const compat::Render& audio) {
    // Requires a first channel of at least two frames and a rate from 3000 to 768000 Hz.
    return !audio.canais.empty() && audio.canais[0].size() >= 2 && audio.taxa >= 3000 && audio.taxa <= 768000;
}

Bytes gzip(const std::string& texto) {
    // Window bits 15 + 16 make zlib write a gzip header and trailer instead of a zlib one.
    z_stream z{};
    if (deflateInit2(&z, Z_DEFAULT_COMPRESSION, Z_DEFLATED, 15 + 16, 8, Z_DEFAULT_STRATEGY) != Z_OK)
        throw ErroAls("não consegui comprimir o set");
    // The bound plus a margin lets a single Z_FINISH call end the stream; anything but
    // Z_STREAM_END throws.
    Bytes out(deflateBound(&z, static_cast<uLong>(texto.size())) + 32);
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(texto.data()));
    z.avail_in = static_cast<uInt>(texto.size());
    z.next_out = out.data();
    z.avail_out = static_cast<uInt>(out.size());
    const int rc = deflate(&z, Z_FINISH);
    const auto n = z.total_out;
    deflateEnd(&z);
    if (rc != Z_STREAM_END) throw ErroAls("não consegui comprimir o set");
    // The buffer shrinks to the bytes actually written.
    out.resize(n);
    return out;
}

Bytes exportarAls(const projeto::Projeto& p, const Amostras& amostras, const compat::Renderizador& renderizar,
                  const ProgressoAls& aoAndar, std::int64_t quando) {
    // Builds the set with a default Modelos and zips it as "<name> Project/<name>.als", an empty
    // "Ableton Project Info/" folder and the samples under that folder.
    Set s = montarSet(p, amostras, renderizar, aoAndar, {}, quando);
    const std::string nome = projeto::nomeArquivo(p.nome);
    const std::string pasta = nome + " Project";
    std::vector<compat::Entrada> es;
    es.push_back({pasta + "/" + nome + ".als", gzip(s.xml)});
    es.push_back({pasta + "/Ableton Project Info/", {}});
    for (auto& a : s.amostras) es.push_back({pasta + "/" + a.nome, std::move(a.dados)});
    return compat::zip(es, quando);
}

}  // namespace als
