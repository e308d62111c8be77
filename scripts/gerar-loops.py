#!/usr/bin/env python3
"""Reproducible test set of drum loops with known tempo, for measuring tempo detectors.

Writes 16-bit stereo WAVs at 44.1 kHz (names without the tempo, so nothing can read it from the
name) and a manifest "loops.csv" (arquivo, bpm, estilo, comeco). Sounds are synthesised here:
kick, clap, closed and open hat, a rim percussion and a bass line. Styles:
  reto       four-on-the-floor: kick on every beat, off-beat hats, clap on 2 and 4, bass
  swing      four-on-the-floor with swung sixteenth hats and swung percussion
  sincopado  broken beat: kick off the beat, snare-like clap on 2 and 4, eighth hats
Beginnings: "direto" starts on the first beat; "intro" has four quiet bars of hats only;
"silencio" has a lead-in of silence that is not a whole number of beats.

Only the Python standard library; the same seed gives the same bytes.
Usage: scripts/gerar-loops.py OUT_DIR [--compassos N] [--musica SEGUNDOS]
  --musica writes one more file, musica.wav, a song of that length at 120 BPM (for benchmarks).
"""
import argparse
import array
import math
import os
import random
import sys
import wave

SR = 44100

# (bpm, style, beginning): 90 to 174 BPM, every style with every beginning.
CASOS = [
    (90, "reto", "direto"), (96, "swing", "intro"), (100, "sincopado", "silencio"),
    (105, "reto", "intro"), (112, "swing", "silencio"), (118, "sincopado", "direto"),
    (120, "reto", "silencio"), (124, "swing", "direto"), (126, "sincopado", "intro"),
    (128, "reto", "direto"), (132, "swing", "intro"), (136, "sincopado", "silencio"),
    (140, "reto", "intro"), (145, "swing", "silencio"), (150, "sincopado", "direto"),
    (160, "reto", "silencio"), (170, "swing", "direto"), (174, "sincopado", "intro"),
    (122.5, "reto", "direto"), (98.6, "swing", "direto"), (133.3, "sincopado", "direto"),
    (165, "reto", "intro"), (93, "reto", "direto"), (110, "sincopado", "intro"),
]


class Sons:
    """One-shot sounds, made once per run from a seeded generator."""

    def __init__(self, rnd):
        self.kick = self._kick()
        self.clap = self._clap(rnd)
        self.hat = self._hat(rnd, 0.035)
        self.aberto = self._hat(rnd, 0.22)
        self.rim = self._rim()

    @staticmethod
    def _kick():
        n = int(0.35 * SR)
        out, fase = [], 0.0
        for i in range(n):
            t = i / SR
            f = 48 + 110 * math.exp(-t / 0.03)
            fase += 2 * math.pi * f / SR
            clique = 0.5 * math.exp(-t / 0.002)
            out.append((math.sin(fase) + clique) * math.exp(-t / 0.12))
        return out

    @staticmethod
    def _clap(rnd):
        n = int(0.2 * SR)
        out, lp, ant = [], 0.0, 0.0
        for i in range(n):
            t = i / SR
            env = max(math.exp(-((t - d) if t >= d else 1e9) / 0.008) for d in (0.0, 0.011, 0.022))
            env += 0.5 * math.exp(-max(0.0, t - 0.022) / 0.06) * (t >= 0.022)
            x = rnd.uniform(-1, 1)
            lp += 0.35 * (x - lp)          # crude band: low-pass then difference
            out.append(0.6 * (lp - ant) * 3 * env)
            ant = lp
        return out

    @staticmethod
    def _hat(rnd, decai):
        n = int(min(0.4, decai * 6) * SR)
        out, ant = [], 0.0
        for i in range(n):
            x = rnd.uniform(-1, 1)
            out.append(0.35 * (x - ant) * math.exp(-i / SR / decai))
            ant = x
        return out

    @staticmethod
    def _rim():
        n = int(0.08 * SR)
        return [0.4 * math.sin(2 * math.pi * 820 * i / SR) * math.exp(-i / SR / 0.012) for i in range(n)]


def baixo(nota, dur):
    """A short saw-ish bass note (additive, eight harmonics)."""
    f = 440 * 2 ** ((nota - 69) / 12)
    n = int(dur * SR)
    out = []
    for i in range(n):
        t = i / SR
        v = sum(math.sin(2 * math.pi * k * f * t) / k for k in range(1, 9))
        env = min(1.0, t / 0.004) * math.exp(-t / 0.12)
        out.append(0.25 * v * env)
    return out


def por(buf, som, em, ganho):
    i0 = int(round(em))
    fim = min(len(buf), i0 + len(som))
    for j in range(max(0, i0), fim):
        buf[j] += som[j - i0] * ganho


def loop(bpm, estilo, comeco, compassos, sons, rnd):
    passo = 60.0 / bpm / 4 * SR             # one sixteenth, in frames
    inicio = 0.0
    if comeco == "silencio":
        inicio = (0.3 + rnd.random()) * SR  # 0.3 to 1.3 s, not a whole number of beats
    total = int(inicio + compassos * 16 * passo + 0.5 * SR)
    buf = array.array("d", bytes(8 * total))
    notas_baixo = [33, 33, 36, 31]
    notas = {n: baixo(n, passo * 1.6 / SR) for n in set(notas_baixo)}
    for c in range(compassos):
        quieto = comeco == "intro" and c < 4
        for s in range(16):
            swing = estilo == "swing" and s % 2 == 1
            t = inicio + (c * 16 + s) * passo + (0.3 * passo if swing else 0.0)
            if quieto:
                if s % 2 == 0:
                    por(buf, sons.hat, t, 0.12)
                continue
            if estilo in ("reto", "swing"):
                if s % 4 == 0:
                    por(buf, sons.kick, t, 0.9)
                if s in (4, 12):
                    por(buf, sons.clap, t, 0.7)
                if estilo == "reto":
                    if s % 4 == 2:
                        por(buf, sons.hat, t, 0.6)
                        por(buf, notas[notas_baixo[c % 4]], t, 0.8)
                    if s % 4 == 3 and c % 2 == 1:
                        por(buf, sons.hat, t, 0.25)
                    if s == 14 and c % 4 == 3:
                        por(buf, sons.aberto, t, 0.4)
                else:
                    por(buf, sons.hat, t, 0.55 if s % 2 == 0 else 0.3)
                    if s in (3, 7, 11, 14):
                        por(buf, sons.rim, t, 0.5)
                    if s % 4 == 2:
                        por(buf, notas[notas_baixo[c % 4]], t, 0.7)
            else:  # sincopado
                if s in (0, 6, 10) or (s == 13 and c % 2 == 1):
                    por(buf, sons.kick, t, 0.9)
                if s in (4, 12):
                    por(buf, sons.clap, t, 0.8)
                if s % 2 == 0:
                    por(buf, sons.hat, t, 0.45)
                if s in (3, 9, 15):
                    por(buf, sons.rim, t, 0.35)
                if s in (0, 7, 10):
                    por(buf, notas[notas_baixo[c % 4]], t, 0.7)
    return buf


def gravar(caminho, buf):
    pico = max(1e-9, max(abs(x) for x in buf))
    g = 0.89 / pico
    dados = array.array("h", (int(max(-32768, min(32767, round(x * g * 32767)))) for x in buf for _ in (0, 1)))
    if sys.byteorder != "little":
        dados.byteswap()
    with wave.open(caminho, "wb") as w:
        w.setnchannels(2)
        w.setsampwidth(2)
        w.setframerate(SR)
        w.writeframes(dados.tobytes())


def main():
    ap = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    ap.add_argument("saida")
    ap.add_argument("--compassos", type=int, default=16)
    ap.add_argument("--musica", type=float, default=0)
    a = ap.parse_args()
    os.makedirs(a.saida, exist_ok=True)
    rnd = random.Random(9)
    sons = Sons(rnd)
    with open(os.path.join(a.saida, "loops.csv"), "w") as m:
        m.write("arquivo,bpm,estilo,comeco\n")
        for k, (bpm, estilo, comeco) in enumerate(CASOS):
            nome = "loop%02d.wav" % (k + 1)
            gravar(os.path.join(a.saida, nome), loop(bpm, estilo, comeco, a.compassos, sons, rnd))
            m.write("%s,%g,%s,%s\n" % (nome, bpm, estilo, comeco))
            print(nome, bpm, estilo, comeco, flush=True)
    if a.musica > 0:
        compassos = int(a.musica / (240.0 / 120)) + 1
        buf = loop(120, "reto", "intro", compassos, sons, rnd)
        gravar(os.path.join(a.saida, "musica.wav"), buf[: int(a.musica * SR)])
        print("musica.wav", a.musica, "s")


if __name__ == "__main__":
    main()
