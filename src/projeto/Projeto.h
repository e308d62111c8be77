// The project record: the one document of the program, as typed structs. Every struct keeps the
// fields a file carried that this code does not know in `extra`, so a load and a save give them
// back unchanged. Plain values: copy freely; no thread rules of their own.
#pragma once

#include <nlohmann/json.hpp>

#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace projeto {

// Order-keeping JSON: fields are written in the record's own order, unknown ones after. `extra`
// stays null (no allocation) for the common record that has no unknown field.
using Json = nlohmann::ordered_json;

struct Tom {
    int raiz = 9;  // pitch class, 0 = C
    std::string modo = "menor";
    Json extra;  // null until a file brings an unknown field
};

struct Loop {
    double ini = 0;
    double fim = 8;
    bool ligado = false;
    Json extra;  // null until a file brings an unknown field
};

struct Secao {
    std::string nome;
    double ini = 0;
    double comp = 8;
    Json extra;  // null until a file brings an unknown field
};

struct Nota {
    int p = 60;       // MIDI note
    double t = 0;     // start casa within the pattern
    double d = 1;     // length in casas
    std::optional<double> v;  // velocity 0..1; absent means 0.9
    Json extra;  // null until a file brings an unknown field

    double vel() const { return v ? *v : 0.9; }
};

// One drum voice's row of 16 steps: 0 silent, 1 strong, 2 weak.
using Linha = std::vector<int>;

struct Clipe {
    std::string id;
    double ini = 0;  // first bar
    double comp = 4; // bars
    std::optional<std::string> nome;
    // Drum clip: voice id -> row, in file order.
    std::optional<std::vector<std::pair<std::string, Linha>>> padrao;
    // Note clip.
    std::optional<double> len;
    std::optional<std::vector<Nota>> notas;
    // Audio clip. `amostra` may also be null in a file.
    std::optional<std::optional<std::string>> amostra;
    std::optional<double> bpmOrig;
    std::optional<bool> ajustar;
    std::optional<std::string> warp;
    std::optional<bool> repetir;
    std::optional<double> offset;
    std::optional<double> ganho;
    Json extra;  // null until a file brings an unknown field

    // Row of a voice, nullptr when the pattern has none.
    const Linha* linha(const std::string& voz) const;
    Linha& linhaMut(const std::string& voz);  // creates an all-silent row when missing
};

// Instrument settings. One struct for every kind: a field is present only when the kind (or the
// file) has it, and only present fields are written.
struct Som {
    // drum machine
    std::optional<double> tom;
    std::optional<double> swing;
    std::optional<std::vector<std::pair<std::string, std::string>>> amostras;  // voice -> sample
    // synth
    std::optional<std::string> preset;
    std::optional<std::string> nome;
    std::optional<std::string> papel;
    std::optional<std::string> forma;
    std::optional<double> pos;
    std::optional<double> vozes;
    std::optional<double> det;
    std::optional<double> sub;
    std::optional<double> env;
    // shared by several kinds (drum `decai` is a factor, synth `decai` seconds)
    std::optional<double> decai;
    std::optional<double> corte;
    std::optional<double> reso;
    std::optional<double> ataque;
    std::optional<double> solta;
    std::optional<double> nivel;
    std::optional<double> base;
    // sampler
    std::optional<std::optional<std::string>> amostra;  // present, and possibly null
    std::optional<double> raiz;
    std::optional<double> transpor;
    std::optional<double> ini;
    std::optional<double> fim;
    std::optional<std::string> modo;
    std::optional<bool> repetir;
    Json extra;  // null until a file brings an unknown field
};

struct Efeito {
    std::string id;
    std::string tipo;
    bool liga = true;
    Json p = Json::object();  // parameter name -> number, or text for choice parameters
    Json extra;  // null until a file brings an unknown field

    // Numeric parameter, or `padrao` when absent or not a finite number.
    double num(const std::string& nome, double padrao) const;
    // Choice parameter as text (a number is written as JS would), or `padrao`.
    std::string texto(const std::string& nome, const std::string& padrao) const;
};

// Automation point: (absolute casa, value 0..1).
struct Ponto {
    double casa = 0;
    double valor = 0;
};

struct Faixa {
    std::string id;
    std::string tipo;
    std::string nome;
    std::string cor;
    double vol = 0.8;
    double pan = 0;
    bool mudo = false;
    bool solo = false;
    double rev = 0;
    double eco = 0;
    double duck = 0;
    std::vector<Clipe> clipes;
    std::optional<Som> som;
    std::optional<std::vector<Efeito>> efeitos;
    std::optional<std::vector<std::pair<std::string, std::vector<Ponto>>>> autos;
    std::optional<std::string> autoVer;
    std::optional<bool> autoAberta;
    std::optional<std::vector<std::optional<Clipe>>> vivo;
    std::optional<bool> armada;
    std::optional<bool> ativa;  // run-time mark "_ativa"; recomputed by every mix update
    Json extra;  // null until a file brings an unknown field

    // Points of an automation target, nullptr when none.
    const std::vector<Ponto>* pontos(const std::string& alvo) const;
};

struct Master {
    bool ligado = false;
    std::string modo = "pista";
    Json extra;  // null until a file brings an unknown field
};

struct Projeto {
    double versao = 1;
    std::string nome = "Faixa nova";
    double bpm = 124;
    Tom tom;
    double compassos = 64;
    double mestre = 0.85;
    Loop loop;
    std::vector<Secao> secoes;
    std::vector<Faixa> faixas;
    std::optional<Master> master;
    std::optional<std::string> nuvemId;
    Json extra;  // null until a file brings an unknown field

    Faixa* faixa(const std::string& id);
    const Faixa* faixa(const std::string& id) const;
    // Seconds per casa at this tempo.
    double segCasa() const { return 60.0 / bpm / 4.0; }
};

// JSON conversion. Reading is lenient about types (a field of the wrong type takes its default,
// except unknown data, which is kept as it is); writing keeps the field names and leaves optional
// fields out when absent. Whole numbers are written without a decimal point.
Json paraJson(const Projeto& p);
Json paraJson(const Faixa& f);
Json paraJson(const Clipe& c);
Json paraJson(const Som& s);
Json paraJson(const Efeito& e);
Json paraJson(const Nota& n);
Projeto projetoDe(const Json& j);
Faixa faixaDe(const Json& j);
Clipe clipeDe(const Json& j);
Som somDe(const Json& j);
Efeito efeitoDe(const Json& j);
Nota notaDe(const Json& j);

// JSON text of the record (compact) and back. textoParaProjeto throws ErroProjeto on bad JSON.
std::string paraTexto(const Projeto& p);
Projeto deTexto(const std::string& texto);

// A number as JSON: an integer when it is whole, a float otherwise.
Json numero(double x);

// An error whose text is meant for the user (Portuguese).
struct ErroProjeto : std::runtime_error {
    using std::runtime_error::runtime_error;
};

}  // namespace projeto
