#!/usr/bin/env bash
# Hostile-input sweep of the r9ura subcommands: builds broken, huge, deep and tricky inputs in a
# temporary folder, runs every command on them and checks the exit code, the message, that no
# command crashed, and that no input was changed. Re-runnable; exits 1 when any case fails.
#
#   scripts/varredura-hostil.sh [caminho/do/r9ura]     (padrão: build/dev/src/cli/r9ura)
set -u
raiz="$(cd "$(dirname "$0")/.." && pwd)"
R9="${1:-$raiz/build/dev/src/cli/r9ura}"
[ -x "$R9" ] || { echo "não achei o executável $R9 (compile com cmake --build --preset dev)" >&2; exit 2; }
R9="$(cd "$(dirname "$R9")" && pwd)/$(basename "$R9")"
d="$(mktemp -d)"
trap 'chmod -R u+w "$d" 2>/dev/null; rm -rf "$d"' EXIT
cd "$d" || exit 2

falhas=0
casos=0
saida=""
status=0

# rodar ARGS...: runs r9ura with a time limit, output and status in $saida and $status.
rodar() {
    saida="$(timeout 300 "$R9" "$@" 2>&1)"
    status=$?
}

# caso NOME STATUS_ESPERADO TEXTO_ESPERADO (vazio: qualquer) -- ARGS...
# Inputs named in INTACTOS (space-separated) must keep their bytes.
caso() {
    local nome="$1" esperado="$2" texto="$3"
    shift 4
    casos=$((casos + 1))
    local antes=()
    for f in ${INTACTOS:-}; do antes+=("$(sha256sum "$f" 2>/dev/null)"); done
    rodar "$@"
    local erro=""
    [ "$status" -ge 128 ] && erro="terminou por sinal ($status)"
    [ -z "$erro" ] && [ "$status" != "$esperado" ] && erro="código $status, esperado $esperado"
    if [ -z "$erro" ] && [ -n "$texto" ] && ! grep -qF -- "$texto" <<<"$saida"; then erro="faltou \"$texto\""; fi
    if [ -z "$erro" ] && grep -qiE "std::|bad_alloc|parse error|syntax error|what\(\)" <<<"$saida"; then
        erro="mensagem de biblioteca"
    fi
    local i=0
    for f in ${INTACTOS:-}; do
        [ "$(sha256sum "$f" 2>/dev/null)" != "${antes[$i]}" ] && erro="${erro:+$erro; }$f mudou"
        i=$((i + 1))
    done
    if [ -n "$erro" ]; then
        falhas=$((falhas + 1))
        printf 'FALHOU  %s: %s\n        r9ura %s\n%s\n' "$nome" "$erro" "$*" "$(head -c 600 <<<"$saida" | sed 's/^/        | /')"
    else
        printf 'ok      %s\n' "$nome"
    fi
}

# ---------------------------------------------------------------------------------------------
# Inputs.
"$R9" demo -o demo.r9uvo >/dev/null
"$R9" render --demo --ate 2 -o som.wav >/dev/null || { echo "não consegui preparar as entradas" >&2; exit 2; }
python3 - <<'EOF'
import json, base64, struct
demo = json.load(open("demo.r9uvo"))

def projeto(nome, p, amostras=None):
    json.dump({"formato": "r9uvo", "projeto": p, "amostras": amostras or []}, open(nome, "w"))

# 100 000 nested brackets in an unknown field.
txt = open("demo.r9uvo").read()
open("fundo.r9uvo", "w").write(txt[:-1] + ',"x":' + "[" * 100000 + "]" * 100000 + "}")

# A sample with broken base64 used by a clip, and a clip naming a sample that is not in the file.
p = json.loads(json.dumps(demo["projeto"]))
p["faixas"][4]["clipes"] = [
    {"id": "c1", "ini": 0, "comp": 1, "amostra": "a-quebrada", "bpmOrig": 124},
    {"id": "c2", "ini": 1, "comp": 1, "amostra": "a-sumida", "bpmOrig": 124}]
projeto("amostras.r9uvo", p, [{"id": "a-quebrada", "nome": "quebrada", "dados": "@@isto não é base64@@"}])

# Names with terminal escape sequences.
p = json.loads(json.dumps(demo["projeto"]))
p["nome"] = "\x1b]0;titulo trocado\x07\x1b[2J"
p["faixas"][0]["nome"] = "\x1b[31mvermelho"
projeto("escapes.r9uvo", p)

# A 100-character name: the default file names of stems and als must still differ.
p = json.loads(json.dumps(demo["projeto"]))
p["nome"] = "N" * 100
projeto("nome-longo.r9uvo", p)

# Too long, too many tracks, too many notes.
p = json.loads(json.dumps(demo["projeto"])); p["compassos"] = 1024
projeto("longo.r9uvo", p)
p = json.loads(json.dumps(demo["projeto"])); p["faixas"] = [{"tipo": "audio", "clipes": []}] * 2000
projeto("faixas.r9uvo", p)
p = json.loads(json.dumps(demo["projeto"]))
p["faixas"][1]["clipes"][0]["notas"] = [{"p": 60, "t": 0, "d": 1}] * 200000
projeto("notas.r9uvo", p)

# A small MIDI file (one note), one with note-ons only.
def midi(eventos):
    trk = b"".join(eventos) + b"\x00\xff\x2f\x00"
    return b"MThd" + struct.pack(">IHHH", 6, 0, 1, 96) + b"MTrk" + struct.pack(">I", len(trk)) + trk
open("nota.mid", "wb").write(midi([b"\x00\x90\x3c\x64", b"\x60\x80\x3c\x00"]))
open("so-inicios.mid", "wb").write(midi([b"\x00\x99\x24\x64", b"\x60\x99\x26\x64"]))

# Graphs: huge length, long chain, suspends one quantum apart, trailing garbage, infinite output,
# deep nesting.
def grafo(nome, g, extra=""):
    open(nome, "w").write(json.dumps(g) + extra)
grafo("g-enorme.json", {"sampleRate": 44100, "channels": 2, "length": 2**31, "nodes": [], "connections": []})
n = 131000
nos = [{"id": "s", "type": "constantSource", "start": 0}] + [{"id": "g%d" % i, "type": "gain"} for i in range(n)]
lig = [["s", "g0"]] + [["g%d" % i, "g%d" % (i + 1)] for i in range(n - 1)] + [["g%d" % (n - 1), "destination"]]
grafo("g-cadeia.json", {"sampleRate": 44100, "channels": 1, "length": 128, "nodes": nos, "connections": lig})
grafo("g-suspensoes.json", {"sampleRate": 44100, "channels": 1, "length": 44100, "nodes": [], "connections": [],
                           "suspends": [{"time": 13 * 128 / 44100}, {"time": 14 * 128 / 44100}]})
grafo("g-lixo.json", {"sampleRate": 44100, "channels": 1, "length": 128, "nodes": [], "connections": []}, " lixo")
grafo("g-inf.json", {"sampleRate": 44100, "channels": 1, "length": 128,
                     "nodes": [{"id": "s", "type": "constantSource", "params": {"offset": {"value": 3e38}}, "start": 0},
                               {"id": "g", "type": "gain", "params": {"gain": {"value": 100}}}],
                     "connections": [["s", "g"], ["g", "destination"]]})
open("g-fundo.json", "w").write('{"sampleRate": 44100, "length": 128, "comment": ' + "[" * 100000 + "]" * 100000 + "}")
EOF
mkdir -p pasta so-leitura
chmod a-w so-leitura
cp som.wav guardado.wav

# ---------------------------------------------------------------------------------------------
echo "# JSON aninhado fundo demais"
INTACTOS="fundo.r9uvo"
caso "info de projeto fundo" 1 "não é um projeto" -- info fundo.r9uvo
caso "render de projeto fundo" 1 "não é um projeto" -- render fundo.r9uvo -o x.wav
caso "stems de projeto fundo" 1 "não é um projeto" -- stems fundo.r9uvo -o x.zip
caso "importar-midi --em projeto fundo" 1 "não é um projeto" -- importar-midi nota.mid --em fundo.r9uvo -o x.r9uvo
INTACTOS="g-fundo.json"
caso "grafo fundo" 1 "JSON inválido" -- grafo g-fundo.json x.wav

echo "# Saída que é uma entrada"
INTACTOS="som.wav demo.r9uvo nota.mid g-suspensoes.json"
caso "master com relatório sobre a entrada" 2 "próprio arquivo de entrada" -- master som.wav -o m.wav --relatorio som.wav
caso "master com as duas saídas iguais" 2 "duas saídas" -- master som.wav -o m.wav --relatorio m.wav
caso "esticar sobre a entrada" 2 "próprio arquivo de entrada" -- esticar som.wav --razao 1.1 -o som.wav
caso "esticar sobre a entrada por outro caminho" 2 "próprio arquivo de entrada" -- esticar som.wav --razao 1.1 -o ./pasta/../som.wav
caso "grafo sobre a entrada" 2 "próprio arquivo de entrada" -- grafo g-suspensoes.json g-suspensoes.json
caso "render sobre o projeto" 2 "próprio arquivo de entrada" -- render demo.r9uvo -o demo.r9uvo
caso "als sobre o projeto" 2 "próprio arquivo de entrada" -- als demo.r9uvo -o demo.r9uvo
caso "importar-midi sobre o MIDI" 2 "próprio arquivo de entrada" -- importar-midi nota.mid -o nota.mid

echo "# Gravação: o arquivo anterior sobrevive a uma falha"
INTACTOS="guardado.wav"
# A file-size limit makes the write fail midway, as a full disk does.
casos=$((casos + 1))
saida="$( (ulimit -f 64; trap '' XFSZ; "$R9" render --demo --ate 4 -o guardado.wav) 2>&1)"; status=$?
if [ "$status" = 1 ] && cmp -s guardado.wav som.wav && ! ls .guardado.wav.* >/dev/null 2>&1; then
    echo "ok      render que falha no meio deixa o WAV anterior inteiro"
else
    falhas=$((falhas + 1)); echo "FALHOU  render que falha no meio: código $status; $saida"
fi
cp demo.r9uvo proj.r9uvo
casos=$((casos + 1))
saida="$( (ulimit -f 1; trap '' XFSZ; "$R9" importar-midi nota.mid --em proj.r9uvo -o proj.r9uvo) 2>&1)"; status=$?
if [ "$status" = 1 ] && cmp -s proj.r9uvo demo.r9uvo; then
    echo "ok      importar-midi que falha no meio deixa o projeto anterior inteiro"
else
    falhas=$((falhas + 1)); echo "FALHOU  importar-midi que falha no meio: código $status; $saida"
fi
INTACTOS=""
caso "saída numa pasta que não existe" 1 "a pasta não existe" -- render --demo --ate 1 -o nao/existe.wav
caso "saída que é uma pasta" 1 "é uma pasta" -- render --demo --ate 1 -o pasta
# (root writes anywhere: the case only means something for a normal user)
[ "$(id -u)" != 0 ] && caso "saída numa pasta só de leitura" 1 "sem permissão" -- midi --demo -o so-leitura/x.mid
caso "importar-midi atualiza o próprio projeto" 0 "importada" -- importar-midi nota.mid --em proj.r9uvo -o proj.r9uvo

echo "# Amostras"
INTACTOS="amostras.r9uvo"
caso "render avisa da amostra ilegível" 0 "não puderam ser lidas" -- render amostras.r9uvo --ate 2 -o a.wav
caso "render avisa da amostra que falta" 0 "a-sumida" -- render amostras.r9uvo --ate 2 -o a.wav
caso "als avisa" 0 "Aviso:" -- als amostras.r9uvo -o a.zip
caso "importar-midi guarda a amostra ilegível" 0 "Aviso:" -- importar-midi nota.mid --em amostras.r9uvo -o a.r9uvo
casos=$((casos + 1))
if grep -qF "@@isto não é base64@@" a.r9uvo; then echo "ok      a amostra ilegível continua no projeto salvo"
else falhas=$((falhas + 1)); echo "FALHOU  a amostra ilegível sumiu do projeto salvo"; fi

echo "# Tamanhos"
INTACTOS=""
caso "grafo de 2^31 quadros" 1 "grande demais" -- grafo g-enorme.json x.wav
caso "render a 768 kHz" 2 "taxa" -- render --demo --taxa 768000 -o x.wav
caso "projeto de 1024 compassos" 1 "longo demais" -- render longo.r9uvo -o x.wav
caso "projeto com 2000 faixas" 1 "faixas demais" -- info faixas.r9uvo
caso "clipe com 200 000 notas" 1 "notas demais" -- render notas.r9uvo -o x.wav

echo "# Grafos"
caso "cadeia de 131 000 nós" 0 "frames" -- grafo g-cadeia.json x.wav
caso "suspensões em quanta seguidos" 0 "frames" -- grafo g-suspensoes.json x.wav
caso "lixo depois do JSON" 1 "JSON inválido" -- grafo g-lixo.json x.wav
caso "saída infinita" 1 "não finit" -- grafo g-inf.json x.wav
caso "grafo que é uma pasta" 1 "não é um arquivo" -- grafo pasta x.wav

echo "# Mensagens e sucessos errados"
caso "nome com sequências de escape" 0 '\x1b' -- info escapes.r9uvo
casos=$((casos + 1))
if "$R9" info escapes.r9uvo | grep -q $'\x1b'; then falhas=$((falhas + 1)); echo "FALHOU  info escreveu um ESC cru"
else echo "ok      info não escreve controles crus"; fi
caso "opção desconhecida em info" 2 "opção desconhecida: --jsn" -- info demo.r9uvo --jsn
caso "opção desconhecida em render" 2 "opção desconhecida: --taxaa" -- render --demo --taxaa 48000 -o x.wav
caso "entrada que não existe" 1 "não existe" -- info nao-existe.r9uvo
caso "taxa quebrada" 2 "inteiro" -- render --demo --taxa 44100.5 -o x.wav
caso "taxa que não é número" 2 "taxa inválida" -- render --demo --taxa rapida -o x.wav
INTACTOS="so-inicios.mid"
caso "MIDI só com inícios de nota" 1 "nunca terminam" -- importar-midi so-inicios.mid -o x.r9uvo
INTACTOS=""
caso "dispositivo que não existe" 1 "não existe" -- tocar --demo --dispositivo 99
caso "bpm com duração negativa" 2 "duração inválida" -- bpm x -1
caso "bpm com duração nan" 2 "duração inválida" -- bpm x nan
caso "bpm com duração inf" 2 "duração inválida" -- bpm x inf
casos=$((casos + 1))
"$R9" stems nome-longo.r9uvo >/dev/null 2>&1; "$R9" als nome-longo.r9uvo >/dev/null 2>&1
if [ "$(ls ./N*.zip 2>/dev/null | wc -l)" = 2 ]; then echo "ok      stems e als de um nome longo não se sobrescrevem"
else falhas=$((falhas + 1)); echo "FALHOU  stems e als de um nome longo: $(ls ./N*.zip 2>/dev/null)"; fi

echo
echo "$casos casos, $falhas falha(s)"
[ "$falhas" = 0 ]
