#!/usr/bin/env bash
# Runs the libFuzzer harnesses of tests/fuzz for a bounded time each, from a small seed corpus this
# script writes itself, and prints the executions and findings of each.
#
#   scripts/fuzz.sh [SEGUNDOS] [ALVO...]      (default: 60 s each; alvos projeto midi decod grafo)
#
# Builds the "fuzz" preset (clang, -fsanitize=fuzzer,address,undefined) in build/fuzz. The corpus
# grows in build/fuzz/corpus/ALVO between runs; crashes go to build/fuzz/achados/ALVO/. Seeds made
# with r9ura (a demo project and its MIDI export) come from R9URA when it points at a built r9ura.
set -euo pipefail
raiz=$(cd "$(dirname "$0")/.." && pwd)
segundos=${1:-60}
shift || true
alvos=("$@")
[ ${#alvos[@]} -gt 0 ] || alvos=(projeto midi decod grafo)
dir="$raiz/build/fuzz"
r9ura=${R9URA:-$raiz/build/dev/src/cli/r9ura}

cd "$raiz"
[ -f "$dir/build.ninja" ] || cmake --preset fuzz >/dev/null
nice -n 10 cmake --build --preset fuzz -j2 --target $(printf 'fuzz_%s ' "${alvos[@]}") >/dev/null

sementes="$dir/sementes"
rm -rf "$sementes"
mkdir -p "$sementes"/{projeto,midi,decod,grafo}
python3 - "$sementes" <<'PY'
import json, math, os, struct, sys, wave
d = sys.argv[1]
def escrever(alvo, nome, dados):
    with open(os.path.join(d, alvo, nome), "wb") as f:
        f.write(dados if isinstance(dados, bytes) else dados.encode())

# Projects: a small song with every kind of track, and the empty edge cases.
proj = {"formato": "r9uvo", "projeto": {
    "nome": "Semente", "bpm": 124, "tom": "A", "modo": "menor", "compassos": 8,
    "loop": {"ini": 0, "fim": 4},
    "faixas": [
        {"id": "t1", "nome": "Bateria", "tipo": "bateria", "vol": 0.8, "pan": 0,
         "clipes": [{"id": "c1", "ini": 0, "len": 1, "passos": {"kick": [1, 0, 0, 0] * 4}}],
         "efeitos": [{"id": "e1", "tipo": "compressor", "ativo": True}]},
        {"id": "t2", "nome": "Baixo", "tipo": "synth", "vol": 0.7,
         "clipes": [{"id": "c2", "ini": 0, "len": 2, "notas": [{"t": 0, "d": 4, "p": 45, "v": 0.9}]}],
         "automacao": [{"alvo": "vol", "pontos": [[0, 0], [16, 0.2], [16, 1]]}]},
        {"id": "t3", "nome": "Voz", "tipo": "audio", "clipes": [{"id": "c3", "ini": 1, "len": 1, "amostra": "a1"}]}],
    "secoes": [{"nome": "Intro", "ini": 0, "fim": 4}]},
    "amostras": [{"id": "a1", "nome": "voz.wav", "dados": "UklGRg=="}]}
escrever("projeto", "pequeno.r9uvo", json.dumps(proj))
escrever("projeto", "vazio.r9uvo", '{"formato":"r9uvo","projeto":{},"amostras":[]}')
escrever("projeto", "so-projeto.json", json.dumps(proj["projeto"]))

# MIDI: type 0 and type 1, running status, a tempo, a drum channel.
def vlq(n):
    b = [n & 0x7F]
    n >>= 7
    while n:
        b.insert(0, 0x80 | (n & 0x7F))
        n >>= 7
    return bytes(b)
def trilha(eventos):
    corpo = b"".join(vlq(dt) + ev for dt, ev in eventos) + b"\x00\xff\x2f\x00"
    return b"MTrk" + struct.pack(">I", len(corpo)) + corpo
def smf(tipo, trilhas, ppq=96):
    return b"MThd" + struct.pack(">IHHH", 6, tipo, len(trilhas), ppq) + b"".join(trilhas)
notas = [(0, b"\xff\x51\x03\x07\xa1\x20"), (0, b"\xff\x03\x04Lead"), (0, b"\x90\x3c\x64"), (48, b"\x3e\x64"),
         (48, b"\x80\x3c\x00"), (0, b"\x3e\x00")]
bateria = [(0, b"\x99\x24\x7f"), (24, b"\x89\x24\x00"), (24, b"\x99\x26\x7f"), (24, b"\x89\x26\x00")]
escrever("midi", "tipo0.mid", smf(0, [trilha(notas)]))
escrever("midi", "tipo1.mid", smf(1, [trilha(notas), trilha(bateria)], 480))

# Audio: 16-bit and 8-bit WAV, mono and stereo, a float WAV and a raw header.
def wav(nome, canais, largura, taxa, quadros):
    import io
    b = io.BytesIO()
    with wave.open(b, "wb") as w:
        w.setnchannels(canais); w.setsampwidth(largura); w.setframerate(taxa)
        amostras = []
        for i in range(quadros):
            v = math.sin(2 * math.pi * 440 * i / taxa)
            for _ in range(canais):
                amostras.append(int(v * 30000) if largura == 2 else int(v * 100 + 128))
        fmt = "<%dh" % len(amostras) if largura == 2 else "<%dB" % len(amostras)
        w.writeframes(struct.pack(fmt, *amostras))
    escrever("decod", nome, b.getvalue())
wav("mono16.wav", 1, 2, 44100, 300)
wav("estereo16-48k.wav", 2, 2, 48000, 200)
wav("mono8-22k.wav", 1, 1, 22050, 100)
flutuante = struct.pack("<%df" % 64, *[math.sin(i / 5) for i in range(64)])
escrever("decod", "float.wav", b"RIFF" + struct.pack("<I", 36 + len(flutuante)) + b"WAVEfmt " +
         struct.pack("<IHHIIHH", 16, 3, 1, 44100, 44100 * 4, 4, 32) + b"data" + struct.pack("<I", len(flutuante)) + flutuante)

# Graphs: a note with automation, a suspend, a feedback delay.
grafo = {"sampleRate": 44100, "channels": 2, "length": 4096,
         "nodes": [{"id": "o", "type": "oscillator", "options": {"type": "sawtooth"},
                    "params": {"frequency": {"value": 220}}, "start": 0, "stop": 0.05},
                   {"id": "g", "type": "gain",
                    "params": {"gain": {"value": 0, "events": [["setValueAtTime", 0, 0], ["linearRampToValueAtTime", 1, 0.01],
                                                                ["setTargetAtTime", 0, 0.02, 0.01]]}}},
                   {"id": "d", "type": "delay", "options": {"maxDelayTime": 0.1}, "params": {"delayTime": {"value": 0.01}}},
                   {"id": "f", "type": "biquad", "options": {"type": "lowpass"}, "params": {"frequency": {"value": 800}}}],
         "connections": [["o", "g"], ["g", "f"], ["f", "destination"], ["f", "d"], ["d", "f"]]}
escrever("grafo", "nota.json", json.dumps(grafo))
PY
# What the program writes itself, when a built r9ura is at hand.
if [ -x "$r9ura" ]; then
    "$r9ura" demo -o "$sementes/projeto/demo.r9uvo" >/dev/null 2>&1 || true
    "$r9ura" midi "$sementes/projeto/demo.r9uvo" -o "$sementes/midi/demo.mid" >/dev/null 2>&1 || true
fi
# A few of the repository's own graphs (the smallest ones).
ls -S "$raiz"/tests/audio/graphs/*.json | tail -n 12 | xargs -I{} cp {} "$sementes/grafo/"

printf '%-8s %12s %10s %s\n' alvo execuções achados registro
falhou=0
for a in "${alvos[@]}"; do
    corpus="$dir/corpus/$a"
    achados="$dir/achados/$a"
    mkdir -p "$corpus" "$achados"
    log="$dir/fuzz-$a.log"
    set +e
    nice -n 10 "$dir/tests/fuzz/fuzz_$a" "$corpus" "$sementes/$a" -max_total_time="$segundos" \
        -timeout=20 -rss_limit_mb=2048 -print_final_stats=1 -artifact_prefix="$achados/" >"$log" 2>&1
    rc=$?
    set -e
    execucoes=$(grep -o 'stat::number_of_executed_units: *[0-9]*' "$log" | grep -o '[0-9]*$' || echo "?")
    n=$(find "$achados" -type f | wc -l)
    [ "$rc" -eq 0 ] || falhou=1
    printf '%-8s %12s %10s %s\n' "$a" "${execucoes:-?}" "$n" "$log"
done
exit $falhou
