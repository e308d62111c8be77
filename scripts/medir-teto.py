#!/usr/bin/python3
"""The mastering ceiling and speed, measured by others.

Masters the mixes of scripts/gerar-mixes-master.py in both modes with `r9ura master` and measures
every output with libebur128 (true-peak mode, through scripts/ebur128-medir.c, built here), with
ffmpeg's ebur128 filter (peak=true) and with a 32-times band-limited reference (FFT interpolation in
overlapping blocks, exact for content up to the Nyquist frequency). Checks: both meters at or
below the ceiling, the report's true peak within 0.2 dB of the reference, the integrated loudness
(libebur128) within 0.3 LU of the target.

Then the speed of the five-minute pink noise in both modes, under /usr/bin/time -v (wall, CPU, peak
memory), next to libebur128's I + LRA + TP of the same file in the same run, runs interleaved;
best of three, with the machine's load.

Needs numpy, ffmpeg, libebur128-dev, libsndfile1-dev (scripts/deps.sh).
Usage: scripts/medir-teto.py R9URA PASTA_DAS_MIXES [--sem-velocidade]
"""
import argparse
import json
import os
import re
import subprocess
import sys
import tempfile
import wave

import numpy as np

AQUI = os.path.dirname(os.path.abspath(__file__))
ALVOS = {"pista": (-8.0, -1.0), "streaming": (-14.0, -1.0)}


def ler(caminho):
    with wave.open(caminho, "rb") as w:
        assert w.getsampwidth() == 2
        x = np.frombuffer(w.readframes(w.getnframes()), dtype="<i2").astype(np.float64) / 32768.0
        return x.reshape(-1, w.getnchannels()).T


def pico_referencia(canais, fator=32, bloco=4096, margem=2048):
    """True peak in dBTP by band-limited interpolation: each block with its margins is brought to
    `fator` times the rate by zero-padding its spectrum; the margins are tapered and dropped."""
    maior = 0.0
    amostra = max(np.max(np.abs(c)) for c in canais)
    cone = np.ones(bloco + 2 * margem)
    rampa = 0.5 - 0.5 * np.cos(np.pi * np.arange(margem) / margem)
    cone[:margem] = rampa
    cone[-margem:] = rampa[::-1]
    for x in canais:
        n = x.size
        xp = np.concatenate([np.zeros(margem), x, np.zeros(margem + bloco)])
        for i0 in range(0, n, bloco):
            centro = xp[i0 + margem:i0 + margem + bloco]
            # Blocks whose samples stay 4 dB under the loudest sample cannot hold the peak.
            if np.max(np.abs(centro)) < amostra * 0.63:
                continue
            s = xp[i0:i0 + bloco + 2 * margem] * cone
            m = s.size
            X = np.fft.rfft(s)
            X[-1] *= 0.5  # the Nyquist bin splits between its two images
            Y = np.zeros(m * fator // 2 + 1, dtype=complex)
            Y[:X.size] = X
            y = np.fft.irfft(Y, m * fator) * fator
            maior = max(maior, np.max(np.abs(y[margem * fator:(margem + bloco) * fator])))
    return 20 * np.log10(max(maior, 1e-12))


def ffmpeg_pico(caminho):
    r = subprocess.run(["ffmpeg", "-nostats", "-hide_banner", "-i", caminho, "-filter_complex",
                        "ebur128=peak=true", "-f", "null", "-"], capture_output=True, text=True, check=True)
    resumo = r.stderr[r.stderr.rfind("Summary:"):]
    return float(re.search(r"Peak:\s*(-?[\d.]+|-inf)", resumo).group(1))


def compilar(pasta):
    exe = os.path.join(pasta, "ebur128-medir")
    subprocess.run(["cc", "-O2", "-o", exe, os.path.join(AQUI, "ebur128-medir.c"), "-lebur128",
                    "-lsndfile", "-lm"], check=True)
    return exe


def ebur128(exe, caminho):
    i, lra, tp = map(float, subprocess.run([exe, caminho], capture_output=True, text=True, check=True).stdout.split())
    return i, lra, tp


def tempo(cmd):
    """/usr/bin/time -v: wall seconds, CPU seconds, peak resident memory in MB."""
    r = subprocess.run(["/usr/bin/time", "-v"] + cmd, capture_output=True, text=True, check=True)
    def campo(nome):
        return re.search(re.escape(nome) + r":\s*(.+)", r.stderr).group(1).strip()
    h = campo("Elapsed (wall clock) time (h:mm:ss or m:ss)").split(":")
    parede = sum(float(v) * 60 ** k for k, v in enumerate(reversed(h)))
    cpu = float(campo("User time (seconds)")) + float(campo("System time (seconds)"))
    return parede, cpu, int(campo("Maximum resident set size (kbytes)")) / 1024.0


def main():
    p = argparse.ArgumentParser()
    p.add_argument("r9ura")
    p.add_argument("mixes")
    p.add_argument("--sem-velocidade", action="store_true")
    a = p.parse_args()
    tmp = tempfile.mkdtemp(prefix="r9-teto-")
    exe = compilar(tmp)
    falhas = 0
    print("| saída | alvo | relatório dBTP | referência 32x | libebur128 | ffmpeg | I (libebur128) |")
    print("|---|---|---|---|---|---|---|")
    for mix in ("quieta", "alta", "rosa5min"):
        for modo, (lufs, teto) in ALVOS.items():
            saida = os.path.join(tmp, f"{mix}-{modo}.wav")
            rel = os.path.join(tmp, f"{mix}-{modo}.json")
            subprocess.run([a.r9ura, "master", os.path.join(a.mixes, mix + ".wav"), "-o", saida, "--modo", modo,
                            "--relatorio", rel], check=True, stdout=subprocess.DEVNULL)
            with open(rel) as f:
                info = json.load(f)
            nosso = info["depois"]["picoReal"]
            ref = pico_referencia(ler(saida))
            i, _, tp = ebur128(exe, saida)
            ff = ffmpeg_pico(saida)
            ok = tp <= teto and ff <= teto and abs(nosso - ref) <= 0.2 and abs(i - lufs) <= 0.3
            falhas += not ok
            print(f"| {mix} | {modo} | {nosso:.2f} | {ref:.2f} | {tp:.2f} | {ff:.1f} | {i:.2f} |"
                  + ("" if ok else " FALHA"))
    if not a.sem_velocidade:
        rosa = os.path.join(a.mixes, "rosa5min.wav")
        # Interleaved runs, so that a change of the machine's load touches all commands alike.
        medidas = {"pista": [], "streaming": [], "regua": []}
        for _ in range(3):
            for modo in ("pista", "streaming"):
                medidas[modo].append(tempo([a.r9ura, "master", rosa, "-o", os.path.join(tmp, "v.wav"),
                                            "--modo", modo]))
            medidas["regua"].append(tempo([exe, rosa]))
        melhor = {k: min(v, key=lambda t: t[0]) for k, v in medidas.items()}
        with open(os.path.join(tmp, "rosa5min-pista.json")) as f:
            empurrao = json.load(f)["ajustes"]["empurraoDb"]
        print()
        print("carga (uptime):", subprocess.run(["uptime"], capture_output=True, text=True).stdout.strip())
        print("| comando (rosa5min.wav, melhor de 3) | parede s | CPU s | memória MB |")
        print("|---|---|---|---|")
        print("| r9ura master (pista, empurrão final %.2f dB) | %.2f | %.2f | %.0f |" % ((empurrao,) + melhor["pista"]))
        print("| r9ura master (streaming) | %.2f | %.2f | %.0f |" % melhor["streaming"])
        print("| libebur128 I + LRA + TP | %.2f | %.2f | %.0f |" % melhor["regua"])
        for modo in ("pista", "streaming"):
            print("razão de parede (%s): %.2f, de CPU: %.2f" % (modo, melhor[modo][0] / melhor["regua"][0],
                                                             melhor[modo][1] / melhor["regua"][1]))
    sys.exit(1 if falhas else 0)


if __name__ == "__main__":
    main()
